/*
 * Carries out the longer vector, rotation, colour and matrix calculations as functions that keep
 * no state between calls. Angles arrive in degrees, are halved into radians to build quaternions,
 * and leave as degrees again. Directions too short to normalize and near-singular matrices fall
 * back to zero, identity or the unchanged input. The rotation formulas assume unit quaternions, so
 * the blending functions finish with normalized(). Euler and eulerAngles must keep the same axis
 * order, and the matrix functions share the m[column][row] layout.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cstdio>

namespace engine {

// fmod leaves a value strictly between -360 and 360, so one correction by 360 is enough. From 350
// to 10 the difference is -340, which becomes 20; from 0 to -180 it becomes 180.
float Mathf::DeltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

// A length of 1e-5 or less gives the zero vector, in the Vector3 version too; AngleAxis and
// LookRotation test for that exact zero.
Vector2 Vector2::normalized() const {
  float m = magnitude();
  return m > 1e-5f ? *this / m : Vector2{};
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  float sq = v.sqrMagnitude();
  if (sq > maxLength * maxLength) return v.normalized() * maxLength;
  return v;
}

Vector3 Vector3::normalized() const {
  float m = magnitude();
  return m > 1e-5f ? *this / m : Vector3{};
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  Vector3 d = target - current;
  float dist = d.magnitude();
  // Returning the target itself prevents overshoot, and the zero test keeps d / dist defined even
  // for a negative step. From 0 to 10 along x by 4 the results are 4, 8, 10.
  if (dist <= maxDistanceDelta || dist == 0.0f) return target;
  return current + d / dist * maxDistanceDelta;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  if (v.sqrMagnitude() > maxLength * maxLength) return v.normalized() * maxLength;
  return v;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN.
  float c = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(c) * Mathf::Rad2Deg;
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 n) {
  float sq = n.sqrMagnitude();
  // Dividing by the squared length means n need not be unit: v (1,2,3) and n (0,2,0) give 4 / 4 =
  // 1, so the result is (1,0,3).
  if (sq < Mathf::Epsilon) return v;
  return v - n * (Dot(v, n) / sq);
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  // q = qy * qx * qz, so z applies first, then x, then y.
  float hx = ex * Mathf::Deg2Rad * 0.5f, hy = ey * Mathf::Deg2Rad * 0.5f, hz = ez * Mathf::Deg2Rad * 0.5f;
  Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
  Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
  Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
  return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.normalized();
  if (n.sqrMagnitude() == 0.0f) return identity();
  float h = degrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::operator*(Quaternion o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Equals q * v * inverse(q), but for unit quaternions only. With q (0, 0.7071, 0, 0.7071) and v
// (0,0,1), t is (1.4142,0,0); t * w adds (1,0,0) and the last cross product adds (0,0,-1), giving
// (1,0,0).
Vector3 Quaternion::operator*(Vector3 v) const {
  Vector3 u{x, y, z};
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

Quaternion Quaternion::normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.0f) return identity();
  Vector3 r = Vector3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-10f) {
    // Forward is parallel to up: pick any perpendicular right.
    r = Vector3::Cross(std::fabs(f.y) < 0.99f ? Vector3::up() : Vector3::right(), f);
  }
  r = r.normalized();
  Vector3 u = Vector3::Cross(f, r);
  // Rotation matrix with columns r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // The branch is chosen so that the divisor s stays well above zero. Identity has trace 3, so s
  // is 4 and w is 1. Facing backward the trace is -1 and m11 is largest, so s is 4 and q is
  // (0,1,0,0).
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float d = Dot(a, b);
  // q and -q are the same rotation; negating b makes the blend take the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(theta) approaches zero and the weights below would divide by
  // it, so a normalized straight blend takes over.
  if (d > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}
        .normalized();
  }
  float theta = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
      .normalized();
}

// The absolute value makes q and -q count as equal and keeps the result within 0 to 180. Dots
// within 1e-6 of 1 report exactly 0, which swallows angles under about 0.16 degrees.
float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::fmin(std::fabs(Dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  // Avoids dividing by zero below. With 90 degrees to go and a limit of 30, t is 1/3; fmin stops
  // the turn at the target.
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, std::fmin(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 f = from.normalized(), t = to.normalized();
  float d = Vector3::Dot(f, t);
  if (d >= 1.0f - 1e-6f) return identity();
  // Opposite directions have no usable cross product, so a perpendicular axis is built from right,
  // or from up when f runs along right.
  if (d <= -1.0f + 1e-6f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), f);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), f);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(f, t);
  // The cross product and 1 + d stand in the ratio of the half angle's sine and cosine, so
  // normalizing is enough. From z to x, (0,1,0,1) becomes (0, 0.7071, 0, 0.7071). A zero-length
  // input gives identity.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Vector3 Quaternion::eulerAngles() const {
  // Inverse of Euler(): q = qy * qx * qz.
  Quaternion q = normalized();
  float sinX = 2.0f * (q.w * q.x - q.y * q.z);
  float ex, ey, ez;
  // Within about 0.26 degrees of straight up or down, y and z turn about the same line and only
  // their combination can be recovered: Euler(90, 30, 10) reads back as (90, 20, 0).
  if (std::fabs(sinX) >= 0.99999f) {
    // Gimbal lock: put the whole remaining rotation into y.
    ex = std::copysign(90.0f, sinX);
    ey = std::atan2(2.0f * (q.w * q.y - q.x * q.z), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * Mathf::Rad2Deg;
    ez = 0.0f;
    if (sinX < 0) ey = -std::atan2(2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * Mathf::Rad2Deg;
  } else {
    ex = std::asin(sinX) * Mathf::Rad2Deg;
    ey = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * Mathf::Rad2Deg;
    ez = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * Mathf::Rad2Deg;
  }
  auto wrap = [](float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to 360 itself, so the top end folds to 0. A pitch
    // of -30 becomes 330.
    if (a >= 359.9999f) a = 0.0f;
    return a;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

bool Color::FromHex(const std::string& text, Color& out) {
  // out is written only after all digits have parsed, so a failed call leaves it untouched. "80"
  // parses as 8 * 16 + 0 = 128; without alpha digits v[3] stays 255.
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
    unsigned byte = 0;
    for (int k = 0; k < 2; ++k) {
      char c = text[1 + i * 2 + k];
      unsigned d;
      if (c >= '0' && c <= '9') d = unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
      else return false;
      byte = byte * 16 + d;
    }
    v[i] = byte;
  }
  out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

std::string Color::ToHex() const {
  // This lambda hides the member b, hence this->b below. Clamping first keeps the value within two
  // digits: 0.5 gives 127.5, which rounds to 128 and prints as 80.
  auto b = [](float f) { return unsigned(std::lround(Mathf::Clamp01(f) * 255.0f)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", b(r), b(g), b(this->b), b(a));
  return buf;
}

// Scale acts first, then rotation, then translation. Columns 0 to 2 are the rotated axes stretched
// by s, which is correct only for a unit q.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
  Matrix4x4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
  r.m[0][1] = (2 * (xy + wz)) * s.x;
  r.m[0][2] = (2 * (xz - wy)) * s.x;
  r.m[0][3] = 0;
  r.m[1][0] = (2 * (xy - wz)) * s.y;
  r.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
  r.m[1][2] = (2 * (yz + wx)) * s.y;
  r.m[1][3] = 0;
  r.m[2][0] = (2 * (xz + wy)) * s.z;
  r.m[2][1] = (2 * (yz - wx)) * s.z;
  r.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
  r.m[2][3] = 0;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  r.m[3][3] = 1;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovY, float aspect, float n, float f) {
  Matrix4x4 r;
  float tanHalf = std::tan(fovY * Mathf::Deg2Rad * 0.5f);
  for (auto& c : r.m)
    for (float& v : c) v = 0;
  // Left-handed view space (z forward) into OpenGL clip space.
  r.m[0][0] = 1.0f / (aspect * tanHalf);
  r.m[1][1] = 1.0f / tanHalf;
  r.m[2][2] = (f + n) / (f - n);
  // Copies view z into w, so the divide in MultiplyPoint shrinks distant points. With n 1 and f 3,
  // m[2][2] is 2 and m[3][2] is -3: z 1 maps to -1 / 1 = -1 and z 3 to 3 / 3 = 1.
  r.m[2][3] = 1.0f;
  r.m[3][2] = -2.0f * f * n / (f - n);
  return r;
}

// Opposite bounds must differ. With l 0 and rt 800, x 0 maps to -1 and x 800 to 2 - 1 = 1; w stays
// 1 from the identity start.
Matrix4x4 Matrix4x4::Ortho(float l, float rt, float b, float t, float n, float f) {
  Matrix4x4 r;
  r.m[0][0] = 2.0f / (rt - l);
  r.m[1][1] = 2.0f / (t - b);
  r.m[2][2] = 2.0f / (f - n);
  r.m[3][0] = -(rt + l) / (rt - l);
  r.m[3][1] = -(t + b) / (t - b);
  r.m[3][2] = -(f + n) / (f - n);
  return r;
}

// The right-hand matrix acts on a point first, so a parent's matrix belongs on the left.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k][row] * o.m[c][k];
      r.m[c][row] = s;
    }
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector3 r{m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
  float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
  // A w of 1 needs no divide, and a w of 0 has no finite point, so the undivided result is
  // returned.
  if (w != 1.0f && w != 0.0f) r = r / w;
  return r;
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::inverse() const {
  // General 4x4 inverse by cofactors.
  const float* a = &m[0][0];
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 r;
  // Returns identity for a near-zero determinant. The limit is absolute: a uniform scale of 1e-7
  // has determinant 1e-21 and counts as singular.
  if (std::fabs(det) < 1e-20f) return r;
  float* o = &r.m[0][0];
  for (int i = 0; i < 16; ++i) o[i] = inv[i] / det;
  return r;
}

}  // namespace engine
