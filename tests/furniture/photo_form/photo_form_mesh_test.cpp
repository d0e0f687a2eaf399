// The part mesh built from traced widths: its rings, caps and tip, the
// options and frame it accepts, and the refusals in the user's words.
#include "form_fixtures.h"

#include "furniture/photo_form/photo_form_mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace form_test;
using ruvo::FormOptions;
using ruvo::FormSection;
using ruvo::PolygonMesh;
using ruvo::Vec3;

// Turns a refusal into its message so that it can be compared as text; an empty string means the
// build went through. An exception that is not a runtime_error passes on and fails the test.
std::string refusal(const std::function<void()>& build)
{
    try {
        build();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

// Takes a plain int so that a test can also ask for a value outside the known profiles, such as 7.
// The other options keep their defaults.
FormOptions profile(int which)
{
    FormOptions options;
    options.profile = which;
    return options;
}

TEST(PhotoFormMesh, TwoFacetedWidthsMakeTheSmallestClosedDiamond)
{
    const PolygonMesh mesh = ruvo::buildPhotoFormMesh(frontFrame(), strip(2), profile(ruvo::formFaceted), false);
    // Two rings of four corners give 8 vertices. Four sides of two triangles make 8, and two end
    // caps of two triangles bring the total to 12; with one UV per triangle corner that is 36.
    EXPECT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.triangles.size(), 12u);
    EXPECT_EQ(mesh.uvs.size(), 36u);
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(closedAndConsistent(mesh));
    // The signed volume turns negative when the winding is reversed, so this catches a mesh that
    // is closed but inside out.
    EXPECT_GT(signedVolume(mesh), 0.0) << "faces point outward";
}

TEST(PhotoFormMesh, RoundedRingsStartAndEndExactlyOnTheDrawnWidths)
{
    const ruvo::FormFrame frame = frontFrame();
    const std::vector<FormSection> sections = strip(2);
    const PolygonMesh mesh = ruvo::buildPhotoFormMesh(frame, sections, profile(ruvo::formRounded), false);
    // A ring has 2 × 20 = 40 vertices, and 9 rows of them make 360. The start of a width sits at
    // the row's first index and its end 20 further on; the last row begins at 8 × 40 = 320.
    ASSERT_EQ(mesh.vertices.size(), 360u) << "c = 20, 9 rows";
    ASSERT_EQ(mesh.normals.size(), 360u);
    EXPECT_TRUE(closedAndConsistent(mesh));
    EXPECT_GT(signedVolume(mesh), 0.0);
    const auto same = [](const Vec3& a, const Vec3& b) { return ruvo::length(a - b) < 1e-9; };
    EXPECT_TRUE(same(mesh.vertices[0], frame.pointAt(sections[0].start, 0)));
    EXPECT_TRUE(same(mesh.vertices[20], frame.pointAt(sections[0].end, 0)));
    EXPECT_TRUE(same(mesh.vertices[320], frame.pointAt(sections[1].start, 0)));
    EXPECT_TRUE(same(mesh.vertices[340], frame.pointAt(sections[1].end, 0)));
    // The front half of a ring bulges towards the eye, the back half away, by 30 % of the width.
    EXPECT_NEAR(frame.depthOf(mesh.vertices[10]), 30.0, 1e-9);
    // Index 10 is halfway along the front half of the first ring and 30 halfway along the back
    // half. The width is 100 long, so 30 % puts them 30 before and 30 behind the picture plane.
    EXPECT_NEAR(frame.depthOf(mesh.vertices[30]), -30.0, 1e-9);
    for (const auto& n : mesh.normals)
        EXPECT_NEAR(ruvo::length(n), 1.0, 1e-9);
}

TEST(PhotoFormMesh, AWidthDrawnFromTheOtherSideGivesTheSameMesh)
{
    std::vector<FormSection> reversed = strip(3);
    // Only the middle width is turned round. If the builder did not put its ends back in order,
    // the surface would twist between this ring and its neighbours.
    std::swap(reversed[1].start, reversed[1].end);
    for (int p : {ruvo::formRounded, ruvo::formFluted, ruvo::formPleated, ruvo::formFaceted})
        EXPECT_EQ(ruvo::buildPhotoFormMesh(frontFrame(), reversed, profile(p), false),
                  ruvo::buildPhotoFormMesh(frontFrame(), strip(3), profile(p), false))
            << "profile " << p;
}

TEST(PhotoFormMesh, EveryProfileIsClosedOutwardAndUnknownProfilesBuildAsRounded)
{
    for (int p : {0, 1, 2, 3}) {
        const PolygonMesh mesh = ruvo::buildPhotoFormMesh(frontFrame(), strip(3), profile(p), false);
        EXPECT_TRUE(closedAndConsistent(mesh)) << p;
        EXPECT_GT(signedVolume(mesh), 0.0) << p;
        // UVs belong to triangle corners, not to vertices, so their number follows the triangles
        // whatever the profile.
        EXPECT_EQ(mesh.uvs.size(), 3 * mesh.triangles.size()) << p;
    }
    EXPECT_EQ(ruvo::buildPhotoFormMesh(frontFrame(), strip(3), profile(7), false),
              ruvo::buildPhotoFormMesh(frontFrame(), strip(3), profile(ruvo::formRounded), false));
    // A part traced from bottom to top turns its triangles over and stays outward.
    std::vector<FormSection> upward = strip(3);
    // Reversing the list swaps the direction in which the rings follow each other, which would
    // turn the faces inward if the triangles kept their order. The positive volume below shows
    // that they are turned over.
    std::reverse(upward.begin(), upward.end());
    const PolygonMesh flipped = ruvo::buildPhotoFormMesh(frontFrame(), upward, profile(0), false);
    EXPECT_TRUE(closedAndConsistent(flipped));
    EXPECT_GT(signedVolume(flipped), 0.0);
}

TEST(PhotoFormMesh, ATipBeyondTheLastWidthClosesThePartWithAFan)
{
    FormOptions options = profile(ruvo::formFaceted);
    options.tip = QPointF(200, 230);
    const PolygonMesh mesh = ruvo::buildPhotoFormMesh(frontFrame(), strip(2), options, false);
    ASSERT_EQ(mesh.vertices.size(), 9u);
    // The tip is appended after the rings, so it is the last vertex and leaves the ring indices as
    // they were.
    EXPECT_EQ(mesh.vertices.back(), frontFrame().pointAt({200, 230}, 0));
    // The fan has one triangle for each of the ring's four edges and takes the place of the
    // two-triangle end cap.
    EXPECT_EQ(mesh.triangles.size(), 8u + 2u + 4u) << "sides, the start cap and the fan";
    EXPECT_TRUE(closedAndConsistent(mesh));
    // The last three UVs are the corners of the final fan triangle. The largest v among them is
    // looked up because the position of the tip within the triangle is not part of the promise.
    const std::size_t last = mesh.uvs.size() - 3;
    EXPECT_DOUBLE_EQ(std::max({mesh.uvs[last][1], mesh.uvs[last + 1][1], mesh.uvs[last + 2][1]}), 1.0)
        << "the tip's corner";
    // This point lies back up the photo, on the wrong side of the last width, so a fan to it would
    // fold into the part.
    options.tip = QPointF(200, 60);
    EXPECT_EQ(refusal([&] { ruvo::buildPhotoFormMesh(frontFrame(), strip(2), options, false); }),
              "Place the tip beyond the final width.");
}

TEST(PhotoFormMesh, ReliefsRaiseThePartAlongTheViewAndMustReachIt)
{
    FormOptions options;
    options.reliefs.push_back({QPointF(200, 120), 20, 20, 5});
    const ruvo::FormFrame frame = frontFrame();
    const PolygonMesh flat = ruvo::buildPhotoFormMesh(frame, strip(2), FormOptions{}, false);
    const PolygonMesh raised = ruvo::buildPhotoFormMesh(frame, strip(2), options, false);
    EXPECT_GT(raised.vertices.size(), flat.vertices.size()) << "refined near the relief";
    double highest = 0.0;
    for (const Vec3& v : raised.vertices)
        highest = std::max(highest, frame.depthOf(v));
    // The crest is at 30 and the relief adds up to 5, so 35 is the most to expect; asking for 34
    // leaves room for vertices that do not fall on the exact peak.
    EXPECT_GT(highest, 30.0 + 4.0) << "the crest of the ring plus most of the relief";
    // Beside the part: the preview still builds, the part itself is refused.
    options.reliefs = {{QPointF(30, 30), 10, 10, 5}};
    // The last argument asks for a preview, which tolerates a relief that misses the part so that
    // it can still be moved into place.
    EXPECT_NO_THROW(ruvo::buildPhotoFormMesh(frame, strip(2), options, true));
    EXPECT_EQ(refusal([&] { ruvo::buildPhotoFormMesh(frame, strip(2), options, false); }),
              "A relief area misses this part. Move its centre onto the drawn shape.");
    // A recess through a thin rounded part reaches its back; a pleated sheet moves both faces.
    options.heightRatio = 0.02;
    // A ratio of 0.02 on a width of 100 leaves the surfaces 2 before and 2 behind the plane, so a
    // recess of 40 goes far past the back.
    options.reliefs = {{QPointF(200, 120), 30, 30, -40}};
    EXPECT_EQ(refusal([&] { ruvo::buildPhotoFormMesh(frame, strip(2), options, false); }),
              "The recess reaches the back surface. Reduce its depth or thicken this part.");
    options.profile = ruvo::formPleated;
    EXPECT_NO_THROW(ruvo::buildPhotoFormMesh(frame, strip(2), options, false));
}

// One change to an otherwise accepted part, with the message it must give. The change receives the
// frame, the widths and the options by reference and may alter whichever it needs.
struct Refusal {
    const char* what;
    std::function<void(ruvo::FormFrame&, std::vector<FormSection>&, FormOptions&)> change;
    const char* message; // empty: accepted
};

TEST(PhotoFormMesh, OutOfRangeInputIsRefusedAtItsLimit)
{
    // Limits come in pairs where possible, the last accepted value beside the first refused one,
    // such as 32 and 33 ridges. The tilted up axis has length 1 (0.36 + 0.64), so it fails for its
    // direction alone. The depth limit follows the eye distance: with 1000, 989 passes and 990
    // does not.
    const std::vector<Refusal> cases{
        {"no image size", [](auto& f, auto&, auto&) { f.imageSize = {0, 300}; },
         "Invalid image dimensions, modelling scale or reference axes."},
        {"axes not perpendicular", [](auto& f, auto&, auto&) { f.upAxis = {0.6, 0, 0.8}; },
         "Invalid image dimensions, modelling scale or reference axes."},
        {"one width", [](auto&, auto& s, auto&) { s.resize(1); }, "Draw between 2 and 256 widths along the part."},
        {"height ratio 3", [](auto&, auto&, auto& o) { o.heightRatio = 3; }, ""},
        {"height ratio above 3", [](auto&, auto&, auto& o) { o.heightRatio = 3.0001; },
         "Invalid section height, thickness or ridge count."},
        {"32 ridges", [](auto&, auto&, auto& o) { o.ridges = 32; }, ""},
        {"33 ridges", [](auto&, auto&, auto& o) { o.ridges = 33; }, "Invalid section height, thickness or ridge count."},
        {"crown 10", [](auto&, auto& s, auto&) { s[0].crown = 10; }, ""},
        {"crown 0", [](auto&, auto& s, auto&) { s[0].crown = 0; }, "Invalid section depth or crown."},
        {"end outside", [](auto&, auto& s, auto&) { s[1].end = {401, 140}; },
         "Section endpoints must be inside the source image."},
        {"depth 989 of 1000", [](auto& f, auto& s, auto&) { f.eyeDistance = 1000; for (auto& w : s) w.depth = 989; }, ""},
        {"depth 990 of 1000", [](auto& f, auto& s, auto&) { f.eyeDistance = 1000; s[1].depth = 990; },
         "Invalid section depth or crown."},
        {"parallel view, deep", [](auto&, auto& s, auto&) { for (auto& w : s) w.depth = 5'000'000; }, ""},
        {"a point", [](auto&, auto& s, auto&) { s[1].end = s[1].start; },
         "Drag across the width of the part at each section."},
        {"tip outside", [](auto&, auto&, auto& o) { o.tip = QPointF(200, -1); }, "Invalid tip position or depth."},
        {"65 reliefs", [](auto&, auto&, auto& o) { o.reliefs.assign(65, {QPointF(200, 120), 5, 5, 1}); },
         "Use up to 64 relief areas on one part."},
        {"relief radius", [](auto&, auto&, auto& o) { o.reliefs = {{QPointF(200, 120), 0.05, 5, 1}}; },
         "Invalid relief centre, radius or height."},
        {"too dense", [](auto&, auto& s, auto& o) { o.profile = 1; o.ridges = 32; s = strip(3); s.resize(3);
             // 3 + 253 widths make 256, the most the count rule allows, and the last lies at y =
             // 281.8, still inside the photo. The refusal therefore comes from the size of the
             // mesh and not from an earlier rule.
             for (int i = 0; i < 253; ++i) s.push_back(width(150, 181 + 0.4 * i, 250, 181 + 0.4 * i)); },
         "Reduce the number of widths or ridges for this mesh."},
        {"width along the part", [](auto&, auto& s, auto&) { s = {width(150, 100, 250, 100), width(260, 100, 360, 100)}; },
         "Draw widths across the part and keep both edges in order."},
        {"edges cross", [](auto&, auto& s, auto&) { s = {width(150, 100, 250, 100), width(150, 140, 250, 140),
             width(150, 180, 250, 180), width(260, 150, 360, 150)}; },
         "The two drawn edges cross. Reverse or reposition that width."},
    };
    for (const Refusal& each : cases) {
        // Frame, widths and options are built anew for each case, so one change cannot carry over
        // into the next.
        ruvo::FormFrame frame = frontFrame();
        std::vector<FormSection> sections = strip(2);
        FormOptions options = profile(ruvo::formRounded);
        each.change(frame, sections, options);
        // Accepted cases carry an empty message, which is what refusal() returns when nothing is
        // thrown, so both kinds share this comparison.
        EXPECT_EQ(refusal([&] { ruvo::buildPhotoFormMesh(frame, sections, options, false); }), each.message)
            << each.what;
    }
}

} // namespace
