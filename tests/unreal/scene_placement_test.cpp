// Stills of scenes whose nodes are placed through hierarchies, matrices and
// scene lists, rendered by the renderer program: each mesh, the camera and
// the sun stand where their composed transforms put them. The truth is a
// scene the test writes flat, its vertices and poses composed by the test.
#include "glb_file.h"
#include "renderer_run.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The size the stills are expected to have. project() turns scene points into pixels with it, so
// it has to follow the renderer's output.
constexpr int kWidth = 3840, kHeight = 2160;
// The vertical field of view in radians. It goes into the camera written to the file and into
// project(), which must agree or the marks miss their meshes.
constexpr double kYfov = 0.8;

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must not be zero, as its length is the divisor.
V3 unit(V3 a) {
    const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / l, a.y / l, a.z / l};
}

// Column-major, as glTF writes "matrix".
struct M4 {
    // A new matrix is the identity. The builders below therefore set only the entries that differ,
    // and a plain {} passed as a transform leaves points where they are.
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The column counts in fours, so a translation, rows 0 to 2 of column 3, lies at entries 12,
    // 13 and 14.
    double& at(int row, int col) { return m[std::size_t(col * 4 + row)]; }
    double at(int row, int col) const { return m[std::size_t(col * 4 + row)]; }
};
// The right factor acts first, so a world transform is written from the root down: parent * child.
M4 operator*(const M4& a, const M4& b) {
    M4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(r, k) * b.at(k, c);
            out.at(r, c) = s;
        }
    return out;
}
// Takes the point with a fourth coordinate of 1, so translation counts. The bottom row is not
// read, which suits these matrices as it stays 0, 0, 0, 1.
V3 apply(const M4& a, V3 p) {
    return {a.at(0, 0) * p.x + a.at(0, 1) * p.y + a.at(0, 2) * p.z + a.at(0, 3),
            a.at(1, 0) * p.x + a.at(1, 1) * p.y + a.at(1, 2) * p.z + a.at(1, 3),
            a.at(2, 0) * p.x + a.at(2, 1) * p.y + a.at(2, 2) * p.z + a.at(2, 3)};
}
M4 translation(double x, double y, double z) {
    M4 t;
    t.at(0, 3) = x, t.at(1, 3) = y, t.at(2, 3) = z;
    return t;
}
M4 scale(double x, double y, double z) {
    M4 s;
    s.at(0, 0) = x, s.at(1, 1) = y, s.at(2, 2) = z;
    return s;
}
// A positive angle turns +Z towards +X: at 90 degrees the point (0, 0, 1) goes to (1, 0, 0).
M4 rotationY(double degrees) {
    const double a = degrees * kPi / 180;
    M4 r;
    r.at(0, 0) = std::cos(a), r.at(0, 2) = std::sin(a), r.at(2, 0) = -std::sin(a), r.at(2, 2) = std::cos(a);
    return r;
}
// Rotation and translation only.
M4 rigidInverse(const M4& a) {
    M4 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.at(r, c) = a.at(c, r);
    // The inverse translation is the old one turned by the transposed rotation and negated. It
    // reads the rotation already stored in out, so the loop above has to run first.
    for (int r = 0; r < 3; ++r) out.at(r, 3) = -(out.at(r, 0) * a.at(0, 3) + out.at(r, 1) * a.at(1, 3) + out.at(r, 2) * a.at(2, 3));
    return out;
}
// A camera or light at `eye` whose local -Z points at `target`.
M4 lookAt(V3 eye, V3 target) {
    // The z axis runs from the target back to the eye, since the view goes along -Z. The direction
    // must not be vertical: the cross product with the up vector would be zero and unit() would
    // divide by it.
    const V3 z = unit(eye - target), x = unit(cross({0, 1, 0}, z)), y = cross(z, x);
    M4 out;
    const V3 axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) out.at(0, c) = axes[c].x, out.at(1, c) = axes[c].y, out.at(2, c) = axes[c].z;
    out.at(0, 3) = eye.x, out.at(1, 3) = eye.y, out.at(2, 3) = eye.z;
    return out;
}
// The numbers are stored in the order the file wants, so they are written straight through without
// transposing.
QJsonArray matrixJson(const M4& a) {
    QJsonArray out;
    for (double v : a.m) out.append(v);
    return out;
}
// The unit quaternion (x, y, z, w) of a rigid matrix.
QJsonArray quaternionJson(const M4& a) {
    // Works only for a pure rotation in the upper 3 x 3; any scale would spoil the result. Each
    // branch first finds the component that is surely not small and divides by it, so no divisor
    // comes near zero.
    const double trace = a.at(0, 0) + a.at(1, 1) + a.at(2, 2);
    double q[4];
    if (trace > 0) {
        // Here s is 1 / (4w). For the identity the trace is 3, s is 0.25 and w comes out as 1.
        const double s = 0.5 / std::sqrt(trace + 1);
        q[3] = 0.25 / s, q[0] = (a.at(2, 1) - a.at(1, 2)) * s, q[1] = (a.at(0, 2) - a.at(2, 0)) * s, q[2] = (a.at(1, 0) - a.at(0, 1)) * s;
    } else if (a.at(0, 0) > a.at(1, 1) && a.at(0, 0) > a.at(2, 2)) {
        const double s = 2 * std::sqrt(1 + a.at(0, 0) - a.at(1, 1) - a.at(2, 2));
        q[3] = (a.at(2, 1) - a.at(1, 2)) / s, q[0] = 0.25 * s, q[1] = (a.at(0, 1) + a.at(1, 0)) / s, q[2] = (a.at(0, 2) + a.at(2, 0)) / s;
    } else if (a.at(1, 1) > a.at(2, 2)) {
        // A half turn about Y lands here: the diagonal is -1, 1, -1, so s is 4, y is 1 and w is 0.
        // The first branch would have divided by zero.
        const double s = 2 * std::sqrt(1 + a.at(1, 1) - a.at(0, 0) - a.at(2, 2));
        q[3] = (a.at(0, 2) - a.at(2, 0)) / s, q[0] = (a.at(0, 1) + a.at(1, 0)) / s, q[1] = 0.25 * s, q[2] = (a.at(1, 2) + a.at(2, 1)) / s;
    } else {
        const double s = 2 * std::sqrt(1 + a.at(2, 2) - a.at(0, 0) - a.at(1, 1));
        q[3] = (a.at(1, 0) - a.at(0, 1)) / s, q[0] = (a.at(0, 2) + a.at(2, 0)) / s, q[1] = (a.at(1, 2) + a.at(2, 1)) / s, q[2] = 0.25 * s;
    }
    return {q[0], q[1], q[2], q[3]};
}

