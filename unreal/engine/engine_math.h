#pragma once

#include <cmath>

// Engine vector maths: centimetres, left-handed, Z up, rotations in degrees
// as (pitch, yaw, roll) with the forward vector (cos p cos y, cos p sin y, sin p).

// How far from the origin the world holds anything, in centimetres: a million
// kilometres, far beyond any scene, and near enough that the products of three
// coordinates that the processor tracer forms in millimetres stay finite in
// single precision.
inline constexpr double kWorldMaxCm = 1.0e11;
struct FVector {
    double X = 0.0, Y = 0.0, Z = 0.0;
    FVector() = default;
    constexpr FVector(double x, double y, double z) : X(x), Y(y), Z(z) {}
    static constexpr FVector ZeroVector() { return {0, 0, 0}; }
    FVector operator+(const FVector& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
    FVector operator-(const FVector& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
    FVector operator-() const { return {-X, -Y, -Z}; }
    FVector operator*(double s) const { return {X * s, Y * s, Z * s}; }
    FVector& operator+=(const FVector& o) { X += o.X; Y += o.Y; Z += o.Z; return *this; }
    double operator|(const FVector& o) const { return X * o.X + Y * o.Y + Z * o.Z; }
    FVector operator^(const FVector& o) const { return {Y * o.Z - Z * o.Y, Z * o.X - X * o.Z, X * o.Y - Y * o.X}; }
    double SizeSquared() const { return X * X + Y * Y + Z * Z; }
    double Size() const { return std::sqrt(SizeSquared()); }
    // Zero when the squared length is below the tolerance.
    FVector GetSafeNormal(double tolerance = 1e-8) const {
        const double s = SizeSquared();
        if (s < tolerance) return {};
        if (s == 1.0) return *this;
        return *this * (1.0 / std::sqrt(s));
    }
    bool IsFinite() const { return std::isfinite(X) && std::isfinite(Y) && std::isfinite(Z); }
    // Finite and within the world's extent on every axis.
    bool IsInWorld() const { return std::fabs(X) <= kWorldMaxCm && std::fabs(Y) <= kWorldMaxCm && std::fabs(Z) <= kWorldMaxCm; }
    struct FRotator Rotation() const;
};
inline FVector operator*(double s, const FVector& v) { return v * s; }

struct FQuat {
    double X = 0.0, Y = 0.0, Z = 0.0, W = 1.0;
    FVector RotateVector(const FVector& v) const;
    FVector UnrotateVector(const FVector& v) const;
    FQuat Inverse() const { return {-X, -Y, -Z, W}; }
    FVector GetAxisX() const { return RotateVector({1, 0, 0}); }
    FVector GetAxisY() const { return RotateVector({0, 1, 0}); }
    FVector GetAxisZ() const { return RotateVector({0, 0, 1}); }
    struct FRotator Rotator() const;
    // The rotation whose X axis is x and Z axis lies towards z.
    static FQuat MakeFromXZ(const FVector& x, const FVector& z);
};

struct FRotator {
    double Pitch = 0.0, Yaw = 0.0, Roll = 0.0;
    FRotator() = default;
    constexpr FRotator(double p, double y, double r) : Pitch(p), Yaw(y), Roll(r) {}
    FVector Vector() const;
    FQuat Quaternion() const;
    // Angle in (-180, 180].
    static double NormalizeAxis(double angle);
};

struct FTransform {
    FQuat Rotation;
    FVector Translation;
    FVector Scale3D{1, 1, 1};
    FTransform() = default;
    FTransform(const FQuat& r, const FVector& t, const FVector& s = {1, 1, 1}) : Rotation(r), Translation(t), Scale3D(s) {}
    FTransform(const FRotator& r, const FVector& t) : Rotation(r.Quaternion()), Translation(t) {}
    FVector GetLocation() const { return Translation; }
    FRotator Rotator() const { return Rotation.Rotator(); }
    FVector TransformPosition(const FVector& p) const;
    // Local frame of a world point: scale components above 1e-8 are divided out, smaller give 0.
    FVector InverseTransformPosition(const FVector& p) const;
    // Translation and scale within `tolerance`, rotation equal or negated within it.
    bool Equals(const FTransform& o, double tolerance) const;
};
