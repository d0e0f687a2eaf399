/*
 * Fits a skeleton to a standing figure by measuring its mesh, binds the skin to it and hands stray
 * arm weight back to the chest. The bounding box sets the proportions. A figure that is not wide
 * is cut at three heights to look for hanging arms, and the result decides whether joints come
 * from measurements or from fixed fractions of the box. Confining the weights edits the influences
 * made by the binding, so it must come after it. The rig is built apart and moved into the mesh as
 * the last step.
 */
#include "mesh/editing/humanoid_rig.h"

#include "mesh/core/edge_split_rebuild.h"
#include "mesh/editing/skin_binding.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {
namespace {

// One crossing of a triangle edge with the cut. An edge shared by two triangles is recorded once
// for each, so the counts tested below are higher than the number of distinct points.
struct CutEntry {
    double offset = 0.0; // |x - cx|
    double y = 0.0;
};

// Eases from 0 to 1 with level ends, holding those values outside the range: 0.25 gives 0.156 and
// 0.5 gives 0.5.
double smoothStep(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The arm of one side of a cut: the outermost cluster of crossings.
bool armOfSide(std::vector<CutEntry> entries, double height, double& centreOffset, double& centreY)
{
    // The two outputs are written only on success, so a caller must not read them after false.
    if (entries.size() < 8)
        return false;
    std::sort(entries.begin(), entries.end(), [](const CutEntry& a, const CutEntry& b) { return a.offset < b.offset; });
    // Walks inward from the outermost crossing until a gap of at least 1.2% of the height. For a
    // height of 100, crossings less than 1.2 apart stay in one cluster.
    std::size_t first = entries.size() - 1;
    while (first > 0 && entries[first].offset - entries[first - 1].offset < 0.012 * height)
        --first;
    // No gap was found, so the arm cannot be told from the body at this height.
    if (first == 0)
        return false;
    const std::size_t count = entries.size() - first;
    const double inner = entries[first].offset;
    const double outer = entries.back().offset;
    // For a height of 180 the cluster must start at least 17.1 from the centre line and be between
    // 1.44 and 14.4 wide.
    if (count < 5 || inner < 0.095 * height || outer - inner < 0.008 * height || outer - inner > 0.08 * height)
        return false;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (std::size_t i = first; i < entries.size(); ++i) {
        low = std::min(low, entries[i].y);
        high = std::max(high, entries[i].y);
    }
    // The middle of the extent, not the mean of the crossings, so a densely meshed side does not
    // pull the centre towards it.
    centreOffset = 0.5 * (inner + outer);
    centreY = 0.5 * (low + high);
    return true;
}

// Nearest x offsets of the surface on the line y = cy at height z.
std::array<double, 2> nearestOffsets(const PolygonMesh& mesh, const Vec3& base, double z)
{
    std::array<double, 2> nearest{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (const auto& t : mesh.triangles) {
        const Vec3& p0 = mesh.vertices[t[0]];
        const Vec3& p1 = mesh.vertices[t[1]];
        const Vec3& p2 = mesh.vertices[t[2]];
        const double e1y = p1.y - p0.y, e1z = p1.z - p0.z;
        const double e2y = p2.y - p0.y, e2z = p2.z - p0.z;
        // The line runs along X, so the hit is solved in the YZ plane alone. A determinant near
        // zero means the triangle is edge-on to the line and has no single crossing.
        const double det = e1y * e2z - e1z * e2y;
        if (std::abs(det) <= 1e-12)
            continue;
        const double dy = base.y - p0.y, dz = z - p0.z;
        const double l1 = (dy * e2z - dz * e2y) / det;
        const double l2 = (e1y * dz - e1z * dy) / det;
        // l1 and l2 are the shares of p1 and p2 in the hit. The small slack keeps a line through a
        // shared edge from slipping between both triangles.
        if (l1 < -1e-9 || l2 < -1e-9 || l1 + l2 > 1.000000001)
            continue;
        const double dx = p0.x + l1 * (p1.x - p0.x) + l2 * (p2.x - p0.x) - base.x;
        // A hit on the centre line itself belongs to neither side.
        if (std::abs(dx) <= 1e-7)
            continue;
        double& side = nearest[dx < 0.0 ? 0 : 1];
        side = std::min(side, std::abs(dx));
    }
    return nearest;
}

MeshBone bone(const char* name, std::int32_t parent, const Vec3& head, const Vec3& tail)
{
    return {QString::fromLatin1(name), parent, head, tail, {}};
}

} // namespace

ArmSection findArmsAtHeight(const PolygonMesh& mesh, const Vec3& base, double height, double fraction)
{
    const double zs = base.z + fraction * height;
    std::vector<CutEntry> sides[2];
    for (const auto& t : mesh.triangles)
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3& a = mesh.vertices[t[k]];
            const Vec3& b = mesh.vertices[t[(k + 1) % 3]];
            // An end exactly at the cut counts as above it. Level edges are therefore skipped, and
            // the division below never meets a zero height difference.
            if ((zs >= a.z) == (zs >= b.z))
                continue;
            const double s = (zs - a.z) / (b.z - a.z);
            const double dx = a.x + s * (b.x - a.x) - base.x;
            sides[dx < 0.0 ? 0 : 1].push_back({std::abs(dx), a.y + s * (b.y - a.y)});
        }
    ArmSection section;
    double offset = 0.0, y = 0.0;
    if (!armOfSide(sides[0], height, offset, y))
        return section;
    // This side may be filled in while the other fails, so the points mean something only when
    // found is true.
    section.negative = {base.x - offset, y, zs};
    if (!armOfSide(sides[1], height, offset, y))
        return section;
    section.positive = {base.x + offset, y, zs};
    section.found = true;
    return section;
}

std::array<double, 2> measureTorsoHalfWidths(const PolygonMesh& mesh, const Vec3& base, double height)
{
    std::array<double, 2> widths{0.0, 0.0};
    // For a height of 180 this accepts 9.9 to 26.1. The infinity left by a miss fails the upper
    // limit and becomes 0.
    const auto plausible = [&](double w) { return w >= 0.055 * height && w <= 0.145 * height ? w : 0.0; };
    // The second height is tried only for a side still at 0; a width already accepted is kept.
    for (const double fraction : {0.70, 0.68}) {
        if (widths[0] > 0.0 && widths[1] > 0.0)
            break;
        const auto nearest = nearestOffsets(mesh, base, base.z + fraction * height);
        for (std::size_t side = 0; side < 2; ++side)
            if (widths[side] == 0.0)
                widths[side] = plausible(nearest[side]);
    }
    return widths;
}

void confineArmWeights(MeshRig& rig, const PolygonMesh& mesh, const Vec3& base, double height, int chest,
                       const std::array<int, 2>& clavicles, bool armsFound)
{
    // The clavicle ends at the shoulder, so its tail marks where each arm begins.
    const double xL = rig.bones[static_cast<std::size_t>(clavicles[0])].tail.x;
    const double xR = rig.bones[static_cast<std::size_t>(clavicles[1])].tail.x;
    const double margin = armsFound ? 0.029 : 0.047;
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const Vec3& p = mesh.vertices[v];
        const double b = (p.z - base.z) / height;
        const double ramp = armsFound ? smoothStep((b - 0.35) / 0.07) : smoothStep((b - 0.54) / 0.095);
        const double fade = smoothStep((0.9 - b) / 0.075);
        // Three factors multiply: distance out from the shoulder, height above the floor, and a
        // fade between 0.825 and 0.9 of the height. With arms found, the first is 0 at 0.029
        // heights inside the shoulder and full at 0.023 outside it.
        const double keep[2] = {smoothStep(((xL - p.x) / height + margin) / 0.052) * ramp * fade,
                                smoothStep(((p.x - xR) / height + margin) / 0.052) * ramp * fade};
        std::vector<MeshInfluence> list(rig.weights[v].begin(), rig.weights[v].end());
        double taken = 0.0;
        // What an arm bone loses is summed for the chest, so the total stays the same: 0.6 with a
        // factor of 0.25 keeps 0.15 and passes on 0.45. The range of four relies on clavicle,
        // upper arm, forearm and hand being consecutive bones.
        for (MeshInfluence& in : list)
            for (std::size_t side = 0; side < 2; ++side)
                if (in.bone >= clavicles[side] && in.bone <= clavicles[side] + 3) {
                    const double kept = in.weight * keep[side];
                    taken += in.weight - kept;
                    in.weight = kept;
                }
        if (!(taken > 0.0))
            continue;
        const auto onChest = std::find_if(list.begin(), list.end(),
                                          [&](const MeshInfluence& in) { return in.bone == chest && in.weight > 0.0; });
        if (onChest != list.end())
            onChest->weight += taken;
        else
            list.push_back({chest, taken});
        rig.weights[v] = normalizeSkinInfluences(std::move(list));
    }
}

