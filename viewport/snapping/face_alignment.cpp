/*
 * Snaps a sliding point to the planes of faces that lie square to its direction of travel. One
 * pass over the cached face frames filters by orientation and offset, then tests whether the
 * landing point falls within the face, and keeps the candidate closest to the cursor on screen.
 */
#include "viewport/snapping/face_alignment.h"

#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/display_object.h"

#include <BRepClass_FaceClassifier.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>

#include <cmath>

namespace ruvo {

std::optional<SnapResult> alignToFace(const SnapSettings& settings, const QPointF& cursor, const Vec3& base,
                                      const Vec3& direction, const std::vector<DisplayObject>& objects,
                                      const std::function<QPointF(const Vec3&)>& project,
                                      const std::optional<FaceReference>& underCursor, const FaceReference& moving)
{
    ScopedTimer timer("snap_face_alignment");
    if (!settings.enabled(QStringLiteral("On Face")))
        return std::nullopt;
    // The comparison below is strict, so a landing point must project closer than the sensitivity
    // plus one pixel.
    double best = settings.sensitivity + 1.0;
    std::optional<SnapResult> result;
    double examined = 0.0;
    for (const DisplayObject& object : objects) {
        if (!object.topology)
            continue;
        const DisplayTopology& topology = *object.topology;
        for (auto it = topology.faceFrames.cbegin(); it != topology.faceFrames.cend(); ++it) {
            const int k = it.key();
            const FaceFrame& frame = it.value();
            if (object.id == moving.objectId && k == moving.index)
                continue;
            examined += 1.0;
            // With unit vectors, the absolute value accepts normals pointing either way along the
            // direction, and the limit allows a tilt of about 0.026 degrees.
            if (std::fabs(dot(frame.normal, direction)) < 0.9999999)
                continue;
            const double h = dot(frame.origin - base, direction);
            // A plane the base already lies on gives no movement, so it is no target.
            if (std::fabs(h) < 1e-7)
                continue;
            // With a unit direction of +Z, a base at z = 2 and a plane at z = 5, h is 3 and the
            // point lands at z = 5.
            const Vec3 m = base + direction * h;
            double distance = 0.0;
            if (underCursor && underCursor->objectId == object.id && underCursor->kind == 1 && underCursor->index == k) {
                // Screen distances are never negative, so -1 beats them all. The face under the
                // cursor also skips the containment test, so the point may land on its plane
                // outside its outline.
                distance = -1.0;
            } else {
                const TopoDS_Face& face = TopoDS::Face(topology.faces.FindKey(k));
                BRepClass_FaceClassifier classifier(face, gp_Pnt(m.x, m.y, m.z), 1e-7);
                if (classifier.State() != TopAbs_IN && classifier.State() != TopAbs_ON)
                    continue;
                const QPointF s = project(m);
                distance = std::hypot(s.x() - cursor.x(), s.y() - cursor.y());
            }
            if (distance < best) {
                best = distance;
                result = SnapResult{m, object.id, QStringLiteral("To Face / 對齊參考面"), std::nullopt, {}};
            }
        }
    }
    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled() && examined > 0.0)
        log.add(QStringLiteral("snap_face_frame_cache_hits"), examined);
    return result;
}

} // namespace ruvo
