/*
 * Drives the material dialog through real clicks and keystrokes against a shell script that stands
 * in for the codex command. DialogRun writes the script and the picture it hands out into a
 * temporary directory, points PATH and LOG there, and shows the dialog. The tests then type a
 * prompt, start a run, wait for it and read the widgets and the dialog's result fields. The
 * environment must be in place before the generate button is clicked, because the command is
 * looked up at that moment.
 */
#include "ai/material_dialog/ai_material_dialog.h"
#include "ai/services/codex_render_polish.h"
#include "tests/ai/services/fake_agent.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QTest>

using ruvo::ai_material::Dialog;
using varno_test::ScopedEnv;
using varno_test::waitUntil;

namespace {

// Names the image folder and is also announced in the thread.started event, so the two always
// agree.
const QByteArray threadId = "0a1b2c3d-0000-1111-2222-333344445555";

// A signed-in fake Codex that generates `image` and answers `reply`.
QByteArray fakeCodex(const QByteArray& reply, const QByteArray& before = "")
{
    // The script first answers the login check, then drains its input and delivers the picture
    // before the events that end the turn. `reply` goes into the JSON line unquoted, so callers
    // pass a complete JSON string literal with its inner quotes escaped. `before` runs once the
    // input is drained and before the picture exists, which lets a test stall the run there.
    return "if [ \"$1\" = login ]; then echo 'Logged in using ChatGPT'; exit 0; fi\n"
           "cat > /dev/null\n" + before +
           "mkdir -p \"$CODEX_HOME/generated_images/" + threadId + "\"\n"
           "cp \"$LOG/generated.png\" \"$CODEX_HOME/generated_images/" + threadId + "/exec-1.png\"\n"
           "echo '{\"type\":\"thread.started\",\"thread_id\":\"" + threadId + "\"}'\n"
           "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":" + reply + "}}'\n"
           "echo '{\"type\":\"turn.completed\"}'\n";
}

// Members are destroyed in reverse order, so the dialog goes first, while the environment guards
// and the directory its child process uses still exist.
struct DialogRun {
    QTemporaryDir dir;
    std::unique_ptr<ScopedEnv> path;
    std::unique_ptr<ScopedEnv> log;
    std::unique_ptr<ScopedEnv> explicitPath;
    Dialog dialog{nullptr, true, 3, false, false};

