// The renderer's scene readers and live lighting, called in process on files
// the test writes.
#include "unreal/VarnoUnreal/gltf_scene_view.h"
#include "unreal/VarnoUnreal/glb_json_reader.h"
#include "unreal/VarnoUnreal/material_mapping.h"
#include "unreal/VarnoUnreal/varno_render_game_mode.h"
#include "unreal/engine/interchange.h"
#include "unreal/engine/json_object_reader.h"

#include "glb_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstring>
#include <random>

namespace {


// Every pixel has the same colour, so a test can judge the whole image by one texel. Green is 100,
// whose inverse 155 differs from it, so an inverted channel cannot pass as an untouched one.
QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(200, 100, 50));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

using Fixture = GlbFixture;

// One triangle mesh with a textured material, as the desktop writes it.
QJsonObject texturedScene(const QByteArray& image, int triangleBytes) {
    // The caller must lay out the binary chunk as the vertices followed directly by the image,
    // since the second view starts at triangleBytes. Base colour and normal map both name texture
    // 0, so a single image feeds two slots.
    return QJsonObject{
        {"asset", QJsonObject{{"version", "2.0"}}},
        {"bufferViews", QJsonArray{QJsonObject{{"buffer", 0}, {"byteLength", triangleBytes}},
                                   QJsonObject{{"buffer", 0}, {"byteOffset", triangleBytes}, {"byteLength", image.size()}}}},
        {"accessors", QJsonArray{QJsonObject{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}}}},
        {"images", QJsonArray{QJsonObject{{"bufferView", 1}, {"mimeType", "image/png"}}}},
        {"textures", QJsonArray{QJsonObject{{"source", 0}}}},
        {"materials", QJsonArray{QJsonObject{{"name", "VarnoMaterial_0 Tile"},
                                             {"pbrMetallicRoughness", QJsonObject{{"baseColorTexture", QJsonObject{{"index", 0}}}}},
                                             {"normalTexture", QJsonObject{{"index", 0}}}}}},
        {"meshes", QJsonArray{QJsonObject{{"primitives", QJsonArray{QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}, {"material", 0}}}}}}},
        {"nodes", QJsonArray{QJsonObject{{"name", "Tile"}, {"mesh", 0}}}},
    };
}

// The corners are (a, b, c), (a + 1, b, c) and (a, b, c + 1), a flat triangle at height b. Nine
// floats make 36 bytes, the length the buffer views in these tests count on.
QByteArray triangle(float a, float b, float c) {
    const float p[9] = {a, b, c, a + 1, b, c, a, b, c + 1};
    return QByteArray(reinterpret_cast<const char*>(p), sizeof p);
}

