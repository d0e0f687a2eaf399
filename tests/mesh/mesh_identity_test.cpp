// Topology fingerprint of polygon meshes and the bounds object of mesh reports.

#include "mesh/core/mesh_identity.h"
#include "mesh/core/report_json.h"
#include "model/records/polygon_mesh.h"
#include "tests/mesh/subd_test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>

using namespace ruvo;

namespace {

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST(MeshIdentity, HashesCountsAndCornerOrderOnly)
{
    PolygonMesh empty;
    empty.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(meshTopologyId(empty), sha256(QByteArray::fromHex("00000003" "00000000")));

    const PolygonMesh cube = subd_test::cube();
    const QString id = meshTopologyId(cube);

    PolygonMesh moved = cube;
    moved.vertices[3] = {7, -2, 11};
    moved.uvs.assign(36, MeshUv{0.5, 0.5});
    EXPECT_EQ(meshTopologyId(moved), id) << "positions and UVs are not hashed";

    PolygonMesh posed = cube;
    posed.rig = MeshRig{};
    posed.rig->bones.push_back({QStringLiteral("root"), -1, {0, 0, 0}, {0, 0, 1}, {30, 0, 0}});
    posed.rig->weights.assign(8, MeshWeights{MeshInfluence{0, 1.0}});
    EXPECT_EQ(meshTopologyId(posed), id) << "a posed rig keeps the fingerprint";

    struct Case {
        const char* name;
        PolygonMesh mesh;
    };
    std::vector<Case> changed;
    PolygonMesh rotated = cube;
    rotated.triangles[0] = {rotated.triangles[0][1], rotated.triangles[0][2], rotated.triangles[0][0]};
    changed.push_back({"corner order rotated", rotated});
    PolygonMesh swapped = cube;
    std::swap(swapped.triangles[0], swapped.triangles[5]);
    changed.push_back({"two triangles swapped", swapped});
    PolygonMesh extra = cube;
    extra.vertices.push_back({9, 9, 9});
    changed.push_back({"unused vertex appended", extra});
    PolygonMesh fewer = cube;
    fewer.triangles.pop_back();
    changed.push_back({"triangle removed", fewer});
    for (const Case& c : changed)
        EXPECT_NE(meshTopologyId(c.mesh), id) << c.name;
}

TEST(MeshIdentity, BoundsJsonGivesCornersAndSize)
{
    const QJsonObject json = boundsJson({{0, 0, 0}, {10, 20, 30}});
    EXPECT_EQ(json.size(), 3);
    EXPECT_EQ(json.value("min_mm").toArray(), (QJsonArray{0, 0, 0}));
    EXPECT_EQ(json.value("max_mm").toArray(), (QJsonArray{10, 20, 30}));
    EXPECT_EQ(json.value("size_mm").toArray(), (QJsonArray{10, 20, 30}));
    // An inverted box is written as it is.
    EXPECT_EQ(boundsJson({{5, 0, 0}, {1, 0, 0}}).value("size_mm").toArray(), (QJsonArray{-4, 0, 0}));
}
