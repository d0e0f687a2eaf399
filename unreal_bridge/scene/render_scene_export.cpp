/*
 * Writes a project as a binary glTF scene with surfaces, lights, cameras, sun and environment cube
 * map. exportRenderSceneGlb drives it with one GlbBuilder, which the steps fill in turn before the
 * buffer is padded and the file written. Entities pass two stages: pool threads mesh them and sort
 * their faces into primitives, then the calling thread writes them in project order, so the output
 * does not depend on thread timing. Pool work may read the project and change its own item, but
 * must not touch the builder. A nonzero update index leaves out cameras, lights and sun.
 */
#include "unreal_bridge/scene/render_scene_export.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/visibility.h"
#include "model/records/entity_validation.h"
#include "model/records/hdr_environment_bytes.h"
#include "model/records/render_light.h"
#include "model/records/scene_hierarchy.h"
#include "unreal_bridge/scene/hdr_cube_map.h"

#include <QFloat16>
#include <QtConcurrent/QtConcurrentMap>
#include <QtEndian>

#include <TopAbs_ShapeEnum.hxx>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

struct Vec3f {
    float x = 0, y = 0, z = 0;
};
Vec3f sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f cross(Vec3f a, Vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(Vec3f a) { return std::sqrt(dot(a, a)); }

// One primitive of an entity, its vertices converted and checked on the pool.
struct PreparedPrimitive {
    GlbMaterialChoice choice;
    GlbPrimitiveBuffers buffers;
    bool finite = true;
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    QJsonObject plane; // fitted for mirrors and closed glass only
};

// One exported entity as the writing thread takes it: meshed, its faces
// sorted into primitives by material (in the order the faces first ask for
// them), made on the thread pool.
struct PreparedEntity {
    // Points into the flattened list in addEntityMeshes, which has to outlive the batches.
    const Entity* entity = nullptr;
    std::shared_ptr<const Mesh> mesh;
    bool solid = false;
    bool hasUv = false;
    std::vector<PreparedPrimitive> primitives;
    // Holds what prepareEntity caught until the writing thread reaches this item and rethrows it.
    std::exception_ptr failure;
};

// Fills item.mesh from one of three sources: decoded polygon data, a kept tessellation, or a new
// tessellation of the exact shape. The polygon argument is filled in the first case alone, so
// hasUv ends up false in the other two.
void meshEntity(PreparedEntity& item, PolygonMesh& polygon, const GlbTessellations* reuse)
{
    const Entity& entity = *item.entity;
    if (entity.kind == EntityKind::Mesh) {
        polygon = decodePolygonMeshData(entity.geometryData);
        item.mesh = std::make_shared<const Mesh>(meshFromPolygonMesh(entity, polygon));
        return;
    }
    if (reuse) {
        const auto found = reuse->constFind(entity.id);
        if (found != reuse->constEnd() && found->mesh && found->entity.sameGeometry(entity, false)) {
            // The shape is not built, but the entity is checked as building it would.
            validateEntity(entity);
            item.mesh = found->mesh;
            item.solid = found->solid;
            return;
        }
    }
    const TopoDS_Shape shape = entityWorldShape(entity);
    // A shell or compound does not count as a solid here even if it encloses a volume, and polygon
    // meshes keep the default false, so glass on them is not treated as closed.
    item.solid = !shape.IsNull() && shape.ShapeType() == TopAbs_SOLID;
    // The export reads triangles and face ranges only, so no edge lines are drawn.
    item.mesh = std::make_shared<const Mesh>(tessellateFaces(shape, false, nullptr, nullptr, false, false));
}

void finishPrimitive(PreparedPrimitive& primitive)
{
    const GlbPrimitiveBuffers& b = primitive.buffers;
    for (int k = 0; k < 3; ++k) {
        // Infinite starting bounds let the first vertex set both ends. A NaN would slip through
        // std::min and std::max unseen, hence the separate finite flag.
        primitive.min[k] = std::numeric_limits<float>::infinity();
        primitive.max[k] = -std::numeric_limits<float>::infinity();
    }
    bool finite = true;
    for (std::size_t i = 0; i < b.positions.size(); i += 3)
        for (std::size_t k = 0; k < 3; ++k) {
            const float f = b.positions[i + k];
            finite = finite && std::isfinite(f);
            primitive.min[k] = std::min(primitive.min[k], f);
            primitive.max[k] = std::max(primitive.max[k], f);
        }
    for (const std::vector<float>* floats : {&b.normals, &b.texcoords})
        for (const float f : *floats)
            finite = finite && std::isfinite(f);
    primitive.finite = finite;
    const RenderMaterial* material = primitive.choice.material;
    // Fitting here keeps a scan over the vertices off the writing thread. It is skipped for
    // non-finite data, which writeEntityMesh rejects anyway.
    if (finite && material && (material->mirror || primitive.choice.closedGlass))
        primitive.plane = fitMirrorPlane(b.positions);
}

// Takes one item from entity to finished vertex arrays. An exception is stored in the item, so the
// rest of the batch runs on and the failure reported is the first in project order.
void prepareEntity(PreparedEntity& item, const ProjectData& project, const GlbTessellations* reuse)
{
    try {
        PolygonMesh polygon;
        meshEntity(item, polygon, reuse);
        const Mesh& mesh = *item.mesh;
        // Mesh UVs need three entries per triangle and at least one per vertex, because
        // appendGlbVertices indexes them by vertex number without a check of its own.
        item.hasUv = !polygon.uvs.empty() && polygon.uvs.size() == polygon.triangles.size() * 3
                     && polygon.uvs.size() >= mesh.vertices.size();
        // Leaves the primitives empty, which writeEntityMesh takes as nothing to write.
        if (mesh.vertices.empty())
            return;
        const Entity& entity = *item.entity;
        const GlbMeshSource source{mesh, polygon, item.hasUv, localTransform(entity).Inverted()};
        std::vector<MeshRange> faces = mesh.faceRanges;
        // A mesh without face ranges is handled as a single face with index 0 that covers the
        // whole vertex list.
        if (faces.empty())
            faces.push_back(MeshRange{0, 0, mesh.vertices.size()});
        // The faces' primitives first, so each primitive's arrays are sized once.
        std::vector<std::size_t> primitiveOf(faces.size());
        std::vector<std::uint64_t> vertices;
        // Faces with equal keys go to one primitive. Materials A, B, A with 6, 3 and 12 vertices
        // give primitiveOf 0, 1, 0 and totals of 18 and 3.
        for (std::size_t f = 0; f < faces.size(); ++f) {
            GlbMaterialChoice choice = glbFaceMaterial(project, entity, faces[f].index, item.hasUv, item.solid);
            auto primitive = std::find_if(item.primitives.begin(), item.primitives.end(),
                                          [&](const PreparedPrimitive& p) { return p.choice.key == choice.key; });
            if (primitive == item.primitives.end()) {
                primitive = item.primitives.emplace(item.primitives.end());
                primitive->choice = std::move(choice);
                vertices.push_back(0);
            }
            // Stored as an index, since a later emplace may move the vector and invalidate its
            // iterators.
            primitiveOf[f] = std::size_t(primitive - item.primitives.begin());
            vertices[primitiveOf[f]] += faces[f].count;
        }
        for (std::size_t p = 0; p < item.primitives.size(); ++p) {
            GlbPrimitiveBuffers& buffers = item.primitives[p].buffers;
            buffers.positions.reserve(vertices[p] * 3);
            buffers.normals.reserve(vertices[p] * 3);
            buffers.texcoords.reserve(vertices[p] * 2);
        }
        for (std::size_t f = 0; f < faces.size(); ++f) {
            PreparedPrimitive& primitive = item.primitives[primitiveOf[f]];
            appendGlbVertices(primitive.buffers, source, faces[f].first, faces[f].count, primitive.choice);
        }
        for (PreparedPrimitive& primitive : item.primitives)
            finishPrimitive(primitive);
    } catch (...) {
        item.failure = std::current_exception();
    }
}

// Gives the primitives their material indices, completes mirror and glass materials with the
// fitted planes, and moves the vertex arrays into the builder. It changes the shared builder, so
// items have to come one at a time and in project order.
void writeEntityMesh(GlbBuilder& builder, const ProjectData& project, PreparedEntity& item)
{
    if (item.primitives.empty())
        return;
    // Materials are made in the order the faces first ask for them; the
    // primitives follow in ascending material index.
    std::vector<std::pair<int, PreparedPrimitive*>> byIndex;
    byIndex.reserve(item.primitives.size());
    for (PreparedPrimitive& primitive : item.primitives)
        byIndex.emplace_back(glbMaterialIndex(builder, project, primitive.choice, item.hasUv), &primitive);
    // An entity that first asks for a new material, say index 5, and then for a known one at index
    // 2 gets its primitives in the order 2, 5. Its keys differ, so no index occurs twice.
    std::sort(byIndex.begin(), byIndex.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    GlbEntityMesh entityMesh{item.entity->name, item.entity->id, {}};
    for (const auto& [index, primitive] : byIndex) {
        const GlbMaterialChoice& choice = primitive->choice;
        // These materials have the entity id in their key, so the edit cannot reach another
        // entity. The JSON objects taken out are copies, which is why the changed one is put back
        // with replace.
        if (choice.material && (choice.material->mirror || choice.closedGlass)) {
            QJsonObject material = builder.materials.at(index).toObject();
            QJsonObject extras = material.value("extras").toObject();
            if (extras.value("mirror").toBool() && !primitive->plane.isEmpty())
                extras.insert("varnoMirrorPlane", primitive->plane);
            // Glass on a solid that has no fitting plane, such as a rounded body, is relabelled as
            // curved.
            if (extras.value("closedGlass").toBool() && primitive->plane.isEmpty()) {
                extras.remove("closedGlass");
                extras.insert("curvedGlass", true);
            }
            material.insert("extras", extras);
            builder.materials.replace(index, material);
        }
        if (!primitive->finite)
            throw std::runtime_error("Non-finite mesh attribute");
        GlbPrimitiveBuffers& b = primitive->buffers;
        // Nine floats make one triangle. They are counted before the moves below empty the arrays.
        builder.triangleCount += b.positions.size() / 9;
        GlbPrimitive written;
        written.position = builder.addFloatAccessor(std::move(b.positions), 3, primitive->min, primitive->max);
        written.normal = builder.addFloatAccessor(std::move(b.normals), 3);
        written.texcoord = builder.addFloatAccessor(std::move(b.texcoords), 2);
        written.material = index;
        entityMesh.primitives.push_back(written);
    }
    builder.meshes.push_back(std::move(entityMesh));
}

// Waits for a batch still being meshed before its items go away.
struct PendingBatch {
    QFuture<void> future;
    ~PendingBatch()
    {
        // Cancelling drops items that have not started; the wait covers those still running, which
        // hold references to the batch and the project.
        future.cancel();
        future.waitForFinished();
    }
};

void addEntityMeshes(GlbBuilder& builder, const ProjectData& project, const GlbSceneOptions& options,
                     const GlbExportAids& aids)
{
    const QHash<QString, int> reasons = sceneVisibilityReasons(project.objects, project.visibility, QString());
    const std::vector<Entity> placed = flattened(project.objects);
    std::vector<const Entity*> exported;
    exported.reserve(placed.size());
    for (const Entity& entity : placed) {
        if (reasons.value(entity.id, 0) != 0 || entity.guide || entity.infiniteGuide)
            continue;
        if (entity.kind == EntityKind::Line || entity.kind == EntityKind::Group)
            continue;
        exported.push_back(&entity);
    }

    // While one batch is written in project order, the next is meshed on the
    // pool; a batch bounds how many meshes wait in memory.
    constexpr std::size_t batchSize = 256;
    const GlbTessellations* reuse = aids.tessellations.get();
    // Declared before pending, so when an exception unwinds, pending is destroyed first and waits
    // while the batches still exist.
    std::vector<PreparedEntity> batches[2];
    PendingBatch pending;
    const auto startBatch = [&](std::size_t first) {
        // Batches alternate between two vectors: first = 0 uses one, 256 the other, 512 the first
        // again. Its items have been written by then, so it can be cleared and resized with no
        // worker still using them.
        std::vector<PreparedEntity>& batch = batches[(first / batchSize) % 2];
        batch.clear();
        batch.resize(std::min(exported.size() - first, batchSize));
        for (std::size_t k = 0; k < batch.size(); ++k)
            batch[k].entity = exported[first + k];
        pending.future
            = QtConcurrent::map(batch, [&project, reuse](PreparedEntity& item) { prepareEntity(item, project, reuse); });
    };
    if (!exported.empty())
        startBatch(0);
    for (std::size_t first = 0; first < exported.size(); first += batchSize) {
        pending.future.waitForFinished();
        std::vector<PreparedEntity>& batch = batches[(first / batchSize) % 2];
        // Started after the wait and before the writing, so the pool works on one vector while
        // this thread writes from the other.
        if (first + batchSize < exported.size())
            startBatch(first + batchSize);
        for (std::size_t k = 0; k < batch.size(); ++k) {
            PreparedEntity& item = batch[k];
            if (item.failure)
                std::rethrow_exception(item.failure);
            const Entity& entity = *item.entity;
            const int meshesBefore = int(builder.meshes.size());
            writeEntityMesh(builder, project, item);
            // An update has to deliver geometry for a visible mesh entity, while a full export
            // lets an empty one pass.
            if (options.updateIndex != 0 && entity.kind == EntityKind::Mesh && int(builder.meshes.size()) == meshesBefore)
                throw std::runtime_error("Could not prepare a visible mesh");
            // Kept for reuse by a later export. Polygon meshes are left out because meshEntity
            // decodes them without looking for a kept tessellation.
            if (aids.written && entity.kind != EntityKind::Mesh)
                aids.written->insert(entity.id, GlbTessellation{entity, item.mesh, item.solid});
            item = PreparedEntity();
        }
    }
}

void addRenderLights(GlbBuilder& builder, const std::vector<RenderLight>& lights)
{
    for (const RenderLight& emitter : expandStripLights(lights)) {
        QJsonObject light{{"name", emitter.name},
                          {"type", emitter.spot ? "spot" : "point"},
                          {"intensity", emitter.strength * 65.0},
                          {"range", emitter.range * 0.001},
                          {"color", colourTemperatureRgb(emitter.temperature)},
                          {"extras", QJsonObject{{"kelvin", emitter.temperature}, {"sourceRadiusMm", emitter.sourceRadius}}}};
        // The stored angles span the full cone in degrees, while glTF wants half angles in
        // radians, so 60 becomes about 0.524.
        if (emitter.spot)
            light.insert("spot", QJsonObject{{"innerConeAngle", emitter.innerAngle * std::numbers::pi / 180.0 * 0.5},
                                             {"outerConeAngle", emitter.outerAngle * std::numbers::pi / 180.0 * 0.5}});
        const double el = emitter.elevation * degree;
        const double az = emitter.azimuth * degree;
        // Elevation rises from the XY plane and azimuth turns from +X, so an elevation of 90
        // points straight up. Position and direction are handed over in project axes, without the
        // swap used for vertices.
        const double direction[3] = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
        const double position[3] = {emitter.position.x, emitter.position.y, emitter.position.z};
        builder.addLightNode(light, position, direction);
    }
}

void addSun(GlbBuilder& builder, const QJsonObject& configuration)
{
    if (!configuration.value("sunEnabled").toBool(true))
        return;
    const double elevation = configuration.value("sunElevation").toDouble(50.0) * degree;
    const double azimuth = configuration.value("sunAzimuth").toDouble(35.0) * degree;
    const double temperature = configuration.value("sunTemperature").toDouble(5800.0);
    QJsonObject light{{"name", "Varno Sun"},
                      {"type", "directional"},
                      {"intensity", configuration.value("sunlight").toDouble(3.0) * 15000.0},
                      {"color", colourTemperatureRgb(temperature)},
                      {"extras", QJsonObject{{"kelvin", temperature},
                                             {"angularRadius", configuration.contains("sunAngularRadius")
                                                                   ? configuration.value("sunAngularRadius")
                                                                   : QJsonValue(0.27)}}}};
    // The angles say where the sun stands and the light travels the other way: an elevation of 90
    // gives (0, 0, -1).
    const double direction[3] = {-std::cos(elevation) * std::cos(azimuth), -std::cos(elevation) * std::sin(azimuth),
                                 -std::sin(elevation)};
    const double origin[3] = {0.0, 0.0, 0.0};
    builder.addLightNode(light, origin, direction);
}

void addCubeMap(GlbBuilder& builder, const ProjectData& project, QJsonObject& extras)
{
    const QJsonObject& configuration = project.renderConfiguration;
    const int choice = configuration.value("hdrEnvironment").toInt(0);
    if (choice != 1 && choice != 2)
        return;
    const HdrPanorama panorama = decodeRgbePanorama(hdrEnvironmentBytes(choice, project.hdrImage));
    const int side = glbCubeSide(panorama.width);
    const double rotation = configuration.value("hdrRotation").toDouble(0.0);
    // The rotation is held between -180 and 180 degrees without wrapping, so 270 turns the
    // panorama by 180 and not by -90.
    const float theta = rotation > 180.0 ? float(std::numbers::pi) : float(std::max(rotation, -180.0) * degree);
    QByteArray bytes;
    // Six faces of four channels at two bytes make 48 bytes for one texel position, or 12,582,912
    // bytes for a side of 512.
    bytes.reserve(qsizetype(48) * side * side);
    std::vector<quint16> halves;
    for (int face = 0; face < 6; ++face) {
        const std::vector<float> texels = panoramaCubeFace(panorama, face, side, theta, true);
        halves.resize(texels.size());
        qFloatToFloat16(reinterpret_cast<qfloat16*>(halves.data()), texels.data(), qsizetype(texels.size()));
        // glTF buffers are little-endian, so this swaps the bytes on a big-endian machine and
        // changes nothing elsewhere.
        for (quint16& h : halves)
            h = qToLittleEndian(h);
        bytes.append(reinterpret_cast<const char*>(halves.data()), qsizetype(halves.size() * 2));
    }
    const int view = builder.addBufferView(bytes);
    extras.insert("varnoHdrCubemap", QJsonObject{{"bufferView", view}, {"side", side}});
}

} // namespace

// Looks for one plane that can stand for a list of loose triangles, nine floats apiece. It starts
// from the largest triangle, then checks that enough area lies parallel to it and that the whole
// is thin enough. An empty object means that no plane fits, which writeEntityMesh tests for.
QJsonObject fitMirrorPlane(const std::vector<float>& positions)
{
    if (positions.size() < 9)
        return {};
    const std::size_t triangles = positions.size() / 9;
    const auto vertex = [&](std::size_t i) { return Vec3f{positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]}; };
    double total = 0.0;
    float largest = -1.0f;
    Vec3f normal, origin;
    std::vector<Vec3f> cs(triangles);
    std::vector<float> as(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        const Vec3f p0 = vertex(t * 3), p1 = vertex(t * 3 + 1), p2 = vertex(t * 3 + 2);
        cs[t] = cross(sub(p1, p0), sub(p2, p0));
        // This is twice the triangle's area. The factor cancels in the area comparison below but
        // counts in the degenerate limit of 1e-8.
        as[t] = length(cs[t]);
        total += double(as[t]);
        if (as[t] > largest) {
            largest = as[t];
            float n[3] = {cs[t].x, cs[t].y, cs[t].z};
            normaliseGlbVector(n);
            normal = {n[0], n[1], n[2]};
            origin = {(p0.x + p1.x + p2.x) / 3.0f, (p0.y + p1.y + p2.y) / 3.0f, (p0.z + p1.z + p2.z) / 3.0f};
        }
    }
    if (largest <= 1e-8f)
        return {};
    float radius = 0.0f;
    double dMin = std::numeric_limits<double>::infinity();
    double dMax = -dMin;
    for (std::size_t i = 0; i < triangles * 3; ++i) {
        const Vec3f d = sub(vertex(i), origin);
        radius = std::max(radius, length(d));
        const double signedDistance = double(dot(d, normal));
        dMin = std::min(dMin, signedDistance);
        dMax = std::max(dMax, signedDistance);
    }
    double coplanar = 0.0;
    // fabs also counts triangles facing the other way, so both sides of a pane add up. A pane of 1
    // by 1 by 0.01 has 2 of 2.04 area parallel and passes the 72 percent test; a cube has a third
    // and fails.
    for (std::size_t t = 0; t < triangles; ++t)
        if (std::fabs(dot(cs[t], normal)) > 0.9999f * as[t])
            coplanar += double(as[t]);
    if (0.72 * total > coplanar)
        return {};
    // The spread along the normal may reach 12 percent of the radius, or 0.025 for small pieces,
    // where the percentage alone would be tighter.
    if (dMax - dMin > std::max(0.12 * double(radius), 0.025))
        return {};
    // The origin lies on the largest triangle, so the centre is moved to mid-thickness: distances
    // from -0.01 to 0 give a middle of -0.005 and a half thickness of 0.005.
    const float middle = float((dMin + dMax) / 2.0);
    return QJsonObject{{"center", glbVector3(origin.x + normal.x * middle, origin.y + normal.y * middle, origin.z + normal.z * middle)},
                       {"axis", glbVector3(normal.x, normal.y, normal.z)},
                       {"halfThickness", (dMax - dMin) / 2.0},
                       {"radius", double(radius)}};
}

