#version 330 core
// Custom/ForestScatter's near trees, fragment stage: the face's swatch, lit by the sun on its
// side as tools/make_tree_atlas.py lights the cards, scaled by the tree's brightness and the
// forest's light, and faded into the fog.

uniform sampler2D u_mainTexture;  // the kinds' swatches
uniform vec4 u_colour;            // the forest material's colour
uniform vec4 u_fogColour;
uniform float u_fogDensity;       // 0 when fog is off
uniform vec3 u_light;             // the light on the trees: ambient and sun together
uniform vec3 u_toSun;             // unit vector toward the sun

in vec2 v_uv;
in vec3 v_normal;
in float v_brightness;
in float v_distance;

out vec4 fragColour;

void main() {
  vec3 n = normalize(v_normal);
  float side = 0.62 + 0.48 * max(dot(n, u_toSun), 0.0);
  vec3 colour = texture(u_mainTexture, v_uv).rgb * u_colour.rgb * v_brightness * u_light * side;
  float fog = clamp(1.0 - exp(-u_fogDensity * v_distance), 0.0, 1.0);
  fragColour = vec4(mix(colour, u_fogColour.rgb, fog), 1.0);
}
