// An agent builds and shapes meshes with varno_mesh through the official MCP
// SDK client against the running program; the results are checked against
// OpenSubdiv, CGAL and the project file the program saves.
#include "tests/mesh/cgal_reference.h"

#include "mesh/core/mesh_identity.h"
#include "model/document/project_file.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "tests/mcp/program/agent_session.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <numbers>

using mcp_test::AgentSession;

namespace {

namespace Far = OpenSubdiv::Far;

// The value type that OpenSubdiv's refiner interpolates: it clears each refined point, then adds
// the coarse points by weight. Coordinates stay in double so that the comparison with the
// program's vertices can be as tight as 1e-6.
struct OsdPoint {
    double p[3] = {0, 0, 0};
    void Clear() { p[0] = p[1] = p[2] = 0.0; }
    void AddWithWeight(const OsdPoint& o, double w)
    {
        for (int k = 0; k < 3; ++k)
            p[k] += w * o.p[k];
    }
};

// OpenSubdiv's Loop refinement of a closed triangle mesh, one level.
std::vector<ruvo::Vec3> loopReference(const ruvo::PolygonMesh& mesh)
{
    std::vector<int> counts(mesh.triangles.size(), 3);
    std::vector<int> indices;
    for (const auto& t : mesh.triangles)
        for (const std::uint32_t v : t)
            indices.push_back(static_cast<int>(v));
    Far::TopologyDescriptor d;
    d.numVertices = static_cast<int>(mesh.vertices.size());
    d.numFaces = static_cast<int>(counts.size());
    // The descriptor keeps bare pointers, so counts and indices must stay alive and unresized
    // until Create has read them.
    d.numVertsPerFace = counts.data();
    d.vertIndicesPerFace = indices.data();
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    // Create hands over ownership of a raw pointer, which the unique_ptr takes.
    std::unique_ptr<Far::TopologyRefiner> refiner(
        Factory::Create(d, Factory::Options(OpenSubdiv::Sdc::SCHEME_LOOP, OpenSubdiv::Sdc::Options())));
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(1));
    std::vector<OsdPoint> coarse(mesh.vertices.size());
    for (std::size_t i = 0; i < coarse.size(); ++i)
        coarse[i] = OsdPoint{{mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z}};
    // The number of refined vertices is known only after RefineUniform, so this buffer can't be
    // sized earlier.
    std::vector<OsdPoint> fine(static_cast<std::size_t>(refiner->GetLevel(1).GetNumVertices()));
    const OsdPoint* source = coarse.data();
    // Interpolate takes its destination by non-const reference, so the pointer needs a named
    // variable; the temporary from fine.data() would not bind.
    OsdPoint* target = fine.data();
    Far::PrimvarRefinerReal<double>(*refiner).Interpolate(1, source, target);
    std::vector<ruvo::Vec3> out;
    for (const OsdPoint& p : fine)
        out.push_back({p.p[0], p.p[1], p.p[2]});
    return out;
}

// Distance from p to the closest of the points, by trying each one. With no points it stays at
// 1e300, which fails whatever bound the caller sets.
double nearest(const ruvo::Vec3& p, const std::vector<ruvo::Vec3>& points)
{
    double best = 1e300;
    for (const ruvo::Vec3& q : points)
        best = std::min(best, ruvo::length(p - q));
    return best;
}

QJsonArray point(double x, double y, double z)
{
    return QJsonArray{x, y, z};
}

