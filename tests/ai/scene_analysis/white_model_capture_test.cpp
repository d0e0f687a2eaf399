// Sections follow the spatial layout; a capture numbers its parts, lists
// their faces and lays out its image by the number of thumbnails.
#include "ai/scene_analysis/white_model_capture.h"
#include "tests/ai/scene_analysis/scene_analysis_support.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QSet>

using namespace scene_analysis_test;
using ruvo::SelectionItem;

TEST(Sections, ThirtyObjectsAlongXSplitIntoTwoHalvesLowerFirst)
{
    const ruvo::ProjectData project = boxes(30);
    // Thirty objects exceed the budget of 24, and the split is into even halves of 15 rather than
    // a full section of 24 and a rest of 6.
    const auto sections = ruvo::ai_scene::sectionsForItems(whole(project), boundsOf(project), 24);
    ASSERT_EQ(sections.size(), 2u);
    ASSERT_EQ(sections[0].size(), 15u);
    ASSERT_EQ(sections[1].size(), 15u);
    // Dropping the "b" leaves the index, which grows with x, so the first section must hold b0 to
    // b14.
    for (const SelectionItem& item : sections[0])
        EXPECT_LT(item.objectId.mid(1).toInt(), 15) << item.objectId.toStdString();

    std::vector<SelectionItem> faces;
    // Twenty-five items are more than 24, but they all belong to one object. The budget counts
    // objects, so they stay in one section and in their order.
    for (int f = 1; f <= 25; ++f)
        faces.push_back({QStringLiteral("b0"), 1, f});
    const auto one = ruvo::ai_scene::sectionsForItems(faces, boundsOf(project), 24);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], faces);
    // A budget of one object forces the halving on until each of the 30 boxes stands alone.
    EXPECT_EQ(ruvo::ai_scene::sectionsForItems(whole(project), boundsOf(project), 1).size(), 30u);
}

TEST(Sections, ASectionOverTheBudgetIsSplitInPlaceIntoHalves)
{
    const ruvo::ProjectData project = boxes(8);
    std::vector<SelectionItem> items = whole(project);
    // A face item of b1 beside its whole item: the first section then has six items but five
    // objects.
    items.push_back({QStringLiteral("b1"), 1, 3});
    // Sections b0, b1 (twice), b2, b3, b4 | b5, b6 | b7.
    std::vector<std::vector<SelectionItem>> sections{
        {items.begin(), items.begin() + 5}, {items[5], items[6]}, {items[7]}};
    sections[0].push_back(items[8]);
    ruvo::ai_scene::splitSection(sections, 0, boundsOf(project));
    // Half of five, rounded down, gives a limit of two objects per piece. Two pieces could hold
    // just four, so three are needed, and with the two later sections that makes five.
    ASSERT_EQ(sections.size(), 5u) << "five objects become pieces of at most two";
    for (std::size_t i = 0; i < 3; ++i) {
        QSet<QString> ids;
        for (const SelectionItem& item : sections[i])
            ids.insert(item.objectId);
        EXPECT_LE(ids.size(), 2) << i;
    }
    EXPECT_EQ(sections[3], (std::vector<SelectionItem>{items[5], items[6]})) << "later sections move back";
    std::size_t carried = 0;
    for (std::size_t i = 0; i < 3; ++i)
        carried += sections[i].size();
    // Five whole items and the one face item of b1 must all survive the split, with none lost or
    // doubled.
    EXPECT_EQ(carried, 6u) << "every item, the face item with its object";

    std::vector<std::vector<SelectionItem>> three{{items[0], items[1], items[2]}};
    // Half of three rounds down to one, so each object gets its own piece.
    ruvo::ai_scene::splitSection(three, 0, boundsOf(project));
    EXPECT_EQ(three.size(), 3u) << "three objects become pieces of one";
}