TEST(SceneTextures, EmbeddedPngBecomesMippedTextureBoundOncePerSlot) {
    Fixture f;
    const QByteArray image = png(5, 3);
    // The three coordinates differ in size and sign, so a swapped axis shows in the ground check
    // below. All are exact in a float, which lets that check compare for equality after scaling to
    // millimetres.
    const QByteArray tri = triangle(1.0f, 2.5f, -0.5f);
    const QJsonObject json = texturedScene(image, int(tri.size()));
    f.write(glbFile(json, tri + image));
    FGltfSceneView view(json, f.path);
    auto albedo = view.CreateTexture(0, ETextureSlot::Albedo);
    ASSERT_TRUE(albedo);
    // Each level halves both sides, rounding down and stopping at one: 5 x 3, then 2 x 1, then 1 x
    // 1.
    ASSERT_EQ(albedo->Mips.size(), 3u);
    EXPECT_EQ(QSize(albedo->Mips[1].Width, albedo->Mips[1].Height), QSize(2, 1));
    EXPECT_EQ(QSize(albedo->Mips[2].Width, albedo->Mips[2].Height), QSize(1, 1));
    EXPECT_TRUE(albedo->SRGB);
    auto normal = view.CreateTexture(0, ETextureSlot::NormalMap);
    ASSERT_TRUE(normal);
    // Byte 1 of a BGRA texel is green. Both textures come from the same PNG, so albedo holds 100
    // here and the normal map must hold 155.
    EXPECT_EQ(int(normal->Mips[0].Bgra[1]), 255 - int(albedo->Mips[0].Bgra[1]));  // green inverted
    // Each of the two textures is charged 5 x 3 x 6 = 90, so 180 is gone from the budget. The
    // normal map pays again although it comes from the same image.
    EXPECT_EQ(view.TextureBudget, 536870912 - 2 * 5 * 3 * 6);

    UWorld world;
    // The import and the material pass run against a world on this test's stack, so the global
    // pointer is set before them and cleared at the end.
    GEngine().World = &world;
    ASSERT_EQ(ImportGltfScene(f.path, "/Game/VarnoLiveScene", world), 1);
    auto mode = std::make_shared<AVarnoRenderGameMode>();
    const auto root = ReadGlbJson(f.path);
    ASSERT_TRUE(root);
    mode->ApplySceneMaterials(root, f.path, false);
    EXPECT_EQ(mode->Statistics.MaterialSlotsRebound, 1);
    // One slot was rebound but two bindings count, because the material fills both its albedo and
    // its normal map from the texture.
    EXPECT_EQ(mode->Statistics.TextureBindingsVerified, 2);
    EXPECT_EQ(mode->Statistics.TextureBindingsMissing, 0);
    EXPECT_EQ(mode->Statistics.TextureImagesDecoded, 2);  // albedo and normal map keys differ

    // The glTF point (1, 2.5, -0.5) m is (1000, -500, 2500) mm in the ground.
    const auto ground = mode->BuildGround(root, f.path);
    ASSERT_TRUE(ground);
    ASSERT_EQ(ground->Triangles.size(), 1u);
    EXPECT_EQ(ground->Triangles[0][0].x, 1000);
    EXPECT_EQ(ground->Triangles[0][0].y, -500);
    EXPECT_EQ(ground->Triangles[0][0].z, 2500);
    GEngine().World = nullptr;
}

// The expected result is a null ground, not a ground without the bad part. In the rows that spoil
// only the primitive, the first mesh of the file is still well formed, so returning its triangles
// alone would fail the test.
TEST(SceneGround, MalformedPrimitivesDiscardTheWholeGround) {
    const QByteArray tri = triangle(0, 0, 0);
    // Count and viewBytes describe the one accessor and view that both meshes share. Rows with 3
    // and 36 keep these right, so only the primitive is at fault. In "short view" the view has 40
    // bytes where three points take 36, so a view that is too long is refused too.
    const struct {
        const char* name;
        QJsonObject primitive;
        int count;
        int viewBytes;
    } cases[] = {
        {"indexed", QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}, {"indices", 0}}, 3, 36},
        {"strip", QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}, {"mode", 5}}, 3, 36},
        {"short view", QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}}, 3, 40},
        {"count not whole triangles", QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}}, 2, 24},
        {"no position", QJsonObject{{"attributes", QJsonObject{}}}, 3, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QJsonObject json{
            {"bufferViews", QJsonArray{QJsonObject{{"buffer", 0}, {"byteLength", c.viewBytes}}}},
            {"accessors", QJsonArray{QJsonObject{{"bufferView", 0}, {"componentType", 5126}, {"count", c.count}, {"type", "VEC3"}}}},
            {"meshes", QJsonArray{QJsonObject{{"primitives", QJsonArray{QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}}}}},
                                  QJsonObject{{"primitives", QJsonArray{c.primitive}}}}},
        };
        // Eight spare bytes bring the vertex data to 44, so the 40-byte view still lies inside it.
        // That row is then about the view not matching its accessor, not about data running out.
        f.write(glbFile(json, tri + QByteArray(8, '\0')));
        AVarnoRenderGameMode mode;
        EXPECT_EQ(mode.BuildGround(std::make_shared<QJsonObject>(json), f.path), nullptr);
    }
    // A scene with no meshes is valid and gives a ground with no triangles. Callers can thus tell
    // "nothing there" (empty) from "could not be read" (null).
    Fixture f;
    const QJsonObject empty{{"meshes", QJsonArray{}}, {"accessors", QJsonArray{}}};
    f.write(glbFile(empty, {}));
    AVarnoRenderGameMode mode;
    const auto ground = mode.BuildGround(std::make_shared<QJsonObject>(empty), f.path);
    ASSERT_TRUE(ground);
    EXPECT_TRUE(ground->Triangles.empty());
}

