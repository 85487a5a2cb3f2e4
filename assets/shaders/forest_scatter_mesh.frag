#version 330 core
// Custom/ForestScatter's near trees, fragment stage: the face's swatch, lit in linear light as the
// cards are (the sky above, the ground's bounce, the sun on its side as tools/make_tree_atlas.py
// shades the cards), scaled by the tree's brightness, tone mapped and faded into the fog.

uniform sampler2D u_mainTexture;  // the kinds' swatches
uniform vec4 u_colour;            // the forest material's colour
uniform vec4 u_fogColour;
uniform float u_fogDensity;       // 0 when fog is off
uniform vec3 u_ambientSky;        // linear, what the sky above lights
uniform vec3 u_ambientGround;     // linear, what the ground below bounces
uniform vec3 u_sunColour;         // linear colour times intensity; black when there is no sun
uniform vec3 u_toSun;             // unit vector toward the sun

in vec2 v_uv;
in vec3 v_normal;
in float v_brightness;
in float v_distance;

out vec4 fragColour;

void main() {
  vec3 n = normalize(v_normal);
  float side = 0.62 + 0.48 * max(dot(n, u_toSun), 0.0);
  vec3 albedo = texture(u_mainTexture, v_uv).rgb * u_colour.rgb;
  albedo = albedo * albedo * v_brightness * side;
  // A low sun grazes the crowns: it lights them by its height.
  vec3 light = mix(u_ambientGround, u_ambientSky, 0.75) + u_sunColour * (0.6 * clamp(2.0 * u_toSun.y, 0.0, 1.0));
  vec3 x = albedo * light * 1.25;
  vec3 mapped = clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
  float fog = clamp(1.0 - exp(-u_fogDensity * v_distance), 0.0, 1.0);
  fragColour = vec4(mix(sqrt(mapped), u_fogColour.rgb, fog), 1.0);
}