void addGlbCameras(GlbBuilder& builder, const std::vector<SavedView>& views)
{
    for (const SavedView& view : views) {
        const CameraPose& pose = view.pose;
        // The offset puts yaw 0 with pitch 0 on the -Y side of the target, looking along +Y.
        const double yaw = (pose.yaw - 90.0) * degree;
        const double pitch = pose.pitch * degree;
        const double eye[3] = {pose.target.x + pose.distance * std::cos(pitch) * std::cos(yaw),
                               pose.target.y + pose.distance * std::cos(pitch) * std::sin(yaw),
                               pose.target.z + pose.distance * std::sin(pitch)};
        QJsonObject camera{{"name", view.name}};
        if (pose.perspective) {
            camera.insert("type", "perspective");
            camera.insert("perspective", QJsonObject{{"yfov", pose.fieldOfView * degree},
                                                     {"aspectRatio", 1.7777777777777777},
                                                     {"znear", 0.01}});
        } else {
            camera.insert("type", "orthographic");
            // Both are half extents in metres at a 16:9 ratio: a distance of 9000 gives ymag 4.5
            // and xmag 8.
            camera.insert("orthographic", QJsonObject{{"xmag", pose.distance * 0.001 * 8.0 / 9.0},
                                                      {"ymag", pose.distance * 0.001 * 0.5},
                                                      {"znear", 0.001},
                                                      {"zfar", 10000}});
        }
        const double look[3] = {pose.target.x - eye[0], pose.target.y - eye[1], pose.target.z - eye[2]};
        // The node uses the current camera count as its index, so it has to be built before the
        // camera is appended. The eye gets the same axis swap and scale as the vertices.
        builder.nodes.append(QJsonObject{
            {"name", view.name},
            {"camera", qint64(builder.cameras.size())},
            {"translation", glbVector3(float(0.001 * eye[0]), float(0.001 * eye[2]), float(-0.001 * eye[1]))},
            {"rotation", glbLookAtRotation(look)}});
        builder.cameras.append(camera);
    }
}