// A cube of side 20 mm about its placement; its squares are split along one
// diagonal, the +x square is triangles 10 and 11, the -x square 8 and 9.
QJsonObject cube(const QJsonArray& at)
{
    // The three low bits of the index choose the corner: bit 0 is x, bit 1 is y, bit 2 is z.
    // Vertex 5 is (10, -10, 10), and the odd vertices 1, 3, 5 and 7 make up the +x square.
    QJsonArray vertices;
    for (int i = 0; i < 8; ++i)
        vertices.append(point((i & 1) ? 10.0 : -10.0, (i & 2) ? 10.0 : -10.0, (i & 4) ? 10.0 : -10.0));
    // Wound so that normals point outward: triangle 10 goes 1, 3, 7, first along +y and then up
    // +z, which gives +x. The tests name squares by these triangle numbers, so the order of the
    // rows matters.
    const int triangles[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                  {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    QJsonArray list;
    for (const auto& t : triangles)
        list.append(QJsonArray{t[0], t[1], t[2]});
    return {{"vertices", vertices}, {"triangles", list}, {"at", at}};
}

// An n by n sheet of squares, two triangles each, with coordinates in the
// thousands at three decimals.
QJsonObject sheet(int n)
{
    // Row by row, (n + 1) vertices to a row. Rounding x and y drops the binary noise of the
    // products, which would otherwise print as long decimals and make the size of the request
    // depend on them.
    QJsonArray vertices;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            vertices.append(point(std::round((1000 + i * 10.123) * 1000) / 1000,
                                  std::round((-1000 - j * 10.321) * 1000) / 1000, 2000.5 + (i * j) % 7 * 1.111));
    QJsonArray triangles;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The square's first corner; a + n + 2 is the corner diagonally across. For n = 60,
            // row 1, column 0: a is 61 and the triangles are 61, 62, 123 and 61, 123, 122.
            const int a = j * (n + 1) + i;
            triangles.append(QJsonArray{a, a + 1, a + n + 2});
            triangles.append(QJsonArray{a, a + n + 2, a + n + 1});
        }
    return {{"vertices", vertices}, {"triangles", triangles}};
}

using mcp_test::text;

// The driven agent session with the mesh tool's calls.
class MeshAgent : public mcp_test::DrivenAgent {
protected:
    // A varno_mesh call against the latest revision; the result, or the error as {"error"}.
    QJsonObject mesh(const QString& operation, const QJsonObject& parameters, const QString& objectId = {})
    {
        // The project and revision are those of the latest answer that carried a revision, so
        // edits can follow one another without the test passing them along.
        QJsonObject arguments{{"operation", operation}, {"parameters", parameters}, {"project_id", projectId},
                              {"revision", revision}};
        if (!objectId.isEmpty())
            arguments.insert("object_id", objectId);
        const QJsonObject outcome = call("varno_mesh", arguments);
        // Without a result the whole outcome goes back, so a caller can compare it with {"error":
        // …} or look for "protocol_error".
        return outcome.contains("result") ? outcome.value("result").toObject() : outcome;
    }

    // The stored geometry bytes of one object, for decoding or for an exact comparison before and
    // after an undo. An id that is not in the project gives empty bytes.
    static QByteArray blob(const ruvo::ProjectData& project, const QString& id)
    {
        for (const ruvo::Entity& e : project.objects)
            if (e.id == id)
                return e.geometryData;
        return {};
    }
};

} // namespace

// Sends one request just within the size limit and one beyond it, then a small one, to show that a
// refusal costs only the request it answers.
TEST_F(MeshAgent, ACreateTooLargeForOneRequestIsRefusedAtOnce)
{
    const QString path = home.filePath("empty.ruvo");
    ruvo::saveProjectFile(path, ruvo::ProjectData{}, false);
    ASSERT_TRUE(startDesktopOnEmptyProject(path)) << desktop.readAllStandardError().toStdString();
    startAgent();

    // 7,200 triangles at three decimals fit in one request.
    const QJsonObject fits = mesh("create", sheet(60));
    ASSERT_TRUE(fits.contains("object_id")) << text(fits).substr(0, 400);
    const ruvo::PolygonMesh built = ruvo::decodePolygonMeshData(blob(saved(), fits.value("object_id").toString()));
    // 60 × 60 squares with two triangles each, read back from the saved file rather than from the
    // tool's own report.
    EXPECT_EQ(built.triangles.size(), 7200u);

    // 9,800 triangles overflow the line: the SDK gets the refusal for its
    // own request instead of waiting out its time-out, and the session goes on.
    const QJsonObject refused = mesh("create", sheet(70));
    // The refusal comes under "protocol_error", not under the "error" of a tool that ran and
    // declined.
    EXPECT_TRUE(refused.value("protocol_error").toString().contains("Invalid or oversized JSON message")) << text(refused);
    // Still carries the revision from before the refusal, since remember() takes a new one only
    // from a result that has it.
    EXPECT_TRUE(mesh("create", cube(point(0, 0, 0))).contains("object_id"));
}

