/*
 * Builds a wavy bicubic B-spline patch, wraps it in an Entity and runs knot insertion on it
 * through refineNurbsControls and insertNurbsKnot. Results are read back with findNurbsFaceGrid,
 * which exposes the spline surface, so pole counts and knot values can be checked directly, while
 * surfaceGap checks that the shape itself has not moved. The remaining tests pin the exact text
 * given for bad fractions, wrong face choices and locked or component-owned targets.
 */
#include "surface_fixtures.h"
#include "tests/support/error_text.h"
#include "surfaces/operations/nurbs_face_grid.h"
#include "surfaces/operations/nurbs_refinement.h"

#include <BRepAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo;
using namespace surfaces_test;
using varno_test::errorOf;

namespace {

// A wavy bicubic patch over 300 × 200 mm, 4 × 4 poles, clamped.
Handle(Geom_BSplineSurface) wavySurface()
{
    // Pole arrays here are 1-based. Heights alternate with the parity of i + j, so (1,1) sits at 0
    // and (1,2) at 25; a flat patch would hide an insertion that bent the surface.
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j)
            poles(i, j) = gp_Pnt(100.0 * (i - 1), 66.0 * (j - 1), ((i + j) % 2) * 25.0);
    }
    // Multiplicity 4 is degree 3 plus 1, which clamps both ends. The sum 4 + 4 = 8 must equal 4
    // poles + degree 3 + 1, or the surface constructor throws.
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = 0.0;
    knots(2) = 1.0;
    TColStd_Array1OfInteger multiplicities(1, 2);
    multiplicities(1) = 4;
    multiplicities(2) = 4;
    return new Geom_BSplineSurface(poles, knots, knots, multiplicities, multiplicities, 3, 3);
}

// u0 and u1 trim only the face; the spline beneath keeps its full 0 to 1 range.
Entity patchEntity(double u0 = 0.0, double u1 = 1.0)
{
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(wavySurface(), u0, u1, 0.0, 1.0, 1e-7).Face();
    return entityOf(face, QStringLiteral("Patch"));
}

// Takes the largest distance from 49 sample points on the first face of a to b. It is one-way:
// extra area in b goes unseen, so call it both ways to compare extents.
double surfaceGap(const Entity& a, const Entity& b)
{
    const TopoDS_Face fa = TopoDS::Face(faces(entityWorldShape(a)).front());
    const TopoDS_Shape sb = entityWorldShape(b);
    BRepAdaptor_Surface surface(fa);
    double worst = 0.0;
    for (int i = 0; i <= 6; ++i) {
        for (int j = 0; j <= 6; ++j) {
            // The adaptor reports the face's trimmed bounds, so a face cut to 0.2–0.6 is sampled
            // at u = 0.4 when i is 3.
            const double u = surface.FirstUParameter() + (surface.LastUParameter() - surface.FirstUParameter()) * i / 6;
            const double v = surface.FirstVParameter() + (surface.LastVParameter() - surface.FirstVParameter()) * j / 6;
            worst = std::max(worst, distance(surface.Value(u, v), sb));
        }
    }
    return worst;
}

TEST(NurbsRefinement, AddsARowAndKeepsTheSurface)
{
    const Entity patch = patchEntity();
    const NurbsFaceGrid grid = findNurbsFaceGrid(patch, 0);
    EXPECT_FALSE(grid.adjoined);
    EXPECT_TRUE(grid.naturalBoundary);
    // The amount is a percentage here, whereas insertNurbsKnot takes a fraction between 0 and 1.
    const Entity refined = refineNurbsControls(patch, 0, NurbsAxis::U, 50.0);
    const NurbsFaceGrid after = findNurbsFaceGrid(refined, 1);
    // One inserted knot adds one pole row in its own direction, 4 to 5, and none in the other.
    EXPECT_EQ(after.surface->NbUPoles(), grid.surface->NbUPoles() + 1);
    EXPECT_EQ(after.surface->NbVPoles(), grid.surface->NbVPoles());
    EXPECT_NEAR(after.surface->UKnot(2), 0.5, 1e-12);
    EXPECT_LT(surfaceGap(patch, refined), 1e-7);
    EXPECT_LT(surfaceGap(refined, patch), 1e-7);
    EXPECT_EQ(refined.width, patch.width);
    EXPECT_EQ(refined.height, patch.height);

    const Entity alongV = refineNurbsControls(patch, 0, NurbsAxis::V, 25.0);
    EXPECT_EQ(findNurbsFaceGrid(alongV, 0).surface->NbVPoles(), 5);
}