// The twelve triangles of an axis-aligned cube, as corner lists.
std::vector<V3> cubeTriangles(double half) {
    const V3 c[8] = {{-half, -half, -half}, {half, -half, -half}, {half, half, -half}, {-half, half, -half},
                     {-half, -half, half},  {half, -half, half},  {half, half, half},  {-half, half, half}};
    // Each face lists its corners counter-clockwise as seen from outside, which glTF takes as the
    // front. The order has to be kept when a face is edited.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3}, {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
    std::vector<V3> out;
    // A face a, b, c, d becomes the triangles a, b, c and a, c, d, giving 36 points in all.
    // Corners are repeated, so the meshes need no indices.
    for (const auto& f : faces)
        for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(c[f[k]]);
    return out;
}

// A scene the test writes: meshes of world-space triangles, poses at the root.
struct FlatScene {
    // Each mesh adds one view and one accessor, so these lists grow in step and the entry added
    // last is the one to refer to. Vertex data piles up in bin in the same order.
    QJsonArray meshes, nodes, accessors, views, materials;
    QByteArray bin;
    // The mesh's index; a node shows it unless `node` is false.
    int addMesh(const QString& name, const std::vector<V3>& local, const M4& world, int material, bool node = true) {
        // The transform is applied in double precision and only the result is narrowed to float,
        // so the truth carries no rounding from composing the matrices.
        std::vector<float> p;
        for (const V3& v : local) {
            const V3 w = apply(world, v);
            p.insert(p.end(), {float(w.x), float(w.y), float(w.z)});
        }
        // The offset is the size of bin before this mesh is added, so the view must be written
        // before the append below. Each mesh takes a multiple of 12 bytes, which keeps the floats
        // aligned to four.
        views.append(QJsonObject{{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", qint64(p.size() * 4)}});
        bin.append(reinterpret_cast<const char*>(p.data()), qsizetype(p.size() * 4));
        accessors.append(QJsonObject{{"bufferView", views.size() - 1}, {"componentType", 5126}, {"count", qint64(local.size())}, {"type", "VEC3"}});
        const QJsonObject primitive{{"attributes", QJsonObject{{"POSITION", accessors.size() - 1}}}, {"material", material}};
        meshes.append(QJsonObject{{"name", name}, {"primitives", QJsonArray{primitive}}});
        // The hierarchy test and the many-node test pass false and place the mesh through nodes of
        // their own. A node added here as well would show it a second time.
        if (node) nodes.append(QJsonObject{{"name", name}, {"mesh", meshes.size() - 1}});
        return int(meshes.size()) - 1;
    }
    // Only the position and the rotation are written, so the pose must have no scale, as those
    // from lookAt() do.
    void addPose(const QJsonObject& node, const M4& world) {
        QJsonObject n = node;
        n["translation"] = QJsonArray{world.at(0, 3), world.at(1, 3), world.at(2, 3)};
        n["rotation"] = quaternionJson(world);
        nodes.append(n);
    }
    QByteArray glb(const QJsonObject& more = {}) const {
        QJsonObject json{{"asset", QJsonObject{{"version", "2.0"}}}, {"buffers", QJsonArray{QJsonObject{{"byteLength", bin.size()}}}},
                         {"bufferViews", views}, {"accessors", accessors}, {"meshes", meshes}, {"nodes", nodes},
                         {"materials", materials}, {"cameras", QJsonArray{camera()}}};
        json["extensions"] = QJsonObject{{"KHR_lights_punctual", QJsonObject{{"lights", QJsonArray{sun()}}}}};
        // Keys in `more` replace whole top-level entries and are not merged with them: an
        // "extensions" passed in would drop the sun. The tests use it to add "scenes" and "scene",
        // which a flat file does without.
        for (auto it = more.begin(); it != more.end(); ++it) json[it.key()] = it.value();
        return glbFile(json, bin);
    }
    static QJsonObject camera() {
        return {{"type", "perspective"}, {"perspective", QJsonObject{{"yfov", kYfov}, {"aspectRatio", 16.0 / 9.0}, {"znear", 0.01}}}};
    }
    static QJsonObject sun() { return {{"name", "Sun"}, {"type", "directional"}, {"intensity", 45000}}; }
};
// Both nodes point at entry 0, as a test file holds exactly one camera and one light. The pose is
// added by addPose() or as a "matrix".
const QJsonObject kCameraNode{{"name", "Camera"}, {"camera", 0}};
const QJsonObject kSunNode{{"name", "Sun"}, {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"light", 0}}}}}};

