// Exported files read by programs no one here wrote: ezdxf (with its
// recover and audit) and GDAL's DXF driver through ogrinfo.
#include "drawings/cad_export/dxf_writer.h"

#include "cad_export_support.h"

#include <QTemporaryDir>

#include "qt_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ruvo;
using namespace cad_test;

namespace {

// Takes its argument by value, so the caller's vector keeps its order.
std::vector<double> sorted(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Collects one numeric property of the entities of a type, in ascending order, so that a test does
// not depend on the order in which the reader lists them. An empty layer matches entities on any
// layer. An entity without the key contributes 0 and still counts towards the size.
std::vector<double> numbersOf(const QJsonObject& read, const QString& type, const QString& layer,
                              const QString& key)
{
    std::vector<double> out;
    for (const QJsonValue& e : read.value("entities").toArray()) {
        const QJsonObject o = e.toObject();
        if (o.value("type") == type && (layer.isEmpty() || o.value("layer") == layer))
            out.push_back(o.value(key).toDouble());
    }
    return sorted(out);
}

// The size is asserted first because the loop indexes both vectors by the length of the first. A
// failed ASSERT leaves this helper only; the calling test goes on.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
}

} // namespace

TEST(DxfOutsideReaders, AKnownBoxComesBackWithItsEdgesLayersAndDimensions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("box.dxf");
    DxfWriter().write(path, boxDrawing());

    const QJsonObject read = readWithEzdxf(path);
    EXPECT_EQ(read.value("version"), "AC1027");
    EXPECT_EQ(read.value("units"), 4);
    // Both lists must be empty: a file that the reader had to repair fails here even if no error
    // remains.
    EXPECT_EQ(read.value("errors").toArray(), QJsonArray());
    EXPECT_EQ(read.value("fixes").toArray(), QJsonArray());
    // The four visible edges are two of 400 and two of 600. The repeats matter, because the
    // comparison covers the number of lines as well as their lengths.
    expectNear(numbersOf(read, "LINE", "VISIBLE", "length"), {400, 400, 600, 600});
    expectNear(numbersOf(read, "LINE", "VISIBLE_HIDDEN", "length"), {400});
    expectNear(numbersOf(read, "DIMENSION", "DIMENSIONS", "measurement"), {400, 600});
    const QJsonObject layers = read.value("layers").toObject();
    EXPECT_EQ(layers.value("VISIBLE").toObject().value("linetype"), "CONTINUOUS");
    EXPECT_EQ(layers.value("VISIBLE_HIDDEN").toObject().value("linetype"), "HIDDEN");
    EXPECT_EQ(layers.value("VISIBLE_HIDDEN").toObject().value("color"), 8);

    const QStringList ogr = ogrLayers(path);
    // The layers are compared in the order ogrinfo reports them, unlike in the next test, which
    // sorts them first.
    EXPECT_EQ(ogr, (QStringList{"VISIBLE", "VISIBLE_HIDDEN", "DIMENSIONS"}));
}

TEST(DxfOutsideReaders, EveryElementKindOpensWithoutRepair)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("all.dxf");
    DxfWriter().write(path, everyKindDrawing());

    const QJsonObject read = readWithEzdxf(path);
    EXPECT_EQ(read.value("errors").toArray(), QJsonArray());
    EXPECT_EQ(read.value("fixes").toArray(), QJsonArray());
    QStringList types;
    for (const QJsonValue& e : read.value("entities").toArray())
        types.append(e.toObject().value("type").toString());
    // Sorting and dropping repeats leaves one name per kind, so the comparison fails for a missing
    // kind as well as for an unexpected one.
    types.sort();
    types.removeDuplicates();
    EXPECT_EQ(types, (QStringList{"ARC", "CIRCLE", "DIMENSION", "ELLIPSE", "HATCH", "INSERT", "LINE", "LWPOLYLINE",
                                  "SPLINE", "TEXT"}));
    // The empty layer name takes in the dimensions of the whole drawing.
    expectNear(numbersOf(read, "DIMENSION", "", "measurement"), {40, 80, 90, 400, 600});
    bool note = false;
    // One matching entity is enough. The Chinese characters also show that text beyond ASCII
    // survives the export.
    for (const QJsonValue& e : read.value("entities").toArray())
        note |= e.toObject().value("text") == "抽屜 drawer";
    EXPECT_TRUE(note);

    QStringList ogr = ogrLayers(path);
    // Only the set of layers matters here, so the order from ogrinfo is removed.
    ogr.sort();
    EXPECT_EQ(ogr, (QStringList{"ANNOTATIONS", "CURVES", "DIMENSIONS", "ELECTRICAL_NEW", "SECTION_HATCH", "VISIBLE",
                                "VISIBLE_HIDDEN"}));
}

// Layer names that differ only by case reach the readers as two layers, the
// one that sorts later under its mapped name.
TEST(DxfOutsideReaders, LayersClashingByCaseStayApart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clash.dxf");
    DrawingDocument d;
    // Upper case sorts before lower case, so WALL keeps its name and Wall is the one that gets
    // mapped.
    d.curves.push_back(lineCurve({0, 0}, {100, 0}, "Wall"));
    d.curves.push_back(lineCurve({0, 10}, {100, 10}, "WALL"));
    const ExportReport report = DxfWriter().write(path, d);
    // Stops the test before warnings[0] is read from an empty list.
    ASSERT_EQ(report.verification.warnings.size(), 1);
    // The text after the arrow is the name chosen by the writer. The test takes it from the
    // warning and fixes only its beginning, Wall_, then looks for that same name in the reports
    // and in both readers.
    const QString mapped = report.verification.warnings[0].section(" -> ", 1);
    EXPECT_TRUE(mapped.startsWith("Wall_"));
    EXPECT_TRUE(readAll(path + ".validation.json").contains(("CAD layer mapped: Wall -> " + mapped).toUtf8()));
    const QJsonObject read = readWithEzdxf(path);
    EXPECT_EQ(read.value("errors").toArray(), QJsonArray());
    EXPECT_TRUE(read.value("layers").toObject().contains("WALL"));
    EXPECT_TRUE(read.value("layers").toObject().contains(mapped));
    // The mapped layer comes first, as its curve does in the drawing.
    EXPECT_EQ(ogrLayers(path), (QStringList{mapped, "WALL"}));
}
