// The section cut: settings, the frame derived from the document, shader uniforms, outline.
#include "viewport/widget/viewport.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"

#include <QVector4D>

#include <Standard_OutOfRange.hxx>
#include <TopLoc_Location.hxx>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// +1 keeps the larger coordinates: Y unflipped, X and Z flipped.
double keptSign(const SectionSettings& s)
{
    // The sign multiplies coordinate minus offset, and a result of zero or more is kept. With
    // offset 300 and no flip, y = 350 gives +50 and stays, while x = 350 gives -50 and is cut.
    const double sign = s.flipped ? -1.0 : 1.0;
    return s.axis == 1 ? sign : -sign;
}

} // namespace

// Settings that fail a check are dropped without a message and the present section stays as it is.
// Enabling without a target takes the selection's root object, which works only if there is
// exactly one.
void Viewport::setSection(SectionSettings settings)
{
    // The cast turns a negative axis into a huge number, -1 into 4294967295, so one comparison
    // covers both ends of the range.
    if (static_cast<unsigned>(settings.axis) > 2u || !std::isfinite(settings.offset)
        || std::abs(settings.offset) > 10'000'000.0)
        return;
    if (settings.enabled) {
        if (settings.targetId.isEmpty()) {
            const QList<QString> roots = selectionRoots(document->data().objects, selection.selectedIds());
            if (roots.size() != 1)
                return;
            settings.targetId = roots.front();
        }
        if (!document->find(settings.targetId))
            return;
    }
    const bool changed
        = settings.targetId != sectionState->section.targetId || settings.enabled != sectionState->section.enabled;
    sectionState->section = settings;
    // Comes after the settings are stored, because it reads the target from them.
    rebuildSectionFrame();
    // Which objects are cut depends on the target and on the section being enabled. Axis, offset
    // and flip only move the plane, so they leave these keys in place.
    if (changed) {
        for (OutlineBatch& batch : glState->selectionOutlineBatches)
            batch.keys.clear();
        glState->subElementKeys.clear();
    }
    // A hover or snap found under the old settings may lie on geometry that the new plane cuts
    // away.
    inputState->hoverPick = ViewportPick{};
    clearSnapState(*snapState);
    snapState->forgetHeldSnap();
    update();
}

void Viewport::endSection()
{
    SectionSettings settings = sectionState->section;
    if (!settings.enabled && settings.targetId.isEmpty())
        return;
    // Being disabled, the settings skip the target lookup in setSection, so this works for a
    // target that is already deleted. Axis, offset and flip are kept for the next section.
    settings.enabled = false;
    settings.targetId.clear();
    setSection(settings);
}

void Viewport::endSectionOfMissingTarget()
{
    const QString& target = sectionState->section.targetId;
    if (!target.isEmpty() && !document->find(target))
        endSection();
}

// Does its work only when the document revision or the target differs from the last build, so
// callers can run it before each use. Axis, offset and flip play no part in the frame and are not
// compared.
void Viewport::rebuildSectionFrame()
{
    const auto revision = static_cast<qint64>(document->revision());
    if (sectionState->sectionFrameBuilt && sectionState->sectionFrameRevision == revision
        && sectionState->sectionFrameTarget == sectionState->section.targetId)
        return;
    sectionState->sectionFrameBuilt = true;
    sectionState->sectionFrameRevision = revision;
    sectionState->sectionFrameTarget = sectionState->section.targetId;
    sectionState->sectionMembers.clear();
    sectionState->sectionBounds = {};
    const std::vector<Entity>& objects = document->data().objects;
    if (sectionState->section.targetId.isEmpty() || !findEntity(objects, sectionState->section.targetId))
        return;
    sectionState->sectionTransform = worldTransform(objects, sectionState->section.targetId);
    sectionState->sectionInverse = sectionState->sectionTransform.Inverted();
    for (const QString& id : descendantIds(objects, sectionState->section.targetId, true))
        sectionState->sectionMembers.insert(id);
    sectionState->sectionMembers.insert(sectionState->section.targetId);

    Bounds united;
    bool any = false;
    for (const DisplayObject& object : sceneRenderer.objects) {
        if (!sectionState->sectionMembers.contains(object.id) || object.infiniteGuide || object.hidden
            || object.shape.IsNull())
            continue;
        Bounds b;
        if (object.entity.kind == EntityKind::Mesh) {
            // A polygon mesh shows no exact geometry: its vertices in the target's frame.
            Entity local = object.entity;
            setLocalTransform(local, sectionState->sectionInverse * localTransform(local));
            b = entityBounds(local);
        } else {
            // Moving the shape into the target's frame before measuring gives a box along the
            // target's own axes. Moved returns a new shape, so the displayed one is untouched.
            b = shapeBounds(object.shape.Moved(TopLoc_Location(sectionState->sectionInverse)));
        }
        // The first box is copied, so the result does not depend on what an empty Bounds holds.
        if (!any)
            united = b;
        else
            united.unite(b);
        any = true;
    }
    // With nothing to measure, the members are dropped, so isSectioned answers false for all ids
    // and no frame is drawn even while the section is enabled.
    if (any)
        sectionState->sectionBounds
            = {united.min.x, united.min.y, united.min.z, united.max.x, united.max.y, united.max.z};
    else
        sectionState->sectionMembers.clear();
    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled())
        log.add(QStringLiteral("section_frame_rebuilds"));
}

