// Writes the seed corpora of the fuzz targets into <folder>/<target>/, each
// input made by the program's own writers (the panorama and the manifest,
// which no part of the program writes, are made here in the form it reads).
#include "app/shell/session_lock.h"
#include "geometry/exact/brep_payload.h"
#include "geometry/exact/curve_shape.h"
#include "model/document/clipboard_selection.h"
#include "model/document/components.h"
#include "model/document/objects_document.h"
#include "model/document/project_document.h"
#include "model/records/drawing_view.h"
#include "model/records/entity_json.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "model/records/render_settings.h"
#include "model/records/texture_store.h"
#include "render/materials/material_file.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <functional>
#include <stdexcept>

// In fuzz_seeds_dxf.cpp.
void writeDxfSeeds(const std::function<void(const QString&, const QString&, const QByteArray&)>& write);
// Must stay outside the unnamed namespace: declared inside it, the name would have internal
// linkage and would not link to its definition in another file. The writer is passed in because
// write below is itself local to this file.
void writePlanSeeds(const std::function<void(const QString&, const QString&, const QByteArray&)>& write);

namespace {

using namespace ruvo;

// Set by main before the first write. Every seed path is built from it.
QString root;

// Creates the target's folder on demand and replaces a seed of the same name. The result of mkpath
// is not tested, since a missing folder makes the open fail. A failed open or a short write
// throws, which ends the run in main.
void write(const QString& target, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(root + "/" + target);
    QFile file(root + "/" + target + "/" + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write seed " + file.fileName().toStdString());
}

// Encodes a plain one-colour image in memory. The buffer writes straight into bytes, so it has to
// be opened for writing before the save.
QByteArray pngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives 64 lowercase hex digits, used both as a texture's id and as a file's entry in the
// manifest.
QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Radiance RGBE with the standard header; rows run-length coded or flat.
QByteArray rgbeFile(int width, int height, bool runLength)
{
    // The empty line ends the header, and the size line gives the height before the width: a 16 by
    // 8 image has "-Y 8 +X 16".
    QByteArray out = "#?RADIANCE\n# made by varno's fuzz seeds\nEXPOSURE=1.0\nFORMAT=32-bit_rle_rgbe\n\n-Y "
        + QByteArray::number(height) + " +X " + QByteArray::number(width) + "\n";
    // The channels are chosen to exercise both codings. Red is 200 for the first four pixels and
    // 128 after them, and the exponent is constant along a row, so both form runs. Green and blue
    // change at every pixel and never do. The exponent is 0 in row 0, which RGBE reads as black,
    // and 129 in the other rows.
    const auto pixel = [](int x, int y, int c) {
        return c == 3 ? (y == 0 ? 0 : 129) : (c == 0 ? (x < 4 ? 200 : 128) : 64 + (y * 7 + x) % 64);
    };
    for (int y = 0; y < height; ++y) {
        // Flat rows are plain pixels of four bytes each, with no marker before them.
        if (!runLength) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                    out.append(char(pixel(x, y, c)));
            continue;
        }
        // A run-length row starts with 2, 2 and the width as two bytes, high byte first. Width
        // 4100 gives 16 and 4, since 16 * 256 + 4 = 4100.
        out.append(char(2)).append(char(2)).append(char(width >> 8)).append(char(width & 0xff));
        // Within a row the four channels follow one another, each coded over the full width,
        // instead of being interleaved by pixel.
        for (int c = 0; c < 4; ++c) {
            int x = 0;
            while (x < width) {
                int run = 1;
                // The cap of 127 keeps 128 + run within one byte. The test on the width keeps a
                // run from crossing the end of the row.
                while (x + run < width && run < 127 && pixel(x + run, y, c) == pixel(x, y, c))
                    ++run;
                // A count byte above 128 means a run, and the one byte after it is the repeated
                // value. Red in a 16-pixel row becomes 132, 200, 140, 128: four times 200, then
                // twelve times 128.
                if (run >= 3) {
                    out.append(char(128 + run)).append(char(pixel(x, y, c)));
                    x += run;
                    continue;
                }
                // Shorter runs are written as literals, with a count of 1 or 2 and then the bytes
                // themselves. Neighbouring literals are not joined, so green costs two bytes for
                // each pixel.
                const int literal = std::min(run, width - x);
                out.append(char(literal));
                for (int i = 0; i < literal; ++i)
                    out.append(char(pixel(x + i, y, c)));
                x += literal;
            }
        }
    }
    return out;
}

PolygonMesh tetrahedron()
{
    // The corners of each triangle are ordered so that its normal points outwards: 0, 2, 1 gives a
    // normal along -Z, away from the vertex at z = 100.
    PolygonMesh m;
    m.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
    m.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    return m;
}

std::vector<std::pair<QString, PolygonMesh>> meshes()
{
    // Each mesh adds an optional part to an earlier one, so the blobs differ in which parts they
    // hold. The fullest must stay last, because everyKind takes it with back().
    std::vector<std::pair<QString, PolygonMesh>> list;
    list.emplace_back("tetrahedron", tetrahedron());
    PolygonMesh uv = tetrahedron();
    // One pair for each triangle corner, not for each vertex: four triangles give twelve. Corner 4
    // gets (0.5, 0), from 4 % 3 = 1 and 4 % 2 = 0.
    for (std::size_t i = 0; i < uv.triangles.size() * 3; ++i)
        uv.uvs.push_back({double(i % 3) * 0.5, double(i % 2)});
    list.emplace_back("uvs", uv);
    PolygonMesh normals = uv;
    // One normal for each vertex, pointing away from the origin. Vertex 0 is the origin itself, so
    // it takes +Z instead of a division by zero.
    for (const Vec3& v : normals.vertices) {
        const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        normals.normals.push_back(length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 1});
    }
    list.emplace_back("uvs-normals", normals);
    PolygonMesh rigged = tetrahedron();
    MeshRig rig;
    rig.bones.push_back({QStringLiteral("root"), -1, {0, 0, 0}, {0, 0, 50}, {0, 0, 0}});
    rig.bones.push_back({QStringLiteral("臂"), 0, {0, 0, 50}, {0, 0, 100}, {10, 0, 5}});
    // Each vertex has exactly one entry of four influences. The weights add up to 1 (0.75 on bone
    // 0 and 0.25 on bone 1), and the unused slots have weight 0.
    for (std::size_t i = 0; i < rigged.vertices.size(); ++i)
        rig.weights.push_back({MeshInfluence{0, 0.75}, MeshInfluence{1, 0.25}, MeshInfluence{0, 0}, MeshInfluence{0, 0}});
    rigged.rig = rig;
    list.emplace_back("rig", rigged);
    PolygonMesh everything = normals;
    everything.rig = rig;
    list.emplace_back("rig-uvs-normals", everything);
    return list;
}

