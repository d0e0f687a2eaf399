/*
 * Shared helpers for the project tests: small file and image utilities, a writer for Radiance
 * panoramas, and builders for entities and a complete project. The pieces build on each other, as
 * fullProject embeds the images and the panorama made here, names the texture by its checksum and
 * turns a group into a component. Its parts refer to one another by id, so the result is meant to
 * pass validation as it stands, and tests then break one part of a copy.
 */
#pragma once

#include "tests/support/error_text.h"

#include "geometry/exact/brep_payload.h"
#include "model/document/components.h"
#include "model/records/drawing_view.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "model/records/render_settings.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>

#include <functional>
#include <stdexcept>
#include <string>

namespace project_test {

using varno_test::errorOf;

// An unreadable file and an empty one both give an empty array, so callers that need the content
// must assert that it is not empty.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Throws when the file cannot be opened or takes fewer bytes than given, so a test does not go on
// with a missing fixture.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("test could not write " + path.toStdString());
}

// The image is held in memory and encoded as a real PNG, so checks on pixel size see the width and
// height asked for, such as 4097 by 1.
inline QByteArray pngBytes(int width, int height, QColor color = QColor(200, 120, 40))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives 64 lower-case hex digits. Embedded textures are keyed by this text, and validation reports
// a mismatch when content and key disagree.
inline QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Three mantissas share one exponent byte: a channel is worth m * 2^(e - 136), and exponent byte 0
// means black.
struct Rgbe {
    unsigned char r, g, b, e;
};

// A Radiance file with the standard header; rows run-length coded (runs and literal
// packets) or flat.
inline QByteArray rgbeFile(int width, int height, const std::function<Rgbe(int x, int y)>& pixel,
    bool runLength, const QByteArray& extraHeader = {})
{
    // Lines in extraHeader must bring their own newline, because they are put directly before the
    // FORMAT line. The empty line ends the header, and "-Y height +X width" means rows from top to
    // bottom and pixels from left to right.
    QByteArray out = "#?RADIANCE\n" + extraHeader + "FORMAT=32-bit_rle_rgbe\n\n-Y "
        + QByteArray::number(height) + " +X " + QByteArray::number(width) + "\n";
    std::vector<unsigned char> plane(width);
    for (int y = 0; y < height; ++y) {
        if (!runLength) {
            for (int x = 0; x < width; ++x) {
                const Rgbe p = pixel(x, y);
                out.append(char(p.r)).append(char(p.g)).append(char(p.b)).append(char(p.e));
            }
            continue;
        }
        // A coded row starts with 2, 2 and the width, high byte first: 2000 is 0x07d0 and is
        // written as 07 d0. The high byte must stay below 128, which limits this form to widths
        // under 32768.
        out.append(char(2)).append(char(2)).append(char(width >> 8)).append(char(width & 0xff));
        // The channels of a row are stored one after the other, so pixel is called four times for
        // the same position and must return the same value each time.
        for (int c = 0; c < 4; ++c) {
            for (int x = 0; x < width; ++x) {
                const Rgbe p = pixel(x, y);
                plane[x] = c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.e;
            }
            int x = 0;
            while (x < width) {
                int run = 1;
                // The count is written as 128 + run in one byte, so a run may not exceed 127. A
                // longer stretch is split into several packets.
                while (x + run < width && run < 127 && plane[x + run] == plane[x])
                    ++run;
                // A run packet costs two bytes, so one or two equal values are left to the literal
                // branch.
                if (run >= 3) {
                    out.append(char(128 + run)).append(char(plane[x]));
                    x += run;
                    continue;
                }
                int literal = 0;
                while (x + literal < width && literal < 128) {
                    const int at = x + literal;
                    // A literal stops where three equal bytes begin. For 5 5 7 7 7 7 the first run
                    // is 2, so the literal takes 5 5 and is written as 2 5 5; the next pass writes
                    // the run as 132 7. The literal cannot be empty, since three equal bytes at x
                    // would already have been taken as a run, so x always advances.
                    if (at + 2 < width && plane[at] == plane[at + 1] && plane[at] == plane[at + 2])
                        break;
                    ++literal;
                }
                // Literal counts go up to 128; larger count bytes mean a run.
                out.append(char(literal));
                for (int i = 0; i < literal; ++i)
                    out.append(char(plane[x + i]));
                x += literal;
            }
        }
    }
    return out;
}

// 1.0 in every channel: mantissa 128 with exponent 129.
inline Rgbe unitPixel(int, int)
{
    return {128, 128, 128, 129};
}

inline ruvo::Entity boxEntity(double x, double y, double z)
{
    ruvo::Entity e(ruvo::EntityKind::Brep);
    // The box has one corner at the origin and extends along the positive axes. Placement is left
    // to the entity's position, and all three sizes must be positive.
    e.geometryData = ruvo::writeBrep(BRepPrimAPI_MakeBox(x, y, z).Shape());
    return e;
}

inline ruvo::Entity meshEntity()
{
    ruvo::PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
    // A closed tetrahedron. The corners run counter-clockwise seen from outside, so the normals
    // point outwards: 0, 2, 1 faces down. Neighbouring triangles pass their common edge in
    // opposite directions.
    mesh.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    ruvo::Entity e(ruvo::EntityKind::Mesh);
    e.geometryData = ruvo::encodePolygonMeshData(mesh);
    return e;
}

