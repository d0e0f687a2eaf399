// Human base meshes from the built-in body template and from template projects.

#include "mesh/body/body_template.h"
#include "mesh/core/mesh_diagnostics.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <gp_Ax1.hxx>

#include <cmath>
#include <limits>
#include <numbers>

using namespace ruvo;

namespace {

// A 4 x 2 x 10 box standing along +z, its lowest corner at (1, 1, 1).
PolygonMesh column()
{
    // The cube's corners lie at -1 and 1 on each axis, so x runs from 1 to 5, y from 1 to 3 and z
    // from 1 to 11.
    PolygonMesh mesh = subd_test::cube(1.0);
    for (Vec3& v : mesh.vertices)
        v = {2 * v.x + 3, v.y + 2, 5 * v.z + 6};
    return mesh;
}

// The path is built from the directory, so dir has to be declared first. The directory and the
// file in it are deleted with this object, which must therefore outlive the call that reads the
// template.
struct TemplateFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("template.ruvo"));

    explicit TemplateFile(const std::vector<Entity>& objects)
    {
        ProjectData project;
        project.objects = objects;
        saveProjectFile(path, project, false);
    }
};

Entity bodyEntity(const PolygonMesh& mesh, const QString& id)
{
    return subd_test::meshEntity(mesh, id);
}

} // namespace

TEST(BodyTemplate, BuiltInBodyStandsAtTheRequestedHeight)
{
    const PolygonMesh body = defaultHumanBody(1700.0);
    const Bounds box = polygonMeshBounds(body, gp_Trsf());
    // The feet stand exactly on z = 0, while the body is centred on the origin in x and y.
    EXPECT_DOUBLE_EQ(box.min.z, 0.0);
    EXPECT_NEAR(box.max.z, 1700.0, 1e-9);
    EXPECT_NEAR(box.min.x + box.max.x, 0.0, 1e-9);
    EXPECT_NEAR(box.min.y + box.max.y, 0.0, 1e-9);
    EXPECT_FALSE(body.rig);
    EXPECT_EQ(body.normals.size(), body.vertices.size());

    const QJsonObject report = meshDiagnostics(body, false, {}, nullptr);
    EXPECT_EQ(report.value("connected_components").toInt(), 1);
    // The default of -1 makes a missing field fail; a plain toInt() would return 0 and pass.
    EXPECT_EQ(report.value("boundary_edges").toInt(-1), 0);
    EXPECT_EQ(report.value("inward_wound_closed_components").toInt(-1), 0);
    EXPECT_GT(report.value("volume_mm3").toDouble(), 0.0);

    // 850 is half of 1700, so each vertex should lie at half its distance from the origin.
    // Positions get a small tolerance, but the normals must be identical.
    const PolygonMesh half = defaultHumanBody(850.0);
    ASSERT_EQ(half.vertices.size(), body.vertices.size());
    for (std::size_t i = 0; i < body.vertices.size(); ++i)
        ASSERT_LT(length(half.vertices[i] - 0.5 * body.vertices[i]), 1e-3) << i;
    EXPECT_EQ(half.normals, body.normals) << "a uniform scale keeps the normals";
}

