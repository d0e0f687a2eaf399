// Stills of scenes another program wrote: OBJ boxes and glTF panels converted
// by Assimp, with a camera and a sun added to their glTF by hand, keep their
// materials' own base colours and embedded base-colour, normal and
// metal-roughness textures.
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
#include <functional>

namespace {

// Two 2 m boxes standing side by side, one brown and one grey; glTF and OBJ
// share Y up.
const char* kBoxesObj = R"(mtllib boxes.mtl
o Brown
v -3 0 -1
v -1 0 -1
v -1 0 1
v -3 0 1
v -3 2 -1
v -1 2 -1
v -1 2 1
v -3 2 1
usemtl Brown
f 1 2 3 4
f 5 8 7 6
f 1 5 6 2
f 2 6 7 3
f 3 7 8 4
f 4 8 5 1
o Grey
v 1 0 -1
v 3 0 -1
v 3 0 1
v 1 0 1
v 1 2 -1
v 3 2 -1
v 3 2 1
v 1 2 1
usemtl Grey
f 9 10 11 12
f 13 16 15 14
f 9 13 14 10
f 10 14 15 11
f 11 15 16 12
f 12 16 13 9
)";
const double kBrown[3] = {0.45, 0.25, 0.10};

void save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct Glb {
    QJsonObject json;
    QByteArray bin;
};

Glb readGlb(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    const quint32 length = qFromLittleEndian<quint32>(b.constData() + 12);
    Glb out;
    out.json = QJsonDocument::fromJson(b.mid(20, length)).object();
    if (b.size() >= qsizetype(28 + length))
        out.bin = b.mid(28 + length, qFromLittleEndian<quint32>(b.constData() + 20 + length));
    return out;
}

double linear(double srgb)
{
    const double c = srgb / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Mean linear colour of the middle of a face, seen from a camera at `eye`
// looking at `target` with a vertical field of view of 0.7 rad in a 16:9 frame.
struct Face {
    double centre[3], u[3], v[3];
};

std::array<double, 3> meanLinear(const QImage& image, const double eye[3], const double target[3], const Face& face)
{
    double f[3], r[3], up[3];
    for (int k = 0; k < 3; ++k) f[k] = target[k] - eye[k];
    const double fl = std::hypot(f[0], f[1], f[2]);
    for (double& x : f) x /= fl;
    r[0] = -f[2], r[1] = 0, r[2] = f[0];  // forward x (0, 1, 0)
    const double rl = std::hypot(r[0], r[2]);
    r[0] /= rl, r[2] /= rl;
    up[0] = r[1] * f[2] - r[2] * f[1], up[1] = r[2] * f[0] - r[0] * f[2], up[2] = r[0] * f[1] - r[1] * f[0];
    const double t = std::tan(0.35);
    std::array<double, 3> sum{};
    int n = 0;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            const double a = -0.7 + 1.4 * (i + 0.5) / 12, b = -0.7 + 1.4 * (j + 0.5) / 12;
            double d[3];
            for (int k = 0; k < 3; ++k) d[k] = face.centre[k] + a * face.u[k] + b * face.v[k] - eye[k];
            const double depth = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
            const double x = (d[0] * r[0] + d[1] * r[1] + d[2] * r[2]) / (depth * t * 16.0 / 9.0);
            const double y = (d[0] * up[0] + d[1] * up[1] + d[2] * up[2]) / (depth * t);
            const int px = int((x + 1) * 0.5 * image.width()), py = int((1 - y) * 0.5 * image.height());
            for (int dy = -4; dy < 4; ++dy)
                for (int dx = -4; dx < 4; ++dx) {
                    const QColor c = image.pixelColor(px + dx, py + dy);
                    sum[0] += linear(c.red()), sum[1] += linear(c.green()), sum[2] += linear(c.blue());
                    ++n;
                }
        }
    for (double& x : sum) x /= n;
    return sum;
}

