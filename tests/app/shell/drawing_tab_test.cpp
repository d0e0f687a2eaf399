// A designer at the 2D tab, with the mouse and keys on the real widgets: a
// small kitchen gets a plan and a front view from the Drawings menu, both are
// updated after a change, one cabinet is dimensioned automatically, the
// dimension is dragged and the drag undone, a socket is placed on the plan,
// and the plan is exported through the CAD export dialog to a file that ezdxf
// reads and audits without errors.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/ezdxf_writer.h"
#include "tests/support/modal_steps.h"
#include "tests/support/wait_until.h"

#include "drawings/generation/source_signature.h"
#include "drawings/workspace/drawing_workspace.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using varno_test::waitUntil;

ruvo::Entity box(const char* name, double w, double d, double h, ruvo::Vec3 at)
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.name = QString::fromLatin1(name);
    e.width = w;
    e.depth = d;
    e.height = h;
    e.position = at;
    return e;
}

class DrawingTabTest : public shell_test::ShownWindowTest {
protected:
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        // The tab's own warning boxes are read and closed, so a failure shows in `messages`.
        QObject::connect(&boxes, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.append(box->windowTitle() + QStringLiteral(": ") + box->text());
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxes.start(20);
    }

    QTimer boxes;
    ruvo::DrawingWorkspace& tab() { return *window->drawingWorkspace; }

    template <class T>
    T* inTab(const char* name)
    {
        T* found = tab().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Opens a menu of the bar with the mouse and clicks one of its entries.
    void chooseFromMenu(const QString& menuTitle, const QString& entry)
    {
        QMenuBar* bar = window->menuBar();
        QAction* menuAction = nullptr;
        for (QAction* each : bar->actions())
            if (each->text() == menuTitle)
                menuAction = each;
        ASSERT_NE(menuAction, nullptr) << menuTitle.toStdString();
        QMenu* menu = menuAction->menu();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 10000));
        for (QAction* each : menu->actions()) {
            if (each->text() == entry) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(each).center());
                return;
            }
        }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    }

    // The viewport pixel of a drawing point on the tab's canvas.
    QPoint pixelOf(QPointF drawingPoint)
    {
        return tab().canvas->mapFromScene(QPointF(drawingPoint.x(), -drawingPoint.y()));
    }

    void selectView(const QString& id)
    {
        QComboBox* views = tab().viewCombo;
        const int index = views->findData(id);
        ASSERT_GE(index, 0);
        while (views->currentIndex() != index)
            QTest::keyClick(views, views->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    }

    const ruvo::DrawingView& stored(const QString& id)
    {
        for (const ruvo::DrawingView& view : window->document.data().drawings)
            if (view.id == id)
                return view;
        static const ruvo::DrawingView none;
        ADD_FAILURE() << "no view " << id.toStdString();
        return none;
    }

    QString lastLabel() { return window->document.steps()[window->document.undoIndex() - 1].label; }

    // Presses at `from`, moves in steps to `to` with the button held, releases.
    void drag(QWidget* target, QPoint from, QPoint to)
    {
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(target, from + (to - from) * step / 8);
        QTest::mouseRelease(target, Qt::LeftButton, {}, to);
    }
};

