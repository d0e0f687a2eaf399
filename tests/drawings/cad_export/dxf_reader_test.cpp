/*
 * Checks how readDxfModel turns DXF bytes into a CadModel and which message it fails with. The
 * tests start from a valid Database, change one part, serialise it and compare either the
 * resulting counts, bounds, measurements and visibility or the text of the error. They cover the
 * tag stream, layers, inserted blocks and the separate entity kinds. The last ones aim at block
 * nesting, where both the depth and the total amount of expansion are limited.
 */
#include "drawings/cad_export/dxf_reader.h"

#include "dxf_fixture.h"
#include "tests/support/error_text.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cad_test;
using ruvo::CadModel;
using ruvo::readDxfModel;
using varno_test::errorOf;

namespace {

// Gives the message of a failed read, or an empty string when the database reads without error.
// The model itself is dropped.
std::string readError(const Database& db)
{
    return errorOf([&] { readDxfModel(db.bytes()); });
}

// A yScale of 0 means the same scale as in x. Groups 41 and 42 are written with 17 digits because
// a scale of 1 + 1e-10 would otherwise be rounded to 1 and the near-uniform case would test
// nothing. The handle is fixed, so several inserts in one database share it, which the reader
// accepts.
Tags insertEntity(const QString& blockName, const QString& layer, QPointF at, double scale = 1, double rotation = 0,
                  double yScale = 0)
{
    return {{0, "INSERT"}, {5, "1AA"}, {330, "1F"}, {8, layer}, {2, blockName},
            {10, QString::number(at.x())}, {20, QString::number(at.y())}, {30, "0"},
            {41, QString::number(scale, 'g', 17)}, {42, QString::number(yScale ? yScale : scale, 'g', 17)},
            {43, QString::number(scale)}, {50, QString::number(rotation)}};
}

// Points p13, p14 and p15 go to the groups of the same numbers, with y in 23, 24 and 25. Without a
// stored value group 42 is left out and the reader has to rely on the points alone. The entity
// names block *D1, so the database needs dimensionBlock to be readable.
Tags dimension(int type, QPointF p13, QPointF p14, QPointF p15, std::optional<double> stored, double rotation = 0)
{
    Tags t = {{0, "DIMENSION"}, {5, "1B0"}, {330, "1F"}, {8, "MODEL"}, {2, "*D1"}, {10, "0"}, {20, "0"},
              {70, QString::number(type)}, {50, QString::number(rotation)},
              {13, QString::number(p13.x())}, {23, QString::number(p13.y())},
              {14, QString::number(p14.x())}, {24, QString::number(p14.y())},
              {15, QString::number(p15.x())}, {25, QString::number(p15.y())}};
    if (stored)
        t.push_back({42, QString::number(*stored, 'g', 17)});
    return t;
}

// The graphics that dimension() refers to by name. Its line is owned by the block, handle 1C0, and
// not by model space.
const Tags dimensionBlock = block("*D1", "1C0", lineEntity("1C1", "MODEL", {0, 0}, {1, 0}, "1C0"));

} // namespace

