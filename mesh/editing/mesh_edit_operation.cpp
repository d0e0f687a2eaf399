/*
 * Turns a named operation and its JSON arguments into an edit of a polygon mesh. The dispatcher at
 * the end picks a branch by name; the branch, or the helper it calls, refuses unknown parameters,
 * reads the values within their ranges and then hands over to the function that does the edit.
 * Errors are raised as exceptions. Adding, changing or removing a bone and rebinding need the rig
 * at rest, because they alter what the skin is bound to, while posing only sets bone rotations.
 * The readers outside the anonymous namespace can also be used on their own.
 */
#include "mesh/editing/mesh_edit_operation.h"

#include "mesh/editing/humanoid_rig.h"
#include "mesh/editing/mesh_uv_editing.h"
#include "mesh/editing/polygon_stroke.h"
#include "mesh/editing/skin_binding.h"
#include "mesh/editing/triangle_extrusion.h"
#include "model/records/argument_readers.h"
#include "model/records/polygon_mesh.h"
#include "model/records/reply_numbers.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// The same bound as the relief's own point check, so a guide point accepted here is not refused
// there for its size.
constexpr double coordinateLimit = 10'000'000.0;
const char* const noRig = "The mesh does not have a rig.";

// The bound arrives as a double and is narrowed to 32 bits, so it has to fit that range.
int wholeInRange(const QJsonObject& arguments, const char* key, double highest)
{
    return mcpWholeNumber(arguments, QLatin1String(key), 0, static_cast<std::int32_t>(highest));
}

// Converts before subtracting, so an empty mesh gives -1 where the unsigned size would wrap round
// to a huge number.
double lastTriangle(const PolygonMesh& mesh) { return static_cast<double>(mesh.triangles.size()) - 1.0; }

Vec3 point(const QJsonObject& arguments, const char* key)
{
    return jsonVec3(arguments.value(QLatin1String(key)), -coordinateLimit, coordinateLimit);
}

void sculpt(PolygonMesh& mesh, const QJsonObject& arguments, std::span<const double> editWeights)
{
    rejectUnknownParameters(arguments, {QStringLiteral("brush"), QStringLiteral("center"), QStringLiteral("normal"),
                                        QStringLiteral("delta"), QStringLiteral("radius"), QStringLiteral("strength"),
                                        QStringLiteral("mirror_x"), QStringLiteral("bone"), QStringLiteral("face"),
                                        QStringLiteral("falloff")});
    // The position of the name in this list becomes the enum value, so the list must keep the
    // order of BrushKind: "grab" is 5 and "weight" is 6. A name inserted in the middle would shift
    // the ones after it. The falloff names below depend on their order in the same way.
    const auto kind = static_cast<BrushKind>(
        mcpChoice(arguments, QStringLiteral("brush"),
                  {QStringLiteral("draw"), QStringLiteral("inflate"), QStringLiteral("crease"), QStringLiteral("smooth"),
                   QStringLiteral("flatten"), QStringLiteral("grab"), QStringLiteral("weight"), QStringLiteral("clay"),
                   QStringLiteral("pinch"), QStringLiteral("scrape")},
                  0));
    BrushStamp stamp;
    stamp.falloff = static_cast<BrushFalloff>(mcpChoice(
        arguments, QStringLiteral("falloff"), {QStringLiteral("smooth"), QStringLiteral("linear"), QStringLiteral("sharp")}, 0));
    stamp.centre = point(arguments, "center");
    stamp.normal = point(arguments, "normal");
    stamp.radius = requiredNumber(arguments, QStringLiteral("radius"), 0.001, 20000.0);
    stamp.strength = arguments.contains(QLatin1String("strength"))
        ? requiredNumber(arguments, QStringLiteral("strength"), -100.0, 100.0)
        : 8.0;
    stamp.mirrorX = optionalBool(arguments, QStringLiteral("mirror_x"), false);
    // The face is optional. Whether the stamp has one is later judged by the sign of stamp.face.
    if (arguments.contains(QLatin1String("face")))
        stamp.face = wholeInRange(arguments, "face", lastTriangle(mesh));
    // Bone and delta are read only for the brush that uses them; other brushes accept these
    // parameters but ignore them. The rig has to be checked before its bones are counted.
    if (kind == BrushKind::Weight) {
        requireTrue(mesh.rig.has_value(), noRig);
        stamp.bone = wholeInRange(arguments, "bone", static_cast<double>(mesh.rig->bones.size()) - 1.0);
    } else if (kind == BrushKind::Grab) {
        stamp.delta = point(arguments, "delta");
    }
    stamp.editWeights = editWeights;
    // The stroke lives for this one stamp, so nothing carries over from one call to the next.
    PolygonStroke stroke(kind, mesh, stamp.face >= 0, stamp.mirrorX);
    // A stamp that changes nothing is an error, so a caller is not told of success when the brush
    // missed.
    requireTrue(stroke.apply(mesh, stamp), "The stamp did not change any mesh vertices or weights.");
}

