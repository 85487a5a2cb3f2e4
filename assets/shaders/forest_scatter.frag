#version 300 es
// Custom/ForestScatter, fragment stage: the tree's picture from the atlas, cut out where it is
// transparent, scaled by the tree's brightness, the material's colour and the light, and faded into
// the fog.

precision mediump float;

uniform sampler2D u_mainTexture;  // the material's picture: the tree atlas
uniform vec4 u_colour;            // the material's colour
uniform float u_cutoff;           // the material's "_Cutoff": texels less opaque are not drawn
uniform vec4 u_fogColour;         // the render settings' fog colour
uniform float u_fogDensity;       // 0 when fog is off
uniform vec3 u_light;             // the light on the trees: ambient and sun together

in vec2 v_atlasUv;
in float v_brightness;
in float v_distance;

out vec4 fragColour;

void main() {
  vec4 texel = texture(u_mainTexture, v_atlasUv);
  if (texel.a < u_cutoff) discard;
  vec3 colour = texel.rgb * u_colour.rgb * v_brightness * u_light;
  float fog = clamp(1.0 - exp(-u_fogDensity * v_distance), 0.0, 1.0);
  fragColour = vec4(mix(colour, u_fogColour.rgb, fog), 1.0);
}
