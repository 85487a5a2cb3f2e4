#version 300 es
// Custom/ForestScatter, fragment stage: the tree's picture from the atlas, cut out where it is
// transparent, scaled by the tree's brightness and the material's colour, lit in linear light as
// the rest of the world is (the sky above, the ground's bounce, the sun), tone mapped and faded
// into the fog.

precision mediump float;

uniform sampler2D u_mainTexture;  // the material's picture: the tree atlas
uniform vec4 u_colour;            // the material's colour
uniform float u_cutoff;           // the material's "_Cutoff": texels less opaque are not drawn
uniform vec4 u_fogColour;         // the render settings' fog colour
uniform float u_fogDensity;       // 0 when fog is off
uniform vec3 u_ambientSky;        // linear, what the sky above lights
uniform vec3 u_ambientGround;     // linear, what the ground below bounces
uniform vec3 u_sunDirection;      // the way the sunlight travels
uniform vec3 u_sunColour;         // linear colour times intensity; black when there is no sun

in vec2 v_atlasUv;
in float v_brightness;
in float v_distance;

out vec4 fragColour;

void main() {
  vec4 texel = texture(u_mainTexture, v_atlasUv);
  if (texel.a < u_cutoff) discard;
  // The card's picture is shaded already: it takes the light of a crown's average face, mostly
  // the sky's and half the sun's.
  vec3 albedo = texel.rgb * u_colour.rgb;
  albedo = albedo * albedo * v_brightness;
  // A low sun grazes the crowns: it lights them by its height.
  vec3 light = mix(u_ambientGround, u_ambientSky, 0.75) + u_sunColour * (0.6 * clamp(2.0 * -u_sunDirection.y, 0.0, 1.0));
  vec3 x = albedo * light * 1.25;
  vec3 mapped = clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
  float fog = clamp(1.0 - exp(-u_fogDensity * v_distance), 0.0, 1.0);
  fragColour = vec4(mix(sqrt(mapped), u_fogColour.rgb, fog), 1.0);
}
