// Render materials on the GPU: the presentation program's material uniforms
// and the budgeted cache of uploaded material maps.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_presentation_state.h"

#include "model/document/document.h"
#include "model/records/builtin_materials.h"
#include "model/records/performance_log.h"
#include "model/records/texture_store.h"

#include <QColorSpace>
#include <QOpenGLContext>
#include <QVector2D>
#include <QVector3D>

#include <algorithm>
#include <array>
#include <numbers>

namespace ruvo {

namespace {

// Passes a render material to the current presentation program and keeps its image maps on the GPU
// within a memory budget. bindRenderMaterialUniforms sets the plain values, then asks
// materialTexture for each map it wants, which finds or uploads the texture and afterwards evicts
// others to meet the budget. The cache, its byte total and its use clock live in the presentation
// state. The keys of the material being bound are protected, so its own maps cannot push each
// other out. A GL context has to be current.
constexpr GLenum srgbAlpha8 = 0x8C43;
constexpr GLenum maxAnisotropy = 0x84FF;
constexpr GLenum textureAnisotropy = 0x84FE;

// Looks for the word in the name, category and albedo reference together, ignoring case, so a
// material named "Steel Brushed 01" matches. The spaces keep a match from forming across two
// fields.
bool brushed(const RenderMaterial& m)
{
    const QString text = (m.name + QLatin1Char(' ') + m.category + QLatin1Char(' ') + m.albedo).toLower();
    return text.contains(QStringLiteral("拉絲")) || text.contains(QStringLiteral("brushed"));
}

void evictMaterialTextures(ViewportPresentationState& p, QOpenGLFunctions_3_2_Core& gl,
                           const QSet<QString>& protectedKeys)
{
    // The callback deletes the GL texture as its entry leaves the cache, so no texture name is
    // left without an owner.
    const int dropped = evictMaterialTextureEntries(
        p.materialTextureCache, p.materialTextureBytes, materialTextureBudget(p.renderSettings), protectedKeys,
        [&gl](const MaterialTextureEntry& entry) { gl.glDeleteTextures(1, &entry.texture); });
    if (dropped > 0)
        PerformanceLog::instance().add(QStringLiteral("material_texture_evictions"), dropped);
}

// The cached texture of a map, uploaded on first use and bound on the
// active unit; 0 for an empty reference.
GLuint materialTexture(Viewport& viewport, QOpenGLFunctions_3_2_Core& gl, const QString& reference, bool mirroredWrap,
                       const QSet<QString>& protectedKeys, bool srgb)
{
    if (reference.isEmpty())
        return 0;
    ViewportPresentationState& p = *viewport.presentationState;
    // The size limit depends on the settings, the kind of map and whether an image is being
    // exported. It is part of the key, so a change of limit leads to another entry and never
    // reuses one of the wrong size.
    const int maxSide = materialTextureMaxSide(p.renderSettings, srgb, p.exportingImage);
    const QString key = materialTextureKey(reference, srgb, maxSide);
    auto entry = p.materialTextureCache.find(key);
    if (entry != p.materialTextureCache.end()) {
        gl.glBindTexture(GL_TEXTURE_2D, entry->texture);
    } else {
        QImage image = loadMaterialTexture(reference, viewport.document->data().renderTextures, maxSide);
        // A map that cannot be loaded gives 0, like an empty reference, and the caller binds the
        // white texture in its place.
        if (image.isNull())
            return 0;
        // Only colour maps are converted. Normal, roughness and height maps hold measurements, and
        // a colour conversion would change their values.
        if (srgb && image.colorSpace().isValid())
            image = image.convertedToColorSpace(QColorSpace::SRgb).convertToFormat(QImage::Format_RGBA8888);
        MaterialTextureEntry made;
        made.bytes = materialTextureBytes(image.width(), image.height());
        gl.glGenTextures(1, &made.texture);
        gl.glBindTexture(GL_TEXTURE_2D, made.texture);
        // Rows of four-byte pixels are a multiple of 4 bytes at any width, so this alignment fits.
        // It is set here because other uploads may have left another value.
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(srgb ? srgbAlpha8 : GL_RGBA8), image.width(),
                        image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
        gl.glGenerateMipmap(GL_TEXTURE_2D);
        const QOpenGLContext* current = viewport.context();
        // Anisotropic filtering is an extension in GL 3.2, so it is used only if the context
        // offers it. The level is capped at 8: a driver that allows 16 is set to 8, one that
        // allows 4 gets 4.
        if (current
            && (current->hasExtension("GL_EXT_texture_filter_anisotropic")
                || current->hasExtension("GL_ARB_texture_filter_anisotropic"))) {
            GLfloat largest = 1.0f;
            gl.glGetFloatv(maxAnisotropy, &largest);
            gl.glTexParameterf(GL_TEXTURE_2D, textureAnisotropy, std::min(largest, 8.0f));
        }
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        p.materialTextureBytes += made.bytes;
        entry = p.materialTextureCache.insert(key, made);
        PerformanceLog::instance().add(QStringLiteral("material_texture_uploads"), 1.0);
        PerformanceLog::instance().add(QStringLiteral("material_texture_upload_bytes"), static_cast<double>(made.bytes));
    }
    // The clock goes up with each request that finds or makes a texture, so a larger lastUse means
    // a more recent use.
    entry->lastUse = ++p.materialTextureClock;
    // Set on every request: two materials may tile one image differently.
    const GLint wrap = mirroredWrap ? GL_MIRRORED_REPEAT : GL_REPEAT;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // The name is copied out before the eviction, which may remove entries from the cache and
    // leave the iterator invalid.
    const GLuint texture = entry->texture;
    evictMaterialTextures(p, gl, protectedKeys);
    return texture;
}

} // namespace

// Expects p.gl.current to be set and bound, since uniform values go to the bound program. With
// reducedMaps only the albedo map is used, plus the normal map if keepNormalMap is set.
void Viewport::bindRenderMaterialUniforms(const QString& materialId, bool reducedMaps, bool keepNormalMap)
{
    ViewportPresentationState& p = *presentationState;
    QOpenGLShaderProgram& program = *p.gl.current;
    const varno::render::Settings& s = p.renderSettings;
    const auto& materials = document->data().renderMaterials;
    // An empty id and an id the document does not know both end up at cend() and take the default
    // surface below.
    const auto found = materialId.isEmpty() ? materials.cend() : materials.constFind(materialId);
    if (found == materials.cend()) {
        // The program keeps uniform values between draws, so the defaults are written out;
        // otherwise the last material's glass, mirror or coat would carry over. Roughness and
        // metallic come from the render settings.
        program.setUniformValue("hasMaterial", 0);
        program.setUniformValue("transmission", 0.0f);
        program.setUniformValue("ior", 1.52f);
        program.setUniformValue("glassThickness", 6.0f);
        program.setUniformValue("mirrorSurface", 0);
        program.setUniformValue("surfaceClass", 0);
        program.setUniformValue("materialAnisotropy", 0.0f);
        program.setUniformValue("roughness", s.roughness);
        program.setUniformValue("metallic", s.metallic);
        program.setUniformValue("coat", 0.0f);
        return;
    }
    const RenderMaterial& m = *found;
    const int surfaceClass = materialSurfaceClass(m);
    program.setUniformValue("hasMaterial", 1);
    program.setUniformValue("transmission", static_cast<float>(m.transmission));
    program.setUniformValue("ior", static_cast<float>(m.ior));
    program.setUniformValue("glassThickness", static_cast<float>(m.glassThickness));
    program.setUniformValue("mirrorSurface", m.mirror ? 1 : 0);
    program.setUniformValue("surfaceClass", surfaceClass);
    program.setUniformValue("normalFlipY", m.normalFlipY ? 1 : 0);
    program.setUniformValue("roughnessIsGloss", m.roughnessIsGloss ? 1 : 0);
    program.setUniformValue("roughnessChannel", static_cast<int>(m.roughnessChannel));
    program.setUniformValue("materialMirrored", m.mirrored ? 1 : 0);
    // The stretched highlight needs both surface class 4 and a brushed finish; otherwise it is 0.
    program.setUniformValue("materialAnisotropy", surfaceClass == 4 && brushed(m) ? 0.45f : 0.0f);
    program.setUniformValue("roughness", static_cast<float>(m.roughness));
    program.setUniformValue("metallic", static_cast<float>(m.metallic));
    program.setUniformValue("coat", static_cast<float>(m.coat));
    program.setUniformValue("bump", static_cast<float>(m.bump));
    program.setUniformValue("normalStrength", static_cast<float>(m.normalStrength));
    program.setUniformValue("materialTint", QVector3D(static_cast<float>(m.tint.redF()), static_cast<float>(m.tint.greenF()),
                                                      static_cast<float>(m.tint.blueF())));
    program.setUniformValue("tileSize", QVector2D(static_cast<float>(m.width), static_cast<float>(m.height)));
    program.setUniformValue("tileOffset", QVector2D(static_cast<float>(m.offsetU), static_cast<float>(m.offsetV)));
    // The angle is stored in degrees and passed in radians, so 90 becomes about 1.571.
    program.setUniformValue("tileAngle", static_cast<float>(m.angle * std::numbers::pi / 180.0));

    // The position in this array decides everything else: the sampler and presence names below,
    // the texture unit i + 1, and index 0 as the only colour map in sRGB.
    const std::array<QString, 4> maps{m.albedo, m.normal, m.roughnessMap, m.heightMap};
    // The set is completed before the first upload. Built along the way, it would let an early map
    // evict a texture that a later map of this material already has in the cache.
    QSet<QString> protectedKeys;
    for (std::size_t i = 0; i < maps.size(); ++i)
        if (!maps[i].isEmpty())
            protectedKeys.insert(materialTextureKey(maps[i], i == 0,
                                                    materialTextureMaxSide(s, i == 0, p.exportingImage)));
    static constexpr const char* samplers[] = {"albedoMap", "normalMap", "roughMap", "heightMap"};
    static constexpr const char* presence[] = {"hasAlbedo", "hasNormal", "hasRough", "hasHeight"};
    for (std::size_t i = 0; i < maps.size(); ++i) {
        // The maps take units 1 to 4. Unit 0 stays out of it and is made active again at the end.
        glActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(i));
        const bool wanted = i == 0 || !reducedMaps || (i == 1 && keepNormalMap);
        const GLuint texture = wanted ? materialTexture(*this, *this, maps[i], m.mirrored, protectedKeys, i == 0) : 0;
        glBindTexture(GL_TEXTURE_2D, texture != 0 ? texture : p.gl.whiteTexture);
        program.setUniformValue(samplers[i], static_cast<int>(i + 1));
        program.setUniformValue(presence[i], texture != 0 ? 1 : 0);
    }
    glActiveTexture(GL_TEXTURE0);
}

} // namespace ruvo
