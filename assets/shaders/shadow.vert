#version 330 core
// The sun's shadow map: the depth of every mesh that casts shadows, seen from the sun.

uniform mat4 u_viewProjection;  // the sun's

layout(location = 0) in vec3 a_position;
layout(location = 4) in mat4 a_model;  // per instance

void main() {
  gl_Position = u_viewProjection * a_model * vec4(a_position, 1.0);
}
