/*
 * Implements the rotations and transforms that place cameras, lights and meshes. Angles in degrees
 * become quaternions for turning vectors and are recovered from them when a caller wants pitch,
 * yaw and roll. The formulas assume unit quaternions and do not renormalise, and their signs
 * follow the left-handed axes of the header, so Quaternion, Rotator and Vector have to be changed
 * together.
 */
#include "unreal/engine/engine_math.h"

#include <algorithm>

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
}  // namespace

FRotator FVector::Rotation() const {
    // The length of the vector does not matter. Straight up gives pitch 90 and yaw 0, and the zero
    // vector gives all zeros, since atan2(0, 0) is 0.
    return {std::atan2(Z, std::sqrt(X * X + Y * Y)) * kRadToDeg, std::atan2(Y, X) * kRadToDeg, 0.0};
}

FVector FQuat::RotateVector(const FVector& v) const {
    const FVector q{X, Y, Z};
    // The expanded form of q v q⁻¹, valid for unit quaternions. A yaw of 90 degrees, q = (0, 0,
    // 0.707, 0.707), on (1, 0, 0) gives t = (0, 1.414, 0), then (1, 1, 0) + (-1, 0, 0) = (0, 1,
    // 0).
    const FVector t = (q ^ v) * 2.0;
    return v + t * W + (q ^ t);
}

FVector FQuat::UnrotateVector(const FVector& v) const { return Inverse().RotateVector(v); }

FRotator FQuat::Rotator() const {
    // Half the sine of the pitch. Beyond 0.4999995, within about 0.08 degrees of vertical, yaw and
    // roll turn about the same axis, so pitch is fixed at 90 either way and roll is derived from
    // yaw. This also keeps rounding from pushing the asin argument past 1.
    const double singularity = Z * X - W * Y;
    const double yawY = 2.0 * (W * Z + X * Y);
    const double yawX = 1.0 - 2.0 * (Y * Y + Z * Z);
    FRotator r;
    if (singularity < -0.4999995) {
        r.Pitch = -90.0;
        r.Yaw = std::atan2(yawY, yawX) * kRadToDeg;
        r.Roll = FRotator::NormalizeAxis(-r.Yaw - 2.0 * std::atan2(X, W) * kRadToDeg);
    } else if (singularity > 0.4999995) {
        r.Pitch = 90.0;
        r.Yaw = std::atan2(yawY, yawX) * kRadToDeg;
        r.Roll = FRotator::NormalizeAxis(r.Yaw - 2.0 * std::atan2(X, W) * kRadToDeg);
    } else {
        r.Pitch = std::asin(2.0 * singularity) * kRadToDeg;
        r.Yaw = std::atan2(yawY, yawX) * kRadToDeg;
        r.Roll = std::atan2(-2.0 * (W * X + Y * Z), 1.0 - 2.0 * (X * X + Y * Y)) * kRadToDeg;
    }
    return r;
}

FQuat FQuat::MakeFromXZ(const FVector& x, const FVector& z) {
    // x must be at least 1e-4 long, as GetSafeNormal turns anything shorter into zero and no
    // rotation can be formed from that.
    FVector nx = x.GetSafeNormal();
    FVector nz = z.GetSafeNormal();
    // Parallel axes: the engine substitutes another up axis.
    if (((nz ^ nx).SizeSquared()) < 1e-8) nz = std::abs(nx.Z) < 0.99 ? FVector{0, 0, 1} : FVector{1, 0, 0};
    const FVector ny = (nz ^ nx).GetSafeNormal();
    // z is rebuilt at right angles while x stays exact: x = (1, 0, 0) with z = (1, 0, 1) gives y =
    // (0, 1, 0) and z = (0, 0, 1).
    nz = nx ^ ny;
    // Rotation matrix with columns x, y, z to quaternion.
    const double m00 = nx.X, m01 = ny.X, m02 = nz.X;
    const double m10 = nx.Y, m11 = ny.Y, m12 = nz.Y;
    const double m20 = nx.Z, m21 = ny.Z, m22 = nz.Z;
    FQuat q;
    // The trace equals 4W² - 1, so a positive one means W is large enough to divide by. Otherwise
    // the largest of X, Y and Z takes that part. Half a turn about Z has trace -1 and reaches the
    // last branch with s = 4, giving Z = 1 and W = 0.
    const double trace = m00 + m11 + m22;
    if (trace > 0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        q = {(m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25 / s};
    } else if (m00 > m11 && m00 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
    }
    return q;
}

FVector FRotator::Vector() const {
    // Roll is left out because turning about the forward axis does not move that axis.
    const double p = Pitch * kDegToRad, y = Yaw * kDegToRad;
    return {std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), std::sin(p)};
}

FQuat FRotator::Quaternion() const {
    const double hp = Pitch * kDegToRad * 0.5, hy = Yaw * kDegToRad * 0.5, hr = Roll * kDegToRad * 0.5;
    const double sp = std::sin(hp), cp = std::cos(hp), sy = std::sin(hy), cy = std::cos(hy);
    const double sr = std::sin(hr), cr = std::cos(hr);
    return {cr * sp * sy - sr * cp * cy, -cr * sp * cy - sr * cp * sy, cr * cp * sy - sr * sp * cy,
            cr * cp * cy + sr * sp * sy};
}

double FRotator::NormalizeAxis(double a) {
    // fmod keeps the sign, hence the step up for negatives: -190 becomes 170. 540 becomes 180 and
    // stays there, while -180 also comes out as 180.
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360.0;
    if (a > 180.0) a -= 360.0;
    return a;
}

FVector FTransform::TransformPosition(const FVector& p) const {
    // Scale, then rotation, then translation; InverseTransformPosition undoes them in reverse
    // order.
    return Rotation.RotateVector({p.X * Scale3D.X, p.Y * Scale3D.Y, p.Z * Scale3D.Z}) + Translation;
}

FVector FTransform::InverseTransformPosition(const FVector& p) const {
    const FVector local = Rotation.UnrotateVector(p - Translation);
    // An axis scaled to nothing has lost its coordinate, so 0 stands in for an infinite or
    // undefined quotient.
    auto divide = [](double v, double s) { return std::abs(s) > 1e-8 ? v / s : 0.0; };
    return {divide(local.X, Scale3D.X), divide(local.Y, Scale3D.Y), divide(local.Z, Scale3D.Z)};
}

bool FTransform::Equals(const FTransform& o, double t) const {
    auto near = [t](double a, double b) { return std::abs(a - b) <= t; };
    const bool move = near(Translation.X, o.Translation.X) && near(Translation.Y, o.Translation.Y) &&
                      near(Translation.Z, o.Translation.Z) && near(Scale3D.X, o.Scale3D.X) &&
                      near(Scale3D.Y, o.Scale3D.Y) && near(Scale3D.Z, o.Scale3D.Z);
    const FQuat& a = Rotation;
    const FQuat& b = o.Rotation;
    const bool same = near(a.X, b.X) && near(a.Y, b.Y) && near(a.Z, b.Z) && near(a.W, b.W);
    // q and -q describe the same rotation, so a sign flip in all four components still counts as
    // equal.
    const bool negated = near(a.X, -b.X) && near(a.Y, -b.Y) && near(a.Z, -b.Z) && near(a.W, -b.W);
    return move && (same || negated);
}
