/*
 * Reads, writes and validates render materials, and checks and decodes the texture images they
 * refer to. Reading fills a record field by field, then passes it to validateRenderMaterial, so a
 * material returned from JSON has met every range rule. Texture slots carry only references, whose
 * form is checked here; the image bytes are checked separately by validateTextureData, which ends
 * in a small trial decode. PNG data has its chunk lengths scanned before the image reader is asked
 * for anything.
 */
#include "model/records/render_material_json.h"

#include "model/records/json_point.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImageReader>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

namespace {

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// Both bounds are inclusive; NaN and infinities fail.
bool inRange(double v, double low, double high)
{
    return std::isfinite(v) && v >= low && v <= high;
}

// An empty reference is valid and means that the slot has no texture.
bool validTextureReference(const QString& ref)
{
    if (ref.isEmpty() || isBuiltinMaterial(ref))
        return true;
    if (ref.size() != 64)
        return false;
    // fromHex skips characters that are not hex digits, so converting back and comparing is what
    // proves the text is clean; it also refuses uppercase, since toHex writes lowercase. This
    // gives each hash a single spelling.
    const QByteArray decoded = QByteArray::fromHex(ref.toLatin1());
    return decoded.size() == 32 && QString::fromLatin1(decoded.toHex()) == ref;
}

// The key is required: an absent one yields an undefined value, which is not a string. An empty
// string passes here.
QString readMaterialText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        fail("Invalid material text");
    return v.toString();
}

double readMaterialNumber(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        fail("Invalid material number");
    return v.toDouble();
}

} // namespace

const QStringList& builtinTextureNames()
{
    static const QStringList names{QStringLiteral("oak"), QStringLiteral("walnut"),
        QStringLiteral("marble"), QStringLiteral("linen"), QStringLiteral("travertine"),
        QStringLiteral("concrete"), QStringLiteral("leather"), QStringLiteral("plaster"),
        QStringLiteral("granite"), QStringLiteral("boucle"), QStringLiteral("metal"),
        QStringLiteral("tile"), QStringLiteral("ash"), QStringLiteral("herringbone"),
        QStringLiteral("terrazzo"), QStringLiteral("slate-grid"), QStringLiteral("subway"),
        QStringLiteral("mosaic"), QStringLiteral("weave"), QStringLiteral("brick"),
        QStringLiteral("water-calm-normal"), QStringLiteral("water-ripple-normal"),
        QStringLiteral("water-choppy-normal")};
    return names;
}

// The match is exact and case-sensitive: "builtin:oak" is accepted, while "oak" and "builtin:Oak"
// are not.
bool isBuiltinMaterial(const QString& reference)
{
    static const QString prefix = QStringLiteral("builtin:");
    return reference.startsWith(prefix) && builtinTextureNames().contains(reference.mid(prefix.size()));
}

// Throws at the first broken rule and changes nothing. An empty category is allowed, an empty name
// is not; text limits count UTF-16 units.
void validateRenderMaterial(const RenderMaterial& m)
{
    if (m.name.isEmpty() || m.name.size() > 256 || m.category.size() > 128 || !m.tint.isValid())
        fail("Invalid render material name or tint");
    if (!inRange(m.roughness, 0.04, 1.0) || !inRange(m.metallic, 0.0, 1.0) || !inRange(m.bump, 0.0, 2.0)
        || !inRange(m.normalStrength, 0.0, 2.0) || !inRange(m.coat, 0.0, 1.0)
        || !inRange(m.transmission, 0.0, 1.0) || !inRange(m.ior, 1.0, 2.5)
        || !inRange(m.glassThickness, 0.1, 100.0))
        fail("Invalid surface parameters");
    // A mirror and a transmitting surface exclude each other, even when both values are in range
    // on their own.
    if (m.mirror && m.transmission != 0.0)
        fail("Invalid surface parameters");
    if (!inRange(m.width, 1.0, 100000.0) || !inRange(m.height, 1.0, 100000.0)
        || !inRange(m.angle, -360.0, 360.0) || !inRange(m.offsetU, -1000.0, 1000.0)
        || !inRange(m.offsetV, -1000.0, 1000.0))
        fail("Invalid texture scale or rotation");
    if (m.roughnessChannel < 0 || m.roughnessChannel > 3)
        fail("Invalid roughness texture channel");
    for (const QString* ref : {&m.albedo, &m.normal, &m.roughnessMap, &m.heightMap})
        if (!validTextureReference(*ref))
            fail("Invalid texture reference");
}