std::vector<std::pair<QString, TopoDS_Shape>> shapes()
{
    // Covers solids with flat and curved faces as well as bare edges, so the payloads are not all
    // solids.
    std::vector<std::pair<QString, TopoDS_Shape>> list;
    list.emplace_back("box", BRepPrimAPI_MakeBox(100.0, 50.0, 20.0).Shape());
    list.emplace_back("cylinder", BRepPrimAPI_MakeCylinder(30.0, 80.0).Shape());
    list.emplace_back("sphere", BRepPrimAPI_MakeSphere(40.0).Shape());
    list.emplace_back("torus", BRepPrimAPI_MakeTorus(50.0, 10.0).Shape());
    list.emplace_back("line", BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(100, 20, 5)).Edge());
    list.emplace_back("arc", BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(gp_Pnt(0, 0, 0), gp_Pnt(50, 30, 0),
                                                                       gp_Pnt(100, 0, 0)).Value()).Edge());
    // These Open CASCADE arrays are made with bounds 1 to 4 and 1 to 2, so indexing starts at 1.
    TColgp_Array1OfPnt poles(1, 4);
    poles(1) = gp_Pnt(0, 0, 0);
    poles(2) = gp_Pnt(30, 40, 0);
    poles(3) = gp_Pnt(60, -20, 10);
    poles(4) = gp_Pnt(100, 0, 0);
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = 0;
    knots(2) = 1;
    // The multiplicities must add up to poles + degree + 1, here 4 + 4 = 4 + 3 + 1. Repeating each
    // end knot four times makes the curve start at the first pole and end at the last.
    TColStd_Array1OfInteger multiplicities(1, 2);
    multiplicities(1) = 4;
    multiplicities(2) = 4;
    list.emplace_back("spline", BRepBuilderAPI_MakeEdge(new Geom_BSplineCurve(poles, knots, multiplicities, 3)).Edge());
    return list;
}

