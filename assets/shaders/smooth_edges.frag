#version 330 core
// Edge smoothing after the world is drawn: where the brightness changes sharply the pixel is
// blended with its four corner neighbours; elsewhere it stays as drawn. Five samples a pixel,
// cheap enough for a software renderer.

uniform sampler2D u_picture;
uniform vec2 u_texel;  // one pixel in texture units

in vec2 v_screen;
out vec4 fragColour;

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
  vec2 uv = v_screen * 0.5 + 0.5;
  vec3 centre = texture(u_picture, uv).rgb;
  vec3 nw = texture(u_picture, uv + vec2(-1.0, -1.0) * u_texel).rgb;
  vec3 ne = texture(u_picture, uv + vec2(1.0, -1.0) * u_texel).rgb;
  vec3 sw = texture(u_picture, uv + vec2(-1.0, 1.0) * u_texel).rgb;
  vec3 se = texture(u_picture, uv + vec2(1.0, 1.0) * u_texel).rgb;
  float lc = Luma(centre), lnw = Luma(nw), lne = Luma(ne), lsw = Luma(sw), lse = Luma(se);
  float lo = min(lc, min(min(lnw, lne), min(lsw, lse)));
  float hi = max(lc, max(max(lnw, lne), max(lsw, lse)));
  if (hi - lo < max(0.05, hi * 0.125)) {
    fragColour = vec4(centre, 1.0);
    return;
  }
  // Across an edge the pixel takes in its four corners, so a staircase turns into a ramp.
  fragColour = vec4(centre * 0.5 + (nw + ne + sw + se) * 0.125, 1.0);
}
