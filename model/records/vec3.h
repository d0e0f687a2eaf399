#pragma once

#include <array>
#include <cmath>

namespace ruvo {

// A point or direction in model space, millimetres.
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const Vec3&, const Vec3&) = default;

    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    friend Vec3 operator+(Vec3 a, const Vec3& b) { return a += b; }
    friend Vec3 operator-(Vec3 a, const Vec3& b) { return a -= b; }
    friend Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
    friend Vec3 operator*(Vec3 a, double s) { return a *= s; }
    friend Vec3 operator*(double s, Vec3 a) { return a *= s; }
    friend Vec3 operator/(const Vec3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }
};

inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Three-argument hypot: no overflow or underflow in the intermediate squares.
inline double length(const Vec3& v) { return std::hypot(v.x, v.y, v.z); }

// Axis-aligned box: minimum corner, then maximum corner.
struct Bounds {
    Vec3 min;
    Vec3 max;

    friend bool operator==(const Bounds&, const Bounds&) = default;

    // Closed intervals on every axis; any NaN makes a comparison false.
    bool intersects(const Bounds& o) const
    {
        return max.x >= o.min.x && o.max.x >= min.x
            && max.y >= o.min.y && o.max.y >= min.y
            && max.z >= o.min.z && o.max.z >= min.z;
    }

    static bool intersects(const Bounds& a, const Bounds& b) { return a.intersects(b); }

    // Grows the box to hold another box.
    void unite(const Bounds& o)
    {
        min = {std::fmin(min.x, o.min.x), std::fmin(min.y, o.min.y), std::fmin(min.z, o.min.z)};
        max = {std::fmax(max.x, o.max.x), std::fmax(max.y, o.max.y), std::fmax(max.z, o.max.z)};
    }

    // Grows the box to hold a point.
    void include(const Vec3& p)
    {
        min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
        max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
    }
};

inline Bounds triangleBounds(const std::array<Vec3, 3>& c)
{
    Bounds b{c[0], c[0]};
    b.include(c[1]);
    b.include(c[2]);
    return b;
}

} // namespace ruvo
