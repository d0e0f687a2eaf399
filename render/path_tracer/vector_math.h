#pragma once

#include <cmath>

namespace varno::render {

// Three floats as the tracer passes them around.
struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline Vec3 vec3(const float* p) { return {p[0], p[1], p[2]}; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, Vec3 a) { return a * s; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }

// Unit vectors pass unchanged, vanishing ones become zero, others are divided
// by their length: one rule for every normalisation of the tracer.
inline Vec3 normalize(Vec3 a) {
    const float l = length(a);
    if (std::fabs(l - 1.0f) <= 1e-5f) return a;
    if (std::fabs(l) <= 1e-5f) return {};
    return a * (1.0f / l);
}

}  // namespace varno::render
