/*
 * Checks the rules a project must meet, both in the full check and in the cheaper check made when
 * an edit is committed. Most cases copy one valid project, change a single detail and compare the
 * exact message, where an empty string means accepted. The commit check also takes the previous
 * state and passes over parts that are the same in both, so further tests place faults in the old
 * state and change things next to them. The last two tests cover component definitions: when the
 * geometry of members is analysed again, and how nested members are matched.
 */
#include "project_support.h"

#include "geometry/exact/exact_validation.h"
#include "model/document/project_validation.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"

#include <gtest/gtest.h>

using namespace ruvo;
using project_test::errorOf;

namespace {

// Built once and shared, so the ids are the same in all tests that use it. It is const; tests edit
// a copy.
const ProjectData& baseProject()
{
    static const ProjectData project = project_test::fullProject();
    return project;
}

Entity* instanceChild(ProjectData& p)
{
    for (Entity& e : p.objects)
        if (!e.memberId.isEmpty())
            return &e;
    return nullptr;
}

// Adds zero bytes behind a complete 2 by 2 PNG, so the byte count can be set exactly while the
// picture stays tiny. That tests a size limit without touching the pixel limit. The size must be
// at least that of the bare PNG.
QByteArray paddedPng(qsizetype size)
{
    QByteArray png = project_test::pngBytes(2, 2);
    png.append(QByteArray(size - png.size(), '\0'));
    return png;
}

} // namespace

TEST(ProjectValidation, FullProjectPasses)
{
    // The tables below depend on this: if the unchanged project failed, their messages would say
    // nothing about the edits.
    EXPECT_EQ(errorOf([] { validateProjectData(baseProject()); }), "");
    // The same object on both sides is a commit that changes nothing.
    EXPECT_EQ(errorOf([] { validateProjectChange(baseProject(), baseProject()); }), "");
}