TEST(NurbsRefinement, FractionOfTheVisibleRange)
{
    // Half of the visible range is 0.2 + 0.5 × 0.4 = 0.4; measuring over the whole spline would
    // give 0.5 instead.
    const Entity trimmed = patchEntity(0.2, 0.6);
    const Entity refined = refineNurbsControls(trimmed, 0, NurbsAxis::U, 50.0);
    EXPECT_NEAR(findNurbsFaceGrid(refined, 0).surface->UKnot(2), 0.4, 1e-12);
    EXPECT_FALSE(findNurbsFaceGrid(trimmed, 0).naturalBoundary);
    EXPECT_LT(surfaceGap(trimmed, refined), 1e-7);
}

TEST(NurbsRefinement, RepeatedKnotStopsAtTheDegree)
{
    Entity entity = patchEntity();
    // Each pass lands on the same knot and raises its multiplicity, 1, 2, then 3. That equals the
    // degree, so a fourth insertion is refused.
    for (int i = 0; i < 3; ++i)
        entity = refineNurbsControls(entity, 0, NurbsAxis::U, 50.0);
    EXPECT_EQ(findNurbsFaceGrid(entity, 0).surface->UMultiplicity(2), 3);
    EXPECT_EQ(errorOf([&] { refineNurbsControls(entity, 0, NurbsAxis::U, 50.0); }),
              "This knot is already at its maximum multiplicity.");
}

TEST(NurbsRefinement, Refusals)
{
    const Entity patch = patchEntity();
    const NurbsFaceGrid grid = findNurbsFaceGrid(patch, 0);
    for (double fraction : {0.0, 1.0, -0.5, 1.5, std::nan("")})
        EXPECT_EQ(errorOf([&] { insertNurbsKnot(grid, patch, false, fraction); }),
                  "Choose a knot fraction strictly between 0 and 1.");
    // 1e-15 lies strictly between 0 and 1 and passes the range rule, so the closeness rule has to
    // catch it.
    EXPECT_EQ(errorOf([&] { insertNurbsKnot(grid, patch, false, 1e-15); }),
              "Choose a knot away from the end of the visible parameter range.");

    // Face numbers start at 1, and 0 works only when the object has a single face. Number 2 exists
    // but is a plane, hence the separate message.
    const Entity twoFaces = entityOf(compound({faces(box(10, 10, 10))[0], faces(box(10, 10, 10))[1]}), "Two");
    EXPECT_EQ(errorOf([&] { findNurbsFaceGrid(twoFaces, 0); }), "Select one NURBS face on the object.");
    EXPECT_EQ(errorOf([&] { findNurbsFaceGrid(twoFaces, 3); }), "Select one NURBS face on the object.");
    EXPECT_EQ(errorOf([&] { findNurbsFaceGrid(twoFaces, 2); }), "The selected face has no NURBS control grid.");
    EXPECT_EQ(errorOf([] { findNurbsFaceGrid(Entity(EntityKind::Rectangle), 0); }), "Select an existing NURBS face.");
}

TEST(NurbsRefinement, TargetMustBeAnUnlockedExactObjectOutsideComponents)
{
    Entity group(EntityKind::Group);
    Entity patch = patchEntity();
    // The flags below are set on the parent group, so the check has to look at ancestors as well
    // as the patch.
    patch.parentId = group.id;
    const SelectionItem item{patch.id, 1, 1};
    std::vector<Entity> entities{group, patch};
    EXPECT_NO_THROW(checkNurbsRefinementTarget(entities, item));
    const char* refusal = "Select an unlocked NURBS face outside a shared component.";
    entities[0].componentId = QStringLiteral("definition");
    EXPECT_EQ(errorOf([&] { checkNurbsRefinementTarget(entities, item); }), refusal);
    // Cleared first so that the lock alone causes the next refusal.
    entities[0].componentId.clear();
    entities[0].locked = true;
    EXPECT_EQ(errorOf([&] { checkNurbsRefinementTarget(entities, item); }), refusal);
    EXPECT_EQ(errorOf([&] { checkNurbsRefinementTarget(entities, SelectionItem{QStringLiteral("gone"), 1, 1}); }),
              refusal);
    EXPECT_EQ(nurbsAxisLetter(NurbsAxis::V), QStringLiteral("V"));
}

} // namespace
