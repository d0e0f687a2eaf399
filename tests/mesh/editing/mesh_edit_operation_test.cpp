// Direct mesh edits run by name from JSON arguments, and their refusals.
#include "mesh/editing/mesh_edit_operation.h"

#include "editing_shapes.h"
#include "model/records/polygon_mesh.h"
#include "tests/support/error_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

// Text that does not parse gives an empty object instead of an error, so a typo in a literal below
// would surface as a refusal about missing arguments.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Cells of 1 mm give 11 x 11 vertices, with (x, y) at index x + 11 * y, and 200 triangles.
PolygonMesh flatGrid() { return editing_test::grid(10); }

// The grid with a rig of four bones in a chain along +x.
PolygonMesh riggedGrid()
{
    PolygonMesh mesh = flatGrid();
    // Each bone names the one before it as parent, so bone 0 gets -1 and becomes the root. Heads
    // meet the previous tails: bone 1 runs from x = 2.5 to 5, at y = 5 and 1 mm above the sheet.
    for (int b = 0; b < 4; ++b) {
        const QJsonObject args{{"head", QJsonArray{2.5 * b, 5, 1}}, {"tail", QJsonArray{2.5 * (b + 1), 5, 1}},
                               {"parent", b - 1}, {"name", QStringLiteral("bone %1").arg(b)}};
        // Called directly rather than through errorOf, so a refusal while building the rig fails
        // the test instead of passing unnoticed.
        ruvo::runMeshEditOperation(mesh, QStringLiteral("add_bone"), args, nullptr, {});
    }
    return mesh;
}

// Edits the mesh in place and returns the text of the refusal, which is empty when the operation
// went through.
std::string run(PolygonMesh& mesh, const char* operation, const char* arguments)
{
    return errorOf([&] { ruvo::runMeshEditOperation(mesh, QLatin1String(operation), json(arguments), nullptr, {}); });
}

} // namespace

