/*
 * Finds flat mirror faces worth a reflection, ranks them and sizes the target for them. Candidates
 * gather in one list across calls of addPlanarMirrorFaces, and rankPlanarMirrors belongs after the
 * last of them, because merging can still raise an area. planarReflection turns a plane into a
 * matrix, while planarMirrorBaseEdge gives a starting edge that planarMirrorTarget can fit to the
 * view and the memory budget.
 */
#include "viewport/presentation/planar_mirrors.h"

#include "viewport/display/display_object.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ruvo {

namespace {

QVector3D positionOf(const MeshVertex& v)
{
    return QVector3D(v.position[0], v.position[1], v.position[2]);
}

} // namespace

void addPlanarMirrorFaces(const DisplayObject& object, const QMatrix4x4& placement, const PlanarMirrorView& view,
                          std::vector<PlanarMirrorPlane>& candidates)
{
    const std::vector<MeshVertex>& vertices = object.mesh.vertices;
    const QMatrix3x3 normalMatrix = placement.normalMatrix();
    for (const MeshRange& face : object.mesh.faceRanges) {
        const auto material = object.renderFaceMaterials.constFind(face.index);
        if (!view.isMirror(material != object.renderFaceMaterials.cend() ? *material : object.renderMaterial)
            || face.count < 3 || face.first + face.count > vertices.size())
            continue;
        const std::size_t first = face.first;
        const std::size_t end = face.first + face.count;
        const QVector3D a = placement.map(positionOf(vertices[first]));
        const QVector3D b = placement.map(positionOf(vertices[first + 1]));
        const QVector3D c = placement.map(positionOf(vertices[first + 2]));
        QVector3D n = QVector3D::crossProduct(b - a, c - a);
        const float length = n.length();
        // A degenerate first triangle gets a zero normal, which the length test further down
        // rejects.
        if (length <= 1e-5f)
            n = QVector3D();
        else if (std::abs(length - 1.0f) > 1e-5f)
            n /= length;
        // The stored vertex normal decides which side is the front, so neither the winding nor a
        // mirroring placement can turn the plane around.
        const std::array<float, 3>& stored = vertices[first].normal;
        QVector3D side;
        for (int row = 0; row < 3; ++row)
            side[row] = normalMatrix(row, 0) * stored[0] + normalMatrix(row, 1) * stored[1] + normalMatrix(row, 2) * stored[2];
        if (QVector3D::dotProduct(side, n) < 0.0f)
            n = -n;
        if (n.lengthSquared() < 0.5f)
            continue;
        // The eye must be in front of the mirror, by a little more than rounding.
        if (QVector3D::dotProduct(n, view.eye) - QVector3D::dotProduct(n, a) < 0.05f)
            continue;
        // Chosen so that dot(n, p) + d is 0 on the plane: n = (0, 0, 1) through z = 500 gives d =
        // -500.
        const float d = -QVector3D::dotProduct(n, a);
        bool flat = true;
        // Counts corners beyond each of the six clip planes. A face is dropped only when all lie
        // beyond the same one, so one that spans the screen with its corners outside stays.
        std::array<std::size_t, 6> outside{};
        double area = 0.0;
        for (std::size_t t = first; t + 2 < end && flat; t += 3) {
            std::array<QVector3D, 3> corner;
            for (std::size_t k = 0; k < 3; ++k) {
                corner[k] = placement.map(positionOf(vertices[t + k]));
                // Every corner must lie within 0.1 of the first triangle's plane, since one
                // reflection has to serve the whole face.
                if (std::abs(QVector3D::dotProduct(n, corner[k]) + d) > 0.1f) {
                    flat = false;
                    break;
                }
                const QVector4D clip = view.viewProjection * QVector4D(corner[k], 1.0f);
                outside[0] += clip.x() < -clip.w();
                outside[1] += clip.x() > clip.w();
                outside[2] += clip.y() < -clip.w();
                outside[3] += clip.y() > clip.w();
                outside[4] += clip.z() < -clip.w();
                outside[5] += clip.z() > clip.w();
            }
            if (flat)
                area += 0.5 * QVector3D::crossProduct(corner[1] - corner[0], corner[2] - corner[0]).length();
        }
        if (!flat || area < 1.0)
            continue;
        if (std::any_of(outside.begin(), outside.end(), [&](std::size_t count) { return count >= face.count; }))
            continue;
        // Coplanar faces that face the same way share one candidate, so a mirror made of several
        // faces ranks by its total area.
        const auto same = std::find_if(candidates.begin(), candidates.end(), [&](const PlanarMirrorPlane& candidate) {
            return (candidate.plane.toVector3D() - n).length() < 0.001f && std::abs(candidate.plane.w() - d) < 0.1f;
        });
        if (same != candidates.end()) {
            same->area += static_cast<float>(area);
            continue;
        }
        PlanarMirrorPlane plane;
        plane.plane = QVector4D(n, d);
        plane.area = static_cast<float>(area);
        candidates.push_back(plane);
    }
}

