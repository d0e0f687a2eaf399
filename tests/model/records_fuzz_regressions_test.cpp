// Inputs the fuzz targets of tests/fuzz found, each kept with the behaviour
// the reader now has.
#include "project_support.h"

#include "model/records/hdr_image.h"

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
