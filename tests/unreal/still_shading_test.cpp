// Stills of scenes the test writes, rendered by the renderer program: what
// the tracer draws of large surfaces, of material factors past glTF's ranges
// and of the detail layer, and what the camera's bloom and local exposure do
// to the picture.
#include "glb_file.h"
#include "renderer_run.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A rotation by `degrees` about a unit axis, as glTF's (x, y, z, w).
QJsonArray turn(double x, double y, double z, double degrees) {
    const double h = degrees * kPi / 360.0;
    return {x * std::sin(h), y * std::sin(h), z * std::sin(h), std::cos(h)};
}
// Turned about the vertical by `yaw`, then tipped down by `pitch`.
QJsonArray heading(double yaw, double pitch) {
    const double a = yaw * kPi / 360.0, b = -pitch * kPi / 360.0;
    const double y[4] = {0, std::sin(a), 0, std::cos(a)}, x[4] = {std::sin(b), 0, 0, std::cos(b)};
    return {y[3] * x[0] + y[0] * x[3] + y[1] * x[2] - y[2] * x[1], y[3] * x[1] - y[0] * x[2] + y[1] * x[3] + y[2] * x[0],
            y[3] * x[2] + y[0] * x[1] - y[1] * x[0] + y[2] * x[3], y[3] * x[3] - y[0] * x[0] - y[1] * x[1] - y[2] * x[2]};
}

// A scene of triangle meshes in glTF metres, a perspective camera (vertical
// angle 1 rad), a sun and lamps, as the desktop writes one.
struct SceneFile {
    QJsonArray meshes, nodes, accessors, views, materials, lights;
    QByteArray bin;
    QJsonObject configuration{{"sunElevation", 40}};

    int view(const std::vector<float>& floats) {
        views.append(QJsonObject{{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", qint64(floats.size() * 4)}});
        bin.append(reinterpret_cast<const char*>(floats.data()), qsizetype(floats.size() * 4));
        return int(views.size()) - 1;
    }
    void addMesh(const QString& name, const std::vector<float>& positions, int material, const std::vector<float>& uvs = {}) {
        accessors.append(QJsonObject{{"bufferView", view(positions)}, {"componentType", 5126},
                                     {"count", qint64(positions.size() / 3)}, {"type", "VEC3"}});
        QJsonObject attributes{{"POSITION", accessors.size() - 1}};
        if (!uvs.empty()) {
            accessors.append(QJsonObject{{"bufferView", view(uvs)}, {"componentType", 5126},
                                         {"count", qint64(uvs.size() / 2)}, {"type", "VEC2"}});
            attributes["TEXCOORD_0"] = accessors.size() - 1;
        }
        const QJsonObject primitive{{"attributes", attributes}, {"material", material}};
        meshes.append(QJsonObject{{"name", name}, {"primitives", QJsonArray{primitive}}});
        nodes.append(QJsonObject{{"name", name}, {"mesh", meshes.size() - 1}});
    }
    void addCamera(const QJsonArray& translation, const QJsonArray& rotation) {
        nodes.append(QJsonObject{{"name", "Varno Active View"}, {"camera", 0}, {"translation", translation}, {"rotation", rotation}});
    }
    void addSun(const QJsonArray& rotation) {
        lights.append(QJsonObject{{"name", "Varno Sun"}, {"type", "directional"}, {"intensity", 45000},
                                  {"extras", QJsonObject{{"angularRadius", 0.27}}}});
        nodes.append(QJsonObject{{"name", "Varno Sun"},
                                 {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"light", lights.size() - 1}}}}},
                                 {"rotation", rotation}});
    }
    // A point lamp of `candela`.
    void addLamp(const QJsonArray& translation, double candela) {
        const QString name = QString("Varno Light %1").arg(lights.size());
        lights.append(QJsonObject{{"name", name}, {"type", "point"}, {"intensity", candela}, {"range", 20}});
        nodes.append(QJsonObject{{"name", name},
                                 {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"light", lights.size() - 1}}}}},
                                 {"translation", translation}});
    }
    QByteArray glb() const {
        QJsonObject json{{"asset", QJsonObject{{"version", "2.0"}}},
                         {"buffers", QJsonArray{QJsonObject{{"byteLength", bin.size()}}}},
                         {"bufferViews", views}, {"accessors", accessors}, {"meshes", meshes}, {"nodes", nodes},
                         {"materials", materials},
                         {"cameras", QJsonArray{QJsonObject{{"type", "perspective"},
                                                            {"perspective", QJsonObject{{"yfov", 1.0}, {"aspectRatio", 16.0 / 9.0},
                                                                                        {"znear", 0.01}}}}}},
                         {"extras", QJsonObject{{"source", "varno"}, {"sourceUnits", "mm"}, {"renderConfiguration", configuration}}}};
        json["extensions"] = QJsonObject{{"KHR_lights_punctual", QJsonObject{{"lights", lights}}}};
        return glbFile(json, bin);
    }
};