std::vector<Entity> everyKind()
{
    // The order matters to fullProject, which picks objects by position: 0 is the group, 3 the
    // disc, 4 the box solid and the last one the closed curve. Insert new kinds with those uses in
    // mind.
    std::vector<Entity> list;
    Entity group(EntityKind::Group);
    group.name = QStringLiteral("Cabinet");
    group.furniture = true;
    group.electrical = ElectricalMetadata{ElectricalKind::CeilingLight, true, 120.5, -45};
    list.push_back(group);

    Entity line(EntityKind::Line);
    // The line, the board and the solid hang under the group through its id, which gives the seeds
    // a real parent and children.
    line.parentId = group.id;
    line.guide = true;
    line.infiniteGuide = true;
    line.end = {1000, 500, 0};
    line.color = QColor(10, 20, 30, 128);
    line.visible = false;
    list.push_back(line);

    Entity board(EntityKind::Rectangle);
    board.parentId = group.id;
    board.width = 600;
    board.depth = 400;
    board.height = 18;
    board.rotation = {0, 90, -30};
    // The board carries the most optional fields: panel data with non-ASCII text, a hinge with a
    // negative angle, a nearly transparent face colour and materials by face.
    board.panel = PanelMetadata{"Side", "Oak veneer", "Along Y", "notes 中文", {1, 1, 2, 0}};
    board.doorHinge = DoorHingeMetadata{{0, 0, 0}, {0, 0, 18}, -95};
    board.faceColors = {{1, QColor(255, 0, 0)}, {6, QColor(1, 2, 3, 4)}};
    // This name and "m2" below stand for no material of a project. The entity seeds keep them,
    // while fullProject replaces them and the clipboard seed clears them.
    board.renderMaterial = QStringLiteral("builtin-oak");
    board.renderFaceMaterials = {{2, QStringLiteral("m2")}};
    board.layer = QStringLiteral("A-WALL");
    board.revision = 7;
    list.push_back(board);

    Entity disc(EntityKind::Circle);
    disc.radius = 33.3;
    disc.height = 5;
    list.push_back(disc);

    Entity solid(EntityKind::Brep);
    solid.name = QStringLiteral("Box");
    solid.parentId = group.id;
    solid.position = {2000, 0, 0};
    solid.geometryData = writeBrep(BRepPrimAPI_MakeBox(100.0, 50.0, 20.0).Shape());
    list.push_back(solid);

    Entity mesh(EntityKind::Mesh);
    // Takes the last mesh, which has uvs, normals and a rig together.
    mesh.geometryData = encodePolygonMeshData(meshes().back().second);
    mesh.meshEditing.insert(QStringLiteral("subdivision"), 1);
    list.push_back(mesh);

    // A curve keeps its definition and the edge made from it.
    CurveDefinition nurbs;
    nurbs.mode = 2;
    nurbs.degree = 3;
    nurbs.points = {{0, 0, 0}, {30, 40, 0}, {60, -20, 10}, {100, 0, 0}};
    nurbs.weights = {1, 2, 1, 1};
    // Eight knots for four points of degree 3, again points + degree + 1. There is one weight for
    // each point, and the 2 pulls the curve towards the second.
    nurbs.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    CurveDefinition loop;
    // The closed curve gives points alone, without weights or knots, so the two definitions differ
    // in which fields they fill.
    loop.mode = 1;
    loop.closed = true;
    loop.points = {{0, 0, 0}, {50, 20, 0}, {100, 0, 0}, {50, -30, 5}};
    for (const CurveDefinition& definition : {nurbs, loop}) {
        Entity curve(EntityKind::Brep);
        curve.curve = definition;
        curve.geometryData = writeBrep(curveShape(definition));
        list.push_back(curve);
    }
    return list;
}

