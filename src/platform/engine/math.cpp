/*
 * Implements the rotation, angle, interpolation and vector helpers on top of glm, working in
 * degrees and converting to radians only around the trigonometric calls. Euler and EulerAngles are
 * a pair that relies on the same yaw * pitch * roll order, so neither can change alone. The
 * functions keep no state.
 */
#include "platform/engine/math.h"

#include <algorithm>
#include <cmath>

namespace arena::Math {

Quaternion AngleAxis(float degrees, Vector3 axis) {
    return glm::angleAxis(degrees * Deg2Rad, Normalized(axis));
}

Quaternion Euler(Vector3 d) {
    // Applied roll (z), then pitch (x), then yaw (y): q = yaw * pitch * roll.
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

static float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    // fmod keeps the sign, so -30 becomes 330 here. A tiny negative value can round up to exactly
    // 360, which the next line turns into 0.
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vector3 EulerAngles(const Quaternion& q) {
    // Inverse of Euler() for the rotation matrix R = Ry * Rx * Rz.
    glm::mat3 m = glm::mat3_cast(q);
    // glm is column-major: m[col][row].
    float m12 = m[2][1];  // row 1, col 2
    float sx = -m12;
    // In this rotation order the element is -sin(pitch). Rounding can push it just past 1, where
    // asin would return NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        // Both arguments carry the same cos(pitch) factor, which is not negative here and so
        // cancels out of the angle.
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put everything into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg)};
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
    if (SqrMagnitude(forward) < 1e-12f) return Identity();
    Vector3 f = glm::normalize(forward);
    // With up = +y and forward = +z this gives +x, the engine's right.
    Vector3 r = glm::cross(up, f);
    if (SqrMagnitude(r) < 1e-12f) {
        // Forward parallel to up: pick any right axis.
        r = glm::cross(Vector3(0, 0, 1), f);
        if (SqrMagnitude(r) < 1e-12f) r = glm::cross(Vector3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    Vector3 u = glm::cross(f, r);
    // The columns are the images of the x, y and z axes, so +z lands on forward.
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::slerp(a, b, Clamp01(t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // The dot product is the cosine of half the angle. q and -q are the same rotation, hence the
    // absolute value.
    float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
    // Differences below about 0.16 degrees read as exactly 0, which RotateTowards tests for before
    // dividing by the angle.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float Repeat(float t, float length) {
    // floor rounds down, so negative input wraps too: -30 with length 360 gives 330. The clamp
    // absorbs rounding; length must be positive.
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    // From 350 to 10 the difference -340 repeats to 20; from 10 to 350 it is 340 and becomes -20.
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    Vector3 d = target - current;
    float dist = Magnitude(d);
    // The zero test still matters when maxDistanceDelta is negative, since the division below
    // would otherwise be by zero.
    if (dist <= maxDistanceDelta || dist == 0.0f) return target;
    return current + d / dist * maxDistanceDelta;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * Clamp01(t);
}
float InverseLerp(float a, float b, float value) {
    // Also works for a descending range: a = 10, b = 0, value = 4 gives 0.6.
    return a == b ? 0.0f : Clamp01((value - a) / (b - a));
}

float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    Vector3 f = Normalized(from), t = Normalized(to);
    float unsignedAngle = std::acos(std::clamp(glm::dot(f, t), -1.0f, 1.0f)) * Rad2Deg;
    // The cross product points along the axis for a positive turn: from +z to +x around +y is +90.
    float sign = glm::dot(axis, glm::cross(f, t)) < 0 ? -1.0f : 1.0f;
    return unsignedAngle * sign;
}

float Magnitude(Vector3 v) {
    return glm::length(v);
}
float SqrMagnitude(Vector3 v) {
    return glm::dot(v, v);
}
Vector3 Normalized(Vector3 v) {
    float m = glm::length(v);
    return m > 1e-5f ? v / m : Vector3(0);
}
Vector2 Normalized(Vector2 v) {
    float m = glm::length(v);
    return m > 1e-5f ? v / m : Vector2(0);
}
float Distance(Vector3 a, Vector3 b) {
    return glm::length(a - b);
}

}  // namespace arena::Math
