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
    EXPECT_EQ(errorOf([&] { storeTexture(png(8193, 1), store); }), "Texture dimensions must be at most 8192 × 8192");
    EXPECT_EQ(errorOf([&] { storeTexture({}, store); }), "Invalid texture data (maximum 64 MiB per image)");
    EXPECT_TRUE(store.isEmpty());
}
