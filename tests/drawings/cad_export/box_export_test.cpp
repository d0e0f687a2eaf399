// From a modelled box to a DXF file that a reader no one here wrote measures.
#include "drawings/cad_export/dxf_writer.h"
#include "drawings/generation/drawing_generation.h"
#include "drawings/views/view_choices.h"
#include "geometry/exact/brep_payload.h"
#include "model/records/project_data.h"

#include "cad_export_support.h"
#include "qt_print.h"

#include <QTemporaryDir>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ruvo;
using namespace cad_test;

TEST(BoxExport, AModelledBoxComesBackMeasured)
{
    ProjectData project;
    Entity box(EntityKind::Rectangle);
    box.id = "box";
    box.width = 600;
    box.depth = 300;
    box.height = 400;
    // A smaller box behind it, out of sight.
    Entity behind = box;
    behind.id = "behind";
    behind.width = 200;
    behind.height = 200;
    behind.position = {100, 500, 100};
    box.panel = PanelMetadata{};
    project.objects = {box, behind};
    // The board's own dimensions and the automatic overall ones share their
    // keys, so the drawing holds each size once.
    DrawingView view = newDrawingView(project, DrawingFront, {});
    view.dimensions = true;
    view.autoDimensions = {{"box", {"overall"}}};

    const DrawingDocument drawing = generateDrawing(project, view);
    QTemporaryDir dir;
    const QString path = dir.filePath("box.dxf");
    const ExportReport report = DxfWriter().write(path, drawing);
    EXPECT_EQ(report.verification.writerStatus, "Written and disk bytes verified");

    const QJsonObject read = readWithEzdxf(path);
    EXPECT_EQ(read.value("errors").toArray(), QJsonArray());
    EXPECT_EQ(read.value("fixes").toArray(), QJsonArray());
    std::vector<double> visible;
    double hidden = 0;
    std::vector<double> measurements;
    for (const QJsonValue& value : read.value("entities").toArray()) {
        const QJsonObject e = value.toObject();
        if (e.value("type") == "LINE" && e.value("layer") == "MODEL")
            visible.push_back(e.value("length").toDouble());
        else if (e.value("type") == "LINE" && e.value("layer") == "MODEL_HIDDEN")
            hidden += e.value("length").toDouble();
        else if (e.value("type") == "DIMENSION")
            measurements.push_back(e.value("measurement").toDouble());
    }
    // The box's outline in sight, the box behind it hidden.
    std::sort(visible.begin(), visible.end());
    ASSERT_EQ(visible.size(), 4u);
    EXPECT_NEAR(visible[0], 400, 1e-6);
    EXPECT_NEAR(visible[1], 400, 1e-6);
    EXPECT_NEAR(visible[2], 600, 1e-6);
    EXPECT_NEAR(visible[3], 600, 1e-6);
    EXPECT_NEAR(hidden, 4 * 200, 1e-6);
    std::sort(measurements.begin(), measurements.end());
    ASSERT_EQ(measurements.size(), 2u);
    EXPECT_NEAR(measurements[0], 400, 1e-9);
    EXPECT_NEAR(measurements[1], 600, 1e-9);
    QStringList layers = ogrLayers(path);
    layers.sort();
    EXPECT_EQ(layers, (QStringList{"DIMENSIONS", "MODEL", "MODEL_HIDDEN"}));
}

namespace {

struct ReadCurve {
    QString type;
    bool hidden = false;
    std::vector<QPointF> points;
    QJsonObject raw;
};

std::vector<ReadCurve> curvesOf(const QJsonObject& read)
{
    std::vector<ReadCurve> out;
    for (const QJsonValue& value : read.value("entities").toArray()) {
        const QJsonObject e = value.toObject();
        if (!e.contains("points"))
            continue;
        ReadCurve c{e.value("type").toString(), e.value("layer") == "MODEL_HIDDEN", {}, e};
        for (const QJsonValue& p : e.value("points").toArray())
            c.points.emplace_back(p.toArray().at(0).toDouble(), p.toArray().at(1).toDouble());
        out.push_back(std::move(c));
    }
    return out;
}

double distanceToPolyline(QPointF q, const std::vector<QPointF>& points)
{
    double best = 1e300;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF ab = points[i] - points[i - 1];
        const double length2 = QPointF::dotProduct(ab, ab);
        const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(q - points[i - 1], ab) / length2, 0.0, 1.0) : 0.0;
        const QPointF d = q - (points[i - 1] + t * ab);
        best = std::min(best, std::hypot(d.x(), d.y()));
    }
    return best;
}

