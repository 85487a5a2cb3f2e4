#version 330 core
// Edge smoothing after the world is drawn: where the brightness changes sharply, the pixel is
// blended along the edge with its neighbours (a fast approximate anti-aliasing).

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
  vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
  float reduce = max((lnw + lne + lsw + lse) * 0.25 * 0.125, 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * u_texel;
  vec3 a = 0.5 * (texture(u_picture, uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(u_picture, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(u_picture, uv - dir * 0.5).rgb + texture(u_picture, uv + dir * 0.5).rgb);
  float lb = Luma(b);
  fragColour = vec4((lb < lo || lb > hi) ? a : b, 1.0);
}
