/*
 * Checks a ProjectData rule by rule and throws at the first one broken; the project itself is not
 * changed. validateProjectRules drives the checks in a fixed order, and that order matters: later
 * groups rely on ids and references that earlier ones have settled, and it decides which message
 * is reported. When a previous project is given, values equal to their counterpart there skip the
 * costly content checks, but references between parts are tested again. The instance check near
 * the end rebuilds the members of an instance in the form of the shared definition and compares
 * the two.
 */
#include "model/document/project_validation.h"

#include "model/document/components.h"
#include "model/records/entity_json.h"
#include "model/records/hdr_image.h"
#include "model/records/json_point.h"
#include "model/records/pdf_underlay_check.h"
#include "model/records/project_data.h"
#include "model/records/render_material_json.h"
#include "model/records/render_settings.h"
#include "model/records/scene_hierarchy.h"
#include "model/document/scene_validation.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// Being noreturn lets the checks below use a pointer right after testing it for null, with no else
// branch.
[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// NaN and both infinities fail, and the limit itself passes: -180.0 is within 180.0.
bool finiteWithin(double v, double limit)
{
    return std::isfinite(v) && std::abs(v) <= limit;
}

bool inRange(double v, double low, double high)
{
    return std::isfinite(v) && v >= low && v <= high;
}

void validateSavedViews(const ProjectData& project)
{
    QSet<QString> ids;
    for (const SavedView& view : project.savedViews) {
        if (view.id.isEmpty() || ids.contains(view.id) || view.name.trimmed().isEmpty())
            fail("Invalid saved camera view identity");
        ids.insert(view.id);
        const CameraPose& p = view.pose;
        for (double v : {p.target.x, p.target.y, p.target.z, p.distance, p.yaw, p.pitch, p.fieldOfView})
            if (!finiteWithin(v, 1e20))
                fail("Invalid saved camera coordinate");
        // Depends on the finite check above: a NaN field of view would pass both of its
        // comparisons here. Pitch has to stay strictly inside ±90, while 15 and 120 are accepted
        // as fields of view.
        if (!(p.distance > 0.0) || !(std::abs(p.pitch) < 90.0) || p.fieldOfView < 15.0
            || p.fieldOfView > 120.0)
            fail("Invalid saved camera projection");
    }
}

void validateLights(const ProjectData& project)
{
    QSet<QString> ids;
    for (const RenderLight& light : project.renderLights) {
        if (light.id.isEmpty() || light.id.size() > 128 || ids.contains(light.id)
            || light.name.isEmpty() || light.name.size() > 256)
            fail("Invalid render light identity");
        ids.insert(light.id);
        const double length = light.linearLength;
        // Zero is accepted whether or not the light is a spot. A positive length must lie between
        // 50 and 20000 and rules out a spot: 49 fails, 50 passes on a light that is not a spot.
        if (!std::isfinite(length) || length < 0.0 || length > 20000.0
            || (length > 0.0 && (length < 50.0 || light.spot)))
            fail("Invalid linear light length or type");
        if (!finiteWithin(light.position.x, 10'000'000.0) || !finiteWithin(light.position.y, 10'000'000.0)
            || !finiteWithin(light.position.z, 10'000'000.0))
            fail("Invalid render light position");
        // The cone angles are checked even when the light is not a spot. The outer one must be
        // strictly larger, so 40 and 40 fail while 40 and 41 pass.
        if (!inRange(light.sourceRadius, 1.0, 1000.0) || !inRange(light.strength, 0.0, 100.0)
            || !inRange(light.temperature, 2000.0, 10000.0) || !inRange(light.range, 100.0, 100000.0)
            || !finiteWithin(light.azimuth, 180.0) || !finiteWithin(light.elevation, 90.0)
            || !inRange(light.innerAngle, 1.0, 174.0) || !inRange(light.outerAngle, 2.0, 175.0)
            || !(light.outerAngle > light.innerAngle))
            fail("Invalid render light parameters");
    }
}

void validateVisibility(const VisibilitySettings& visibility)
{
    if (visibility.hiddenBatches.size() > 100 || visibility.layers.size() > 10'000
        || visibility.isolated.size() > 10'000)
        fail("Invalid visibility state");
    for (const QStringList& batch : visibility.hiddenBatches) {
        if (batch.size() > 10'000)
            fail("Invalid hide history");
        for (const QString& id : batch)
            if (id.isEmpty() || id.size() > 128)
                fail("Invalid hidden ID");
    }
    for (auto it = visibility.layers.cbegin(); it != visibility.layers.cend(); ++it)
        if (it.key().isEmpty() || it.key().size() > 128)
            fail("Invalid visibility layer");
}

// Holds pointers into project.definitions, so the index is good only while that vector stays
// unchanged. With duplicate ids the first definition wins; validateProjectRules refuses duplicates
// before it builds this index.
QHash<QString, const ComponentDefinition*> definitionsById(const ProjectData& project)
{
    QHash<QString, const ComponentDefinition*> index;
    for (const ComponentDefinition& definition : project.definitions)
        if (!index.contains(definition.id))
            index.insert(definition.id, &definition);
    return index;
}

using ChildIndex = QHash<QString, std::vector<const Entity*>>;

// Lookups go through indexes built once, so a project with thousands of instances is
// still checked in linear time.
void validateInstanceCaches(const ProjectData& project,
    const QHash<QString, const ComponentDefinition*>& definitions)
{
    const QHash<QString, const Entity*> objects = indexById(project.objects);
    const ChildIndex childIndex = childrenByParent(project.objects);
    QHash<const ComponentDefinition*, QHash<QString, const Entity*>> memberIndexes;
    for (const Entity& instance : project.objects) {
        if (instance.componentId.isEmpty())
            continue;
        const ComponentDefinition* definition = definitions.value(instance.componentId, nullptr);
        if (!definition)
            fail("Missing component definition");
        const QStringList children = componentChildren(childIndex, instance.id);
        // Equal counts, together with the unique and known member ids demanded below, pair
        // children and members one to one: with three of each, no member can be left without a
        // child.
        if (std::size_t(children.size()) != definition->members.size())
            fail("Component cache does not match its definition");
        // Built once per definition, not once per instance.
        auto indexed = memberIndexes.constFind(definition);
        if (indexed == memberIndexes.constEnd())
            indexed = memberIndexes.insert(definition, indexById(definition->members));
        // A later insert into memberIndexes may move its entries, so this reference is used only
        // within the current instance.
        const QHash<QString, const Entity*>& members = *indexed;
        QSet<QString> memberIds;
        for (const QString& childId : children) {
            const Entity* found = objects.value(childId, nullptr);
            if (!found)
                fail("Component cache does not match its definition");
            Entity copy = *found;
            if (copy.memberId.isEmpty() || memberIds.contains(copy.memberId))
                fail("Invalid component member ID");
            memberIds.insert(copy.memberId);
            const Entity* member = members.value(copy.memberId, nullptr);
            if (!member)
                fail("Unknown component member");
            // A child with id x7 and member id m2 becomes a record with id m2 and no member id,
            // the form that has to match the definition.
            copy.id = copy.memberId;
            copy.memberId.clear();
            // A direct child of the instance is a root inside the definition, so its parent
            // becomes empty. A deeper child takes its parent's member id: for a child under x7
            // above, the parent becomes m2.
            if (copy.parentId == instance.id) {
                copy.parentId.clear();
            } else {
                const Entity* parent = objects.value(copy.parentId, nullptr);
                copy.parentId = parent ? parent->memberId : QString();
            }
            // Equal records write equal JSON; only the others need writing.
            copy.revision = member->revision;
            if (copy == *member)
                continue;
            // Records that compare unequal can still write the same JSON, and only a difference in
            // the written form is an error.
            QJsonObject mine = writeEntityJson(copy);
            QJsonObject shared = writeEntityJson(*member);
            mine.remove(QStringLiteral("revision"));
            shared.remove(QStringLiteral("revision"));
            if (mine != shared)
                fail("Component instance geometry is inconsistent with its shared definition");
        }
    }
}

void validateDimensions(const ProjectData& project)
{
    QSet<QString> ids;
    for (const ModelDimension& d : project.dimensions) {
        // Going through unsigned turns a negative kind into a huge number, so the single test
        // against 5 covers both ends: -1 becomes 4294967295 and fails. The precision test works
        // the same way with 6.
        const unsigned kind = unsigned(static_cast<std::int32_t>(d.kind));
        const std::size_t anchors = kind == 3u ? 3 : 2;
        if (d.id.isEmpty() || ids.contains(d.id) || kind > 5u || d.anchors.size() != anchors
            || !inRange(d.textHeight, 6.0, 256.0) || unsigned(d.precision) > 6u
            || (d.unit != QLatin1String("mm") && d.unit != QLatin1String("cm")
                && d.unit != QLatin1String("m") && d.unit != QLatin1String("in")))
            fail("Invalid model dimension");
        ids.insert(d.id);
        if (!d.color.isValid())
            fail("Invalid dimension colour");
        // The points go through JSON and the document's own reader, so what that reader refuses is
        // refused here too; the value it returns is not needed.
        for (const Vec3* v : {&d.textOffset, &d.placement, &d.axisU, &d.axisV})
            readReferencePoint(vec3ToJson(*v));
        // Both axes must have unit length to within 1e-6: a length of 1.0000005 passes, 1.00001
        // does not.
        if (std::abs(length(d.axisU) - 1.0) > 1e-6 || std::abs(length(d.axisV) - 1.0) > 1e-6)
            fail("Invalid dimension plane");
        for (const DimensionAnchor& anchor : d.anchors) {
            readReferencePoint(vec3ToJson(anchor.point));
            if (!inRange(anchor.parameter, 0.0, 1.0)
                || (!anchor.edgeReference.isEmpty() && anchor.edgeReference.size() != 64))
                fail("Invalid persistent edge reference");
        }
    }
}

} // namespace

namespace {

void validateEntityMaterials(const ProjectData& project, const Entity& entity)
{
    if (!entity.renderMaterial.isEmpty() && !project.renderMaterials.contains(entity.renderMaterial))
        fail("Missing object render material");
    for (auto it = entity.renderFaceMaterials.cbegin(); it != entity.renderFaceMaterials.cend(); ++it) {
        // Face keys start at 1. A key of zero or less fails even when its material is empty, while
        // an empty material under a valid key names nothing and passes.
        if (it.key() <= 0)
            fail("Missing face render material");
        if (!it.value().isEmpty() && !project.renderMaterials.contains(it.value()))
            fail("Missing face render material");
    }
}

} // namespace

void validateMaterialReferences(const ProjectData& project, const std::vector<Entity>& entities)
{
    for (const Entity& entity : entities)
        validateEntityMaterials(project, entity);
}

void validateEntityChange(const ProjectData& previous, const Entity& entity, const Entity& old)
{
    // In the order validateProjectRules meets them: the materials named, then
    // the entity's fields and geometry. Nothing else of the project changed.
    validateEntityMaterials(previous, entity);
    validateChangedEntity(entity, old, previous.objects);
}

// Changing the order of the steps changes which message a project with several faults gets.
// validateEntityChange promises the same message, so the material references must stay ahead of
// the entity checks.
void validateProjectRules(const ProjectData& project, const ProjectData* previous, bool objectsChecked)
{
    validateSavedViews(project);

    if (!project.renderConfiguration.isEmpty()) {
        const varno::render::Settings settings = renderSettingsFromJson(project.renderConfiguration);
        if (settings.hdrEnvironment == 2 && project.hdrImage.isEmpty())
            fail("Missing embedded HDR panorama");
    }
    // Exactly 32 MiB still passes. The size is tested before decoding, so an oversized panorama is
    // not decoded at all.
    if (project.hdrImage.size() > 33'554'432)
        fail("Embedded HDR panorama exceeds import size");
    // Decoded only for its checks; the result is dropped. The same bytes as in the previous
    // project are not decoded again.
    if (!project.hdrImage.isEmpty() && !(previous && previous->hdrImage == project.hdrImage))
        decodeRgbePanorama(project.hdrImage);

    validateLights(project);

    for (auto it = project.renderMaterials.cbegin(); it != project.renderMaterials.cend(); ++it) {
        if (previous) {
            const auto old = previous->renderMaterials.constFind(it.key());
            if (old != previous->renderMaterials.cend() && old.value() == it.value())
                continue;
        }
        if (it.key().isEmpty() || it.key().size() > 128)
            fail("Invalid render material ID");
        validateRenderMaterial(it.value());
    }
    for (auto it = project.renderTextures.cbegin(); it != project.renderTextures.cend(); ++it) {
        // Only bytes already present under the same id count as unchanged, so an
        // empty entry can never slip through a commit unchecked.
        if (previous) {
            const auto old = previous->renderTextures.constFind(it.key());
            if (old != previous->renderTextures.cend() && old.value() == it.value())
                continue;
        }
        validateTextureData(it.key(), it.value());
    }
    // Runs over all materials, also those skipped above as unchanged, because a texture may have
    // been removed while the material naming it stayed the same.
    for (const RenderMaterial& material : project.renderMaterials)
        for (const QString* ref : {&material.albedo, &material.normal, &material.roughnessMap, &material.heightMap})
            if (!ref->isEmpty() && !isBuiltinMaterial(*ref) && !project.renderTextures.contains(*ref))
                fail("Missing embedded render texture");

    validateMaterialReferences(project, project.objects);
    for (const ComponentDefinition& definition : project.definitions)
        validateMaterialReferences(project, definition.members);

    if (project.cadReferenceOrigin) {
        const Vec3& o = *project.cadReferenceOrigin;
        if (!finiteWithin(o.x, 1e12) || !finiteWithin(o.y, 1e12) || !finiteWithin(o.z, 1e12))
            fail("Invalid CAD reference origin");
    }
    if (project.projectId.isEmpty() || project.projectId.size() > 128)
        fail("Invalid project ID");

    // objectsChecked leaves out this step alone; the members of definitions are still validated
    // below.
    if (!objectsChecked) {
        if (previous)
            validatePreview(project.objects, previous->objects);
        else
            validateEntities(project.objects);
    }

    validateVisibility(project.visibility);

    if (project.drawings.size() > 200)
        fail("P0 limit: 200 drawings");

    if (project.underlays.size() > 12)
        fail("At most 12 PDF underlays per project");
    {
        QSet<QString> ids;
        qint64 imageBytes = 0;
        for (const PdfUnderlay& underlay : project.underlays) {
            validatePdfUnderlay(underlay);
            if (ids.contains(underlay.id))
                fail("Duplicate underlay ID");
            ids.insert(underlay.id);
            imageBytes += underlay.png.size();
        }
        // The limit is on the sum: images of 10 MiB and 8 MiB just fit it together, and one more
        // byte fails.
        if (imageBytes > 18'874'368)
            fail("Combined PDF images exceed 18 MiB; remove unused pages");
    }

    {
        QSet<QString> ids;
        for (const DrawingView& drawing : project.drawings) {
            drawing.validate();
            // A drawing is tied to its project by id, so giving a project a new id means updating
            // sourceProjectId in its drawings as well.
            if (drawing.sourceProjectId != project.projectId || ids.contains(drawing.id))
                fail("Invalid drawing project/ID");
            ids.insert(drawing.id);
        }
    }

    {
        QSet<QString> ids;
        // Members are validated in full even when a previous project is given, and before
        // validateInstanceCaches measures the instances against them.
        for (const ComponentDefinition& definition : project.definitions) {
            if (definition.id.isEmpty() || ids.contains(definition.id))
                fail("Invalid component definition ID");
            ids.insert(definition.id);
            validateEntities(definition.members);
        }
    }
    validateComponentGraph(project);
    const QHash<QString, const ComponentDefinition*> definitions = definitionsById(project);
    for (const Entity& entity : project.objects)
        if (!entity.componentId.isEmpty() && !definitions.contains(entity.componentId))
            fail("Missing component definition");
    if (project.definitions.size() > 1000 || project.dimensions.size() > 10'000)
        fail("Too many definitions or dimensions");
    validateInstanceCaches(project, definitions);
    validateDimensions(project);
}

void validateProject(const ProjectData& project, const ProjectData* previous)
{
    validateProjectRules(project, previous, false);
}

// With no previous project nothing is skipped as unchanged; the recovery writer uses this form on
// its snapshot.
void validateProjectData(const ProjectData& project)
{
    validateProject(project, nullptr);
}

void validateProjectChange(const ProjectData& project, const ProjectData& previous)
{
    validateProject(project, &previous);
}

} // namespace ruvo
