/*
 * Turns sets of triangles into drawing hatches and checks which painted area survives where other
 * triangles lie over it. A Scene collects paint groups and triangles, builds a box tree over the
 * triangles and passes all three to paintedFaceHatches; area and hatchOf then read the document it
 * fills. Triangle planes and the tree are also tested alone, and the last test goes from model
 * boxes through generateDrawing. In the triangle inputs a larger third coordinate is nearer the
 * viewer.
 */
#include "drawings/generation/projected_triangles.h"

#include "drawings/generation/drawing_generation.h"
#include "generation_support.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace generation_test;

namespace {

struct Scene {
    std::vector<ProjectedTriangle> triangles;
    std::vector<PaintGroup> groups;

    // Returns the index that add expects as g. The layer is the source plus "_COLOR", and an empty
    // color makes a group that can hide others but gives no hatch.
    int group(const char* source, const char* color)
    {
        groups.push_back({source, QString::fromLatin1(source) + "_COLOR", color, {}});
        return int(groups.size()) - 1;
    }
    void add(ProjectedPoint a, ProjectedPoint b, ProjectedPoint c, int g) { addProjectedTriangle(triangles, a, b, c, g); }

    // The box tree is built from the triangles as they stand now, so they must all be added before
    // this call.
    DrawingDocument paint(bool paintMode = true)
    {
        DrawingDocument d;
        paintedFaceHatches(triangles, groups, buildBoxTree(triangles), d, paintMode, 0);
        return d;
    }
};

// Takes the size of a loop whichever way it winds. Loops that overlapped would be counted twice,
// so the expected areas also catch parts drawn more than once.
double area(const DrawingHatch& hatch)
{
    double total = 0.0;
    for (const auto& loop : hatch.boundaries)
        total += std::abs(shoelaceSum(QPolygonF(loop.begin(), loop.end()))) / 2;
    return total;
}

// Returns the first hatch of that source, or null if there is none. The pointer leads into d, so d
// must outlive it.
const DrawingHatch* hatchOf(const DrawingDocument& d, const char* source)
{
    for (const DrawingHatch& h : d.hatches)
        if (h.source == source)
            return &h;
    return nullptr;
}

} // namespace

TEST(ProjectedTriangles, PlanesAndEdgeOnTriangles)
{
    std::vector<ProjectedTriangle> triangles;
    addProjectedTriangle(triangles, {0, 0, 0}, {1, 0, 0}, {2, 0, 5}, 0); // edge-on
    EXPECT_TRUE(triangles.empty());
    // The corners fix depth = a*x + b*y + c. Along x the depth rises from 1 to 21 over 10, so a is
    // 2; along y it falls to -9, so b is -1; c is the depth 1 at the origin.
    addProjectedTriangle(triangles, {0, 0, 1}, {10, 0, 21}, {0, 10, -9}, 3);
    ASSERT_EQ(triangles.size(), 1u);
    const ProjectedTriangle& t = triangles[0];
    EXPECT_NEAR(t.a, 2, 1e-12);
    EXPECT_NEAR(t.b, -1, 1e-12);
    EXPECT_NEAR(t.c, 1, 1e-12);
    EXPECT_EQ(t.paintGroup, 3);
    EXPECT_EQ(t.bounds, QRectF(0, 0, 10, 10));
}

