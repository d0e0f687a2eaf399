/*
 * Turns a project into its JSON document and back, and compares two projects through that
 * document. Writing starts from an objects document with no entities, picks the version from the
 * content, adds the sections and lastly puts the separately made object items in. Reading parses
 * the bytes either with the object items split off or as one document; both ways end in
 * readProjectRoot, which reads the sections in a fixed order and so settles which fault is thrown
 * first. A section the writer leaves out for a version must be one the reader does not demand for
 * it, so the two change together.
 */
#include "model/document/project_document.h"

#include "model/records/entity_compare.h"
#include "model/records/entity_json.h"
#include "model/document/objects_array_split.h"
#include "model/document/objects_document.h"
#include "model/records/project_data.h"
#include "model/records/project_render_sections.h"
#include "model/document/project_sections.h"
#include "model/document/project_validation.h"
#include "model/document/scene_validation.h"
#include "model/records/render_settings.h"

#include <QJsonDocument>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

// Being [[noreturn]], it lets the readers use a value right after a failed check without a return
// of their own.
[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// Version 6 carries lights and the transmission and mirror material modes.
bool needsVersion6(const ProjectData& project)
{
    // One light is enough, whatever its values; materials count only by transmission above 0 or
    // the mirror flag.
    if (!project.renderLights.empty())
        return true;
    for (const RenderMaterial& material : project.renderMaterials)
        if (material.transmission > 0.0 || material.mirror)
            return true;
    return false;
}

// Features that only a version-7 document (with a render configuration) carries.
bool needsVersion7(const ProjectData& project)
{
    // Each test asks whether a field differs from the value older versions imply: both flags
    // false, channel 0 and, for lights below, a source radius of exactly 30.0. A radius of 30.5
    // therefore asks for version 7.
    for (const RenderMaterial& material : project.renderMaterials)
        if (material.normalFlipY || material.roughnessIsGloss || material.roughnessChannel != 0)
            return true;
    for (const RenderLight& light : project.renderLights)
        if (!(light.sourceRadius == 30.0))
            return true;
    return false;
}

} // namespace

QByteArray writeProjectJson(const ProjectData& project)
{
    return writeProjectJson(project, objectsJsonItems(project.objects));
}

QByteArray writeProjectJson(const ProjectData& project, const QByteArray& objectItems)
{
    // The root's "objects" stays an empty array until the last line fills it with objectItems. Its
    // version is replaced below.
    QJsonObject root = writeObjectsDocument({});
    root.insert(QStringLiteral("visibility"), visibilityToJson(project.visibility));

    // The tests run from the highest need down, so the first hit wins: underlays plus one texture
    // give 5, not 4, and a project with none of these gives 3. Version 7 is settled separately
    // below and overrides this number.
    int version = 3;
    if (needsVersion6(project))
        version = 6;
    else if (!project.renderMaterials.isEmpty() || !project.renderTextures.isEmpty())
        version = 5;
    else if (!project.underlays.empty())
        version = 4;
    root.insert(QStringLiteral("version"), version);
    root.insert(QStringLiteral("projectId"), project.projectId);

    // A stored configuration lifts the document to version 7 even where the content alone would
    // give 3.
    if (!project.renderConfiguration.isEmpty()) {
        root.insert(QStringLiteral("version"), 7);
        root.insert(QStringLiteral("renderConfiguration"), project.renderConfiguration);
    }
    if (!project.savedViews.empty())
        root.insert(QStringLiteral("savedViews"), savedViewsToJson(project.savedViews));
    if (!project.hdrImage.isEmpty())
        root.insert(QStringLiteral("hdrImage"), QString::fromLatin1(project.hdrImage.toBase64()));
    // The reader refuses version 7 with a missing or empty configuration, so a project that needs
    // version 7 but has none gets default settings written for it.
    if (project.renderConfiguration.isEmpty() && needsVersion7(project)) {
        root.insert(QStringLiteral("version"), 7);
        root.insert(QStringLiteral("renderConfiguration"),
            renderSettingsToJson(varno::render::Settings{}, true));
    }

    if (!project.renderMaterials.isEmpty())
        root.insert(QStringLiteral("renderMaterials"), renderMaterialsToJson(project.renderMaterials));
    // The version is taken from the root because the blocks above may have raised it to 7 after
    // the local variable was set. From 6 on the reader demands the array, so an empty list of
    // lights is written too.
    if (root.value(QStringLiteral("version")).toInt() >= 6)
        root.insert(QStringLiteral("renderLights"), renderLightsToJson(project.renderLights));
    if (!project.renderTextures.isEmpty())
        root.insert(QStringLiteral("renderTextures"), renderTexturesToJson(project.renderTextures));
    if (project.cadReferenceOrigin)
        root.insert(QStringLiteral("cadReferenceOrigin"), vec3ToJson(*project.cadReferenceOrigin));

    // These four are written even when empty: the reader demands drawings in each project version
    // it accepts and definitions and dimensions from version 3.
    root.insert(QStringLiteral("underlays"), underlaysToJson(project.underlays));
    root.insert(QStringLiteral("drawings"), drawingsToJson(project.drawings));
    root.insert(QStringLiteral("definitions"), definitionsToJson(project.definitions));
    // The dimensions are measured against the project's real entities, as the root's own objects
    // array is still empty here.
    root.insert(QStringLiteral("dimensions"), dimensionsToJson(project.dimensions, project.objects));
    return indentedWithObjects(root, objectItems);
}

