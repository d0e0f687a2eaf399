// The render scene file as other programs read it: Khronos' validator finds
// no error and Assimp sees the meshes and the bounds in metres, Y up.
#include "tests/import/glb/assimp_models.h"
#include "tests/unreal_bridge/glb_file.h"
#include "tests/support/error_text.h"

#include "model/records/polygon_mesh.h"
#include "model/records/render_settings.h"
#include "unreal_bridge/scene/hdr_cube_map.h"
#include "unreal_bridge/scene/render_scene_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cmath>

namespace {

using glb_test::runProgram;
using glb_test::validatorErrors;
using varno_test::errorOf;
using namespace glb_file;

// Exports small projects to GLB files in temporary folders and checks them through the glTF
// validator, through Assimp and through the file's own JSON and body. Five tests start from one
// sample project and change their own copy where they need a failure, an update or a second view.
// Some of them pick its objects and the written meshes by index, so the order in which the sample
// adds its objects matters. Lengths go in as millimetres with Z up and are checked as metres with
// Y up. Cube faces and colour temperatures are checked by calling their functions directly, with
// no file between.
ruvo::Entity box(const QString& id, ruvo::Vec3 at, double w, double d, double h)
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.id = id;
    e.name = id;
    e.position = at;
    e.width = w;
    e.depth = d;
    e.height = h;
    return e;
}

// A mesh count of -1 means the tool's output had no "Meshes:" line, which keeps that case apart
// from a scene with zero meshes.
struct AssimpInfo {
    int meshes = -1;
    double min[3]{};
    double max[3]{};
};

// Runs the assimp command line tool and picks the numbers out of its printed text. A failed run or
// a missing line is recorded as a test failure, yet parsing goes on, so callers still get a filled
// struct.
AssimpInfo assimpInfo(const QString& path)
{
    QString output;
    EXPECT_TRUE(runProgram(QStringLiteral("assimp"), {QStringLiteral("info"), path}, &output)) << output.toStdString();
    AssimpInfo info;
    // The multiline option lets ^ match at the start of each output line; without it only the very
    // first line could match.
    const QRegularExpression meshes(QStringLiteral("^Meshes:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    if (const auto m = meshes.match(output); m.hasMatch())
        info.meshes = m.captured(1).toInt();
    // The label goes into the pattern unescaped, so it must hold no regular expression characters.
    // It must be followed by three numbers in parentheses, parted by single spaces. If nothing
    // matches, the captures are empty and the point reads as zeros after the failure is recorded.
    const auto point = [&](const char* label, double* out) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral("\\s+\\(([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)\\)"));
        const auto m = re.match(output);
        EXPECT_TRUE(m.hasMatch()) << label;
        for (int i = 0; i < 3; ++i)
            out[i] = m.captured(i + 1).toDouble();
    };
    point("Minimum point", info.min);
    point("Maximum point", info.max);
    return info;
}

