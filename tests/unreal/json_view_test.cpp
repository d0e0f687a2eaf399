// The scene importer reads a scene's JSON with simdjson, or with Qt's reader
// where simdjson would not give what Qt gives. Either way every value must
// answer as Qt's reading of the same text does; the truth is Qt's reader.
#include "import/glb/glb_container.h"
#include "unreal/engine/interchange.h"
#include "unreal/engine/json_view.h"

#include "glb_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <typeinfo>

namespace {

// The text goes into a buffer with SIMDJSON_PADDING bytes of spare capacity behind it, because
// simdjson may read that far past the end of its input. The size stays that of the text, so only
// the capacity tells such an array from a tight one. Reserving before appending matters: the
// append then fits without moving to a smaller buffer.
QByteArray padded(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    out.append(text);
    return out;
}

// Serves both as the truth to compare with and as the fallback handed to FJsonDocument::Read. It
// yields nothing for a parse error and also for valid JSON whose root is not an object, such as
// [1,2].
std::optional<QJsonObject> qtObject(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// A plain == would let -0.0 pass for 0.0 and would never match two NaNs. Equal numbers must
// therefore agree in sign as well, and a NaN matches another NaN.
bool same(double a, double b) { return a == b ? std::signbit(a) == std::signbit(b) : std::isnan(a) && std::isnan(b); }

// Every answer the importer asks of a value, held against Qt's, through the whole document.
void expectSame(const FJsonValue& view, const QJsonValue& truth, const QString& where) {
    SCOPED_TRACE(where.toStdString());
    EXPECT_EQ(view.IsUndefined(), truth.isUndefined());
    EXPECT_EQ(view.IsObject(), truth.isObject());
    EXPECT_EQ(view.IsArray(), truth.isArray());
    EXPECT_EQ(view.IsString(), truth.isString());
    EXPECT_EQ(view.IsDouble(), truth.isDouble());
    // The fallback arguments are part of the check: a value that cannot be given as the type asked
    // for must yield the caller's default. For 2.5 or 2147483648 Qt's toInt(-7) gives -7, and the
    // view must too, with no rounding or wrapping.
    EXPECT_EQ(view.ToInt(-7), truth.toInt(-7));
    EXPECT_EQ(view.ToInteger(-7), truth.toInteger(-7));
    EXPECT_TRUE(same(view.ToDouble(-7.5), truth.toDouble(-7.5))) << view.ToDouble(-7.5) << " " << truth.toDouble(-7.5);
    EXPECT_EQ(view.ToString("none"), truth.toString("none"));
    // No text in the table uses this key, so the lookup must miss for every kind of value, numbers
    // and strings included, and not only for objects.
    EXPECT_FALSE(view.Contains("absent"));
    EXPECT_TRUE(view["absent"].IsUndefined());
    // For a value that is not an object this is empty and the loop does nothing. Where a key
    // repeats, Qt keeps the last value, so {"mesh":1,"mesh":2,"mesh":3} is walked once, with 3,
    // and the view's lookup has to find that one.
    const QJsonObject object = truth.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The string_views below point into this array, so it needs a name that outlives both
        // calls. They carry the length explicitly, which also lets the empty key through.
        const QByteArray key = it.key().toUtf8();
        EXPECT_TRUE(view.Contains(std::string_view(key.constData(), std::size_t(key.size()))));
        expectSame(view[std::string_view(key.constData(), std::size_t(key.size()))], it.value(), where + "." + it.key());
    }
    const QJsonArray array = truth.toArray();
    const std::vector<FJsonValue> elements = view.ToArray();
    // Fatal, because the loop below indexes the elements by Qt's count. It leaves only this call;
    // the callers further up go on with their other members. For a value that is not an array both
    // counts must be 0.
    ASSERT_EQ(elements.size(), std::size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) expectSame(elements[std::size_t(i)], array[i], where + QString("[%1]").arg(i));
}

// Each row is checked for three things in turn: which reader answered, whether the text was
// accepted at all, and then each value Qt finds in it. A row's flag is therefore as much a promise
// as its values: a text that moves from one reader to the other fails even if it still reads
// alike.
TEST(JsonView, ValuesAnswerAsQtReadsThem) {
    // With the object around them the 300 arrays make 301 nested containers, a depth that is
    // expected to go to Qt's reader. expectSame recurses once for each level.
    const QByteArray deep = "{\"a\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}";
    const struct {
        const char* name;
        QByteArray text;
        bool simdjson;  // read without Qt's reader
    } cases[] = {
        {"numbers", R"({"n":[-0.0,-0,0,1.0,1e2,0.1e1,36,2.5,-7.25,1e-5,1.5e308,9223372036854775807,-9223372036854775808,
                          9223372036854775808,18446744073709551615,123456789012345678,2147483648,-2147483649,3000000000.0]})",
         true},
        {"strings and keys", QByteArray(R"({"name":"Oak \"board\" \\ \/ \u00e9 \ud83d\ude00 )") + QString::fromUtf8("木材").toUtf8() +
                                 R"(", "":1, "\u0061b":2, "nul":"a\u0000b", "t":true, "f":false, "z":null})",
         true},
        {"repeated keys", R"({"mesh":1,"mesh":2,"o":{"k":"first","k":"last"},"mesh":3})", true},
        {"nesting", R"({"nodes":[{"children":[1,2],"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]},{"extensions":{"KHR_lights_punctual":{"light":0}}}],
                        "scenes":[],"e":{},"a":[]})",
         true},
        {"large exponent", R"({"tiny":1e-300,"least":4.9e-324,"n":1})", false},
        {"long zeros", R"({"tiny":0.0000000000000000000000000001,"n":1})", false},
        {"byte-order mark", "\xEF\xBB\xBF{\"n\":1,\"s\":\"x\"}", false},
        {"lone surrogate", R"({"name":"\ud800","n":1})", false},
        {"control character", "{\"name\":\"a\x01" "b\",\"n\":1}", false},
        {"deep", deep, false},
        {"rounds to zero", R"({"n":1e-400})", false},
        {"too large", R"({"n":1e400})", false},
        {"not an object", R"([1,2])", false},
        {"not json", R"({"n":1,})", false},
        {"garbage after", R"({"n":1} x)", false},
        {"not UTF-8", "{\"name\":\"\xC0\xAF\"}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool askedQt = false;
        // With the room simdjson needs always present, only the content of the text can send a row
        // to Qt.
        const QByteArray text = padded(c.text);
        // The callback is the only sign of which reader was used: it runs when Read turns to Qt,
        // and it notes that before parsing.
        const std::optional<FJsonDocument> read = FJsonDocument::Read(text, [&] {
            askedQt = true;
            return qtObject(text);
        });
        // Malformed rows expect the fallback as well: for {"n":1,} it is Qt that is asked, and
        // Qt's refusal decides.
        EXPECT_EQ(!askedQt, c.simdjson);
        const std::optional<QJsonObject> truth = qtObject(c.text);
        // Must stop the test on a mismatch, since both optionals are dereferenced below once read
        // is known to hold a value.
        ASSERT_EQ(read.has_value(), truth.has_value());
        // Both readings refused the text, so there are no values to compare.
        if (!read) continue;
        expectSame(read->Root(), QJsonValue(*truth), "root");
    }
    // Text without room past its end is read by Qt.
    bool askedQt = false;
    // fromRawData wraps the seven characters of the literal without copying them, so the array
    // owns no spare capacity. The same kind of content in a padded array would be simdjson's to
    // read; here the missing room alone must cause the fallback.
    const QByteArray tight = QByteArray::fromRawData("{\"n\":1}", 7);
    EXPECT_TRUE(FJsonDocument::Read(tight, [&] {
        askedQt = true;
        return qtObject(tight);
    }));
    EXPECT_TRUE(askedQt);
}

