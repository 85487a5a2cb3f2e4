#version 330 core
// The interface: quads in window pixels (y down), a colour each, and a picture or glyph coverage.

uniform vec2 u_windowSize;

layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;

out vec2 v_uv;
out vec4 v_colour;

void main() {
  vec2 ndc = vec2(a_position.x / u_windowSize.x * 2.0 - 1.0, 1.0 - a_position.y / u_windowSize.y * 2.0);
  gl_Position = vec4(ndc, 0.0, 1.0);
  v_uv = a_uv;
  v_colour = a_colour;
}
