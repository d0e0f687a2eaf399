/*
 * Drives the render image preview dialog through its AI photo finish: choosing a provider, sending
 * a picture, comparing the result with the original and saving it. The fixture writes two pictures
 * to a temporary folder and opens the dialog on them; the tests then find widgets by object name,
 * act with mouse and keys, and read back labels, tooltips and files. The long test puts a shell
 * script called codex first on PATH, so a real child process runs without any service. Its steps
 * build on one another: the result has to arrive before it can be compared, and compared before
 * the saving steps start.
 */
#include "tests/ai/services/fake_agent.h"
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/save_answers.h"
#include "tests/support/wait_until.h"

#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using shell_test::ShownWindowTest;
using varno_test::ScopedEnv;

// Fixture for the dialog tests. The pictures lie in `folder`, which lives as long as the fixture,
// so the dialog can read them again whenever a row is selected.
class RenderPreviewAiTest : public ShownWindowTest {
protected:
    // A preview of two pictures of different sizes: hall (16 x 9) and stairs (8 x 8).
    QDialog* openPreview(ruvo::MainWindow& main)
    {
        // The size matters later: the detail line shows it as 16 × 9, and the generated picture
        // has the same size so that the zoom can be expected to stay.
        QImage hall(16, 9, QImage::Format_RGB32);
        hall.fill(QColor(200, 60, 40));
        // The extra dot in the name is deliberate test data: the save name used later is
        // hall.v2-AI.png, so just the last suffix may be cut off.
        hall.save(folder.filePath(QStringLiteral("hall.v2.png")));
        QImage stairs(8, 8, QImage::Format_RGB32);
        stairs.fill(Qt::gray);
        stairs.save(folder.filePath(QStringLiteral("stairs.png")));
        main.showRenderImagePreview({{QStringLiteral("Hall"), folder.filePath(QStringLiteral("hall.v2.png"))},
            {QStringLiteral("Stairs"), folder.filePath(QStringLiteral("stairs.png"))}});
        // Looked up by name after the call has returned, so the dialog has to be open without
        // blocking. Null means it was not created; the tests assert on that.
        auto* preview = main.findChild<QDialog*>(QStringLiteral("renderImagePreview"));
        if (preview)
            QTest::qWaitForWindowExposed(preview);
        return preview;
    }

    // The child has to match in both type and object name; findChild gives null otherwise, so
    // these strings must follow any renaming in the dialog.
    template <typename T>
    static T* part(QDialog* preview, const char* name)
    {
        return preview->findChild<T*>(QString::fromLatin1(name));
    }

    // Picks a provider as a user would, by keyboard. The ASSERT at the end leaves this helper
    // alone, not the calling test, which carries on with whatever entry is selected.
    static void chooseProvider(QDialog* preview, const QString& text)
    {
        auto* box = part<QComboBox>(preview, "renderPhotoProvider");
        // Home makes the walk start at the first entry whatever was chosen before. The walk stops
        // at the last entry, so a text that is not listed ends in a failed check rather than an
        // endless loop.
        QTest::keyClick(box, Qt::Key_Home);
        while (box->currentText() != text && box->currentIndex() < box->count() - 1)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), text);
    }

    QTemporaryDir folder;
};

TEST_F(RenderPreviewAiTest, TheProviderSetsTheHintAndAnApiWithoutKeySendsNothing)
{
    ruvo::MainWindow& main = shown({});
    QDialog* preview = openPreview(main);
    ASSERT_TRUE(preview);
    auto* polish = part<QPushButton>(preview, "renderPhotoPolish");
    auto* status = part<QLabel>(preview, "renderPhotoPolishStatus");
    EXPECT_TRUE(polish->isEnabled());
    // Three kinds of hint are checked: a service paid through an API key, and two that use a
    // signed-in account with wordings of their own.
    chooseProvider(preview, QStringLiteral("Claude · colour grade"));
    EXPECT_EQ(polish->toolTip(), QStringLiteral("Sends the selected image to this service using its API allowance."));
    chooseProvider(preview, QStringLiteral("Antigravity · colour grade"));
    EXPECT_EQ(polish->toolTip(), QStringLiteral("Uses the signed-in Antigravity account."));
    chooseProvider(preview, QStringLiteral("Codex · signed in"));
    EXPECT_EQ(polish->toolTip(), QStringLiteral("Uses your signed-in Codex account allowance."));

    // Codex was selected last, so the test goes back to a provider that needs a key. The hidden
    // Stop button shows that no job was started.
    chooseProvider(preview, QStringLiteral("Claude · colour grade"));
    QTest::mouseClick(polish, Qt::LeftButton);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("Add an API key in AI Service Settings."));
    EXPECT_FALSE(part<QPushButton>(preview, "renderPhotoPolishStop")->isVisible());

    // A file that cannot be read says so and offers no photo finish.
    QFile broken(folder.filePath(QStringLiteral("stairs.png")));
    // The picture was valid when the dialog opened and is overwritten only now, so the error can
    // appear only if the file is read when its row is selected.
    broken.open(QIODevice::WriteOnly);
    broken.write("not a picture");
    broken.close();
    auto* list = part<QListWidget>(preview, "renderPreviewImages");
    // Item views take mouse input on their viewport, and visualItemRect is given in the viewport's
    // coordinates, so the click has to go there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(part<QLabel>(preview, "renderPreviewDetail")->text(),
        QStringLiteral("Preview unavailable · ") + folder.filePath(QStringLiteral("stairs.png")));
    EXPECT_FALSE(polish->isEnabled());
    preview->close();
}