// A room of parts that between them reach every kind of material and node.
ruvo::ProjectData sampleProject()
{
    ruvo::ProjectData p;
    varno::render::Settings settings;
    // An environment must be chosen here for the cube map checks: the same project gives a cube in
    // one test and, through the export options alone, none in another.
    settings.hdrEnvironment = 1;
    p.renderConfiguration = ruvo::renderSettingsToJson(settings, false);

    ruvo::RenderMaterial oak;
    oak.name = "Oak";
    oak.albedo = "builtin:oak";
    oak.roughnessMap = "builtin:oak";
    oak.heightMap = "builtin:oak";
    oak.bump = 1.0;
    p.renderMaterials.insert("oak", oak);
    ruvo::RenderMaterial mirror;
    mirror.name = "Mirror";
    // The metallic value of 0.2 is there to be overridden: the export test expects a factor of 1.0
    // for a mirror.
    mirror.mirror = true;
    mirror.metallic = 0.2;
    p.renderMaterials.insert("mirror", mirror);
    ruvo::RenderMaterial glass;
    glass.name = "Glass";
    // Transmission and coat are what bring the transmission and clearcoat extensions into the list
    // the export test compares.
    glass.transmission = 0.9;
    glass.coat = 0.5;
    p.renderMaterials.insert("glass", glass);

    // A box's position is its low corner: this one covers x 1000 to 2000, y 2000 to 2500 and z 0
    // to 3000. The cabinet must stay the first object, as tests reach it as object 0 and mesh 0.
    ruvo::Entity cabinet = box("cabinet", {1000, 2000, 0}, 1000, 500, 3000);
    cabinet.renderMaterial = "oak";
    // One face with a material of its own splits the cabinet into two primitives, so the scene has
    // six meshes but seven primitives.
    cabinet.renderFaceMaterials.insert(1, "glass");
    p.objects.push_back(cabinet);
    // Height 0 makes the panel a flat face, the shape for which the test expects a mirror plane in
    // the material's extras.
    ruvo::Entity panel = box("mirror-panel", {0, 0, 1000}, 600, 400, 0);
    panel.renderMaterial = "mirror";
    p.objects.push_back(panel);
    ruvo::Entity pane = box("glass-slab", {-500, -500, 0}, 800, 10, 800);
    pane.renderMaterial = "glass";
    p.objects.push_back(pane);
    ruvo::Entity plain = box("plain", {-1000, 0, 0}, 200, 200, 200);
    // In hex this colour is c4ad8b, the ending by which the export test finds the material made
    // for a part that has none assigned. The box must stay the fourth object, since it is also
    // reached as object 3 and mesh 3.
    plain.color = QColor(196, 173, 139);
    p.objects.push_back(plain);

    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = "group";
    group.position = {0, 0, 500};
    p.objects.push_back(group);
    // The member sits at its group's origin, so its place in the world is the group's z of 500. A
    // test reads that 500 back from the kept entity.
    ruvo::Entity member = box("member", {0, 0, 0}, 100, 100, 100);
    member.parentId = "group";
    p.objects.push_back(member);

    // The hidden box, the guide and the line all reach out to 9000 mm, far past the other parts.
    // If one of them were exported, the scene's bounds would show it as well as the mesh names.
    ruvo::Entity hidden = box("hidden", {9000, 9000, 9000}, 100, 100, 100);
    hidden.visible = false;
    p.objects.push_back(hidden);
    ruvo::Entity guide = box("guide", {-9000, 0, 0}, 100, 100, 100);
    guide.guide = true;
    p.objects.push_back(guide);
    ruvo::Entity line(ruvo::EntityKind::Line);
    line.id = "line";
    line.end = {0, 0, 9000};
    p.objects.push_back(line);

    ruvo::PolygonMesh tetra;
    tetra.vertices = {{0, 0, 0}, {300, 0, 0}, {0, 300, 0}, {0, 0, 300}};
    // Each triangle runs anticlockwise seen from outside, so its normal points away from the
    // solid. For example 0, 2, 1 on the floor gives a normal along -Z.
    tetra.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    // There is one coordinate pair per triangle corner, not per vertex: 4 triangles of 3 corners
    // make 12.
    for (int i = 0; i < 12; ++i)
        tetra.uvs.push_back({double(i % 3) * 0.5, double(i % 2)});
    ruvo::Entity mesh(ruvo::EntityKind::Mesh);
    mesh.id = "mesh";
    mesh.name = "Tetra";
    mesh.position = {2500, 0, 0};
    mesh.geometryData = ruvo::encodePolygonMeshData(tetra);
    mesh.renderMaterial = "oak";
    // The mesh must stay the last object: the failure test breaks it through objects.back().
    p.objects.push_back(mesh);

    ruvo::RenderLight spot;
    spot.id = "spot";
    spot.name = "Spot";
    spot.spot = true;
    spot.position = {1000, 2000, 2400};
    p.renderLights.push_back(spot);
    ruvo::RenderLight strip;
    strip.id = "strip";
    strip.name = "Strip";
    // A strip with a length is written as four spot lights, so with the single spot and the sun
    // the file holds six lights.
    strip.linearLength = 1000;
    strip.strength = 400;
    p.renderLights.push_back(strip);
    ruvo::SavedView view;
    view.name = "Door";
    // The fifth number is the field of view in degrees, checked as 60 degrees in radians. The
    // final true makes it a perspective view; the active camera test passes false and gets an
    // orthographic one.
    view.pose = {{0, 0, 1200}, 5000, 30, 10, 60, true};
    p.savedViews.push_back(view);
    return p;
}