// Two triangles of a level square `half` metres either way at height `y`.
std::vector<float> level(double half, double y) {
    const float h = float(half), v = float(y);
    return {-h, v, -h, -h, v, h, h, v, h, -h, v, -h, h, v, h, h, v, -h};
}

// The six faces of a box of half size `half` standing on the ground at (x, z).
std::vector<float> box(double x, double z, double half) {
    std::vector<float> p;
    const float a = float(half), cx = float(x), cz = float(z);
    const float c[8][3] = {{cx - a, 0, cz - a}, {cx + a, 0, cz - a}, {cx + a, 2 * a, cz - a}, {cx - a, 2 * a, cz - a},
                           {cx - a, 0, cz + a}, {cx + a, 0, cz + a}, {cx + a, 2 * a, cz + a}, {cx - a, 2 * a, cz + a}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3}, {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
    for (const auto& f : faces)
        for (int k : {0, 1, 2, 0, 2, 3}) p.insert(p.end(), {c[f[k]][0], c[f[k]][1], c[f[k]][2]});
    return p;
}

QJsonObject plainMaterial(const QString& name, const QJsonArray& base, const QJsonObject& more = {}) {
    QJsonObject m{{"name", name}, {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", base}, {"metallicFactor", 0},
                                                                       {"roughnessFactor", 0.7}}}};
    for (auto it = more.begin(); it != more.end(); ++it) m[it.key()] = it.value();
    return m;
}

// Path-traced 4K stills of several scene files at `samples` a pixel, rendered side by side.
std::vector<QImage> stills(const std::vector<QByteArray>& scenes, int samples) {
    return renderStills(scenes, {"-VarnoStill", "-VarnoPathTraced", QString("-dpcvars=MoviePipeline.SpatialSampleLimit=%1").arg(samples)});
}

double luminance(QRgb p) { return 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p); }

// Mean luminance of a rectangle of pixels.
double meanLuminance(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) sum += luminance(image.pixel(x, y));
    return sum / (double(area.width()) * area.height());
}

// The share of the pixels of `area` darker than 90 % of the mean of the 31 x
// 31 pixels around them.
double darkDotShare(const QImage& image, const QRect& area) {
    const int w = image.width(), h = image.height();
    std::vector<double> sums(std::size_t(w + 1) * (h + 1), 0.0);
    auto at = [&](int x, int y) -> double& { return sums[std::size_t(y) * (w + 1) + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) at(x + 1, y + 1) = luminance(image.pixel(x, y)) + at(x, y + 1) + at(x + 1, y) - at(x, y);
    qint64 dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int x0 = std::max(x - 15, 0), x1 = std::min(x + 16, w), y0 = std::max(y - 15, 0), y1 = std::min(y + 16, h);
            const double mean = (at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0)) / (double(x1 - x0) * (y1 - y0));
            if (luminance(image.pixel(x, y)) < 0.9 * mean) ++dark;
        }
    return double(dark) / (double(area.width()) * area.height());
}