TEST(MaterialMapping, IndexNamesAndMasters) {
    // The marker may stand anywhere in the name, here behind a prefix, and the digits end at the
    // first other character. The next check shows that letter case does not matter.
    EXPECT_EQ(ParseMaterialIndex("MI_VarnoMaterial_7_Walnut"), 7);
    EXPECT_EQ(ParseMaterialIndex("VARNOMATERIAL_12 x"), 12);
    // A marker without digits, a number that is too large and a name without the marker all give
    // -1, so a caller has one value to test for before using the index.
    EXPECT_EQ(ParseMaterialIndex("VarnoMaterial_"), -1);
    EXPECT_EQ(ParseMaterialIndex("VarnoMaterial_99999999"), -1);
    EXPECT_EQ(ParseMaterialIndex("Oak"), -1);

    Fixture f;
    // The mapping needs a view even for materials without textures, so an empty file is enough to
    // stand behind it.
    f.write(glbFile(QJsonObject{}, {}));
    auto mode = std::make_shared<AVarnoRenderGameMode>();
    FGltfSceneView view(QJsonObject{}, f.path);
    // This material asks to be glass and a mirror at once. Transmission wins: the result is glass,
    // the mirror flag stays off and the parent is the Glass master.
    const QJsonObject mirrorGlass{{"extensions", QJsonObject{{"KHR_materials_transmission", QJsonObject{{"transmissionFactor", 0.5}}},
                                                            {"KHR_materials_ior", QJsonObject{{"ior", 3}}}}},
                                  {"extras", QJsonObject{{"mirror", true}}}};
    const FMaterialMapping glass = mode->MapGltfMaterial(view, mirrorGlass);
    EXPECT_TRUE(glass.bGlass);
    EXPECT_FALSE(glass.bMirror);
    EXPECT_EQ(glass.Instance->Parent->GetName(), "Glass");
    // The file asks for an ior of 3 and the instance holds 2.5, so the mapping caps the value
    // instead of passing it on or dropping the material.
    EXPECT_EQ(*glass.Instance->GetOverriddenScalar("Ior"), 2.5);
    EXPECT_EQ(*glass.Instance->GetOverriddenScalar("DielectricSpecular"), 1.0);
    EXPECT_TRUE(glass.bTransmissionVerified);

    // Without transmission the same mirror flag takes effect. The plane here gives nothing but a
    // radius and is still kept, so its other fields are not required.
    const QJsonObject mirror{{"pbrMetallicRoughness", QJsonObject{{"roughnessFactor", 0.05}}},
                             {"extras", QJsonObject{{"mirror", true}, {"varnoMirrorPlane", QJsonObject{{"radius", 0.5}}}}}};
    const FMaterialMapping m = mode->MapGltfMaterial(view, mirror);
    EXPECT_TRUE(m.bMirrorVerified);
    EXPECT_TRUE(m.MirrorPlane);

    // The category is the Chinese word for wood. The relief, roughness and occlusion expected
    // below belong to exactly this category, roughness, metalness and bump, so an input changed
    // here needs new expected values.
    const QJsonObject wood{{"pbrMetallicRoughness", QJsonObject{{"roughnessFactor", 0.5}, {"metallicFactor", 0}}},
                           {"extras", QJsonObject{{"category", QString::fromUtf8("木材")}, {"bump", 1}}}};
    const FMaterialMapping w = mode->MapGltfMaterial(view, wood);
    EXPECT_TRUE(w.bDetailVerified);
    EXPECT_NEAR(w.DetailRelief, 9.5, 1e-6);
    EXPECT_NEAR(*w.Instance->GetOverriddenScalar("DetailRoughness"), 0.24, 1e-6);
    EXPECT_NEAR(w.DetailOcclusion, 0.13, 1e-6);
}

