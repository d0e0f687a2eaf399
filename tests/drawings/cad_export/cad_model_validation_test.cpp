/*
 * Tests the two checks a CadModel offers around an export. validate looks at one model alone and
 * throws at the first problem in a fixed order; compareReadBack is called on the expected model
 * with the one read back, validates the latter, and then compares view, counts, bounds, types,
 * layers and dimensions. Both tables start from the same valid model and change it case by case,
 * so an error can be traced to that change.
 */
#include "drawings/cad_export/cad_model.h"

#include "tests/support/error_text.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ruvo;
using varno_test::errorOf;

namespace {

const std::string noGeometry = "DWG 匯出失敗：沒有成功輸出任何可見 CAD 幾何，請檢查模型及投影設定。";

// A valid model of one visible item inside (-100, -50)-(100, 50), opening on
// a view of height 100 and aspect 2 centred at the origin.
CadModel exportable()
{
    // The opening view is 100 high and 100 * 2 = 200 wide, exactly the size of the bounds, so even
    // a small growth of the bounds tests the view margin. The three LINE entities match the
    // exported count.
    CadModel m;
    m.includePoint({-100, -50});
    m.includePoint({100, 50});
    m.visibleGeometryCount = 1;
    m.exportedEntityCount = 3;
    m.openingView = {QPointF(0, 0), 100, 2, true};
    m.layerVisibility = {{"0", true}, {"MODEL", true}};
    m.entityTypes = {{"LINE", 3}};
    m.dimensionMeasurements = {100, 50};
    m.dimensionAngles = {90};
    return m;
}

} // namespace

// Missing bounds and a visible count of zero give the same message. With both wrong units and an
// unsupported entity, the units are reported. Conversion errors are joined with "; " and
// unsupported types with ", ", repeats included.
TEST(CadModelValidation, RefusesInItsOrder)
{
    struct Case {
        const char* name;
        std::function<void(CadModel&)> change;
        std::string error;
    } cases[] = {
        {"valid", [](CadModel&) {}, ""},
        {"no bounds", [](CadModel& m) { m.boundsValid = false; }, noGeometry},
        {"no visible item", [](CadModel& m) { m.visibleGeometryCount = 0; }, noGeometry},
        {"units before unsupported",
         [](CadModel& m) {
             m.units = 6;
             m.unsupportedGeometry = {"MTEXT"};
         },
         "CAD units must be millimetres"},
        {"conversion errors", [](CadModel& m) { m.conversionErrors = {"A", "B"}; }, "A; B"},
        {"unsupported", [](CadModel& m) { m.unsupportedGeometry = {"MTEXT", "MTEXT"}; },
         "Unsupported CAD entities: MTEXT, MTEXT"},
        {"paper space", [](CadModel& m) { m.paperSpaceCount = 1; }, "Unexpected Paper Space content"},
    };
    for (const Case& c : cases) {
        CadModel m = exportable();
        c.change(m);
        EXPECT_EQ(errorOf([&] { m.validate(); }), c.error) << c.name;
    }
}