void editBone(PolygonMesh& mesh, const QJsonObject& arguments, bool adding)
{
    rejectUnknownParameters(arguments, {QStringLiteral("bone"), QStringLiteral("name"), QStringLiteral("parent"),
                                        QStringLiteral("head"), QStringLiteral("tail")});
    // A mesh without a rig passes this test, which lets the first bone be added.
    requireTrue(!(mesh.rig && mesh.rig->isPosed()), "Reset the pose before editing the bind skeleton.");
    // A new bone gets the index after the last one. With five bones it is 5 and may have a parent
    // from -1 to 4, while editing bone 3 allows -1 to 2; bone 0 can only be a root.
    const int target = adding ? static_cast<int>(mesh.rig ? mesh.rig->bones.size() : 0) : readBoneIndex(mesh, arguments);
    // Starts from defaults, not from the bone being edited. An edit therefore replaces the whole
    // bone, and a name left out becomes empty instead of keeping its old value.
    MeshBone bone;
    // A parent always comes before its child in the bone list.
    if (arguments.contains(QLatin1String("parent")))
        bone.parent = mcpWholeNumber(arguments, QStringLiteral("parent"), -1, target - 1);
    bone.name = arguments.value(QLatin1String("name")).toString();
    bone.head = point(arguments, "head");
    bone.tail = point(arguments, "tail");
    if (adding) {
        addBone(mesh, bone);
        return;
    }
    mesh.rig->bones[static_cast<std::size_t>(target)] = bone;
    // The influences were worked out for the bone's former position, so they are made again for
    // the new one.
    bindSkinToBones(*mesh.rig, mesh);
}

Vec3 rotation(const QJsonObject& arguments)
{
    return jsonVec3(arguments.value(QLatin1String("rotation")), -360.0, 360.0);
}

void pose(PolygonMesh& mesh, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("bone"), QStringLiteral("rotation"), QStringLiteral("joints")});
    // The mere presence of the key selects the list form. The short form sets one bone and leaves
    // the others as they are.
    if (!arguments.contains(QLatin1String("joints"))) {
        const int bone = readBoneIndex(mesh, arguments);
        mesh.rig->bones[static_cast<std::size_t>(bone)].rotation = rotation(arguments);
        return;
    }
    requireTrue(mesh.rig.has_value(), noRig);
    // A value that is not an array becomes an empty one here and is refused by the check below.
    const QJsonArray joints = arguments.value(QLatin1String("joints")).toArray();
    // Rotations are set on a copy, so an error halfway through the list leaves the current pose
    // alone. Bones the list does not name keep the rotation they had.
    std::vector<MeshBone> bones = mesh.rig->bones;
    // The two forms cannot be mixed. As no joint may appear twice, a list longer than the skeleton
    // is refused at once.
    requireTrue(!arguments.contains(QLatin1String("bone")) && !arguments.contains(QLatin1String("rotation"))
                    && !joints.isEmpty() && static_cast<std::size_t>(joints.size()) <= bones.size(),
                "Supply one joint list or a single bone and rotation.");
    std::vector<bool> seen(bones.size(), false);
    for (const QJsonValue& entry : joints) {
        const QJsonObject joint = entry.toObject();
        rejectUnknownParameters(joint, {QStringLiteral("bone"), QStringLiteral("rotation")});
        const auto bone = static_cast<std::size_t>(
            mcpWholeNumber(joint, QStringLiteral("bone"), 0, static_cast<std::int32_t>(bones.size()) - 1));
        requireTrue(!seen[bone], "A joint can only appear once in a pose.");
        seen[bone] = true;
        bones[bone].rotation = rotation(joint);
    }
    // Only a list accepted whole replaces the pose.
    mesh.rig->bones = std::move(bones);
}

} // namespace

// Throws without a rig, so a caller may use mesh.rig freely once this has returned.
int readBoneIndex(const PolygonMesh& mesh, const QJsonObject& arguments)
{
    requireTrue(mesh.rig.has_value(), noRig);
    return wholeInRange(arguments, "bone", static_cast<double>(mesh.rig->bones.size()) - 1.0);
}

GuidePath readTargetPoints(const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("points"), QStringLiteral("face"), QStringLiteral("radius"),
                                        QStringLiteral("height")});
    GuidePath guide;
    // No mesh is at hand here, so this is only a general ceiling; checkGuide later compares the
    // face with the actual triangle count.
    guide.startFace = wholeInRange(arguments, "face", 1'048'575.0);
    guide.radius = requiredNumber(arguments, QStringLiteral("radius"), 0.01, 20000.0);
    // A height of 0 passes this range and is refused later by checkGuide.
    guide.height = requiredNumber(arguments, QStringLiteral("height"), -20000.0, 20000.0);
    const QJsonArray points = arguments.value(QLatin1String("points")).toArray();
    // The same limits as in checkGuide. Anything but an array reads as empty and fails here.
    requireTrue(points.size() >= 2 && points.size() <= 128, "Specify 2–128 ordered points on the target.");
    guide.points.reserve(static_cast<std::size_t>(points.size()));
    for (const QJsonValue& entry : points)
        guide.points.push_back(jsonVec3(entry, -coordinateLimit, coordinateLimit));
    return guide;
}