// Damaged and hostile scene files: nothing the readers do may crash.
TEST(SceneImport, DamagedFilesImportNothingOrWhatIsWhole) {
    const QByteArray tri = triangle(0, 0, 0);
    const QJsonObject good = texturedScene(png(4, 4), int(tri.size()));
    std::vector<QByteArray> files;
    QJsonObject hostile = good;
    // The count claims about 1.2 GB of points in a file far smaller than that, and the offset of
    // 1e30 fits no 64-bit integer. A reader has to check such numbers while they are still
    // doubles, before it casts or adds them.
    hostile["accessors"] = QJsonArray{QJsonObject{{"bufferView", 0}, {"componentType", 5126}, {"count", 99999999}, {"type", "VEC3"},
                                                  {"byteOffset", 1e30}}};
    QJsonArray views = good["bufferViews"].toArray();
    QJsonObject strided = views[0].toObject();
    // This is 2 to the power 62, which a double holds exactly. The third vertex would start at
    // twice the stride, 2 to the power 63, one more than a signed 64-bit integer can hold, so a
    // bounds check that multiplies first would overflow.
    strided["byteStride"] = 4611686018427387904.0;
    views[0] = strided;
    QJsonObject stride = good;
    stride["bufferViews"] = views;
    stride["accessors"] = QJsonArray{QJsonObject{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}}};
    // Here the indices name accessor 0, the float positions themselves, which is no valid index
    // type. Reading them as integers would give vertex numbers far outside the mesh.
    QJsonObject indices = good;
    QJsonArray meshes{QJsonObject{{"primitives", QJsonArray{QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}, {"indices", 0}}}}}};
    indices["meshes"] = meshes;
    // The undamaged scene must stay first, because the cut and the scrambled files below are made
    // from files.front(). The image is encoded again here, and its size must equal the one
    // texturedScene was given.
    for (const QJsonObject& j : {good, hostile, stride, indices}) files.push_back(glbFile(j, tri + png(4, 4)));
    const QByteArray whole = files.front();
    // The cuts fall at the format's borders: 12 ends after the file header, 19 is one byte short
    // of the first chunk header, 20 ends right after it, 27 and 28 leave a few bytes of JSON, and
    // the last drops the final byte of the file.
    for (int cut : {12, 19, 20, 27, 28, int(whole.size()) - 1}) files.push_back(whole.left(cut));
    // The seed is fixed and the generator's output is set by the C++ standard, so a crash seen
    // once comes back with the same file.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        QByteArray b = whole;
        // Up to four bytes change, fewer if a position is drawn twice. They may hit headers, JSON,
        // vertices or the PNG alike. The copy detaches on the first write, so the whole file stays
        // intact for the next round.
        for (int k = 0; k < 4; ++k) b[int(random() % quint32(b.size()))] = char(random());
        files.push_back(b);
    }
    for (const QByteArray& bytes : files) {
        Fixture f;
        f.write(bytes);
        UWorld world;
        GEngine().World = &world;
        ImportGltfScene(f.path, "/Game/VarnoLiveScene", world);
        // The importer sees every file, while the later steps run only when a JSON root could be
        // read, since they take that root as their input.
        if (const auto root = ReadGlbJson(f.path)) {
            auto mode = std::make_shared<AVarnoRenderGameMode>();
            mode->BuildGround(root, f.path);
            mode->LoadHdrCubemap(root, f.path);
            mode->ApplySceneMaterials(root, f.path, false);
        }
        GEngine().World = nullptr;
    }
    // No result is compared above: getting here without a crash is the test.
    SUCCEED();
}

