#version 330 core
// The sun's shadow map: the depth of every mesh that casts shadows, seen from the sun.

uniform mat4 u_model;
uniform mat4 u_viewProjection;  // the sun's

layout(location = 0) in vec3 a_position;

void main() {
  gl_Position = u_viewProjection * u_model * vec4(a_position, 1.0);
}
