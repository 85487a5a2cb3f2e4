#version 330 core
// The sky behind the world: from the horizon (the fog's colour, so far hills fade into it) to
// a deeper zenith, a sun disc with its glow where the sun node points from, and under a studio's
// lamps a backdrop that darkens upward instead.

uniform vec3 u_right, u_up, u_forward;  // the view's axes, scaled by the field of view
uniform vec3 u_horizon;                 // sRGB
uniform vec3 u_zenith;                  // sRGB
uniform vec3 u_sunDirection;            // the way the sunlight travels
uniform vec3 u_sunColour;               // sRGB, black when no disc shows
uniform bool u_studio;

in vec2 v_screen;
out vec4 fragColour;

void main() {
  vec3 ray = normalize(u_forward + v_screen.x * u_right + v_screen.y * u_up);
  if (u_studio) {
    // A soft pool of light behind the stage, darker toward the edges and the top.
    float glow = 1.0 - smoothstep(0.35, 1.7, length(v_screen * vec2(0.8, 1.1) - vec2(0.0, -0.15)));
    fragColour = vec4(mix(u_zenith, u_horizon, glow), 1.0);
    return;
  }
  float height = ray.y;
  vec3 colour = mix(u_horizon, u_zenith, smoothstep(0.0, 0.55, height));
  // Below the horizon the haze deepens a little toward the ground.
  colour = mix(colour, u_horizon * 0.85, smoothstep(0.0, -0.3, height));
  vec3 toSun = -u_sunDirection;
  float c = max(dot(ray, toSun), 0.0);
  float disc = smoothstep(0.9994, 0.9997, c);
  float glow = pow(c, 180.0) * 0.5 + pow(c, 12.0) * 0.18;
  float aboveHorizon = smoothstep(-0.03, 0.02, toSun.y);
  colour += u_sunColour * (disc + glow) * aboveHorizon;
  fragColour = vec4(min(colour, vec3(1.0)), 1.0);
}