const double kEye[3] = {0, 3, 8}, kTarget[3] = {0, 1, 0};

// Adds to the glTF that Assimp wrote a camera 8 m in front of the scene and
// 3 m up looking at (0, 1, 0), and a sun from above and behind it, leaving
// Assimp's own nodes as they are; then renders its 4K still.
QImage stillOfAssimpScene(const QDir& folder, const QString& glbName)
{
    Glb glb = readGlb(folder.filePath(glbName));
    EXPECT_FALSE(glb.json["materials"].toArray().isEmpty());
    const double* eye = kEye;  // the camera's place
    QJsonArray nodes = glb.json["nodes"].toArray();
    const double pitch = std::atan2(2.0, 8.0);
    nodes.append(QJsonObject{{"name", "Camera"}, {"camera", 0}, {"translation", QJsonArray{eye[0], eye[1], eye[2]}},
                             {"rotation", QJsonArray{-std::sin(pitch / 2), 0, 0, std::cos(pitch / 2)}}});
    const double sun = 50.0 * M_PI / 180.0;
    nodes.append(QJsonObject{{"name", "Sun"}, {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"light", 0}}}}},
                             {"rotation", QJsonArray{-std::sin(sun / 2), 0, 0, std::cos(sun / 2)}}});
    glb.json["nodes"] = nodes;
    QJsonArray scenes = glb.json["scenes"].toArray();
    QJsonObject scene = scenes[0].toObject();
    QJsonArray roots = scene["nodes"].toArray();
    roots.append(nodes.size() - 2);
    roots.append(nodes.size() - 1);
    scene["nodes"] = roots;
    scenes[0] = scene;
    glb.json["scenes"] = scenes;
    glb.json["cameras"] = QJsonArray{QJsonObject{
        {"type", "perspective"}, {"perspective", QJsonObject{{"yfov", 0.7}, {"aspectRatio", 1.7777777777777777}, {"znear", 0.01}}}}};
    glb.json["extensions"] = QJsonObject{{"KHR_lights_punctual",
                                          QJsonObject{{"lights", QJsonArray{QJsonObject{{"type", "directional"}, {"intensity", 45000}}}}}}};
    QJsonArray used = glb.json["extensionsUsed"].toArray();
    used.append("KHR_lights_punctual");
    glb.json["extensionsUsed"] = used;
    save(folder.filePath("scene.glb"), glbFile(glb.json, glb.bin));

    QProcess renderer;
    renderer.start(kRenderer, {"-VarnoSession=" + folder.path(), "-VarnoStill", "-dpcvars=MoviePipeline.SpatialSampleLimit=1"});
    EXPECT_TRUE(renderer.waitForFinished(kRendererWaitMs));
    EXPECT_EQ(renderer.exitCode(), 0);
    return QImage(folder.filePath("still.png"));
}

QString assimpToGlb(const QDir& folder, const QStringList& extra = {})
{
    QProcess assimp;
    assimp.start("assimp", QStringList{"export", folder.filePath("boxes.obj"), folder.filePath("boxes.glb"), "-fglb2"} + extra);
    EXPECT_TRUE(assimp.waitForFinished(60000));
    EXPECT_EQ(assimp.exitCode(), 0) << assimp.readAll().toStdString();
    return "boxes.glb";
}