QJsonObject material(const QString& name, double r, double g, double b) {
    // The metallic factor is written out because glTF takes a missing one as 1, which would turn
    // the coloured cubes into metal.
    return {{"name", name}, {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", QJsonArray{r, g, b, 1}}, {"metallicFactor", 0}}}};
}

// Stills of several sessions, rendered side by side. Placement, not noise,
// is under test: one sample is enough.
std::vector<QImage> renderStills(const std::vector<QByteArray>& scenes) {
    // Two arguments select the other renderStills, so this is no call to itself. The tests rely on
    // the stills coming back in the order of the scenes.
    return renderStills(scenes, {"-VarnoStill", "-dpcvars=MoviePipeline.SpatialSampleLimit=1"});
}

// Where a world point shows in the still of the camera at `view`.
QPoint project(const M4& view, V3 p) {
    // Brings the point into camera space, where the view runs along -Z, so -c.z is its depth. The
    // point must lie in front of the camera, or the division flips or fails.
    const V3 c = apply(rigidInverse(view), p);
    const double t = std::tan(kYfov / 2);
    const double x = c.x / (-c.z * t * 16.0 / 9.0), y = c.y / (-c.z * t);
    // Maps -1 to 1 onto the width and the height, with y turned over because pixel rows count
    // downwards. A point on the view axis lands at (1920, 1080).
    return {int(std::lround((x + 1) / 2 * kWidth)), int(std::lround((1 - y) / 2 * kHeight))};
}

// The hue that rules the 9 x 9 pixels around a point: 0 red, 1 green, 2 blue.
int dominantChannel(const QImage& image, QPoint at) {
    // Needs four pixels of room on every side. Red wins only if it is above both others and green
    // only if it is above blue, so an even grey counts as blue.
    double sum[3] = {0, 0, 0};
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const QColor c = image.pixelColor(at.x() + dx, at.y() + dy);
            sum[0] += c.red(), sum[1] += c.green(), sum[2] += c.blue();
        }
    return sum[0] > sum[1] && sum[0] > sum[2] ? 0 : sum[1] > sum[2] ? 1 : 2;
}

// The share of pixels that differ by more than a few levels in some channel.
double differingShare(const QImage& a, const QImage& b) {
    // Both stills must have the same size, as b is read at the pixel positions of a. The limit of
    // 24 out of 255 lets small differences in shading and noise pass.
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 || std::abs(qBlue(p) - qBlue(q)) > 24)
                ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

// The marks are checked in the truth as well as in the scene. Two stills that both lack a mesh
// would be alike, and the comparison of pixels alone would let them through.
void expectSameStill(const QImage& scene, const QImage& truth, const std::vector<std::pair<V3, int>>& marks, const M4& view) {
    ASSERT_FALSE(scene.isNull());
    ASSERT_FALSE(truth.isNull());
    for (const auto& [point, hue] : marks) {
        const QPoint at = project(view, point);
        // The eight-pixel margin keeps the 9 x 9 patch of dominantChannel() inside the image.
        ASSERT_TRUE(QRect(8, 8, kWidth - 16, kHeight - 16).contains(at));
        EXPECT_EQ(dominantChannel(truth, at), hue) << at.x() << "," << at.y();
        EXPECT_EQ(dominantChannel(scene, at), hue) << at.x() << "," << at.y();
    }
    // Of the 8,294,400 pixels fewer than about 24,900 may differ. That leaves room for edges,
    // while a mesh out of its place changes more than its outline.
    EXPECT_LT(differingShare(scene, truth), 0.003);
}

struct Glb {
    QJsonObject json;
    QByteArray bin;
};
Glb readGlb(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    // The shortest file with two chunks has 12 bytes of header and twice 8 of chunk header.
    // Anything shorter gives an empty document.
    if (b.size() < 28) return {};
    // The JSON length stands at byte 12 and its text starts at 20. The second chunk header follows
    // the text, so the binary data starts at 28 plus that length.
    const quint32 jsonLength = qFromLittleEndian<quint32>(b.constData() + 12);
    const quint32 binLength = qFromLittleEndian<quint32>(b.constData() + 20 + jsonLength);
    return {QJsonDocument::fromJson(b.mid(20, jsonLength)).object(), b.mid(28 + jsonLength, binLength)};
}

// Assimp writes an OBJ as a root node over one node per object; the test
// places that root and its children by "matrix", adds a sun under it and a
// camera beside it.
TEST(ScenePlacement, AssimpSceneWithMatrixNodesAndCamera) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    QByteArray obj = "mtllib parts.mtl\n";
    // OBJ counts vertices from 1 and on through all objects, so this is never reset: Red takes 1
    // to 36 and Green starts at 37.
    int base = 1;
    for (const auto& [name, half] : {std::pair{"Red", 0.5}, std::pair{"Green", 0.4}}) {
        obj += QByteArray("o ") + name + "\n";
        const std::vector<V3> t = cubeTriangles(half);
        for (const V3& v : t) obj += QString("v %1 %2 %3\n").arg(v.x).arg(v.y).arg(v.z).toUtf8();
        obj += QByteArray("usemtl ") + name + "\n";
        for (std::size_t i = 0; i < t.size(); i += 3) obj += QString("f %1 %2 %3\n").arg(base + int(i)).arg(base + int(i) + 1).arg(base + int(i) + 2).toUtf8();
        base += int(t.size());
    }
    write(folder.filePath("parts.obj"), obj);
    write(folder.filePath("parts.mtl"), "newmtl Red\nKd 0.8 0.1 0.1\nnewmtl Green\nKd 0.1 0.7 0.1\n");
    QProcess assimp;
    assimp.start("assimp", {"export", folder.filePath("parts.obj"), folder.filePath("parts.glb"), "-fglb2"});
    ASSERT_TRUE(assimp.waitForFinished(60000));
    ASSERT_EQ(assimp.exitCode(), 0) << assimp.readAllStandardError().toStdString();
    Glb glb = readGlb(folder.filePath("parts.glb"));
    QJsonArray nodes = glb.json["nodes"].toArray();
    // The root is looked up through the scene, as nothing fixes its place among the nodes. The
    // loop below places two children, hence the check of their number.
    const int rootIndex = glb.json["scenes"].toArray()[0].toObject()["nodes"].toArray()[0].toInt();
    QJsonObject root = nodes[rootIndex].toObject();
    ASSERT_EQ(root["children"].toArray().size(), 2);

    // The quarter turn carries the children's z offsets over to x: the first stands at (2.2, 0.5,
    // -2) and the second at (-0.2, 0.4, -2). Ignoring the parent would leave both cubes in line
    // with the view instead of side by side.
    const M4 rootWorld = translation(1, 0, -2) * rotationY(90);
    const M4 local[2] = {translation(0, 0.5, 1.2), translation(0, 0.4, -1.2) * rotationY(30) * scale(1.2, 1.2, 1.2)};
    const M4 view = lookAt({1, 1.5, 4}, {1, 0.45, -2});
    const M4 light = lookAt({0, 0, 0}, {-0.3, -1, -0.6});
    root["matrix"] = matrixJson(rootWorld);
    QJsonArray children = root["children"].toArray();
    FlatScene flat;
    flat.materials = glb.json["materials"].toArray();
    const QJsonArray meshes = glb.json["meshes"].toArray();
    std::vector<std::pair<V3, int>> marks;
    for (int i = 0; i < 2; ++i) {
        QJsonObject child = nodes[children[i].toInt()].toObject();
        // The transforms go by the child's place in the list, but size and hue go by its name, so
        // the test holds whichever cube the exporter lists first.
        const QString name = child["name"].toString();
        child["matrix"] = matrixJson(local[i]);
        nodes[children[i].toInt()] = child;
        const M4 world = rootWorld * local[i];
        // The flat scene takes over the exported materials as they are, so the index must come
        // from the exported mesh and not from the loop.
        const int materialIndex = meshes[child["mesh"].toInt()].toObject()["primitives"].toArray()[0].toObject()["material"].toInt();
        flat.addMesh(name, cubeTriangles(name == "Red" ? 0.5 : 0.4), world, materialIndex);
        marks.emplace_back(apply(world, {0, 0, 0}), name == "Red" ? 0 : 1);
    }
    QJsonObject camera = kCameraNode, sun = kSunNode;
    camera["matrix"] = matrixJson(view);
    // The sun hangs under the root, so its own matrix first undoes the root's. Their product is
    // then the pose the flat scene gives its sun. The root has no scale, as rigidInverse()
    // requires.
    sun["matrix"] = matrixJson(rigidInverse(rootWorld) * light);
    nodes.append(camera);
    nodes.append(sun);
    // The sun was added last and becomes a child of the root, while the camera, one before it, is
    // listed as a second root of the scene below. Swapping the two appends would exchange them.
    children.append(nodes.size() - 1);
    root["children"] = children;
    // Qt's JSON getters return copies, so each changed object has to be stored back, from the
    // innermost outwards. The node list goes back only after the root has its new children.
    nodes[rootIndex] = root;
    glb.json["nodes"] = nodes;
    QJsonArray scenes = glb.json["scenes"].toArray();
    QJsonObject scene = scenes[0].toObject();
    scene["nodes"] = QJsonArray{rootIndex, nodes.size() - 2};
    scenes[0] = scene;
    glb.json["scenes"] = scenes;
    glb.json["cameras"] = QJsonArray{FlatScene::camera()};
    glb.json["extensions"] = QJsonObject{{"KHR_lights_punctual", QJsonObject{{"lights", QJsonArray{FlatScene::sun()}}}}};
    flat.addPose(kCameraNode, view);
    flat.addPose(kSunNode, light);

    const std::vector<QImage> stills = renderStills({glbFile(glb.json, glb.bin), flat.glb()});
    ASSERT_EQ(stills.size(), 2u);
    expectSameStill(stills[0], stills[1], marks, view);
}