void bindHumanoidRig(PolygonMesh& mesh, bool replaceExisting)
{
    if (mesh.rig && !replaceExisting)
        throw std::runtime_error("The mesh already has a rig.");
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before rebuilding the humanoid rig.");
    // Needs at least one vertex, as the box starts from the first.
    Bounds box{mesh.vertices.front(), mesh.vertices.front()};
    for (const Vec3& p : mesh.vertices)
        box.include(p);
    const double W = box.max.x - box.min.x, D = box.max.y - box.min.y, H = box.max.z - box.min.z;
    if (W <= 1e-7 || D <= 1e-7 || H <= 1e-7)
        throw std::runtime_error("The humanoid binding needs a 3D mesh standing along local Z.");
    const double cx = 0.5 * (box.min.x + box.max.x), cy = 0.5 * (box.min.y + box.max.y), z0 = box.min.z;
    const Vec3 base{cx, cy, z0};
    // X and Y are fractions of width and depth from the centre, Z a fraction of height from the
    // lowest point. For a height of 180, 0.49 lies 88.2 up.
    const auto at = [&](double fx, double fy, double fz) { return Vec3{cx + fx * W, cy + fy * D, z0 + fz * H}; };

    MeshRig rig;
    // The order matters: the limbs below use 0 and 2 as parents, and the weight step takes 2 as
    // the chest. With these five and seven bones per side, the clavicles become 5 and 12.
    rig.bones = {bone("Pelvis", -1, at(0, 0, 0.49), at(0, 0, 0.55)), bone("Spine", 0, at(0, 0, 0.55), at(0, 0, 0.68)),
                 bone("Chest", 1, at(0, 0, 0.68), at(0, 0, 0.79)), bone("Neck", 2, at(0, 0, 0.79), at(0, 0, 0.865)),
                 bone("Head", 3, at(0, 0, 0.865), at(0, 0, 0.98))};

    const bool wide = W >= 0.72 * H;
    std::array<ArmSection, 3> cuts{};
    bool armsFound = false;
    if (!wide) {
        armsFound = true;
        const double fractions[3] = {0.635, 0.505, 0.47};
        // The cuts give elbow, wrist and end of hand, in that order. One miss gives up all three,
        // so measured and fixed arm joints are never mixed.
        for (std::size_t i = 0; i < 3 && armsFound; ++i) {
            cuts[i] = findArmsAtHeight(mesh, base, H, fractions[i]);
            armsFound = cuts[i].found;
        }
    }
    const std::array<double, 2> halfWidths =
        wide || armsFound ? measureTorsoHalfWidths(mesh, base, H) : std::array<double, 2>{0.0, 0.0};
    // The elbow sits at 0.315 of the width, so keeping the shoulder under 0.285 leaves the upper
    // arm some length.
    const bool measured = wide && halfWidths[0] > 0.0 && halfWidths[1] > 0.0 && 1.04 * halfWidths[0] < 0.285 * W
        && 1.04 * halfWidths[1] < 0.285 * W;
    // Multiplying by H / W cancels the width applied in at(), so with arms found the leg offsets
    // follow the height alone.
    const double hipX = armsFound ? 0.052 * H / W : 0.095;
    const double kneeX = armsFound ? 0.064 * H / W : 0.1;
    const double ankleX = armsFound ? 0.076 * H / W : 0.111;
    const double kneeHeight = armsFound ? 0.295 : 0.275;
    std::array<int, 2> clavicles{};
    for (std::size_t side = 0; side < 2; ++side) {
        const double sigma = side == 0 ? -1.0 : 1.0;
        const char* suffix = side == 0 ? ".L" : ".R";
        const double span = measured ? halfWidths[side] * 1.04 / W : 0.198;
        Vec3 shoulder, elbow, wrist, handEnd;
        if (armsFound) {
            const auto arm = [&](std::size_t cut) { return side == 0 ? cuts[cut].negative : cuts[cut].positive; };
            // A side whose width was not measured is 0 and is raised here to 0.09 of the height.
            const double h = std::clamp(halfWidths[side], 0.09 * H, 0.114 * H);
            shoulder = {cx + sigma * h, arm(0).y + 0.005 * H, z0 + 0.773 * H};
            elbow = arm(0);
            wrist = arm(1);
            handEnd = arm(2);
        } else {
            shoulder = {cx + sigma * span * W, cy, z0 + 0.765 * H};
            elbow = {cx + sigma * 0.315 * W, cy, z0 + 0.735 * H};
            wrist = {cx + sigma * 0.445 * W, cy, z0 + 0.71 * H};
            handEnd = {cx + sigma * 0.49 * W, cy, z0 + 0.698 * H};
        }
        // Parents are counted from this index, with the thigh at first + 4, so the order of the
        // pushes below must not change.
        const auto first = static_cast<std::int32_t>(rig.bones.size());
        clavicles[side] = first;
        const auto named = [&](const char* name) { return QString::fromLatin1(name) + QLatin1String(suffix); };
        const Vec3 knee = at(sigma * kneeX, -0.035, kneeHeight);
        const Vec3 ankle = at(sigma * ankleX, 0, 0.052);
        rig.bones.push_back({named("Clavicle"), 2, {cx, cy, z0 + 0.775 * H}, shoulder, {}});
        rig.bones.push_back({named("Upper arm"), first, shoulder, elbow, {}});
        rig.bones.push_back({named("Forearm"), first + 1, elbow, wrist, {}});
        rig.bones.push_back({named("Hand"), first + 2, wrist, handEnd, {}});
        rig.bones.push_back({named("Thigh"), 0, at(sigma * hipX, 0, 0.51), knee, {}});
        rig.bones.push_back({named("Shin"), first + 4, knee, ankle, {}});
        rig.bones.push_back({named("Foot"), first + 5, ankle, at(sigma * ankleX, -0.32, 0.024), {}});
    }
    bindSkinToBones(rig, mesh);
    // With neither arms nor torso measured, the binding is left as it was made.
    if (armsFound || measured)
        confineArmWeights(rig, mesh, base, H, 2, clavicles, armsFound);
    mesh.rig = std::move(rig);
}

} // namespace ruvo
