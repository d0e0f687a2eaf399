/*
 * Drives computeSurfaceOperation mostly through a table of bad requests, each pairing an operation
 * with inputs, option changes and the exact bilingual message expected. One parameterised test
 * walks the table by row index, builds the inputs, runs the operation and then confirms that the
 * input shapes were left as they were. Small helpers make shapes that are awkward on purpose, such
 * as a holed face, a half cylinder and a box without its lid. Separate tests at the end cover
 * Inspect, shapeOrCompound, an unknown operation value and the name lookup.
 */
#include "surface_fixtures.h"
#include "tests/support/error_text.h"
#include "surfaces/operations/surface_operation.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Plane.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace ruvo;
using namespace surfaces_test;
using varno_test::errorOf;

namespace {

// One refused request. A row should break a single rule, because only one message is compared and
// an earlier check could otherwise answer first.
struct Refusal {
    // Becomes the suffix of the generated test name, so it must be unique and use only letters,
    // digits and underscores.
    const char* name;
    SurfaceOperation operation;
    // A factory rather than ready shapes, so geometry is built inside the running test and not
    // while the table is being filled.
    std::function<std::vector<TopoDS_Shape>()> inputs;
    // Edits a default-constructed SurfaceOptions, so a row mentions only the settings that differ
    // from the defaults.
    std::function<void(SurfaceOptions&)> options;
    // Compared in full, both languages and punctuation included; rewording a message in the
    // operation code means changing it here too.
    const char* message;
};

// For rows whose refusal comes from the inputs alone, with the default options left untouched.
auto none = [](SurfaceOptions&) {};

TopoDS_Face faceWithHole()
{
    BRepBuilderAPI_MakeFace maker(rectangleFace(100, 100));
    TopoDS_Wire hole = circleWire(10, 0, gp_Pnt(50, 50, 0));
    // An inner wire has to run opposite to the outer one, so that the material lies outside the
    // circle and it bounds a hole.
    hole.Reverse();
    maker.Add(hole);
    return maker.Face();
}

// Gives a curved face that covers half a turn, used where an operation treats non-planar or
// periodic surfaces differently from flat ones.
TopoDS_Shape halfCylinderFace()
{
    // The angle of pi yields a solid half cylinder, which also has flat ends and a flat cut side.
    // The loop therefore tests the surface type instead of relying on face order.
    BRepPrimAPI_MakeCylinder cylinder(20, 50, M_PI);
    for (const TopoDS_Shape& face : faces(cylinder.Shape())) {
        if (BRepAdaptor_Surface(TopoDS::Face(face)).GetType() == GeomAbs_Cylinder)
            return face;
    }
    // Reached only if no cylindrical face is found; the caller then receives a null shape.
    return {};
}

TopoDS_Shape openBox()
{
    std::vector<TopoDS_Shape> sides;
    for (const TopoDS_Shape& face : faces(box(100, 100, 100))) {
        // A face is dropped only when both its lowest and highest z are 100 within 1e-9. An
        // upright wall also reaches 100 at the top, but its lower bound is 0, so it stays.
        if (std::abs(shapeBounds(face).min.z - 100.0) > 1e-9 || std::abs(shapeBounds(face).max.z - 100.0) > 1e-9)
            sides.push_back(face);
    }
    return compound(sides);
}

// Fits a B-spline to the points in the order given. The curve is open when the first and last
// points differ, as they do in the rows that use it.
TopoDS_Edge spline(std::initializer_list<gp_Pnt> points)
{
    TColgp_Array1OfPnt array(1, static_cast<int>(points.size()));
    // The OCCT array was declared from 1 to the point count, so filling starts at 1.
    int i = 1;
    for (const gp_Pnt& p : points)
        array(i++) = p;
    return BRepBuilderAPI_MakeEdge(GeomAPI_PointsToBSpline(array).Curve()).Edge();
}

// The table is a function-local static, built on first use, so the suite setup, the name generator
// and the test body share the same rows and one index means the same row in all three. Corner rows
// depend on point order: in CornersBowTie the sides (0,0)–(10,10) and (10,0)–(0,10) cross at
// (5,5), although the same four points taken around the perimeter would form a square.
const std::vector<Refusal>& refusals()
{
    // The distance rows show that "non-zero" also means usable: 1e-8 is treated as zero, and
    // infinity and NaN get the same message. A plain comparison with 0.0 would let these three
    // through. Extend is stricter and refuses negative values as well.
    static const std::vector<Refusal> table = {
        {"InspectEmpty", SurfaceOperation::Inspect, [] { return std::vector<TopoDS_Shape>{}; }, none,
         "請先選取幾何 / Select geometry first"},
        {"NullInput", SurfaceOperation::Fill, [] { return std::vector<TopoDS_Shape>{TopoDS_Shape()}; }, none,
         "選取內容無有效幾何 / A selected item has no geometry"},
        {"OffsetZero", SurfaceOperation::Offset, [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10)}; },
         [](SurfaceOptions& o) { o.distance = 0.0; }, "距離需要非零毫米值 / Enter a non-zero distance in mm"},
        {"OffsetTiny", SurfaceOperation::Offset, [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10)}; },
         [](SurfaceOptions& o) { o.distance = 1e-8; }, "距離需要非零毫米值 / Enter a non-zero distance in mm"},
        {"OffsetInfinite", SurfaceOperation::Offset, [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10)}; },
         [](SurfaceOptions& o) { o.distance = std::numeric_limits<double>::infinity(); },
         "距離需要非零毫米值 / Enter a non-zero distance in mm"},
        {"OffsetNaN", SurfaceOperation::Offset, [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10)}; },
         [](SurfaceOptions& o) { o.distance = std::nan(""); }, "距離需要非零毫米值 / Enter a non-zero distance in mm"},
        {"ExtendNegative", SurfaceOperation::Extend, [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10)}; },
         [](SurfaceOptions& o) { o.distance = -5.0; }, "延伸距離需要正數 / Enter a positive extension distance"},
        {"ThickenTwo", SurfaceOperation::Thicken,
         [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10), rectangleFace(10, 10, 5)}; }, none,
         "請選一個面或殼 / Select one face or shell"},
        {"ThickenSolid", SurfaceOperation::Thicken, [] { return std::vector<TopoDS_Shape>{box(10, 10, 10)}; }, none,
         "請選面或殼 / Select a face or shell"},
        {"JoinThree", SurfaceOperation::Join,
         [] {
             // Each line is open and valid by itself, so the count of three is the only thing
             // wrong.
             return std::vector<TopoDS_Shape>{line({0, 0, 0}, {1, 0, 0}), line({2, 0, 0}, {3, 0, 0}),
                                              line({4, 0, 0}, {5, 0, 0})};
         },
         none, "請選兩條開放曲線 / Select two open curves"},
        {"JoinClosedCircle", SurfaceOperation::Join,
         [] { return std::vector<TopoDS_Shape>{circleEdge(10, 0), line({20, 0, 0}, {30, 0, 0})}; }, none,
         "接合需要開放曲線 / Joining requires open curves"},
        {"JoinTwoEdgeWire", SurfaceOperation::Join,
         [] {
             // There are two inputs and both are open, but the first is an L-shaped wire made of
             // two edges. Being open is therefore not enough for Join, which refuses this wire.
             return std::vector<TopoDS_Shape>{polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false),
                                              line({5, 0, 0}, {6, 0, 0})};
         },
         none, "請揀兩條非退化開放曲線 / Select two non-degenerate open curves"},
        {"ProjectOne", SurfaceOperation::Project, [] { return std::vector<TopoDS_Shape>{circleEdge(5, 10)}; }, none,
         "先選曲線，再選投影目標 / Select the curve, then the target"},
        {"ProjectAutomatic", SurfaceOperation::Project,
         [] { return std::vector<TopoDS_Shape>{circleEdge(5, 10), rectangleFace(50, 50)}; },
         [](SurfaceOptions& o) { o.direction = -1; },
         "先選曲線，再選目標曲面同投影方向 / Select a curve, a target surface and a projection axis"},
        {"ProjectNormalOfCylinder", SurfaceOperation::Project,
         [] { return std::vector<TopoDS_Shape>{circleEdge(5, 10), halfCylinderFace()}; },
         [](SurfaceOptions& o) { o.direction = 3; },
         "曲面請選 X、Y 或 Z 軸投影 / Choose X, Y or Z for a non-planar target"},
        {"ToNurbsTwo", SurfaceOperation::ToNurbs, [] { return std::vector<TopoDS_Shape>{box(1, 1, 1), box(2, 2, 2)}; },
         none, "請揀一件曲面或實體 / Select one face, shell or solid"},
        {"ToNurbsEdge", SurfaceOperation::ToNurbs, [] { return std::vector<TopoDS_Shape>{line({0, 0, 0}, {1, 0, 0})}; },
         none, "請選曲面或實體 / Select a face, shell or solid"},
        {"LoftOne", SurfaceOperation::Loft, [] { return std::vector<TopoDS_Shape>{circleWire(10, 0)}; }, none,
         "最少需要兩個依序排列嘅截面 / Select at least two ordered profiles"},
        {"SolidLoftOpenSecond", SurfaceOperation::Loft,
         [] {
             // The first profile is closed and only the second is open, so checking just the first
             // section would miss it. The solid option is what makes closure necessary.
             return std::vector<TopoDS_Shape>{circleWire(10, 0),
                                              spline({{-10, 0, 20}, {0, 8, 20}, {10, 0, 20}})};
         },
         [](SurfaceOptions& o) { o.solid = true; }, "實體放樣需要閉合截面 / Solid loft requires closed profiles"},
        {"LoftFaceWithHole", SurfaceOperation::Loft,
         [] { return std::vector<TopoDS_Shape>{faceWithHole(), rectangleFace(100, 100, 50)}; }, none,
         "請揀一個截面輪廓；有孔嘅掃掠可用沿路掃掠 / Select one section contour; use Follow Me for a swept profile "
         "with holes"},
        {"SweepOne", SurfaceOperation::Sweep, [] { return std::vector<TopoDS_Shape>{line({0, 0, 0}, {0, 0, 100})}; },
         none, "先選軌道，再選截面 / Select a rail first, then profiles"},
        {"SolidSweepOpenProfile", SurfaceOperation::Sweep,
         [] {
             // The first shape is the rail and the second the profile. An open rail is normal; the
             // open 10 mm line used as the profile is what a solid sweep cannot accept.
             return std::vector<TopoDS_Shape>{line({0, 0, 0}, {0, 0, 100}), line({0, 0, 0}, {10, 0, 0})};
         },
         [](SurfaceOptions& o) { o.solid = true; }, "實體掃掠需要閉合截面 / Solid sweep requires closed profiles"},
        {"TwoRailOne", SurfaceOperation::TwoRail, [] { return std::vector<TopoDS_Shape>{line({0, 0, 0}, {100, 0, 0})}; },
         none, "揀兩條開放路線，可加一個自訂截面 / Select two open rails and optionally a profile"},
        {"TwoRailClosed", SurfaceOperation::TwoRail,
         [] { return std::vector<TopoDS_Shape>{circleEdge(10, 0), line({0, 50, 0}, {100, 50, 0})}; }, none,
         "雙軌掃掠需要開放曲線 / Two-rail guides and profile must be open"},
        {"TwoRailGap", SurfaceOperation::TwoRail,
         [] {
             BRep_Builder builder;
             // The first rail arrives as a compound of two edges with a break from x = 50 to x =
             // 50.5. That half millimetre must be refused, not bridged silently.
             return std::vector<TopoDS_Shape>{
                 compound({line({0, 0, 0}, {50, 0, 0}), line({50.5, 0, 0}, {100, 0, 0})}),
                 line({0, 50, 0}, {100, 50, 0})};
         },
         none, "Path edges must form one continuous unbranched wire"},
        {"TwoRailSameStart", SurfaceOperation::TwoRail,
         [] { return std::vector<TopoDS_Shape>{line({0, 0, 0}, {100, 0, 0}), line({0, 0, 0}, {100, 50, 0})}; }, none,
         "兩條路線起點需要分開 / The rails need distinct starting points"},
        {"TwoRailMeetAtEnds", SurfaceOperation::TwoRail,
         [] { return std::vector<TopoDS_Shape>{line({0, 0, 0}, {100, 0, 0}), line({0, 50, 0}, {100, 0, 0})}; }, none,
         "雙軌嘅兩側需要有距離 / The guides must have a non-zero width at both ends"},
        {"TwoRailProfileMisses", SurfaceOperation::TwoRail,
         [] {
             // The profile starts exactly on the first rail but ends at y = 50.001, while the
             // second rail starts at y = 50. A miss of 0.001 mm already counts as not touching.
             return std::vector<TopoDS_Shape>{line({0, 0, 0}, {100, 0, 0}), line({0, 50, 0}, {100, 50, 0}),
                                              line({0, 0, 0}, {0, 50.001, 0})};
         },
         none,
         "自訂截面兩端要接實兩條路線；亦可只揀兩條路線 / Snap the profile to both rail ends, or use two rails alone"},
        {"FillGap", SurfaceOperation::Fill,
         [] {
             // Four edges trace a square, but the last stops at y = 0.5 instead of returning to
             // the origin, which leaves a 0.5 mm opening. Every other corner meets exactly.
             return std::vector<TopoDS_Shape>{line({0, 0, 0}, {100, 0, 0}), line({100, 0, 0}, {100, 100, 0}),
                                              line({100, 100, 0}, {0, 100, 0}), line({0, 100, 0}, {0, 0.5, 0})};
         },
         none, "輪廓未收口。畫線時開啟端點吸附，再接實每個交位 / Close the outline with endpoint snapping"},
        {"FillNothing", SurfaceOperation::Fill, [] { return std::vector<TopoDS_Shape>{BRepBuilderAPI_MakeVertex(gp_Pnt()).Shape()}; },
         none, "請點圍住嗰塊面嘅線 / Select the curves around the area"},
        {"CornersTwo", SurfaceOperation::CornerPatch, [] { return std::vector<TopoDS_Shape>{}; },
         [](SurfaceOptions& o) { o.corners = {{0, 0, 0}, {1, 0, 0}}; }, "請揀三或四個角點 / Pick three or four corners"},
        {"CornersDuplicate", SurfaceOperation::CornerPatch, [] { return std::vector<TopoDS_Shape>{}; },
         [](SurfaceOptions& o) { o.corners = {{0, 0, 0}, {1e-8, 0, 0}, {0, 10, 0}}; },
         "角點重複，請揀另一點 / Pick distinct corners"},
        {"CornersCollinear", SurfaceOperation::CornerPatch, [] { return std::vector<TopoDS_Shape>{}; },
         [](SurfaceOptions& o) { o.corners = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}; },
         "角點需要圍出一塊面 / The corners cannot all be collinear"},
        {"CornersBowTie", SurfaceOperation::CornerPatch, [] { return std::vector<TopoDS_Shape>{}; },
         [](SurfaceOptions& o) { o.corners = {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}; },
         "角點次序令邊線交叉，請沿外圍逐點揀 / Pick consecutive corners around the perimeter"},
        {"CornersNaN", SurfaceOperation::CornerPatch, [] { return std::vector<TopoDS_Shape>{}; },
         [](SurfaceOptions& o) { o.corners = {{0, 0, 0}, {std::nan(""), 0, 0}, {0, 10, 0}}; },
         "角點座標無效 / A corner has invalid coordinates"},
        {"SplitWithoutCutter", SurfaceOperation::Split, [] { return std::vector<TopoDS_Shape>{box(100, 100, 100)}; },
         none, "先揀目標，再揀切割線或平面 / Select the target, then a cutter"},
        {"SplitPlaneMisses", SurfaceOperation::Split, [] { return std::vector<TopoDS_Shape>{box(100, 100, 100)}; },
         [](SurfaceOptions& o) { o.cutPlane = std::pair{Vec3{0, 0, 150}, Vec3{0, 0, 1}}; },
         "切割平面冇穿過實體，請調整位置或角度 / The plane missed the solid. Adjust the position or angle."},
        {"SplitTwoSolids", SurfaceOperation::Split,
         [] { return std::vector<TopoDS_Shape>{compound({box(10, 10, 10), box(10, 10, 10, gp_Pnt(50, 0, 0))})}; },
         [](SurfaceOptions& o) { o.cutPlane = std::pair{Vec3{0, 0, 5}, Vec3{0, 0, 1}}; },
         "一次切一件實體 / Split one solid at a time"},
        {"SplitSolidWithLooseEdge", SurfaceOperation::Split,
         [] { return std::vector<TopoDS_Shape>{compound({box(10, 10, 10), line({50, 0, 0}, {60, 0, 0})})}; },
         [](SurfaceOptions& o) { o.cutPlane = std::pair{Vec3{0, 0, 5}, Vec3{0, 0, 1}}; },
         "請揀一件獨立實體 / Select a standalone solid without loose geometry"},
        {"TrimRegionMissing", SurfaceOperation::Trim, [] { return std::vector<TopoDS_Shape>{box(100, 100, 100)}; },
         [](SurfaceOptions& o) {
             // A cut at half height gives the box two pieces, so region 3 matches nothing whether
             // pieces are counted from 0 or from 1. The cut itself succeeds, which leaves the
             // region number as the cause.
             o.cutPlane = std::pair{Vec3{0, 0, 50}, Vec3{0, 0, 1}};
             o.region = 3;
         },
         "指定嘅保留部分不存在 / The requested piece does not exist"},
        {"SplitShell", SurfaceOperation::Split, [] { return std::vector<TopoDS_Shape>{openBox()}; },
         [](SurfaceOptions& o) { o.cutPlane = std::pair{Vec3{0, 0, 50}, Vec3{0, 0, 1}}; },
         "請選單一個面 / Select a single face"},
        {"TrimFaceWithLooseEdge", SurfaceOperation::Trim,
         [] { return std::vector<TopoDS_Shape>{compound({rectangleFace(100, 100), line({0, 0, 50}, {10, 0, 50})})}; },
         [](SurfaceOptions& o) { o.cutPlane = std::pair{Vec3{50, 0, 0}, Vec3{1, 0, 0}}; },
         "請分開獨立線同點，再裁切曲面 / Separate loose edges and vertices before trimming the surface"},
        {"CutterAlongView", SurfaceOperation::Split,
         [] { return std::vector<TopoDS_Shape>{box(100, 100, 100), line({50, 50, -10}, {50, 50, 110})}; }, none,
         "切割線同視線平行；請轉一轉模型，或改用一個圓形輪廓 / Orbit the model or use a planar outline"},
        {"CutterNotPlanar", SurfaceOperation::Split,
         [] {
             // The four points do not share a plane, so the fitted curve cannot define a flat cut
             // through the box.
             return std::vector<TopoDS_Shape>{box(100, 100, 100),
                                              spline({{-10, 0, 0}, {50, 50, 50}, {110, 0, 20}, {120, 120, 90}})};
         },
         none, "切開實體需要直線或平面輪廓，例如一個圓 / Cut a solid with a straight line or a planar outline"},
        {"TrimOnCoincidentFace", SurfaceOperation::Trim, [] { return std::vector<TopoDS_Shape>{openBox()}; },
         [](SurfaceOptions& o) { o.cutPlane = std::pair{Vec3{0, 0, 0}, Vec3{0, 0, 1}}; },
         "切割面同原有面重疊，請稍移切割位置 / Shift the cutter off the coincident surface"},
        {"ZeroCutNormal", SurfaceOperation::Split, [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10)}; },
         [](SurfaceOptions& o) { o.cutPlane = std::pair{Vec3{0, 0, 0}, Vec3{0, 0, 0}}; },
         "幾何運算失敗 / Geometry operation failed · gp_Dir() - input vector has zero norm"},
        {"ExtendFaceWithHole", SurfaceOperation::Extend, [] { return std::vector<TopoDS_Shape>{faceWithHole()}; },
         none, "延伸需要無孔嘅四邊參數面 / Extend requires a four-sided unperforated patch"},
        {"ExtendTriangle", SurfaceOperation::Extend,
         [] { return std::vector<TopoDS_Shape>{BRepBuilderAPI_MakeFace(polygon({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}})).Face()}; },
         none, "延伸需要無孔嘅四邊參數面 / Extend requires a four-sided unperforated patch"},
        {"ExtendAroundCylinder", SurfaceOperation::Extend, [] { return std::vector<TopoDS_Shape>{halfCylinderFace()}; },
         [](SurfaceOptions& o) { o.side = 0; }, "週期方向無法延伸；可改用另一邊 / Choose a non-periodic direction"},
        {"ExtendSideFour", SurfaceOperation::Extend, [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10)}; },
         [](SurfaceOptions& o) { o.side = 4; }, "週期方向無法延伸；可改用另一邊 / Choose a non-periodic direction"},
        {"ExtendTrapezoid", SurfaceOperation::Extend,
         [] {
             // Four sides and no hole, so this gets past the rule that stops the triangle and the
             // holed face. The sides slope from x = 0 to 20 and from 100 to 80, so they do not
             // follow the plane's parameter lines.
             return std::vector<TopoDS_Shape>{
                 BRepBuilderAPI_MakeFace(polygon({{0, 0, 0}, {100, 0, 0}, {80, 50, 0}, {20, 50, 0}})).Face()};
         },
         none, "延伸需要沿參數方向嘅矩形邊界 / Extend requires a rectangular UV boundary"},
        {"ExtrudeLineWithoutNormal", SurfaceOperation::Extrude,
         [] { return std::vector<TopoDS_Shape>{line({0, 0, 0}, {100, 0, 0})}; }, none,
         "輪廓冇可用嘅平面法線，請揀軸向或輸入 XYZ / Use an axis or XYZ for a profile without a plane normal"},
        {"ExtrudeZeroVector", SurfaceOperation::Extrude, [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10)}; },
         [](SurfaceOptions& o) { o.extrudeDirection = Vec3{0, 0, 0}; },
         "擠出距離唔可以係零 / The extrusion distance cannot be zero"},
        {"ExtrudeNaNVector", SurfaceOperation::Extrude, [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10)}; },
         [](SurfaceOptions& o) { o.extrudeDirection = Vec3{0, std::nan(""), 1}; },
         "擠出向量無效 / Enter a valid extrusion vector"},
        {"ExtrudeSolidInPlane", SurfaceOperation::Extrude,
         [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10)}; },
         [](SurfaceOptions& o) {
             // The vector is finite and 10 mm long, so the zero and NaN rules let it pass. It lies
             // in the plane of the flat profile, though, and sweeping along it would enclose no
             // volume.
             o.solid = true;
             o.extrudeDirection = Vec3{10, 0, 0};
         },
         "擠出方向要離開輪廓平面 / Extrude out of the profile plane to make a solid"},
        {"ExtrudeFaceAndSolid", SurfaceOperation::Extrude,
         [] { return std::vector<TopoDS_Shape>{box(10, 10, 10)}; }, none,
         "請揀曲線或單一個面 / Choose a curve or a single face"},
        {"ExtrudeFaceAmongCurves", SurfaceOperation::Extrude,
         [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10), line({0, 0, 0}, {0, 0, 10})}; }, none,
         "可以揀一個面，或者一組相連嘅邊 / Choose one face or a connected set of edges"},
        {"ExtrudeSolidOpenWire", SurfaceOperation::Extrude,
         [] { return std::vector<TopoDS_Shape>{polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false)}; },
         [](SurfaceOptions& o) { o.solid = true; },
         "封成實體需要收口嘅平面輪廓 / To make a solid, choose a closed planar profile"},
        {"SewSolid", SurfaceOperation::Sew, [] { return std::vector<TopoDS_Shape>{box(10, 10, 10)}; }, none,
         "縫合／封口需選面或殼 / Select faces or shells for sewing or capping"},
        {"SewEdges", SurfaceOperation::Sew, [] { return std::vector<TopoDS_Shape>{line({0, 0, 0}, {1, 0, 0})}; }, none,
         "縫合／封口需選面或殼 / Select faces or shells for sewing or capping"},
        {"SewApart", SurfaceOperation::Sew,
         [] { return std::vector<TopoDS_Shape>{rectangleFace(10, 10), rectangleFace(10, 10, 50)}; }, none,
         "曲面仍然分開，請對齊要接合嘅邊界 / Surface edges do not meet to form one connected shell"},
        {"CapCurvedOpening", SurfaceOperation::Cap,
         [] {
             // A saddle-shaped rim cannot take a planar cap.
             TopoDS_Wire rim = polygon({{0, 0, 0}, {100, 0, 10}, {100, 100, 0}, {0, 100, 10}});
             // Sweeping a closed wire gives walls without ends, so the tube has two openings. Both
             // have corners alternating by 10 mm in height, which leaves no flat opening to cap.
             return std::vector<TopoDS_Shape>{BRepPrimAPI_MakePrism(rim, gp_Vec(0, 0, 50)).Shape()};
         },
         none, "封口需要平面開口；可先用補面再縫合 / A cap must be planar; fill and sew curved openings first"},
        {"CapHalfCylinder", SurfaceOperation::Cap, [] { return std::vector<TopoDS_Shape>{halfCylinderFace()}; }, none,
         "封口需要平面開口；可先用補面再縫合 / A cap must be planar; fill and sew curved openings first"},
    };
    return table;
}

