/*
 * Makes a body mesh of a requested height from a template project, built in or given by path. The
 * project must hold exactly one visible mesh, without a rig. That mesh is turned by its placement,
 * measured, and then scaled and shifted in one step, so the measuring has to follow the turning.
 */
#include "mesh/body/body_template.h"

#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <QtGlobal>

#include <cmath>
#include <mutex>
#include <stdexcept>

// Resources of a static library are registered by name, outside any namespace.
static void registerHumanTemplates()
{
    Q_INIT_RESOURCE(human_templates);
}

namespace ruvo {

PolygonMesh defaultHumanBody(double height)
{
    static std::once_flag registered;
    // The resource must be registered before its ":/" path can be opened; call_once keeps this to
    // one run even with several threads.
    std::call_once(registered, registerHumanTemplates);
    return humanBodyFromTemplate(QStringLiteral(":/human-templates/varno_human_body_1700mm.ruvo"), height);
}

PolygonMesh humanBodyFromTemplate(const QString& path, double height)
{
    // The isfinite test is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(height) || height < 10.0 || height > 20'000.0)
        throw std::runtime_error("Enter a body height between 10 and 20,000 mm.");
    const ProjectData project = loadProjectFile(path);
    const Entity* body = nullptr;
    for (const Entity& entity : project.objects) {
        if (entity.kind != EntityKind::Mesh || !isEffectivelyVisible(project.objects, entity.id))
            continue;
        // Hidden meshes and other kinds of entity were skipped above, so they do not count towards
        // the one allowed.
        if (body)
            throw std::runtime_error("Choose a project with one visible body mesh.");
        body = &entity;
    }
    if (!body)
        throw std::runtime_error("The project has no visible body mesh.");
    PolygonMesh mesh = decodePolygonMeshData(body->geometryData);
    if (mesh.rig)
        throw std::runtime_error("Choose an unrigged body template.");

    // The template's placement turns it; its position does not move the result.
    const gp_Mat linear = worldTransform(project.objects, body->id).VectorialPart();
    bool identity = true;
    // gp_Mat counts rows and columns from 1. The comparison is exact, so even a slight turn is
    // applied.
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column)
            identity = identity && linear.Value(row, column) == (row == column ? 1.0 : 0.0);
    if (!identity)
        mesh.applyMatrix(linear);

    const Bounds box = polygonMeshBounds(mesh, gp_Trsf());
    const double tall = box.max.z - box.min.z;
    // Written as a negation so that a NaN height is refused too.
    if (!(tall > 1e-7))
        throw std::runtime_error("The body template needs an upright 3D mesh.");
    // One factor for all axes keeps the proportions: a template 1700 mm tall asked for at 850 mm
    // gets 0.5, and a point 1000 mm above its lowest point lands at z = 500.
    const double s = height / tall;
    const double cx = (box.min.x + box.max.x) / 2.0;
    const double cy = (box.min.y + box.max.y) / 2.0;
    for (Vec3& v : mesh.vertices)
        v = {(v.x - cx) * s, (v.y - cy) * s, (v.z - box.min.z) * s};
    validatePolygonMesh(mesh);
    return mesh;
}

} // namespace ruvo