TEST(RenderSceneGlb, PeersReadTheSceneInMetresYUp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scene.glb");
    const ruvo::ProjectData project = sampleProject();
    const QJsonObject summary = ruvo::exportRenderSceneGlb(project, path, "varno", std::nullopt, {0, true, true});
    EXPECT_EQ(validatorErrors(path), QString());

    const Glb glb = readGlb(path);
    const QJsonArray meshes = glb.json["meshes"].toArray();
    int primitives = 0;
    QStringList names;
    for (const QJsonValue& m : meshes) {
        // Primitives are summed because Assimp turns each glTF primitive into a mesh of its own.
        primitives += int(m["primitives"].toArray().size());
        names << m["name"].toString();
    }
    // Hidden parts, guides, lines and groups give no mesh; the group's member does.
    EXPECT_EQ(names, (QStringList{"cabinet", "mirror-panel", "glass-slab", "plain", "member", "Tetra"}));
    EXPECT_EQ(summary["meshes"].toInt(), 6);
    EXPECT_EQ(meshes[0]["primitives"].toArray().size(), 2); // oak, and the glass face

    const AssimpInfo info = assimpInfo(path);
    EXPECT_EQ(info.meshes, primitives);
    // Model x -1000..3000 (the cabinet's and the tetra's far ends), y -500..2500, z 0..3000.
    const double expectMin[3] = {-1.0, 0.0, -2.5};
    // The 2.8 is the tetra's 2500 + 300 mm. Z is the model's y negated, so the glass slab's y of
    // -500 gives the upper 0.5 and the cabinet's far side at 2500 gives the lower -2.5.
    const double expectMax[3] = {2.8, 3.0, 0.5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(info.min[i], expectMin[i], 1e-5) << i;
        EXPECT_NEAR(info.max[i], expectMax[i], 1e-5) << i;
    }

    // The cabinet's positions over both its primitives: a model point (x, y, z) is (x, z, -y) / 1000.
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    // Neither primitive need span the whole cabinet, as the glass face is split off, so the bounds
    // are joined over both.
    for (const QJsonValue& primitive : meshes[0]["primitives"].toArray()) {
        const QJsonObject a = glb.json["accessors"].toArray()[primitive["attributes"]["POSITION"].toInt()].toObject();
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], a["min"][i].toDouble());
            hi[i] = std::max(hi[i], a["max"][i].toDouble());
        }
    }
    // Negating y swaps the ends: 2000 to 2500 mm becomes -2.5 to -2.0.
    const double cabinetLo[3] = {1.0, 0.0, -2.5}, cabinetHi[3] = {2.0, 3.0, -2.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(lo[i], cabinetLo[i], 1e-6) << i;
        EXPECT_NEAR(hi[i], cabinetHi[i], 1e-6) << i;
    }

    // Lights: the spot, the strip's middle spot, its three other spots, the sun.
    const QJsonArray lights = glb.json["extensions"]["KHR_lights_punctual"]["lights"].toArray();
    // This stops the test on a wrong count, since the indices 2 and 5 used below name the right
    // lights only in a list of six.
    ASSERT_EQ(lights.size(), 6);
    EXPECT_EQ(lights[2]["name"].toString(), "VarnoLight_2");
    EXPECT_EQ(lights[5]["extras"]["label"].toString(), "Varno Sun");
    EXPECT_EQ(lights[5]["type"].toString(), "directional");
    EXPECT_EQ(glb.json["cameras"].toArray().size(), 1);
    // The saved view's 60 degrees are pi / 3 radians.
    EXPECT_NEAR(glb.json["cameras"][0]["perspective"]["yfov"].toDouble(), 1.0471975511965976, 1e-12);

    // Materials: mirror plane on the flat panel, closed glass kept on the thin slab.
    const QJsonArray materials = glb.json["materials"].toArray();
    // Materials are found by what they carry instead of by index, and the flags prove that each
    // kind was met at all; without them a missing material would skip its checks unnoticed.
    bool mirrorPlane = false, closedGlass = false, plain = false;
    for (const QJsonValue& m : materials) {
        const QJsonObject extras = m["extras"].toObject();
        if (extras["mirror"].toBool()) {
            // Each mirror material overwrites this flag, so it speaks for the last one. The sample
            // has a single mirror material.
            mirrorPlane = extras.contains("varnoMirrorPlane");
            EXPECT_EQ(m["pbrMetallicRoughness"]["metallicFactor"].toDouble(), 1.0);
        }
        if (extras["closedGlass"].toBool())
            closedGlass = true;
        if (m["name"].toString().endsWith(" #c4ad8b")) {
            plain = true;
            EXPECT_FALSE(m.toObject().contains("extras"));
        }
    }
    EXPECT_TRUE(mirrorPlane);
    EXPECT_TRUE(closedGlass);
    EXPECT_TRUE(plain);
    const QJsonArray used = glb.json["extensionsUsed"].toArray();
    // Comparing arrays also compares their order, so the names must come in this alphabetical
    // order and no further extension may be listed.
    EXPECT_EQ(used, (QJsonArray{"KHR_lights_punctual", "KHR_materials_clearcoat", "KHR_materials_ior",
                                "KHR_materials_transmission"}));

    // The bundled 1024-wide panorama gives a cube side of 256, half floats.
    const QJsonObject cube = glb.json["extras"]["varnoHdrCubemap"].toObject();
    EXPECT_EQ(cube["side"].toInt(), 256);
    // The 48 is 6 faces of 4 channels at 2 bytes each, so a side of 256 takes 3,145,728 bytes.
    EXPECT_EQ(glb.json["bufferViews"][cube["bufferView"].toInt()]["byteLength"].toInteger(), 48 * 256 * 256);
}

