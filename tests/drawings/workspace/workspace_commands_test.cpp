// The tab's commands on its real buttons: an update that a model edit
// overtakes, hiding, deleting and showing dimensions, notes, and the list of
// views written as one file for agents.
#include "workspace_support.h"

#include "drawings/generation/source_signature.h"
#include "drawings/views/view_choices.h"
#include "model/document/cad_task.h"
#include "tests/support/disk_limits.h"
#include "tests/support/ezdxf_writer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/save_answers.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <future>

using namespace workspace_test;

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so callers check the
// size or content of what they get.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds the CAD worker until released, so a job queued behind it waits in
// the runner's event loop for as long as the test needs.
class WorkerGate {
public:
    WorkerGate()
    {
        // The pool's task must be copyable, which a std::future is not, so the future is shared.
        // The task holds its own copy and does not reach into the gate.
        std::shared_future<void> opened = open_.get_future().share();
        ruvo::cadWorkerPool()->start([opened] { opened.wait(); });
    }
    // Also lets the worker go when a failed assertion leaves the test early. Otherwise the task
    // would wait on without end.
    ~WorkerGate() { release(); }
    void release()
    {
        // A promise can be set only once and a second set_value throws. The flag lets the
        // destructor follow an explicit release.
        if (!released_)
            open_.set_value();
        released_ = true;
    }

private:
    std::promise<void> open_;
    bool released_ = false;
};

} // namespace

TEST_F(WorkspaceTest, AModelEditLandingDuringTheUpdateRefusesIt)
{
    Kitchen kitchen;
    ruvo::DrawingWorkspace& tab = open(kitchen.objects());
    const QString id = tab.createView(ruvo::DrawingTop, {});
    // A copy of what is on show before the update, to compare with what is on show after the
    // refusal.
    const ruvo::DrawingDocument shown = *tab.currentDocument;
    const std::size_t steps = document.undoIndex();

    // Taken before the click, so that the update's projection queues behind it and cannot finish
    // before the edit.
    WorkerGate gate;
    // Runs inside the runner's wait: the edit lands, then the projection may go on.
    QTimer::singleShot(0, [&] {
        // The order matters: the edit must be in the document before the worker is let go, or the
        // projection could finish against an unchanged model.
        document.edit(kitchen.tall.id, [](ruvo::Entity& e) { e.height = 1800; }, QStringLiteral("Resize"));
        gate.release();
    });
    // The click does not return until the update has ended. The timer set above fires inside that
    // wait.
    EXPECT_EQ(boxFrom([&] { QTest::mouseClick(child<QPushButton>("updateDrawing"), Qt::LeftButton); }),
              QStringLiteral("Drawing: Model changed during generation"));
    // The one new step is the edit itself. The refused update adds none and leaves the older
    // curves on show, now marked as outdated.
    EXPECT_EQ(document.undoIndex(), steps + 1);
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Resize"));
    EXPECT_TRUE(ruvo::drawingIsOutdated(document.data(), *tab.currentView()));
    ASSERT_TRUE(tab.currentDocument);
    EXPECT_EQ(tab.currentDocument->curves, shown.curves);
    EXPECT_EQ(tab.currentView()->id, id);
}