TEST(ProjectValidation, OneMessagePerBrokenRule)
{
    struct Case {
        const char* what;
        std::function<void(ProjectData&)> edit;
        std::string message;
    };
    // Limits are tested on both sides where possible: a light length of 50 passes and 30 fails, an
    // edge reference of 64 characters passes and 63 fails. A length of minus zero counts as no
    // length. The panorama padded with zeros to exactly 32 MiB, 33,554,432 bytes, still decodes
    // because bytes after the last row are ignored; one byte more fails on size alone. A child may
    // differ from its definition in revision but not in colour.
    const Case cases[] = {
        {"pitch 90", [](ProjectData& p) { p.savedViews[0].pose.pitch = 90; }, "Invalid saved camera projection"},
        {"pitch -90", [](ProjectData& p) { p.savedViews[0].pose.pitch = -90; }, "Invalid saved camera projection"},
        {"fov 15", [](ProjectData& p) { p.savedViews[0].pose.fieldOfView = 15; }, ""},
        {"fov 120", [](ProjectData& p) { p.savedViews[0].pose.fieldOfView = 120; }, ""},
        {"distance 0", [](ProjectData& p) { p.savedViews[0].pose.distance = 0; }, "Invalid saved camera projection"},
        {"yaw huge", [](ProjectData& p) { p.savedViews[0].pose.yaw = 1e21; }, "Invalid saved camera coordinate"},
        {"blank view name", [](ProjectData& p) { p.savedViews[0].name = "  "; }, "Invalid saved camera view identity"},
        {"duplicate view", [](ProjectData& p) { p.savedViews.push_back(p.savedViews[0]); }, "Invalid saved camera view identity"},
        {"project panorama missing", [](ProjectData& p) { p.hdrImage.clear(); }, "Missing embedded HDR panorama"},
        {"shipped panorama without own",
            [](ProjectData& p) {
                // Without its own panorama the project is valid only if the configuration stops
                // asking for one, so both are changed together. Clearing the image alone is the
                // case before this one.
                p.hdrImage.clear();
                p.renderConfiguration["hdrEnvironment"] = 1;
            },
            ""},
        {"bad configuration", [](ProjectData& p) { p.renderConfiguration["exposure"] = 100; }, "Render configuration is outside supported ranges"},
        {"panorama of exactly 32 MiB",
            [](ProjectData& p) { p.hdrImage.append(QByteArray(33'554'432 - p.hdrImage.size(), '\0')); }, ""},
        {"panorama one byte more",
            [](ProjectData& p) { p.hdrImage.append(QByteArray(33'554'433 - p.hdrImage.size(), '\0')); },
            "Embedded HDR panorama exceeds import size"},
        {"panorama undecodable", [](ProjectData& p) { p.hdrImage = "#?RADIANCE\n"; }, "Invalid or unsupported Radiance RGBE panorama"},
        {"duplicate light", [](ProjectData& p) { p.renderLights[1].id = p.renderLights[0].id; }, "Invalid render light identity"},
        {"light length 30", [](ProjectData& p) { p.renderLights[0].linearLength = 30; }, "Invalid linear light length or type"},
        {"light length 50", [](ProjectData& p) { p.renderLights[0].linearLength = 50; }, ""},
        {"spot strip", [](ProjectData& p) { p.renderLights[0].linearLength = 50; p.renderLights[0].spot = true; }, "Invalid linear light length or type"},
        {"light length 20001", [](ProjectData& p) { p.renderLights[0].linearLength = 20001; }, "Invalid linear light length or type"},
        {"light length -0", [](ProjectData& p) { p.renderLights[0].linearLength = -0.0; }, ""},
        {"light far", [](ProjectData& p) { p.renderLights[0].position.z = 1e8; }, "Invalid render light position"},
        {"cone closed", [](ProjectData& p) { p.renderLights[0].innerAngle = p.renderLights[0].outerAngle; }, "Invalid render light parameters"},
        {"material id too long",
            [](ProjectData& p) { p.renderMaterials.insert(QString(129, 'm'), RenderMaterial{}); }, "Invalid render material ID"},
        {"material rough", [](ProjectData& p) { p.renderMaterials["mat-oak"].roughness = 0.01; }, "Invalid surface parameters"},
        {"texture checksum", [](ProjectData& p) { p.renderTextures.first().append('x'); }, "Texture checksum mismatch"},
        {"texture reference missing",
            [](ProjectData& p) { p.renderMaterials["mat-glass"].heightMap = QString(64, 'a'); }, "Missing embedded render texture"},
        {"face material 0", [](ProjectData& p) { p.objects[1].renderFaceMaterials.insert(0, ""); }, "Missing face render material"},
        {"face material unknown", [](ProjectData& p) { p.objects[1].renderFaceMaterials.insert(3, "nope"); }, "Missing face render material"},
        {"object material unknown", [](ProjectData& p) { p.objects[0].renderMaterial = "nope"; }, "Missing object render material"},
        {"origin far", [](ProjectData& p) { p.cadReferenceOrigin = Vec3{0, 2e12, 0}; }, "Invalid CAD reference origin"},
        {"project id long", [](ProjectData& p) { p.projectId = QString(129, 'p'); }, "Invalid project ID"},
        {"duplicate object", [](ProjectData& p) { p.objects.push_back(p.objects[0]); }, "Duplicate object ID"},
        {"101 hide batches", [](ProjectData& p) { p.visibility.hiddenBatches.resize(101, {"a"}); }, "Invalid visibility state"},
        {"hide batch too long", [](ProjectData& p) { p.visibility.hiddenBatches[0] = QStringList(10'001, "a"); }, "Invalid hide history"},
        {"empty hidden id", [](ProjectData& p) { p.visibility.hiddenBatches[0].append(""); }, "Invalid hidden ID"},
        {"empty layer", [](ProjectData& p) { p.visibility.layers.insert("", true); }, "Invalid visibility layer"},
        {"200 drawings",
            [](ProjectData& p) {
                // The base project already has one drawing, so starting at 1 brings the total to
                // exactly 200.
                for (int i = 1; i < 200; ++i) {
                    DrawingView d = p.drawings[0];
                    // Copies need new ids, or the duplicate rule would answer before the limit is
                    // tested.
                    d.id = QStringLiteral("d%1").arg(i);
                    p.drawings.push_back(d);
                }
            },
            ""},
        {"201 drawings", [](ProjectData& p) { p.drawings.resize(201, p.drawings[0]); }, "P0 limit: 200 drawings"},
        {"foreign drawing", [](ProjectData& p) { p.drawings[0].sourceProjectId = "other"; }, "Invalid drawing project/ID"},
        {"duplicate drawing", [](ProjectData& p) { p.drawings.push_back(p.drawings[0]); }, "Invalid drawing project/ID"},
        {"13 underlays", [](ProjectData& p) { p.underlays.resize(13, p.underlays[0]); }, "At most 12 PDF underlays per project"},
        {"duplicate underlay", [](ProjectData& p) { p.underlays.push_back(p.underlays[0]); }, "Duplicate underlay ID"},
        {"underlay page 0", [](ProjectData& p) { p.underlays[0].page = 0; }, "Invalid PDF underlay data (12 MiB/page limit)"},
        {"underlay too wide", [](ProjectData& p) { p.underlays[0].png = project_test::pngBytes(4097, 1); }, "PDF image exceeds 4096 pixels"},
        {"underlays over 18 MiB",
            [](ProjectData& p) {
                PdfUnderlay u = p.underlays[0];
                p.underlays.clear();
                // Twelve is the highest number of underlays allowed, so the count rule stays
                // quiet. Twelve times 1,572,864 bytes is exactly 18 MiB, and the one extra byte in
                // the first image takes the sum over the limit.
                for (int i = 0; i < 12; ++i) {
                    u.id = QStringLiteral("u%1").arg(i);
                    u.png = paddedPng(i == 0 ? 1'572'865 : 1'572'864);
                    p.underlays.push_back(u);
                }
            },
            "Combined PDF images exceed 18 MiB; remove unused pages"},
        {"instance without definitions", [](ProjectData& p) { p.definitions.clear(); }, "Missing component definition"},
        {"duplicate definition", [](ProjectData& p) { p.definitions.push_back(p.definitions[0]); }, "Invalid component definition ID"},
        {"child differs in revision", [](ProjectData& p) { instanceChild(p)->revision += 5; }, ""},
        {"child differs in colour",
            [](ProjectData& p) { instanceChild(p)->color = Qt::red; },
            "Component instance geometry is inconsistent with its shared definition"},
        {"child names unknown member", [](ProjectData& p) { instanceChild(p)->memberId = "ghost"; }, "Unknown component member"},
        {"child lost its member id", [](ProjectData& p) { instanceChild(p)->memberId.clear(); }, "Invalid component member ID"},
        {"1001 definitions",
            [](ProjectData& p) {
                // A thousand new definitions and the one from the cabinet make 1001.
                for (int i = 0; i < 1000; ++i)
                    p.definitions.push_back({QStringLiteral("def%1").arg(i), "D", {}});
            },
            "Too many definitions or dimensions"},
        {"angular with two anchors", [](ProjectData& p) { p.dimensions[0].kind = DimensionKind::Angular; }, "Invalid model dimension"},
        {"unit MM", [](ProjectData& p) { p.dimensions[0].unit = "MM"; }, "Invalid model dimension"},
        {"precision -1", [](ProjectData& p) { p.dimensions[0].precision = -1; }, "Invalid model dimension"},
        {"kind 6", [](ProjectData& p) { p.dimensions[0].kind = DimensionKind(6); }, "Invalid model dimension"},
        {"invalid colour", [](ProjectData& p) { p.dimensions[0].color = QColor(); }, "Invalid dimension colour"},
        {"far placement", [](ProjectData& p) { p.dimensions[0].placement.x = 2e7; }, "Invalid reference coordinate"},
        {"long axis", [](ProjectData& p) { p.dimensions[0].axisU = {1.1, 0, 0}; }, "Invalid dimension plane"},
        {"edge reference 63", [](ProjectData& p) { p.dimensions[0].anchors[0].edgeReference = QString(63, 'e'); }, "Invalid persistent edge reference"},
        {"edge reference 64", [](ProjectData& p) { p.dimensions[0].anchors[0].edgeReference = QString(64, 'e'); }, ""},
        {"parameter 1.5", [](ProjectData& p) { p.dimensions[0].anchors[0].parameter = 1.5; }, "Invalid persistent edge reference"},
    };
    for (const Case& c : cases) {
        // The copy keeps the shared project unchanged and the cases independent of each other.
        ProjectData p = baseProject();
        c.edit(p);
        EXPECT_EQ(errorOf([&] { validateProjectData(p); }), c.message) << c.what;
    }
}

TEST(ProjectValidation, ChangeSkipsWhatTheEditDidNotTouch)
{
    // A previous state that holds parts a full check would refuse.
    ProjectData previous = baseProject();
    // The three faults, in a material, a texture and the panorama, are in the old state. Since
    // next is copied from it, they are the same on both sides and the commit check leaves them
    // alone.
    previous.renderMaterials["mat-glass"].roughness = 0.01;
    const QString badTexture = QString(64, 'f');
    previous.renderTextures.insert(badTexture, "not an image");
    previous.hdrImage = "#?RADIANCE\nbroken";
    ProjectData next = previous;
    // The rename touches an object and none of the faulty parts, so the commit passes.
    next.objects[0].name = QStringLiteral("Renamed");
    EXPECT_EQ(errorOf([&] { validateProjectChange(next, previous); }), "");
    // The full check has no earlier state to compare with and refuses the same project. Of the
    // three faults it reports the panorama.
    EXPECT_EQ(errorOf([&] { validateProjectData(next); }), "Invalid or unsupported Radiance RGBE panorama");

    // Changed parts are checked again.
    ProjectData changedMaterial = next;
    // 0.02 is still too smooth. The value has to differ from the old 0.01, or the material would
    // count as unchanged and be skipped.
    changedMaterial.renderMaterials["mat-glass"].roughness = 0.02;
    EXPECT_EQ(errorOf([&] { validateProjectChange(changedMaterial, previous); }), "Invalid surface parameters");
    ProjectData changedTexture = next;
    // The key stays the same and the content changes, so comparing keys alone would miss it.
    changedTexture.renderTextures[badTexture] = "still not an image";
    EXPECT_EQ(errorOf([&] { validateProjectChange(changedTexture, previous); }), "Texture checksum mismatch");

    // A new empty texture entry is refused in a commit too, never skipped as "unchanged".
    ProjectData emptyTexture = baseProject();
    // Looking up a missing key with a default also gives an empty array, which would equal the new
    // entry. The check must therefore tell "not there before" from "there and the same".
    emptyTexture.renderTextures.insert(QString(64, 'e'), QByteArray());
    EXPECT_EQ(errorOf([&] { validateProjectChange(emptyTexture, baseProject()); }),
        "Invalid texture data (maximum 64 MiB per image)");
}

// Definition members are checked in full on every commit, but a member built
// from fields that passed before is not built and analysed again; a member
// whose shaping fields changed is.
TEST(ProjectValidation, CommitsRecheckOnlyDefinitionMembersWhoseShapeChanged)
{
    ProjectData previous;
    ComponentDefinition definition;
    definition.id = newId();
    definition.name = QStringLiteral("Carcass");
    for (int i = 0; i < 4; ++i) {
        Entity board(EntityKind::Rectangle);
        board.position = {0, 40.0 * i, 0};
        // The widths run from 300 to 303, so no two boards have the same shape and each needs a
        // verdict of its own.
        board.width = 300 + i;
        board.depth = 18;
        board.height = 720;
        definition.members.push_back(board);
    }
    previous.definitions.push_back(definition);
    clearExactValidationCache(false);
    // This first pass runs before the log is switched on. It gives the four boards the verdicts
    // that the counted passes below reuse.
    EXPECT_EQ(errorOf([&] { validateProjectChange(previous, previous); }), "");

    PerformanceLog& log = PerformanceLog::instance();
    // The log is one shared instance, so counts left by earlier tests are cleared before recording
    // starts.
    log.clear();
    log.setEnabled(true);
    // Reads a running total, not the number for the last commit. The total is 0 while nothing has
    // been counted.
    auto reused = [&log] {
        return log.countersSnapshot().value(QStringLiteral("built_geometry_validation_reused"), 0.0);
    };
    EXPECT_EQ(errorOf([&] { validateProjectChange(previous, previous); }), "");
    // All four members are unchanged, so all four verdicts are reused.
    EXPECT_EQ(reused(), 4);

    ProjectData widened = previous;
    // Member 2 grows from 302 to 307 and is analysed again. The other three are reused, which
    // takes the total from 4 to 7.
    widened.definitions[0].members[2].width += 5;
    EXPECT_EQ(errorOf([&] { validateProjectChange(widened, previous); }), "");
    EXPECT_EQ(reused(), 7);

    // The verdict on a broken member does not depend on what passed before.
    ProjectData broken = previous;
    broken.definitions[0].members[1].depth = 0;
    // Two passes, because the first must not leave a verdict that lets the second accept the same
    // broken board.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(errorOf([&] { validateProjectChange(broken, previous); }), "Rectangle dimensions must be positive");
    // Recording is switched off again because the instance outlives this test. The checks above
    // use EXPECT, which does not leave the function on failure, so this line is still reached.
    log.setEnabled(false);
}

TEST(ProjectValidation, NestedMembersCompareByTheirParentsMemberIds)
{
    // Cabinet > Drawer > Front: the front's parent is matched through the drawer's member id.
    ProjectData p;
    Entity cabinet(EntityKind::Group);
    Entity drawer(EntityKind::Group);
    // Ids exist as soon as an entity is constructed, so parents can be linked before anything is
    // in the project.
    drawer.parentId = cabinet.id;
    Entity front(EntityKind::Rectangle);
    front.parentId = drawer.id;
    Entity side(EntityKind::Rectangle);
    side.parentId = cabinet.id;
    p.objects = {cabinet, drawer, front, side};
    makeComponent(p, cabinet.id);
    ASSERT_EQ(p.definitions.size(), 1u);
    // Four objects give three members: the cabinet itself is the root of the instance and is not
    // listed.
    ASSERT_EQ(p.definitions[0].members.size(), 3u);
    EXPECT_EQ(errorOf([&] { validateProjectData(p); }), "");

    // The same three members, but the front now hangs from the cabinet and the side from the drawer.
    ProjectData moved = p;
    // Only the two parent ids in the copy are exchanged. The definition and the set of members
    // stay as they were, so a comparison that looked at each member without its parent would not
    // notice. The ids of the local entities still find the copies in moved.
    std::swap(findEntity(moved.objects, front.id)->parentId, findEntity(moved.objects, side.id)->parentId);
    EXPECT_EQ(errorOf([&] { validateProjectData(moved); }),
        "Component instance geometry is inconsistent with its shared definition");
}