QJsonObject renderMaterialToJson(const RenderMaterial& m)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), m.name);
    o.insert(QStringLiteral("category"), m.category);
    // HexRgb writes #rrggbb, so any alpha in the tint is not stored.
    o.insert(QStringLiteral("tint"), m.tint.name(QColor::HexRgb));
    o.insert(QStringLiteral("roughness"), m.roughness);
    o.insert(QStringLiteral("metallic"), m.metallic);
    o.insert(QStringLiteral("bump"), m.bump);
    o.insert(QStringLiteral("normalStrength"), m.normalStrength);
    o.insert(QStringLiteral("coat"), m.coat);
    o.insert(QStringLiteral("transmission"), m.transmission);
    o.insert(QStringLiteral("ior"), m.ior);
    o.insert(QStringLiteral("glassThickness"), m.glassThickness);
    o.insert(QStringLiteral("mirror"), m.mirror);
    o.insert(QStringLiteral("width"), m.width);
    o.insert(QStringLiteral("height"), m.height);
    o.insert(QStringLiteral("angle"), m.angle);
    o.insert(QStringLiteral("offsetU"), m.offsetU);
    o.insert(QStringLiteral("offsetV"), m.offsetV);
    o.insert(QStringLiteral("albedo"), m.albedo);
    o.insert(QStringLiteral("normal"), m.normal);
    o.insert(QStringLiteral("roughnessMap"), m.roughnessMap);
    o.insert(QStringLiteral("heightMap"), m.heightMap);
    o.insert(QStringLiteral("mirrored"), m.mirrored);
    o.insert(QStringLiteral("normalFlipY"), m.normalFlipY);
    o.insert(QStringLiteral("roughnessIsGloss"), m.roughnessIsGloss);
    o.insert(QStringLiteral("roughnessChannel"), m.roughnessChannel);
    return o;
}

// Starts from the record's defaults, which remain for optional keys: a material without "ior"
// keeps 1.52, and one without "glassThickness" keeps 6.0. Keys read without a contains test are
// required. Unknown keys are ignored.
RenderMaterial renderMaterialFromJson(const QJsonObject& o)
{
    RenderMaterial m;
    m.name = readMaterialText(o, "name");
    m.category = readMaterialText(o, "category");
    // Text that names no colour gives an invalid QColor, which the validation at the end refuses.
    m.tint = QColor(readMaterialText(o, "tint"));
    m.roughness = readMaterialNumber(o, "roughness");
    m.metallic = readMaterialNumber(o, "metallic");
    m.bump = readMaterialNumber(o, "bump");
    m.normalStrength = readMaterialNumber(o, "normalStrength");
    m.coat = readMaterialNumber(o, "coat");
    if (o.contains(QStringLiteral("transmission")))
        m.transmission = readMaterialNumber(o, "transmission");
    if (o.contains(QStringLiteral("ior")))
        m.ior = readMaterialNumber(o, "ior");
    if (o.contains(QStringLiteral("glassThickness")))
        m.glassThickness = readMaterialNumber(o, "glassThickness");
    if (o.contains(QStringLiteral("mirror"))) {
        const QJsonValue v = o.value(QStringLiteral("mirror"));
        if (!v.isBool())
            fail("Invalid mirror mode");
        m.mirror = v.toBool();
    }
    m.width = readMaterialNumber(o, "width");
    m.height = readMaterialNumber(o, "height");
    m.angle = readMaterialNumber(o, "angle");
    m.offsetU = readMaterialNumber(o, "offsetU");
    m.offsetV = readMaterialNumber(o, "offsetV");
    m.albedo = readMaterialText(o, "albedo");
    m.normal = readMaterialText(o, "normal");
    m.roughnessMap = readMaterialText(o, "roughnessMap");
    m.heightMap = readMaterialText(o, "heightMap");
    // Unlike the two flags that follow, this one is required; an absent value is not a bool and
    // fails.
    const QJsonValue mirrored = o.value(QStringLiteral("mirrored"));
    if (!mirrored.isBool())
        fail("Invalid texture repeat mode");
    m.mirrored = mirrored.toBool();
    const QJsonValue flipY = o.value(QStringLiteral("normalFlipY"));
    const QJsonValue gloss = o.value(QStringLiteral("roughnessIsGloss"));
    // Both flags may be missing and then read as false, but a present value of another type is an
    // error.
    if (!absentOrOfType(flipY, QJsonValue::Bool) || !absentOrOfType(gloss, QJsonValue::Bool))
        fail("Invalid material texture interpretation");
    m.normalFlipY = flipY.toBool(false);
    m.roughnessIsGloss = gloss.toBool(false);
    if (o.contains(QStringLiteral("roughnessChannel"))) {
        const auto channel = wholeNumber(o.value(QStringLiteral("roughnessChannel")));
        if (!channel)
            fail("Invalid roughness texture channel");
        m.roughnessChannel = *channel;
    }
    // Must come last, since the rules compare fields with each other and also cover the defaults
    // left in place.
    validateRenderMaterial(m);
    return m;
}