TEST_F(WorkspaceTest, DimensionsAreHiddenDeletedAndShownEachInOneStep)
{
    Kitchen kitchen;
    ruvo::DrawingWorkspace& tab = open(kitchen.objects());
    tab.createView(ruvo::DrawingTop, {});
    tab.autoDimension(kitchen.tall.id, {QStringLiteral("overall")});
    ASSERT_TRUE(tab.currentDocument);
    // Two are needed, because one is hidden and another deleted below.
    ASSERT_GE(tab.currentDocument->dimensions.size(), 2u);

    // Selects a dimension with a click on its line; returns its key.
    const auto clickDimension = [&](std::size_t index) {
        // A copy, so the key can still be worked out if the click rebuilds the drawing. The point
        // lies three tenths along the line, with y negated for the scene.
        const ruvo::DrawingDimension d = tab.currentDocument->dimensions[index];
        const QPointF at = d.dimensionLine().pointAt(0.3);
        QTest::mouseClick(tab.canvas->viewport(), Qt::LeftButton, {}, tab.canvas->mapFromScene(QPointF(at.x(), -at.y())));
        return ruvo::dimensionKey(d);
    };
    // Looked up afresh on each call, so it follows every edit and the undo at the end.
    const auto presentation = [&](const QString& key) { return tab.currentView()->dimensionEdits.value(key); };
    // Lists the keys actually drawn, which is a separate question from what the view has stored
    // about each dimension.
    const auto drawnKeys = [&] {
        QStringList keys;
        for (const ruvo::DrawingDimension& d : tab.currentDocument->dimensions)
            keys.append(ruvo::dimensionKey(d));
        return keys;
    };

    const QString hidden = clickDimension(0);
    ASSERT_EQ(ruvo::selectedDimensionKey(tab.scene), hidden);
    const std::size_t before = document.undoIndex();
    QTest::mouseClick(child<QPushButton>("hideDrawingDimension"), Qt::LeftButton);
    ASSERT_EQ(document.undoIndex(), before + 1);
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Edit drawing dimension"));
    EXPECT_FALSE(presentation(hidden).visible);
    EXPECT_FALSE(drawnKeys().contains(hidden));
    EXPECT_FALSE(ruvo::drawingIsOutdated(document.data(), *tab.currentView()));

    // The hidden dimension has left the drawn list, so index 0 now names another one. The
    // assertion below confirms it.
    const QString deleted = clickDimension(0);
    ASSERT_NE(deleted, hidden);
    QTest::mouseClick(child<QPushButton>("deleteDrawingDimension"), Qt::LeftButton);
    ASSERT_EQ(document.undoIndex(), before + 2);
    EXPECT_TRUE(presentation(deleted).deleted);
    EXPECT_FALSE(drawnKeys().contains(deleted));

    // Nothing selected: the command says what it needs and commits nothing.
    tab.scene->clearSelection();
    EXPECT_EQ(boxFrom([&] { QTest::mouseClick(child<QPushButton>("hideDrawingDimension"), Qt::LeftButton); }),
              QStringLiteral("Drawing: 請先選擇尺寸線或文字。"));
    EXPECT_EQ(document.undoIndex(), before + 2);

    // Show brings back the hidden one; the deleted one stays deleted.
    QTest::mouseClick(child<QPushButton>("showDrawingDimensions"), Qt::LeftButton);
    ASSERT_EQ(document.undoIndex(), before + 3);
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Show drawing dimensions"));
    EXPECT_TRUE(presentation(hidden).visible);
    EXPECT_TRUE(drawnKeys().contains(hidden));
    EXPECT_FALSE(drawnKeys().contains(deleted));

    // Takes back the Show step alone, so the first dimension returns to its hidden state.
    document.undo();
    EXPECT_FALSE(presentation(hidden).visible);
}

TEST_F(WorkspaceTest, ANoteGoesBelowTheDrawingAsTypedAndABlankOneIsNotStored)
{
    ruvo::DrawingWorkspace& tab = open();
    tab.createView(ruvo::DrawingFront, {});
    // Measured before any note is added, since a note would enlarge the bounds its own position is
    // checked against.
    const QRectF drawn = tab.scene->itemsBoundingRect();
    const std::size_t before = document.undoIndex();
    for (const QString& typed : {QStringLiteral("  Check the hinge side  "), QStringLiteral("   ")}) {
        varno_test::ModalSteps steps;
        // The step names no dialog, so it checks the type and title of whatever opens.
        steps.then({}, [&](QWidget& modal) {
            auto* input = qobject_cast<QInputDialog*>(&modal);
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->windowTitle(), QStringLiteral("人工備註 / Manual annotation"));
            input->findChild<QLineEdit*>()->setText(typed);
            input->accept();
        });
        QTest::mouseClick(child<QPushButton>("addDrawingNote"), Qt::LeftButton);
        EXPECT_TRUE(steps.done());
    }
    // Two notes were entered but only one step was added, so the blank one committed nothing. The
    // spaces around the first are kept.
    ASSERT_EQ(document.undoIndex(), before + 1);
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Add annotation"));
    ASSERT_EQ(tab.currentView()->notes.size(), 1u);
    const ruvo::DrawingNote note = tab.currentView()->notes.front();
    EXPECT_EQ(note.text, QStringLiteral("  Check the hinge side  "));
    EXPECT_NEAR(note.x, drawn.left(), 1e-6);
    // The largest scene y is the lowest edge of the drawing, so the note sits 30 below its
    // negative. A bottom of 100 gives a note at -130.
    EXPECT_NEAR(note.y, -drawn.bottom() - 30.0, 1e-6);
    // A note changes no source: the drawing stays current.
    EXPECT_FALSE(ruvo::drawingIsOutdated(document.data(), *tab.currentView()));
}

