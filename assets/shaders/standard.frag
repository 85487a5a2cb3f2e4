#version 330 core
// The engine's lit shader, fragment stage. Light is summed in linear space: a hemisphere of
// ambient (the sky above, the ground's bounce below), the sun with its soft shadows, lamps
// (points, spots and the underglow), specular by roughness and metalness, contact shadows under
// the objects nearby; then a filmic tone map, the emission on top, sRGB, and fog by distance
// that fades into the sky's own horizon colour. The renderer compiles variants without the
// parts a draw does not need (a software renderer runs a switched-off branch all the same):
// TEXTURE, SHADOWS (SOFT_SHADOWS: nine samples instead of four), SPECULAR, GROUND (the terrain's
// detail), FLOOR (a studio's), CONTACT, RIM, LAMPS.

const int kMaxLamps = 12;
const int kMaxOccluders = 16;
const int kPoint = 0, kSpot = 1, kUnderglow = 2;

uniform vec4 u_colour;          // sRGB
uniform sampler2D u_mainTexture;
uniform bool u_secondUv;        // the picture lies on the second texture set (a truck's livery)
uniform vec3 u_emission;        // linear: emission colour times "_Emission"
uniform float u_roughness;      // 0 mirror .. 1 chalk
uniform float u_metallic;
uniform bool u_specular;        // the face shows highlights (matte ones do not, unless wet)
uniform float u_floorRadius;    // a studio's floor fading out to here (0: not a floor)
uniform vec3 u_floorCentre;
uniform vec3 u_ambientSky;      // linear, what the sky above lights
uniform vec3 u_ambientGround;   // linear, what the ground below bounces
uniform vec3 u_sunDirection;    // the way the sunlight travels
uniform vec3 u_sunColour;       // linear colour times intensity; black when there is no sun
uniform vec3 u_rimDirection;    // a second light (the studio's rim); black colour when none
uniform vec3 u_rimColour;
uniform float u_wetness;        // 0 dry .. 1 raining: upward faces darker and glossier
uniform int u_lampCount;
uniform vec4 u_lampPosition[kMaxLamps];   // xyz, w: range in metres
uniform vec4 u_lampColour[kMaxLamps];     // rgb linear colour times intensity, w: kind
uniform vec4 u_lampDirection[kMaxLamps];  // xyz the way a spot shines, w: cos of its half cone
uniform int u_occluderCount;
uniform vec3 u_occluderMin[kMaxOccluders];  // world boxes of the objects nearby
uniform vec3 u_occluderMax[kMaxOccluders];
uniform vec3 u_cameraPosition;
uniform vec4 u_fogColour;       // sRGB, the sky's horizon
uniform float u_fogDensity;     // 0 when fog is off
uniform bool u_shadows;         // the sun casts soft shadows and this mesh receives them
uniform bool u_contactShadows;  // this mesh receives the contact shadows
uniform vec4 u_occluderReach;   // xyz, w: a sphere round every box and its reach (quick way out)
uniform sampler2D u_noise;      // smooth noise that repeats every 256 texels
uniform mat4 u_lightViewProjection;
uniform sampler2DShadow u_shadowMap;

in vec3 v_worldPosition;
in vec3 v_normal;
in vec2 v_uv0;
in vec2 v_uv1;

out vec4 fragColour;

// Gamma 2 stands in for sRGB's curve: close to the eye and far cheaper on a software renderer.
vec3 ToLinear(vec3 c) { return c * c; }
vec3 ToSrgb(vec3 c) { return sqrt(clamp(c, 0.0, 1.0)); }

// A filmic curve: a toe in the darks, a soft shoulder in the lights.
vec3 ToneMap(vec3 x) {
  x *= 1.25;
  return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

// How much of the sun reaches this point: 1 in the open, 0 in full shadow, soft at the edges
// (nine depth comparisons around the point).
float Sunlit(vec3 n) {
  if (!u_shadows) return 1.0;
  vec4 p = u_lightViewProjection * vec4(v_worldPosition + n * 0.05, 1.0);
  vec3 q = p.xyz / p.w * 0.5 + 0.5;
  if (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0 || q.z > 1.0) return 1.0;
  vec2 texel = 1.0 / vec2(textureSize(u_shadowMap, 0));
  float lit = 0.0;
#ifdef SOFT_SHADOWS
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y) lit += texture(u_shadowMap, vec3(q.xy + vec2(x, y) * texel * 1.5, q.z - 0.0015));
  return lit / 9.0;
#else
  // Four filtered comparisons, each already a blend of four texels.
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) lit += texture(u_shadowMap, vec3(q.xy + (vec2(x, y) - 0.5) * texel * 1.5, q.z - 0.0015));
  return lit / 4.0;