TEST(BodyTemplate, HeightMustLieWithinItsRange)
{
    const std::string message = "Enter a body height between 10 and 20,000 mm.";
    // NaN needs its own case because comparisons with it are false: a test for "below 10 or above
    // 20,000" would let it through.
    for (double height : {9.99, 20'000.01, std::numeric_limits<double>::infinity(), std::nan(""), -1700.0})
        EXPECT_EQ(varno_test::errorOf([height] { defaultHumanBody(height); }), message) << height;
    // Both limits are themselves allowed. The tolerance grows with the height, from 1e-8 mm at 10
    // to 2e-5 mm at 20,000.
    for (double height : {10.0, 20'000.0}) {
        const Bounds box = polygonMeshBounds(defaultHumanBody(height), gp_Trsf());
        EXPECT_NEAR(box.max.z - box.min.z, height, 1e-9 * height) << height;
    }
}

TEST(BodyTemplate, OnlyOneVisibleMeshMayStandInTheTemplate)
{
    // A cube only 0.002 mm wide still counts as a second mesh; size does not excuse it.
    PolygonMesh tiny = subd_test::cube(0.001);
    const Entity body = bodyEntity(column(), "body");
    Entity second = bodyEntity(tiny, "second");
    {
        TemplateFile file({body, second});
        EXPECT_EQ(varno_test::errorOf([&] { humanBodyFromTemplate(file.path, 100); }),
                  "Choose a project with one visible body mesh.");
    }
    Entity hidden = second;
    hidden.visible = false;
    {
        TemplateFile file({body, hidden});
        EXPECT_NO_THROW(humanBodyFromTemplate(file.path, 100));
    }
    // The second mesh keeps its own visible flag here and is hidden only through its group.
    Entity group(EntityKind::Group);
    group.id = "group";
    group.visible = false;
    Entity inGroup = second;
    inGroup.parentId = "group";
    {
        TemplateFile file({group, body, inGroup});
        const Bounds box = polygonMeshBounds(humanBodyFromTemplate(file.path, 100), gp_Trsf());
        EXPECT_NEAR(box.max.z, 100.0, 1e-9) << "the hidden group's mesh is ignored";
        // The column is 4 wide and 10 high, so a height of 100 gives a width of 40. Had the tiny
        // cube at the origin been included, the bounds would be about 5 by 11 and the width about
        // 45.
        EXPECT_NEAR(box.max.x - box.min.x, 40.0, 1e-9);
    }
    {
        Entity onlyHidden = body;
        onlyHidden.visible = false;
        TemplateFile file({onlyHidden});
        EXPECT_EQ(varno_test::errorOf([&] { humanBodyFromTemplate(file.path, 100); }),
                  "The project has no visible body mesh.");
    }
}

TEST(BodyTemplate, TemplatePlacementTurnsButDoesNotMoveTheBody)
{
    // Lying along y; the placement turns it 90 degrees about x to stand along z.
    PolygonMesh lying = column();
    for (Vec3& v : lying.vertices)
        v = {v.x, -v.z, v.y};
    Entity entity = bodyEntity(lying, "body");
    gp_Trsf placement;
    // SetRotation overwrites the whole transform, so the translation has to be set after it.
    placement.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)), std::numbers::pi / 2);
    placement.SetTranslationPart(gp_Vec(500, -300, 80));
    setLocalTransform(entity, placement);
    TemplateFile file({entity});
    const Bounds box = polygonMeshBounds(humanBodyFromTemplate(file.path, 1000), gp_Trsf());
    EXPECT_NEAR(box.min.z, 0.0, 1e-9);
    EXPECT_NEAR(box.max.z, 1000.0, 1e-9);
    // Once turned, the column is 4 x 2 x 10, and a height of 1000 scales it by 100 to 400 x 200.
    // Without the rotation the height would be 2 and the factor 500.
    EXPECT_NEAR(box.max.x - box.min.x, 400.0, 1e-6);
    EXPECT_NEAR(box.max.y - box.min.y, 200.0, 1e-6);
    EXPECT_NEAR(box.min.x + box.max.x, 0.0, 1e-6);
}

TEST(BodyTemplate, FlatOrRiggedTemplatesAreRefused)
{
    // A triangle in the plane z = 0 has no height, so no scale factor could bring it to 1700.
    PolygonMesh flat;
    flat.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    flat.triangles = {{0, 1, 2}};
    {
        TemplateFile file({bodyEntity(flat, "flat")});
        EXPECT_EQ(varno_test::errorOf([&] { humanBodyFromTemplate(file.path, 1700); }),
                  "The body template needs an upright 3D mesh.");
    }
    PolygonMesh rigged = column();
    rigged.rig = MeshRig{};
    rigged.rig->bones.push_back({QStringLiteral("root"), -1, {0, 0, 0}, {0, 0, 1}, {}});
    // The column has eight vertices, each bound fully to bone 0. With the rig complete, the
    // refusal is about having a rig at all.
    rigged.rig->weights.assign(8, MeshWeights{MeshInfluence{0, 1.0}});
    TemplateFile file({bodyEntity(rigged, "rigged")});
    EXPECT_EQ(varno_test::errorOf([&] { humanBodyFromTemplate(file.path, 1700); }), "Choose an unrigged body template.");
}
