#include "viewport/presentation/planar_mirrors.h"

#include "viewport/display/display_object.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ruvo::DisplayObject;
using ruvo::PlanarMirrorPlane;

// A rectangle x0..x1 × y0..y1 at height z as two triangles facing up (or down), one face group.
void addTile(DisplayObject& object, int face, float x0, float y0, float x1, float y1, float z, bool up = true)
{
    const float nz = up ? 1.0f : -1.0f;
    const auto vertex = [&](float x, float y) {
        ruvo::MeshVertex v;
        v.position = {x, y, z};
        v.normal = {0.0f, 0.0f, nz};
        return v;
    };
    ruvo::MeshRange range;
    range.index = face;
    range.first = object.mesh.vertices.size();
    range.count = 6;
    std::vector<ruvo::MeshVertex> corners = {vertex(x0, y0), vertex(x1, y0), vertex(x1, y1),
                                             vertex(x0, y0), vertex(x1, y1), vertex(x0, y1)};
    if (!up) {
        std::swap(corners[1], corners[2]);
        std::swap(corners[4], corners[5]);
    }
    object.mesh.vertices.insert(object.mesh.vertices.end(), corners.begin(), corners.end());
    object.mesh.faceRanges.push_back(range);
}

class PlanarMirrorSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        mirror.renderMaterial = QStringLiteral("mirror");
        // Looking straight down from 3 m at the origin, 60° wide.
        QMatrix4x4 projection;
        projection.perspective(60.0f, 1.0f, 10.0f, 100000.0f);
        QMatrix4x4 look;
        look.lookAt(QVector3D(0.0f, 0.0f, 3000.0f), QVector3D(0.0f, 0.0f, 0.0f), QVector3D(0.0f, 1.0f, 0.0f));
        view.eye = QVector3D(0.0f, 0.0f, 3000.0f);
        view.viewProjection = projection * look;
        view.isMirror = [](const QString& id) { return id == QStringLiteral("mirror"); };
    }

    std::vector<PlanarMirrorPlane> search(const QMatrix4x4& placement = QMatrix4x4())
    {
        std::vector<PlanarMirrorPlane> candidates;
        ruvo::addPlanarMirrorFaces(mirror, placement, view, candidates);
        ruvo::rankPlanarMirrors(candidates);
        return candidates;
    }

    DisplayObject mirror;
    ruvo::PlanarMirrorView view;
};

TEST_F(PlanarMirrorSearch, AFaceTowardsTheEyeIsOnePlaneWithItsAreaAndNormal)
{
    addTile(mirror, 1, -300, -200, 300, 200, 50);
    const auto planes = search();
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_NEAR(planes[0].area, 600.0f * 400.0f, 0.5f);
    EXPECT_NEAR(planes[0].plane.z(), 1.0f, 1e-6f);
    EXPECT_NEAR(planes[0].plane.w(), -50.0f, 1e-4f); // n · x + d = 0 at z = 50
}

TEST_F(PlanarMirrorSearch, AMirrorSeenFromBehindGivesNoPlane)
{
    addTile(mirror, 1, -300, -200, 300, 200, 50, false); // faces down, away from the eye above
    EXPECT_TRUE(search().empty());
    // The eye in the plane itself is not in front of it either.
    mirror = DisplayObject();
    mirror.renderMaterial = QStringLiteral("mirror");
    addTile(mirror, 1, -300, -200, 300, 200, 3000.02f);
    EXPECT_TRUE(search().empty());
}

TEST_F(PlanarMirrorSearch, TilesInOnePlaneMergeIntoOnePlaneWithTheSummedArea)
{
    addTile(mirror, 1, -600, -300, -100, 300, 20.0f);
    addTile(mirror, 2, 100, -300, 600, 300, 20.05f); // 0.05 mm off: the same plane
    addTile(mirror, 3, -200, 400, 200, 600, 21.0f);  // 1 mm above: a plane of its own
    const auto planes = search();
    ASSERT_EQ(planes.size(), 2u);
    EXPECT_NEAR(planes[0].area, 2.0f * 500.0f * 600.0f, 1.0f);
    EXPECT_NEAR(planes[1].area, 400.0f * 200.0f, 0.5f);
    EXPECT_NEAR(planes[1].plane.w(), -21.0f, 1e-4f);
}

TEST_F(PlanarMirrorSearch, PlanesAreRankedByAreaLargestFirst)
{
    const float sides[] = {100, 500, 300, 200, 400};
    for (int i = 0; i < 5; ++i)
        addTile(mirror, i + 1, -sides[i] / 2, -sides[i] / 2, sides[i] / 2, sides[i] / 2, 10.0f * float(i));
    const auto planes = search();
    ASSERT_EQ(planes.size(), 5u);
    const float expected[] = {500, 400, 300, 200, 100};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(planes[static_cast<std::size_t>(i)].area, expected[i] * expected[i], 0.5f) << i;
}