void rankPlanarMirrors(std::vector<PlanarMirrorPlane>& candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const PlanarMirrorPlane& a, const PlanarMirrorPlane& b) { return a.area > b.area; });
}

QMatrix4x4 planarReflection(const QVector4D& plane)
{
    // Builds I - 2nn^T with the offset -2dn, which is a reflection only for a unit normal. For the
    // plane (0, 0, 1, -500) a point at z = 700 lands at -700 + 1000 = 300. The result reverses
    // handedness, so triangle winding flips.
    QMatrix4x4 reflection;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            reflection(row, column) = (row == column ? 1.0f : 0.0f) - 2.0f * plane[row] * plane[column];
        reflection(row, 3) = -2.0f * plane[row] * plane.w();
    }
    return reflection;
}

int planarMirrorBaseEdge(bool detailedExport, int opticalMaxSide, bool livePathShown, int previewQuality)
{
    if (detailedExport)
        return opticalMaxSide;
    if (livePathShown)
        return 1920;
    return previewQuality == 3 ? 1536 : previewQuality == 1 ? 512 : 768;
}

PlanarMirrorTarget planarMirrorTarget(const QSize& view, int baseEdge, int planes, int photographicSamples,
                                      int gpuBudgetMiB, bool detailedExport)
{
    PlanarMirrorTarget target;
    const QSize whole = view.expandedTo(QSize(1, 1));
    const int base = std::max(baseEdge, 1);
    // Fits the base edge without enlarging: a 1920 x 1080 view with a base of 768 gives 768 x 432.
    target.size = whole.scaled(std::min(base, whole.width()), std::min(base, whole.height()), Qt::KeepAspectRatio)
                      .expandedTo(QSize(1, 1));
    target.samples = std::clamp(photographicSamples, 0, 4);
    const double budget = double(gpuBudgetMiB) * 1024.0 * 1024.0 * 0.25;
    // Captures target by reference, so each call sees the current size and samples. 768 x 432 with
    // 2 planes and 4 samples is 331,776 x 74 = 24,551,424 bytes.
    const auto bytes = [&] {
        return double(target.size.width()) * double(target.size.height()) * (11.0 * planes + 12.0 * target.samples + 4.0);
    };
    // std::lround rounds halves away from zero.
    if (!detailedExport) {
        // Each step leaves about 56 percent of the pixels. At a width of 128 or less it stops even
        // if the budget is still exceeded.
        while (target.size.width() > 128 && bytes() > budget)
            target.size = QSize(static_cast<int>(std::lround(target.size.width() * 0.75)),
                                static_cast<int>(std::lround(target.size.height() * 0.75)));
        return target;
    }
    // An export gives up samples before size, from 3 or 4 down to 2.
    if (photographicSamples > 2 && bytes() > budget)
        target.samples = 2;
    else if (photographicSamples <= 2)
        target.samples = std::max(photographicSamples, 0);
    if (bytes() > budget) {
        const double scale = std::sqrt(budget / bytes());
        target.size = QSize(std::max(1, static_cast<int>(std::lround(target.size.width() * scale))),
                            std::max(1, static_cast<int>(std::lround(target.size.height() * scale))));
    }
    return target;
}

} // namespace ruvo