TEST(ProjectedTriangles, BoxTreeFindsOverlapsOnly)
{
    const TriangleBoxTree empty = buildBoxTree({});
    EXPECT_TRUE(empty.nodes.empty());
    std::vector<int> stack;
    int visits = 0;
    queryBoxTree(empty, QRectF(-1e9, -1e9, 2e9, 2e9), stack, [&](int) { return ++visits, true; });
    EXPECT_EQ(visits, 0);

    std::vector<ProjectedTriangle> triangles;
    for (int i = 0; i < 20; ++i)
        addProjectedTriangle(triangles, {10.0 * i, 0, 0}, {10.0 * i + 10, 0, 0}, {10.0 * i, 10, 0}, 0);
    const TriangleBoxTree tree = buildBoxTree(triangles);
    // A binary tree with one triangle per leaf has 2n - 1 nodes, so 20 triangles give 39. Node 0
    // is the root and spans the row.
    EXPECT_EQ(tree.nodes.size(), 39u);
    EXPECT_EQ(tree.nodes[0].bounds, QRectF(0, 0, 200, 10));
    for (const TriangleBoxTree::Node& node : tree.nodes)
        EXPECT_EQ(node.item >= 0, node.left < 0 && node.right < 0);

    // Rectangles that only touch do not overlap.
    std::vector<int> found;
    queryBoxTree(tree, QRectF(35, 2, 20, 2), stack, [&](int i) { return found.push_back(i), true; });
    // The order of hits depends on the shape of the tree, so they are sorted first. The range 35
    // to 55 in x cuts the boxes 30-40, 40-50 and 50-60.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int>{3, 4, 5}));
    found.clear();
    // Box 3 ends at x = 40 and box 5 starts at x = 50, exactly the edges of this rectangle, so
    // neither is reported.
    queryBoxTree(tree, QRectF(40, 2, 10, 2), stack, [&](int i) { return found.push_back(i), true; });
    EXPECT_EQ(found, std::vector<int>{4});
    found.clear();
    queryBoxTree(tree, QRectF(0, 10, 200, 5), stack, [&](int i) { return found.push_back(i), true; });
    EXPECT_TRUE(found.empty());
    // A caller may stop early.
    visits = 0;
    // The third visit returns false and ends the search, although all 20 boxes overlap the
    // rectangle.
    queryBoxTree(tree, QRectF(0, 0, 200, 10), stack, [&](int) { return ++visits < 3; });
    EXPECT_EQ(visits, 3);
}

TEST(ProjectedTriangles, PaintedPartsLeftVisible)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> build;
        double visibleArea; // of the painted group "p"; 0: no hatch
    };
    const Case cases[] = {
        {"alone", [](Scene& s) { s.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, s.group("p", "#ff0000")); }, 50},
        {"partly behind an unpainted one",
         [](Scene& s) {
             s.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, s.group("p", "#ff0000"));
             // The nearer triangle takes 5 * 5 / 2 = 12.5 from the painted area of 50 and leaves
             // 37.5.
             s.add({0, 0, 1}, {5, 0, 1}, {0, 5, 1}, s.group("front", ""));
         },
         37.5},
        {"covered entirely",
         [](Scene& s) {
             s.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, s.group("p", "#ff0000"));
             s.add({-1, -1, 1}, {30, -1, 1}, {-1, 30, 1}, s.group("front", ""));
         },
         0},
        {"in front of another", 
         [](Scene& s) {
             s.add({0, 0, 2}, {10, 0, 2}, {0, 10, 2}, s.group("p", "#ff0000"));
             s.add({-1, -1, 1}, {30, -1, 1}, {-1, 30, 1}, s.group("behind", ""));
         },
         50},
        {"sharing a side with a nearer one",
         [](Scene& s) {
             s.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, s.group("p", "#ff0000"));
             s.add({10, 0, 1}, {10, 10, 1}, {0, 10, 1}, s.group("front", ""));
         },
         50},
        {"pierced: hidden only where the other is nearer",
         [](Scene& s) {
             s.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, s.group("p", "#ff0000"));
             // The tilted plane is nearer where x - 5 > 0, which hides the corner between (5,0),
             // (10,0) and (5,5): 50 - 12.5 = 37.5.
             s.add({-100, -100, -105}, {100, -100, 95}, {0, 100, -5}, s.group("tilted", "")); // depth x - 5
         },
         37.5},
        {"coplanar, earlier keeps the overlap",
         [](Scene& s) {
             // At equal depth the order of adding decides: the triangle added first keeps the
             // shared area of 12.5.
             s.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, s.group("p", "#ff0000"));
             s.add({0, 0, 0}, {5, 0, 0}, {0, 5, 0}, s.group("later", "#00ff00"));
         },
         50},
        {"coplanar, later loses it",
         [](Scene& s) {
             s.add({0, 0, 0}, {5, 0, 0}, {0, 5, 0}, s.group("earlier", "#00ff00"));
             s.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, s.group("p", "#ff0000"));
         },
         37.5},
        {"a sliver", [](Scene& s) { s.add({0, 0, 0}, {1, 0, 0}, {0, 1e-7, 0}, s.group("p", "#ff0000")); }, 0},
        {"unpainted", [](Scene& s) { s.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, s.group("p", "")); }, 0},
    };
    for (const Case& c : cases) {
        Scene scene;
        c.build(scene);
        const DrawingDocument d = scene.paint();
        const DrawingHatch* hatch = hatchOf(d, "p");
        // Zero is a marker for no hatch at all, not for a hatch without area. The sliver, with an
        // area of 5e-8, belongs here too.
        if (c.visibleArea == 0) {
            EXPECT_EQ(hatch, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(hatch, nullptr) << c.name;
        EXPECT_NEAR(area(*hatch), c.visibleArea, 1e-9) << c.name;
        EXPECT_EQ(hatch->layer, "p_COLOR") << c.name;
        EXPECT_EQ(hatch->color, "#ff0000") << c.name;
        for (const DrawingHatch& h : d.hatches)
            EXPECT_FALSE(h.color.isEmpty()) << c.name; // unpainted groups never give a hatch
    }
}

TEST(ProjectedTriangles, OneHatchPerGroupAndTheWarning)
{
    Scene scene;
    const int face = scene.group("p", "#ff0000");
    scene.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, face);
    scene.add({10, 0, 0}, {10, 10, 0}, {0, 10, 0}, face);
    const DrawingDocument painted = scene.paint(true);
    ASSERT_EQ(painted.hatches.size(), 1u);
    EXPECT_EQ(painted.hatches[0].boundaries.size(), 2); // one loop per visible triangle, not merged
    EXPECT_EQ(painted.hatches[0].boundaries[0].size(), 3u);
    EXPECT_EQ(painted.warnings.size(), 1);
    EXPECT_TRUE(painted.warnings[0].startsWith(QString::fromUtf8("已上色的面以可編輯 SOLID HATCH 輸出")));

    Scene meshMode;
    meshMode.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, meshMode.group("p", "#ff0000"));
    EXPECT_TRUE(meshMode.paint(false).warnings.isEmpty());
    Scene nothing;
    nothing.add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, nothing.group("p", ""));
    EXPECT_TRUE(nothing.paint(true).warnings.isEmpty());
}

