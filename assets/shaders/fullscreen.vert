#version 330 core
// One triangle over the whole view, for the sky, the studio's backdrop and the edge smoothing;
// v_screen runs -1..1 across the view.

out vec2 v_screen;

void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  v_screen = corner;
  gl_Position = vec4(corner, 1.0, 1.0);
}