TEST_F(PlanarMirrorSearch, FacesOutsideTheViewCurvedOrTinyGiveNoPlane)
{
    // Wholly to the left of the view: the half-width at z = 0 is 3000 · tan 30° ≈ 1732 mm.
    addTile(mirror, 1, -4000, -300, -2500, 300, 0);
    EXPECT_TRUE(search().empty());

    // Partly inside: kept.
    mirror = DisplayObject();
    mirror.renderMaterial = QStringLiteral("mirror");
    addTile(mirror, 1, -4000, -300, -1000, 300, 0);
    EXPECT_EQ(search().size(), 1u);

    // A bent face: its second triangle leaves the first one's plane by 0.5 mm.
    mirror = DisplayObject();
    mirror.renderMaterial = QStringLiteral("mirror");
    addTile(mirror, 1, -300, -300, 300, 300, 0);
    mirror.mesh.vertices[5].position[2] = 0.5f;
    EXPECT_TRUE(search().empty());
    mirror.mesh.vertices[5].position[2] = 0.08f; // within 0.1 mm it is flat
    EXPECT_EQ(search().size(), 1u);

    // Below one square millimetre.
    mirror = DisplayObject();
    mirror.renderMaterial = QStringLiteral("mirror");
    addTile(mirror, 1, 0, 0, 0.9f, 0.9f, 0);
    EXPECT_TRUE(search().empty());
}

TEST_F(PlanarMirrorSearch, OnlyFacesWhoseOwnMaterialIsAMirrorCount)
{
    mirror.renderMaterial = QStringLiteral("oak");
    addTile(mirror, 1, -300, -300, 300, 300, 0);
    addTile(mirror, 2, -100, -100, 100, 100, 40);
    mirror.renderFaceMaterials.insert(2, QStringLiteral("mirror"));
    auto planes = search();
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_NEAR(planes[0].area, 200.0f * 200.0f, 0.5f);
    // A mirror object whose face 1 is painted with another material keeps only its other faces.
    mirror.renderMaterial = QStringLiteral("mirror");
    mirror.renderFaceMaterials = {{1, QStringLiteral("oak")}};
    planes = search();
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_NEAR(planes[0].plane.w(), -40.0f, 1e-4f);
}

TEST_F(PlanarMirrorSearch, ThePlacementMovesThePlane)
{
    addTile(mirror, 1, -300, -300, 300, 300, 0);
    QMatrix4x4 raised;
    raised.translate(0.0f, 0.0f, 700.0f);
    const auto planes = search(raised);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_NEAR(planes[0].plane.w(), -700.0f, 1e-3f);
    // The reflection of the plane z = 700 takes the eye at 3000 to −1600.
    const QVector3D mirrored = ruvo::planarReflection(planes[0].plane).map(view.eye);
    EXPECT_NEAR(mirrored.z(), -1600.0f, 1e-2f);
}

TEST(PlanarMirrorTarget, FitsTheBaseEdgeAndAQuarterOfTheBudget)
{
    struct Case {
        QSize view;
        int base;
        int planes;
        int samples;
        int budgetMiB;
        bool detailed;
        QSize size;
        int expectedSamples;
    };
    // Export sides shrink by sqrt(budget / need), budget = MiB × 2^20 / 4, need = pixels × (11 planes + 12 s + 4).
    const auto shrunk = [](int side, int budgetMiB, double perPixel) {
        return static_cast<int>(std::floor(side * std::sqrt(budgetMiB * 262144.0 / (double(side) * side * perPixel)) + 0.5));
    };
    const int twoSamples = shrunk(4096, 128, 11.0 + 24.0 + 4.0);
    const int noSamples = shrunk(4096, 128, 11.0 + 4.0);
    const Case cases[] = {
        {{1920, 1080}, ruvo::planarMirrorBaseEdge(false, 1024, false, 1), 1, 0, 1024, false, {512, 288}, 0},
        {{1920, 1080}, ruvo::planarMirrorBaseEdge(false, 1024, false, 3), 1, 0, 1024, false, {1536, 864}, 0},
        {{1920, 1080}, ruvo::planarMirrorBaseEdge(false, 1024, false, 0), 1, 4, 1024, false, {768, 432}, 4},
        {{1920, 1080}, ruvo::planarMirrorBaseEdge(false, 1024, true, 1), 1, 4, 1024, false, {1920, 1080}, 4},
        // 4 planes, 4 samples: 96 bytes a pixel against 32 MiB, by 0.75 steps to 648 × 365.
        {{1920, 1080}, 1536, 4, 4, 128, false, {648, 365}, 4},
        {{1920, 1080}, 1536, 4, 8, 128, false, {648, 365}, 4}, // never more than 4 samples
        {{320, 240}, 768, 1, 4, 1024, false, {320, 240}, 4},
        // A detailed export drops to 2 samples first, then shrinks without a floor.
        {{4096, 4096}, ruvo::planarMirrorBaseEdge(true, 16384, false, 0), 1, 8, 128, true, {twoSamples, twoSamples}, 2},
        {{4096, 4096}, 16384, 1, 0, 128, true, {noSamples, noSamples}, 0},
        {{1000, 1000}, 16384, 1, 8, 1024, true, {1000, 1000}, 4},
    };
    for (const Case& c : cases) {
        const ruvo::PlanarMirrorTarget target =
            ruvo::planarMirrorTarget(c.view, c.base, c.planes, c.samples, c.budgetMiB, c.detailed);
        EXPECT_EQ(target.size, c.size) << c.view.width() << " base " << c.base << " planes " << c.planes << " samples "
                                       << c.samples << " " << target.size.width() << "x" << target.size.height();
        EXPECT_EQ(target.samples, c.expectedSamples) << c.view.width() << " base " << c.base;
    }
}

} // namespace
