#version 300 es
// Custom/ForestScatter, vertex stage. Draws the tree chunks of the forest areas: every tree is one
// quad whose four corners all carry the tree's centre point. The normal channel holds the
// corner's offset from the centre (x across, y up, already scaled to the tree's size) and the
// tree's brightness factor (z); the second uv set holds the tree's cell of the 4 x 4 atlas.
// The quad turns about the vertical axis to face the camera, so trees always stand upright.
//
// Attribute locations follow the mesh channels in order: position, normal, uv0, uv1. The chunk
// nodes sit at the origin with no rotation or scale, so positions are world positions.
// For the shadow pass, give the light's view-projection and a point far back along the light's
// direction as u_cameraPosition. Trees nearer the eye than u_nearTreeM are drawn as meshes of their
// kind (forest_scatter_mesh.vert), so their cards are left out: 0 draws every card.

precision highp float;

uniform mat4 u_viewProjection;  // world to clip space
uniform vec3 u_cameraPosition;  // world space
uniform float u_nearTreeM;      // cards of trees nearer than this are not drawn

layout(location = 0) in vec3 a_position;  // the tree's centre point
layout(location = 1) in vec3 a_normal;    // (offset across, offset up, brightness)
layout(location = 2) in vec2 a_uv0;       // the corner within one atlas cell: 0 to 0.25
layout(location = 3) in vec2 a_uv1;       // the tree's atlas cell: 0, 0.25, 0.5 or 0.75 each

out vec2 v_atlasUv;
out float v_brightness;
out float v_distance;

void main() {
  vec3 toCamera = u_cameraPosition - a_position;
  if (length(toCamera) < u_nearTreeM) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);  // all four corners at one point outside the view
    return;
  }
  vec2 ground = toCamera.xz;
  float len = length(ground);
  // Straight above a tree any across direction will do.
  vec2 facing = len > 1e-4 ? ground / len : vec2(0.0, 1.0);
  vec3 across = vec3(facing.y, 0.0, -facing.x);
  vec3 corner = a_position + across * a_normal.x + vec3(0.0, a_normal.y, 0.0);
  gl_Position = u_viewProjection * vec4(corner, 1.0);
  v_atlasUv = a_uv0 + a_uv1;
  v_brightness = a_normal.z;
  v_distance = length(toCamera);
}