// Each row breaks one rule of an operation, and the mesh must come out equal to what went in. Rows
// differ in how much they pin down: some fix the exact wording, others only require that the call
// is refused.
TEST(MeshEditOperation, RefusalsNameTheFirstFailingCheckAndLeaveTheMeshAlone)
{
    struct Case {
        // Chooses the starting mesh: the four-bone grid or the bare one.
        bool rigged;
        const char* operation;
        const char* arguments;
        const char* message;
    };
    // Several rows sit one past the end: face 200 of 200, corner 3 of a triangle, bone 4 of four.
    // The stamp at (50, 50) lies off the 10 mm sheet and is refused rather than succeeding with no
    // effect. In the repeated-joint row, joint 1 is valid and comes first, so the comparison with
    // the untouched mesh also shows that a pose list is not applied in part.
    const Case cases[] = {
        {false, "Sculpt", R"({})", "Unknown polygon modelling operation."},
        {false, "sculpt", R"({"center":[5,5,0],"normal":[0,0,1],"radius":2,"size":1})", "Unexpected surface parameter: size"},
        {false, "sculpt", R"({"center":[5,5,0],"normal":[0,0,1],"radius":2,"strength":150})", ""},
        {false, "sculpt", R"({"brush":"carve","center":[5,5,0],"normal":[0,0,1],"radius":2})", "Unknown choice for brush"},
        {false, "sculpt", R"({"center":[5,5,0],"normal":[0,0,1]})", "Missing or invalid number: radius"},
        {false, "sculpt", R"({"center":[5,5,0],"normal":[0,0,1],"radius":2,"face":3.5})",
         "Use a whole number for topology indices, degrees of curves and regions."},
        {false, "sculpt", R"({"brush":"weight","center":[5,5,0],"normal":[0,0,1],"radius":2,"bone":0})",
         "The mesh does not have a rig."},
        {false, "sculpt", R"({"brush":"grab","center":[5,5,0],"normal":[0,0,1],"radius":2})", ""},
        {false, "sculpt", R"({"center":[50,50,0],"normal":[0,0,1],"radius":2})",
         "The stamp did not change any mesh vertices or weights."},
        {false, "extrude", R"({"face":0,"distance":0})", "Select a mesh triangle and enter a nonzero extrusion distance."},
        {false, "extrude", R"({"face":200,"distance":1})", ""},
        {false, "set_uv", R"({"face":0,"corner":0,"uv":[0.5,"x"]})", "Specify a UV pair."},
        {false, "set_uv", R"({"face":0,"corner":3,"uv":[0.5,0.5]})", ""},
        {false, "add_bone", R"({"parent":0,"head":[0,0,0],"tail":[1,0,0]})", ""},
        {true, "edit_bone", R"({"bone":3,"parent":3,"head":[0,0,0],"tail":[1,0,0]})", ""},
        {false, "rebind", R"({})", "Rebinding requires a rig in its rest pose."},
        {false, "remove_bone", R"({"bone":0})", "The mesh does not have a rig."},
        {false, "reset_pose", R"({})", "The mesh does not have a rig."},
        {true, "remove_bone", R"({"bone":4})", ""},
        {true, "pose", R"({"joints":[{"bone":1,"rotation":[0,0,10]}],"rotation":[1,2,3]})",
         "Supply one joint list or a single bone and rotation."},
        {true, "pose", R"({"joints":[]})", "Supply one joint list or a single bone and rotation."},
        {true, "pose", R"({"joints":[{"bone":1,"rotation":[0,0,10]},{"bone":2,"rotation":[0,0,5]},{"bone":2,"rotation":[1,0,0]}]})",
         "A joint can only appear once in a pose."},
        {true, "pose", R"({"joints":[5]})", "Missing or invalid number: bone"},
        {true, "pose", R"({"bone":1,"rotation":[0,0,400]})", ""},
    };
    for (const Case& c : cases) {
        // Many rows share an operation name, so the arguments are traced too, to tell which row
        // failed.
        SCOPED_TRACE(std::string(c.operation) + " " + c.arguments);
        PolygonMesh mesh = c.rigged ? riggedGrid() : flatGrid();
        // A full copy, so that positions, UVs, bones and weights all take part in the comparison
        // after the refusal.
        const PolygonMesh before = mesh;
        const std::string error = run(mesh, c.operation, c.arguments);
        if (*c.message)
            EXPECT_EQ(error, c.message);
        else
            EXPECT_FALSE(error.empty()); // a reader's range message
        EXPECT_EQ(mesh, before);
    }
}

TEST(MeshEditOperation, SculptStampsWithTheDefaultStrengthAndIgnoresBoneForDraw)
{
    PolygonMesh mesh = flatGrid();
    // Bone 7 is accepted although this mesh has no rig, because the default brush does not use it.
    // The weight brush on the same mesh is refused in the table above.
    ASSERT_EQ(run(mesh, "sculpt", R"({"center":[5,5,0],"normal":[0,0,1],"radius":2,"bone":7})"), "");
    // Default strength 8 at the centre, falloff 1.
    EXPECT_DOUBLE_EQ(mesh.vertices[5 + 5 * 11].z, 8.0);
    // A linear falloff at 1 mm of a 2 mm radius gives half.
    PolygonMesh linear = flatGrid();
    // A negative strength pushes against the normal. The checked vertex (6, 5) is 1 mm from the
    // centre, so it gets -2 * (1 - 1 / 2) = -1.
    ASSERT_EQ(run(linear, "sculpt", R"({"center":[5,5,0],"normal":[0,0,1],"radius":2,"strength":-2,"falloff":"linear"})"), "");
    EXPECT_DOUBLE_EQ(linear.vertices[6 + 5 * 11].z, -1.0);

    // A weight stamp on a rigged mesh paints the named bone.
    PolygonMesh rigged = riggedGrid();
    const auto before = rigged.rig->weights;
    ASSERT_EQ(run(rigged, "sculpt", R"({"brush":"weight","center":[5,5,0],"normal":[0,0,1],"radius":3,"bone":0,"strength":50})"), "");
    EXPECT_NE(rigged.rig->weights, before);
    // Painting weights must leave the shape alone. The bare grid serves as reference because
    // adding bones does not move vertices either.
    EXPECT_EQ(rigged.vertices, flatGrid().vertices);
}

