#version 330 core
// The benchmark's reference: every mesh in its plain colour, no light at all (the cost of the
// geometry alone).

uniform vec4 u_colour;

out vec4 fragColour;

void main() { fragColour = u_colour; }
