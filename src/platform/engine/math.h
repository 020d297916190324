// Vector and rotation types (glm) and the engine's conventions: x right, y up, z forward; a yaw
// turns +z toward +x; Euler angles are (pitch x, yaw y, roll z) in degrees, applied roll, then
// pitch, then yaw.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace arena {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Color = glm::vec4;

namespace Math {
constexpr float PI = 3.14159265358979323846f;
constexpr float Deg2Rad = PI / 180.0f;
constexpr float Rad2Deg = 180.0f / PI;

inline Quaternion Identity() {
    return Quaternion(1, 0, 0, 0);
}
// Rotation from Euler angles in degrees (pitch x, yaw y, roll z).
Quaternion Euler(Vector3 degrees);
inline Quaternion Euler(float x, float y, float z) {
    return Euler(Vector3(x, y, z));
}
// Euler angles in degrees, each in [0, 360).
Vector3 EulerAngles(const Quaternion& q);
// Rotation whose +z looks along forward with +y as close to up as possible.
Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3(0, 1, 0));
Quaternion AngleAxis(float degrees, Vector3 axis);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
float Angle(const Quaternion& a, const Quaternion& b);
// Shortest difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float MoveTowards(float current, float target, float maxDelta);
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
float Lerp(float a, float b, float t);  // t clamped to [0, 1]
Vector3 Lerp(Vector3 a, Vector3 b, float t);
float InverseLerp(float a, float b, float value);
float Clamp01(float v);
float Repeat(float t, float length);
// Signed angle in degrees from one vector to another around an axis.
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
float Magnitude(Vector3 v);
float SqrMagnitude(Vector3 v);
Vector3 Normalized(Vector3 v);  // zero stays zero
Vector2 Normalized(Vector2 v);
float Distance(Vector3 a, Vector3 b);
}  // namespace Math

}  // namespace arena