// A 60 m floor 1.5 m below the origin, seen from 15 m up under a low sun
// with no sky: the sun lights every point of it alike, so no pixel of its
// middle may fall dark. Shadow rays that set out inside the rounding of the
// hit test on so large a triangle met that triangle again, in rows of dots.
TEST(StillShading, LargeFloorUnderALowSunHasNoSelfShadowDots) {
    SceneFile scene;
    scene.materials = {plainMaterial("VarnoMaterial_0 Floor", {0.5, 0.5, 0.5, 1})};
    scene.addMesh("Floor", level(30, -1.5), 0);
    scene.addCamera({14, 15, 9}, turn(1, 0, 0, -43));
    scene.addSun(heading(254, 27));
    scene.configuration["ambient"] = 0;
    const std::vector<QImage> images = stills({scene.glb()}, 8);
    ASSERT_EQ(images.size(), 1u);
    const QImage& image = images[0];
    // Inside the floor's outline in this view.
    const QRect floor(120, 900, 2400, 1200);
    EXPECT_GT(meanLuminance(image, floor), 60.0) << "the sun lights the floor";
    EXPECT_LT(darkDotShare(image, floor), 1e-4);
}

// Where a point of the scene (glTF metres) shows in a still of a camera at
// `eye`, unturned (looking along -z), with the scene's vertical angle of 1 rad.
QPoint project(const double eye[3], double x, double y, double z) {
    const double t = std::tan(0.5), depth = eye[2] - z;
    return {int(std::lround((1 + (x - eye[0]) / (depth * t * 16.0 / 9.0)) / 2 * 3840)),
            int(std::lround((1 - (y - eye[1]) / (depth * t)) / 2 * 2160))};
}

// Base colours and clearcoats far past glTF's ranges, in the desktop's
// materials and in a foreign one, are drawn as the largest the ranges allow:
// each box looks as it does with factors of 1, where a factor beyond single
// precision used to turn it black.
TEST(StillShading, FactorsPastTheirGltfRangesAreHeldToThem) {
    auto scene = [](double factor) {
        SceneFile s;
        const QJsonArray base{factor, factor, factor, 1};
        s.materials = {plainMaterial("VarnoMaterial_0 Floor", {0.4, 0.4, 0.4, 1}),
                       plainMaterial("VarnoMaterial_1 Paint", base),
                       plainMaterial("Paint from elsewhere", base),
                       plainMaterial("VarnoMaterial_3 Lacquer", {0.3, 0.2, 0.1, 1},
                                     {{"extensions", QJsonObject{{"KHR_materials_clearcoat", QJsonObject{{"clearcoatFactor", factor}}}}}})};
        s.addMesh("Floor", level(6, 0), 0);
        s.addMesh("Desktop paint", box(-1.6, 0, 0.5), 1);
        s.addMesh("Foreign paint", box(0, 0, 0.5), 2);
        s.addMesh("Lacquer", box(1.6, 0, 0.5), 3);
        s.addCamera({0, 0.5, 5}, {0, 0, 0, 1});
        s.addSun(heading(200, 50));
        return s.glb();
    };
    const std::vector<QImage> images = stills({scene(1e308), scene(1.0)}, 1);
    ASSERT_EQ(images.size(), 2u);
    const double eye[3] = {0, 0.5, 5};
    for (const double x : {-1.6, 0.0, 1.6}) {
        SCOPED_TRACE(x);
        const QPoint front = project(eye, x, 0.5, 0.5);
        const QRect face(front - QPoint(60, 60), QSize(120, 120));
        const double extreme = meanLuminance(images[0], face), one = meanLuminance(images[1], face);
        EXPECT_GT(one, 40.0);
        EXPECT_NEAR(extreme, one, 0.02 * one);
    }
}