// Runs one ellipsoid through subdivide and sculpt, saving the project after each step. The saved
// files serve twice: as input for the independent OpenSubdiv and CGAL checks, and as the exact
// bytes that the undos must bring back.
TEST_F(MeshAgent, BuildsSubdividesAndSculptsAnEllipsoidThatUndoTakesBack)
{
    const QString path = home.filePath("empty.ruvo");
    ruvo::saveProjectFile(path, ruvo::ProjectData{}, false);
    ASSERT_TRUE(startDesktopOnEmptyProject(path)) << desktop.readAllStandardError().toStdString();
    startAgent();

    const QJsonObject made = mesh("ellipsoid", {{"radii", point(100, 80, 60)}, {"segments", 16}, {"rings", 8}});
    const QString id = made.value("object_id").toString();
    ASSERT_FALSE(id.isEmpty()) << text(made);
    const ruvo::ProjectData first = saved();
    const ruvo::PolygonMesh coarse = ruvo::decodePolygonMeshData(blob(first, id));
    // Two poles and seven inner rings of 16 vertices: 114.
    EXPECT_EQ(coarse.vertices.size(), 2u + 7u * 16u);

    // Subdivision: V + E vertices, 2E + 3F edges, 4F faces, placed as OpenSubdiv's Loop places them.
    const QJsonObject subdivided = mesh("subdivide", {}, id);
    ASSERT_TRUE(subdivided.contains("mesh")) << text(subdivided);
    const ruvo::ProjectData second = saved();
    const ruvo::PolygonMesh fine = ruvo::decodePolygonMeshData(blob(second, id));
    // In a closed triangle mesh each edge belongs to two triangles, so 2e = 3f. Here v = 114, f =
    // 224 and e = 336, which makes 450 vertices, 896 triangles and 1,344 edges after one level.
    const std::size_t v = coarse.vertices.size(), f = coarse.triangles.size(), e = 3 * f / 2;
    EXPECT_EQ(fine.vertices.size(), v + e);
    EXPECT_EQ(fine.triangles.size(), 4 * f);
    const QJsonObject quality = subdivided.value("mesh")["quality"].toObject();
    EXPECT_EQ(quality.value("unique_edge_count").toInteger(), qint64(2 * e + 3 * f));
    const std::vector<ruvo::Vec3> reference = loopReference(coarse);
    ASSERT_EQ(reference.size(), fine.vertices.size());
    double worst = 0.0;
    // Matched by position because the program and OpenSubdiv need not number their refined
    // vertices alike; the equal counts were asserted first.
    for (const ruvo::Vec3& p : fine.vertices)
        worst = std::max(worst, nearest(p, reference));
    EXPECT_LT(worst, 1e-6);
    // Closed, and CGAL measures the volume the tool reports.
    const cgal_reference::SurfaceMesh surface = cgal_reference::surfaceMesh(fine);
    EXPECT_EQ(cgal_reference::borderCycles(surface), 0u);
    EXPECT_NEAR(quality.value("volume_mm3").toDouble(), cgal_reference::volume(surface),
                1e-9 * cgal_reference::volume(surface));

    // A sculpt stroke moves only the vertices within its radius.
    const ruvo::Vec3 centre = fine.vertices[1];
    const double radius = 30.0;
    // The stroke is centred on an existing vertex, so at least one vertex lies within the radius
    // and the check for movement below can't fail for want of a target.
    const QJsonObject sculpted = mesh("sculpt", {{"center", point(centre.x, centre.y, centre.z)},
                                                 {"normal", point(0, 0, 1)}, {"radius", radius}, {"brush", "draw"}},
                                      id);
    ASSERT_TRUE(sculpted.contains("mesh")) << text(sculpted);
    const ruvo::PolygonMesh after = ruvo::decodePolygonMeshData(blob(saved(), id));
    ASSERT_EQ(after.vertices.size(), fine.vertices.size());
    int moved = 0;
    for (std::size_t i = 0; i < fine.vertices.size(); ++i) {
        // Compared exactly, without a tolerance: a vertex outside the stroke must come back from
        // the save unchanged, not merely close.
        if (after.vertices[i] == fine.vertices[i])
            continue;
        ++moved;
        // Measured from the position before the stroke, which is what decides whether the brush
        // reaches a vertex.
        EXPECT_LT(ruvo::length(fine.vertices[i] - centre), radius) << i;
    }
    EXPECT_GT(moved, 0);

    // Each edit was one step: two undos give back the subdivided and then the first bytes.
    EXPECT_TRUE(undo().contains("result"));
    // Compares the stored bytes, so a mesh that was merely recomputed to nearly the same shape
    // would not pass. The save in between leaves the next undo to take back the subdivision.
    EXPECT_EQ(blob(saved(), id), blob(second, id));
    EXPECT_TRUE(undo().contains("result"));
    EXPECT_EQ(blob(saved(), id), blob(first, id));

    // Refusals answer as tool errors and change nothing.
    const QString before = revision;
    // Operation names are case-sensitive: "subdivide" worked above, and the capital letter alone
    // makes this one unknown.
    EXPECT_EQ(mesh("Subdivide", {}, id), (QJsonObject{{"error", "Choose an operation from the varno_mesh schema."}}));
    EXPECT_EQ(mesh("human_base", {{"height", 0}}),
              (QJsonObject{{"error", "AI 回覆的設定超出範圍。 / An AI setting is out of range."}}));
    // The two undos stopped short of the creation, so the ellipsoid is still there; being one
    // connected piece, it leaves nothing to separate.
    EXPECT_EQ(mesh("separate_component", {{"face", 0}}, id),
              (QJsonObject{{"error", "The selected mesh has only one edge-connected component."}}));
    EXPECT_EQ(revision, before);
}

