// The photo's colours on the part: the traced region cut out as its
// texture, UVs into it for faces towards the eye, the flat-colour strip for
// the others, and the material that uses it.
#include "form_fixtures.h"

#include "furniture/photo_form/photo_colour.h"
#include "furniture/photo_form/photo_form_mesh.h"
#include "model/document/material_ids.h"
#include "model/records/render_material_json.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <stdexcept>

namespace {

using namespace form_test;
using ruvo::PolygonMesh;
using ruvo::PolygonTexture;

// A triangle whose corners sit at the given photo pixels on the picture
// plane, facing the eye when `front`.
PolygonMesh pixelTriangle(const ruvo::FormFrame& frame, QPointF a, QPointF b, QPointF c, bool front)
{
    // The corners are laid at depth 0, so the mesh spans exactly the given photo pixels and the
    // expected texture rectangle can be worked out from them by hand.
    PolygonMesh mesh;
    mesh.vertices = {frame.pointAt(a, 0), frame.pointAt(b, 0), frame.pointAt(c, 0)};
    // Both orders use the same three points; exchanging the last two indices turns the face over
    // without moving it.
    mesh.triangles = {front ? std::array<std::uint32_t, 3>{0, 1, 2} : std::array<std::uint32_t, 3>{0, 2, 1}};
    return mesh;
}

// Red and green hold a pixel's column and row modulo 256, so comparing a texture pixel with a
// photo pixel shows where the cut-out began. Pixel (301, 141), for example, has red 45 and green
// 141.
QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    return image;
}

// This colour has blue 30 where the gradient has 90, so a strip pixel cannot be mistaken for a
// photo pixel.
ruvo::Entity part(const QString& name)
{
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    entity.name = name;
    entity.color = QColor(10, 200, 30);
    return entity;
}

TEST(PhotoColour, TheTexturedRegionIsTheTracedAreaGrownByTwoPixelsWithAColourStrip)
{
    const ruvo::FormFrame frame = frontFrame();
    const QImage photo = gradient(400, 300);
    // Facing the eye: the eye is towards −y, so a counter-clockwise triangle in the photo.
    PolygonMesh mesh = pixelTriangle(frame, {200.5, 139.5}, {299.5, 139.5}, {200.5, 100.5}, true);
    const PolygonTexture result = ruvo::transferPhotoColour(part("Rose"), mesh, frame, photo);
    ASSERT_EQ(result.textures.size(), 1);
    const QString id = result.textures.firstKey();
    const QByteArray png = result.textures.first();
    EXPECT_EQ(id, QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()));
    const QImage texture = QImage::fromData(png, "PNG");
    // Growing 200.5..299.5 by 2 gives 198.5..301.5, which touches columns 198 to 301; those 104
    // and 16 for the strip make 120. Rows 100.5..139.5 become 98 to 141, which is 44.
    ASSERT_EQ(texture.size(), QSize(120, 44));
    EXPECT_EQ(texture.pixel(0, 0), photo.pixel(198, 98));
    EXPECT_EQ(texture.pixel(103, 43), photo.pixel(301, 141));
    EXPECT_EQ(texture.pixel(110, 20), QColor(10, 200, 30).rgb()) << "the strip";

    const PolygonMesh textured = ruvo::decodePolygonMeshData(result.entity.geometryData);
    ASSERT_EQ(textured.uvs.size(), 3u);
    // u is divided by the whole 120, strip included. v runs upwards while image rows run
    // downwards, hence the subtraction from 1.
    EXPECT_DOUBLE_EQ(textured.uvs[0][0], (200.5 - 198) / 120.0);
    EXPECT_DOUBLE_EQ(textured.uvs[0][1], 1.0 - (139.5 - 98) / 44.0);
    EXPECT_EQ(result.material.albedo, id);
    EXPECT_FALSE(result.material.mirrored);
    EXPECT_EQ(result.material.name, QStringLiteral("Rose · Photo colour"));
    EXPECT_EQ(result.material.category, QStringLiteral("自訂"));
    EXPECT_EQ(result.entity.renderMaterial, ruvo::renderMaterialHash(result.material));
    EXPECT_NEAR(result.entity.width, 99.0, 1e-9);
    EXPECT_NEAR(result.entity.height, 39.0, 1e-9);
    EXPECT_NO_THROW(ruvo::validateTextureData(id, png));
}

