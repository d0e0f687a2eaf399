// The UV page in the real window: a projection as one undo step shown on the
// canvas, a corner dragged on the canvas, and the layout export.
#include "page_input.h"
#include "workbench_window.h"

#include "mesh/editing/mesh_uv_editing.h"
#include "mesh/workbench/polygon_uv_canvas.h"
#include "mesh/workbench/uv_layout.h"
#include "model/document/document.h"
#include "tests/support/save_answers.h"

#include <QFile>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cmath>

using workbench_test::ball;
using workbench_test::waitUntil;

namespace {

class UvPageTest : public workbench_test::WorkbenchPageTest {
protected:
    ruvo::PolygonWorkbench& uvPage(ruvo::MainWindow& main) { return onPage(main, {0, 0, 200}, 2); }
    static ruvo::PolygonMesh meshOf(ruvo::MainWindow& main)
    {
        return ruvo::decodePolygonMeshData(main.document.find("a")->geometryData);
    }
};

TEST_F(UvPageTest, ProjectsDragsACornerAndExportsTheLayout)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    ruvo::PolygonWorkbench& dock = uvPage(main);
    auto* canvas = dock.findChild<ruvo::PolygonUvCanvas*>(QStringLiteral("polygonUvCanvas"));
    ASSERT_TRUE(canvas);
    EXPECT_FALSE(canvas->hasUvs());

    // Z planar, one undo step, and the canvas draws every triangle.
    workbench_test::chooseItem(dock.findChild<QComboBox*>(QStringLiteral("polygonUvProjection")), 3);
    ruvo::PolygonMesh expected = meshOf(main);
    const std::size_t steps = main.document.undoIndex();
    press(dock, "polygonGenerateUv");
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Generate mesh UV"; })) << status(dock).toStdString();
    ruvo::projectMeshUvs(expected, 3);
    EXPECT_EQ(meshOf(main), expected);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, "Generate mesh UV");
    ASSERT_TRUE(waitUntil([&] { return canvas->hasUvs(); }));
    EXPECT_EQ(canvas->wireframe().toSubpathPolygons().size(), expected.triangles.size());
    const QImage shot = canvas->grab().toImage();
    const QRectF square = ruvo::uvSquare(canvas->size());
    int wire = 0;
    for (int y = int(square.top()) + 2; y < int(square.bottom()) - 2; ++y)
        for (int x = int(square.left()) + 2; x < int(square.right()) - 2; ++x)
            wire += shot.pixelColor(x, y) != QColor(QStringLiteral("#19232D"));
    EXPECT_GT(wire, 200);

    // A triangle picked in the view; its corner 0 dragged up and left.
    press(dock, "polygonPickUv");
    EXPECT_EQ(status(dock), "Click a mesh triangle.");
    clickAt(main, {0, 0, 200});
    auto* face = dock.findChild<QSpinBox*>(QStringLiteral("polygonFace"));
    ASSERT_TRUE(waitUntil([&] { return face->value() > 0; }));
    const int picked = face->value() - 1;
    ASSERT_TRUE(canvas->hasSelectedTriangle());
    EXPECT_EQ(canvas->corners()[0], QPointF(expected.uvs[3 * picked][0], 1 - expected.uvs[3 * picked][1]));
    const auto toPixel = [&](QPointF p) {
        return QPoint(int(std::lround(square.left() + p.x() * square.width())),
                      int(std::lround(square.top() + p.y() * square.height())));
    };
    const QPoint from = toPixel(canvas->corners()[0]);
    const QPoint to = toPixel({0.2, 0.8});
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Move UV corner"; })) << status(dock).toStdString();
    const ruvo::MeshUv dropped{(to.x() - square.left()) / square.width(), 1.0 - (to.y() - square.top()) / square.height()};
    ruvo::setUvCorner(expected, std::uint32_t(picked), 0, dropped, true); // welded corners follow
    EXPECT_EQ(meshOf(main), expected);
    EXPECT_EQ(main.document.undoIndex(), steps + 2);

    QTemporaryDir dir;
    const QString path = dir.filePath("layout.png");
    QString asked;
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString& title, const QString& filter, const QString&) {
        asked = title + " | " + filter;
        return path;
    };
    press(dock, "polygonExportUv");
    ASSERT_TRUE(waitUntil([&] { return status(dock) == path; })) << status(dock).toStdString();
    const QImage layout(path);
    EXPECT_EQ(layout.size(), QSize(2048, 2048));
    EXPECT_EQ(qAlpha(layout.pixel(0, 0)), 0);
    EXPECT_EQ(asked, "Export UV layout | PNG (*.png)");
    EXPECT_EQ(main.document.undoIndex(), steps + 2);

    // A name beneath a regular file cannot be written, even by root: the
    // page says so in its own words and the file stays as it was.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("x");
    plain.close();
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
        return dir.filePath("plain/UV.png");
    };
    press(dock, "polygonExportUv");
    ASSERT_TRUE(waitUntil([&] { return status(dock) != path; }));
    EXPECT_EQ(status(dock), "Could not save the UV layout.");
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), "x");
    plain.close();

    // In the real dialog the layout goes to the name as typed ("plan" and
    // "view.jpg" get no suffix); that name is asked about when it is taken, and No keeps it.
    ruvo::shellDialogs() = {};
    varno_test::checkTakenNames({QStringLiteral("png"), varno_test::asTyped(QString()),
        [&] { press(dock, "polygonExportUv"); }});
}

TEST_F(UvPageTest, ExportWithoutUvsRefusesBeforeAnyDialog)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    ruvo::PolygonWorkbench& dock = uvPage(main);
    bool dialogShown = false;
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
        dialogShown = true;
        return QString();
    };
    press(dock, "polygonExportUv");
    EXPECT_EQ(status(dock), "Generate UV mapping first.");
    EXPECT_FALSE(dialogShown);
}

} // namespace