TEST(MeshEditOperation, BonesPosesAndUvsChangeOnlyWhatTheyName)
{
    PolygonMesh mesh = riggedGrid();
    ASSERT_EQ(mesh.rig->bones.size(), 4u);
    EXPECT_EQ(mesh.rig->bones[3].parent, 2);

    // A joint list applies whole; posing moves no vertex and no weight.
    const PolygonMesh rest = mesh;
    // Bones 1 and 3 are posed together while bone 2 between them is not named. The rotations are
    // stored on the bones, and the vertices keep their bind positions.
    ASSERT_EQ(run(mesh, "pose", R"({"joints":[{"bone":1,"rotation":[0,0,10]},{"bone":3,"rotation":[5,0,0]}]})"), "");
    EXPECT_EQ(mesh.rig->bones[1].rotation, (Vec3{0, 0, 10}));
    EXPECT_EQ(mesh.rig->bones[3].rotation, (Vec3{5, 0, 0}));
    EXPECT_EQ(mesh.vertices, rest.vertices);
    EXPECT_EQ(mesh.rig->weights, rest.rig->weights);

    // A posed rig refuses skeleton edits and rebinding until reset.
    EXPECT_EQ(run(mesh, "add_bone", R"({"head":[0,0,0],"tail":[1,0,0]})"), "Reset the pose before editing the bind skeleton.");
    EXPECT_EQ(run(mesh, "remove_bone", R"({"bone":0})"), "Reset the pose before removing a bone.");
    EXPECT_EQ(run(mesh, "rebind", R"({})"), "Rebinding requires a rig in its rest pose.");
    ASSERT_EQ(run(mesh, "reset_pose", R"({})"), "");
    // Equality with the whole earlier mesh shows two things: reset clears the rotations, and the
    // three refused edits before it left nothing behind.
    EXPECT_EQ(mesh, rest);

    // Editing a bone keeps its place and rebinds.
    ASSERT_EQ(run(mesh, "edit_bone", R"({"bone":3,"parent":2,"name":"tip","head":[7.5,5,1],"tail":[10,9,1]})"), "");
    EXPECT_EQ(mesh.rig->bones[3].name, QStringLiteral("tip"));
    EXPECT_EQ(mesh.rig->bones[3].tail, (Vec3{10, 9, 1}));
    // Moving the tail from (10, 5, 1) to (10, 9, 1) turns the bone out of the row, so the weights
    // computed from the skeleton have to change.
    EXPECT_NE(mesh.rig->weights, rest.rig->weights);

    // UVs: a planar unwrap, then one corner set without welding.
    PolygonMesh uv = flatGrid();
    ASSERT_EQ(run(uv, "unwrap", R"({"projection":"planar_z"})"), "");
    // One UV per corner. The test stops here if the size is wrong, since the loop and the index 13
    // below rely on it.
    ASSERT_EQ(uv.uvs.size(), 3 * uv.triangles.size());
    const auto unwrapped = uv.uvs;
    // Face 4, corner 1 is entry 4 * 3 + 1 = 13. With weld off, the other corners that meet at the
    // same vertex must keep their own UVs, which the loop checks.
    ASSERT_EQ(run(uv, "set_uv", R"({"face":4,"corner":1,"uv":[0.25,0.75],"weld":false})"), "");
    for (std::size_t i = 0; i < uv.uvs.size(); ++i)
        if (i != 4 * 3 + 1)
            EXPECT_EQ(uv.uvs[i], unwrapped[i]) << i;
    EXPECT_EQ(uv.uvs[13][0], 0.25);
    EXPECT_EQ(uv.uvs[13][1], 0.75);
}

