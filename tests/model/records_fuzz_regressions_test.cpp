// Inputs the fuzz targets of tests/fuzz found, each kept with the behaviour
// the reader now has.
#include "project_support.h"

#include "model/document/objects_document.h"
#include "model/records/hdr_image.h"

#include <Standard_ConstructionError.hxx>

#include <gtest/gtest.h>

using namespace ruvo;
using project_test::errorOf;

namespace {

const std::string kRefusedPanorama = "Invalid or unsupported Radiance RGBE panorama";

QByteArray rgbeHeader(int width, int height)
{
    return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + QByteArray::number(height) + " +X "
        + QByteArray::number(width) + "\n";
}

} // namespace

// A resolution line naming the largest panorama made the decoder set up its
// full 2048 by 1024 grid for a file of a few bytes; bytes too few for the rows
// are now refused before that, while the shortest real rows still read.
TEST(RecordsFuzzRegressions, PanoramaShorterThanItsRowsIsRefusedUpFront)
{
    EXPECT_EQ(errorOf([] { decodeRgbePanorama(rgbeHeader(8192, 4096) + QByteArray(64, '\x02')); }),
              kRefusedPanorama);

    // 16 equal pixels per plane: one run packet each, 12 bytes a row.
    const QByteArray shortest = project_test::rgbeFile(16, 8, project_test::unitPixel, true);
    ASSERT_EQ(shortest.size(), rgbeHeader(16, 8).size() + 8 * 12);
    const HdrPanorama panorama = decodeRgbePanorama(shortest);
    EXPECT_EQ(panorama.width, 16);
    EXPECT_EQ(panorama.height, 8);
    EXPECT_EQ(errorOf([&] { decodeRgbePanorama(shortest.chopped(1)); }), kRefusedPanorama);
}

// A knot vector whose multiplicities do not fit the degree, or whose knots the
// kernel cannot tell apart, is refused by the B-spline constructor itself: its
// construction error leaves the objects document with the kernel's message
// and no list, for the entry point to show like any other refusal.
TEST(RecordsFuzzRegressions, NurbsKnotsTheKernelCannotBuildFailWithItsConstructionError)
{
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        std::vector<double> knots;
        std::string kernelMessage; // empty: the curve is built
    };
    const std::vector<Vec3> four{{0, 0, 0}, {30, 40, 0}, {60, -20, 10}, {100, 0, 0}};
    const std::vector<Vec3> five{{0, 0, 0}, {30, 40, 0}, {60, -20, 10}, {80, 5, 0}, {100, 0, 0}};
    const std::string mismatch = "BSpline curve: # Poles and degree mismatch";
    const std::vector<Case> cases{
        {"clamped", four, {0, 0, 0, 0, 1, 1, 1, 1}, ""},
        {"end above degree + 1", four, {0, 0, 0, 1, 1, 1, 1, 1}, mismatch},
        {"first above degree + 1", four, {0, 0, 0, 0, 0, 1, 1, 1}, mismatch},
        {"one interior knot", five, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, ""},
        {"interior above degree", five, {0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1}, mismatch},
        {"knots too close", four, {1e10, 1e10, 1e10, 1e10, 1e10 + 1e-6, 1e10 + 1e-6, 1e10 + 1e-6, 1e10 + 1e-6},
         "BSpline curve: Knots interval values too close"},
    };
    for (const Case& c : cases) {
        Entity curve(EntityKind::Brep);
        curve.geometryData = "kept beside the definition";
        CurveDefinition definition;
        definition.mode = 2;
        definition.degree = 3;
        definition.points = c.points;
        definition.knots = c.knots;
        curve.curve = definition;
        const QJsonObject document = writeObjectsDocument({curve});
        std::string kernelMessage;
        std::size_t read = 0;
        try {
            read = readObjectsDocument(document).size();
        } catch (const Standard_ConstructionError& error) {
            kernelMessage = error.GetMessageString();
        }
        EXPECT_EQ(kernelMessage, c.kernelMessage) << c.name;
        EXPECT_EQ(read, c.kernelMessage.empty() ? 1u : 0u) << c.name;
    }

    Entity weighted(EntityKind::Brep);
    weighted.geometryData = "kept beside the definition";
    CurveDefinition definition;
    definition.mode = 0;
    definition.points = four;
    definition.weights = {1, 1e-310, 1, 1}; // above 0, below the kernel's resolution
    weighted.curve = definition;
    EXPECT_EQ(errorOf([&] { readObjectsDocument(writeObjectsDocument({weighted})); }),
              "NURBS weights must be positive");
}
