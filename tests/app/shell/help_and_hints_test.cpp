/*
 * Exercises the shell's help side: custom elevation names and views, tool hints, visibility icons,
 * the about box, the controls summary and the saved performance log. The first tests call free
 * functions with plain values; those on WindowTest open a main window in one of two languages and
 * drive it through its actions. Window tests plant a hook or a widget pointer first and trigger
 * the action afterwards, because the answer is captured while the action runs. Results come back
 * through captured locals, the fixture's messages or a file on disk.
 */
#include "shell_test_support.h"

#include "app/shell/custom_elevation.h"
#include "model/records/project_data.h"
#include "app/shell/tool_hints.h"
#include "viewport/widget/viewport.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using shell_test::WindowTest;

TEST(CustomElevation, ProposesTheCameraHeadingWithinHalfATurn)
{
    // Each pair is a camera yaw and the heading proposed for it. A yaw beyond half a turn is
    // brought back by one full turn: 190 - 360 = -170, 400 - 360 = 40, -190 + 360 = 170. Both 180
    // and -180 stay as given, so neither end of the range is folded onto the other.
    const std::pair<double, double> cases[] = {{0, 0}, {190, -170}, {400, 40}, {180, 180}, {-180, -180}, {-190, 170}};
    for (const auto& [yaw, heading] : cases)
        EXPECT_DOUBLE_EQ(ruvo::proposedElevationHeading(yaw), heading) << yaw;
    EXPECT_EQ(ruvo::customElevationName(90), QStringLiteral("自訂立面 90°"));
    EXPECT_EQ(ruvo::customElevationName(37.5), QStringLiteral("自訂立面 37.5°"));
    EXPECT_EQ(ruvo::customElevationName(-12.25), QStringLiteral("自訂立面 -12.25°"));
    // In doubles 0.1 + 0.2 is not 0.3, and the name must show the difference instead of rounding
    // to a fixed number of decimals.
    EXPECT_EQ(ruvo::customElevationName(0.1 + 0.2), QStringLiteral("自訂立面 0.30000000000000004°"));
}

TEST(CustomElevation, ViewIsAHorizontalCustomViewOfTheChosenObjects)
{
    ruvo::ProjectData project;
    // An empty id list is passed through as empty sources and still makes a view that validates.
    const ruvo::DrawingView whole = ruvo::customElevationView(project, {}, 0.0);
    EXPECT_EQ(whole.type, ruvo::DrawingCustom);
    EXPECT_EQ(whole.azimuth, 0.0);
    EXPECT_EQ(whole.elevation, 0.0);
    EXPECT_TRUE(whole.sources.isEmpty());
    EXPECT_EQ(whole.sourceProjectId, project.projectId);
    EXPECT_EQ(whole.name, QStringLiteral("自訂立面 0°"));
    EXPECT_NO_THROW(whole.validate());
    // The project holds no objects, so these ids match nothing; the view keeps them in the given
    // order without looking them up.
    const ruvo::DrawingView two = ruvo::customElevationView(project, {"a", "b"}, 37.5);
    EXPECT_EQ(two.sources, (QList<QString>{"a", "b"}));
    EXPECT_EQ(two.name, QStringLiteral("自訂立面 37.5°"));
    EXPECT_NE(two.id, whole.id);
}

TEST(ToolHints, HintAndExampleFollowTheToolAndItsMode)
{
    ruvo::ToolHintState plain;
    EXPECT_EQ(ruvo::toolHintText(1, true, plain).example, QStringLiteral("600,0,0"));
    EXPECT_EQ(ruvo::toolHintText(1, false, plain).hint, QStringLiteral("點起點 → 點終點，或輸入 ΔU,ΔV,ΔN"));
    EXPECT_EQ(ruvo::toolHintText(4, true, plain).example, QStringLiteral("50"));
    ruvo::ToolHintState centreArc;
    // The same tool gives another example once its mode changes: 50 in the default mode, 90 here.
    centreArc.arcMode = 2;
    EXPECT_EQ(ruvo::toolHintText(4, true, centreArc).example, QStringLiteral("90"));
    // A single text serves both languages.
    EXPECT_EQ(ruvo::toolHintText(11, true, plain).hint, QStringLiteral("拖曳包圍盒控制柄縮放 / Drag scale handles"));
    EXPECT_EQ(ruvo::toolHintText(26, true, plain).example, QStringLiteral("Distance or direction dx,dy,dz"));
    EXPECT_EQ(ruvo::toolHintText(26, false, plain).example, QStringLiteral("距離或方向 dx,dy,dz"));
    const QString fallback = QStringLiteral("Select an object · Edit on right · R rectangle · P push/pull");
    // These tools share one general hint. The tool number is streamed so that a failure tells
    // which of them broke.
    for (int tool : {0, 15, 16, 17, 19, 36})
        EXPECT_EQ(ruvo::toolHintText(tool, true, plain).hint, fallback) << tool;
    ruvo::ToolHintState followMe;
    // For this tool the state's own message takes the place of the hint text.
    followMe.statusMessage = QStringLiteral("Pick the path");
    EXPECT_EQ(ruvo::toolHintText(14, true, followMe).hint, QStringLiteral("Pick the path"));
    ruvo::ToolHintState nurbs;
    nurbs.curveMode = 2;
    EXPECT_EQ(ruvo::toolHintText(20, true, nurbs).hint,
        QStringLiteral("Place NURBS control points · Enter or double-click to finish"));
    EXPECT_EQ(ruvo::toolHintText(18, true, plain).hint, QStringLiteral("Drag to pan · Space returns to Select"));
    // No hint at all is a valid answer, distinct from the shared fallback above.
    EXPECT_TRUE(ruvo::toolHintText(34, true, plain).hint.isEmpty());
}

