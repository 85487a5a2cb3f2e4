#version 330 core
// Custom/ForestScatter's near trees, vertex stage: the trees close to the eye drawn as meshes of
// their kind (models/pohon.glb) instead of their cards. A kind's mesh is modelled in units of the
// card's half size, standing on y = 0; each placement scales it by the tree's half size and its
// variant's width and height, turns it about its axis and stands it on the tree's base point.

uniform mat4 u_viewProjection;  // world to clip space
uniform vec3 u_cameraPosition;  // world space

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv0;       // the face's colour swatch
layout(location = 4) in vec4 a_place;     // per tree: base point, half size
layout(location = 5) in vec4 a_shape;     // per tree: yaw (radians), width and height factors, brightness

out vec2 v_uv;
out vec3 v_normal;
out float v_brightness;
out float v_distance;

vec3 Turn(vec3 v, float c, float s) { return vec3(c * v.x + s * v.z, v.y, -s * v.x + c * v.z); }

void main() {
  float c = cos(a_shape.x), s = sin(a_shape.x);
  vec3 stretch = vec3(a_shape.y, a_shape.z, a_shape.y);
  vec3 world = a_place.xyz + Turn(a_position * stretch * a_place.w, c, s);
  gl_Position = u_viewProjection * vec4(world, 1.0);
  v_normal = Turn(a_normal / stretch, c, s);
  v_uv = a_uv0;
  v_brightness = a_shape.w;
  v_distance = length(u_cameraPosition - world);
}
