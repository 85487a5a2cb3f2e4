#version 330 core
// Rain streaks, in the rain material's colour and opacity.

uniform vec4 u_colour;  // sRGB and opacity

in float v_fade;
out vec4 fragColour;

void main() { fragColour = vec4(u_colour.rgb, u_colour.a * v_fade); }