// Everything the importer put into a world, as text.
QString worldText(const UWorld& world) {
    QString out;
    // Seventeen significant digits are enough to tell any two different doubles apart, so equal
    // text means equal numbers and no tolerance hides a difference between the readers. 0.1, for
    // instance, is written as 0.10000000000000001.
    auto number = [&](double v) { out += QString::number(v, 'g', 17) + ' '; };
    auto transform = [&](const FTransform& t) {
        for (double v : {t.Rotation.X, t.Rotation.Y, t.Rotation.Z, t.Rotation.W, t.Translation.X, t.Translation.Y, t.Translation.Z,
                         t.Scale3D.X, t.Scale3D.Y, t.Scale3D.Z})
            number(v);
    };
    // Actors are written in the world's own order, so the comparison also fails when the same
    // actors come in a different order.
    for (const auto& actor : world.AllActors()) {
        // The type name tells apart actors of different classes that share a name and a placement.
        // Its spelling depends on the compiler, so this text is fit for comparing worlds within
        // one run, not for storing.
        out += "\n" + QString(typeid(*actor).name()) + " " + actor->GetName() + ": ";
        transform(actor->GetActorTransform());
        if (auto mesh = actor->FindComponentByClass<UStaticMeshComponent>()) {
            out += "mesh " + mesh->StaticMesh->GetName() + " ";
            for (const auto& section : mesh->StaticMesh->Sections) {
                out += "section " + section.MaterialSlotName + " ";
                for (const auto* list : {&section.Positions, &section.Normals, &section.UVs}) {
                    // The length goes before the values so that a number moving from the end of
                    // one list to the start of the next still changes the text.
                    out += QString("%1: ").arg(list->size());
                    for (float v : *list) number(v);
                }
            }
            for (const auto& material : mesh->OverrideMaterials) {
                out += "material " + (material ? material->GetName() : QString("none")) + " ";
                // Parameter values are written only for a UMaterial; any other kind of material is
                // compared by its name alone, and an empty slot shows as "none".
                if (auto m = std::dynamic_pointer_cast<UMaterial>(material)) {
                    for (const auto& [key, v] : m->Defaults.Scalars) out += key + " ", number(v);
                    for (const auto& [key, v] : m->Defaults.Vectors) out += key + " ", number(v.R), number(v.G), number(v.B), number(v.A);
                }
            }
        }
        // The comma operators keep all three numbers in the one statement under the if. With
        // semicolons, the later ones would run without a camera.
        if (auto camera = actor->FindComponentByClass<UCameraComponent>())
            out += "camera ", number(camera->FieldOfView), number(int(camera->ProjectionMode)), number(camera->OrthoWidth);
        if (auto light = actor->FindComponentByClass<ULightComponent>()) {
            out += "light ";
            for (double v : {double(light->Kind), light->Intensity, light->LightColor.R, light->LightColor.G, light->LightColor.B,
                             light->AttenuationRadius, light->InnerConeAngle, light->OuterConeAngle})
                number(v);
        }
    }
    return out;
}

