/*
 * Supplies small value types whose simple arithmetic is inline, while longer routines are defined
 * in math.cpp. Angles or directions become a Quaternion, rotations combine by multiplication with
 * the right operand applied first, and the result enters Matrix4x4::TRS together with a position
 * and a scale. The fields are public and constructors do not normalize, so code that fills a
 * Quaternion by hand must keep it at unit length for rotation, Inverse and TRS to hold.
 */
#pragma once
// Vector, quaternion, colour and matrix types of the engine. Conventions: left-handed,
// y up, z forward; angles in degrees at the API, radians inside; quaternions are unit
// (x, y, z, w); Euler angles apply z, then x, then y (roll, pitch, yaw).

#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// ProjectOnPlane compares this with a squared length, where it corresponds to a length of 0.001.
inline constexpr float Epsilon = 1e-6f;

// NaN fails both comparisons and passes through unchanged; lo must not exceed hi.
constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// A t outside 0 to 1 extrapolates: from 0 to 10 at 1.5 this gives 15, where Lerp stops at 10.
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Returning target itself on the last step avoids swinging back and forth around it: 0 toward 10
// by 3 gives 3, 6, 9, 10.
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// The tolerance grows with the larger magnitude and has a floor of 1e-6 for values near zero: at
// 1000 a difference below about 0.001 counts as equal.
inline bool Approximately(float a, float b) {
  return std::fabs(a - b) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1e-6f);
}
// Shortest signed difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
}  // namespace Mathf

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  // Exact, with no tolerance, so two calculations of the same point may compare unequal after
  // rounding.
  constexpr bool operator==(const Vector2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const;
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
  static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    t = Mathf::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  // Implicit, so a Vector2 can be passed where a Vector3 is expected, with z at 0. The conversion
  // back is explicit because it drops z.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  // 0 and 1 select x and y; any other index, even a negative one, selects z.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 normalized() const;
  explicit constexpr operator Vector2() const { return {x, y}; }

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Swapping the arguments flips the sign. With these axes up x forward is right, which is how
  // LookRotation finds its right axis.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    t = Mathf::Clamp01(t);
    return LerpUnclamped(a, b, t);
  }
  static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  // Unsigned angle in degrees between two directions.
  static float Angle(Vector3 from, Vector3 to);
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vector4&) const = default;
};

struct Quaternion {
  // Defaults to the identity rotation. With w at 0 the value would have no length and describe no
  // rotation.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // Compares components, so q and -q differ here although they turn vectors alike; Angle reports 0
  // between them.
  constexpr bool operator==(const Quaternion&) const = default;

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Rotation by z, then x, then y degrees.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
  // Negating the vector part inverts a unit quaternion only; at another length the result would
  // also need dividing by the squared length.
  static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
  // For unit quaternions this is, up to sign, the cosine of half the angle between them. A
  // negative value makes Lerp and SlerpUnclamped negate b to take the shorter way.
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle in degrees between two rotations.
  static float Angle(Quaternion a, Quaternion b);
  static Quaternion FromToRotation(Vector3 from, Vector3 to);

  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const;
  Quaternion normalized() const;
  Quaternion operator*(Quaternion o) const;
  Vector3 operator*(Vector3 v) const;
};

struct Color {
  // Channels are not clamped on construction, so values above 1 are kept until ToHex limits them.
  // Alpha defaults to opaque.
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  // Blends alpha like the other channels, without premultiplying: clear to white at 0.5 gives 0.5
  // in all four.
  static constexpr Color Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
  // "#RRGGBB" or "#RRGGBBAA"; false when the text is not one of those.
  static bool FromHex(const std::string& text, Color& out);
  std::string ToHex() const;
};

// Column-major 4x4 matrix (m[column][row]) as OpenGL expects.
struct Matrix4x4 {
  // Starts as identity. Ortho and the singular case of inverse rely on this, while Perspective has
  // to clear it first.
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  static Matrix4x4 identity() { return {}; }
  static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
  static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector3 MultiplyPoint(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
  Matrix4x4 inverse() const;
  // Column 3 is where TRS writes the translation, so for such a matrix this is where the local
  // origin lands.
  Vector3 GetPosition() const { return {m[3][0], m[3][1], m[3][2]}; }
};

}  // namespace engine