// A desktop wood material with a bump of a millimetre takes the wood detail
// layer: its grain shows across a panel, where the same material without a
// bump lies even.
TEST(StillShading, DetailMapShowsTheGrainOfABumpedMaterial) {
    SceneFile scene;
    auto wood = [](int index, double bump) {
        return plainMaterial(QString("VarnoMaterial_%1 Oak").arg(index), {0.6, 0.45, 0.3, 1},
                             {{"extras", QJsonObject{{"category", "木材"}, {"bump", bump}, {"width", 1000}, {"height", 1000}}}});
    };
    scene.materials = {plainMaterial("VarnoMaterial_0 Floor", {0.4, 0.4, 0.4, 1}), wood(1, 0), wood(2, 1)};
    scene.addMesh("Floor", level(6, 0), 0);
    // Upright panels a metre square facing the camera, texture (0, 0) at the upper left.
    for (const float x : {-1.2f, 0.2f}) {
        const std::vector<float> corners{x, 1.5f, 0, x, 0.5f, 0, x + 1, 0.5f, 0, x, 1.5f, 0, x + 1, 0.5f, 0, x + 1, 1.5f, 0};
        scene.addMesh(x < 0 ? "Plain" : "Bumped", corners, x < 0 ? 1 : 2, {0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0});
    }
    scene.addCamera({0, 1, 3}, {0, 0, 0, 1});
    // From behind the camera's shoulder and low, so that the relief casts its shading.
    scene.addSun(heading(50, 25));
    const std::vector<QImage> images = stills({scene.glb()}, 8);
    ASSERT_EQ(images.size(), 1u);
    const double eye[3] = {0, 1, 3};
    auto spread = [&](double x) {
        const QPoint centre = project(eye, x, 1.0, 0.0);
        const QRect face(centre - QPoint(250, 250), QSize(500, 500));
        double sum = 0, squares = 0;
        for (int y = face.top(); y <= face.bottom(); ++y)
            for (int px = face.left(); px <= face.right(); ++px) {
                const double l = luminance(images[0].pixel(px, y));
                sum += l, squares += l * l;
            }
        const double n = double(face.width()) * face.height(), mean = sum / n;
        return std::sqrt(std::max(squares / n - mean * mean, 0.0));
    };
    const double plain = spread(-0.7), bumped = spread(0.7);
    EXPECT_GT(bumped, 3.0 * plain + 1.0) << "bumped " << bumped << ", plain " << plain;
}

// An upright rectangle facing the camera (+z) at depth z, from (x0, y0) to (x1, y1).
std::vector<float> upright(double x0, double y0, double x1, double y1, double z) {
    const float a = float(x0), b = float(y0), c = float(x1), d = float(y1), e = float(z);
    return {a, d, e, a, b, e, c, b, e, a, d, e, c, b, e, c, d, e};
}

// A material that reflects nothing: black metal.
QJsonObject blackMaterial(const QString& name) {
    return {{"name", name}, {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", QJsonArray{0, 0, 0, 1}}, {"metallicFactor", 1},
                                                                 {"roughnessFactor", 1}}}};
}

// Mean luminance of the pixels from `inner` to `outer` pixels outside a rectangle.
double ringLuminance(const QImage& image, const QRect& r, int inner, int outer) {
    double sum = 0;
    qint64 n = 0;
    const QRect out = r.adjusted(-outer, -outer, outer, outer), in = r.adjusted(-inner, -inner, inner, inner);
    for (int y = out.top(); y <= out.bottom(); ++y)
        for (int x = out.left(); x <= out.right(); ++x)
            if (!in.contains(x, y)) sum += luminance(image.pixel(x, y)), ++n;
    return sum / double(n);
}