// Whole and fractional JSON numbers both count as doubles, so [12, 7.5] is accepted. The values
// are returned unrounded and without a range check, as the image size is not known here.
std::pair<double, double> readImagePixel(const QJsonValue& value)
{
    const QJsonArray pair = value.toArray();
    requireTrue(value.isArray() && pair.size() == 2 && pair.at(0).isDouble() && pair.at(1).isDouble(),
                "Provide an image-pixel pair [x,y].");
    return {pair.at(0).toDouble(), pair.at(1).toDouble()};
}

// Returns the position in the list, so "planar_x" is 1 and "sphere" is 5. projectMeshUvs receives
// that bare number, which makes the order of the names part of the agreement between them.
int readUvProjection(const QJsonObject& arguments)
{
    return mcpChoice(arguments, QStringLiteral("projection"),
                     {QStringLiteral("box"), QStringLiteral("planar_x"), QStringLiteral("planar_y"),
                      QStringLiteral("planar_z"), QStringLiteral("cylinder"), QStringLiteral("sphere")},
                     0);
}

// Only extrusion uses the entity and only sculpting uses the edit weights; the other operations
// ignore both.
void runMeshEditOperation(PolygonMesh& mesh, const QString& operation, const QJsonObject& arguments, Entity* entity,
                          std::span<const double> editWeights)
{
    if (operation == QLatin1String("sculpt")) {
        sculpt(mesh, arguments, editWeights);
    } else if (operation == QLatin1String("extrude")) {
        rejectUnknownParameters(arguments, {QStringLiteral("face"), QStringLiteral("distance")});
        // Distance and face are both read before the mesh is touched, so a bad argument leaves it
        // unchanged.
        const double distance = requiredNumber(arguments, QStringLiteral("distance"), -20000.0, 20000.0);
        const int face = wholeInRange(arguments, "face", lastTriangle(mesh));
        extrudeTriangle(mesh, static_cast<std::uint32_t>(face), distance, entity);
    } else if (operation == QLatin1String("unwrap")) {
        rejectUnknownParameters(arguments, {QStringLiteral("projection")});
        projectMeshUvs(mesh, readUvProjection(arguments));
    } else if (operation == QLatin1String("set_uv")) {
        rejectUnknownParameters(arguments, {QStringLiteral("face"), QStringLiteral("corner"), QStringLiteral("uv"),
                                            QStringLiteral("weld")});
        const QJsonArray uv = arguments.value(QLatin1String("uv")).toArray();
        requireTrue(uv.size() == 2 && uv.at(0).isDouble() && uv.at(1).isDouble(), "Specify a UV pair.");
        // Welding is on unless the caller turns it off.
        const bool weld = optionalBool(arguments, QStringLiteral("weld"), true);
        const int corner = wholeInRange(arguments, "corner", 2.0);
        const int face = wholeInRange(arguments, "face", lastTriangle(mesh));
        setUvCorner(mesh, static_cast<std::uint32_t>(face), corner, {uv.at(0).toDouble(), uv.at(1).toDouble()}, weld);
    } else if (operation == QLatin1String("bind_humanoid")) {
        rejectUnknownParameters(arguments, {QStringLiteral("replace_existing")});
        bindHumanoidRig(mesh, optionalBool(arguments, QStringLiteral("replace_existing"), false));
    } else if (operation == QLatin1String("add_bone") || operation == QLatin1String("edit_bone")) {
        editBone(mesh, arguments, operation == QLatin1String("add_bone"));
    } else if (operation == QLatin1String("remove_bone")) {
        rejectUnknownParameters(arguments, {QStringLiteral("bone")});
        // A mesh without a rig gets past this line and is refused by readBoneIndex in the next.
        requireTrue(!(mesh.rig && mesh.rig->isPosed()), "Reset the pose before removing a bone.");
        removeBone(mesh, readBoneIndex(mesh, arguments));
    } else if (operation == QLatin1String("rebind")) {
        rejectUnknownParameters(arguments, {});
        requireTrue(mesh.rig && !mesh.rig->isPosed(), "Rebinding requires a rig in its rest pose.");
        bindSkinToBones(*mesh.rig, mesh);
    } else if (operation == QLatin1String("pose")) {
        pose(mesh, arguments);
    } else if (operation == QLatin1String("reset_pose") || operation == QLatin1String("bake_pose")) {
        // The empty list means that no parameter at all is accepted.
        rejectUnknownParameters(arguments, {});
        requireTrue(mesh.rig.has_value(), noRig);
        if (operation == QLatin1String("reset_pose"))
            resetPose(mesh);
        else
            bakePose(mesh);
    } else {
        // Names are compared exactly, including case, and an unknown one is refused with the mesh
        // untouched.
        throw std::runtime_error("Unknown polygon modelling operation.");
    }
}

} // namespace ruvo
