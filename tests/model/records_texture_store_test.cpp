// The texture store keys images by their bytes and hands back their pixels.
#include "model/records/texture_store.h"

#include "tests/support/error_text.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace ruvo;
using varno_test::errorOf;

namespace {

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
    EXPECT_EQ(storeTexture(bytes, store), id);
    EXPECT_EQ(store.size(), 1);
    EXPECT_EQ(id.size(), 64);
    EXPECT_EQ(id, id.toLower());

    EXPECT_EQ(loadMaterialTexture(id, store, 100).size(), QSize(100, 50));
    EXPECT_EQ(loadMaterialTexture(id, store, 2048).size(), QSize(1000, 500));
    EXPECT_TRUE(loadMaterialTexture({}, store, 100).isNull());
    EXPECT_EQ(errorOf([&] { loadMaterialTexture(QString(64, 'a'), store, 100); }), "Custom material texture is missing");
}

TEST(TextureStore, RefusedBytesLeaveTheStoreAlone)
{
    TextureStore store;
    const QByteArray whole = png(4, 4);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"8193 px wide", png(8193, 1), "Texture dimensions must be at most 8192 × 8192"},
        {"nothing", {}, "Invalid texture data (maximum 64 MiB per image)"},
        {"text named as a picture", "a shopping list, not a picture", "Cannot decode material texture"},
        {"PNG signature, then text", whole.left(8) + "and then no header at all", "Cannot decode material texture"},
        {"pixels cut off", whole.left(whole.size() - 20), "Cannot decode material texture"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { storeTexture(c.bytes, store); }), c.message) << c.what;
    EXPECT_TRUE(store.isEmpty());
}