// A white panel before a backdrop that reflects nothing: the backdrop's
// pixels next to the panel glow only with the camera's bloom. Without sun
// the camera blooms all light; under the sun only light beyond 2, which the
// sunlit panel reaches with the exposure raised two stops.
TEST(StillShading, BloomGlowsAroundWhatIsBrightEnough) {
    const struct {
        const char* name;
        bool sun;
        double exposure;
        bool glows;
    } cases[] = {{"lamp-lit without sun", false, 1.0, true},
                 {"sunlit", true, 1.0, false},
                 {"sunlit two stops brighter", true, 4.0, true}};
    std::vector<QByteArray> scenes;
    for (const auto& c : cases) {
        SceneFile scene;
        scene.materials = {blackMaterial("VarnoMaterial_0 Backdrop"), plainMaterial("VarnoMaterial_1 White", {0.9, 0.9, 0.9, 1})};
        scene.addMesh("Backdrop", upright(-8, -5, 8, 5, -2), 0);
        scene.addMesh("Panel", upright(-0.2, -0.2, 0.2, 0.2, -1.9), 1);
        scene.addCamera({0, 0, 2}, {0, 0, 0, 1});
        if (c.sun) scene.addSun(heading(0, 30));
        else scene.addLamp({0, 0, -1}, 150);
        scene.configuration["exposure"] = c.exposure;
        scene.configuration["ambient"] = 0;
        scenes.push_back(scene.glb());
    }
    const std::vector<QImage> images = stills(scenes, 4);
    ASSERT_EQ(images.size(), std::size(cases));
    const double eye[3] = {0, 0, 2};
    const QPoint topLeft = project(eye, -0.2, 0.2, -1.9), bottomRight = project(eye, 0.2, -0.2, -1.9);
    const QRect panel(topLeft, bottomRight);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QImage& image = images[i];
        EXPECT_GT(meanLuminance(image, panel.adjusted(20, 20, -20, -20)), 150.0) << "the panel is lit";
        const double near = ringLuminance(image, panel, 10, 60);
        const double far = meanLuminance(image, QRect(100, 100, 300, 300));
        if (cases[i].glows)
            EXPECT_GT(near, far + 4.0) << "near " << near << ", far " << far;
        else
            EXPECT_LT(near, far + 1.0) << "near " << near << ", far " << far;
    }
}

// Two equal grey patches under the sun, one before a white wall and one
// before a black one: the camera's local exposure brings the bright wall's
// surroundings down and the dark one's up, so the patch before the white wall
// comes out the darker.
TEST(StillShading, LocalExposureTempersBrightAndDarkSurroundings) {
    SceneFile scene;
    scene.materials = {plainMaterial("VarnoMaterial_0 White", {0.9, 0.9, 0.9, 1}), blackMaterial("VarnoMaterial_1 Black"),
                       plainMaterial("VarnoMaterial_2 Grey", {0.2, 0.2, 0.2, 1})};
    scene.addMesh("White wall", upright(-8, -5, 0, 5, -2), 0);
    scene.addMesh("Black wall", upright(0, -5, 8, 5, -2), 1);
    scene.addMesh("Patch on white", upright(-1.6, -0.3, -1.0, 0.3, -1.99), 2);
    scene.addMesh("Patch on black", upright(1.0, -0.3, 1.6, 0.3, -1.99), 2);
    scene.addCamera({0, 0, 2}, {0, 0, 0, 1});
    scene.addSun(heading(0, 30));
    const std::vector<QImage> images = stills({scene.glb()}, 4);
    ASSERT_EQ(images.size(), 1u);
    const double eye[3] = {0, 0, 2};
    auto patch = [&](double x0) {
        return meanLuminance(images[0], QRect(project(eye, x0 + 0.1, 0.2, -1.99), project(eye, x0 + 0.5, -0.2, -1.99)));
    };
    const double onWhite = patch(-1.6), onBlack = patch(1.0);
    EXPECT_GT(onWhite, 30.0);
    EXPECT_LT(onWhite, 0.85 * onBlack) << "on white " << onWhite << ", on black " << onBlack;
}

}  // namespace
