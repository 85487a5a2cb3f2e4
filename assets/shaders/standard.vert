#version 330 core
// The engine's lit shader, vertex stage: meshes with a colour tint, an optional main texture and
// an emission, in world space for the fragment stage's lights and fog.

uniform mat4 u_viewProjection;

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv0;
layout(location = 3) in vec2 a_uv1;
// Per instance: where each node that shares this mesh and material stands.
layout(location = 4) in mat4 a_model;
layout(location = 8) in mat3 a_normalMatrix;

out vec3 v_worldPosition;
out vec3 v_normal;
out vec2 v_uv0;
out vec2 v_uv1;

void main() {
  vec4 world = a_model * vec4(a_position, 1.0);
  v_worldPosition = world.xyz;
  v_normal = a_normalMatrix * a_normal;
  v_uv0 = a_uv0;
  v_uv1 = a_uv1;
  gl_Position = u_viewProjection * world;
}