TEST(WhiteModelCapture, PartsListTheirFacesAndTheImageHoldsARowPerEightThumbnails)
{
    ruvo::ProjectData project = boxes(9);
    // Makes Box 0 the parent of the ninth box, whose part must then report the parent's name as
    // its group.
    project.objects[8].parentId = project.objects[0].id;
    std::atomic<bool> cancel{false};
    std::vector<SelectionItem> items = whole(project);
    // Puts b1 in scope through face 2 alone, so its part may not be assigned as a whole and lists
    // no other face.
    items[1] = {QStringLiteral("b1"), 1, 2};
    ruvo::CameraPose camera;
    camera.yaw = 30;
    camera.pitch = 25;
    camera.fieldOfView = 42;
    const ruvo::ai_scene::WhiteModelCapture capture
        = ruvo::ai_scene::captureWhiteModel(project, items, QString(), camera, 0, cancel, true);
    ASSERT_EQ(capture.parts.size(), 9u);
    // Eight thumbnails fit in a row, so the ninth opens a second one: 476 + 2 × 118 = 712 pixels
    // high.
    EXPECT_EQ(capture.image.size(), QSize(1280, 476 + 2 * 118));
    EXPECT_EQ(capture.partData.size(), 9);
    const ruvo::ai_scene::CapturePart& first = capture.parts[0];
    EXPECT_TRUE(first.wholeAllowed);
    EXPECT_EQ(first.faces.size(), 6u);
    for (const auto& face : first.faces) {
        // Each side of the cube is 100 × 100 = 10000 square millimetres, and its outward direction
        // must have unit length.
        EXPECT_NEAR(face.area, 10000, 1e-6);
        EXPECT_NEAR(ruvo::length(face.outward), 1.0, 1e-9);
    }
    const ruvo::ai_scene::CapturePart& second = capture.parts[1];
    EXPECT_FALSE(second.wholeAllowed);
    ASSERT_EQ(second.faces.size(), 1u) << "only its chosen face";
    EXPECT_EQ(second.faces[0].face, 2);
    const QJsonObject row = capture.partData[0].toObject();
    EXPECT_EQ(row[QStringLiteral("geometry")].toString(), QStringLiteral("rectangular"));
    EXPECT_EQ(row[QStringLiteral("dimensionsMm")].toArray(), (QJsonArray{100.0, 100.0, 100.0}));
    EXPECT_EQ(row[QStringLiteral("centre")].toArray(), (QJsonArray{50.0, 50.0, 50.0}));
    EXPECT_EQ(capture.parts[8].group, QStringLiteral("Box 0"));

    // An empty selection throws instead of returning an empty capture, so callers must be ready to
    // catch it.
    EXPECT_THROW(ruvo::ai_scene::captureWhiteModel(project, {}, QString(), camera, 0, cancel, false), std::runtime_error);
}

TEST(WhiteModelCapture, AMeshListsNoFacesAndAStripReportsItsLengthAndHeading)
{
    ruvo::ProjectData project;
    ruvo::Entity mesh = observation_test::meshEntity(observation_test::boxMesh({0, 0, 0}, {300, 200, 100}), "Lamp");
    mesh.id = QStringLiteral("mesh");
    // A strip 1200 long along its own y, turned 30 degrees about z.
    ruvo::Entity strip = observation_test::boxSolid(QStringLiteral("Strip"), {1000, 0, 2500}, 40, 1200, 20);
    strip.id = QStringLiteral("strip");
    strip.rotation = {0, 0, 30};
    project.objects = {mesh, strip};
    std::atomic<bool> cancel{false};
    const ruvo::ai_scene::WhiteModelCapture capture
        = ruvo::ai_scene::captureWhiteModel(project, whole(project), QString(), {}, 1, cancel, false);
    ASSERT_EQ(capture.parts.size(), 2u);
    EXPECT_TRUE(capture.parts[0].faces.empty());
    EXPECT_EQ(capture.partData[0].toObject()[QStringLiteral("geometry")].toString(), QStringLiteral("mesh"));
    // The length is measured along the strip's own axis. Its upright bounding box after the turn
    // would be about 635 by 1059, which gives neither 1200 nor 40.
    EXPECT_NEAR(capture.parts[1].horizontalLength, 1200, 1e-6);
    EXPECT_NEAR(capture.parts[1].crossLength, 40, 1e-6);
    // The heading is counted from the x axis: the strip's long y axis stands at 90 degrees, and
    // the turn of 30 brings it to 120.
    EXPECT_NEAR(capture.parts[1].heading, 120, 1e-6);
}
