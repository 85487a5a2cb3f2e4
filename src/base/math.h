#pragma once
// Value types for positions, rotations and colours.
// Coordinates: Y up, a node faces +Z. Euler angles (x, y, z) are degrees, applied as roll about Z,
// then pitch about X, then yaw about Y, so the heading is y.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace muatan {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3 operator*(float s, Vec3 a) { return a * s; }
  friend Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  Vec3& operator+=(Vec3 b) { return *this = *this + b; }
  Vec3& operator-=(Vec3 b) { return *this = *this - b; }
  friend bool operator==(const Vec3&, const Vec3&) = default;

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3 Min(Vec3 a, Vec3 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
inline Vec3 Max(Vec3 a, Vec3 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static Quat Identity() { return {}; }
  static Quat AngleAxis(float degrees, Vec3 axis);
  // Roll about Z, then pitch about X, then yaw about Y.
  static Quat Euler(float x, float y, float z);
  static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }

  // Angles in [0, 360) that rebuild this rotation with Euler().
  Vec3 ToEuler() const;
  Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat Normalized() const;

  friend Quat operator*(Quat a, Quat b);
  friend Vec3 operator*(Quat q, Vec3 v);
};

inline float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Angle in degrees between two rotations (0 when they are the same rotation, whatever the sign).
float AngleBetween(Quat a, Quat b);
Quat Slerp(Quat a, Quat b, float t);

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;

  static Colour White() { return {1, 1, 1, 1}; }
  friend bool operator==(const Colour&, const Colour&) = default;
};

// Component-wise a + (b - a) * t, t not clamped.
inline Colour Lerp(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// "RRGGBB" or "RRGGBBAA", with or without a leading '#'. False (and `out` untouched) when malformed.
bool ParseHexColour(std::string_view text, Colour& out);
// "#RRGGBB" or "#RRGGBBAA" as the HTML colour parser reads it; false when malformed.
bool ParseHtmlColour(std::string_view text, Colour& out);
// Eight upper-case hex digits RRGGBBAA.
std::string ToHexRGBA(Colour c);

}  // namespace muatan