TEST(ToolHints, VisibilityIconsDifferByState)
{
    // QIcon has no equality operator, so both states are rendered and compared as images.
    const QImage shown = ruvo::visibilityIcon(true).pixmap(24, 20).toImage();
    const QImage hidden = ruvo::visibilityIcon(false).pixmap(24, 20).toImage();
    EXPECT_EQ(shown.size(), QSize(24, 20));
    EXPECT_NE(shown, hidden);
    EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0);
}

TEST_F(WindowTest, AboutNamesTheVersionAndItsRelease)
{
    // The match on "Beta" is case-sensitive: "1.1 Beta" reads "Beta release", while "1.2 beta" and
    // "1.0.0" both read "Official Release".
    for (const char* version : {"1.0.0", "1.1 Beta", "1.2 beta"}) {
        QCoreApplication::setApplicationVersion(QString::fromLatin1(version));
        auto& main = open(true);
        QString shown;
        main.aboutHook = [&](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), QStringLiteral("aboutVarno"));
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About varno"));
            EXPECT_NE(dialog.findChild<QPushButton*>(QStringLiteral("reviewTerms")), nullptr);
            auto* wordmark = dialog.findChild<QLabel*>(QStringLiteral("varnoWordmark"));
            // ASSERT returns from the lambda only. The test goes on, and `shown` stays empty, so
            // the comparison after the trigger fails as well.
            ASSERT_NE(wordmark, nullptr);
            const QPixmap logo = wordmark->pixmap();
            EXPECT_FALSE(logo.isNull());
            // With a pixel ratio of 2 the limits below are device pixels: 840 × 280 is at most 420
            // × 140 on the layout's scale.
            EXPECT_EQ(logo.devicePixelRatio(), 2.0);
            EXPECT_LE(logo.width(), 840);
            EXPECT_LE(logo.height(), 280);
            shown = dialog.findChild<QLabel*>(QStringLiteral("aboutVersion"))->text();
        };
        main.command(QStringLiteral("aboutVarnoAction"))->trigger();
        const QString release = QString::fromLatin1(version).contains(QStringLiteral("Beta"))
            ? QStringLiteral("Beta release")
            : QStringLiteral("Official Release");
        EXPECT_EQ(shown, QStringLiteral("varno ") + QString::fromLatin1(version) + QStringLiteral("\n") + release);
    }
}

TEST_F(WindowTest, ControlsSummaryHasItsLinesInEachLanguage)
{
    auto& main = open(true);
    EXPECT_EQ(main.controlsHelpText().split('\n').size(), 7);
    // The action is found by its commandId property, not by object name. The loop does not stop at
    // the first match, so a second action with the same id could show up as an extra message.
    for (QAction* each : main.findChildren<QAction*>())
        if (each->property("commandId") == QStringLiteral("Controls"))
            each->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("varno 1.0.0: Click start → move to preview")));
    open(false);
    EXPECT_EQ(window->controlsHelpText().split('\n').size(), 10);
}

TEST_F(WindowTest, ToolHintShowsInTheHintLabelAndThePlaceholder)
{
    auto& main = open(true);
    QLabel hint;
    QLineEdit typed;
    // The window is lent two local widgets in place of its own, so the test can read exactly what
    // is written to them.
    main.hintLabel = &hint;
    main.measurementInput = &typed;
    main.viewport->setTool(12);
    typed.setText(QStringLiteral("12"));
    main.showToolHint(true);
    EXPECT_TRUE(hint.text().startsWith(QStringLiteral("Pull sideways from a line")));
    EXPECT_EQ(typed.placeholderText(), QStringLiteral("600"));
    // Showing a hint changes the placeholder only; a half-typed value survives it. Switching tools
    // below does clear the value.
    EXPECT_EQ(typed.text(), QStringLiteral("12"));
    main.activateTool(17);
    EXPECT_TRUE(typed.text().isEmpty());
    EXPECT_TRUE(main.toolActions.at(17)->isChecked());
    // The fixture's window outlives these locals, so the pointers must be cleared before the body
    // ends. An ASSERT added above would return early and skip this.
    main.hintLabel = nullptr;
    main.measurementInput = nullptr;
}

TEST_F(WindowTest, PerformanceLogIsSavedWhereTheDialogSays)
{
    auto& main = open(true);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("perf.json"));
    QString suffix;
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString& given) {
        suffix = given;
        return path;
    };
    for (QAction* each : main.findChildren<QAction*>())
        if (each->property("commandId") == QStringLiteral("Save Performance Log…"))
            each->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(suffix, QString()) << "the dialog adds no suffix of its own";
    // `suffix` also starts out empty, so the file found at this path is the proof that the hook
    // was called: the path is handed out nowhere else.
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // fromJson gives a null document for malformed input, so this one check covers both the syntax
    // and the top-level shape.
    EXPECT_TRUE(QJsonDocument::fromJson(written.readAll()).isObject());
}