    // The dialog member is already constructed when this body sets the environment. `generated` is
    // the pixel size of the picture the script delivers, which decides whether a room atlas can be
    // cut from it.
    explicit DialogRun(const QByteArray& codex, QSize generated = {256, 256})
    {
        varno_test::writeScript(dir.path(), QStringLiteral("codex"), codex);
        path = std::make_unique<ScopedEnv>("PATH", (dir.path() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
        log = std::make_unique<ScopedEnv>("LOG", dir.path().toUtf8());
        explicitPath = std::make_unique<ScopedEnv>("CODEX_CLI_PATH", "");
        QImage image(generated, QImage::Format_RGB32);
        image.fill(QColor(150, 110, 70));
        image.save(dir.filePath(QStringLiteral("generated.png")), "PNG");
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    template <typename T> T* find(const char* name) { return dialog.findChild<T*>(QString::fromLatin1(name)); }
    QString status() { return find<QLabel>("aiMaterialStatus")->text(); }
    void typePrompt(const QString& text)
    {
        auto* prompt = find<QPlainTextEdit>("aiMaterialPrompt");
        QTest::mouseClick(prompt->viewport(), Qt::LeftButton);
        QTest::keyClicks(prompt, text);
    }
    // True means only that the run ended within 20 seconds, not that a material came out of it:
    // the too-small atlas below also passes this wait and then shows its error in the status.
    bool generate()
    {
        QTest::mouseClick(find<QPushButton>("aiMaterialGenerate"), Qt::LeftButton);
        return waitUntil([this] { return !dialog.runner().isRunning() && find<QPushButton>("aiMaterialGenerate")->isEnabled(); }, 20000);
    }
};

} // namespace

// Follows one material from an empty prompt to acceptance, including a result thrown away by a
// later edit of the prompt.
TEST(AiMaterialDialog, OneMaterialGeneratedReviewedEditedAndApplied)
{
    DialogRun run(fakeCodex(R"("{\"name\":\"Warm oak\",\"family\":\"wood\",\"tileWidthMm\":600,\"roughness\":0.4}")"));
    EXPECT_EQ(run.dialog.windowTitle(), "AI Material");
    auto* generate = run.find<QPushButton>("aiMaterialGenerate");
    auto* apply = run.find<QPushButton>("aiMaterialApply");
    EXPECT_FALSE(generate->isEnabled());
    run.typePrompt("   ");
    EXPECT_FALSE(generate->isEnabled()) << "blanks count as no prompt";
    run.typePrompt("light oak");
    EXPECT_TRUE(generate->isEnabled());
    EXPECT_FALSE(apply->isEnabled());
    ASSERT_TRUE(run.generate());
    EXPECT_EQ(run.status(), "Review the preview, then apply it to the original selection.");
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_FALSE(run.find<QLabel>("aiMaterialPreview")->pixmap().isNull());
    auto* width = run.find<QDoubleSpinBox>("aiMaterialTileWidth");
    EXPECT_DOUBLE_EQ(width->value(), 600);
    EXPECT_DOUBLE_EQ(run.find<QDoubleSpinBox>("aiMaterialRoughness")->value(), 0.4);
    EXPECT_EQ(run.dialog.oneMaterial.material.name, "Warm oak");

    // One more character resets the result.
    run.typePrompt("s");
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(run.status().isEmpty());
    EXPECT_TRUE(run.find<QLabel>("aiMaterialPreview")->pixmap().isNull());
    // The script keeps no state, so the second run brings the same reply and the width starts from
    // 600 again.
    ASSERT_TRUE(run.generate());
    width->setFocus();
    // With everything selected, 750 replaces the old number instead of being inserted into it, and
    // Enter commits the edit before Apply reads it.
    width->selectAll();
    QTest::keyClicks(width, "750");
    QTest::keyClick(width, Qt::Key_Enter);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(run.dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(run.dialog.oneMaterial.material.width, 750);
    EXPECT_EQ(run.dialog.oneMaterial.textures.size(), 1);
}

TEST(AiMaterialDialog, RoomAtlasKeepsItsTileBoxesDisabledAndATooSmallAtlasIsReported)
{
    {
        // Only the floor is described in the reply, so the furniture at index 3 has to fall back
        // to its default name while index 0 takes Terrazzo.
        DialogRun run(fakeCodex(R"("{\"floor\":{\"name\":\"Terrazzo\"}}")"), {512, 512});
        run.find<QComboBox>("aiMaterialMode")->setCurrentIndex(1);
        run.typePrompt("calm room");
        ASSERT_TRUE(run.generate());
        EXPECT_TRUE(run.find<QPushButton>("aiMaterialApply")->isEnabled());
        EXPECT_FALSE(run.find<QDoubleSpinBox>("aiMaterialTileWidth")->isEnabled());
        EXPECT_EQ(run.dialog.roomMaterials[0].material.name, "Terrazzo");
        EXPECT_EQ(run.dialog.roomMaterials[3].material.name, "AI furniture");
    }
    // A 64 by 64 picture leaves quarters of 32 pixels; the run itself succeeds, but building the
    // materials fails and Apply stays disabled.
    DialogRun small(fakeCodex("\"{}\""), {64, 64});
    small.find<QComboBox>("aiMaterialMode")->setCurrentIndex(1);
    small.typePrompt("calm room");
    ASSERT_TRUE(small.generate());
    EXPECT_EQ(small.status(), "Could not build the material. The generated room material palette is too small.");
    EXPECT_FALSE(small.find<QPushButton>("aiMaterialApply")->isEnabled());
}

TEST(AiMaterialDialog, ReferenceIsReadAtItsReducedSize)
{
    // Nothing is generated in this test, so the reply is never used; only loading and the button
    // state matter.
    DialogRun run(fakeCodex("\"{}\""));
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(Qt::darkGray);
    const QString path = run.dir.filePath(QStringLiteral("reference.png"));
    large.save(path);
    ASSERT_TRUE(run.dialog.loadReference(path));
    EXPECT_TRUE(run.find<QPushButton>("aiMaterialGenerate")->isEnabled()) << "a reference is enough";
    EXPECT_FALSE(run.dialog.loadReference(run.dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_EQ(run.status(), "Could not read the reference image.");
}

TEST(AiMaterialDialog, NoAgentAndClosingDuringGeneration)
{
    {
        DialogRun run(fakeCodex("\"{}\""));
        // Overrides the PATH set by DialogRun after the dialog is already open. Being declared
        // after `run`, it is also undone before it.
        ScopedEnv path("PATH", "/nonexistent");
        run.typePrompt("oak");
        QTest::mouseClick(run.find<QPushButton>("aiMaterialGenerate"), Qt::LeftButton);
        // Read straight after the click without waiting, so a missing command has to be reported
        // before the click handler returns.
        EXPECT_EQ(run.status(), "Local Codex was not found. Install it and sign in first.");
        EXPECT_TRUE(run.find<QPushButton>("aiMaterialGenerate")->isEnabled());
    }
    // exec turns the shell into sleep under the same process id, so the number in the file is that
    // of the process that must die. Its 30 seconds outlast the 10 second wait for the stop, so it
    // cannot pass by ending on its own.
    DialogRun run(fakeCodex("\"{}\"", "echo $$ > \"$LOG/pid\"\nexec sleep 30\n"));
    run.typePrompt("oak");
    QTest::mouseClick(run.find<QPushButton>("aiMaterialGenerate"), Qt::LeftButton);
    // The shell creates the file before echo fills it, so the test waits for content and not for
    // mere existence.
    ASSERT_TRUE(waitUntil([&] { return !varno_test::fileBytes(run.dir.filePath(QStringLiteral("pid"))).isEmpty(); }, 20000));
    EXPECT_EQ(run.status(), "Generating the material texture…");
    EXPECT_FALSE(run.find<QPushButton>("aiMaterialGenerate")->isEnabled());
    const qint64 pid = varno_test::fileBytes(run.dir.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
    QTest::keyClick(&run.dialog, Qt::Key_Escape);
    EXPECT_EQ(run.dialog.result(), QDialog::Rejected);
    // Escape rejects the dialog at once while the process is stopped afterwards, so the status is
    // awaited before the process is checked.
    ASSERT_TRUE(waitUntil([&] { return run.status() == "Generation stopped."; }, 10000));
    EXPECT_FALSE(varno_test::processAlive(pid));
}
