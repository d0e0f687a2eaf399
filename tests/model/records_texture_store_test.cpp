// The texture store keys images by their bytes and hands back their pixels.
#include "model/records/builtin_textures.h"
#include "model/records/render_material_json.h"
#include "model/records/texture_store.h"
#include "platform/process_memory.h"

#include "tests/support/error_text.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>

#include <gtest/gtest.h>

using namespace ruvo;
using varno_test::errorOf;

namespace {

// Encodes a plain blue picture in memory, so a test can choose the dimensions and then cut or
// splice the bytes. RGB32 carries no alpha channel.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(TextureStore, EqualBytesShareOneEntryAndLoadFitted)
{
    TextureStore store;
    const QByteArray bytes = png(1000, 500);
    const QString id = storeTexture(bytes, store);
    // The id depends on the bytes alone: storing them again gives the same 64 lower-case
    // characters and adds no entry.
    EXPECT_EQ(storeTexture(bytes, store), id);
    EXPECT_EQ(store.size(), 1);
    EXPECT_EQ(id.size(), 64);
    EXPECT_EQ(id, id.toLower());

    // The longer side is fitted to the limit and the shape kept: 1000 × 500 at 100 gives 100 × 50.
    // A limit above the size does not enlarge the picture.
    EXPECT_EQ(loadMaterialTexture(id, store, 100).size(), QSize(100, 50));
    EXPECT_EQ(loadMaterialTexture(id, store, 2048).size(), QSize(1000, 500));
    // An empty id means no texture and gives a null image, while an id the store does not hold is
    // an error.
    EXPECT_TRUE(loadMaterialTexture({}, store, 100).isNull());
    EXPECT_EQ(errorOf([&] { loadMaterialTexture(QString(64, 'a'), store, 100); }), "Custom material texture is missing");
}

TEST(TextureStore, RefusedBytesLeaveTheStoreAlone)
{
    TextureStore store;
    const QByteArray whole = png(4, 4);
    // Bytes whose size cannot be read get the same message as a picture that is too large, since
    // both fail the size check. The cut-off picture has an intact header, passes that check and
    // fails only when its pixels are decoded.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"8193 px wide", png(8193, 1), "Texture dimensions must be at most 8192 × 8192"},
        {"nothing", {}, "Invalid texture data (maximum 64 MiB per image)"},
        {"text named as a picture", "a shopping list, not a picture", "Texture dimensions must be at most 8192 × 8192"},
        {"PNG signature, then text", whole.left(8) + "and then no header at all",
         "Texture dimensions must be at most 8192 × 8192"},
        {"pixels cut off", whole.left(whole.size() - 20), "Cannot decode material texture"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { storeTexture(c.bytes, store); }), c.message) << c.what;
    // All cases share one store, so this one check covers every refusal.
    EXPECT_TRUE(store.isEmpty());
}

TEST(TextureStore, AChunkClaimingMoreThanTheFileIsRefusedWithoutItsMemory)
{
    const QByteArray whole = png(64, 48);
    // A PNG chunk begins with a four-byte length before its type name, so the IDAT chunk starts
    // four bytes ahead of the name.
    const qsizetype pixels = whole.indexOf("IDAT") - 4;
    // A text chunk whose length claims 2 GiB of a file of a few hundred bytes.
    const QByteArray claim = QByteArray::fromHex("7ffffff0") + "tEXt" + QByteArray("Comment\0x", 9);
    // The picture ends with the 12-byte IEND chunk (length, type and checksum of four bytes each),
    // so the second case puts the claim between the pixels and that end. The size is known by
    // then, hence the decoding message.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        // The reader reads every chunk before the pixels to tell the size.
        {"before the pixels", whole.left(pixels) + claim + whole.mid(pixels),
         "Texture dimensions must be at most 8192 × 8192"},
        {"after the pixels", whole.left(whole.size() - 12) + claim + whole.right(12), "Cannot decode material texture"},
    };
    for (const auto& c : cases) {
        // The peak has to start anew for each case, or memory used earlier would count towards the
        // limit below.
        ASSERT_TRUE(resetPeakResident());
        const ProcessMemory before = processMemory();
        TextureStore store;
        EXPECT_EQ(errorOf([&] { storeTexture(c.bytes, store); }), c.message) << c.what;
        // 64 MiB leaves room for ordinary decoding but is far below the claimed 2 GiB, so a buffer
        // filled to that length would fail here.
        EXPECT_LT(processMemory().peakResidentBytes - before.residentBytes, std::int64_t(64) << 20) << c.what;
        EXPECT_TRUE(store.isEmpty()) << c.what;
    }
    // A file that only lacks the last checksum still decodes, as the reader allows.
    EXPECT_EQ(decodeTextureImage(whole.left(whole.size() - 4), 96).size(), QSize(64, 48));
}

TEST(TextureStore, BuiltinTexturesArePngPicturesOfTheirSizesAndFitTheirSide)
{
    struct Case {
        const char* name;
        int side;
    };
    for (const Case& c : {Case{"oak", 1024}, Case{"marble", 1024}, Case{"subway", 384}, Case{"water-calm-normal", 384}}) {
        const QByteArray png = builtinTexturePng(QString::fromLatin1(c.name));
        ASSERT_TRUE(png.startsWith("\x89PNG")) << c.name;
        const QImage image = QImage::fromData(png, "PNG");
        EXPECT_EQ(image.size(), QSize(c.side, c.side)) << c.name;
        EXPECT_FALSE(image.hasAlphaChannel()) << c.name;
        // The header says 8 bits per channel, colour type 2 (RGB).
        EXPECT_EQ(int(png.at(24)), 8) << c.name;
        // The offsets follow from the PNG layout: 8 signature bytes, 8 of chunk length and type,
        // and 4 each for width and height put the bit depth at 24 and the colour type at 25.
        EXPECT_EQ(int(png.at(25)), 2) << c.name;
        EXPECT_EQ(builtinTexturePng(QString::fromLatin1(c.name)), png) << "drawn once, the same bytes";
    }
    // A normal map's texels point out of the surface: blue above a half everywhere.
    const QImage water = QImage::fromData(builtinTexturePng("water-choppy-normal"), "PNG");
    // Steps of 37 and 41 sample a grid instead of visiting every pixel.
    for (int y = 0; y < water.height(); y += 37)
        for (int x = 0; x < water.width(); x += 41)
            EXPECT_GT(qBlue(water.pixel(x, y)), 128);
    // A picture of a surface, not a flat colour.
    const QImage oak = loadMaterialTexture("builtin:oak", {}, 2048);
    EXPECT_EQ(oak.size(), QSize(1024, 1024));
    EXPECT_NE(oak.pixel(10, 10), oak.pixel(500, 700));
    EXPECT_EQ(loadMaterialTexture("builtin:oak", {}, 96).size(), QSize(96, 96));
    // An unknown name gives empty bytes here, which loadMaterialTexture turns into the error for a
    // missing texture.
    EXPECT_TRUE(builtinTexturePng("pine").isEmpty());
    EXPECT_EQ(errorOf([] { loadMaterialTexture("builtin:pine", {}, 96); }), "Custom material texture is missing");
}
