/*
 * Turns the node tree of a glTF document into world placements and converts those to engine space.
 * GltfSceneNodes reads each node's own matrix and children, finds the roots and walks down from
 * them, multiplying matrices in glTF's axes and metres. FEnginePlacement::Of then swaps the axes
 * and scales to centimetres, after which a placement can be tested against the world's bounds or
 * split into rotation, translation and scale where its matrix allows that.
 */
#include "unreal/engine/gltf_scene_graph.h"

#include "mesh/core/mesh_parts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The numbers of an array of exactly `count` numbers; false leaves `out` alone.
bool numbers(const FJsonValue& node, std::string_view key, int count, double* out) {
    const FJsonValue value = node[key];
    if (!value.IsArray()) return false;
    const std::vector<FJsonValue> a = value.ToArray();
    if (a.size() != std::size_t(count)) return false;
    // Gathers the values first, so that a bad entry halfway leaves the caller's defaults whole.
    // `count` may be at most 16.
    double read[16];
    for (int i = 0; i < count; ++i) {
        if (!a[std::size_t(i)].IsDouble()) return false;
        read[i] = a[std::size_t(i)].ToDouble();
    }
    std::copy(read, read + count, out);
    return true;
}

// Guards the ToInt calls and array accesses that follow it. With size 3, 2 passes while 3, -1 and
// 1.5 do not.
bool isIndex(const FJsonValue& v, std::size_t size) {
    const double d = v.ToDouble(-1);
    return v.IsDouble() && d >= 0 && d < double(size) && d == std::floor(d);
}

// The engine axes swap glTF's Y and Z.
constexpr int kSwap[3] = {0, 2, 1};

}  // namespace

// Matrices are stored by columns, with row r of column c at c * 4 + r. The right-hand operand acts
// first, so parent * local takes a node's points into the parent's space and then onwards.
FGltfMatrix FGltfMatrix::operator*(const FGltfMatrix& o) const {
    FGltfMatrix out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += M[std::size_t(k * 4 + r)] * o.M[std::size_t(c * 4 + k)];
            out.M[std::size_t(c * 4 + r)] = sum;
        }
    return out;
}

bool FGltfMatrix::IsFinite() const {
    for (double v : M)
        if (!std::isfinite(v)) return false;
    return true;
}

FGltfMatrix FGltfMatrix::OfNode(const FJsonValue& node) {
    FGltfMatrix m;
    // A complete matrix takes precedence, and the separate translation, rotation and scale are
    // then not read.
    if (numbers(node, "matrix", 16, m.M.data())) return m;
    double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    numbers(node, "translation", 3, t);
    numbers(node, "rotation", 4, q);
    numbers(node, "scale", 3, s);
    // Brings the quaternion to unit length, as the formula below requires: (0, 0, 0, 2) becomes
    // (0, 0, 0, 1). A zero or non-finite length cannot be divided by and gives no rotation.
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length > 0 && std::isfinite(length))
        for (double& c : q) c /= length;
    else
        q[0] = q[1] = q[2] = 0, q[3] = 1;
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    // Scaling whole columns applies the scale before the rotation.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) m.M[std::size_t(c * 4 + row)] = r[row][c] * s[c];
    for (int row = 0; row < 3; ++row) m.M[std::size_t(12 + row)] = t[row];
    return m;
}

std::vector<FGltfSceneNode> GltfSceneNodes(const FJsonValue& root) {
    const std::vector<FJsonValue> nodes = root["nodes"].ToArray();
    const std::size_t count = nodes.size();
    // Each node's own transform and children, read on several threads.
    std::vector<FGltfMatrix> local(count);
    std::vector<std::vector<int>> children(count);
    // Both vectors have their full size already and each thread writes only the entries of its own
    // range, so no lock is needed.
    ruvo::forEachMeshPart(count, 512, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const FJsonValue& node = nodes[i];
            local[i] = FGltfMatrix::OfNode(node);
            const FJsonValue list = node["children"];
            if (!list.IsArray()) continue;
            for (const FJsonValue& c : list.ToArray())
                if (isIndex(c, count)) children[i].push_back(c.ToInt());
        }
    });
    std::vector<int> roots;
    const FJsonValue scenes = root["scenes"];
    if (scenes.IsArray()) {
        const std::vector<FJsonValue> list = scenes.ToArray();
        const FJsonValue chosen = root["scene"];
        // An empty scene list is accepted only when no scene is chosen. Otherwise the index must
        // fit the list, and without one the first scene is used.
        if (chosen.IsUndefined() && list.empty()) return {};
        if (!chosen.IsUndefined() && !isIndex(chosen, list.size())) throw std::runtime_error("scene index");
        if (list.empty()) throw std::runtime_error("scene index");
        const FJsonValue& scene = list[std::size_t(chosen.IsUndefined() ? 0 : chosen.ToInt())];
        for (const FJsonValue& n : scene["nodes"].ToArray())
            if (isIndex(n, count)) roots.push_back(n.ToInt());
    } else {
        // Without scenes, the roots are the nodes that no node lists as a child. Nodes that form a
        // closed loop therefore yield no root and are left out.
        std::vector<char> isChild(count, 0);
        for (const auto& list : children)
            for (int c : list) isChild[std::size_t(c)] = 1;
        for (std::size_t i = 0; i < count; ++i)
            if (!isChild[i]) roots.push_back(int(i));
    }
    std::vector<FGltfSceneNode> out;
    out.reserve(count);
    // Places each node once, under the first parent that reaches it, which also ends the walk on a
    // loop.
    std::vector<char> seen(count, 0);
    std::vector<std::pair<int, FGltfMatrix>> stack;
    // Pushed in reverse so that the first root is popped first. Roots 0 and 1, with 2 a child of
    // 0, come out as 0, 2, 1: parents before children, in document order.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.emplace_back(*it, FGltfMatrix{});
    while (!stack.empty()) {
        // Copied, since pop_back destroys the entry.
        const auto [index, parent] = stack.back();
        stack.pop_back();
        if (seen[std::size_t(index)]) continue;
        seen[std::size_t(index)] = 1;
        const FGltfMatrix world = parent * local[std::size_t(index)];
        // One bad node fails the whole scene, but only nodes reached from the roots are tested.
        if (!world.IsFinite() || !FEnginePlacement::Of(world).Translation.IsInWorld())
            throw std::runtime_error("node placement is not finite or lies outside the world");
        out.push_back({index, world});
        const auto& list = children[std::size_t(index)];
        for (auto it = list.rbegin(); it != list.rend(); ++it) stack.emplace_back(*it, world);
    }
    return out;
}