std::array<double, 6> Viewport::currentSectionBounds()
{
    rebuildSectionFrame();
    return sectionState->sectionBounds;
}

bool Viewport::isSectioned(const QString& id)
{
    if (!sectionState->section.enabled)
        return false;
    rebuildSectionFrame();
    // An id that has an alias is judged by the object it stands for, and one without an alias by
    // itself.
    return sectionState->sectionMembers.contains(sceneRenderer.visibilityAliases.value(id, id));
}

bool Viewport::keptBySection(const Vec3& point, const QString& id)
{
    if (!isSectioned(id))
        return true;
    gp_XYZ p(point.x, point.y, point.z);
    sectionState->sectionInverse.Transforms(p);
    if (sectionState->section.axis < 0 || sectionState->section.axis > 2)
        throw Standard_OutOfRange("section axis");
    // Coord counts from 1, hence the axis plus one. The small negative limit keeps points that lie
    // on the plane but come out just below zero through rounding.
    return keptSign(sectionState->section) * (p.Coord(sectionState->section.axis + 1) - sectionState->section.offset)
        >= -0.000001;
}

void Viewport::setSectionUniforms(QOpenGLShaderProgram& program, const QMatrix4x4& model, bool object)
{
    const bool on = object && sectionState->section.enabled;
    // The three programs with stored uniform locations are recognised by address; any other has
    // its uniforms looked up by name.
    const ProgramUniforms* known = &program == &glState->modelProgram ? &glState->modelUniforms
        : &program == &glState->selectionLineProgram                  ? &glState->lineUniforms
        : &program == &glState->selectionPointProgram                 ? &glState->pointUniforms
                                                                      : nullptr;
    if (known)
        program.setUniformValue(known->sectionEnabled, on ? 1 : 0);
    else
        program.setUniformValue("sectionEnabled", on ? 1 : 0);
    if (!on)
        return;
    rebuildSectionFrame();
    const auto a = static_cast<float>(keptSign(sectionState->section));
    // The plane is written so that its dot product with a point is the signed distance: Y without
    // flip at offset 300 gives (0, 1, 0, -300).
    QVector4D plane(0.0f, 0.0f, 0.0f, -a * static_cast<float>(sectionState->section.offset));
    plane[sectionState->section.axis] = a;
    // This matrix takes model coordinates to the target's frame. Multiplying the plane by its
    // transpose moves the plane the other way, so it applies to vertices before the model matrix.
    const QMatrix4x4 w = trsfMatrix(sectionState->sectionInverse) * model;
    if (known)
        program.setUniformValue(known->sectionPlane, w.transposed() * plane);
    else
        program.setUniformValue("sectionPlane", w.transposed() * plane);
}

void Viewport::drawSectionFrame()
{
    if (!sectionState->section.enabled)
        return;
    rebuildSectionFrame();
    if (sectionState->sectionMembers.isEmpty())
        return;
    std::array<double, 6> b = sectionState->sectionBounds;
    const double diagonal = std::hypot(b[3] - b[0], b[4] - b[1], b[5] - b[2]);
    // The frame stands out past the bounds by 2.5 percent of the diagonal, but at least 20: a
    // diagonal of 2000 gives 50, and below 800 the minimum holds.
    const double m = std::max(0.025 * diagonal, 20.0);
    for (int i = 0; i < 3; ++i) {
        b[static_cast<std::size_t>(i)] -= m;
        b[static_cast<std::size_t>(i + 3)] += m;
    }
    const double o = sectionState->section.offset;
    std::array<gp_XYZ, 4> corners;
    // The corners go round the rectangle in order, so joining each to the next modulo 4 draws its
    // sides and not a diagonal. The offset replaces the bounds on the cut axis, so a plane outside
    // the box still shows.
    switch (sectionState->section.axis) {
    case 0:
        corners = {gp_XYZ(o, b[1], b[2]), gp_XYZ(o, b[4], b[2]), gp_XYZ(o, b[4], b[5]), gp_XYZ(o, b[1], b[5])};
        break;
    case 1:
        corners = {gp_XYZ(b[0], o, b[2]), gp_XYZ(b[3], o, b[2]), gp_XYZ(b[3], o, b[5]), gp_XYZ(b[0], o, b[5])};
        break;
    default:
        corners = {gp_XYZ(b[0], b[1], o), gp_XYZ(b[3], b[1], o), gp_XYZ(b[3], b[4], o), gp_XYZ(b[0], b[4], o)};
        break;
    }
    std::vector<MeshVertex> lines;
    for (int i = 0; i < 4; ++i) {
        for (int k : {i, (i + 1) % 4}) {
            gp_XYZ p = corners[static_cast<std::size_t>(k)];
            // The corners were built in the target's frame and are put in world coordinates for
            // drawing.
            sectionState->sectionTransform.Transforms(p);
            MeshVertex v;
            v.position = {static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z())};
            lines.push_back(v);
        }
    }
    glDisable(GL_DEPTH_TEST);
    drawScenePass(lines, GL_LINES, QColor(QStringLiteral("#FFC36C")), false);
}

} // namespace ruvo