// A first number above 0 in the options makes the file an update: it carries that number in its
// extras and has no cameras or lights, as the renderer is sent these scenes while it runs.
TEST(RenderSceneGlb, UpdateScenesPassTheValidatorToo)
{
    QTemporaryDir dir;
    ruvo::ProjectData project = sampleProject();
    const QString geometry = dir.filePath("update-1.glb");
    ruvo::exportRenderSceneGlb(project, geometry, "varno", std::nullopt, {1, true, false});
    EXPECT_EQ(validatorErrors(geometry), QString());
    const Glb first = readGlb(geometry);
    EXPECT_EQ(first.json["extras"]["varnoUpdate"].toInt(), 1);
    EXPECT_FALSE(first.json.contains("cameras"));
    EXPECT_FALSE(first.json.contains("extensions"));
    // The cabinet counts twice, for oak and glass, and the other five parts once each.
    EXPECT_EQ(assimpInfo(geometry).meshes, 7);

    // Nothing visible: an update still succeeds, with an empty body.
    for (ruvo::Entity& e : project.objects)
        e.visible = false;
    const QString empty = dir.filePath("update-2.glb");
    ruvo::exportRenderSceneGlb(project, empty, "varno", std::nullopt, {2, false, false});
    EXPECT_EQ(validatorErrors(empty), QString());
    const Glb second = readGlb(empty);
    EXPECT_EQ(second.bin.size(), 0);
    // glTF allows no empty arrays at the top level, so with nothing to list the keys themselves
    // have to be absent.
    EXPECT_FALSE(second.json.contains("buffers"));
    EXPECT_FALSE(second.json.contains("nodes"));
    EXPECT_FALSE(second.json.contains("meshes"));
}