TEST(ProjectedTriangles, PaintedFacesOfAnExactDrawing)
{
    ProjectData p = project();
    Entity painted = box("painted", 100, 50, 20);
    painted.color = QColor(255, 0, 0);
    Entity plain = box("plain", 30, 30, 60, {20, 10, 0}); // stands through the painted top
    p.objects = {painted, plain};
    DrawingView v = view(p, DrawingTop);
    v.faceColors = true;
    const DrawingDocument d = generateDrawing(p, v);
    ASSERT_EQ(d.hatches.size(), 1u);
    const DrawingHatch& top = d.hatches[0];
    EXPECT_EQ(top.source, "painted");
    EXPECT_EQ(top.layer, "MODEL_COLOR");
    EXPECT_EQ(top.color, "#ff0000");
    // The 30 by 30 footprint of the plain box lies wholly within the 100 by 50 top, so 5000 - 900
    // = 4100 stays visible.
    EXPECT_NEAR(area(top), 100 * 50 - 30 * 30, 1e-6);
    EXPECT_TRUE(d.warnings.contains(QString::fromUtf8(
        "已上色的面以可編輯 SOLID HATCH 輸出；預設顯示底色不出圖。曲面填色邊界容差 0.05 mm，外輪廓仍使用精確 CAD 曲線。")));

    // One face coloured by its own entry, seen from the front: only that face.
    p.objects[0].color = QColor(196, 173, 139);
    v = view(p, DrawingFront);
    v.faceColors = true;
    int facesSeen = 0;
    for (int face = 1; face <= 6; ++face) {
        // The assignment replaces the entry of the round before, so one face is coloured at a
        // time. Counting in facesSeen avoids fixing which number the front face has.
        p.objects[0].faceColors = {{face, QColor(0, 0, 255)}};
        const DrawingDocument front = generateDrawing(p, v);
        for (const DrawingHatch& h : front.hatches)
            EXPECT_EQ(h.color, "#0000ff");
        // The front face (y = 0) is the only one of the six seen face-on.
        if (!front.hatches.empty()) {
            ++facesSeen;
            EXPECT_NEAR(area(front.hatches[0]), 100 * 20, 1e-6) << face;
        }
    }
    EXPECT_EQ(facesSeen, 1);

    v.faceColors = false;
    EXPECT_TRUE(generateDrawing(p, v).hatches.empty());
}
