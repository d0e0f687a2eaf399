/*
 * Bakes the part of a photo that a mesh covers into a texture and gives the mesh matching UVs and
 * a material. Every vertex is projected into photo pixels first, because those pixels fix both the
 * crop and the UVs. Triangles then choose between the cropped photo and a flat-colour strip beside
 * it. The PNG's hash names the texture, and the material's hash goes into the entity, which links
 * the three parts of the result.
 */
#include "furniture/photo_form/photo_colour.h"

#include "furniture/photo_form/photo_form_mesh.h"
#include "model/document/material_ids.h"
#include "model/records/render_material_json.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

PolygonTexture transferPhotoColour(Entity entity, PolygonMesh mesh, const FormFrame& frame, const QImage& photo)
{
    if (photo.isNull())
        throw std::runtime_error("Load the reference image before transferring its colour.");
    const double photoWidth = photo.width();
    const double photoHeight = photo.height();
    std::vector<QPointF> pixels;
    pixels.reserve(mesh.vertices.size());
    double minX = photoWidth, minY = photoHeight, maxX = 0.0, maxY = 0.0;
    for (const Vec3& vertex : mesh.vertices) {
        const QPointF p = frame.project(vertex);
        // Projected pixels are in the frame's image size, so they are scaled to this photo: x 250
        // of 1000 becomes 500 of 2000. Vertices outside the photo take its edge pixels.
        const double x = std::clamp(p.x() * photoWidth / frame.imageSize.width(), 0.5, photoWidth - 0.5);
        const double y = std::clamp(p.y() * photoHeight / frame.imageSize.height(), 0.5, photoHeight - 0.5);
        pixels.emplace_back(x, y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Both corners are inclusive. An x range of 10.5 to 20.5 gives columns 8 to 22, a margin for
    // texture filtering.
    const QRect traced = QRect(QPoint(static_cast<int>(std::floor(minX)) - 2, static_cast<int>(std::floor(minY)) - 2),
                               QPoint(static_cast<int>(std::ceil(maxX)) + 1, static_cast<int>(std::ceil(maxY)) + 1))
                             .intersected(photo.rect());
    const int w = traced.width();
    const int h = traced.height();
    // 8176 plus the 16 strip columns makes 8192.
    if (w > 8176 || h > 8192)
        throw std::runtime_error("The traced area exceeds the material texture resolution.");

    QImage texture(w + 16, h, QImage::Format_RGB32);
    if (texture.isNull())
        throw std::runtime_error("Insufficient memory for this colour map.");
    texture.fill(entity.color.rgb());
    {
        QPainter painter(&texture);
        painter.drawImage(QPoint(0, 0), photo, traced);
    }

    const Vec3 n = frame.normal();
    const Vec3 eye = frame.origin + frame.eyeDistance * n;
    const double full = w + 16.0;
    // The middle of the strip, 8 pixels from either side, keeps filtering away from photo colours.
    const MeshUv strip{1.0 - 8.0 / full, 0.5};
    mesh.uvs.assign(mesh.triangles.size() * 3, strip);
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        const Vec3& p0 = mesh.vertices[tri[0]];
        const Vec3& p1 = mesh.vertices[tri[1]];
        const Vec3& p2 = mesh.vertices[tri[2]];
        const Vec3 view = frame.eyeDistance > 0.0 ? eye - (p0 + p1 + p2) / 3.0 : n;
        // Triangles facing away, edge-on or without area keep the strip UV.
        if (dot(view, cross(p1 - p0, p2 - p0)) <= 0.0)
            continue;
        for (int k = 0; k < 3; ++k) {
            const QPointF& p = pixels[tri[k]];
            // V runs upwards while image rows run downwards, hence the flip.
            mesh.uvs[3 * t + k] = {(p.x() - traced.left()) / full, 1.0 - (p.y() - traced.top()) / h};
        }
    }

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!texture.save(&buffer, "PNG"))
            throw std::runtime_error("Could not encode the reference colours.");
    }
    const QString id = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    validateTextureData(id, png);

    RenderMaterial material;
    material.name = entity.name.left(90) + QStringLiteral(" · Photo colour");
    material.albedo = id;
    material.mirrored = false;
    // Hash the material only after its fields are set.
    entity.renderMaterial = renderMaterialHash(material);
    setPartMesh(entity, mesh);

    PolygonTexture result{std::move(entity), std::move(material), {}};
    result.textures.insert(id, png);
    return result;
}

} // namespace ruvo
