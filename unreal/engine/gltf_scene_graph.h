#pragma once

#include "unreal/engine/engine_math.h"
#include "unreal/engine/json_view.h"

#include <array>
#include <vector>

// A placement in glTF's own frame (metres, Y up): a column-major 4 x 4 matrix.
struct FGltfMatrix {
    std::array<double, 16> M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    FGltfMatrix operator*(const FGltfMatrix& o) const;
    bool IsFinite() const;
    // The node's own transform: "matrix", else translation x rotation x scale.
    static FGltfMatrix OfNode(const FJsonValue& node);
};

// One node of the scene to import, with its parents' transforms composed.
struct FGltfSceneNode {
    int Index = -1;
    FGltfMatrix World;
};

// The nodes of the file's scene ("scene", else the first of "scenes"; a file
// without "scenes" shows every node that is no node's child) and all their
// descendants, depth first in list order, each node once. Throws
// std::runtime_error for a scene index that names no scene and for a
// placement that is not finite or puts the node's origin outside the
// engine's world.
std::vector<FGltfSceneNode> GltfSceneNodes(const FJsonValue& root);

// A world matrix in the engine's frame: a glTF point p becomes
// Linear x (100 C p) + Translation, C swapping Y and Z.
struct FEnginePlacement {
    std::array<double, 9> Linear{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major
    FVector Translation;
    static FEnginePlacement Of(const FGltfMatrix& world);
    double Determinant() const;
    FVector Apply(const FVector& local) const;  // without the translation
    // Whether every point of the local box (centimetres, the engine's axes)
    // lands inside the engine's world.
    bool KeepsInWorld(const FVector& localMin, const FVector& localMax) const;
    // The same placement as rotation, scale and translation, when it has no
    // shear and no mirror.
    bool ToTransform(FTransform& out) const;
    // Where a camera or light of this node stands and looks (glTF's local -Z,
    // up +Y), at unit scale.
    FTransform LookTransform() const;
};