namespace {

// A flat sheet of 10 mm squares in z = 0 whose stored normals are its own
// surface normals, as an imported mesh brings them.
ruvo::PolygonMesh sheetWithNormals(int n)
{
    // For n = 8 this gives 81 vertices and 128 triangles, wound counterclockwise seen from +z, so
    // that the computed surface normals agree with the stored (0, 0, 1) before any edit.
    ruvo::PolygonMesh mesh;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mesh.vertices.push_back({i * 10.0, j * 10.0, 0.0});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const auto a = std::uint32_t(j * (n + 1) + i);
            mesh.triangles.push_back({a, a + 1, a + std::uint32_t(n) + 2});
            mesh.triangles.push_back({a, a + std::uint32_t(n) + 2, a + std::uint32_t(n) + 1});
        }
    // One normal for each vertex, in the same order; worstNormalAngle pairs them by index.
    mesh.normals.assign(mesh.vertices.size(), ruvo::Vec3{0, 0, 1});
    return mesh;
}

// The largest angle, in radians, between a stored normal and the normal of
// the surface around its vertex (triangle normals summed by area).
double worstNormalAngle(const ruvo::PolygonMesh& mesh)
{
    // Needs as many normals as vertices, and around each vertex at least one triangle with an
    // area; otherwise the divisions below have a zero length to divide by.
    std::vector<ruvo::Vec3> sums(mesh.vertices.size());
    for (const auto& t : mesh.triangles) {
        // Left unnormalised on purpose: the cross product is twice as long as the triangle's area,
        // so adding it up weights each triangle by its size.
        const ruvo::Vec3 n = ruvo::cross(mesh.vertices[t[1]] - mesh.vertices[t[0]], mesh.vertices[t[2]] - mesh.vertices[t[0]]);
        for (const std::uint32_t v : t)
            sums[v] += n;
    }
    double worst = 0.0;
    for (std::size_t v = 0; v < sums.size(); ++v) {
        const ruvo::Vec3 a = sums[v] / ruvo::length(sums[v]);
        const ruvo::Vec3 b = mesh.normals[v] / ruvo::length(mesh.normals[v]);
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
        // std::max would then keep the old worst and hide that vertex.
        worst = std::max(worst, std::acos(std::clamp(ruvo::dot(a, b), -1.0, 1.0)));
    }
    return worst;
}

} // namespace

