/*
 * Computes the handles for moving, rotating and scaling a selection, each with a world position
 * and its projected screen points. A rebuild runs in a fixed order: old handles go, the pivot is
 * set, the placement's axes are normalised, the box corners are mapped, and one of two layouts is
 * filled in. The box layout yields 26 scale handles, the other one 13 handles around the pivot.
 * The pivot handle is appended last in both.
 */
#include "viewport/display/selection_gizmo.h"

#include <Standard_ConstructionError.hxx>

#include <cmath>
#include <limits>

namespace ruvo {

namespace {

Vec3 toVec(const gp_XYZ& p)
{
    return {p.X(), p.Y(), p.Z()};
}

} // namespace

void SelectionGizmo::rebuild(const Bounds& box, const gp_GTrsf& placement, double size,
                             const std::function<QPointF(const Vec3&)>& project, bool boxLayout)
{
    handles.clear();
    handles.shrink_to_fit();
    boxCorners.clear();
    // The box layout ignores `enabled`. With the other layout disabled, both lists stay empty and
    // `pivot` keeps its earlier value.
    if (!boxLayout && !enabled)
        return;

    const gp_Mat matrix = placement.VectorialPart();
    auto world = [&](const Vec3& p) {
        gp_XYZ q(p.x, p.y, p.z);
        placement.Transforms(q); // matrix, the scale factor of a similarity, translation
        return toVec(q);
    };
    const Vec3 c = (box.min + box.max) * 0.5;
    // The pivot follows this box and placement even when their axes turn out to collapse.
    pivot = useCustomPivot ? customPivot : world(c);

    Vec3 axes[3];
    for (int a = 0; a < 3; ++a) {
        gp_XYZ unit(0.0, 0.0, 0.0);
        unit.SetCoord(a + 1, 1.0);
        // Column a of the matrix, the world image of the box's own axis; its length is divided out
        // so that handle distances depend on `size` alone.
        const gp_XYZ v = matrix * unit;
        const double len = v.Modulus();
        // A flattened axis has no direction to normalise. The throw leaves both lists empty but
        // the pivot already updated.
        if (len <= std::numeric_limits<double>::min())
            throw Standard_ConstructionError("gp_XYZ::Normalize() - vector has zero norm");
        axes[a] = toVec(v / len);
    }

    // Bit 0 of r picks x, bit 1 picks y and the upper half picks z: corner 5 is max x, min y, max
    // z.
    for (int r = 0; r < 8; ++r) {
        boxCorners.push_back(world({(r & 1) ? box.max.x : box.min.x, (r & 2) ? box.max.y : box.min.y,
                                    r >= 4 ? box.max.z : box.min.z}));
    }

    auto add = [&](GizmoHandleKind kind, int axis, const Vec3& direction, const Vec3& second, const Vec3& position,
                   QList<QPointF> points, const Vec3& anchor, bool hasAnchor) {
        handles.push_back({kind, axis, direction, second, position, std::move(points), anchor, hasAnchor});
    };

    if (boxLayout) {
        auto gridPoint = [&](int i, int j, int k) {
            auto pick = [](int g, double lo, double mid, double hi) { return g < 0 ? lo : g > 0 ? hi : mid; };
            return Vec3{pick(i, box.min.x, c.x, box.max.x), pick(j, box.min.y, c.y, box.max.y),
                        pick(k, box.min.z, c.z, box.max.z)};
        };
        // t is the number of grid coordinates away from the centre: 3 gives the 8 corners, 2 the
        // 12 edge middles, 1 the 6 face centres, in that order. The centre itself (t = 0) gets no
        // handle.
        for (int t = 3; t >= 1; --t) {
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    for (int k = -1; k <= 1; ++k) {
                        const int grid[3] = {i, j, k};
                        if ((i != 0) + (j != 0) + (k != 0) != t)
                            continue;
                        // A face handle takes the axis it lies on, an edge handle the axis its
                        // edge runs along: (1, 0, -1) gives axis 1. Corners keep 0.
                        int axis = 0;
                        for (int a = 0; a < 3; ++a) {
                            if (t == 1 && grid[a] != 0)
                                axis = a;
                            if (t == 2 && grid[a] == 0)
                                axis = a;
                        }
                        // The opposite grid point through the centre, without rounding drift.
                        const Vec3 position = world(gridPoint(i, j, k));
                        const Vec3 anchor = useCustomPivot ? customPivot : world(gridPoint(-i, -j, -k));
                        const GizmoHandleKind kind = t == 3 ? GizmoHandleKind::uniformScale
                            : t == 2                       ? GizmoHandleKind::planeScale
                                                           : GizmoHandleKind::axisScale;
                        add(kind, axis, axes[axis], {}, position, {project(position)}, anchor, true);
                    }
                }
            }
        }
    } else {
        const double s = size;
        const Vec3 o = pivot;
        for (int a = 0; a < 3; ++a) {
            const Vec3 A = axes[a];
            // The other two axes in cyclic order, so a = 1 takes N from axis 2 and P from axis 0.
            const Vec3 N = axes[(a + 1) % 3];
            const Vec3 P = axes[(a + 2) % 3];
            add(GizmoHandleKind::axisArrow, a, A, {}, o + s * A, {project(o + 0.35 * s * A), project(o + s * A)}, {},
                false);
            // With h as half the side, the square covers 0.235 to 0.365 of the size along both N
            // and P, clear of the pivot.
            const Vec3 m = o + 0.3 * s * (N + P);
            const double h = 0.065 * s;
            add(GizmoHandleKind::planeSquare, a, N, P, m,
                {project(m - h * N - h * P), project(m + h * N - h * P), project(m + h * N + h * P),
                 project(m - h * N + h * P)},
                {}, false);
            QList<QPointF> ring;
            ring.reserve(81);
            for (int i = 0; i < 80; ++i) {
                // Steps of 4.5 degrees from N towards P: i = 0 lies on N, where the handle's
                // position is, and i = 20 on P. The closing point makes 81.
                const double theta = i * 2.0 * M_PI / 80.0;
                ring.push_back(project(o + 0.68 * s * (std::cos(theta) * N + std::sin(theta) * P)));
            }
            ring.push_back(ring.front()); // closed exactly, whatever sin(2π) rounds to
            add(GizmoHandleKind::axisRing, a, A, N, o + 0.68 * s * N, std::move(ring), {}, false);
            // Beyond the arrow's tip at 1.0 of the size, so the two handles of one axis stay
            // apart.
            const Vec3 knob = o + 1.22 * s * A;
            add(GizmoHandleKind::axisScale, a, A, {}, knob, {project(knob)}, {}, false);
        }
        const Vec3 diagonal = o + 0.85 * s * (axes[0] + axes[1] + axes[2]);
        add(GizmoHandleKind::uniformScale, 0, {1.0, 1.0, 1.0}, {}, diagonal, {project(diagonal)}, {}, false);
    }
    add(GizmoHandleKind::pivot, 0, {}, {}, pivot, {project(pivot)}, {}, false);
}

} // namespace ruvo