// The longest run of `h`, walked in steps of 0.05 mm, within 0.003 mm of
// visible curves.
double longestStretchOnVisible(const ReadCurve& h, const std::vector<ReadCurve>& curves)
{
    auto onVisible = [&](QPointF q) {
        for (const ReadCurve& v : curves)
            if (!v.hidden && distanceToPolyline(q, v.points) <= 0.003)
                return true;
        return false;
    };
    double longest = 0.0;
    double run = 0.0;
    for (std::size_t i = 1; i < h.points.size(); ++i) {
        const QPointF a = h.points[i - 1];
        const QPointF b = h.points[i];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const int steps = std::max(1, static_cast<int>(std::ceil(length / 0.05)));
        for (int k = 0; k < steps; ++k) {
            run = onVisible(a + (double(k) / steps) * (b - a)) ? run + length / steps : 0.0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

int countOf(const std::vector<ReadCurve>& curves, const QString& type, bool hidden)
{
    return static_cast<int>(std::count_if(curves.begin(), curves.end(), [&](const ReadCurve& c) {
        return c.type == type && c.hidden == hidden;
    }));
}

} // namespace

// A board, the same board with a hole of radius 20 through it and a cylinder
// of radius 50, drawn from the front, from above and at an angle, as ezdxf
// reads them back: the lines a joiner draws, no hidden piece on a visible
// one, no seam, and the splines polynomial.
TEST(BoxExport, BoardHoleAndCylinderDrawOnlyTheirLines)
{
    const TopoDS_Shape board = BRepPrimAPI_MakeBox(200, 100, 50).Shape();
    const TopoDS_Shape holed = BRepAlgoAPI_Cut(board, BRepPrimAPI_MakeCylinder(
                                                          gp_Ax2(gp_Pnt(60, 50, -10), gp_Dir(0, 0, 1)), 20, 70)
                                                          .Shape())
                                   .Shape();
    Entity holedBoard(EntityKind::Brep);
    holedBoard.id = "holed";
    holedBoard.geometryData = writeBrep(holed);
    Entity plainBoard = holedBoard;
    plainBoard.id = "board";
    plainBoard.geometryData = writeBrep(board);
    Entity tube(EntityKind::Circle);
    tube.id = "tube";
    tube.radius = 50;
    tube.height = 100;
    struct Case {
        const char* name;
        Entity object;
        int view;
        // LINE entities seen and hidden.
        int visibleLines;
        int hiddenLines;
        // Whole circles seen from above.
        int circles;
    };
    // A box seen at an angle shows nine edges and hides the three at its far
    // corner; a hole adds its two walls, hidden behind the board from the
    // side; a cylinder has two silhouettes, from the front its two rims seen
    // edge-on as lines and, from above, one circle.
    const Case cases[] = {
        {"board from the front", plainBoard, DrawingFront, 4, 0, 0},
        {"board at an angle", plainBoard, DrawingIso, 9, 3, 0},
        {"holed board from the front", holedBoard, DrawingFront, 4, 2, 0},
        {"holed board from the right", holedBoard, DrawingRight, 4, 2, 0},
        {"holed board from above", holedBoard, DrawingTop, 4, 0, 1},
        {"holed board at an angle", holedBoard, DrawingIso, 9, 3 + 2, 0},
        {"cylinder from the front", tube, DrawingFront, 4, 0, 0},
        {"cylinder from above", tube, DrawingTop, 0, 0, 1},
        {"cylinder at an angle", tube, DrawingIso, 2, 0, 0},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectData project;
        project.objects = {c.object};
        DrawingView view = newDrawingView(project, c.view, {});
        view.hiddenLines = true;
        const QString path = dir.filePath(QString::fromUtf8(c.name).replace(' ', '_') + ".dxf");
        DxfWriter().write(path, generateDrawing(project, view));
        const QJsonObject read = readWithEzdxf(path);
        EXPECT_EQ(read.value("errors").toArray(), QJsonArray());
        const std::vector<ReadCurve> curves = curvesOf(read);

        EXPECT_EQ(countOf(curves, "LINE", false), c.visibleLines);
        EXPECT_EQ(countOf(curves, "LINE", true), c.hiddenLines);
        EXPECT_EQ(countOf(curves, "CIRCLE", false), c.circles);
        EXPECT_EQ(countOf(curves, "CIRCLE", true), 0);
        // No stretch of a hidden curve lies on a visible one. ezdxf flattens
        // within 0.001 mm, so coincident curves come within 0.002 mm; curves
        // that cross or touch (a rim meeting a silhouette, radius of bend
        // under 20 mm here) stay that close for well under a millimetre.
        for (const ReadCurve& h : curves)
            if (h.hidden)
                EXPECT_LT(longestStretchOnVisible(h, curves), 1.0) << h.type.toStdString();
        // The cylinder's upright straight lines are its silhouettes, a
        // diameter apart: a seam would be a third. Seen from the front its
        // rims are lines too, across from one silhouette to the other at its
        // foot and its top, and no spline is left.
        if (c.object.id == "tube" && c.view != DrawingTop) {
            std::vector<double> x;
            std::vector<double> rims;
            std::vector<double> left;
            for (const ReadCurve& l : curves) {
                if (l.type != "LINE")
                    continue;
                if (std::abs(l.points[0].x() - l.points[1].x()) < 1e-9) {
                    x.push_back(l.points[0].x());
                    continue;
                }
                EXPECT_NEAR(l.points[0].y(), l.points[1].y(), 1e-9);
                EXPECT_NEAR(std::abs(l.points[1].x() - l.points[0].x()), 100, 1e-9);
                rims.push_back(l.points[0].y());
                left.push_back(std::min(l.points[0].x(), l.points[1].x()));
            }
            ASSERT_EQ(x.size(), 2u);
            EXPECT_NEAR(std::abs(x[1] - x[0]), 100, 1e-9);
            if (c.view == DrawingFront) {
                ASSERT_EQ(rims.size(), 2u);
                EXPECT_NEAR(std::abs(rims[1] - rims[0]), 100, 1e-9);
                for (double start : left)
                    EXPECT_NEAR(start, std::min(x[0], x[1]), 1e-9);
                EXPECT_EQ(countOf(curves, "SPLINE", false), 0);
            } else {
                EXPECT_TRUE(rims.empty());
            }
        }
        // Every spline of these drawings has weights 1: polynomial, no weights.
        for (const ReadCurve& s : curves)
            if (s.type == "SPLINE") {
                EXPECT_FALSE(s.raw.value("rational").toBool());
                EXPECT_EQ(s.raw.value("weights").toInt(), 0);
            }
    }
}