// Opens a project whose mesh already stores normals, then edits it in two ways. Normals left at
// (0, 0, 1) would show as a large angle wherever the surface was tilted.
TEST_F(MeshAgent, DeformedAndMovedVerticesTurnTheirStoredNormals)
{
    ruvo::Entity sheet(ruvo::EntityKind::Mesh);
    sheet.name = "Imported sheet";
    // Written straight into the project file, so the test decides which normals the mesh starts
    // with.
    sheet.geometryData = ruvo::encodePolygonMeshData(sheetWithNormals(8));
    ruvo::ProjectData project;
    project.objects.push_back(sheet);
    const QString path = home.filePath("sheet.ruvo");
    ruvo::saveProjectFile(path, project, false);
    ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();
    startAgent();

    // Vertex 10 is row 1, column 1 of the nine-wide grid, at (10, 10). It lies 42.4 mm from the
    // deform's centre, outside its radius of 30, and is raised by 12 over squares of 10, a slope
    // of about 50 degrees.
    const struct {
        QString operation;
        QJsonObject parameters;
    } edits[] = {
        {"deform", {{"center", point(40, 40, 0)}, {"radius", 30}, {"delta", point(0, 0, 15)}}},
        {"set_vertices", {{"updates", QJsonArray{QJsonObject{{"index", 10}, {"position", point(10, 10, 12)}}}}}},
    };
    // The edits add up: the second works on the sheet that the first has deformed, and each is
    // checked from its own save.
    for (const auto& edit : edits) {
        const QJsonObject reply = mesh(edit.operation, edit.parameters, sheet.id);
        ASSERT_TRUE(reply.contains("mesh")) << text(reply);
        const ruvo::PolygonMesh after = ruvo::decodePolygonMeshData(blob(saved(), sheet.id));
        ASSERT_EQ(after.normals.size(), after.vertices.size());
        // The edit tilted the surface by tens of degrees; the normals follow it.
        EXPECT_LT(worstNormalAngle(after), 1e-6) << edit.operation.toStdString();
    }
}