ProjectData fullProject()
{
    // Builds one project in which the sections refer to each other by id. Those references have to
    // match, so change an id here together with its uses.
    ProjectData p;
    const QByteArray texture = pngBytes(4, 4, QColor(200, 120, 40));
    // The texture is stored under the hash of its own bytes, and the material's albedo repeats
    // that id. Changing the image changes both together.
    const QString textureId = QString::fromLatin1(sha256Hex(texture));
    p.renderTextures.insert(textureId, texture);
    RenderMaterial oak;
    oak.name = QStringLiteral("Oak");
    oak.albedo = textureId;
    oak.tint = QColor(QStringLiteral("#c8a070"));
    p.renderMaterials.insert(QStringLiteral("mat-oak"), oak);

    RenderLight lamp;
    lamp.id = QStringLiteral("light-1");
    lamp.name = QStringLiteral("Lamp");
    lamp.position = {100, 200, 2400};
    p.renderLights = {lamp};

    p.hdrImage = rgbeFile(16, 8, true);
    varno::render::Settings settings;
    settings.hdrEnvironment = 2;
    p.renderConfiguration = renderSettingsToJson(settings, false);

    SavedView view;
    view.id = QStringLiteral("view-1");
    view.name = QStringLiteral("Kitchen");
    view.pose = {Vec3{1, 2, 3}, 5000, 30, -20, 45, true};
    p.savedViews = {view};
    p.cadReferenceOrigin = Vec3{5000.0, -2.5, 0};

    PdfUnderlay underlay;
    underlay.id = QStringLiteral("pdf-1");
    underlay.name = QStringLiteral("Plan");
    // The image is 8 by 6 pixels and the underlay 800 by 600, so both have the same 4:3
    // proportions.
    underlay.png = pngBytes(8, 6, Qt::white);
    underlay.page = 2;
    underlay.width = 800;
    underlay.height = 600;
    underlay.opacity = 0.5;
    p.underlays = {underlay};

    p.objects = everyKind();
    // Every material an object names is one of the project's.
    for (Entity& e : p.objects) {
        // Objects without a material stay without one; the loop replaces names but adds none.
        if (!e.renderMaterial.isEmpty())
            e.renderMaterial = QStringLiteral("mat-oak");
        // Writes through the iterator, so the face numbers stay as they are: the board's entry for
        // face 2 changes from "m2" to "mat-oak".
        for (auto it = e.renderFaceMaterials.begin(); it != e.renderFaceMaterials.end(); ++it)
            it.value() = QStringLiteral("mat-oak");
    }
    // The closed curve had no material, so this makes an object other than the board use one too.
    p.objects.back().renderMaterial = QStringLiteral("mat-oak");
    makeComponent(p, p.objects.front().id);
    // This is the layer the board was put on in everyKind, so the entry applies to an object that
    // exists.
    p.visibility.layers.insert(QStringLiteral("A-WALL"), false);
    p.visibility.hiddenBatches = {{p.objects[3].id}};

    DrawingView drawing;
    drawing.id = QStringLiteral("drawing-1");
    drawing.name = QStringLiteral("Front");
    // The drawing names this same project as its source, and its note points to the same object as
    // its sources do.
    drawing.sourceProjectId = p.projectId;
    drawing.type = DrawingFront;
    drawing.sources = {p.objects[4].id};
    drawing.notes.push_back({QStringLiteral("n1"), QStringLiteral("Soft close"), p.objects[4].id, 10, -20});
    p.drawings = {drawing};

    ModelDimension dimension;
    dimension.id = QStringLiteral("dim-1");
    DimensionAnchor a;
    a.point = {0, 0, 0};
    DimensionAnchor b;
    b.point = {1000, 0, 0};
    dimension.anchors = {a, b};
    dimension.placement = {500, -200, 0};
    p.dimensions = {dimension};
    return p;
}

