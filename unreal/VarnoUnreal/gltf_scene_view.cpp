/*
 * Gives access to the textures packed in a GLB file and binds them to material instances. The
 * constructor keeps the JSON arrays and locates the binary chunk; a texture index then leads
 * through its image to a buffer view, a byte range and a decoded PNG with mips. BindGltfTexture
 * caches these results in the view and counts in the mapping what was bound or missing. A separate
 * lookup picks a surface detail profile from a material's category, texture name, roughness and
 * metallic value.
 */
#include "unreal/VarnoUnreal/gltf_scene_view.h"

#include "unreal/VarnoUnreal/material_mapping.h"
#include "unreal/engine/engine_services.h"

#include <QImage>

#include <cmath>

namespace {
// Indexed by the enum's numeric value, so the rows must stay in the order of EDetailKind.
const FDetailProfile kProfiles[] = {
    {EDetailKind::Wood, "DetailWood", 132, 260, 0.65f, 0.16f},       {EDetailKind::Weave, "DetailWeave", 30, 30, 0.53f, 0.17f},
    {EDetailKind::Boucle, "DetailBoucle", 46, 46, 0.78f, 0.16f},     {EDetailKind::Leather, "DetailLeather", 29, 29, 0.22f, 0.12f},
    {EDetailKind::Stone, "DetailStone", 104, 104, 2.1f, 0.28f},      {EDetailKind::Mineral, "DetailMineral", 40, 40, 0.26f, 0.19f},
    {EDetailKind::Plaster, "DetailPlaster", 44, 44, 0.12f, 0.10f},   {EDetailKind::Brushed, "DetailBrushed", 26, 76, 0.025f, 0.12f},
};

std::uint32_t le32(const QByteArray& b) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(b[i]);
    return v;
}
std::uint32_t be32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}
TextureAddress address(const QJsonValue& v) {
    // A missing or non-integer mode becomes 10497, which ends in Wrap like other unlisted values.
    const int mode = v.toInt(10497);
    return mode == 33071 ? TextureAddress::Clamp : mode == 33648 ? TextureAddress::Mirror : TextureAddress::Wrap;
}
}  // namespace

const FDetailProfile& DetailProfile(EDetailKind kind) { return kProfiles[int(kind)]; }

// Text, missing keys and non-finite numbers all give the fallback, so callers can pass an invalid
// value such as -1 to have them rejected.
double JsonNumberOr(const QJsonObject& o, const QString& key, double fallback) {
    const QJsonValue v = o.value(key);
    return v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : fallback;
}

FGltfSceneView::FGltfSceneView(const QJsonObject& root, const QString& path) {
    Textures = root["textures"].toArray();
    Images = root["images"].toArray();
    BufferViews = root["bufferViews"].toArray();
    Samplers = root["samplers"].toArray();
    Reader = std::make_unique<QFile>(path);
    if (!Reader->open(QIODevice::ReadOnly)) {
        Reader.reset();
        return;
    }
    const qint64 size = Reader->size();
    if (size < 28 || !Reader->seek(12)) return;
    const QByteArray l = Reader->read(4);
    if (l.size() != 4) return;
    // 12 header bytes, two chunk headers of 8 and the JSON length: with 100 bytes of JSON the
    // binary data starts at 128 and its chunk header at 120.
    const qint64 offset = qint64(le32(l)) + 28;
    if (size < offset || !Reader->seek(offset - 8)) return;
    const QByteArray header = Reader->read(8);
    if (header.size() != 8 || le32(header.mid(4)) != 0x004E4942u) return;
    BinaryOffset = offset;
    const qint64 length = le32(header);
    // The length is kept only when the file really holds that many bytes. Later range checks
    // compare against it.
    if (size - offset >= length) BinaryLength = length;
}