// Each case makes the export fail over an existing file, then checks that the old bytes are still
// there and that no other file was left beside it.
TEST(RenderSceneGlb, FailuresLeaveTheDestinationAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scene.glb");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();

    ruvo::ProjectData hidden = sampleProject();
    for (ruvo::Entity& e : hidden.objects)
        e.visible = false;
    ruvo::ProjectData badTile = sampleProject();
    badTile.renderMaterials["oak"].width = 0.0; // projected coordinates divide by it
    // Oak loses all the maps the sample gave it, so the zero width has to be caught even with no
    // texture in use.
    badTile.renderMaterials["oak"].albedo.clear();
    badTile.renderMaterials["oak"].roughnessMap.clear();
    badTile.renderMaterials["oak"].heightMap.clear();
    ruvo::ProjectData missingTexture = sampleProject();
    // The sample stores no textures of its own, so this id leads nowhere.
    missingTexture.renderMaterials["oak"].albedo = QString(64, QLatin1Char('a'));
    ruvo::ProjectData badMesh = sampleProject();
    badMesh.objects.back().geometryData = "not a mesh";

    // A null error means the wording is left open and only some error text is required.
    struct Case {
        const char* what;
        ruvo::ProjectData project;
        const char* error;
    } cases[] = {
        {"hidden", hidden, "Project has no visible surface geometry"},
        {"zero tile", badTile, "Non-finite mesh attribute"},
        {"missing texture", missingTexture, nullptr},
        {"broken mesh", badMesh, nullptr},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { ruvo::exportRenderSceneGlb(c.project, path, "varno", std::nullopt, {0, true, true}); });
        if (c.error)
            EXPECT_EQ(error, c.error) << c.what;
        else
            EXPECT_FALSE(error.empty()) << c.what;
        // Opening again by name reads whatever file now stands at the path, so a replaced file is
        // noticed as well as an overwritten one.
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "earlier") << c.what;
        old.close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"scene.glb"}) << c.what;
    }
}

// A tessellation is handed in together with the entity it was made from, and is used only while
// that entity equals the one being exported. The marker triangle shows which way it went: the
// plain box takes it, the cabinet must not.
TEST(RenderSceneGlb, HandedTessellationsServeOnlyTheirOwnGeometry)
{
    const ruvo::ProjectData project = sampleProject();
    const auto marker = markerTriangle();
    auto shown = std::make_shared<ruvo::GlbTessellations>();
    shown->insert("plain", {project.objects[3], marker, true});
    ruvo::Entity movedCabinet = project.objects[0];
    // One millimetre is enough to make the handed entity differ from the project's cabinet.
    movedCabinet.position.x += 1.0;
    shown->insert("cabinet", {movedCabinet, marker, true});

    QTemporaryDir dir;
    const QString path = dir.filePath("scene.glb");
    ruvo::GlbTessellations written;
    // The last argument pairs the tessellations handed in with the place that receives those used
    // for this file.
    ruvo::exportRenderSceneGlb(project, path, "varno", std::nullopt, {0, true, true}, {shown, &written});
    const Glb glb = readGlb(path);
    // The plain box is the triangle, in metres with Y up.
    const MeshPositions plain = meshPositions(glb, 3);
    EXPECT_EQ(plain.count, 3);
    // The box stands at x -1000, yet the triangle shows from 0 to 1 m: a handed mesh is taken with
    // its points as they are, without adding the entity's position.
    const double triangleLo[3] = {0, 0, -1}, triangleHi[3] = {1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(plain.lo[i], triangleLo[i], 1e-6) << i;
        EXPECT_NEAR(plain.hi[i], triangleHi[i], 1e-6) << i;
    }
    // The cabinet moved since its mesh was made: it is meshed where it stands.
    const MeshPositions cabinet = meshPositions(glb, 0);
    // A box has 6 faces of 2 triangles with 3 corners each, 36 positions in all, counted over both
    // primitives.
    EXPECT_EQ(cabinet.count, 36);
    EXPECT_NEAR(cabinet.lo[0], 1.0, 1e-6);
    EXPECT_NEAR(cabinet.hi[0], 2.0, 1e-6);

    // What was written from is kept for every exact entity written, the
    // triangle among them, and the next export from it writes the same file.
    QStringList ids = written.keys();
    // Sorting makes the comparison independent of the order in which the container gives its keys.
    // The tetra is not among them, as it brings its own polygons.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"cabinet", "glass-slab", "member", "mirror-panel", "plain"}));
    // Comparing shared pointers asks for the very same mesh object, not an equal copy.
    EXPECT_EQ(written.value("plain").mesh, marker);
    EXPECT_EQ(written.value("cabinet").mesh->vertices.size(), 36u);
    EXPECT_EQ(written.value("member").entity.position.z, 500.0); // placed in the world
    const QString again = dir.filePath("again.glb");
    ruvo::exportRenderSceneGlb(project, again, "varno", std::nullopt, {0, true, true},
                               {std::make_shared<const ruvo::GlbTessellations>(written), nullptr});
    // Equal bytes need the kept triangle to be taken once more; a fresh tessellation would write
    // the plain box in its place.
    EXPECT_EQ(fileBytes(again), fileBytes(path));
}