TEST(LiveLighting, InvalidDocumentsChangeNothing) {
    UWorld world;
    GEngine().World = &world;
    auto mode = std::make_shared<AVarnoRenderGameMode>();
    mode->Camera = world.SpawnActor<ACameraActor>();
    const QJsonObject valid{{"revision", 1}, {"protocol", 1}, {"profile", QJsonObject{}}, {"sunRay", QJsonArray{0, 0, -1}},
                            {"sunTint", QJsonArray{1, 1, 1}}};
    // Copies the valid document and changes one key, so each rejected document has a single reason
    // to fail. The base itself is accepted further down with nothing but a new revision.
    auto with = [&](const QString& key, const QJsonValue& value) {
        QJsonObject d = valid;
        d[key] = value;
        return d;
    };
    // Among the less plain cases, 2147483648 is one past the largest 32-bit signed integer, a zero
    // sunRay has no direction, and a null "emitters" is an error although a missing one is
    // allowed. The lone emitter differs from the accepted point light below only in lacking
    // "spot".
    const QJsonObject rejected[] = {
        with("protocol", 2), with("revision", 0), with("revision", 2147483648.0), with("sunRay", QJsonArray{0, 0, 0}),
        with("sunTint", QJsonArray{1, 1}), with("emitters", QJsonValue::Null), with("profile", 3),
        with("emitters", QJsonArray{QJsonObject{{"cm", QJsonArray{0, 0, 0}}, {"axis", QJsonArray{0, 0, 1}}, {"rgb", QJsonArray{1, 1, 1}}}}),
        with("sunRay", QJsonArray{0, 0, 2e8}),
    };
    for (const QJsonObject& d : rejected) {
        EXPECT_FALSE(mode->ApplyLightingUpdate(d)) << QJsonDocument(d).toJson().toStdString();
        // The same mode takes every rejected document in turn. The revision still at 0 and the
        // missing sun show that a document is checked in full before any of it is applied.
        EXPECT_EQ(mode->LightingRevision, 0);
        EXPECT_TRUE(mode->SunLight.expired());
    }
    // The revision loses its fraction, 5.7 becoming 5. The cone angles of 120 and 100 are not
    // refused like the values above but both come down to 89.
    QJsonObject spot = with("revision", 5.7);
    spot["emitters"] = QJsonArray{QJsonObject{{"cm", QJsonArray{0, 0, 250}}, {"axis", QJsonArray{0, 0, -1}}, {"rgb", QJsonArray{1, 1, 1}},
                                              {"spot", true}, {"outer", 120}, {"inner", 100}}};
    ASSERT_TRUE(mode->ApplyLightingUpdate(spot));
    EXPECT_EQ(mode->LightingRevision, 5);
    // The list holds weak references. Locking one here keeps the old component alive, so it can
    // still be asked for its owner after the next update has replaced it.
    auto light = mode->LiveLocalLights.at(0).lock();
    ASSERT_TRUE(light);
    EXPECT_FLOAT_EQ(float(light->OuterConeAngle), 89.0f);
    EXPECT_FLOAT_EQ(float(light->InnerConeAngle), 89.0f);
    // A kind change replaces the light in its place in the list.
    QJsonObject point = with("revision", 5.9);
    point["emitters"] = QJsonArray{QJsonObject{{"cm", QJsonArray{0, 0, 250}}, {"axis", QJsonArray{0, 0, -1}}, {"rgb", QJsonArray{1, 1, 1}},
                                               {"spot", false}}};
    // Revision 5.9 cut down in the same way is 5 again, the one already applied, and the document
    // still takes effect. An equal revision therefore does not count as out of date.
    ASSERT_TRUE(mode->ApplyLightingUpdate(point));
    EXPECT_TRUE(light->GetOwner() == nullptr || light->GetOwner()->IsPendingKillPending());
    ASSERT_TRUE(mode->LiveLocalLights.at(0).lock());
    EXPECT_FALSE(mode->LiveLocalLights.at(0).lock()->IsSpot());
    // No "emitters": the lights stay; an empty list removes them.
    ASSERT_TRUE(mode->ApplyLightingUpdate(with("revision", 7)));
    EXPECT_EQ(mode->LiveLocalLights.size(), 1u);
    QJsonObject none = with("revision", 8);
    none["emitters"] = QJsonArray{};
    ASSERT_TRUE(mode->ApplyLightingUpdate(none));
    EXPECT_TRUE(mode->LiveLocalLights.empty());
    GEngine().World = nullptr;
}