TEST(PhotoColour, FacesAwayFromTheEyeShareTheStripAndTheSameTracingSharesOneTexture)
{
    const ruvo::FormFrame frame = frontFrame(2000);
    const PolygonMesh closed = ruvo::buildPhotoFormMesh(frame, strip(3), {}, false);
    const QImage photo = gradient(400, 300);
    const PolygonTexture first = ruvo::transferPhotoColour(part(QString(120, QChar(u'x'))), closed, frame, photo);
    const PolygonTexture second = ruvo::transferPhotoColour(part(QString(120, QChar(u'x'))), closed, frame, photo);
    // The key is a hash of the PNG bytes, so equal keys need both runs to encode the same bytes.
    EXPECT_EQ(first.textures.firstKey(), second.textures.firstKey());
    EXPECT_EQ(first.material.name, QString(90, QChar(u'x')) + QStringLiteral(" · Photo colour"));
    const PolygonMesh textured = ruvo::decodePolygonMeshData(first.entity.geometryData);
    const double w = QImage::fromData(first.textures.first(), "PNG").width();
    // From here on this counter hides the fixture function strip() that built the mesh above.
    std::size_t strip = 0;
    // Faces on the strip share one point: 8 pixels in from the right edge, the middle of the 16
    // wide strip, at half height. The comparison is exact, so a change in how the code rounds this
    // point would show here.
    for (const auto& uv : textured.uvs)
        if (uv[0] == 1.0 - 8.0 / w && uv[1] == 0.5)
            ++strip;
    EXPECT_GT(strip, textured.uvs.size() / 3) << "the back half of every ring";
    EXPECT_LT(strip, textured.uvs.size() * 2 / 3);
}

TEST(PhotoColour, APhotoOfAnotherSizeIsSampledAtScaledPositionsAndCutToItsBorder)
{
    const ruvo::FormFrame frame = frontFrame();
    const QImage photo = gradient(800, 600);
    // Reaching the photo's corner: the region stops at the border.
    PolygonMesh mesh = pixelTriangle(frame, {0, 60}, {50, 60}, {0, 0}, true);
    const PolygonTexture result = ruvo::transferPhotoColour(part("Corner"), mesh, frame, photo);
    const QImage texture = QImage::fromData(result.textures.first(), "PNG");
    // The photo has twice the frame's pixels each way, so 50 becomes 100 and 60 becomes 120. The
    // growth adds 2 on the far sides only, as the near sides already lie on the border.
    EXPECT_EQ(texture.size(), QSize(102 + 16, 122)) << "0..100 grown by 2, cut at 0";
    EXPECT_EQ(texture.pixel(0, 0), photo.pixel(0, 0));
}

TEST(PhotoColour, RefusesWithoutAPhotoOrBeyondTheTextureResolution)
{
    const ruvo::FormFrame frame = frontFrame();
    PolygonMesh mesh = pixelTriangle(frame, {0, 300}, {400, 300}, {0, 0}, true);
    // Returns the refusal's text, or an empty string when the transfer succeeds. Another exception
    // type would escape and fail the test.
    const auto message = [&](const QImage& photo) -> std::string {
        try {
            ruvo::transferPhotoColour(part("Wide"), mesh, frame, photo);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return {};
    };
    EXPECT_EQ(message(QImage()), "Load the reference image before transferring its colour.");
    // The triangle covers the full photo, so the texture is 16 wider than it: 8176 makes 8192 and
    // passes, 8177 makes 8193 and is refused.
    EXPECT_EQ(message(gradient(8177, 600)), "The traced area exceeds the material texture resolution.");
    EXPECT_EQ(message(gradient(8176, 600)), "");
    // A thin lock of hair: a texture 50 times taller than wide.
    mesh = pixelTriangle(frame, {100, 300}, {101, 300}, {100, 0}, true);
    EXPECT_EQ(message(gradient(40, 1200)), "");
}

} // namespace
