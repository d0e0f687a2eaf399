#pragma once

#include "model/records/polygon_mesh.h"

#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <atomic>
#include <vector>

namespace ruvo {

struct Entity;

using SectionPoint = std::array<double, 2>;

// Lofts 2-24 ordered closed sections of equal point count into a quad
// control cage (side quads, optional end caps as triangles or rail quads),
// proves it a clean shell, stores its quad layout in the entity and applies
// SubD at the level. Returns the cage at level 0, else the evaluated
// surface; the report gets the SubD reply and the cage's figures. Throws
// std::runtime_error; a failure after the cage checks may leave the entity's
// layout and the report changed.
PolygonMesh loftProfileCage(std::vector<std::vector<Vec3>> sections, Entity& entity, bool capEnds, int level,
                            bool seamAlignment, QJsonObject& report, const std::atomic<bool>* cancel,
                            bool railQuadCaps);

// The points of a generated plan's point list: an array of count points
// within the limits, each three coordinates within ±100,000 mm.
std::vector<Vec3> readPlanPoints(const QJsonValue& value, int smallestCount, int largestCount);

// [x, y, z] of JSON numbers, each finite within [lowest, highest].
Vec3 readPlanVector(const QJsonValue& value, double lowest, double highest);

// Section points in the section's plane frame (origin the centroid, x
// along point 0 to point 1, y = normal x x); refuses a point off the plane
// by more than the tolerance.
std::vector<SectionPoint> projectSectionPoints(const std::vector<Vec3>& section, const Vec3& centroid,
                                               const Vec3& normal, double tolerance);

// Whether segment AB meets segment CD within the tolerances.
bool sectionSegmentsMeet(const SectionPoint& a, const SectionPoint& b, const SectionPoint& c, const SectionPoint& d,
                         double tolerance, double areaTolerance);

// Ear clipping of a counter-clockwise loop; indices offset by base, flipped
// triangles face the other way.
std::vector<std::array<std::uint32_t, 3>> triangulateSectionCap(const std::vector<SectionPoint>& points,
                                                                std::uint32_t base, bool flip, double areaTolerance);

} // namespace ruvo