namespace {

// The project in root; with items, root's objects array is empty and its
// entities are those.
ProjectData readProjectRoot(QJsonObject root, ObjectItemsRead* items)
{
    ProjectData project;
    // Read before the version is looked at, so a bare version 1 document keeps its origin as well.
    if (root.contains(QStringLiteral("cadReferenceOrigin")))
        project.cadReferenceOrigin = readCadReferenceOrigin(root.value(QStringLiteral("cadReferenceOrigin")));

    const QJsonValue versionValue = root.value(QStringLiteral("version"));
    if (versionValue.isDouble() && versionValue.toDouble() == 1.0) {
        // The bare objects document: entities only, no project rules.
        project.objects = readObjectsDocument(root, items);
        return project;
    }

    // 0 marks a version that is not accepted. 6.0 becomes 6, while 2.5 fails the floor test, 8 the
    // range test and the text "6" the type test, so all three stay 0 and are refused below.
    int version = 0;
    if (versionValue.isDouble()) {
        const double v = versionValue.toDouble();
        if (v == std::floor(v) && v >= 2.0 && v <= 7.0)
            version = int(v);
    }
    if (version == 0 || !root.value(QStringLiteral("projectId")).isString()
        || !root.value(QStringLiteral("drawings")).isArray())
        fail("Unsupported project version/schema");

    if (root.contains(QStringLiteral("renderMaterials")))
        project.renderMaterials = readRenderMaterials(root.value(QStringLiteral("renderMaterials")));
    if (root.contains(QStringLiteral("renderTextures")))
        project.renderTextures = readRenderTextures(root.value(QStringLiteral("renderTextures")));

    // Versions 6 and 7 must have the array; an older document may still carry lights, and they are
    // read when present.
    if (version > 5 && !root.value(QStringLiteral("renderLights")).isArray())
        fail("Missing render light data");
    if (root.contains(QStringLiteral("renderLights")))
        project.renderLights = readRenderLights(root.value(QStringLiteral("renderLights")));
    if (root.contains(QStringLiteral("renderConfiguration"))) {
        const QJsonValue configuration = root.value(QStringLiteral("renderConfiguration"));
        if (!configuration.isObject())
            fail("Invalid render configuration schema");
        // The project keeps the JSON object itself. The settings parsed from it are dropped, so
        // that call matters only for the faults it raises.
        project.renderConfiguration = configuration.toObject();
        // An empty object holds no configuration; version 7 refuses it below.
        if (!project.renderConfiguration.isEmpty())
            renderSettingsFromJson(project.renderConfiguration);
    }
    if (root.contains(QStringLiteral("savedViews")))
        project.savedViews = readSavedViews(root.value(QStringLiteral("savedViews")));
    if (root.contains(QStringLiteral("hdrImage")))
        project.hdrImage = readHdrImage(root.value(QStringLiteral("hdrImage")));
    if (version == 7 && project.renderConfiguration.isEmpty())
        fail("Missing render configuration");

    project.projectId = root.value(QStringLiteral("projectId")).toString();

    // The objects reader gets a root marked with the bare document's version. The root is a copy
    // held by value, so the caller's document keeps its number.
    root.insert(QStringLiteral("version"), 1);
    project.objects = readObjectsDocument(root, items);

    project.drawings = readDrawings(root.value(QStringLiteral("drawings")).toArray());

    // In a version 2 document both lists stay empty, even if the keys are there.
    if (version > 2) {
        if (!root.value(QStringLiteral("definitions")).isArray()
            || !root.value(QStringLiteral("dimensions")).isArray())
            fail("Missing version 3 project data");
        project.definitions = readDefinitions(root.value(QStringLiteral("definitions")).toArray());
        project.dimensions = readDimensions(root.value(QStringLiteral("dimensions")).toArray());
    }

    if (root.contains(QStringLiteral("visibility")))
        project.visibility = readVisibility(root.value(QStringLiteral("visibility")));

    // Only version 4 insists on the array. Otherwise a missing value reads as an empty list.
    if (version == 4 && !root.value(QStringLiteral("underlays")).isArray())
        fail("Missing PDF underlays");
    project.underlays = readUnderlays(root.value(QStringLiteral("underlays")));

    // The objects document has validated the entities; every other rule runs here.
    validateProjectRules(project, nullptr, true);
    return project;
}

} // namespace