#endif
}

// Darkening under and beside the boxes of the objects nearby: what stands on the ground never
// floats, even with the sun down.
float ContactShadow(vec3 n) {
  if (!u_contactShadows || u_occluderCount == 0) return 1.0;
  vec3 p = v_worldPosition;
  if (length(p - u_occluderReach.xyz) > u_occluderReach.w) return 1.0;
  float open = 1.0;
  for (int i = 0; i < u_occluderCount; ++i) {
    vec3 lo = u_occluderMin[i], hi = u_occluderMax[i];
    vec3 size = hi - lo;
    // A point inside the box is the object's own surface.
    if (all(greaterThan(p, lo - 0.02)) && all(lessThan(p, hi + 0.02))) continue;
    vec2 d2 = max(max(lo.xz - p.xz, p.xz - hi.xz), 0.0);
    float reach = 0.35 + 0.25 * min(size.y, 4.0);
    float across = 1.0 - smoothstep(0.0, reach, length(d2));
    float below = lo.y - p.y;  // the ground under a box lies below its bottom
    float height = below > 0.0 ? 1.0 - smoothstep(0.0, 1.5 + size.y * 0.5, below)
                               : 1.0 - smoothstep(0.0, max(size.y * 0.6, 0.3), -below);
    float facing = 0.55 + 0.45 * max(n.y, 0.0);
    open *= 1.0 - 0.6 * across * height * facing;
  }
  return open;
}

// The studio floor's shadow of its subject: a ray toward the key light against the boxes,
// widened a little with their height for a soft edge.
float FloorShadow() {
  float lit = 1.0;
  vec3 p = v_worldPosition;
  vec3 toLight = -u_sunDirection;
  if (toLight.y <= 0.05) return 1.0;
  for (int i = 0; i < u_occluderCount; ++i) {
    vec3 lo = u_occluderMin[i], hi = u_occluderMax[i];
    // Where the ray crosses the box's middle height, and how far it is there from the box.
    float midY = (lo.y + hi.y) * 0.5;
    vec3 q = p + toLight * ((midY - p.y) / toLight.y);
    vec2 d = max(max(lo.xz - q.xz, q.xz - hi.xz), 0.0);
    float soft = 0.08 + 0.12 * (midY - p.y);
    float inside = 1.0 - smoothstep(0.0, soft, length(d) - soft * 0.3);
    lit = min(lit, 1.0 - 0.7 * inside);
  }
  return lit;
}

// The terrain's own colour: two greens, dry patches and dirt on steep ground, from the noise at
// two scales whose repeats never line up.
vec3 GroundAlbedo(vec3 base, vec3 n) {
  vec2 p = v_worldPosition.xz;
  float large = texture(u_noise, p * 0.0061).r;
  float fine = texture(u_noise, p * 0.113).r;
  vec3 lush = base * vec3(0.86, 1.0, 0.8);
  vec3 dry = base * vec3(1.2, 1.08, 0.74);
  vec3 dirt = vec3(0.26, 0.19, 0.12);
  vec3 c = mix(lush, dry, smoothstep(0.45, 0.8, large));
  float bare = smoothstep(0.88, 0.72, n.y) + smoothstep(0.8, 0.92, large * 0.55 + fine * 0.45) * 0.6;
  c = mix(c, dirt, clamp(bare, 0.0, 1.0) * 0.8);
  return c * (0.8 + 0.4 * fine);
}

// Blinn-Phong lobe normalised to keep its energy, with Schlick's Fresnel.
vec3 Specular(vec3 n, vec3 v, vec3 l, vec3 f0, float roughness) {
  vec3 h = normalize(l + v);
  float shininess = max(2.0 / max(roughness * roughness * roughness * roughness, 1e-4) - 2.0, 1.0);
  float lobe = (shininess + 8.0) / 25.0 * pow(max(dot(n, h), 0.0), shininess);
  vec3 fresnel = f0 + (1.0 - f0) * pow(1.0 - max(dot(v, h), 0.0), 5.0);
  return fresnel * min(lobe, 60.0);
}

void main() {
  vec4 base = u_colour;
#ifdef TEXTURE
  base *= texture(u_mainTexture, u_secondUv ? v_uv1 : v_uv0);
#endif
  vec3 albedo = ToLinear(base.rgb);
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing && dot(n, u_cameraPosition - v_worldPosition) < 0.0) n = -n;
#ifdef GROUND
  albedo = GroundAlbedo(albedo, n);