// Clicks the button once the current modal step has returned, so a dialog it
// opens is answered by the next step.
void clickLater(QAbstractButton* button)
{
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

TEST_F(DrawingTabTest, ADesignerDrawsDimensionsAndExportsAKitchenPlan)
{
    const ruvo::Entity base = box("Base cabinet", 600, 560, 720, {0, 0, 0});
    const ruvo::Entity tall = box("Tall cabinet", 600, 560, 2100, {600, 0, 0});
    const ruvo::Entity worktop = box("Worktop", 600, 600, 40, {0, -40, 720});
    ruvo::MainWindow& main = shown({base, tall, worktop});
    main.resize(1440, 900);

    chooseFromMenu(QStringLiteral("Drawings"), QStringLiteral("Create plan"));
    ASSERT_TRUE(waitUntil([&] { return main.document.data().drawings.size() == 1; }));
    const QString plan = main.document.data().drawings[0].id;
    EXPECT_EQ(main.workspaces->currentWidget(), main.drawingWorkspace);
    chooseFromMenu(QStringLiteral("Drawings"), QStringLiteral("Create front elevation"));
    ASSERT_TRUE(waitUntil([&] { return main.document.data().drawings.size() == 2; }));
    const QString front = main.document.data().drawings[1].id;
    EXPECT_EQ(stored(front).type, ruvo::DrawingFront);
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The tall cabinet is lowered: both views are outdated until updated.
    main.document.edit(tall.id, [](ruvo::Entity& e) { e.height = 1900; }, QStringLiteral("Resize"));
    main.refresh();
    for (const QString& id : {front, plan}) {
        selectView(id);
        EXPECT_TRUE(tab().viewCombo->currentText().endsWith(QStringLiteral(" · 待更新 / Outdated")));
        QTest::mouseClick(inTab<QPushButton>("updateDrawing"), Qt::LeftButton);
        EXPECT_TRUE(tab().viewCombo->currentText().endsWith(QStringLiteral(" · ✓")));
        EXPECT_FALSE(ruvo::drawingIsOutdated(main.document.data(), stored(id)));
    }

    // Automatic dimensions of the tall cabinet: pick its right edge on the plan.
    ASSERT_EQ(tab().currentView()->id, plan);
    QTest::mouseClick(inTab<QPushButton>("autoDimension"), Qt::LeftButton);
    ASSERT_TRUE(tab().pickingDimensionSource);
    bool dialogSeen = false;
    QString firstSource;
    varno_test::ModalSteps steps;
    steps.then(QStringLiteral("autoDimensionDialog"), [&](QWidget& dialog) {
        dialogSeen = true;
        auto* source = dialog.findChild<QComboBox*>(QStringLiteral("dimensionSource"));
        firstSource = source ? source->currentText() : QString();
        clickLater(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    });
    QTest::mouseClick(tab().canvas->viewport(), Qt::LeftButton, {}, pixelOf({1200, 280}));
    ASSERT_TRUE(waitUntil([&] { return steps.done() && !stored(plan).autoDimensions.isEmpty(); }, 60000))
        << messages.join('\n').toStdString();
    EXPECT_EQ(firstSource, QStringLiteral("Tall cabinet"));
    EXPECT_EQ(stored(plan).autoDimensions.value(tall.id), QStringList{QStringLiteral("overall")});
    EXPECT_EQ(lastLabel(), QStringLiteral("Auto Dimension"));
    ASSERT_TRUE(tab().currentDocument);
    ASSERT_FALSE(tab().currentDocument->dimensions.empty());

    // Drag the first dimension away from the cabinet: one step, and Undo restores it.
    const ruvo::DrawingDimension dimension = tab().currentDocument->dimensions.front();
    const QString key = ruvo::dimensionKey(dimension);
    const QLineF line = dimension.dimensionLine();
    const QPoint grip = pixelOf(line.pointAt(0.25));
    QGraphicsItem* under = tab().canvas->itemAt(grip);
    ASSERT_NE(under, nullptr);
    ASSERT_EQ(under->topLevelItem()->data(ruvo::ItemDimensionKey).toString().toStdString(), key.toStdString());
    const QPointF away = dimension.offsetDirection() * 150.0;
    const std::size_t before = main.document.undoIndex();
    drag(tab().canvas->viewport(), grip, pixelOf(line.pointAt(0.25) + away));
    ASSERT_TRUE(waitUntil([&] { return main.document.undoIndex() == before + 1; }))
        << messages.join('\n').toStdString();
    EXPECT_EQ(lastLabel(), QStringLiteral("Edit drawing dimension"));
    ASSERT_TRUE(stored(plan).dimensionEdits.contains(key));
    EXPECT_NEAR(stored(plan).dimensionEdits.value(key).offset, dimension.offset + 150.0, 15.0);
    EXPECT_FALSE(ruvo::drawingIsOutdated(main.document.data(), stored(plan)));
    QApplication::setActiveWindow(&main);
    QTest::keyClick(&main, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(main.document.undoIndex(), before);
    EXPECT_FALSE(stored(plan).dimensionEdits.contains(key));

    // A single socket, placed with a click on the plan.
    QTest::mouseClick(inTab<QPushButton>("placeElectrical"), Qt::LeftButton);
    ASSERT_TRUE(tab().placingSymbol);
    const QPoint spot = pixelOf({300, 250});
    QTest::mouseMove(tab().canvas->viewport(), spot);
    QTest::mouseClick(tab().canvas->viewport(), Qt::LeftButton, {}, spot);
    ASSERT_EQ(stored(plan).symbols.size(), 1u) << messages.join('\n').toStdString();
    EXPECT_EQ(stored(plan).symbols[0].kind, 0);
    EXPECT_EQ(lastLabel(), QStringLiteral("Place electrical symbol"));
    QTest::keyClick(tab().canvas, Qt::Key_Escape);
    EXPECT_FALSE(tab().placingSymbol);
    EXPECT_FALSE(ruvo::drawingIsOutdated(main.document.data(), stored(plan)));

    // The plan goes out through the export dialog as one verified DXF file.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kitchen plan"));
    QString result;
    varno_test::ModalSteps exporting;
    exporting
        .then(QStringLiteral("cadExportDialog"), [&](QWidget& dialog) {
            QPushButton* save = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
            EXPECT_TRUE(save->isEnabled())
                << dialog.findChild<QLabel*>(QStringLiteral("exportValidationStatus"))->text().toStdString();
            clickLater(save);
        })
        .then({}, [&](QWidget& modal) {
            auto* files = qobject_cast<QFileDialog*>(&modal);
            ASSERT_NE(files, nullptr);
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // Typed at once: a completer popup would take the Return key.
            name->setText(path);
            auto* box = files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box->button(QDialogButtonBox::Save), Qt::LeftButton);
        })
        .then(QStringLiteral("cadExportDialog"), [&](QWidget& dialog) {
            // The write is still running below this step: watch the result without blocking it.
            auto* status = dialog.findChild<QLabel*>(QStringLiteral("exportValidationStatus"));
            auto* watch = new QTimer(&dialog);
            QObject::connect(watch, &QTimer::timeout, &dialog, [&, status] {
                if (!status->text().contains(QStringLiteral("kitchen plan.dxf")))
                    return;
                result = status->text();
                static_cast<QDialog&>(dialog).reject();
            });
            watch->start(20);
        });
    QTest::mouseClick(inTab<QPushButton>("exportCad"), Qt::LeftButton);
    ASSERT_TRUE(exporting.done()) << exporting.waitingFor().toStdString();
    EXPECT_TRUE(result.startsWith(QStringLiteral("DXF 已寫出；獨立 CAD 開檔尚未驗證"))) << result.toStdString();
    const QString written = path + QStringLiteral(".dxf");
    ASSERT_TRUE(QFileInfo::exists(written));
    EXPECT_TRUE(QFileInfo::exists(written + QStringLiteral(".export.log")));
    EXPECT_TRUE(QFileInfo::exists(written + QStringLiteral(".validation.json")));

    const QString python = varno_test::ezdxfPython();
    ASSERT_FALSE(python.isEmpty()) << "scripts/install-deps.sh installs python3-ezdxf";
    QProcess audit;
    audit.start(python, {QStringLiteral("-c"), QStringLiteral(R"(import sys, ezdxf
import ezdxf.bbox
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
msp = doc.modelspace()
box = ezdxf.bbox.extents(msp.query("LINE LWPOLYLINE POLYLINE"))
print(len(auditor.errors), round(box.size.x), round(box.size.y), len(msp.query("DIMENSION")), len(msp.query("INSERT")))
)"),
                         written});
    ASSERT_TRUE(audit.waitForFinished(120000));
    const QStringList figures = QString::fromUtf8(audit.readAllStandardOutput()).split(QLatin1Char(' '));
    ASSERT_EQ(figures.size(), 5) << audit.readAllStandardError().toStdString();
    EXPECT_EQ(figures[0].toInt(), 0) << "audit errors";
    EXPECT_EQ(figures[1].toInt(), 1200) << "the kitchen's width";
    EXPECT_EQ(figures[2].toInt(), 600) << "the kitchen's depth, worktop included";
    EXPECT_GE(figures[3].toInt(), 1) << "the automatic dimensions";
    EXPECT_EQ(figures[4].trimmed().toInt(), 1) << "the socket";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The Drawings and Furniture menu entries that reach the tab, each once.
TEST_F(DrawingTabTest, TheMenuEntriesReachTheTabAndItsDialogs)
{
    const ruvo::Entity left = box("Left", 600, 560, 720, {0, 0, 0});
    const ruvo::Entity right = box("Right", 600, 560, 720, {600, 0, 0});
    ruvo::MainWindow& main = shown({left, right});

    // Custom elevation: the heading proposed from the camera, the selection as sources.
    main.viewport->cameraState->cameraYaw = 190.0f;
    main.viewport->selectObjects({left.id, right.id});
    std::optional<double> proposal;
    ruvo::shellDialogs().number = [&](QWidget*, const QString& title, const QString&, double value, double minimum,
                                      double maximum, int decimals, double) -> std::optional<double> {
        EXPECT_EQ(title, QStringLiteral("自訂立面出圖"));
        EXPECT_EQ(minimum, -180.0);
        EXPECT_EQ(maximum, 180.0);
        EXPECT_EQ(decimals, 2);
        proposal = value;
        return 37.5;
    };
    chooseFromMenu(QStringLiteral("Drawings"), QStringLiteral("Custom elevation (current heading)…"));
    ASSERT_TRUE(waitUntil([&] { return main.document.data().drawings.size() == 1; }));
    EXPECT_EQ(proposal, -170.0);
    const ruvo::DrawingView elevation = main.document.data().drawings[0];
    EXPECT_EQ(elevation.type, ruvo::DrawingCustom);
    EXPECT_EQ(elevation.azimuth, 37.5);
    EXPECT_EQ(elevation.elevation, 0.0);
    EXPECT_EQ(elevation.name, QStringLiteral("自訂立面 37.5°"));
    EXPECT_EQ(elevation.sources, (QList<QString>{left.id, right.id}));
    EXPECT_EQ(main.workspaces->currentWidget(), main.drawingWorkspace);
    EXPECT_FALSE(ruvo::drawingIsOutdated(main.document.data(), elevation));

    // A cancelled heading adds nothing.
    ruvo::shellDialogs().number = [](QWidget*, const QString&, const QString&, double, double, double, int, double) {
        return std::optional<double>();
    };
    const std::size_t steps = main.document.undoIndex();
    chooseFromMenu(QStringLiteral("Drawings"), QStringLiteral("Custom elevation (current heading)…"));
    EXPECT_EQ(main.document.undoIndex(), steps);

    // Power and lighting plans: the power plan is updated and shown, the lighting plan waits.
    main.workspaces->setCurrentWidget(main.viewport);
    chooseFromMenu(QStringLiteral("Drawings"), QStringLiteral("建立電圖及燈圖（分開兩張）"));
    ASSERT_TRUE(waitUntil([&] { return main.document.data().drawings.size() == 3; }));
    EXPECT_EQ(main.workspaces->currentWidget(), main.drawingWorkspace);
    EXPECT_EQ(tab().currentView()->name, QStringLiteral("電圖 / Power plan"));
    EXPECT_TRUE(tab().viewCombo->itemText(2).endsWith(QStringLiteral(" · 待更新 / Outdated")));

    // Auto Dimension from the menu starts the pick on the tab.
    main.workspaces->setCurrentWidget(main.viewport);
    chooseFromMenu(QStringLiteral("Drawings"), QStringLiteral("Auto Dimension"));
    EXPECT_EQ(main.workspaces->currentWidget(), main.drawingWorkspace);
    EXPECT_TRUE(tab().pickingDimensionSource);
    QTest::keyClick(tab().canvas, Qt::Key_Escape);
    EXPECT_FALSE(tab().pickingDimensionSource);
    EXPECT_EQ(tab().statusLabel->text(), QStringLiteral("已取消自動標註。"));

    // The export dialogs open from both menus.
    const std::pair<QString, QString> dialogs[] = {
        {QStringLiteral("DXF export preview…"), QStringLiteral("cadExportDialog")},
        {QStringLiteral("Furniture drawing set (one file)…"), QStringLiteral("furnitureExportDialog")}};
    for (const auto& [entry, name] : dialogs) {
        varno_test::ModalSteps opened;
        opened.then(name, [](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
        chooseFromMenu(QStringLiteral("Drawings"), entry);
        EXPECT_TRUE(waitUntil([&] { return opened.done(); })) << entry.toStdString();
    }
    varno_test::ModalSteps furniture;
    bool scopeAll = false;
    furniture.then(QStringLiteral("furnitureExportDialog"), [&](QWidget& dialog) {
        // Both boxes are selected and neither is a furniture assembly: both are listed and checked.
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("furnitureList"));
        scopeAll = list && list->count() == 2 && list->item(0)->checkState() == Qt::Checked;
        static_cast<QDialog&>(dialog).reject();
    });
    chooseFromMenu(QStringLiteral("Furniture"), QStringLiteral("Furniture drawing set…"));
    EXPECT_TRUE(waitUntil([&] { return furniture.done(); }));
    EXPECT_FALSE(scopeAll) << "plain boxes are no furniture pieces";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Update clicked, the project saved with Ctrl+S: Space (the Select key of the
// 3D view) and Enter typed next in the tab leave the saved project as it was,
// instead of pressing Update again; a click on Update still regenerates.
TEST_F(DrawingTabTest, KeysTypedAfterAClickedUpdateAndASaveLeaveTheProjectSaved)
{
    ruvo::MainWindow& main = shown({box("Base cabinet", 600, 560, 720, {0, 0, 0})});
    chooseFromMenu(QStringLiteral("Drawings"), QStringLiteral("Create plan"));
    ASSERT_TRUE(waitUntil([&] { return main.document.data().drawings.size() == 1; }));
    QApplication::setActiveWindow(&main);
    QTest::mouseClick(tab().canvas->viewport(), Qt::LeftButton, {}, QPoint(12, 12));
    ASSERT_TRUE(tab().canvas->hasFocus());
    QTest::mouseClick(inTab<QPushButton>("updateDrawing"), Qt::LeftButton);
    ASSERT_EQ(lastLabel(), QStringLiteral("Update drawing"));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kitchen.ruvo"));
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path) && !main.document.isModified(); }));
    // The save's progress window may have taken the activation with it.
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }, 5000));
    const std::size_t steps = main.document.undoIndex();
    const std::uint64_t stamp = main.document.data().drawings[0].lastGeneratedRevision;

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        settle();
    }
    EXPECT_FALSE(main.document.isModified());
    EXPECT_FALSE(main.windowTitle().contains(QLatin1Char('*'))) << main.windowTitle().toStdString();
    EXPECT_EQ(main.document.undoIndex(), steps);
    EXPECT_EQ(main.document.data().drawings[0].lastGeneratedRevision, stamp);

    QTest::mouseClick(inTab<QPushButton>("updateDrawing"), Qt::LeftButton);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(lastLabel(), QStringLiteral("Update drawing"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// A DXF written, then an export into a folder that does not exist: the line
// that told of the file now tells of the failure, under the tab and in the
// export dialog alike.
TEST_F(DrawingTabTest, AFailedExportTakesTheEarlierExportsResultOffItsLine)
{
    ruvo::MainWindow& main = shown({box("Base cabinet", 600, 560, 720, {0, 0, 0})});
    chooseFromMenu(QStringLiteral("Drawings"), QStringLiteral("Create plan"));
    ASSERT_TRUE(waitUntil([&] { return main.document.data().drawings.size() == 1; }));
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("gone/plan.dxf"));
    const QString refused = QStringLiteral("Cannot publish verified CAD export");
    QString target;
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return target; };

    // The tab's own export button, under which the tab's status line tells the outcome.
    auto* line = inTab<QLabel>("drawingStatus");
    target = folder.filePath(QStringLiteral("plan.dxf"));
    QTest::mouseClick(inTab<QPushButton>("exportDxf"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return line->text().startsWith(QStringLiteral("DXF 已寫出")); }))
        << line->text().toStdString() << messages.join('\n').toStdString();
    target = missing;
    QTest::mouseClick(inTab<QPushButton>("exportDxf"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.join('\n').toStdString(), ("Drawing: " + refused).toStdString());
    EXPECT_EQ(line->text().toStdString(), refused.toStdString());
    messages.clear();

    // The export dialog's Save, once into the folder and once beside it.
    QString written;
    QString afterFailure;
    int stage = 0;
    varno_test::ModalSteps exporting;
    exporting.then(QStringLiteral("cadExportDialog"), [&](QWidget& dialog) {
        auto* status = dialog.findChild<QLabel*>(QStringLiteral("exportValidationStatus"));
        QPushButton* save = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
        if (!status || !save || !save->isEnabled()) {
            ADD_FAILURE() << "no enabled Save";
            static_cast<QDialog&>(dialog).reject();
            return;
        }
        target = folder.filePath(QStringLiteral("sheet.dxf"));
        // The writes run below this step: watch their results without blocking them.
        auto* watch = new QTimer(&dialog);
        QObject::connect(watch, &QTimer::timeout, &dialog, [&, status, save] {
            if (stage == 0 && status->text().contains(QStringLiteral("sheet.dxf"))) {
                written = status->text();
                target = missing;
                stage = 1;
                clickLater(save);
            } else if (stage == 1 && !messages.isEmpty() && QApplication::activeModalWidget() == &dialog) {
                afterFailure = status->text();
                stage = 2;
                static_cast<QDialog&>(dialog).reject();
            }
        });
        watch->start(20);
        clickLater(save);
    });
    QTest::mouseClick(inTab<QPushButton>("exportCad"), Qt::LeftButton);
    ASSERT_TRUE(exporting.done()) << exporting.waitingFor().toStdString();
    ASSERT_EQ(stage, 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(written.startsWith(QStringLiteral("DXF 已寫出"))) << written.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("sheet.dxf"))));
    EXPECT_EQ(messages.join('\n').toStdString(), ("Drawing: " + refused).toStdString());
    EXPECT_EQ(afterFailure.toStdString(), refused.toStdString());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