std::optional<std::pair<qint64, qint64>> FGltfSceneView::BufferViewRange(int i, qint64 max) const {
    if (i < 0 || i >= BufferViews.size() || !BufferViews[i].isObject() || !Reader) return std::nullopt;
    const QJsonObject v = BufferViews[i].toObject();
    const QString buffer = QStringLiteral("buffer");
    // A view without a buffer entry counts as buffer 0; one that names another buffer is refused.
    if (v.contains(buffer) && JsonNumberOr(v, buffer, -1) != 0) return std::nullopt;
    const double offset = JsonNumberOr(v, QStringLiteral("byteOffset"), 0);
    const double length = JsonNumberOr(v, QStringLiteral("byteLength"), -1);
    // Compared as doubles before the conversion to integers, so a huge number in the JSON is
    // refused instead of overflowing. With 150 bytes of binary data, offset 100 and length 50 just
    // fit.
    if (offset < 0 || length < 1 || length > double(max) || offset + length > double(BinaryLength)) return std::nullopt;
    return std::pair{BinaryOffset + qint64(offset), qint64(length)};
}

QByteArray FGltfSceneView::ReadBufferView(int i, qint64 max) {
    const auto range = BufferViewRange(i, max);
    if (!range || !Reader->seek(range->first)) return {};
    const QByteArray bytes = Reader->read(range->second);
    // A short read gives an empty array, so callers never get part of an image.
    return bytes.size() == range->second ? bytes : QByteArray();
}

