/*
 * Drives the rescue window inside the test process: the clipboard is filled, a save is triggered,
 * and the status text, button state and files on disk are compared. The fixture swaps the save
 * dialog for a callback that records the proposed name and returns a preset answer, while the last
 * test works the real Qt dialog. A save returns with the rescue still running, so its outcome may
 * be read only after waitFor has run the event loop until polling() is false.
 */
#include "rescue_fixtures.h"

#include "salvage/rescue/rescue_session.h"
#include "salvage/rescue/rescue_task.h"
#include "tests/support/save_answers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <semaphore>

using namespace salvage_test;

namespace {

const QString waiting = QStringLiteral("等待你在舊版複製模型。工具不會關閉或改動舊版。");
const QString noModel = QStringLiteral("未找到模型資料。請在舊版模型畫面按 Ctrl+A、Ctrl+C，再回來重試。");
const QString rescuing = QStringLiteral("正在保存及重新讀取精確幾何，請保持兩個視窗開住…");
const QString success = QStringLiteral("已另存並通過精確幾何讀回核對：\n");

void offer(const QByteArray& model, const QString& text = {})
{
    auto* data = new QMimeData;
    if (!text.isEmpty())
        data->setText(text);
    // Tests for null, not for empty: a null model leaves its type off the clipboard, while an
    // empty non-null array would still be offered under it.
    if (!model.isNull())
        data->setData("application/x-solvane-selection", model);
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

// Runs a local event loop so that timers and the rescue's result can be delivered, asking the
// condition every 5 ms. A timeout ends the loop too and shows up as a false return.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 20'000)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

class RescueDialog : public ::testing::Test {
protected:
    RescueDialog()
    {
        // The callbacks look up session when they are called, so they can be set before it exists.
        // They must be in place before it is built, or the opening waiting text could be missing
        // from shown.
        seams.askTarget = [this](QWidget* parent, const QString& proposed) {
            EXPECT_EQ(parent, &session->dialog());
            asked.push_back(proposed);
            return answer;
        };
        seams.statusShown = [this](const QString& text) { shown.push_back(text); };
        session = std::make_unique<ruvo::RescueSession>(seams);
        session->dialog().show();
    }
    // The hooks are not tied to a session, and a test's hook may hold references to its own
    // locals, so they are reset here.
    ~RescueDialog() override
    {
        ruvo::setRescueSeam({});
        QApplication::clipboard()->clear();
    }

    QString status() const { return session->statusLabel().text(); }
    // True before the first save as well, so it tells of a result only once a rescue has been
    // started.
    bool finished() const { return !session->polling(); }

    QTemporaryDir dir;
    QString answer;
    QStringList asked;
    QStringList shown;
    ruvo::RescueSessionSeams seams;
    // Declared last and so destroyed first, while the lists its callbacks append to are still
    // alive.
    std::unique_ptr<ruvo::RescueSession> session;
};

} // namespace

// A save without model data stops before asking for a name, whether the clipboard is empty or
// holds plain text, and whether save() or the button starts it.
TEST_F(RescueDialog, WithoutAModelOnTheClipboardNoSaveDialogOpens)
{
    EXPECT_EQ(session->dialog().windowTitle(), "varno — 舊版模型救援 / Model Rescue");
    EXPECT_EQ(status(), waiting);
    EXPECT_EQ(session->dialog().findChild<QPushButton*>("rescueSave"), &session->saveButton());
    EXPECT_EQ(session->dialog().findChild<QLabel*>("rescueStatus"), &session->statusLabel());

    QApplication::clipboard()->clear();
    session->save();
    EXPECT_EQ(status(), noModel);
    offer({}, "Ctrl+C copied text only");
    session->saveButton().click();
    EXPECT_EQ(status(), noModel);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(session->saveButton().isEnabled());
    EXPECT_FALSE(session->polling());
    EXPECT_EQ(shown, QStringList({waiting, noModel, noModel}));
}

TEST_F(RescueDialog, ChosenNamesGetTheProjectExtensionAndACancelChangesNothing)
{
    offer(modelBytes(sampleModel()));
    // answer is still empty, which plays a cancelled dialog: the name is asked for once and
    // nothing starts.
    session->save();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(status(), waiting);
    EXPECT_TRUE(session->saveButton().isEnabled());
    EXPECT_FALSE(session->polling());

    // The extension is added unless the name already ends in it, whatever the case: CAPS.RUVO
    // stays, while archive.ruvo.bak ends in .bak and becomes archive.ruvo.bak.ruvo.
    const struct {
        QString chosen;
        QString target;
    } names[] = {
        {"plain", "plain.ruvo"},
        {"CAPS.RUVO", "CAPS.RUVO"},
        {"notes.txt", "notes.txt.ruvo"},
        {"mixed.Ruvo", "mixed.Ruvo"},
        {"archive.ruvo.bak", "archive.ruvo.bak.ruvo"},
    };
    for (const auto& name : names) {
        answer = dir.filePath(name.chosen);
        session->save();
        EXPECT_FALSE(session->saveButton().isEnabled());
        EXPECT_TRUE(session->dialog().busy);
        EXPECT_EQ(status(), rescuing);
        ASSERT_TRUE(waitFor([&] { return finished(); }));
        // The closing newline pins the end of the path; without it plain.ruvo.ruvo would match as
        // well.
        EXPECT_TRUE(status().startsWith(success + dir.filePath(name.target) + "\n")) << status().toStdString();
        EXPECT_TRUE(QFile::exists(dir.filePath(name.target))) << name.chosen.toStdString();
        EXPECT_TRUE(session->saveButton().isEnabled());
        EXPECT_FALSE(session->dialog().busy);
    }

    // A second rescue into a taken name replaces the shown result with the refusal.
    answer = dir.filePath("plain");
    session->save();
    ASSERT_TRUE(waitFor([&] { return finished(); }));
    EXPECT_TRUE(status().startsWith("未完成救援：This file already exists.")) << status().toStdString();
}

TEST_F(RescueDialog, TheProposedNameCarriesTheTimeOfTheClick)
{
    offer(modelBytes(sampleModel()));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Created first, because a missing documents folder would change where the proposal points.
    ASSERT_TRUE(QDir().mkpath(documents));
    const QDateTime before = QDateTime::currentDateTime();
    session->save();
    session->save();
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(asked.size(), 2);
    const QString prefix = documents + "/Recovered-model-";
    ASSERT_TRUE(asked[0].startsWith(prefix)) << asked[0].toStdString();
    ASSERT_TRUE(asked[0].endsWith(".ruvo"));
    const QDateTime stamped = QDateTime::fromString(asked[0].mid(prefix.size(), 15), "yyyyMMdd-HHmmss");
    // The name holds whole seconds, so the lower bound is cut to its second: a click at
    // 10:00:05.700 is stamped 10:00:05, which lies before the uncut time.
    EXPECT_GE(stamped, before.addMSecs(-before.time().msec()));
    EXPECT_LE(stamped, after);
    if (after.toSecsSinceEpoch() == before.toSecsSinceEpoch())
        EXPECT_EQ(asked[1], asked[0]);
}

TEST_F(RescueDialog, EscAndCloseDoNothingWhileARescueRuns)
{
    std::binary_semaphore release(0);
    // Parks the rescue before its file is published, until release is signalled. The wait happens
    // off the GUI thread; otherwise save() would not return and the checks below could not run.
    ruvo::setRescueSeam({[&](const QString&) { release.acquire(); }, {}});
    offer(modelBytes(sampleModel()));
    answer = dir.filePath("held.ruvo");
    session->save();
    ASSERT_TRUE(session->dialog().busy);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&session->dialog(), &escape);
    session->dialog().close();
    session->dialog().reject();
    QApplication::processEvents();
    EXPECT_TRUE(session->dialog().isVisible());
    EXPECT_EQ(status(), rescuing);
    session->saveButton().click();
    EXPECT_EQ(asked.size(), 1);

