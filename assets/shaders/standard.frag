#version 330 core
// The engine's lit shader, fragment stage: ambient light, the sun as a directional light, up to
// eight point lamps, the emission, and fog by distance.

const int kMaxLamps = 8;

uniform vec4 u_colour;
uniform sampler2D u_mainTexture;
uniform bool u_hasTexture;
uniform bool u_secondUv;       // the picture lies on the second texture set (a truck's livery)
uniform vec3 u_emission;        // emission colour times "_Emission"
uniform vec3 u_ambient;
uniform vec3 u_sunDirection;    // the way the sunlight travels
uniform vec3 u_sunColour;       // colour times intensity; black when there is no sun
uniform int u_lampCount;
uniform vec3 u_lampPosition[kMaxLamps];
uniform vec3 u_lampColour[kMaxLamps];
uniform float u_lampRange;
uniform vec3 u_cameraPosition;
uniform vec4 u_fogColour;
uniform float u_fogDensity;     // 0 when fog is off
uniform bool u_shadows;         // the sun casts soft shadows and this mesh receives them
uniform mat4 u_lightViewProjection;
uniform sampler2DShadow u_shadowMap;

in vec3 v_worldPosition;
in vec3 v_normal;
in vec2 v_uv0;
in vec2 v_uv1;

out vec4 fragColour;

// How much of the sun reaches this point: 1 in the open, 0 in full shadow, soft at the edges
// (nine depth comparisons around the point).
float Sunlit() {
  if (!u_shadows) return 1.0;
  vec4 p = u_lightViewProjection * vec4(v_worldPosition, 1.0);
  vec3 q = p.xyz / p.w * 0.5 + 0.5;
  if (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0 || q.z > 1.0) return 1.0;
  vec2 texel = 1.0 / vec2(textureSize(u_shadowMap, 0));
  float lit = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y) lit += texture(u_shadowMap, vec3(q.xy + vec2(x, y) * texel * 1.5, q.z - 0.0015));
  return lit / 9.0;
}

void main() {
  vec4 base = u_colour;
  if (u_hasTexture) base *= texture(u_mainTexture, u_secondUv ? v_uv1 : v_uv0);
  vec3 n = normalize(v_normal);
  // The ambient sky colour lights half as strongly as the sun at its height.
  vec3 light = 0.5 * u_ambient + u_sunColour * max(dot(n, -u_sunDirection), 0.0) * Sunlit();
  for (int i = 0; i < u_lampCount; ++i) {
    vec3 toLamp = u_lampPosition[i] - v_worldPosition;
    float d = length(toLamp);
    float fall = clamp(1.0 - d / u_lampRange, 0.0, 1.0);
    light += u_lampColour[i] * fall * fall * max(dot(n, toLamp / max(d, 1e-4)), 0.25);
  }
  vec3 colour = base.rgb * light + u_emission;
  float fog = clamp(1.0 - exp(-u_fogDensity * length(u_cameraPosition - v_worldPosition)), 0.0, 1.0);
  fragColour = vec4(mix(colour, u_fogColour.rgb, fog), base.a);
}
