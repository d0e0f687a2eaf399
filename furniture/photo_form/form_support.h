#pragma once

#include "furniture/photo_form/form_frame.h"
#include "model/records/bounds_tree.h"
#include "model/records/polygon_mesh.h"

#include <gp_Trsf.hxx>

#include <array>
#include <optional>
#include <vector>

namespace ruvo {

// A supporting mesh as the photo shows it: its triangles in pixels with the
// depth of every corner, and a tree over their image boxes. Immutable once
// built, so previews and the creation task share one through a pointer.
class FormSupport {
public:
    using Corner = std::array<double, 3>; // pixel x, pixel y, depth (mm)
    using Triangle = std::array<Corner, 3>;

    FormSupport(const FormFrame& frame, const PolygonMesh& mesh, const gp_Trsf& world);

    // Depth of the surface nearest the eye under the pixel; empty over nothing.
    std::optional<double> depthAt(const QPointF& pixel) const;

    const FormFrame& frame() const { return frame_; }
    const std::vector<Triangle>& triangles() const { return triangles_; }

private:
    void addTriangle(const std::array<Vec3, 3>& corners, std::vector<Bounds>& boxes);

    FormFrame frame_;
    std::vector<Triangle> triangles_;
    BoundsTree tree_;
};

// Moves every vertex along its line of sight so that its depth is measured
// from the support's visible surface; then renews stored normals and checks
// the mesh. Throws where a vertex lies off the support or reaches the eye.
void placeOnSupport(const FormSupport& support, PolygonMesh& mesh);

} // namespace ruvo