// Three levels of translation, rotation and scale, a parent's uneven scale
// shearing its rotated children, a mirrored child, and a node that belongs
// only to the scene the file does not show.
TEST(ScenePlacement, ThreeLevelHierarchyOfTheChosenScene) {
    const M4 level[3] = {translation(0.5, 0, -2) * rotationY(30) * scale(2.5, 1, 1), translation(0.4, 0.3, 0) * rotationY(45),
                         translation(0, 0.2, 0.6)};
    const M4 mirrored = translation(0, 0, -0.8) * rotationY(20) * scale(-1, 1, 1);
    const M4 view = lookAt({0.8, 1.6, 3.5}, {0.8, 0.3, -2});
    const M4 light = lookAt({0, 0, 0}, {0.4, -1, -0.5});
    // A turn about Y has the quaternion (0, sin, 0, cos) of half the angle, hence 360 and not 180:
    // 30 degrees gives about 0.259 and 0.966.
    auto trs = [](const QString& name, QJsonArray t, double yDegrees, QJsonArray s) {
        const double a = yDegrees * kPi / 360;
        return QJsonObject{{"name", name}, {"translation", t}, {"rotation", QJsonArray{0, std::sin(a), 0, std::cos(a)}}, {"scale", s}};
    };
    const QJsonArray materials{material("Red", 0.8, 0.1, 0.1), material("Green", 0.1, 0.7, 0.1), material("Blue", 0.1, 0.1, 0.8)};
    FlatScene truth;
    truth.materials = materials;
    // The truth bakes the full product into the vertices. This is also the only way to write the
    // sheared cube flat, since translation, rotation and scale on a single node cannot express a
    // shear.
    truth.addMesh("Red", cubeTriangles(0.3), level[0] * level[1] * level[2], 0);
    truth.addMesh("Green", cubeTriangles(0.3), level[0] * level[1] * mirrored, 1);
    truth.addPose(kCameraNode, view);
    truth.addPose(kSunNode, light);

    FlatScene shown;
    shown.materials = materials;
    // These values repeat the matrices in level and mirrored, and the two must be changed
    // together.
    QJsonObject l1 = trs("Level1", {0.5, 0, -2}, 30, {2.5, 1, 1}), l2 = trs("Level2", {0.4, 0.3, 0}, 45, {1, 1, 1});
    QJsonObject l3 = trs("Level3", {0, 0.2, 0.6}, 0, {1, 1, 1}), m = trs("Mirrored", {0, 0, -0.8}, 20, {-1, 1, 1});
    // The children are indices into the list set below: Level1 is 0, Level2 is 1, Level3 is 2 and
    // Mirrored is 3.
    l1["children"] = QJsonArray{1};
    l2["children"] = QJsonArray{2, 3};
    // With an identity transform the vertices stay in the mesh's own space, so the nodes alone
    // have to place them.
    l3["mesh"] = shown.addMesh("Red", cubeTriangles(0.3), {}, 0, false);
    m["mesh"] = shown.addMesh("Green", cubeTriangles(0.3), {}, 1, false);
    // This assignment replaces the list, so it must come before the calls that append. Blocker,
    // camera and sun then take the places 4, 5 and 6 that the scene lists name.
    shown.nodes = {l1, l2, l3, m};
    // Between the camera and the scene, but only in scene 0.
    shown.addMesh("Blocker", cubeTriangles(1.5), translation(0.8, 0.5, 1), 2);
    shown.addPose(kCameraNode, view);
    shown.addPose(kSunNode, light);
    // Both scenes hold the camera and the sun, so showing the wrong one still gives a picture, but
    // with the blue cube in front of the marks.
    const QJsonObject scenes{{"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{4, 5, 6}}}, QJsonObject{{"nodes", QJsonArray{0, 5, 6}}}}},
                             {"scene", 1}};
    std::vector<std::pair<V3, int>> marks{{apply(level[0] * level[1] * level[2], {0, 0, 0}), 0},
                                          {apply(level[0] * level[1] * mirrored, {0, 0, 0}), 1}};
    const std::vector<QImage> stills = renderStills({shown.glb(scenes), truth.glb()});
    ASSERT_EQ(stills.size(), 2u);
    expectSameStill(stills[0], stills[1], marks, view);
}

// 200,000 nodes all showing one floor where it stands (a 2 MB file) render
// as the floor does alone.
TEST(ScenePlacement, TwoHundredThousandNodesOfOneFloor) {
    const std::vector<V3> floor{{-3, 0, -3}, {-3, 0, 3}, {3, 0, 3}, {-3, 0, -3}, {3, 0, 3}, {3, 0, -3}};
    const M4 view = lookAt({0, 2.5, 5}, {0, 0, 0});
    const M4 light = lookAt({0, 0, 0}, {0.3, -1, -0.4});
    FlatScene truth;
    // In this colour red is the strongest channel, which is why the mark at the end expects hue 0.
    // The copy below is taken once the material is set, so both scenes share it.
    truth.materials = QJsonArray{material("Oak", 0.7, 0.5, 0.3)};
    FlatScene shown = truth;
    truth.addMesh("Floor", floor, {}, 0);
    shown.addMesh("Floor", floor, {}, 0, false);
    // A node without a transform stands at the origin, so all the floors coincide. The mesh was
    // added without a node of its own to keep the number exact.
    for (int i = 0; i < 200000; ++i) shown.nodes.append(QJsonObject{{"mesh", 0}});
    for (FlatScene* scene : {&truth, &shown}) {
        scene->addPose(kCameraNode, view);
        scene->addPose(kSunNode, light);
    }
    const std::vector<QImage> stills = renderStills({shown.glb(), truth.glb()});
    ASSERT_EQ(stills.size(), 2u);
    // The mark is the point the camera looks at, so it falls in the middle of the still.
    expectSameStill(stills[0], stills[1], {{{0, 0, 0}, 0}}, view);
}

}  // namespace