    release.release();
    ASSERT_TRUE(waitFor([&] { return finished(); }));
    EXPECT_TRUE(status().startsWith(success)) << status().toStdString();
    EXPECT_TRUE(session->dialog().isVisible());

    QApplication::sendEvent(&session->dialog(), &escape);
    EXPECT_FALSE(session->dialog().isVisible());
    session->dialog().show();
    EXPECT_TRUE(session->dialog().close());
    EXPECT_FALSE(session->dialog().isVisible());
}

// The real save dialog, as the platform gives it. A name typed for a file
// that is there is asked about by the dialog itself; replacing it confirmed,
// the rescue still refuses that file and leaves it byte for byte. Declined,
// the dialog stays up and its cancel changes nothing. A name that lands on a
// file only once the extension is added is not asked about, and refused too.
TEST(RescueSaveDialog, TheDialogAsksBeforeAFileThatIsThereAndTheRescueRefusesIt)
{
    // Makes Qt build the dialog from widgets that the test can find and click. The setting holds
    // for the whole application and is put back at the end.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QTemporaryDir dir;
    ruvo::RescueSession session;
    session.dialog().show();
    offer(modelBytes(sampleModel()));
    // What the typed name should lead to: No means no question, Replace answers the question with
    // Yes, Keep answers No and then cancels the dialog.
    enum class Asked { No, Replace, Keep };
    const struct {
        QString existing;
        QString typed;
        Asked asked;
    } cases[] = {
        {"plan.ruvo", "plan.ruvo", Asked::Keep},
        {"plan.ruvo", "plan", Asked::No},
        {"view.jpg.ruvo", "view.jpg", Asked::No},
        {"plan.ruvo", "plan.ruvo", Asked::Replace},
    };
    const auto isFileDialog = [](QWidget& modal) { return qobject_cast<QFileDialog*>(&modal) != nullptr; };
    const auto isQuestion = [](QWidget& modal) { return qobject_cast<QMessageBox*>(&modal) != nullptr; };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.typed.toStdString());
        const QString existing = dir.filePath(each.existing);
        {
            QFile earlier(existing);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier work");
        }
        // The rows share one session, so this is the text left by the row before, and Keep must
        // leave it standing.
        const QString before = session.statusLabel().text();
        QString title, question;
        QStringList filters;
        varno_test::ModalSteps steps;
        // Steps are registered ahead of the click because the dialogs run inside it, and
        // mouseClick returns once they are closed.
        steps.when("save dialog", isFileDialog, [&](QWidget& modal) {
            auto& dialog = static_cast<QFileDialog&>(modal);
            title = dialog.windowTitle();
            filters = dialog.nameFilters();
            QPushButton* save = nullptr;
            varno_test::fillSaveName(dialog, dir.filePath(each.typed), save);
            // Clicked from the dialog's own loop, where its question comes up.
            if (save)
                varno_test::clickLater(save);
        });
        if (each.asked != Asked::No)
            steps.when("replace question", isQuestion, [&](QWidget& modal) {
                varno_test::answerBox(modal, each.asked == Asked::Replace ? QMessageBox::Yes : QMessageBox::No, question);
            });
        // After No the file dialog is still open and would keep the click from returning unless
        // Esc cancels it.
        if (each.asked == Asked::Keep)
            steps.when("save dialog still up", isFileDialog, [](QWidget& modal) {
                QTest::keyClick(&modal, Qt::Key_Escape);
            });
        const varno_test::StrayModals strays;
        QTest::mouseClick(&session.saveButton(), Qt::LeftButton);
        EXPECT_TRUE(steps.done()) << steps.waitingFor().toStdString();
        EXPECT_TRUE(strays.rejected().isEmpty()) << strays.rejected().join('\n').toStdString();
        EXPECT_EQ(title.toStdString(), "另存救援模型（全新檔名）");
        EXPECT_EQ(filters, QStringList{"varno (*.ruvo)"});
        if (each.asked != Asked::No)
            EXPECT_TRUE(question.startsWith(each.existing + " already exists.")) << question.toStdString();
        ASSERT_TRUE(waitFor([&] { return !session.polling(); }));
        if (each.asked == Asked::Keep) {
            EXPECT_EQ(session.statusLabel().text().toStdString(), before.toStdString());
            EXPECT_TRUE(session.saveButton().isEnabled());
        } else {
            // The message ends with the path after the extension was added: typing view.jpg
            // reports view.jpg.ruvo.
            EXPECT_EQ(session.statusLabel().text().toStdString(),
                ("未完成救援：This file already exists. Choose a NEW recovery filename; existing files are never replaced.\n"
                 "請不要關閉舊版。若已產生救援檔，請保留。\n" + existing).toStdString());
        }
        EXPECT_EQ(varno_test::fileBytes(existing), QByteArray("earlier work"));
        for (const QString& name : varno_test::filesIn(dir.path()))
            EXPECT_TRUE(name == "plan.ruvo" || name == "view.jpg.ruvo") << name.toStdString(); // nothing new
    }
    QApplication::clipboard()->clear();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
}
