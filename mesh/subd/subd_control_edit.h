#pragma once

#include "mesh/subd/subd_creases.h"
#include "mesh/subd/subd_layout.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace ruvo {

struct SubdControlMove {
    std::uint32_t index = 0;
    Vec3 position;

    friend bool operator==(const SubdControlMove&, const SubdControlMove&) = default;
};

struct SoftControlWeight {
    std::uint32_t index = 0;
    double weight = 1.0; // in (0, 1]

    friend bool operator==(const SoftControlWeight&, const SoftControlWeight&) = default;
};

// What editing the controls of one SubD entity needs: the evaluated mesh,
// its cage, the saved record and the cage's logical faces and creases.
struct SubdControlEdit {
    PolygonMesh evaluated;
    PolygonMesh cage;
    QJsonObject record;
    QJsonObject controlLayout;
    std::vector<SubdFace> faces;
    SubdCreases creases;

    int level() const;
    // The evaluated points of the given cage positions (or displacements:
    // the steps are linear), checked against the saved evaluated mesh.
    std::vector<Vec3> evaluate(std::vector<Vec3> cagePositions) const;
    // One 64-bit mask per evaluated vertex from one per cage vertex.
    std::vector<std::uint64_t> controlSupport(std::vector<std::uint64_t> masks) const;
    // Each weighted control moved by weight x delta from its cage position.
    std::vector<SubdControlMove> softMovedControls(const std::vector<SoftControlWeight>& weights,
                                                   const Vec3& delta) const;
};

// Opens the cage of a SubD entity; refuses a mesh without SubD and one whose
// evaluated surface was edited since the record was written.
SubdControlEdit beginSubdControlEdit(const Entity& entity);

// Cage vertex indices of a JSON array, each whole and below count; `seen`
// is shared across the lists one request names, so no index appears twice.
std::vector<std::uint32_t> readCageControlIndices(const QJsonArray& array, std::size_t count, std::set<int>& seen);

// Which of the controls weigh in at least one selected evaluated vertex.
std::vector<bool> inspectSubdControls(const SubdControlEdit& edit, const std::vector<std::uint32_t>& controls,
                                      const std::vector<bool>& selection, const std::function<bool()>& cancel = {});

// Controls linked to the centre through controls inside the ellipsoid of the
// three radii, with a smooth falloff from 1 at the centre to 0 at the rim.
std::vector<SoftControlWeight> softControlWeights(const SubdControlEdit& edit, std::uint32_t centre,
                                                  const Vec3& radii);

// The entity with the moved cage written back and its surface moved: by the
// response list (x component per evaluated vertex, times delta or the first
// move) when one is given, else by an exact re-evaluation.
Entity moveSubdControls(const SubdControlEdit& edit, Entity entity, const std::vector<SubdControlMove>& moves,
                        const std::vector<Vec3>* response = nullptr, std::optional<Vec3> delta = std::nullopt);

} // namespace ruvo