namespace {

// Tells whether a declared chunk length runs past the data, and whether that happens before the
// first IDAT chunk or from it onwards. The difference decides if the image size may still be read.
enum class PngChunks { Fit, LongBeforeImage, LongInImage };

// libpng allocates a chunk's declared length before reading it, so a forged length in a
// small file would ask for gigabytes; a chunk can never be longer than the bytes left.
// The reader goes through every chunk before the image data to tell the size.
PngChunks pngChunksInTheData(const QByteArray& bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // Other formats are not scanned and count as fitting.
    if (!bytes.startsWith(signature))
        return PngChunks::Fit;
    qsizetype at = signature.size();
    bool image = false;
    // A chunk has 12 bytes besides its data: a four-byte big-endian length, a four-byte type and a
    // four-byte checksum. The condition also keeps the subtraction below from going negative.
    while (at + 12 <= bytes.size()) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        const quint64 length = (quint64(p[0]) << 24) | (quint64(p[1]) << 16) | (quint64(p[2]) << 8) | p[3];
        // Set before the length test, so an IDAT chunk that is itself too long counts as
        // LongInImage.
        image = image || bytes.mid(at + 4, 4) == "IDAT";
        // In a 100-byte file with a chunk starting at 8, at most 80 data bytes fit; a declared 81
        // is too long.
        if (length > quint64(bytes.size() - at - 12))
            return image ? PngChunks::LongInImage : PngChunks::LongBeforeImage;
        if (bytes.mid(at + 4, 4) == "IEND")
            break;
        at += qsizetype(length) + 12;
    }
    return PngChunks::Fit; // a short tail is the decoder's to judge
}

} // namespace

// Throws unless it can return an image with neither side above maxSide, which must be positive.
// Smaller images are not enlarged.
QImage decodeTextureImage(const QByteArray& bytes, int maxSide)
{
    const PngChunks chunks = pngChunksInTheData(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = chunks == PngChunks::LongBeforeImage ? QSize(-1, -1) : reader.size();
    if (size.width() < 0 || size.height() < 0 || size.width() > 8192 || size.height() > 8192)
        throw std::runtime_error("Texture dimensions must be at most 8192 × 8192");
    // Scaling 8192 × 64 to a maxSide of 32 gives 32 × 0 in whole pixels, which expandedTo raises
    // to 32 × 1.
    if (size.width() > maxSide || size.height() > maxSide)
        // A long, thin image keeps at least one pixel across.
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    // With an overlong chunk in the image data the size could be read, but the pixels are not; the
    // null image leads to the decode error.
    const QImage image = chunks == PngChunks::Fit ? reader.read() : QImage();
    if (image.isNull())
        throw std::runtime_error("Cannot decode material texture");
    // Gives callers one layout, four bytes per pixel in the order R, G, B, A, whatever the source
    // format was.
    return image.convertToFormat(QImage::Format_RGBA8888);
}

// Runs the cheap size test first, then the hash, then the decode. The id must be the lowercase hex
// SHA-256 of the bytes, the same form that texture references use.
void validateTextureData(const QString& id, const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > 67'108'864)
        fail("Invalid texture data (maximum 64 MiB per image)");
    if (id.toLatin1() != QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
        fail("Texture checksum mismatch");
    // Only success matters here, so the result is dropped and a small side limit keeps the output
    // image small.
    decodeTextureImage(bytes, 32);
}

} // namespace ruvo