TEST_F(WorkspaceTest, ViewsAreWrittenAsOneFileWithTheSummaryAgentsRead)
{
    Kitchen kitchen;
    ruvo::DrawingWorkspace& tab = open(kitchen.objects());
    const ruvo::DrawingView plan = ruvo::newDrawingView(document.data(), ruvo::DrawingTop, {});
    const ruvo::DrawingView front = ruvo::newDrawingView(document.data(), ruvo::DrawingFront, {});
    QTemporaryDir folder;

    struct Case {
        const char* name;
        std::vector<ruvo::DrawingView> views;
    };
    // The .txt name shows that DXF is written whatever the ending, and that the path is used
    // exactly as given, with nothing appended.
    const Case cases[] = {{"plan.txt", {plan}}, {"two views.dxf", {plan, front}}};
    for (const Case& c : cases) {
        const QString path = folder.filePath(QString::fromUtf8(c.name));
        const QJsonObject summary = tab.exportCadViews(path, c.views, {});
        EXPECT_EQ(summary.keys(), (QStringList{"bytes", "curves", "dimensions", "format", "validation", "view_count"}))
            << c.name;
        EXPECT_EQ(summary.value("format").toString(), QStringLiteral("dxf"));
        EXPECT_EQ(summary.value("view_count").toInt(), int(c.views.size()));
        ASSERT_TRUE(QFileInfo::exists(path)) << c.name;
        // The reported size is compared with the file on disk, so the summary has to describe what
        // was really written.
        EXPECT_EQ(summary.value("bytes").toDouble(), double(QFileInfo(path).size())) << c.name;
        EXPECT_GT(summary.value("curves").toInt(), 0);
        EXPECT_TRUE(summary.value("validation").isObject());
        // The reports are whole, not empty files.
        for (const char* report : {".validation.json", ".export.log"})
            EXPECT_GT(QFileInfo(path + QString::fromLatin1(report)).size(), 100) << c.name << report;
        EXPECT_TRUE(QJsonDocument::fromJson(readBytes(path + QStringLiteral(".validation.json"))).isObject()) << c.name;
    }

    // A DWG name in capitals is refused before anything is projected.
    const double jobs = counter("cad_worker_jobs");
    const QString dwg = folder.filePath(QStringLiteral("plan.DWG"));
    try {
        tab.exportCadViews(dwg, {plan}, {});
        ADD_FAILURE() << "DWG was written";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DWG requires a usable installed ODA File Converter. Direct DXF export is available.");
    }
    EXPECT_EQ(counter("cad_worker_jobs"), jobs);
    EXPECT_FALSE(QFileInfo::exists(dwg));

    // A refusal just before publishing leaves the file there as it was, and
    // the reports beside it say why.
    const QString existing = folder.filePath(QStringLiteral("plan.txt"));
    // This file is the first case's export, and its bytes are what must survive.
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    try {
        // The last argument is called just before publishing, and throwing there stops the export.
        // The front view is passed instead of the plan, so a file published by mistake would
        // differ from the bytes kept.
        tab.exportCadViews(existing, {front}, [] { throw std::runtime_error("The project changed while exporting"); });
        ADD_FAILURE() << "published";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The project changed while exporting");
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // The log is written even though the drawing was not, and it carries the exception's own text.
    QFile log(existing + QStringLiteral(".export.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("FAILED: The project changed while exporting"));
}

// Published over an existing plan on a disk too full for the new one: the
// earlier plan stays whole, the refusal is the export's own sentence, and
// nothing half-written is left beside it.
TEST_F(WorkspaceTest, APublishOnAFullDiskKeepsTheEarlierPlanWhole)
{
    const varno_test::TinyDisk disk(QStringLiteral("64k"));
    // Mounting needs rights that not every system grants, so the test is skipped there instead of
    // failing.
    if (!disk.mounted())
        GTEST_SKIP() << "the system refuses a tmpfs mount here";
    Kitchen kitchen;
    ruvo::DrawingWorkspace& tab = open(kitchen.objects());
    const ruvo::DrawingView plan = ruvo::newDrawingView(document.data(), ruvo::DrawingTop, {});
    const QString path = disk.filePath(QStringLiteral("plan.dxf"));
    tab.exportCadViews(path, {plan}, {});
    // Held in memory, because the file itself is what the failed export could damage.
    const QByteArray earlier = readBytes(path);
    ASSERT_GT(earlier.size(), 4096);
    // Half the earlier plan's size is too little for the new file, which holds that same plan and
    // a front view besides. The 4096-byte check above keeps the figure from becoming trivially
    // small.
    ASSERT_TRUE(disk.fillUpTo(earlier.size() / 2));

    const ruvo::DrawingView front = ruvo::newDrawingView(document.data(), ruvo::DrawingFront, {});
    try {
        tab.exportCadViews(path, {plan, front}, {});
        ADD_FAILURE() << "published on a full disk";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot publish verified CAD export");
    }
    EXPECT_EQ(readBytes(path), earlier);
    // Hidden files are listed too, so a leftover whose name starts with a dot is also found.
    for (const QString& name : QDir(disk.path()).entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_FALSE(name.endsWith(QStringLiteral(".part"))) << name.toStdString();
        EXPECT_GT(QFileInfo(disk.filePath(name)).size(), 0) << name.toStdString() << ": a report is whole or missing";
    }
}

// Through the real save dialog: the longest name the file system takes is
// exported whole (ezdxf reads it), and a report beside the export replaces a
// link at its name instead of writing into the file that link names.
TEST_F(WorkspaceTest, AnExportTakesTheLongestNameAndItsReportsNeverWriteThroughALink)
{
    ruvo::DrawingWorkspace& tab = open();
    tab.createView(ruvo::DrawingTop, {});
    QTemporaryDir folder;
    // Exports once through the save dialog under the typed name, and expects no message box on the
    // way.
    const auto exportTyped = [&](const QString& typed) {
        varno_test::ModalSteps steps;
        steps.then(QStringLiteral("saveFileDialog"), [typed](QWidget& modal) { varno_test::typeSaveName(modal, typed); });
        EXPECT_EQ(boxFrom([&] { QTest::mouseClick(child<QPushButton>("exportDxf"), Qt::LeftButton); }), QString());
        EXPECT_TRUE(steps.done()) << "still waiting for " << steps.waitingFor().toStdString();
    };

    // 2 + 83 × 3 + 4 = 255 bytes; its reports' names would be longer than
    // any the system takes, so only the drawing is there.
    const QString longest = QStringLiteral("aa") + QString(83, QChar(0x8996)) + QStringLiteral(".dxf");
    // The limit counts bytes, not characters: the name has only 89 characters, but each of the 83
    // repeated ones takes three bytes in UTF-8.
    ASSERT_EQ(QFile::encodeName(longest).size(), 255);
    exportTyped(folder.filePath(longest));
    EXPECT_TRUE(status().startsWith(QStringLiteral("DXF 已寫出"))) << status().toStdString();
    // An exact match of the folder, so a temporary file left behind would fail here as well.
    EXPECT_EQ(varno_test::filesIn(folder.path()), QStringList{longest});
    const QString python = varno_test::ezdxfPython();
    ASSERT_FALSE(python.isEmpty()) << "scripts/install-deps.sh installs python3-ezdxf";
    QProcess audit;
    // The script prints two numbers on one line: the audit errors and the entities in model space.
    audit.start(python, {QStringLiteral("-c"),
                            QStringLiteral("import sys, ezdxf\ndoc = ezdxf.readfile(sys.argv[1])\n"
                                           "print(len(doc.audit().errors), len(doc.modelspace()))"),
                            folder.filePath(longest)});
    ASSERT_TRUE(audit.waitForFinished(120000));
    const QStringList figures = QString::fromUtf8(audit.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    // If the script fails it prints no figures, and splitting the empty output gives one part
    // instead of two. The check then fails and shows Python's error text.
    ASSERT_EQ(figures.size(), 2) << audit.readAllStandardError().toStdString();
    EXPECT_EQ(figures[0], QStringLiteral("0")) << "audit errors";
    EXPECT_GT(figures[1].toInt(), 0) << "entities in model space";

    const QString precious = folder.filePath(QStringLiteral("precious.txt"));
    {
        // The inner scope closes the file, so its content is on disk before the export runs.
        QFile file(precious);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    const QString log = folder.filePath(QStringLiteral("link.dxf.export.log"));
    // The link stands at the name the log will take: "link" is saved as link.dxf, and the log adds
    // .export.log to that.
    ASSERT_TRUE(QFile::link(precious, log));
    exportTyped(folder.filePath(QStringLiteral("link")));
    EXPECT_EQ(varno_test::fileBytes(precious), QByteArray("precious"));
    // The log must now be a file of its own. Had it been written through the link, the text in the
    // other file would have changed.
    EXPECT_FALSE(QFileInfo(log).isSymLink());
    EXPECT_TRUE(varno_test::fileBytes(log).contains("Writer Status: Written and disk bytes verified"))
        << varno_test::fileBytes(log).toStdString();
}

TEST_F(WorkspaceTest, TheStyleCommandAsksHeightOffsetAndColourAndACancelWritesNothing)
{
    Kitchen kitchen;
    ruvo::DrawingWorkspace& tab = open(kitchen.objects());
    tab.createView(ruvo::DrawingTop, {});
    tab.autoDimension(kitchen.tall.id, {QStringLiteral("overall")});
    ASSERT_FALSE(tab.currentDocument->dimensions.empty());
    // A copy, so that the same line can be clicked again after the cancelled run.
    const ruvo::DrawingDimension d = tab.currentDocument->dimensions.front();
    const QString key = ruvo::dimensionKey(d);
    const auto select = [&] {
        const QPointF at = d.dimensionLine().pointAt(0.3);
        QTest::mouseClick(tab.canvas->viewport(), Qt::LeftButton, {}, tab.canvas->mapFromScene(QPointF(at.x(), -at.y())));
    };
    // Builds a step that answers a number prompt. The value is captured by copy, because the step
    // runs after this call has returned.
    const auto number = [](double value) {
        return [value](QWidget& modal) {
            auto* input = qobject_cast<QInputDialog*>(&modal);
            ASSERT_NE(input, nullptr);
            input->setDoubleValue(value);
            input->accept();
        };
    };

    // Cancelled at the offset: nothing is written.
    select();
    const std::size_t before = document.undoIndex();
    varno_test::ModalSteps cancelled;
    // The height has already been accepted when the offset is cancelled, so this shows that
    // answers are held back until the last one is given.
    cancelled.then({}, number(30)).then({}, [](QWidget& modal) { static_cast<QDialog&>(modal).reject(); });
    QTest::mouseClick(child<QPushButton>("drawingDimensionStyle"), Qt::LeftButton);
    EXPECT_TRUE(cancelled.done());
    EXPECT_EQ(document.undoIndex(), before);

    // Selected again, so the second run does not depend on the selection outlasting the first.
    select();
    varno_test::ModalSteps styled;
    // The answers must be queued in the order the command asks: height, offset, then colour.
    styled.then({}, number(30)).then({}, number(220)).then({}, [](QWidget& modal) {
        auto* colours = qobject_cast<QColorDialog*>(&modal);
        ASSERT_NE(colours, nullptr);
        colours->setCurrentColor(QColor(QStringLiteral("#aa3300")));
        colours->accept();
    });
    QTest::mouseClick(child<QPushButton>("drawingDimensionStyle"), Qt::LeftButton);
    ASSERT_TRUE(styled.done());
    // Three answers make one step. The count still starts from `before`, since the cancelled run
    // added nothing.
    ASSERT_EQ(document.undoIndex(), before + 1);
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Edit drawing dimension"));
    const ruvo::DimensionPresentation p = tab.currentView()->dimensionEdits.value(key);
    EXPECT_EQ(p.textHeight, 30.0);
    EXPECT_EQ(p.offset, 220.0);
    EXPECT_EQ(p.color, QStringLiteral("#aa3300"));
    EXPECT_TRUE(p.visible);
    EXPECT_FALSE(p.deleted);
    EXPECT_FALSE(ruvo::drawingIsOutdated(document.data(), *tab.currentView()));

    // Only a curve selected: the command says what it needs.
    tab.scene->clearSelection();
    // Dimension items carry a key and a curve carries none, so the first selectable item with an
    // empty key will do. Something is then selected, but nothing the command can style.
    for (QGraphicsItem* item : tab.scene->items())
        if (item->data(ruvo::ItemDimensionKey).toString().isEmpty() && item->flags() & QGraphicsItem::ItemIsSelectable) {
            item->setSelected(true);
            break;
        }
    EXPECT_EQ(boxFrom([&] { QTest::mouseClick(child<QPushButton>("drawingDimensionStyle"), Qt::LeftButton); }),
              QStringLiteral("Drawing: Select a dimension line or text in the drawing"));
}