TEST(DxfReader, ReadsTheTagStreamLeniently)
{
    Database db;
    db.entities = lineEntity("100", "MODEL", {0, 0}, {10, 5});
    const QByteArray plain = db.bytes();
    const CadModel model = readDxfModel(plain);
    EXPECT_EQ(model.units, 4);
    EXPECT_EQ(model.exportedEntityCount, 1);
    EXPECT_EQ(model.entityTypes.value("LINE"), 1);
    EXPECT_EQ(model.visibleGeometryCount, 1);
    EXPECT_EQ(model.drawingBounds, QRectF(0, 0, 10, 5));
    EXPECT_EQ(model.openingView, (ruvo::CadOpeningView{QPointF(0, 0), 100, 2, true}));
    EXPECT_EQ(model.layerVisibility, (QMap<QString, bool>{{"0", true}, {"MODEL", true}}));

    // Windows line ends and blank lines after the end must give the same model as the plain file.
    QByteArray crlf = plain;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(readDxfModel(crlf + "\r\n \n\n"), model);
    QByteArray indented = plain;
    // The search text also matches values of 10, such as the line's end x, so padded numbers have
    // to parse as well as padded group codes.
    indented.replace("\n10\n", "\n 10 \n");
    EXPECT_EQ(readDxfModel(indented), model);

    // Each input breaks one rule of the stream. Codes and values alternate line by line, so three
    // lines, or one extra line at the end, leave a code without its value. The bad number puts a
    // letter O in the end x of the line, which turns 10 into 1O.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string error;
    } cases[] = {
        {"three lines", "0\nSECTION\n2\n", "Truncated CAD tag stream"},
        {"empty", "", "Truncated CAD tag stream"},
        {"odd", plain + "0\n", "Truncated CAD tag stream"},
        {"letters", QByteArray(plain).replace("\n10\n", "\nten\n"), "Invalid CAD group code"},
        {"first tag not 0", "9\n$INSUNITS\n" + plain, "Missing CAD section"},
        {"no EOF", plain.left(plain.lastIndexOf("0\nEOF")), "CAD file has no EOF"},
        {"no entities", QByteArray(plain).replace("ENTITIES", "ENTITIEZ"), "No CAD ENTITIES section"},
        {"bad number", QByteArray(plain).replace("\n11\n10\n", "\n11\n1O\n"), "Invalid DXF number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { readDxfModel(c.bytes); }), c.error) << c.name;

    // The file without $INSUNITS still reads; its units come out as 0.
    Database noUnits = db;
    noUnits.header = {{9, "$ACADVER"}, {1, "AC1027"}};
    EXPECT_EQ(readDxfModel(noUnits.bytes()).units, 0);
}

TEST(DxfReader, LayerFlagsColoursAndPaperSpace)
{
    Database db;
    // Four ways to state visibility: flag 1 hides a layer, and so do a negative colour and colour
    // 0, while a missing colour leaves it visible.
    db.layers = db.layers + layerRecord("50", "FROZEN", 1, 7) + layerRecord("51", "OFF", 0, -7)
        + layerRecord("52", "ZERO", 0, 0) + layerRecord("53", "PLAIN", 0, std::nullopt);
    // Two of the three entities belong to paper space: both have owner 1E, and one carries group
    // 67 while the other names a layout in group 410. They are counted apart and do not enter
    // exportedEntityCount.
    db.entities = lineEntity("100", "MODEL", {0, 0}, {1, 1})
        + Tags{{0, "LINE"}, {5, "101"}, {330, "1E"}, {8, "MODEL"}, {67, "1"}, {10, "0"}, {11, "1"}}
        + Tags{{0, "TEXT"}, {5, "102"}, {330, "1E"}, {8, "MODEL"}, {410, "Layout1"}, {40, "2"}, {1, "x"}};
    const CadModel model = readDxfModel(db.bytes());
    // The fallback passed to value() is the opposite of the expected result, so a layer missing
    // from the map fails the check too.
    EXPECT_EQ(model.layerVisibility.value("FROZEN", true), false);
    EXPECT_EQ(model.layerVisibility.value("OFF", true), false);
    EXPECT_EQ(model.layerVisibility.value("ZERO", true), false);
    EXPECT_EQ(model.layerVisibility.value("PLAIN", false), true);
    EXPECT_EQ(model.paperSpaceCount, 2);
    EXPECT_EQ(model.exportedEntityCount, 1);

    Database bad = db;
    // No entity uses this layer; the name alone makes the file unreadable.
    bad.layers = bad.layers + layerRecord("54", "A/B", 0, 7);
    EXPECT_EQ(readError(bad), "Invalid CAD layer name: A/B");
    Database undefined;
    // MTEXT is a kind the reader merely lists as unsupported, yet its layer still has to exist.
    undefined.entities = {{0, "MTEXT"}, {5, "100"}, {330, "1F"}, {8, "NOWHERE"}};
    EXPECT_EQ(readError(undefined), "Undefined CAD layer: NOWHERE");
}

TEST(DxfReader, BlocksTakeTheTransformAndLayerOfTheirInsert)
{
    Database db;
    db.layers = db.layers + layerRecord("50", "A", 0, -1);
    db.blocks = block("B", "60", lineEntity("61", "0", {0, 0}, {10, 0}, "60"));

    // Scaling by 2 turns the line from (0,0) to (10,0) into one of length 20, the quarter turn
    // points it along y, and the insertion point moves it to run from (100,0) to (100,20). The
    // bounds therefore have no width.
    db.entities = insertEntity("B", "MODEL", {100, 0}, 2, 90);
    CadModel model = readDxfModel(db.bytes());
    // The insert counts as one entity of type INSERT. The line inside it counts as visible
    // geometry, but not as a further entity.
    EXPECT_EQ(model.exportedEntityCount, 1);
    EXPECT_EQ(model.entityTypes, (QMap<QString, int>{{"INSERT", 1}}));
    EXPECT_EQ(model.visibleGeometryCount, 1);
    EXPECT_NEAR(model.drawingBounds.left(), 100, 1e-9);
    EXPECT_NEAR(model.drawingBounds.right(), 100, 1e-9);
    EXPECT_NEAR(model.drawingBounds.top(), 0, 1e-9);
    EXPECT_NEAR(model.drawingBounds.bottom(), 20, 1e-9);

    // Layer "0" inside the block takes the insert's hidden layer A.
    db.entities = insertEntity("B", "A", {0, 0});
    model = readDxfModel(db.bytes());
    EXPECT_EQ(model.conversionErrors, QStringList{"Invisible entity/layer: A"});
    EXPECT_EQ(model.visibleGeometryCount, 0);
    // When the insert is on layer "0" too, the line stays on that layer, which is visible.
    db.entities = insertEntity("B", "0", {0, 0});
    EXPECT_EQ(readDxfModel(db.bytes()).visibleGeometryCount, 1);

    // The scale cases bracket the tolerance for uniform scaling: a difference of 1e-10 passes and
    // one of 0.001 does not.
    struct Case {
        const char* name;
        Tags entities;
        std::string error;
    } cases[] = {
        {"scales 1e-10 apart", insertEntity("B", "MODEL", {0, 0}, 1, 0, 1 + 1e-10), ""},
        {"scales 0.001 apart", insertEntity("B", "MODEL", {0, 0}, 1, 0, 1.001), "Unsupported non-uniform block scale"},
        {"no such block", insertEntity("C", "MODEL", {0, 0}), "Missing CAD block reference"},
        {"negative scale", insertEntity("B", "MODEL", {0, 0}, -1), "Invalid CAD block transform"},
    };
    for (const Case& c : cases) {
        db.entities = c.entities;
        EXPECT_EQ(readError(db), c.error) << c.name;
    }

    // A chain of 16 nested blocks below model space reads; a 17th level fails,
    // and so does a block that inserts itself.
    for (int levels : {16, 17}) {
        Database chain;
        chain.blocks = block("L0", "70", lineEntity("71", "MODEL", {0, 0}, {1, 0}, "70"));
        // Each block from L1 up inserts the one before it, and L0 holds the line. With 16 levels
        // the blocks are L0 to L15 and model space inserts L15. Block handles run 82, 84, 86 and
        // so on in hexadecimal.
        for (int i = 1; i < levels; ++i)
            chain.blocks = chain.blocks
                + block(QString("L%1").arg(i), QString::number(0x80 + 2 * i, 16),
                        insertEntity(QString("L%1").arg(i - 1), "MODEL", {0, 0}));
        chain.entities = insertEntity(QString("L%1").arg(levels - 1), "MODEL", {0, 0});
        EXPECT_EQ(readError(chain), levels == 16 ? "" : "Cyclic/deep CAD block") << levels;
    }
    Database cyclic;
    cyclic.blocks = block("S", "70", insertEntity("S", "MODEL", {0, 0}));
    cyclic.entities = insertEntity("S", "MODEL", {0, 0});
    EXPECT_EQ(readError(cyclic), "Cyclic/deep CAD block");
}

TEST(DxfReader, DimensionsTextsHatchesPolylinesAndOthers)
{
    const Tags line = lineEntity("100", "MODEL", {0, 0}, {10, 0});
    // The low three bits of the dimension type choose the kind, and 32 is a flag above them: 32 is
    // rotated, 33 aligned, 37 angular. For points (10,5) and (40,9) the rotated kind gives 40 - 10
    // = 30 along x, and 9 - 5 = 4 when turned by 90 degrees. The aligned one gives the distance
    // from (0,0) to (3,4), which is 5. A stored value of 30.002 against a measured 30 is refused.
    struct Case {
        const char* name;
        Tags entities;
        // Empty when the file has to read. Several cases come in pairs around a limit: a hatch
        // with three points fails and one with four passes, and a polyline with bulges of 0 passes
        // while a bulge of 0.5 fails.
        std::string error;
        // Left empty where an error is expected, since there is no model to look at.
        std::function<void(const CadModel&)> check;
    } cases[] = {
        {"rotated, flags above bit 2", line + dimension(32, {10, 5}, {40, 9}, {0, 0}, std::nullopt), "",
         [](const CadModel& m) { EXPECT_EQ(m.dimensionMeasurements, std::vector<double>{30}); }},
        {"rotated 90", line + dimension(32, {10, 5}, {40, 9}, {0, 0}, 4.0, 90), "",
         [](const CadModel& m) { EXPECT_NEAR(m.dimensionMeasurements.at(0), 4, 1e-12); }},
        {"aligned", line + dimension(33, {0, 0}, {3, 4}, {0, 0}, 5.0), "",
         [](const CadModel& m) { EXPECT_EQ(m.dimensionMeasurements, std::vector<double>{5}); }},
        {"right angle", line + dimension(37, {10, 0}, {0, 10}, {0, 0}, 1.5707963267948966), "",
         [](const CadModel& m) {
             // Angles go to a list of their own and not among the lengths. The stored value is
             // pi/2 in radians, the model holds 90 degrees. The angle lies at p15, the origin,
             // between (10,0) and (0,10).
             EXPECT_TRUE(m.dimensionMeasurements.empty());
             ASSERT_EQ(m.dimensionAngles.size(), 1u);
             EXPECT_NEAR(m.dimensionAngles[0], 90, 1e-9);
         }},
        {"mismatch", line + dimension(32, {0, 0}, {30, 0}, {0, 0}, 30.002), "CAD dimension measurement mismatch", {}},
        {"text", line + Tags{{0, "TEXT"}, {5, "101"}, {330, "1F"}, {8, "MODEL"}, {40, "2.5"}, {1, "note"}}, "",
         [](const CadModel& m) {
             // Text counts as an entity but not as visible geometry; the 1 comes from the line.
             EXPECT_EQ(m.exportedEntityCount, 2);
             EXPECT_EQ(m.visibleGeometryCount, 1);
         }},
        {"empty text", line + Tags{{0, "TEXT"}, {5, "101"}, {330, "1F"}, {8, "MODEL"}, {40, "2.5"}},
         "Invisible CAD text", {}},
        {"flat text", line + Tags{{0, "TEXT"}, {5, "101"}, {330, "1F"}, {8, "MODEL"}, {40, "0"}, {1, "x"}},
         "Invisible CAD text", {}},
        {"hatch of three pairs",
         Tags{{0, "HATCH"}, {8, "MODEL"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "0"}},
         "Invalid hatch boundary", {}},
        {"hatch of four pairs",
         Tags{{0, "HATCH"}, {8, "MODEL"}, {10, "0"}, {20, "0"}, {10, "-5"}, {20, "1"}, {10, "2"}, {20, "7"},
              {10, "3"}, {20, "0"}},
         "",
         [](const CadModel& m) {
             // The x values run from -5 to 3 and the y values from 0 to 7, hence a width of 8 and
             // a height of 7.
             EXPECT_EQ(m.visibleGeometryCount, 1);
             EXPECT_EQ(m.drawingBounds, QRectF(-5, 0, 8, 7));
         }},
        {"polyline with flat bulges",
         Tags{{0, "LWPOLYLINE"}, {8, "MODEL"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, "0"}, {10, "4"}, {20, "3"},
              {42, "0"}},
         "", [](const CadModel& m) { EXPECT_EQ(m.drawingBounds, QRectF(0, 0, 4, 3)); }},
        {"polyline bulge",
         Tags{{0, "LWPOLYLINE"}, {8, "MODEL"}, {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "4"}, {20, "3"}},
         "Read-back polyline bulges require explicit arc support", {}},
        {"polyline vertices",
         Tags{{0, "LWPOLYLINE"}, {8, "MODEL"}, {10, "0"}, {20, "0"}, {10, "4"}}, "Invalid CAD vertices", {}},
        {"old polyline",
         Tags{{0, "POLYLINE"}, {8, "MODEL"}, {70, "1"}, {0, "VERTEX"}, {8, "MODEL"}, {10, "1"}, {20, "1"},
              {0, "VERTEX"}, {8, "MODEL"}, {10, "6"}, {20, "2"}, {0, "SEQEND"}, {8, "MODEL"}},
         "",
         [](const CadModel& m) {
             // The VERTEX and SEQEND records belong to their POLYLINE and are not entities of
             // their own. The bounds span x from 1 to 6 and y from 1 to 2.
             EXPECT_EQ(m.exportedEntityCount, 1);
             EXPECT_EQ(m.drawingBounds, QRectF(1, 1, 5, 1));
         }},
        {"two mtexts", line + Tags{{0, "MTEXT"}, {8, "MODEL"}, {0, "MTEXT"}, {8, "MODEL"}}, "",
         [](const CadModel& m) {
             // An unsupported kind does not stop the read. It is listed once for each entity, so
             // two of them give two equal names.
             EXPECT_EQ(m.exportedEntityCount, 3);
             EXPECT_EQ(m.entityTypes.value("MTEXT"), 2);
             EXPECT_EQ(m.unsupportedGeometry, (QStringList{"MTEXT", "MTEXT"}));
         }},
        {"off the plane", lineEntity("100", "MODEL", {0, 0}, {1, 0}) + Tags{{31, "0.5"}},
         "2D CAD geometry is outside the drawing plane", {}},
        {"turned extrusion", line + Tags{{0, "CIRCLE"}, {8, "MODEL"}, {40, "2"}, {230, "-1"}},
         "Unexpected CAD entity coordinate system", {}},
        {"zero circle", Tags{{0, "CIRCLE"}, {8, "MODEL"}, {40, "0"}}, "Invalid CAD radius", {}},
        {"invisible flag", line + Tags{{0, "TEXT"}, {8, "MODEL"}, {60, "1"}}, "",
         [](const CadModel& m) { EXPECT_EQ(m.conversionErrors, QStringList{"Invisible entity/layer: MODEL"}); }},
        {"bad sequence", Tags{{0, "SPLINE"}, {8, "MODEL"}, {40, "0"}, {40, ""}}, "Invalid DXF sequence", {}},
    };
    // A new database for each case keeps the changes of one from reaching the next. The dimension
    // block is added even where no dimension uses it.
    for (const Case& c : cases) {
        Database db;
        db.blocks = dimensionBlock;
        db.entities = c.entities;
        CadModel model;
        EXPECT_EQ(errorOf([&] { model = readDxfModel(db.bytes()); }), c.error) << c.name;
        if (c.check && c.error.empty()) {
            SCOPED_TRACE(c.name);
            c.check(model);
        }
    }

    // The same dimension with its stored value correct, but without the block it names.
    Database noGraphics;
    noGraphics.entities = line + dimension(32, {0, 0}, {30, 0}, {0, 0}, 30.0);
    EXPECT_EQ(readError(noGraphics), "Dimension has no graphics block");

    // Hidden entities are recorded and not looked at further.
    Database hidden;
    // Flag 1 freezes layer H. The insert and the dimension name missing blocks and the text has
    // height 0, each of which would be an error on a visible layer.
    hidden.layers = hidden.layers + layerRecord("50", "H", 1, 7);
    hidden.entities = line + insertEntity("NONE", "H", {0, 0})
        + Tags{{0, "TEXT"}, {8, "H"}, {40, "0"}, {0, "DIMENSION"}, {8, "H"}, {2, "*NONE"}};
    const CadModel model = readDxfModel(hidden.bytes());
    EXPECT_EQ(model.conversionErrors,
              QStringList(3, "Invisible entity/layer: H"));
    // Hidden entities still count, so the line and the three on H make four.
    EXPECT_EQ(model.exportedEntityCount, 4);
}

// Each level inserting the one below four times multiplies the work; a file of
// a few kilobytes must not keep the reader busy for hours.
TEST(DxfReader, MultiplyingBlockReferencesAreRefused)
{
    // Ten levels expand to 4^9 = 262144 lines, which is accepted. Sixteen would expand to 4^15,
    // more than a billion. A plain chain of 16 levels reads in the nesting test, so here the
    // refusal comes from the number of expansions and not from the depth.
    for (const auto& [levels, error] : {std::pair<int, std::string>{10, ""}, {16, "Cyclic/deep CAD block"}}) {
        Database nest;
        nest.blocks = block("L0", "70", lineEntity("71", "MODEL", {0, 0}, {1, 0}, "70"));
        for (int i = 1; i < levels; ++i) {
            Tags inserts;
            // The four inserts sit side by side at x = 0 to 3.
            for (int k = 0; k < 4; ++k)
                inserts = inserts + insertEntity(QString("L%1").arg(i - 1), "MODEL", {double(k), 0});
            nest.blocks = nest.blocks + block(QString("L%1").arg(i), QString::number(0x80 + 2 * i, 16), inserts);
        }
        nest.entities = insertEntity(QString("L%1").arg(levels - 1), "MODEL", {0, 0});
        CadModel model;
        EXPECT_EQ(errorOf([&] { model = readDxfModel(nest.bytes()); }), error) << levels;
        // 1 << 18 equals 4^9: four choices at each of the nine steps from L9 down to L0, each
        // ending in one line.
        if (error.empty())
            EXPECT_EQ(model.visibleGeometryCount, 1 << 18);
    }
}