// Maps each path to the hash of the content, not to the content itself, so two paths with equal
// content get equal values.
QByteArray manifest(const QMap<QString, QByteArray>& files)
{
    QJsonObject object;
    for (auto it = files.begin(); it != files.end(); ++it)
        object.insert(it.key(), QString::fromLatin1(sha256Hex(it.value())));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The lines that a later start sends to the running program, caught by a
// stand-in server that answers as the program does.
std::vector<QByteArray> openRequestLines(const std::vector<QString>& paths)
{
    // A fresh folder gives the lock a socket path of its own, so the requests don't reach a
    // program that is really running.
    QTemporaryDir folder;
    SessionLock later(folder.path());
    QLocalServer server;
    // A socket left behind under this name would make listen fail. Listening starts before any
    // sender does, so the first attempt to connect finds a server.
    QLocalServer::removeServer(later.socketPath());
    if (!folder.isValid() || !server.listen(later.socketPath()))
        throw std::runtime_error("cannot listen for open requests");
    std::vector<QByteArray> lines;
    for (const QString& path : paths) {
        // Atomic because the sender thread sets it while the loop below reads it.
        std::atomic<bool> sent{false};
        // The call waits for an answer that this thread has to give, so it runs on a thread of its
        // own. It uses path, later and sent by reference, which is sound because the join comes
        // before any of them goes away.
        std::thread sender([&] {
            (void)later.sendOpenRequest(path, 5000);
            sent = true;
        });
        QByteArray line;
        std::unique_ptr<QLocalSocket> connection;
        bool answered = false;
        // Runs until the sender returns, whatever its result. The waits are kept to 10 ms so that
        // the flag is looked at often, and a path that is never sent ends the loop too.
        while (!sent) {
            if (!connection && server.waitForNewConnection(10))
                connection.reset(server.nextPendingConnection());
            if (!connection || answered)
                continue;
            connection->waitForReadyRead(10);
            // A long request can arrive in several pieces, so they are gathered until the newline
            // that ends the line.
            line += connection->readAll();
            if (line.endsWith('\n')) {
                // Answered once; after that the loop merely waits for the sender to finish.
                connection->write("QUEUED\n");
                connection->waitForBytesWritten(1000);
                answered = true;
            }
        }
        sender.join();
        // Added even when empty, so that the lines keep the order and the number of the paths.
        lines.push_back(line);
    }
    return lines;
}

void writeSeeds()
{
    // The first argument of each write is the corpus folder, which is named after the fuzz target
    // that reads it.
    for (const auto& [name, mesh] : meshes())
        write("polygon_mesh", name, encodePolygonMeshData(mesh));
    for (const auto& [name, shape] : shapes())
        write("brep_payload", name + ".brep", writeBrep(shape));
    write("hdr_image", "flat-16x8.hdr", rgbeFile(16, 8, false));
    write("hdr_image", "rle-32x16.hdr", rgbeFile(32, 16, true));
    // Cut in the middle of the first row. The header, the row marker and red take under 200 bytes
    // and green alone needs 8200, so the data ends inside green.
    write("hdr_image", "rle-4100x2050-cut.hdr", rgbeFile(4100, 2050, true).left(6000));

    const std::vector<Entity> entities = everyKind();
    for (std::size_t i = 0; i < entities.size(); ++i)
        write("entity_json", QStringLiteral("entity-%1.json").arg(i),
              QJsonDocument(writeEntityJson(entities[i])).toJson(QJsonDocument::Indented));
    {
        RenderMaterial oak;
        // A built-in texture is referred to by name, so the store passed to the writer can be
        // empty.
        oak.albedo = QStringLiteral("builtin:oak");
        write("material_file", "builtin.varmat", writeMaterialFile(oak, {}));
        QImage swatch(3, 2, QImage::Format_RGB32);
        swatch.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        swatch.save(&buffer, "PNG");
        TextureStore store;
        RenderMaterial felt;
        // storeTexture puts the image into the store and returns the name that the material uses.
        // The writer must get that same store to find the bytes.
        felt.albedo = storeTexture(png, store);
        write("material_file", "embedded.varmat", writeMaterialFile(felt, store));
    }
    write("objects_document", "every-kind.json", objectsDocumentBytes(entities));
    write("objects_document", "empty.json", objectsDocumentBytes({}));
    write("objects_document", "rectangle.json", objectsDocumentBytes({Entity(EntityKind::Rectangle)}));

    write("project_file", "empty.ruvo", writeProjectJson(ProjectData()));
    write("project_file", "full.ruvo", writeProjectJson(fullProject()));
    ProjectData small;
    small.objects = {Entity(EntityKind::Circle), Entity(EntityKind::Line)};
    write("project_file", "small.ruvo", writeProjectJson(small));
    // Objects without a project around them, which the project reader accepts as well.
    write("project_file", "objects-only.ruvo", objectsDocumentBytes(entities));
    // Strings that look like the bounds between the objects' items.
    ProjectData edges;
    // Quotes, brackets, backslashes and a control character inside names test that a split between
    // items heeds the string quoting. The second name ends in a backslash, which is escaped right
    // before the closing quote.
    for (const char* name : {"]},{\"objects\": [", "\\\"\\ tail\\", "\u67dc {[\u0001"}) {
        Entity line(EntityKind::Line);
        line.name = QString::fromUtf8(name);
        edges.objects.push_back(line);
    }
    write("project_file", "item-bounds.ruvo", writeProjectJson(edges));
    // What another varno puts on the clipboard: the project document of the copied objects.
    ProjectData copied;
    copied.objects = entities;
    for (Entity& e : copied.objects) {
        // The copied project has no material table, so any names left here would refer to nothing.
        e.renderMaterial.clear();
        e.renderFaceMaterials.clear();
    }
    write("rescue_clipboard", "every-kind.json", writeProjectJson(copied));
    write("rescue_clipboard", "small.json", writeProjectJson(small));
    write("rescue_clipboard", "objects-only.json", objectsDocumentBytes({Entity(EntityKind::Rectangle)}));

    // The copy writer's own payloads: whole objects with a component, a
    // connected face part and single edges, with the materials they use.
    const ProjectData full = fullProject();
    SelectionManager everything;
    // Top-level objects alone are selected, because the children belong to a parent that is
    // already in the selection.
    for (const Entity& e : full.objects)
        if (e.parentId.isEmpty())
            everything.items.push_back({e.id, 0, 0});
    write("paste_selection", "whole-objects.json", writeProjectJson(clipboardProject(full, everything)));
    ProjectData boxes;
    Entity box(EntityKind::Rectangle);
    box.height = 300;
    box.faceColors = {{2, QColor(20, 200, 40)}};
    boxes.objects = {box};
    SelectionManager elements;
    // The middle number is 1, 2 and 3 in turn, where whole objects have 0, so one box is selected
    // through three kinds of element at once.
    elements.items = {{box.id, 1, 2}, {box.id, 2, 1}, {box.id, 3, 4}};
    write("paste_selection", "elements.json", writeProjectJson(clipboardProject(boxes, elements)));
    write("paste_selection", "small.json", writeProjectJson(small));

    // The paths vary in form: plain, empty, non-ASCII with an upper-case extension, relative, of
    // another file type, and very long at 3 + 65,400 + 5 = 65,408 characters.
    const std::vector<QByteArray> requests = openRequestLines(
        {QStringLiteral("/home/ana/Kitchen.ruvo"), QString(), QStringLiteral("/srv/projects/廚房 2.RUVO"),
         QStringLiteral("plans/relative.ruvo"), QStringLiteral("/tmp/notes.txt"),
         QStringLiteral("/p/") + QString(65'400, QLatin1Char('a')) + QStringLiteral(".ruvo")});
    // The number is the position in the list above, so request-1 belongs to the empty path.
    for (std::size_t i = 0; i < requests.size(); ++i)
        write("session_lock", QStringLiteral("request-%1").arg(i), requests[i]);

    // Shortcut exchange files as the shortcuts dialog exports them, over the
    // commands of the import target's window.
    const auto shortcutFile = [](int version, const QString& profile, const QJsonObject& bindings) {
        // This local object hides the global root folder inside the lambda. That does no harm
        // because write is called outside it.
        QJsonObject root;
        root.insert(QStringLiteral("format"), QStringLiteral("Solvane.Shortcuts"));
        root.insert(QStringLiteral("version"), version);
        // Tests for null, not for empty: QString() leaves the key out, while an empty but non-null
        // name would still be written.
        if (!profile.isNull())
            root.insert(QStringLiteral("profile"), profile);
        root.insert(QStringLiteral("shortcuts"), bindings);
        return QJsonDocument(root).toJson(QJsonDocument::Indented);
    };
    // Includes a two-step sequence for Curve and an empty text for Auto Dimension, beside ordinary
    // single shortcuts.
    write("shortcut_import", "exported.json",
          shortcutFile(2, QStringLiteral("Kitchen work"),
                       {{"New project", "Ctrl+N"}, {"Save", "Ctrl+S"}, {"Undo", "Ctrl+Z"}, {"Copy", "Ctrl+C"},
                        {"Paste", "Ctrl+V"}, {"Delete selection", "Del"}, {"Make Group", "Ctrl+G"},
                        {"Zoom extents", "Shift+Z"}, {"Zoom to Selection", "Home"}, {"Select", "Space"},
                        {"Line  L", "L"}, {"Rectangle  R", "R"}, {"Push/Pull  P", "P"}, {"Move  M", "M"},
                        {"Board  W", "B"}, {"Curve", "Ctrl+K, C"}, {"Auto Dimension", ""}}));
    // The version 1 form, without a profile name.
    write("shortcut_import", "few-keys.json", shortcutFile(1, QString(), {{"Curve", "C"}, {"Board  W", "W"}}));
    write("shortcut_import", "named-builtin.json",
          shortcutFile(2, QStringLiteral("varno"), {{"Move  M", "Alt+M"}, {"Zoom to Selection", "Shift+Home"}}));

    // The files the fuzz target puts beside the manifest.
    const QMap<QString, QByteArray> payload{{"ruvo_oda_setup.exe", "setup"},
                                            {"qt.conf", "[Paths]\nPrefix=.\n"},
                                            {"varno.exe", "varno"},
                                            {"plugins/platforms/qwindows.dll", "platform"}};
    write("payload_manifest", "complete.json", manifest(payload));
    QMap<QString, QByteArray> renamed = payload;
    renamed.remove("varno.exe");
    // The content is the same as under the old key, so the hash is unchanged and just the name
    // differs.
    renamed.insert("SolvaneWorks.exe", "varno");
    write("payload_manifest", "earlier-name.json", manifest(renamed));
    QMap<QString, QByteArray> dotted = payload;
    // Added beside the normal key, not in its place: the manifest then has five entries, two of
    // which are spellings of one path with the same hash.
    dotted.insert("./plugins//platforms/qwindows.dll", "platform");
    write("payload_manifest", "dotted-key.json", manifest(dotted));
}

} // namespace

// Returns 2 for wrong usage, 1 when a seed can't be made or written, and 0 on success. The first
// failure stops the run, and seeds already written stay on disk.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    // Has to come before the writers below, which all build their paths from it.
    root = QString::fromLocal8Bit(argv[1]);
    try {
        writeSeeds();
        writeDxfSeeds([](const QString& target, const QString& name, const QByteArray& bytes) { write(target, name, bytes); });
        writePlanSeeds([](const QString& target, const QString& name, const QByteArray& bytes) { write(target, name, bytes); });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