// The reader's text handling: whatever the chunk's bytes, the root is the one
// the bytes give when decoded to text and parsed.
TEST(GlbJsonReader, ChunkBytesReadAsTheirTextWouldBe) {
    Fixture f;
    // The odd bytes are an encoded lone surrogate, a slash spelt with two bytes, and the first two
    // bytes of a three-byte character. The nul is added through a sized QByteArray, because a
    // plain C string would end at it.
    const struct {
        const char* name;
        QByteArray chunk;
    } cases[] = {
        {"ascii", R"({"name":"Tile","n":[1,2.5e3]})"},
        {"chinese", QByteArray(R"({"name":")") + QString::fromUtf8("木材 盒子").toUtf8() + R"("})"},
        {"utf-8 mark", QByteArray("\xEF\xBB\xBF") + R"({"a":1})"},
        {"stray byte", QByteArray(R"({"name":"a)") + '\xFF' + R"(b"})"},
        {"encoded surrogate", QByteArray(R"({"name":")") + "\xED\xA0\x80" + R"("})"},
        {"overlong slash", QByteArray(R"({"name":")") + "\xC0\xAF" + R"("})"},
        {"cut sequence", QByteArray(R"({"name":")") + "\xE6\x9C" + R"("})"},
        {"nul inside", QByteArray(R"({"name":"a)") + QByteArray(1, '\0') + R"(b"})"},
        {"not json", "{\"a\":"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is put together by hand because the chunk must be free to hold bytes that are
        // not JSON, with no padding. Five 32-bit words come first, 12 bytes of file header and 8
        // of chunk header, hence the total of 20 plus the chunk.
        QByteArray file;
        appendLe32(file, 0x46546C67);
        appendLe32(file, 2);
        appendLe32(file, quint32(20 + c.chunk.size()));
        appendLe32(file, quint32(c.chunk.size()));
        appendLe32(file, 0x4E4F534A);
        f.write(file + c.chunk);
        const QByteArray body = c.chunk.startsWith("\xEF\xBB\xBF") ? c.chunk.mid(3) : c.chunk;
        QJsonParseError error;
        // Decoding turns each invalid sequence into replacement characters, and encoding again
        // gives valid UTF-8. Without this round trip Qt's parser would refuse the raw bytes, and
        // the expected root would be missing.
        const QJsonDocument truth = QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8(), &error);
        const auto root = ReadGlbJson(f.path);
        // Both sides must agree on failure as well as success, so the broken JSON case passes only
        // if the reader returns nothing.
        ASSERT_EQ(bool(root), error.error == QJsonParseError::NoError && truth.isObject());
        if (root) EXPECT_EQ(*root, truth.object());
    }
}

// The importer's parse of a chunk serves only a read of the very same bytes,
// and a reader's changes to its copy reach no later reader.
TEST(GlbJsonReader, ImportedDocumentServesOnlyTheSameBytes) {
    Fixture f;
    const QByteArray tri = triangle(1.0f, 2.5f, -0.5f), image = png(2, 2);
    QJsonObject json = texturedScene(image, int(tri.size()));
    f.write(glbFile(json, tri + image));
    UWorld world;
    // The import has to come first: it parses the chunk, and the reads below check when that parse
    // may be used again.
    ASSERT_EQ(ImportGltfScene(f.path, "/Game/VarnoLiveScene", world), 1);
    auto root = ReadGlbJson(f.path);
    ASSERT_TRUE(root);
    EXPECT_EQ(*root, json);
    (*root)["nodes"] = QJsonArray{};
    // The first reader has just emptied "nodes" in its own object. A second read must still give
    // the full document, so no two readers may share one object.
    EXPECT_EQ(*ReadGlbJson(f.path), json);
    // The same file rewritten with a name of the same length.
    json["nodes"] = QJsonArray{QJsonObject{{"name", "Tilf"}, {"mesh", 0}}};
    // "Tilf" is as long as "Tile", so path and file size are the same as before. Only a comparison
    // of the content can tell that the earlier parse no longer applies.
    f.write(glbFile(json, tri + image));
    root = ReadGlbJson(f.path);
    ASSERT_TRUE(root);
    EXPECT_EQ((*root)["nodes"].toArray()[0].toObject()["name"].toString(), "Tilf");
}

}  // namespace

namespace {

// The engine's reader cuts long arrays into parts read on several threads:
// whatever the text, it must give what Qt's reader gives for the whole.
TEST(JsonObjectReader, PartsReadAsTheWholeTextWould) {
    // Two long arrays give the reader more than one to cut. The names hold quotes, braces,
    // brackets, commas and backslashes, which a search for cutting points must skip as text inside
    // a string.
    QJsonArray nodes, accessors;
    for (int i = 0; i < 20000; ++i) {
        QJsonArray deep;  // [[i]], spelt out: a braced copy would be taken for a copy
        deep.append(QJsonArray{i});
        nodes.append(QJsonObject{{"name", QString("Node \"%1\" {[,]} \\ ").arg(i)}, {"mesh", i},
                                 {"children", QJsonArray{i + 1, QJsonObject{{"deep", deep}}}}});
        accessors.append(QJsonObject{{"bufferView", i}, {"count", 36}, {"max", QJsonArray{1.5, -2e-3, 7}}});
    }
    const QJsonObject root{{"asset", QJsonObject{{"version", "2.0"}}}, {"nodes", nodes}, {"accessors", accessors}, {"scene", 0}};
    const QByteArray compact = QJsonDocument(root).toJson(QJsonDocument::Compact);
    const QByteArray indented = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // Changes the first match in the last two thirds of the text, so the damage lies deep in the
    // long arrays and not near the start. The check on the position stops a pattern that no longer
    // occurs from leaving a case untested.
    auto edited = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray b = compact;
        const qsizetype at = b.indexOf(from, b.size() / 3);
        EXPECT_GE(at, 0) << from.toStdString();
        return b.replace(at, from.size(), to);
    };
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"compact", compact},
        {"indented", indented},
        {"padded", compact + QByteArray(3, ' ')},
        {"trailing comma", edited("}]", "},]")},
        {"missing comma", edited("},{", "}{")},
        {"bracket missing in an element", edited("]]}", "]}")},
        {"bad token in an element", edited("\"mesh\":", "\"mesh\":tru")},
        {"repeated root key", compact.left(compact.size() - 1) + ",\"scene\":1}"},
        {"text after the end", compact + "x"},
        {"bytes that are not UTF-8", edited("Node ", "N\xFF\xFEode ")},
        {"nesting the cut cannot follow", edited("[[", QByteArray(300, '[') + "[") .replace("]]}", QByteArray(301, ']') + "]}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonParseError error;
        // No row says whether its text is valid. Qt's verdict on the whole text decides, both on
        // success and on the value, so a new row needs only a name and a text.
        const QJsonDocument truth = QJsonDocument::fromJson(c.text, &error);
        const std::optional<QJsonObject> read = ReadJsonObjectInParts(c.text);
        ASSERT_EQ(read.has_value(), error.error == QJsonParseError::NoError && truth.isObject());
        if (read) EXPECT_EQ(*read, truth.object());
    }
    // Something else than a comma where one part of an array ends and the
    // next begins (parts are about 128 KiB long), which no part reads.
    const qsizetype array = compact.indexOf("\"nodes\":[");
    // The exact place of a cut is not known here, so each separator from 400 bytes before to 800
    // bytes after the expected spot is damaged in turn. An element is some 80 bytes long, which
    // makes about a dozen tries.
    for (qsizetype at = compact.indexOf("},{", array + 128 * 1024 - 400); at >= 0 && at < array + 128 * 1024 + 800;
         at = compact.indexOf("},{", at + 1)) {
        QByteArray text = compact;
        // The match starts at the closing brace, so the comma is one further on. Both neighbouring
        // elements stay whole, and only the joint between them is wrong.
        text[at + 1] = ';';
        ASSERT_FALSE(QJsonDocument::fromJson(text).isObject());
        EXPECT_FALSE(ReadJsonObjectInParts(text)) << "separator at " << at + 1 - array;
    }
}

}  // namespace