ProjectData readProjectJson(const QByteArray& bytes, DocumentParse parse)
{
    // The objects' items are parsed and read on all cores, the rest as one
    // document; whatever the split cannot vouch for, malformed JSON included,
    // goes to the whole document's parse, so verdicts and messages are its own.
    if (parse == DocumentParse::ItemsOnAllCores) {
        // Three things must succeed in turn: the split, the parse of the rest and the parse of the
        // items. If one does not, nothing of the attempt is kept and the whole parse below starts
        // afresh.
        if (std::optional<ObjectsArraySplit> split = splitObjectsArray(bytes, maxSceneEntities)) {
            QJsonParseError restError{};
            const QJsonDocument rest = QJsonDocument::fromJson(split->rest, &restError);
            if (restError.error == QJsonParseError::NoError && rest.isObject()) {
                // An item that parses but breaks a rule still gives a result, with its fault
                // inside. Faults readProjectRoot meets earlier, such as a bad version, are thus
                // thrown before it.
                if (std::optional<ObjectItemsRead> items = readObjectItems(bytes, *split))
                    return readProjectRoot(rest.object(), &*items);
            }
        }
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        fail("Invalid project JSON");
    return readProjectRoot(document.object(), nullptr);
}

bool operator==(ProjectData a, ProjectData b)
{
    // Equal sizes make the index into b valid in the loop below, which compares entities by
    // position, so the order of the objects counts.
    if (a.objects.size() != b.objects.size())
        return false;
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        if (!entityUnchanged(a.objects[i], b.objects[i], false))
            return false;
    }
    if (a.renderMaterials != b.renderMaterials)
        return false;
    if (a.renderTextures != b.renderTextures)
        return false;
    if (a.hdrImage != b.hdrImage)
        return false;

    // Everything else counts as far as the project document writes it.
    for (ProjectData* p : {&a, &b}) {
        // These parts are already known to be equal, so emptying them on both sides spares writing
        // them twice, the image's base64 text included. Dimensions are then measured against an
        // empty entity list on both sides alike.
        p->renderMaterials.clear();
        p->renderTextures.clear();
        p->hdrImage.clear();
        p->objects.clear();
    }
    return writeProjectJson(a) == writeProjectJson(b);
}

} // namespace ruvo