// Carries just the row index; the row is looked up through refusals() where it is needed.
class SurfaceRefusal : public ::testing::TestWithParam<size_t> {};

TEST_P(SurfaceRefusal, GivesItsMessageAndLeavesTheInputs)
{
    const Refusal& refusal = refusals()[GetParam()];
    // Copies of a TopoDS_Shape share the same underlying geometry, so a const vector does not stop
    // an operation from altering its inputs. That is why their state is recorded before the call
    // and compared afterwards.
    const std::vector<TopoDS_Shape> inputs = refusal.inputs();
    std::vector<std::string> before;
    for (const TopoDS_Shape& input : inputs)
        before.push_back(snapshot(input));
    // Starts from defaults for each row, so no setting leaks from one case to the next.
    SurfaceOptions options;
    refusal.options(options);
    // Passed so that operations able to report through this pointer have somewhere to write. Its
    // value is not checked, and other tests here pass nullptr.
    int regions = -1;
    // Errors raised inside the geometry kernel count as refusals too: ZeroCutNormal expects the
    // general failure text followed by the kernel's own wording about a zero-norm vector.
    EXPECT_EQ(errorOf([&] {
                  computeSurfaceOperation(refusal.operation, inputs, options, &regions, Message_ProgressRange());
              }),
              refusal.message);
    // Runs even when the message was wrong, because EXPECT_EQ does not end the test. One run can
    // thus show both a bad message and a changed input, with the index of the shape concerned.
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(snapshot(inputs[i]), before[i]) << "input " << i << " changed";
}