// A scene with all the importer reads: a node tree, a matrix, a mirrored and
// a repeated placement, normals, UVs, indices, materials, a camera and lights.
QJsonObject fullScene(QByteArray& bin) {
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const float uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // Two triangles, 0 1 2 and 2 1 3, share the edge between corners 1 and 2 and wind the same
    // way.
    const quint16 indices[] = {0, 1, 2, 2, 1, 3};
    // The order and sizes here fix the offsets of the buffer views below: positions take bytes 0
    // to 47, normals 48 to 95, UVs 96 to 127 and the six 16-bit indices 128 to 139. The four zeros
    // after them belong to no view and bring the buffer to 144 bytes. Changing an array means
    // changing the views and accessor counts with it.
    bin = QByteArray(reinterpret_cast<const char*>(positions), sizeof positions) +
          QByteArray(reinterpret_cast<const char*>(normals), sizeof normals) + QByteArray(reinterpret_cast<const char*>(uvs), sizeof uvs) +
          QByteArray(reinterpret_cast<const char*>(indices), sizeof indices) + QByteArray(4, '\0');
    auto view = [](int offset, int length) { return QJsonObject{{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}}; };
    const QJsonArray translation{0.5, 2.0, -1.25};
    // Several entries are deliberately uneven: a roughness of 7, a light type in capitals, a
    // primitive of mode 1, primitives without normals or indices, and a node naming mesh 9 where
    // there are two meshes. Nodes 0, 4 and 5 are the roots; 1 to 3 hang below the first and 6 and
    // 7 below the last, and nodes 1 and 3 place the same mesh with the same matrix.
    return QJsonObject{
        {"asset", QJsonObject{{"version", "2.0"}}},
        {"buffers", QJsonArray{QJsonObject{{"byteLength", bin.size()}}}},
        {"bufferViews", QJsonArray{view(0, 48), view(48, 48), view(96, 32), view(128, 12)}},
        {"accessors", QJsonArray{QJsonObject{{"bufferView", 0}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}},
                                 QJsonObject{{"bufferView", 1}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}},
                                 QJsonObject{{"bufferView", 2}, {"componentType", 5126}, {"count", 4}, {"type", "VEC2"}},
                                 QJsonObject{{"bufferView", 3}, {"componentType", 5123}, {"count", 6}, {"type", "SCALAR"}}}},
        {"materials", QJsonArray{QJsonObject{{"name", "VarnoMaterial_0 Oak"},
                                             {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", QJsonArray{0.6, 0.5, 0.4, 1}},
                                                                                  {"roughnessFactor", 0.35}, {"metallicFactor", 0}}}},
                                 QJsonObject{{"pbrMetallicRoughness", QJsonObject{{"roughnessFactor", 7}}}}}},
        {"meshes", QJsonArray{QJsonObject{{"name", QString::fromUtf8("木板 \"A\"")},
                                          {"primitives", QJsonArray{QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}},
                                                                                {"indices", 3}, {"material", 0}},
                                                                    QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}, {"material", 1}},
                                                                    QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}, {"mode", 1}}}}},
                              QJsonObject{{"primitives", QJsonArray{QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}, {"TEXCOORD_0", 2}}}}}}}}},
        {"cameras", QJsonArray{QJsonObject{{"type", "perspective"}, {"perspective", QJsonObject{{"yfov", 0.75}, {"znear", 0.01}}}},
                               QJsonObject{{"type", "orthographic"}, {"orthographic", QJsonObject{{"xmag", 2.5}, {"ymag", 1.5}}}}}},
        {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"lights", QJsonArray{
                           QJsonObject{{"type", "directional"}, {"intensity", 45000}, {"color", QJsonArray{1, 0.9, 0.8}}},
                           QJsonObject{{"type", "SPOT"}, {"intensity", 300}, {"range", 12.5},
                                       {"spot", QJsonObject{{"innerConeAngle", 0.2}, {"outerConeAngle", 0.6}}}}}}}}}},
        {"scene", 0},
        {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0, 4, 5}}}}},
        {"nodes", QJsonArray{
                      QJsonObject{{"name", "Room"}, {"children", QJsonArray{1, 2, 3}}, {"translation", translation},
                                  {"rotation", QJsonArray{0, 0.3826834323650898, 0, 0.9238795325112867}}, {"scale", QJsonArray{2, 2, 2}}},
                      QJsonObject{{"name", "Board"}, {"mesh", 0}, {"matrix", QJsonArray{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 1, 1}}},
                      QJsonObject{{"name", "Mirrored"}, {"mesh", 1}, {"scale", QJsonArray{-1, 1, 1}}},
                      QJsonObject{{"mesh", 0}, {"matrix", QJsonArray{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 1, 1}}},
                      QJsonObject{{"name", "View"}, {"camera", 0}, {"translation", QJsonArray{0, 1.6, 4}}},
                      QJsonObject{{"name", "Sun"}, {"children", QJsonArray{6, 7}},
                                  {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"light", 0}}}}}},
                      QJsonObject{{"name", "Lamp"}, {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"light", 1}}}}}},
                      QJsonObject{{"name", "Plan"}, {"camera", 1}, {"mesh", 9}},
                  }},
    };
}