TEST(RenderSceneGlb, EntitiesKeepTheProjectsOrderOnAnyNumberOfThreads)
{
    // More entities than one batch of the pool holds, of unequal cost.
    ruvo::ProjectData project;
    project.renderConfiguration = ruvo::renderSettingsToJson(varno::render::Settings(), false);
    QStringList order;
    for (int i = 0; i < 300; ++i) {
        ruvo::Entity part = box(QStringLiteral("part-%1").arg(i), {i * 100.0, 0, 0}, 50, 50, 50);
        // Every ninth part, 34 of the 300, is a circle, and each has its own radius.
        if (i % 9 == 0) {
            part.kind = ruvo::EntityKind::Circle;
            part.radius = 2000.0 + i;
        }
        project.objects.push_back(part);
        order << part.id;
    }
    QTemporaryDir dir;
    const QString many = dir.filePath("many.glb");
    ruvo::exportRenderSceneGlb(project, many, "varno", std::nullopt, {0, true, false});
    QStringList written;
    // Nodes without a mesh, such as those of lights, are passed over so that only the parts' order
    // is compared.
    for (const QJsonValue& node : readGlb(many).json["nodes"].toArray())
        if (node.toObject().contains("mesh"))
            written << node["extras"]["varnoId"].toString();
    EXPECT_EQ(written, order);

    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    const QString one = dir.filePath("one.glb");
    ruvo::exportRenderSceneGlb(project, one, "varno", std::nullopt, {0, true, false});
    // The pool is shared by the whole process, so its earlier limit is put back for the tests that
    // follow.
    pool.setMaxThreadCount(threads);
    EXPECT_EQ(fileBytes(one), fileBytes(many));
}

TEST(RenderSceneGlb, ActiveCameraReplacesTheSavedViews)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scene.glb");
    ruvo::ProjectData project = sampleProject();
    // With two saved views, finding one camera proves that the active view replaced them and was
    // not just added.
    project.savedViews.push_back(project.savedViews.front());
    ruvo::exportRenderSceneGlb(project, path, "varno", ruvo::CameraPose{{0, 0, 0}, 3000, 0, 0, 50, false}, {0, true, false});
    const Glb glb = readGlb(path);
    const QJsonArray cameras = glb.json["cameras"].toArray();
    ASSERT_EQ(cameras.size(), 1);
    EXPECT_EQ(cameras[0]["name"].toString(), "Varno Active View");
    EXPECT_EQ(cameras[0]["type"].toString(), "orthographic");
    // Half the 3 m distance is 1.5. The field of view plays no part, as 3 m times the tangent of
    // 25 degrees would give about 1.4.
    EXPECT_NEAR(cameras[0]["orthographic"]["ymag"].toDouble(), 1.5, 1e-12);
    EXPECT_FALSE(glb.json["extras"].toObject().contains("varnoHdrCubemap"));
    // Yaw 0 puts the eye at -Y of the target, 3 m away: glTF (0, 0, 3).
    int cameraNode = -1;
    for (qsizetype i = 0; i < glb.json["nodes"].toArray().size(); ++i)
        if (glb.json["nodes"][i].toObject().contains("camera"))
            cameraNode = int(i);
    // If no node had a camera, the index would stay -1 and the values would read as 0, which the
    // last check catches by asking for 3.
    const QJsonArray t = glb.json["nodes"][cameraNode]["translation"].toArray();
    EXPECT_NEAR(t[0].toDouble(), 0.0, 1e-6);
    EXPECT_NEAR(t[1].toDouble(), 0.0, 1e-6);
    EXPECT_NEAR(t[2].toDouble(), 3.0, 1e-6);
}