TEST(ForeignSceneStill, AssimpBoxKeepsItsBrownMaterial)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    save(folder.filePath("boxes.obj"), kBoxesObj);
    save(folder.filePath("boxes.mtl"), QString("newmtl Brown\nKd %1 %2 %3\nKs 0 0 0\nnewmtl Grey\nKd 0.5 0.5 0.5\nKs 0 0 0\n")
                                           .arg(kBrown[0]).arg(kBrown[1]).arg(kBrown[2]).toUtf8());
    const QImage still = stillOfAssimpScene(folder, assimpToGlb(folder));
    const double* eye = kEye;
    const double* target = kTarget;

    ASSERT_EQ(still.size(), QSize(3840, 2160));

    // Each face of the brown box against the same face of the grey one under
    // the same light: divided channel by channel, the light's colour drops out,
    // and the gloss both share only adds the same to every channel, which
    // leaves the hue of the brown material's own base colour.
    const Face faces[][2] = {{{{-2, 1, 1}, {1, 0, 0}, {0, 1, 0}}, {{2, 1, 1}, {1, 0, 0}, {0, 1, 0}}},
                             {{{-2, 2, 0}, {1, 0, 0}, {0, 0, 1}}, {{2, 2, 0}, {1, 0, 0}, {0, 0, 1}}}};
    const double expectedHue = 60.0 * (kBrown[1] - kBrown[2]) / (kBrown[0] - kBrown[2]);
    for (const auto& pair : faces) {
        const std::array<double, 3> brown = meanLinear(still, eye, target, pair[0]);
        const std::array<double, 3> grey = meanLinear(still, eye, target, pair[1]);
        SCOPED_TRACE(QString("brown (%1, %2, %3), grey (%4, %5, %6)")
                         .arg(brown[0]).arg(brown[1]).arg(brown[2]).arg(grey[0]).arg(grey[1]).arg(grey[2])
                         .toStdString());
        // Lit, not white.
        EXPECT_GT(grey[1], 0.05);
        EXPECT_LT(grey[1], 0.8);
        const double q[3] = {brown[0] / grey[0], brown[1] / grey[1], brown[2] / grey[2]};
        ASSERT_TRUE(q[0] > q[1] && q[1] > q[2]);
        EXPECT_NEAR(60.0 * (q[1] - q[2]) / (q[0] - q[2]), expectedHue, 4.0);
        EXPECT_GT((q[0] - q[2]) / q[0], 0.5) << "the brown box comes out grey";
    }
}

// A box of an OBJ material whose diffuse map is red on its left half and blue
// on its right, converted by Assimp with the image embedded: the still shows
// the image's colours where the texture coordinates put them.
TEST(ForeignSceneStill, AssimpBoxShowsItsEmbeddedTexture)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    save(folder.filePath("boxes.obj"), R"(mtllib boxes.mtl
o Painted
v -2 0 -1
v 2 0 -1
v 2 2 -1
v -2 2 -1
v -2 0 1
v 2 0 1
v 2 2 1
v -2 2 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
usemtl Painted
f 5/1 6/2 7/3 8/4
f 2/1 1/2 4/3 3/4
f 1/1 5/2 8/3 4/4
f 6/1 2/2 3/3 7/4
f 8/1 7/2 3/3 4/4
f 1/1 2/2 6/3 5/4
)");
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) image.setPixelColor(x, y, x < 4 ? QColor(200, 30, 20) : QColor(20, 40, 200));
    ASSERT_TRUE(image.save(folder.filePath("paint.png")));
    save(folder.filePath("boxes.mtl"), "newmtl Painted\nKd 1 1 1\nKs 0 0 0\nmap_Kd paint.png\n");
    const QString glbName = assimpToGlb(folder, {"-embtex"});
    ASSERT_FALSE(readGlb(folder.filePath(glbName)).json["images"].toArray().isEmpty()) << "Assimp did not embed the image";
    // Only what the file holds reaches the renderer.
    ASSERT_TRUE(QFile::remove(folder.filePath("paint.png")));
    const QImage still = stillOfAssimpScene(folder, glbName);
    ASSERT_EQ(still.size(), QSize(3840, 2160));

    // The front face, u running from 0 at x = -2 to 1 at x = 2.
    const Face left{{-1, 1, 1}, {0.5, 0, 0}, {0, 0.5, 0}}, right{{1, 1, 1}, {0.5, 0, 0}, {0, 0.5, 0}};
    const std::array<double, 3> red = meanLinear(still, kEye, kTarget, left);
    const std::array<double, 3> blue = meanLinear(still, kEye, kTarget, right);
    SCOPED_TRACE(QString("left (%1, %2, %3), right (%4, %5, %6)")
                     .arg(red[0]).arg(red[1]).arg(red[2]).arg(blue[0]).arg(blue[1]).arg(blue[2]).toStdString());
    EXPECT_GT(red[0], 3 * red[2]);
    EXPECT_GT(red[0], 0.02);
    EXPECT_GT(blue[2], 3 * blue[0]);
    EXPECT_GT(blue[2], 0.02);
}