// The scene read by simdjson and the same scene read by Qt's reader (a
// leading byte-order mark, a long run of zeros or an escaped lone surrogate
// turn simdjson away) import into the same world.
TEST(JsonView, SceneImportsAlikeThroughBothReaders) {
    QByteArray bin;
    const QJsonObject scene = fullScene(bin);
    const QByteArray text = QJsonDocument(scene).toJson(QJsonDocument::Compact);
    QByteArray zeros = text, surrogate = text;
    // Position 1 is just behind the opening brace of the compact text, and the trailing comma
    // joins the new member to the ones that follow. The rest of the scene stays byte for byte the
    // same.
    zeros.insert(1, R"("tiny":0.0000000000000000000000000001,)");
    surrogate.insert(1, R"("note":"\udc00",)");
    GlbFixture plain;
    plain.write(glbFileOfText(text, bin));
    UWorld expected;
    // The count is checked before any comparison, so that two worlds left empty by failed imports
    // cannot pass as alike.
    ASSERT_EQ(ImportGltfScene(plain.path, "/Game/VarnoLiveScene", expected), 6);
    const QString truth = worldText(expected);
    for (const QByteArray& other : {"\xEF\xBB\xBF" + text, zeros, surrogate}) {
        // A variant that Qt itself refused could say nothing about how the two readers compare.
        ASSERT_TRUE(qtObject(other)) << other.left(40).toStdString();
        bool askedQt = false;
        // The document is thrown away; this call is made only for the flag. ImportGltfScene does
        // not report which reader it used, so the test first shows that this text, even with
        // padding, goes to Qt.
        FJsonDocument::Read(padded(other), [&] {
            askedQt = true;
            return qtObject(other);
        });
        ASSERT_TRUE(askedQt);
        GlbFixture file;
        file.write(glbFileOfText(other, bin));
        UWorld world;
        ASSERT_EQ(ImportGltfScene(file.path, "/Game/VarnoLiveScene", world), 6);
        EXPECT_EQ(worldText(world), truth);
    }
}