// Takes two cubes through a loop cut, a bridge and a texture, undoing each one, and then splits a
// mesh of two parts. Each undo matters to the next step, which relies on the cubes' original cages
// and triangle numbers.
TEST_F(MeshAgent, CutsBridgesTexturesAndSeparatesCages)
{
    const QString path = home.filePath("empty.ruvo");
    ruvo::saveProjectFile(path, ruvo::ProjectData{}, false);
    ASSERT_TRUE(startDesktopOnEmptyProject(path)) << desktop.readAllStandardError().toStdString();
    startAgent();

    const QString receiver = mesh("create", cube(point(0, 0, 0))).value("object_id").toString();
    const QString donor = mesh("create", cube(point(60, 0, 0))).value("object_id").toString();
    ASSERT_FALSE(receiver.isEmpty());
    ASSERT_FALSE(donor.isEmpty());
    for (const QString& id : {receiver, donor})
        ASSERT_TRUE(mesh("subd_level", {{"level", 1}}, id).contains("mesh"));
    // Called without parameters just to read the cage's topology id from the reply. The same id is
    // sent for the donor below: both cubes come from one triangle list and differ only in
    // placement.
    const QString cageTopology = mesh("subd_creases", {}, receiver)
                                     .value("mesh")["operation_details"]["cage_topology_id"].toString();
    ASSERT_FALSE(cageTopology.isEmpty());

    // A loop cut around the receiver's cage: four more control vertices.
    const ruvo::ProjectData beforeCut = saved();
    // Edge 0-1 runs along x. The loop crosses it and the cube's three other x edges, with one new
    // control vertex on each, hence four.
    const QJsonObject cut = mesh("loop_cut", {{"control_cage", true}, {"edge_vertices", QJsonArray{0, 1}},
                                              {"topology_id", cageTopology}},
                                 receiver);
    ASSERT_TRUE(cut.contains("mesh")) << text(cut);
    EXPECT_EQ(cut.value("mesh")["operation_details"]["new_control_count"].toInt(), 4);
    // Puts the uncut cage back, so that the topology id and triangles 10 and 11 are valid for the
    // bridge.
    EXPECT_TRUE(undo().contains("result"));
    EXPECT_EQ(blob(saved(), receiver), blob(beforeCut, receiver));

    // The bridge joins the receiver's +x square to the donor's -x square and hides the donor.
    const QJsonObject bridged = mesh("bridge_cages", {{"cage_triangles", QJsonArray{10, 11}},
                                                      {"topology_id", cageTopology}, {"tool_id", donor},
                                                      {"donor_patch", QJsonObject{{"cage_triangles", QJsonArray{8, 9}},
                                                                                  {"topology_id", cageTopology}}}},
                                     receiver);
    ASSERT_TRUE(bridged.contains("mesh")) << text(bridged);
    // One quad for each side of the two squares being joined.
    EXPECT_EQ(bridged.value("mesh")["operation_details"]["bridge_quads"].toInt(), 4);
    EXPECT_EQ(bridged.value("mesh")["operation_details"]["donor_id"].toString(), donor);
    const ruvo::ProjectData joined = saved();
    const ruvo::PolygonMesh joinedMesh = ruvo::decodePolygonMeshData(blob(joined, receiver));
    // The receiver's own cage ends at x = 10 and the donor's spans 50 to 70, so a bound beyond 45
    // means that the donor's shape has become part of the receiver's mesh.
    EXPECT_GT(ruvo::polygonMeshBounds(joinedMesh, gp_Trsf()).max.x, 45.0);
    const cgal_reference::SurfaceMesh joinedSurface = cgal_reference::surfaceMesh(joinedMesh);
    EXPECT_EQ(cgal_reference::borderCycles(joinedSurface), 0u);
    EXPECT_NEAR(bridged.value("mesh")["quality"]["volume_mm3"].toDouble(), cgal_reference::volume(joinedSurface),
                1e-6 * cgal_reference::volume(joinedSurface));
    // The donor is still saved as an object of its own; the bridge does not delete it.
    EXPECT_EQ(joined.objects.size(), 2u);
    EXPECT_TRUE(undo().contains("result"));
    EXPECT_EQ(blob(saved(), receiver), blob(beforeCut, receiver));

    // A texture image with box-projected UVs.
    const QString image = home.filePath("wood.png");
    QImage wood(16, 16, QImage::Format_RGB32);
    // One flat colour, so the pixel read back later does not depend on how the image is oriented.
    wood.fill(qRgb(150, 100, 60));
    ASSERT_TRUE(wood.save(image));
    const ruvo::ProjectData beforeTexture = saved();
    const QJsonObject textured = mesh("set_texture", {{"path", image}}, donor);
    ASSERT_TRUE(textured.contains("mesh")) << text(textured);
    EXPECT_TRUE(textured.value("mesh")["has_uv"].toBool());
    const ruvo::ProjectData withTexture = saved();
    // Points into withTexture.objects, which is const and outlives each use of the pointer.
    const ruvo::Entity* texturedDonor = nullptr;
    for (const ruvo::Entity& e : withTexture.objects)
        if (e.id == donor)
            texturedDonor = &e;
    ASSERT_NE(texturedDonor, nullptr);
    EXPECT_FALSE(ruvo::decodePolygonMeshData(texturedDonor->geometryData).uvs.empty());
    ASSERT_TRUE(withTexture.renderMaterials.contains(texturedDonor->renderMaterial));
    // Follows the saved links: the object names its material, the material's albedo is the key of
    // a texture, and that entry holds an encoded image. The exact colour shows that the picture
    // itself went into the project.
    const QString albedo = withTexture.renderMaterials.value(texturedDonor->renderMaterial).albedo;
    EXPECT_EQ(QImage::fromData(withTexture.renderTextures.value(albedo)).pixel(3, 3), qRgb(150, 100, 60));
    EXPECT_TRUE(undo().contains("result"));
    EXPECT_EQ(blob(saved(), donor), blob(beforeTexture, donor));

    // Two cubes in one mesh: the one under triangle 12 becomes an object of its own.
    QJsonObject pair = cube(point(0, 0, 200));
    QJsonArray vertices = pair.value("vertices").toArray();
    QJsonArray triangles = pair.value("triangles").toArray();
    // Reads entries 0 to 7 while appending behind them, so the loop sees only the first cube's
    // corners.
    for (int i = 0; i < 8; ++i) {
        const QJsonArray p = vertices.at(i).toArray();
        // Moved by 50, the second cube spans 40 to 60 against -10 to 10, so the two share no
        // vertex or edge and count as separate components.
        vertices.append(point(p.at(0).toDouble() + 50, p.at(1).toDouble(), p.at(2).toDouble()));
    }
    for (int t = 0; t < 12; ++t) {
        const QJsonArray c = triangles.at(t).toArray();
        // Eight vertices come before the copy, so its indices shift by 8. Its triangles are 12 to
        // 23, and triangle 12 is 8, 10, 11.
        triangles.append(QJsonArray{c.at(0).toInt() + 8, c.at(1).toInt() + 8, c.at(2).toInt() + 8});
    }
    // The arrays were edited as copies; the object holds both cubes only once they are put back.
    pair.insert("vertices", vertices);
    pair.insert("triangles", triangles);
    const QString twoPart = mesh("create", pair).value("object_id").toString();
    ASSERT_FALSE(twoPart.isEmpty());
    const ruvo::ProjectData beforeSplit = saved();
    // A dry run with a preview: before shows both cubes, after only the detached one.
    const QJsonObject outcome = call("varno_mesh", {{"operation", "separate_component"},
        {"parameters", QJsonObject{{"face", 12}}}, {"object_id", twoPart}, {"project_id", projectId},
        {"revision", revision}, {"dry_run", true}, {"preview_view", "front"}});
    const QJsonObject trial = outcome.value("result").toObject();
    EXPECT_EQ(trial.value("preview")["after_scope"], QJsonValue("detached_component")) << text(outcome);
    EXPECT_EQ(trial.value("preview")["image_order"].toArray(), (QJsonArray{"before", "after"}));
    // The images stand beside the result, not inside it, which is why this step uses call() and
    // not mesh(), which would hand back the result alone.
    const QJsonArray previews = outcome.value("images").toArray();
    ASSERT_EQ(previews.size(), 2);
    // Counts the pixels whose colour is not 0x2B2B2B, with the alpha byte masked off before the
    // comparison.
    const auto shapePixels = [](const QJsonValue& png) {
        const QImage image = QImage::fromData(QByteArray::fromBase64(png.toString().toLatin1()), "PNG");
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) != 0x2B2B2B;
        return count;
    };
    const int bothCubes = shapePixels(previews[0]);
    const int oneCube = shapePixels(previews[1]);
    EXPECT_GT(oneCube, 0);
    // The cubes are equal, so one should cover about half as many pixels as both. The limit of
    // three quarters leaves room for the drawing: with 1,000 pixels for both, one must stay under
    // 750.
    EXPECT_LT(oneCube, bothCubes * 3 / 4);
    // The dry run must add no object; the real call below then starts from the same project.
    EXPECT_EQ(saved().objects.size(), beforeSplit.objects.size());
    const QJsonObject split = mesh("separate_component", {{"face", 12}}, twoPart);
    ASSERT_TRUE(split.contains("separation")) << text(split);
    // The second id is taken as the new object, and the loop below checks it alongside the one
    // that was split.
    const QString detached = split.value("object_ids").toArray().at(1).toString();
    const ruvo::ProjectData parts = saved();
    EXPECT_EQ(parts.objects.size(), beforeSplit.objects.size() + 1);
    for (const QString& id : {twoPart, detached}) {
        const ruvo::PolygonMesh part = ruvo::decodePolygonMeshData(blob(parts, id));
        EXPECT_EQ(part.vertices.size(), 8u);
        EXPECT_EQ(part.triangles.size(), 12u);
        // 20 × 20 × 20 mm for each cube, so neither part lost triangles or was left open by the
        // split.
        EXPECT_NEAR(cgal_reference::volume(cgal_reference::surfaceMesh(part)), 8000.0, 1e-6);
    }
    EXPECT_TRUE(undo().contains("result"));
    const ruvo::ProjectData undone = saved();
    // A single undo has to remove the detached object and also give the original its second cube
    // back, byte for byte.
    EXPECT_EQ(undone.objects.size(), beforeSplit.objects.size());
    EXPECT_EQ(blob(undone, twoPart), blob(beforeSplit, twoPart));
}