// The range excludes its upper end and follows the table size, so a new row becomes a test without
// further edits. The generator takes the row's name, which makes a failing case readable in the
// output.
INSTANTIATE_TEST_SUITE_P(Table, SurfaceRefusal, ::testing::Range<size_t>(0, refusals().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return refusals()[info.param].name; });

TEST(SurfaceDispatcher, InspectReturnsItsInputsWithoutChecking)
{
    const TopoDS_Shape single = rectangleFace(10, 10);
    // IsEqual requires the same underlying shape, location and orientation, so a single input must
    // come back as itself and not as a rebuilt copy or inside a compound.
    EXPECT_TRUE(computeSurfaceOperation(SurfaceOperation::Inspect, {single}, {}, nullptr, {}).IsEqual(single));
    // A degenerate face is not valid, yet Inspect hands it back.
    const TopoDS_Shape bad = BRepBuilderAPI_MakeFace(gp_Pln(), 0, 0, 0, 10).Shape();
    // Two inputs are returned in one compound, and the count of 2 shows that the degenerate face
    // was not filtered out. An empty selection is still refused, as the InspectEmpty row shows.
    const TopoDS_Shape both = computeSurfaceOperation(SurfaceOperation::Inspect, {single, bad}, {}, nullptr, {});
    EXPECT_EQ(both.ShapeType(), TopAbs_COMPOUND);
    EXPECT_EQ(count(both, TopAbs_FACE), 2);
}