TEST(MeshEditOperation, ArgumentReadersOfTheMeshTool)
{
    // The face argument becomes startFace, and the negative height is kept with its sign, since a
    // relief may also be cut inwards.
    const auto guide = ruvo::readTargetPoints(json(R"({"points":[[0,0,0],[1,2,3]],"face":4,"radius":2,"height":-1})"));
    ASSERT_EQ(guide.points.size(), 2u);
    EXPECT_EQ(guide.points[1], (Vec3{1, 2, 3}));
    EXPECT_EQ(guide.startFace, 4);
    EXPECT_EQ(guide.radius, 2.0);
    EXPECT_EQ(guide.height, -1.0);

    QJsonArray many;
    // 129 points is one over the limit. They are all distinct, so only their number can be the
    // reason for the refusal.
    for (int i = 0; i < 129; ++i)
        many.append(QJsonArray{i, 0, 0});
    const struct {
        QJsonObject arguments;
        const char* message;
    } refused[] = {
        {json(R"({"points":[[0,0,0]],"face":0,"radius":2,"height":1})"), "Specify 2–128 ordered points on the target."},
        {QJsonObject{{"points", many}, {"face", 0}, {"radius", 2}, {"height", 1}}, "Specify 2–128 ordered points on the target."},
        {json(R"({"points":[[0,0,0],[1,0,0]],"face":3.5,"radius":2,"height":1})"),
         "Use a whole number for topology indices, degrees of curves and regions."},
        {json(R"({"points":[[0,0,0],[1,0,0]],"face":0,"radius":2,"height":1,"width":3})"), "Unexpected surface parameter: width"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(errorOf([&] { ruvo::readTargetPoints(r.arguments); }), r.message);

    // Fractions and negative values pass: the reader checks that it has a pair of numbers, not
    // that the pixel lies inside an image.
    EXPECT_EQ(ruvo::readImagePixel(QJsonArray{3.5, -2}), (std::pair<double, double>{3.5, -2.0}));
    // Too few entries, a number written as a string, and a value that is no array. The string "2"
    // is not converted.
    for (const QJsonValue& bad : {QJsonValue(QJsonArray{1}), QJsonValue(QJsonArray{1, "2"}), QJsonValue(4)})
        EXPECT_EQ(errorOf([&] { ruvo::readImagePixel(bad); }), "Provide an image-pixel pair [x,y].");

    const PolygonMesh rigged = riggedGrid();
    // Bone 3 is the last of the four. On the bare grid even index 0 is refused, with the message
    // about the missing rig.
    EXPECT_EQ(ruvo::readBoneIndex(rigged, json(R"({"bone":3})")), 3);
    EXPECT_EQ(errorOf([&] { ruvo::readBoneIndex(flatGrid(), json(R"({"bone":0})")); }), "The mesh does not have a rig.");
}

TEST(MeshEditOperation, EditedMeshesSaveAndReadBackEqual)
{
    // Every kind of data an edit writes survives the saved blob exactly.
    PolygonMesh mesh = riggedGrid();
    // The edits build on one another in a single mesh, so each round trip also covers what the
    // earlier steps wrote. The extrusion, for instance, runs on a mesh that already carries UVs
    // and painted weights, and the blob must hold the lists as they stand after it.
    for (const auto& [operation, arguments] :
         {std::pair{"sculpt", R"({"center":[5,5,0],"normal":[0,0,1],"radius":3,"strength":1.25})"},
          std::pair{"sculpt", R"({"brush":"weight","center":[2,5,0],"normal":[0,0,1],"radius":3,"bone":1,"strength":30})"},
          std::pair{"unwrap", R"({"projection":"cylinder"})"},
          std::pair{"extrude", R"({"face":7,"distance":-0.75})"},
          std::pair{"set_uv", R"({"face":3,"corner":2,"uv":[0.125,0.875]})"},
          std::pair{"pose", R"({"bone":2,"rotation":[0,15,-7.5]})"}}) {
        // Stops at the first refusal, because the later steps would otherwise run on a mesh that
        // lacks this edit.
        ASSERT_EQ(run(mesh, operation, arguments), "") << operation;
        EXPECT_EQ(ruvo::decodePolygonMeshData(ruvo::encodePolygonMeshData(mesh)), mesh) << operation;
    }
}
