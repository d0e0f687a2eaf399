/*
 * Supplies the packaged objects that the game loads by path: master materials, detail textures and
 * a sphere mesh. The first call of FContent::LoadObject builds the table through makeContent, and
 * later calls just look paths up. Callers asking for the same path share one object, so a change
 * to it shows everywhere; values for a single surface belong in a UMaterialInstanceDynamic.
 */
#include "unreal/engine/detail_patterns.h"
#include "unreal/engine/engine_objects.h"
#include "unreal/engine/engine_services.h"

#include <map>

namespace {

std::shared_ptr<UMaterial> master(const QString& name, EBlendMode blend, bool thin, const FLinearColor& tint) {
    auto m = std::make_shared<UMaterial>();
    m->Name = name;
    m->BlendMode = blend;
    m->ThinTranslucent = thin;
    m->Defaults.Vectors["Tint"] = tint;
    m->Defaults.Scalars["Roughness"] = 0.5;
    m->Defaults.Scalars["Metallic"] = 0.0;
    // Masters that are not thin have no such key in their defaults, rather than a zero.
    if (thin) m->Defaults.Scalars["SolidFraction"] = 0.0;
    return m;
}

// The detail textures of the content: the height pattern of each kind of surface.
std::shared_ptr<UTexture2D> detailTexture(const QString& name) {
    constexpr int kSide = 128;
    auto t = std::make_shared<UTexture2D>();
    t->Name = name;
    UTexture2D::FMip mip;
    mip.Width = mip.Height = kSide;
    mip.Bgra = DetailPatternBgra(name, kSide);
    t->Mips.push_back(std::move(mip));
    // The texels are heights, not colours. Decoding them as sRGB would bend the scale: the middle
    // grey 128 would read as about 0.22 instead of 0.5.
    t->SRGB = false;
    return t;
}

std::map<QString, std::shared_ptr<UObject>> makeContent() {
    std::map<QString, std::shared_ptr<UObject>> c;
    const QString root = "/Game/VarnoMaterials/";
    // The object name is repeated after a dot, so "Glass" is stored as
    // "/Game/VarnoMaterials/Glass.Glass". Lookup is by exact match, and the path without the
    // suffix finds nothing.
    auto add = [&](const QString& name, std::shared_ptr<UObject> object) { c[root + name + "." + name] = std::move(object); };
    add("Opaque", master("Opaque", EBlendMode::Opaque, false, {0.8, 0.8, 0.8, 1}));
    add("Coated", master("Coated", EBlendMode::Opaque, false, {0.8, 0.8, 0.8, 1}));
    add("Textile", master("Textile", EBlendMode::Opaque, false, {0.8, 0.8, 0.8, 1}));
    add("Glass", master("Glass", EBlendMode::Translucent, true, {1, 1, 1, 1}));
    add("GlassCurve", master("GlassCurve", EBlendMode::Translucent, true, {1, 1, 1, 1}));
    add("GlassPath", master("GlassPath", EBlendMode::Translucent, true, {1, 1, 1, 1}));
    auto environment = master("Environment", EBlendMode::Opaque, false, {1, 1, 1, 1});
    environment->Defaults.Scalars["PanoramaIntensity"] = 1.0;
    add("Environment", environment);
    auto mirror = master("PlanarMirror", EBlendMode::Opaque, false, {1, 1, 1, 1});
    mirror->Defaults.Vectors["Reflectance"] = {0.94, 0.94, 0.94, 0.94};
    add("PlanarMirror", mirror);
    for (const char* name : {"DetailWood", "DetailWeave", "DetailBoucle", "DetailLeather", "DetailStone", "DetailMineral",
                             "DetailPlaster", "DetailBrushed"})
        add(name, detailTexture(name));
    // The mesh has a name but no sections, so walking its triangles yields none.
    auto sphere = std::make_shared<UStaticMesh>();
    sphere->Name = "Sphere";
    c["/Engine/BasicShapes/Sphere.Sphere"] = sphere;
    return c;
}

}  // namespace

std::shared_ptr<UObject> FContent::LoadObject(const QString& path) {
    // Initialisation of a local static is thread-safe and the map is const afterwards, so lookups
    // need no lock. The objects it points to can still be changed.
    static const std::map<QString, std::shared_ptr<UObject>> content = makeContent();
    auto it = content.find(path);
    return it == content.end() ? nullptr : it->second;
}