TEST(RenderSceneGlb, CubeFacesFollowThePanorama)
{
    // A panorama whose columns count up and whose top row is bright.
    ruvo::HdrPanorama pano;
    pano.width = 64;
    pano.height = 32;
    pano.texels.resize(64 * 32 * 4);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 64; ++c) {
            float* t = &pano.texels[std::size_t(r * 64 + c) * 4];
            // Red holds the column and blue the row, so a sampled texel tells where in the
            // panorama it came from.
            t[0] = float(c);
            t[1] = r == 0 ? 100.0f : 1.0f;
            t[2] = float(r);
            t[3] = 1.0f;
        }
    // Face 4 (+Z) samples near the top row; face 5 near the bottom.
    const std::vector<float> top = ruvo::panoramaCubeFace(pano, 4, 8, 0.0f, false);
    const std::vector<float> bottom = ruvo::panoramaCubeFace(pano, 5, 8, 0.0f, false);
    // Texel (4, 4) of an 8 wide face lies half a texel off the middle, about 10 degrees from the
    // axis. Over 32 rows that is less than two rows from the top or bottom edge.
    const std::size_t centre = std::size_t(4 * 8 + 4) * 4;
    EXPECT_LT(top[centre + 2], 3.0f);
    EXPECT_GT(bottom[centre + 2], 29.0f);
    // Mirrored +Y rows are the unmirrored -Y rows reversed.
    const std::vector<float> mirroredY = ruvo::panoramaCubeFace(pano, 2, 8, 0.0f, true);
    const std::vector<float> minusY = ruvo::panoramaCubeFace(pano, 3, 8, 0.0f, false);
    // A row is 8 texels of 4 floats, 32 in all, and row 0 of one face is held against row 7 of the
    // other.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8 * 4; ++j)
            EXPECT_FLOAT_EQ(mirroredY[std::size_t(i * 32 + j)], minusY[std::size_t((7 - i) * 32 + j)]);
    // The results fit a quarter of the width, brought down to a power of two and kept within 16 to
    // 512: 4096 gives 1024 and is cut to 512, 100 gives 25 and drops to 16, and 3 is raised to 16.
    EXPECT_EQ(ruvo::glbCubeSide(1024), 256);
    EXPECT_EQ(ruvo::glbCubeSide(4096), 512);
    EXPECT_EQ(ruvo::glbCubeSide(100), 16);
    EXPECT_EQ(ruvo::glbCubeSide(3), 16);
}

TEST(RenderSceneGlb, ColourTemperatureAndStripLights)
{
    const auto rgb = [](double k) { return ruvo::colourTemperatureRgb(k); };
    EXPECT_NEAR(rgb(2500)[1].toDouble(), 0.45, 1e-6);
    EXPECT_NEAR(rgb(2500)[2].toDouble(), 0.20, 1e-6);
    // Temperatures outside 2000 to 10000 give the colour of the nearer end.
    EXPECT_EQ(rgb(1500), rgb(2000));
    EXPECT_EQ(rgb(12000), rgb(10000));
    EXPECT_NEAR(rgb(6500)[0].toDouble(), 1.0, 1e-6);
    // NaN would pass through an ordinary clamp unpredictably; here it must give the blue of 6000.
    EXPECT_NEAR(rgb(NAN)[2].toDouble(), rgb(6000)[2].toDouble(), 1e-9);
}

} // namespace
