// From a modelled box to a DXF file that a reader no one here wrote measures.
#include "drawings/cad_export/dxf_writer.h"
#include "drawings/generation/drawing_generation.h"
#include "drawings/views/view_choices.h"
#include "model/records/project_data.h"

#include "cad_export_support.h"
#include "qt_print.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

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