// A project that uses every section of the document.
inline ruvo::ProjectData fullProject()
{
    using namespace ruvo;
    ProjectData p;

    const QByteArray texture = pngBytes(4, 4);
    const QString textureId = sha256Hex(texture);
    p.renderTextures.insert(textureId, texture);
    RenderMaterial oak;
    oak.name = QStringLiteral("Oak");
    // The albedo refers to the embedded texture by its checksum, while the normal map uses a
    // "builtin:" name that needs no entry in renderTextures.
    oak.albedo = textureId;
    oak.normal = QStringLiteral("builtin:oak");
    oak.tint = QColor(QStringLiteral("#c8a070"));
    p.renderMaterials.insert(QStringLiteral("mat-oak"), oak);
    RenderMaterial glass;
    glass.name = QStringLiteral("Glass");
    glass.transmission = 0.9;
    glass.roughnessChannel = 2;
    p.renderMaterials.insert(QStringLiteral("mat-glass"), glass);

    RenderLight lamp;
    lamp.id = QStringLiteral("light-1");
    lamp.name = QStringLiteral("Lamp");
    lamp.position = {100, 200, 2400};
    RenderLight strip = lamp;
    // The strip starts as a copy of the lamp and needs its own id, as two lights with the same id
    // are refused.
    strip.id = QStringLiteral("light-2");
    strip.name = QStringLiteral("Strip");
    strip.linearLength = 1200;
    strip.sourceRadius = 12.5;
    p.renderLights = {lamp, strip};

    p.hdrImage = rgbeFile(16, 8, unitPixel, true);
    varno::render::Settings settings;
    // Environment 2 uses the project's own panorama, so hdrImage must be filled as well.
    settings.hdrEnvironment = 2;
    settings.exposure = 1.5f;
    p.renderConfiguration = renderSettingsToJson(settings, false);
    // A key the reader does not know; it must not make the configuration invalid.
    p.renderConfiguration.insert(QStringLiteral("viewerNote"), QStringLiteral("kept as read"));

    SavedView view;
    view.id = QStringLiteral("view-1");
    view.name = QStringLiteral("Kitchen");
    view.pose = {Vec3{1, 2, 3}, 5000, 30, -20, 45, true};
    p.savedViews = {view};
    p.cadReferenceOrigin = Vec3{5'000'000'000.0, -2.5, 0};

    PdfUnderlay underlay;
    underlay.id = QStringLiteral("pdf-1");
    underlay.name = QStringLiteral("Plan");
    underlay.png = pngBytes(8, 6, Qt::white);
    underlay.page = 2;
    underlay.plane = 1;
    underlay.origin = {10, 20, 30};
    underlay.width = 800;
    underlay.height = 600;
    underlay.angle = 15;
    underlay.opacity = 0.5;
    p.underlays = {underlay};

    Entity line(EntityKind::Line);
    line.end = {1000, 500, 0};
    Entity rect(EntityKind::Rectangle);
    rect.height = 720;
    rect.renderMaterial = QStringLiteral("mat-oak");
    rect.renderFaceMaterials.insert(2, QStringLiteral("mat-glass"));
    rect.faceColors.insert(1, QColor(10, 20, 30));
    Entity circle(EntityKind::Circle);
    circle.radius = 250;
    circle.layer = QStringLiteral("Furniture");
    Entity box = boxEntity(600, 400, 720);
    box.position = {2000, 0, 0};
    Entity mesh = meshEntity();
    mesh.position = {0, 3000, 0};
    Entity cabinet(EntityKind::Group);
    cabinet.name = QStringLiteral("Cabinet");
    Entity panel = boxEntity(18, 560, 720);
    panel.parentId = cabinet.id;
    // The order matters to tests that reach in by index: 0 is the line and 1 the rectangle with
    // the materials. The list holds copies, so later changes to the local entities would not reach
    // the project, but their ids still identify the stored objects.
    p.objects = {line, rect, circle, box, mesh, cabinet, panel};
    // The panel must already hang from the cabinet and both must be in the list, because the
    // component is made from what the project contains.
    makeComponent(p, cabinet.id);

    p.visibility.layers.insert(QStringLiteral("MODEL"), true);
    p.visibility.layers.insert(QStringLiteral("Furniture"), false);
    p.visibility.hiddenBatches = {{circle.id}, {line.id, rect.id}};
    p.visibility.isolated = {box.id};
    p.visibility.hideRest = false;

    DrawingView drawing;
    drawing.id = QStringLiteral("drawing-1");
    drawing.name = QStringLiteral("Front");
    // A drawing has to carry the id of the project it belongs to.
    drawing.sourceProjectId = p.projectId;
    drawing.type = DrawingFront;
    drawing.sources = {box.id, rect.id};
    drawing.excludedIds = {rect.id};
    drawing.frameGroupId = cabinet.id;
    drawing.autoDimensions.insert(box.id, {QStringLiteral("overall"), QStringLiteral("edge:abc")});
    DimensionPresentation presentation;
    presentation.offset = 55;
    drawing.dimensionEdits.insert(QStringLiteral("dim-key"), presentation);
    drawing.generatedSignature = QByteArray(32, '\x5a');
    drawing.lastGeneratedRevision = 42;
    drawing.notes.push_back({QStringLiteral("n1"), QStringLiteral("Soft close"), box.id, 10, -20});
    drawing.symbols.push_back({QStringLiteral("s1"), 21, true, 100, 200, 150, 45});
    p.drawings = {drawing};

    ModelDimension dimension;
    dimension.id = QStringLiteral("dim-1");
    DimensionAnchor a;
    a.point = {0, 0, 0};
    DimensionAnchor b;
    b.point = {1000, 0, 0};
    // Two anchors suit the default kind; an angular dimension with two is refused.
    dimension.anchors = {a, b};
    dimension.placement = {500, -200, 0};
    dimension.precision = 1;
    dimension.unit = QStringLiteral("cm");
    p.dimensions = {dimension};
    return p;
}

} // namespace project_test