#endif
  vec3 v = normalize(u_cameraPosition - v_worldPosition);

  float roughness = u_roughness;
  float up = clamp(n.y, 0.0, 1.0);
  // Rain soaks what faces the sky: darker, and a film of water on it.
  albedo *= 1.0 - 0.35 * u_wetness * up;
  roughness = mix(roughness, min(roughness, 0.18), u_wetness * up);
  vec3 f0 = mix(vec3(0.04), albedo, u_metallic);
  vec3 diffuse = albedo * (1.0 - u_metallic);

#ifdef CONTACT
  float occlusion = ContactShadow(n);
#else
  float occlusion = 1.0;
#endif
  vec3 hemisphere = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
  vec3 light = diffuse * hemisphere * occlusion;
  float edgeOn = 1.0 - max(dot(n, v), 0.0);
  float facing = edgeOn * edgeOn;
  facing *= facing * edgeOn;
#ifdef SPECULAR
  if (u_specular) {
    // The sky mirrored in glossy faces: paint, chrome, glass and wet road.
    vec3 r = reflect(-v, n);
    vec3 sky = mix(u_ambientGround, u_ambientSky * 1.6, smoothstep(-0.2, 0.3, r.y));
    vec3 fresnel = f0 + (max(vec3(1.0 - roughness), f0) - f0) * facing;
    light += sky * fresnel * (1.0 - roughness) * (1.0 - roughness) * occlusion;
  }
#endif

  vec3 l = -u_sunDirection;
  float sunNl = max(dot(n, l), 0.0);
  float lit = mix(1.0, occlusion, 0.5);
#ifdef SHADOWS
  lit *= Sunlit(n);
#endif
#ifdef FLOOR
  lit *= FloorShadow();
#endif
#ifdef SPECULAR
  if (u_specular)
    light += (diffuse + Specular(n, v, l, f0, roughness)) * u_sunColour * sunNl * lit;
  else
    light += diffuse * u_sunColour * sunNl * lit;
#else
  light += diffuse * u_sunColour * sunNl * lit;
#endif
#ifdef RIM
  vec3 rim = -u_rimDirection;
  light += (diffuse + Specular(n, v, rim, f0, roughness)) * u_rimColour * max(dot(n, rim), 0.0);
#endif

#ifdef LAMPS
  for (int i = 0; i < u_lampCount; ++i) {
    vec3 toLamp = u_lampPosition[i].xyz - v_worldPosition;
    int kind = int(u_lampColour[i].w + 0.5);
    float range = u_lampPosition[i].w;
    // The underglow spreads flat along the ground under the truck.
    vec3 reach = kind == kUnderglow ? toLamp * vec3(1.0, 3.0, 1.0) : toLamp;
    float d = length(reach);
    float fall = clamp(1.0 - d / range, 0.0, 1.0);
    fall *= kind == kUnderglow ? 1.0 : fall;
    vec3 dir = toLamp / max(length(toLamp), 1e-4);
    if (kind == kSpot) {
      float cosine = dot(-dir, u_lampDirection[i].xyz);
      float edge = u_lampDirection[i].w;
      fall *= smoothstep(edge, mix(edge, 1.0, 0.45), cosine);
    }
    // A glow: it reaches round the ground and the truck's underside alike.
    float nl = kind == kUnderglow ? 0.55 + 0.45 * abs(dot(n, dir)) : max(dot(n, dir), 0.0);
#ifdef SPECULAR
    if (u_specular)
      light += (diffuse + Specular(n, v, dir, f0, max(roughness, 0.2))) * u_lampColour[i].rgb * fall * nl;
    else
      light += diffuse * u_lampColour[i].rgb * fall * nl;
#else
    light += diffuse * u_lampColour[i].rgb * fall * nl;
#endif
  }
#endif

  vec3 colour = ToneMap(light) + u_emission;
  vec3 shown = ToSrgb(colour);
  float fog = clamp(1.0 - exp(-u_fogDensity * length(u_cameraPosition - v_worldPosition)), 0.0, 1.0);
  // Glass shows more of itself where it is seen edge on.
  float alpha = base.a < 1.0 ? mix(base.a, 1.0, facing * 0.6) : base.a;
#ifdef FLOOR
  alpha = 1.0 - smoothstep(u_floorRadius * 0.45, u_floorRadius, length(v_worldPosition.xz - u_floorCentre.xz));
#endif
  fragColour = vec4(mix(shown, u_fogColour.rgb, fog), alpha);
}
