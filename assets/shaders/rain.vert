#version 330 core
// Rain: each streak a short line that falls through a box around the eye, wrapped so the box
// always stays full wherever the eye goes.

uniform mat4 u_viewProjection;
uniform vec3 u_cameraPosition;
uniform float u_time;       // seconds of game time
uniform vec3 u_box;         // the box's size in metres
uniform vec3 u_fall;        // metres per second, down and with the wind
uniform float u_streakM;    // a streak's length

layout(location = 0) in vec4 a_seed;  // xyz: place in the box 0..1, w: 0 the head, 1 the tail

out float v_fade;

void main() {
  vec3 start = a_seed.xyz * u_box;
  float speed = 0.85 + 0.3 * fract(a_seed.x * 17.0 + a_seed.z * 31.0);
  vec3 p = start + u_fall * speed * u_time - (u_cameraPosition - u_box * 0.5);
  p = mod(p, u_box) + u_cameraPosition - u_box * 0.5;
  p -= normalize(u_fall) * u_streakM * a_seed.w;
  // Streaks thin out toward the box's edges, so its walls never show.
  vec3 off = abs(p - u_cameraPosition) / (u_box * 0.5);
  v_fade = (1.0 - smoothstep(0.6, 1.0, max(off.x, off.z))) * (1.0 - a_seed.w * 0.7);
  gl_Position = u_viewProjection * vec4(p, 1.0);
}