QJsonObject exportRenderSceneGlb(const ProjectData& project, const QString& path, const QString& source,
                                 const std::optional<CameraPose>& activeCamera, GlbSceneOptions options,
                                 const GlbExportAids& aids)
{
    GlbBuilder builder;
    if (options.geometry)
        addEntityMeshes(builder, project, options, aids);
    // Index 0 means a full export, which needs at least one triangle, so combining it with
    // geometry turned off throws as well.
    if (options.updateIndex == 0) {
        if (builder.triangleCount == 0)
            throw std::runtime_error("Project has no visible surface geometry");
        if (activeCamera)
            addGlbCameras(builder, {SavedView{QString(), QStringLiteral("Varno Active View"), *activeCamera}});
        else
            addGlbCameras(builder, project.savedViews);
        addRenderLights(builder, project.renderLights);
        addSun(builder, project.renderConfiguration);
    }
    QJsonObject extras{{"source", source}, {"sourceUnits", "mm"}, {"renderConfiguration", project.renderConfiguration}};
    if (options.updateIndex != 0) {
        extras.insert("varnoUpdate", qint64(options.updateIndex));
        extras.insert("geometry", options.geometry);
        extras.insert("environment", options.environment);
    }
    if (options.environment)
        addCubeMap(builder, project, extras);
    // Padding and the JSON text come after the last buffer view, the cube map's included, because
    // the JSON has to describe the finished buffer.
    builder.padBin();
    const QJsonObject fields{{"asset", QJsonObject{{"version", "2.0"}, {"generator", "varno"}}}, {"scene", 0}, {"extras", extras}};
    writeGlbFile(path, glbJsonText(builder, fields), builder.bin);
    return QJsonObject{{"meshes", qint64(builder.meshes.size())},
                       {"triangles", qint64(builder.triangleCount)},
                       {"materials", qint64(builder.materials.size())},
                       {"textures", qint64(builder.textures.size())},
                       {"lights", qint64(builder.lights.size())},
                       {"cameras", qint64(builder.cameras.size())}};
}

} // namespace ruvo