// The importer takes exactly the files the desktop's GLB reader takes.
TEST(JsonView, ImporterTakesTheContainersTheDesktopTakes) {
    QByteArray bin;
    const QJsonObject scene = fullScene(bin);
    QByteArray text = QJsonDocument(scene).toJson(QJsonDocument::Compact);
    while (text.size() % 4) text.append(' ');
    // The length counts the payload without the eight header bytes, and nothing is padded here.
    // That lets a case write a chunk whose length is not a multiple of four, which glbFileOfText
    // would round up.
    auto chunk = [](quint32 type, const QByteArray& bytes) {
        QByteArray out;
        appendLe32(out, quint32(bytes.size()));
        appendLe32(out, type);
        return out + bytes;
    };
    // The length field covers the 12 header bytes and all chunks; sizeDelta makes it disagree with
    // the real size, and -1 declares one byte too few.
    auto file = [](const QByteArray& chunks, int sizeDelta = 0, quint32 version = 2) {
        QByteArray out;
        appendLe32(out, 0x46546C67);
        appendLe32(out, version);
        appendLe32(out, quint32(12 + chunks.size() + sizeDelta));
        return out + chunks;
    };
    // The third type is neither of the two the format defines and stands for an extension chunk.
    const quint32 json = 0x4E4F534A, binary = 0x004E4942, other = 0x12345678;
    const QByteArray good = chunk(json, text) + chunk(binary, bin);
    // The table holds no expected results; the desktop's reader supplies them in the loop. In the
    // cases that damage a chunk, the file header still matches the real size, so the chunk itself
    // is what gets tested. The last one declares 144 bytes of binary data but keeps 8 + 144 - 4 =
    // 148 bytes of the chunk, which leaves 140 of them.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"good", file(good)},
        {"extension chunk after", file(good + chunk(other, "abcd"))},
        {"extension chunk between", file(chunk(json, text) + chunk(other, "abcd") + chunk(binary, bin))},
        {"version 1", file(good, 0, 1)},
        {"length one short", file(good, -1)},
        {"binary first", file(chunk(binary, bin) + chunk(json, text))},
        {"two scene chunks", file(chunk(json, text) + chunk(json, text) + chunk(binary, bin))},
        {"two binary chunks", file(good + chunk(binary, bin))},
        {"empty binary chunk then one", file(chunk(json, text) + chunk(binary, {}) + chunk(binary, bin))},
        {"only an empty binary chunk", file(chunk(json, text) + chunk(binary, {}))},
        {"no binary chunk", file(chunk(json, text))},
        {"empty scene object", file(chunk(json, "{}  ") + chunk(binary, bin))},
        {"scene not an object", file(chunk(json, "[1] ") + chunk(binary, bin))},
        {"scene not json", file(chunk(json, text.left(text.size() - 4) + "    ") + chunk(binary, bin))},
        {"chunk length not a multiple of four", file(chunk(json, text) + chunk(binary, bin + "abc"))},
        {"chunk header cut", file(good + "abcd")},
        {"binary chunk beyond the file", file(chunk(json, text) + chunk(binary, bin).left(8 + bin.size() - 4))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlbFixture f;
        f.write(c.bytes);
        bool desktop = true;
        try {
            // Only whether it throws counts here; an exception is the desktop's refusal of the
            // file.
            ruvo::readGlbContainer(f.path);
        } catch (const std::exception&) {
            desktop = false;
        }
        UWorld world;
        // A result above zero counts as the importer taking the file. The two sides must agree in
        // both directions, so a change to what one reader accepts has to be made in the other too.
        // The world is new for each case, so nothing carries over from an earlier import.
        EXPECT_EQ(ImportGltfScene(f.path, "/Game/VarnoLiveScene", world) > 0, desktop);
    }
}

}  // namespace