// Two upright 2 m panels facing the camera, written as glTF with their images
// beside the file and converted by Assimp, which embeds them. The left one's
// normal map tilts its upper half towards the sky and its lower half towards
// the ground; the right one's metal-roughness map makes it smooth, its left
// half plastic and its right half metal. Under a sun from above and in front,
// the upper half of the left panel is the brighter, and the plastic half of
// the right one, lit through its diffuse colour, is brighter than the metal
// half, which only mirrors the sky.
TEST(ForeignSceneStill, AssimpPanelsShowTheirNormalAndMetalRoughnessMaps)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    auto picture = [&](const QString& name, const std::function<QColor(int, int)>& colour) {
        QImage image(16, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) image.setPixelColor(x, y, colour(x, y));
        ASSERT_TRUE(image.save(folder.filePath(name)));
    };
    // glTF's normal maps run green up the picture, which is up the panel here.
    const double tilt = 0.35, flat = std::sqrt(1 - tilt * tilt);
    const int up = int(std::lround((0.5 + 0.5 * tilt) * 255)), down = 255 - up, blue = int(std::lround((0.5 + 0.5 * flat) * 255));
    picture("white.png", [](int, int) { return QColor(200, 200, 200); });
    picture("normal.png", [&](int, int y) { return QColor(128, y < 8 ? up : down, blue); });
    picture("metal.png", [](int x, int) { return QColor(0, 51, x < 8 ? 0 : 255); });

    // Each panel a mesh of its own: upper left, lower left, lower right and
    // upper right corners, texture (0, 0) at the upper left.
    QByteArray bin;
    QJsonArray views, accessors, meshes;
    auto add = [&](const std::vector<float>& data, int components) {
        views.append(QJsonObject{{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", qint64(data.size() * 4)}});
        bin.append(reinterpret_cast<const char*>(data.data()), qsizetype(data.size() * 4));
        accessors.append(QJsonObject{{"bufferView", views.size() - 1}, {"componentType", 5126},
                                     {"count", qint64(data.size()) / components}, {"type", components == 2 ? "VEC2" : "VEC3"}});
        return int(accessors.size()) - 1;
    };
    for (const float x0 : {-3.0f, 1.0f}) {
        const float corner[4][4] = {{x0, 2, 0, 0}, {x0, 0, 0, 1}, {x0 + 2, 0, 1, 1}, {x0 + 2, 2, 1, 0}};
        std::vector<float> p, n, uv;
        for (int k : {0, 1, 2, 0, 2, 3}) {
            p.insert(p.end(), {corner[k][0], corner[k][1], 1.0f});
            n.insert(n.end(), {0.0f, 0.0f, 1.0f});
            uv.insert(uv.end(), {corner[k][2], corner[k][3]});
        }
        const int position = add(p, 3);
        QJsonObject accessor = accessors[position].toObject();
        accessor["min"] = QJsonArray{x0, 0, 1};
        accessor["max"] = QJsonArray{x0 + 2, 2, 1};
        accessors[position] = accessor;
        const QJsonObject attributes{{"POSITION", position}, {"NORMAL", add(n, 3)}, {"TEXCOORD_0", add(uv, 2)}};
        meshes.append(QJsonObject{{"primitives", QJsonArray{QJsonObject{{"attributes", attributes}, {"material", meshes.size()}}}}});
    }
    save(folder.filePath("panels.bin"), bin);
    const QJsonObject gltf{
        {"asset", QJsonObject{{"version", "2.0"}}},
        {"buffers", QJsonArray{QJsonObject{{"byteLength", bin.size()}, {"uri", "panels.bin"}}}},
        {"bufferViews", views},
        {"accessors", accessors},
        {"images", QJsonArray{QJsonObject{{"uri", "white.png"}}, QJsonObject{{"uri", "normal.png"}}, QJsonObject{{"uri", "metal.png"}}}},
        {"textures", QJsonArray{QJsonObject{{"source", 0}}, QJsonObject{{"source", 1}}, QJsonObject{{"source", 2}}}},
        {"materials", QJsonArray{QJsonObject{{"name", "Tilted"},
                                             {"pbrMetallicRoughness", QJsonObject{{"baseColorTexture", QJsonObject{{"index", 0}}},
                                                                                  {"metallicFactor", 0}}},
                                             {"normalTexture", QJsonObject{{"index", 1}}}},
                                 QJsonObject{{"name", "Brushed"},
                                             {"pbrMetallicRoughness", QJsonObject{{"baseColorTexture", QJsonObject{{"index", 0}}},
                                                                                  {"metallicRoughnessTexture", QJsonObject{{"index", 2}}}}}}}},
        {"meshes", meshes},
        {"nodes", QJsonArray{QJsonObject{{"name", "Tilted"}, {"mesh", 0}}, QJsonObject{{"name", "Brushed"}, {"mesh", 1}}}},
        {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0, 1}}}}},
        {"scene", 0},
    };
    save(folder.filePath("panels.gltf"), QJsonDocument(gltf).toJson());
    QProcess assimp;
    assimp.start("assimp", {"export", folder.filePath("panels.gltf"), folder.filePath("panels.glb"), "-fglb2", "-embtex"});
    ASSERT_TRUE(assimp.waitForFinished(60000));
    ASSERT_EQ(assimp.exitCode(), 0) << assimp.readAll().toStdString();
    const QJsonArray written = readGlb(folder.filePath("panels.glb")).json["materials"].toArray();
    ASSERT_TRUE(written[0].toObject().contains("normalTexture"));
    ASSERT_TRUE(written[1].toObject()["pbrMetallicRoughness"].toObject().contains("metallicRoughnessTexture"));
    // Only what the file holds reaches the renderer.
    for (const char* name : {"white.png", "normal.png", "metal.png", "panels.bin"})
        ASSERT_TRUE(QFile::remove(folder.filePath(name)));
    const QImage still = stillOfAssimpScene(folder, "panels.glb");
    ASSERT_EQ(still.size(), QSize(3840, 2160));

    auto brightness = [&](const std::array<double, 3>& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; };
    const Face upper{{-2, 1.5, 1}, {0.8, 0, 0}, {0, 0.4, 0}}, lower{{-2, 0.5, 1}, {0.8, 0, 0}, {0, 0.4, 0}};
    const double towardsSky = brightness(meanLinear(still, kEye, kTarget, upper));
    const double towardsGround = brightness(meanLinear(still, kEye, kTarget, lower));
    EXPECT_GT(towardsSky, 1.2 * towardsGround) << towardsSky << " against " << towardsGround;
    const Face plasticHalf{{1.5, 1, 1}, {0.4, 0, 0}, {0, 0.8, 0}}, metalHalf{{2.5, 1, 1}, {0.4, 0, 0}, {0, 0.8, 0}};
    const double plastic = brightness(meanLinear(still, kEye, kTarget, plasticHalf));
    const double metal = brightness(meanLinear(still, kEye, kTarget, metalHalf));
    EXPECT_GT(plastic, 1.5 * metal) << plastic << " against " << metal;
}

} // namespace
