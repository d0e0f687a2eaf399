/*
 * Hides objects behind walls with a small software depth grid. Starting from an empty grid,
 * occluding faces are projected and written by rasterizeOccluder, and then occludedByGrid compares
 * an object's box with the cells it covers. Both must get the same viewProjection, or cells and
 * depths do not correspond. Input too close to the eye or not finite falls to the cautious side:
 * such a face writes nothing and such a box counts as visible.
 */
#include "viewport/presentation/occluder_grid.h"

#include <QVector2D>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ruvo {

namespace {

// Maps -1 to 1 across the screen to 0 to 80 columns and 0 to 48 rows, so the centre lands on (40,
// 24). Callers reject small or negative w first, as it is the divisor.
QVector2D cellOf(const QVector4D& clip)
{
    return {(clip.x() / clip.w() + 1.0f) * 40.0f, (clip.y() / clip.w() + 1.0f) * 24.0f};
}

int clampedCell(float value, int last)
{
    return static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(last)));
}

} // namespace

OccluderGrid::OccluderGrid()
{
    // Infinity marks a cell without an occluder, which occludedByGrid can never find nearer than a
    // box.
    depth.fill(std::numeric_limits<float>::infinity());
}

void rasterizeOccluder(OccluderGrid& grid, const std::array<QVector3D, 6>& face, const QMatrix4x4& viewProjection)
{
    // The two triangles must share exactly one edge; its ends and the two
    // other corners give the quadrilateral in perimeter order.
    int sharedFirst[2] = {-1, -1};
    int sharedSecond[2] = {-1, -1};
    int shared = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 3; j < 6; ++j)
            if (face[i] == face[j]) {
                if (shared < 2) {
                    sharedFirst[shared] = i;
                    sharedSecond[shared] = j;
                }
                ++shared;
            }
    if (shared != 2)
        return;
    // Corner indices sum to 3 in the first triangle and 12 in the second, so shared corners 0 and
    // 2 leave 1.
    const int otherFirst = 3 - sharedFirst[0] - sharedFirst[1];
    const int otherSecond = 12 - sharedSecond[0] - sharedSecond[1];
    const QVector3D corners[4] = {face[sharedFirst[0]], face[otherFirst], face[sharedFirst[1]], face[otherSecond]};
    QVector2D cell[4];
    float farthest = 0.0f;
    float x0 = std::numeric_limits<float>::max(), x1 = -x0, y0 = x0, y1 = -x0;
    for (int i = 0; i < 4; ++i) {
        const QVector4D clip = viewProjection * QVector4D(corners[i], 1.0f);
        // The negated comparisons also reject NaN.
        if (!(clip.w() > 1.0f) || !(clip.w() > std::abs(clip.z())))
            return;
        cell[i] = cellOf(clip);
        if (!(std::abs(cell[i].x()) < 2560.0f) || !(std::abs(cell[i].y()) < 1536.0f))
            return;
        // w is linear over the face, so its largest corner value bounds the whole face.
        farthest = std::max(farthest, clip.w());
        x0 = std::min(x0, cell[i].x());
        x1 = std::max(x1, cell[i].x());
        y0 = std::min(y0, cell[i].y());
        y1 = std::max(y1, cell[i].y());
    }
    if (x1 - x0 < 1.0f || y1 - y0 < 1.0f)
        return;
    // Cross products at the corners: they must share one sign, which proves the outline convex, as
    // the edge test below needs.
    float turns[4];
    for (int i = 0; i < 4; ++i) {
        const QVector2D a = cell[i];
        const QVector2D b = cell[(i + 1) % 4];
        const QVector2D c = cell[(i + 2) % 4];
        turns[i] = (b.x() - a.x()) * (c.y() - b.y()) - (b.y() - a.y()) * (c.x() - b.x());
    }
    const float orientation = turns[0] >= 0.0f ? 1.0f : -1.0f;
    for (float turn : turns)
        if (!(turn * orientation > 0.001f))
            return;
    // Edge functions a x + b y + c, positive inside, moved inwards so that only cells well inside count.
    float edges[4][3];
    for (int i = 0; i < 4; ++i) {
        const QVector2D a = cell[i];
        const QVector2D b = cell[(i + 1) % 4];
        float ea = -(b.y() - a.y()) * orientation;
        float eb = (b.x() - a.x()) * orientation;
        float ec = -(ea * a.x() + eb * a.y());
        // Lowers the function by its change over 0.06 cells along both axes.
        ec -= 0.06f * (std::abs(ea) + std::abs(eb));
        edges[i][0] = ea;
        edges[i][1] = eb;
        edges[i][2] = ec;
    }
    const int r0 = clampedCell(y0, OccluderGrid::rows - 1);
    const int r1 = clampedCell(y1, OccluderGrid::rows - 1);
    const int c0 = clampedCell(x0, OccluderGrid::columns - 1);
    const int c1 = clampedCell(x1, OccluderGrid::columns - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            float& stored = grid.depth[static_cast<std::size_t>(r * OccluderGrid::columns + c)];
            if (!(stored > farthest))
                continue;
            bool inside = true;
            for (const auto& e : edges)
                inside = inside && e[0] * float(c) + e[1] * float(r) + e[2] > 0.0f;
            if (inside)
                stored = farthest;
        }
}

bool occludedByGrid(const OccluderGrid& grid, const Bounds& box, const QMatrix4x4& viewProjection)
{
    float x0 = std::numeric_limits<float>::max(), x1 = -x0, y0 = x0, y1 = -x0;
    float nearest = std::numeric_limits<float>::max();
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner pick max or min per axis: 5 takes max x, min y and max z.
        const QVector4D clip = viewProjection
            * QVector4D(static_cast<float>((corner & 1) ? box.max.x : box.min.x),
                        static_cast<float>((corner & 2) ? box.max.y : box.min.y),
                        static_cast<float>((corner & 4) ? box.max.z : box.min.z), 1.0f);
        if (!(clip.w() > 1.0f))
            return false;
        const QVector2D cell = cellOf(clip);
        if (!std::isfinite(cell.x()) || !std::isfinite(cell.y()))
            return false;
        x0 = std::min(x0, cell.x());
        x1 = std::max(x1, cell.x());
        y0 = std::min(y0, cell.y());
        y1 = std::max(y1, cell.y());
        nearest = std::min(nearest, clip.w());
    }
    if (x0 > x1 || y0 > y1)
        return false;
    // Parts off screen are clamped to the border cells, so a box beyond the edge is tested there.
    const int r0 = clampedCell(y0 - 0.05f, OccluderGrid::rows - 1);
    const int r1 = clampedCell(y1 + 0.05f, OccluderGrid::rows - 1);
    const int c0 = clampedCell(x0 - 0.05f, OccluderGrid::columns - 1);
    const int c1 = clampedCell(x1 + 0.05f, OccluderGrid::columns - 1);
    // The box must be behind by a margin: a nearest w of 1000 gives 993, so an occluder at 995
    // does not hide it.
    const float v = 0.995f * nearest - 2.0f;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (v <= grid.depth[static_cast<std::size_t>(r * OccluderGrid::columns + c)])
                return false;
    return true;
}

} // namespace ruvo