TEST_F(RenderPreviewAiTest, ACodexResultIsComparedWithTheOriginalAndSavedOnlyAsANewFile)
{
    // A signed-in agent whose generated picture is the 16 x 9 source in blue.
    QTemporaryDir agent;
    // As large as hall, the picture shown first, but blue where hall is red, so one pixel tells
    // the result from the source.
    QImage generated(16, 9, QImage::Format_RGB32);
    generated.fill(Qt::blue);
    generated.save(agent.filePath(QStringLiteral("result.png")));
    // The script uses this id twice, as the folder that receives the picture and in the
    // thread.started event. Both must agree, because the event names the thread the picture
    // belongs to.
    const QByteArray thread = "0a1b2c3d-0000-1111-2222-333344445555";
    // A call with login reports a signed-in account and exits. Any other call first drains its
    // input, so the sender can finish writing, and copies the picture before it prints the events,
    // so the file exists by the time the turn is reported complete.
    varno_test::writeScript(agent.path(), QStringLiteral("codex"),
        "if [ \"$1\" = login ]; then echo 'Logged in using ChatGPT'; exit 0; fi\n"
        "cat > /dev/null\n"
        "mkdir -p \"$CODEX_HOME/generated_images/" + thread + "\"\n"
        "cp \"" + agent.filePath(QStringLiteral("result.png")).toUtf8() + "\" \"$CODEX_HOME/generated_images/" + thread
            + "/exec-1.png\"\n"
              "echo '{\"type\":\"thread.started\",\"thread_id\":\"" + thread + "\"}'\n"
              "echo '{\"type\":\"turn.completed\"}'\n");
    // The script's folder comes first so that codex resolves to it; the system folders stay
    // because the script itself calls cat, mkdir and cp.
    ScopedEnv path("PATH", (agent.path() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
    ScopedEnv explicitPath("CODEX_CLI_PATH", "");
    // Keeps what the script writes inside the temporary folder. The script's mkdir -p creates the
    // missing levels.
    ScopedEnv home("CODEX_HOME", agent.filePath(QStringLiteral("home")).toUtf8());

    ruvo::MainWindow& main = shown({});
    QDialog* preview = openPreview(main);
    ASSERT_TRUE(preview);
    chooseProvider(preview, QStringLiteral("Codex · signed in"));
    auto* status = part<QLabel>(preview, "renderPhotoPolishStatus");
    auto* before = part<QPushButton>(preview, "renderPhotoPolishBefore");
    auto* after = part<QPushButton>(preview, "renderPhotoPolishAfter");
    auto* save = part<QPushButton>(preview, "renderPhotoPolishSave");
    auto* detail = part<QLabel>(preview, "renderPreviewDetail");
    auto* percent = part<QLabel>(preview, "renderPreviewZoomPercent");
    EXPECT_FALSE(after->isVisible());
    // Zooming in first moves the view off its opening zoom, so the later comparisons would notice
    // if showing the result fitted the picture again.
    QTest::mouseClick(part<QPushButton>(preview, "renderPreviewZoomIn"), Qt::LeftButton);
    const QString zoom = percent->text();

    QTest::mouseClick(part<QPushButton>(preview, "renderPhotoPolish"), Qt::LeftButton);
    // Read straight after the click, before any waiting: the list must already be locked, so that
    // the selected picture cannot change under the running job.
    EXPECT_FALSE(part<QListWidget>(preview, "renderPreviewImages")->isEnabled());
    EXPECT_TRUE(part<QPushButton>(preview, "renderPhotoPolishStop")->isVisible());
    // A child process does the work, so the status is polled for up to 20 seconds; on a timeout
    // the last status text is printed.
    ASSERT_TRUE(varno_test::waitUntil([status] {
        return status->text() == QStringLiteral("Finished. Compare the framing and details before saving the result.");
    }, 20000)) << status->text().toStdString();
    EXPECT_TRUE(part<QListWidget>(preview, "renderPreviewImages")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(preview, "renderPhotoPolishStop")->isVisible());
    EXPECT_TRUE(after->isVisible() && after->isChecked());
    EXPECT_TRUE(save->isVisible());
    // The detail line names the provider for the result and the file path for the original, which
    // is how the test knows which of the two is on view.
    EXPECT_EQ(detail->text(), QStringLiteral("16 × 9  ·  Codex · signed in"));
    EXPECT_EQ(percent->text(), zoom); // same size: the zoom stays
    QTest::mouseClick(before, Qt::LeftButton);
    EXPECT_TRUE(before->isChecked());
    EXPECT_EQ(detail->text(), QStringLiteral("16 × 9  ·  ") + folder.filePath(QStringLiteral("hall.v2.png")));
    EXPECT_EQ(percent->text(), zoom);

    // Another image hides the result; coming back offers it again.
    auto* list = part<QListWidget>(preview, "renderPreviewImages");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_FALSE(save->isVisible() || after->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    // The side chosen last is remembered too: Before was clicked above and is still checked after
    // visiting the other picture.
    EXPECT_TRUE(save->isVisible() && before->isChecked());

    // An existing name is refused and stays as it was; a new one is written.
    const QString taken = folder.filePath(QStringLiteral("stairs.png"));
    const QByteArray stairs = [&taken] {
        QFile file(taken);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // The hook below holds this by reference, so assigning a new path is enough to change what the
    // next save is given.
    QString chosen = taken;
    ruvo::shellDialogs().saveFileName = [&chosen](QWidget*, const QString& title, const QString&, const QString& suffix) {
        EXPECT_EQ(title, QStringLiteral("Save AI image as"));
        EXPECT_EQ(suffix, QStringLiteral("png"));
        return chosen;
    };
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), QStringLiteral("Choose a new filename: This filename already exists. Save with a different name."));
    QFile kept(taken);
    kept.open(QIODevice::ReadOnly);
    EXPECT_EQ(kept.readAll(), stairs);
    chosen = folder.filePath(QStringLiteral("hall.v2-AI.png"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(status->text(), QStringLiteral("AI image saved · ") + chosen);
    // Blue shows that the generated picture was saved and not the red original.
    EXPECT_EQ(QImage(chosen).pixelColor(3, 3), QColor(Qt::blue));

    // In the real dialog "plan" lands on plan.png, the dialog's default
    // suffix, while "view.jpg" keeps the extension typed; both are there:
    // refused, kept. Once view.jpg is gone "view.jpg" writes it, and no file
    // of a name with another suffix added.
    ruvo::shellDialogs() = {};
    const varno_test::StrayModals strays; // a box nothing answers fails the test instead of holding it
    QFile::remove(chosen); // the dialog opens on the proposed name, which is new again
    const struct {
        QString typed;
        QString written;
    } names[] = {{QStringLiteral("plan"), QStringLiteral("plan.png")}, {QStringLiteral("view.jpg"), QStringLiteral("view.jpg")}};
    for (const auto& name : names) {
        // The file is closed and its bytes written out when `earlier` leaves the loop body, before
        // the first save looks at it.
        QFile earlier(folder.filePath(name.written));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier work");
    }
    for (const auto& name : names) {
        SCOPED_TRACE(name.typed.toStdString());
        QString refusal;
        // The steps are set up before the click because the click does not return until the
        // dialogs it opens are dealt with: first the file dialog, then the box that refuses the
        // name.
        varno_test::ModalSteps steps;
        steps.then(QStringLiteral("saveFileDialog"),
                [&](QWidget& modal) { varno_test::typeSaveName(modal, folder.filePath(name.typed)); })
            .then({}, [&](QWidget& modal) { varno_test::answerBox(modal, QMessageBox::Ok, refusal); });
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_TRUE(steps.done()) << steps.waitingFor().toStdString();
        EXPECT_EQ(refusal, QStringLiteral("This filename already exists. Save with a different name."));
        EXPECT_EQ(varno_test::fileBytes(folder.filePath(name.written)), QByteArray("earlier work"));
    }
    const QString typed = folder.filePath(QStringLiteral("view.jpg"));
    QFile::remove(typed);
    // One step this time: the name is free, so no box may follow the file dialog.
    varno_test::ModalSteps steps;
    steps.then(QStringLiteral("saveFileDialog"), [&](QWidget& modal) { varno_test::typeSaveName(modal, typed); });
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(steps.done()) << steps.waitingFor().toStdString();
    EXPECT_EQ(status->text(), QStringLiteral("AI image saved · ") + typed);
    // Read as PNG by name, since the .jpg suffix does not describe the data saved under it.
    EXPECT_EQ(QImage(typed, "png").pixelColor(3, 3), QColor(Qt::blue));
    // The name that must not appear is view.jpg.png.
    EXPECT_FALSE(QFileInfo::exists(typed + QStringLiteral(".png")));
    EXPECT_TRUE(strays.rejected().isEmpty()) << strays.rejected().join('\n').toStdString();
    preview->close();
}

} // namespace