FEnginePlacement FEnginePlacement::Of(const FGltfMatrix& world) {
    FEnginePlacement p;
    // Swaps rows and columns alike, so both input and output are in engine axes and the
    // determinant keeps its sign. Linear is stored by rows, unlike the glTF matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.Linear[std::size_t(r * 3 + c)] = world.M[std::size_t(kSwap[c] * 4 + kSwap[r])];
    // Metres to centimetres with Y and Z swapped: (1, 2, 3) becomes (100, 300, 200).
    p.Translation = {100.0 * world.M[12], 100.0 * world.M[14], 100.0 * world.M[13]};
    return p;
}

double FEnginePlacement::Determinant() const {
    const auto& a = Linear;
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) + a[2] * (a[3] * a[7] - a[4] * a[6]);
}

FVector FEnginePlacement::Apply(const FVector& v) const {
    const auto& a = Linear;
    return {a[0] * v.X + a[1] * v.Y + a[2] * v.Z, a[3] * v.X + a[4] * v.Y + a[5] * v.Z, a[6] * v.X + a[7] * v.Y + a[8] * v.Z};
}

// Tests a box centred on the local origin that encloses the given one, so it may refuse a box that
// would just fit. Bounds of -10 to 30 count as 30; with a factor of 2 and an origin at 100 that
// reaches 160.
bool FEnginePlacement::KeepsInWorld(const FVector& localMin, const FVector& localMax) const {
    const double reach[3] = {std::max(std::fabs(localMin.X), std::fabs(localMax.X)), std::max(std::fabs(localMin.Y), std::fabs(localMax.Y)),
                             std::max(std::fabs(localMin.Z), std::fabs(localMax.Z))};
    const double origin[3] = {Translation.X, Translation.Y, Translation.Z};
    for (int r = 0; r < 3; ++r) {
        // The farthest a corner of the box can land along this axis.
        double far = std::fabs(origin[r]);
        for (int c = 0; c < 3; ++c) far += std::fabs(Linear[std::size_t(r * 3 + c)]) * reach[c];
        // Written as a negation so that NaN is refused too.
        if (!(far <= kWorldMaxCm)) return false;
    }
    return true;
}

// Fails, leaving `out` alone, for a mirrored, collapsed or sheared matrix, none of which a
// rotation with positive scales can express.
bool FEnginePlacement::ToTransform(FTransform& out) const {
    if (!(Determinant() > 0)) return false;
    FVector axis[3];
    double scale[3];
    for (int c = 0; c < 3; ++c) {
        // A column is where one local axis lands; its length is the scale along that axis.
        const FVector column{Linear[std::size_t(c)], Linear[std::size_t(3 + c)], Linear[std::size_t(6 + c)]};
        scale[c] = column.Size();
        if (!(scale[c] > 1e-12)) return false;
        axis[c] = column * (1.0 / scale[c]);
    }
    // Rotations written in single precision are orthogonal to about 1e-7.
    constexpr double kSquare = 1e-6;
    if (std::abs(axis[0] | axis[1]) > kSquare || std::abs(axis[0] | axis[2]) > kSquare || std::abs(axis[1] | axis[2]) > kSquare)
        return false;
    // X and Z are enough: with square axes and a positive determinant, Y follows from them.
    out = FTransform(FQuat::MakeFromXZ(axis[0], axis[2]), Translation, {scale[0], scale[1], scale[2]});
    return true;
}

FTransform FEnginePlacement::LookTransform() const {
    // A glTF camera looks along its -Z with +Y up, which the axis swap turns into -Y and +Z. The
    // node's scale is dropped from the result.
    FVector forward = Apply({0, -1, 0}), up = Apply({0, 0, 1});
    // A node scaled to nothing keeps glTF's own view direction.
    if (!(forward.Size() > 0) || !forward.IsFinite()) forward = {0, -1, 0}, up = {0, 0, 1};
    forward = forward * (1.0 / forward.Size());
    if (up.Size() > 0) up = up * (1.0 / up.Size());
    return FTransform(FQuat::MakeFromXZ(forward, up), Translation, {1, 1, 1});
}