TEST(SurfaceDispatcher, ShapeOrCompoundKeepsOneShapeAndRefusesNone)
{
    // Reversed on purpose: a result that lost the orientation would still satisfy IsSame but fails
    // IsEqual.
    const TopoDS_Shape face = rectangleFace(5, 5).Reversed();
    EXPECT_TRUE(shapeOrCompound({face}).IsEqual(face));
    EXPECT_EQ(errorOf([] { shapeOrCompound({}); }), "沒有結果幾何 / The operation returned no geometry");
}

TEST(SurfaceDispatcher, UnknownOperationFailsValidation)
{
    // The input face is valid, so the refusal does not come from the input checks. An unrecognised
    // value gets the same text as a result that fails validation, and a caller cannot tell the two
    // apart by message.
    EXPECT_EQ(errorOf([] {
                  computeSurfaceOperation(static_cast<SurfaceOperation>(42), {rectangleFace(1, 1)}, {}, nullptr, {});
              }),
              "結果未通過幾何檢查；請檢查輪廓、方向及距離 / Result failed geometry validation; check profiles, "
              "direction and distance");
}

TEST(SurfaceDispatcher, NamesRoundTrip)
{
    // The text names cover only part of the enumeration. CornerPatch gives an empty string, and
    // "extrude" is not recognised although Extrude is a working operation in the table above. Code
    // that stores or reads operations by name must handle both outcomes.
    EXPECT_EQ(surfaceOperationName(SurfaceOperation::TwoRail), "two_rail");
    EXPECT_EQ(surfaceOperationName(SurfaceOperation::CornerPatch), "");
    EXPECT_EQ(surfaceOperationFromName("to_nurbs"), SurfaceOperation::ToNurbs);
    EXPECT_FALSE(surfaceOperationFromName("extrude"));
}

} // namespace