// The margin around the view lets bounds stick out by 0.01 but not by 0.03, and the bounds
// themselves may differ by 0.015 but not by 0.025. Lengths are paired after sorting: 50.0005 is
// held against 50 and 99.9995 against 100, each 0.0005 off and accepted, while 0.002 off is
// refused. An extra layer in the file is accepted, even a hidden one.
TEST(CadModelValidation, ComparesTheReadBackWithinItsTolerances)
{
    struct Case {
        const char* name;
        std::function<void(CadModel&)> changeReadBack;
        std::string error;
    } cases[] = {
        {"same", [](CadModel&) {}, ""},
        {"read-back invalid", [](CadModel& m) { m.paperSpaceCount = 2; }, "Unexpected Paper Space content"},
        {"no view", [](CadModel& m) { m.openingView.present = false; }, "CAD opening viewport is missing/invalid"},
        {"flat view", [](CadModel& m) { m.openingView.height = 0; }, "CAD opening viewport is missing/invalid"},
        {"within the margin",
         [](CadModel& m) { m.drawingBounds = QRectF(-100.01, -50.01, 200.02, 100.02); }, ""},
        {"past the margin",
         [](CadModel& m) { m.drawingBounds.setLeft(-100.03); }, "CAD geometry lies outside the opening viewport"},
        {"entity count", [](CadModel& m) { m.exportedEntityCount = 4; }, "CAD read-back entity count mismatch"},
        {"visible count", [](CadModel& m) { m.visibleGeometryCount = 2; }, "CAD read-back entity count mismatch"},
        {"bounds 0.015 wider", [](CadModel& m) { m.drawingBounds.setRight(100.015); }, ""},
        {"bounds 0.025 wider",
         [](CadModel& m) {
             // The taller view makes room for the wider bounds. Without it the view check, which
             // runs earlier, could answer first and the bounds comparison would not be reached.
             m.openingView.height = 200;
             m.drawingBounds.setRight(100.025);
         },
         "CAD read-back geometry bounds mismatch"},
        {"types", [](CadModel& m) { m.entityTypes = {{"LINE", 2}, {"TEXT", 1}}; },
         "CAD read-back entity types mismatch"},
        {"extra layer", [](CadModel& m) { m.layerVisibility["EXTRA"] = false; }, ""},
        {"hidden layer", [](CadModel& m) { m.layerVisibility["MODEL"] = false; },
         "CAD read-back missing/hidden layer: MODEL"},
        {"missing layer", [](CadModel& m) { m.layerVisibility.remove("0"); }, "CAD read-back missing/hidden layer: 0"},
        {"sorted pairing", [](CadModel& m) { m.dimensionMeasurements = {50.0005, 99.9995}; }, ""},
        {"dimension lost", [](CadModel& m) { m.dimensionMeasurements = {100}; }, "CAD dimensions lost"},
        {"dimension off", [](CadModel& m) { m.dimensionMeasurements = {100, 50.002}; },
         "CAD read-back dimension mismatch"},
        {"angle lost", [](CadModel& m) { m.dimensionAngles.clear(); }, "CAD angular dimensions lost"},
        {"angle off", [](CadModel& m) { m.dimensionAngles = {90.002}; }, "CAD angular measurement mismatch"},
    };
    // Both models are built anew for each case, so no change carries over to the next.
    for (const Case& c : cases) {
        const CadModel expected = exportable();
        CadModel readBack = exportable();
        c.changeReadBack(readBack);
        EXPECT_EQ(errorOf([&] { expected.compareReadBack(readBack); }), c.error) << c.name;
    }

    // An expected layer that is hidden passes when the file shows it.
    CadModel expected = exportable();
    // The comparison works in one direction: a layer must not be hidden in the file if it was
    // expected to be visible, but the reverse passes.
    expected.layerVisibility["MODEL"] = false;
    EXPECT_EQ(errorOf([&] { expected.compareReadBack(exportable()); }), "");
    // A drawing without dimensions must not be reported as having lost them.
    CadModel bare = exportable();
    bare.dimensionMeasurements.clear();
    bare.dimensionAngles.clear();
    EXPECT_EQ(errorOf([&] { bare.compareReadBack(bare); }), "");
}

// The bounds of one vertical or horizontal line have no area; they must still
// count as inside the opening view, or such a drawing could never be exported.
TEST(CadModelValidation, StraightLineBoundsFitTheOpeningView)
{
    // A vertical line, a horizontal line and a single point in the corner of the view, all lying
    // on or inside its edges.
    for (const QRectF& bounds : {QRectF(0, -50, 0, 100), QRectF(-100, 0, 200, 0), QRectF(-100, -50, 0, 0)}) {
        CadModel m = exportable();
        m.drawingBounds = bounds;
        EXPECT_EQ(errorOf([&] { m.compareReadBack(m); }), "") << bounds.width() << " x " << bounds.height();
    }
    CadModel outside = exportable();
    outside.drawingBounds = QRectF(100.03, -10, 0, 20);
    EXPECT_EQ(errorOf([&] { outside.compareReadBack(outside); }), "CAD geometry lies outside the opening viewport");
}