std::shared_ptr<UTexture2D> FGltfSceneView::CreateTexture(int t, ETextureSlot slot) {
    if (t < 0 || t >= Textures.size() || !Textures[t].isObject()) return nullptr;
    const QJsonObject texture = Textures[t].toObject();
    const int source = int(JsonNumberOr(texture, "source", -1));
    if (source < 0 || source >= Images.size() || !Images[source].isObject()) return nullptr;
    const QJsonObject image = Images[source].toObject();
    if (!image.contains("bufferView")) return nullptr;
    const QByteArray bytes = ReadBufferView(int(JsonNumberOr(image, "bufferView", -1)), 67108864);
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // The length check also ensures that the width and height at bytes 16 and 20 can be read.
    if (bytes.size() <= 32 || !bytes.startsWith(signature) || bytes.mid(12, 4) != "IHDR") return nullptr;
    const std::uint32_t width = be32(bytes, 16), height = be32(bytes, 20);
    if (width < 1 || width > 4096 || height < 1 || height > 4096) return nullptr;
    // The image is charged against the shared budget by its header size, before the costly
    // decoding: 1024 x 1024 costs 6291456. The amount is deducted only at the end, so a failed
    // texture uses up nothing.
    const int64_t cost = int64_t(width) * int64_t(height) * 6;
    if (cost > TextureBudget) return nullptr;
    QImage decoded;
    // The decoded size must match the header, because the limit and the cost were worked out from
    // that.
    if (!decoded.loadFromData(bytes, "PNG") || decoded.width() != int(width) || decoded.height() != int(height)) return nullptr;
    decoded = decoded.convertToFormat(QImage::Format_ARGB32);  // BGRA bytes in memory
    auto out = std::make_shared<UTexture2D>();
    out->Name = QString("Texture_%1_%2").arg(t).arg(int(slot));
    const int samplerIndex = int(JsonNumberOr(texture, "sampler", -1));
    if (samplerIndex >= 0 && samplerIndex < Samplers.size() && Samplers[samplerIndex].isObject()) {
        out->AddressX = address(Samplers[samplerIndex].toObject()["wrapS"]);
        out->AddressY = address(Samplers[samplerIndex].toObject()["wrapT"]);
    }
    if (slot == ETextureSlot::NormalMap)
        for (int y = 0; y < decoded.height(); ++y) {
            // In this format byte 1 of each pixel is green, so 200 becomes 55 and the normal's Y
            // direction is flipped. It happens before the mips are built, so that each level
            // carries the flip.
            uchar* line = decoded.scanLine(y);
            for (int x = 0; x < decoded.width(); ++x) line[4 * x + 1] = uchar(255 - line[4 * x + 1]);
        }
    out->SRGB = slot == ETextureSlot::Albedo;
    out->NeverStream = true;
    QImage level = decoded;
    // Halves the previous level and holds each side at 1 or more until both are 1: 256 x 64 passes
    // through 4 x 1 and 2 x 1 and ends with nine levels.
    for (;;) {
        out->Mips.push_back(UTexture2D::FMip::OfImage(level));
        if (level.width() == 1 && level.height() == 1) break;
        level = level.scaled(std::max(1, level.width() / 2), std::max(1, level.height() / 2), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    out->UpdateResource();
    TextureBudget -= cost;
    return out;
}

void BindGltfTexture(FGltfSceneView& view, FMaterialMapping& mapping, const QString& name, const QJsonObject* info,
                     ETextureSlot slot) {
    // A material without this texture is no fault, so nothing is counted.
    if (!info) return;
    const double index = JsonNumberOr(*info, "index", -1);
    if (index < 0 || view.Textures.isEmpty() || index >= view.Textures.size()) {
        ++mapping.TexturesMissing;
        return;
    }
    // One texture may serve several slots, and each needs its own copy because the green flip and
    // the sRGB flag depend on the slot. Texture 4 in slot 2 has key 14. Keys stay distinct only
    // while slot values are 0 to 2.
    const int64_t key = int64_t(index) * 3 + int(slot);
    auto it = view.TextureCache.find(key);
    if (it == view.TextureCache.end()) {
        auto created = view.CreateTexture(int(index), slot);
        if (created) ++view.DecodedImages;
        // A failed texture is cached as null too, so it is not decoded again for each material
        // that uses it.
        it = view.TextureCache.emplace(key, created).first;
    }
    if (!it->second || !mapping.Instance) {
        ++mapping.TexturesMissing;
        return;
    }
    mapping.Instance->SetTextureParameterValue(name, it->second);
    // Reads the parameter back, so a texture counts as verified only when the instance really
    // holds it.
    if (mapping.Instance->GetOverriddenTexture(name) == it->second) ++mapping.TexturesVerified;
    else ++mapping.TexturesMissing;
}

// The first match wins, so the order of the tests matters. A fabric with the boucle texture gets
// Boucle because that is asked before the category, which would give Weave.
std::optional<FDetailProfile> FindDetailProfile(const QJsonObject& e, double roughness, double metallic) {
    const QString category = e["category"].toString(), albedo = e["albedo"].toString(), name = e["name"].toString();
    auto is = [](const QString& a, const char* b) { return a.compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0; };
    if (is(albedo, "builtin:boucle")) return DetailProfile(EDetailKind::Boucle);
    if (is(category, "布料") || is(albedo, "builtin:linen") || is(albedo, "builtin:weave")) return DetailProfile(EDetailKind::Weave);
    if (is(category, "皮革") || is(albedo, "builtin:leather")) return DetailProfile(EDetailKind::Leather);
    if (is(category, "木材") || is(albedo, "builtin:oak") || is(albedo, "builtin:walnut") || is(albedo, "builtin:ash") ||
        is(albedo, "builtin:herringbone"))
        return DetailProfile(EDetailKind::Wood);
    if (metallic > 0.6 && (is(albedo, "builtin:metal") || name.contains(QString::fromUtf8("拉絲"), Qt::CaseInsensitive) ||
                           name.contains("brushed", Qt::CaseInsensitive)))
        return DetailProfile(EDetailKind::Brushed);
    // Only the stone, mineral and plaster tests below depend on this limit: a tile with roughness
    // 0.2 gets no profile, while wood with the same value has already got one.
    if (roughness < 0.34) return std::nullopt;
    if (is(albedo, "builtin:travertine") || is(albedo, "builtin:brick")) return DetailProfile(EDetailKind::Stone);
    if (is(category, "石材") || is(category, "瓷磚") || is(category, "混凝土") || is(albedo, "builtin:concrete"))
        return DetailProfile(EDetailKind::Mineral);
    if (is(category, "油漆") || is(albedo, "builtin:plaster")) return DetailProfile(EDetailKind::Plaster);
    return std::nullopt;
}
