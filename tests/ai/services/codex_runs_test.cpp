/*
 * Checks the helpers around one codex command run: reading the login status, building the argument
 * list, reading the JSON event stream, sorting failures into classes and finding the picture the
 * run left on disk. Most checks feed fixed text or files to a helper and compare the result, often
 * just at a limit and just past it. The thread id taken from the event stream is what later names
 * the folder searched for the image, so both ends are strict about its form. The argument test
 * uses the application's default QSettings and clears the "ai" group before and after.
 */
#include "ai/services/codex_render_polish.h"
#include "ai/services/codex_runs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

using namespace ruvo;

// A sign-in text counts only together with a clean exit, while a signed-out text counts either
// way. "Not logged in" also contains "logged in", so the negative wording has to win. The coloured
// row shows that escape sequences, letter case and runs of blanks make no difference to the match.
TEST(CodexLoginStatus, VerdictsFromStatusTexts)
{
    struct Case {
        bool clean;
        const char* output;
        int expected;
    };
    const Case cases[] = {
        {true, "Logged in using ChatGPT\n", SignedInWithChatGpt},
        {true, "Logged in using an API key - sk-***\n", SignedInOtherwise},
        {true, "signed in with your access token", SignedInOtherwise},
        {true, "Not logged in", SignedOut},
        {false, "Not logged in", SignedOut},
        {false, "You are signed out.", SignedOut},
        {false, "Logged in using ChatGPT", Inconclusive},
        {true, "Everything is fine", Inconclusive},
        {true, "\x1b[1;32mLOGGED   IN\x1b[0m USING \x1b[33mCHATGPT\x1b[0m", SignedInWithChatGpt},
        {true, "", Inconclusive},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCodexLoginStatus(c.clean, QByteArray(c.output)), c.expected) << c.output;
}

// The list has 29 fixed entries, the last two switching image generation on for the render purpose
// and off for the other two. An accepted model adds a "--model" pair from index 29 on.
TEST(CodexExecArguments, FixedListThenAValidModelOfThePurpose)
{
    QSettings settings;
    // A model left in the settings would lengthen the list and break the exact count below.
    settings.remove(QStringLiteral("ai"));
    const QStringList polish = codexExecArguments(RenderPolish);
    // Stops the test on a wrong size, since the lines below index into the list.
    ASSERT_EQ(polish.size(), 29);
    EXPECT_EQ(polish.mid(0, 3), (QStringList{"-a", "never", "exec"}));
    EXPECT_EQ(polish[12], QStringLiteral("forced_login_method=\"chatgpt\""));
    EXPECT_EQ(polish[14], QStringLiteral("web_search=\"disabled\""));
    EXPECT_EQ(polish.mid(27), (QStringList{"--enable", "image_generation"}));
    EXPECT_EQ(codexExecArguments(ModellingPlan).mid(27), (QStringList{"--disable", "image_generation"}));
    EXPECT_EQ(codexExecArguments(SceneAnalysis).mid(27), (QStringList{"--disable", "image_generation"}));

    struct Case {
        const char* key;
        int purpose;
        const char* value;
        // What follows the 29 fixed entries; empty when the stored model is refused or belongs to
        // another purpose.
        QStringList tail;
    };
    // Blanks around a name are trimmed, but one inside it refuses the name, as does a key-like
    // "sk-" start. In the last row a render model is stored while the modelling purpose asks, so
    // nothing is added.
    const Case cases[] = {
        {"ai/providers/0/renderModel", RenderPolish, " gpt-5.5 ", {"--model", "gpt-5.5"}},
        {"ai/providers/0/model", ModellingPlan, "gpt-5", {"--model", "gpt-5"}},
        {"ai/providers/0/sceneModel", SceneAnalysis, "o4-mini", {"--model", "o4-mini"}},
        {"ai/providers/0/model", ModellingPlan, "gpt 5", {}},
        {"ai/providers/0/model", ModellingPlan, "", {}},
        {"ai/providers/0/model", ModellingPlan, "sk-abcdef", {}},
        {"ai/providers/0/renderModel", ModellingPlan, "gpt-5", {}},
    };
    for (const Case& c : cases) {
        // Each row starts from an empty group, so its tail can come only from the key it sets.
        settings.remove(QStringLiteral("ai"));
        settings.setValue(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_EQ(codexExecArguments(c.purpose).mid(29), c.tail) << c.key << " " << c.value;
    }
    settings.remove(QStringLiteral("ai"));
}

TEST(CodexExecReader, EventsAreReadAndBounded)
{
    CodexExecReader reader;
    const QByteArray id = "0a1b2c3d-0000-1111-2222-333344445555";
    // The read ends in the middle of a second event. The finished first line is handled at once
    // and the rest must wait for its newline.
    reader.readOutput("{\"type\":\"thread.started\",\"thread_id\":\"" + id + "\"}\n{\"type\":\"thread.st");
    EXPECT_EQ(reader.threadId, QString::fromLatin1(id));
    reader.readOutput("arted\",\"thread_id\":\"ffffffff-0000-1111-2222-333344445555\"}\n");
    EXPECT_EQ(reader.threadId, QString::fromLatin1(id)) << "a second thread id replaced the first";

    CodexExecReader fresh;
    fresh.readOutput("{\"type\":\"thread.started\",\"thread_id\":\"not-a-uuid\"}\nnot json\n[1,2]\n");
    // The doubled backslash leaves a JSON escape in the text, so the decoded id is a valid uuid
    // followed by a newline. That must be refused just like the plain non-uuid above.
    fresh.readOutput("{\"type\":\"thread.started\",\"thread_id\":\"" + id + "\\n\"}\n");
    EXPECT_TRUE(fresh.threadId.isEmpty());

    // A line one byte over the limit is dropped whole, split across reads.
    QByteArray overlong(codexEventLineLimit + 1, 'x');
    overlong.replace(0, 26, "{\"type\":\"turn.completed\"}");
    reader.readOutput(overlong.left(1000));
    // The agent message arrives in the same read as the end of the long line and must still be
    // taken, so a dropped line does not stop the reader.
    reader.readOutput(overlong.mid(1000) + "\n{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"hi\"}}\n");
    EXPECT_FALSE(reader.turnCompleted);
    EXPECT_EQ(reader.lastAgentMessage, QStringLiteral("hi"));
    // A line of exactly the limit is read.
    QByteArray exact = "{\"type\":\"turn.completed\",\"pad\":\"";
    // The 2 leaves room for the closing quote and brace. The newline sent afterwards does not
    // count towards the limit.
    exact += QByteArray(codexEventLineLimit - exact.size() - 2, 'p') + "\"}";
    ASSERT_EQ(exact.size(), codexEventLineLimit);
    reader.readOutput(exact + "\n");
    EXPECT_TRUE(reader.turnCompleted);

    // An agent message that is too long is cut to its limit, not dropped, and replaces the earlier
    // "hi".
    const QString longText(20000, QLatin1Char('m'));
    reader.readOutput("{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"" + longText.toUtf8() + "\"}}\n");
    EXPECT_EQ(reader.lastAgentMessage.size(), codexAgentMessageLimit);

    reader.readError(QByteArray(10000, 'e'));
    // The two events carry their message in different places, one at the top level and one inside
    // "error". The last line has no newline, so only finishOutput gets it read.
    reader.readOutput("{\"type\":\"error\",\"message\":\"usage \"}\n{\"type\":\"turn.failed\",\"error\":{\"message\":\"limit\"}}");
    reader.finishOutput();
    EXPECT_EQ(reader.diagnostics.size(), codexDiagnosticsLimit);
    // Diagnostics keep the newest bytes: the 10000 from the error stream fill the buffer, and the
    // later messages push the oldest out.
    EXPECT_TRUE(reader.diagnostics.endsWith("usage limit"));

    CodexExecReader status;
    status.readStatusOutput(QByteArray(5000, 'a') + "Logged in using ChatGPT");
    EXPECT_EQ(status.outputBuffer.size(), codexStatusOutputLimit);
}

// Matching ignores case, and any text without a known phrase, the empty one included, is a plain
// failure.
TEST(CodexFailure, ClassesInTheirOrder)
{
    // Holds signs of both a limit and a missing sign-in; the limit is tested first and wins.
    EXPECT_EQ(classifyCodexFailure("HTTP 429 Unauthorized"), CodexRenderPolish::LimitReached);
    EXPECT_EQ(classifyCodexFailure("You've hit your Usage Limit"), CodexRenderPolish::LimitReached);
    EXPECT_EQ(classifyCodexFailure("quota exceeded"), CodexRenderPolish::LimitReached);
    EXPECT_EQ(classifyCodexFailure("401 Unauthorized"), CodexRenderPolish::SignInRequired);
    EXPECT_EQ(classifyCodexFailure("Login required"), CodexRenderPolish::SignInRequired);
    EXPECT_EQ(classifyCodexFailure("stream disconnected"), CodexRenderPolish::Failed);
    EXPECT_EQ(classifyCodexFailure(""), CodexRenderPolish::Failed);
}

namespace {

// A failed ASSERT leaves only this helper, not the calling test, and it needs a void return type.
void writePng(const QString& path, QColor colour, QSize size = {8, 6})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// Sets the modification time explicitly, so the order of files does not hang on how fast they were
// written. The file must be open for setFileTime, and ReadWrite keeps its content.
void setAge(const QString& path, int secondsAgo)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
}

} // namespace

TEST(CodexGeneratedImage, NewestUsablePngInsideTheThreadFolder)
{
    QTemporaryDir home;
    const QString id = QStringLiteral("0a1b2c3d-0000-1111-2222-333344445555");
    const QString folder = home.path() + QStringLiteral("/generated_images/") + id;
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(findGeneratedImage(home.path(), id).isNull());
    EXPECT_TRUE(findGeneratedImage(home.path(), QString()).isNull());

    writePng(folder + QStringLiteral("/exec-old.png"), Qt::red);
    setAge(folder + QStringLiteral("/exec-old.png"), 100);
    writePng(folder + QStringLiteral("/ig_new.png"), Qt::green);
    setAge(folder + QStringLiteral("/ig_new.png"), 50);
    // The most recent file of the three, but its name starts with neither "exec-" nor "ig_", so
    // the green one wins.
    writePng(folder + QStringLiteral("/other.png"), Qt::blue);
    EXPECT_EQ(findGeneratedImage(home.path(), id).pixelColor(0, 0), QColor(Qt::green));

    // Newer but unusable files are passed over: oversized, empty, not a PNG.
    QFile big(folder + QStringLiteral("/exec-big.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(40 * 1024 * 1024));
    big.close();
    QFile empty(folder + QStringLiteral("/exec-empty.png"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // JPEG data under a .png name: the content decides, not the suffix.
    QImage(4, 4, QImage::Format_RGB32).save(folder + QStringLiteral("/exec-jpeg.png"), "JPEG");
    EXPECT_EQ(findGeneratedImage(home.path(), id).pixelColor(0, 0), QColor(Qt::green));

    // A PNG whose header claims more than 20,000,000 pixels is not read.
    QFile::remove(folder + QStringLiteral("/ig_new.png"));
    QFile::remove(folder + QStringLiteral("/exec-old.png"));
    // 5000 x 4001 is 20,005,000 pixels, just over the limit.
    writePng(folder + QStringLiteral("/exec-huge.png"), Qt::white, {5000, 4001});
    EXPECT_TRUE(findGeneratedImage(home.path(), id).isNull());

    // A thread id that walks out of the folder, or a linked thread folder, finds nothing.
    QTemporaryDir outside;
    // The outside folder holds an image with a fitting name, so both lookups below would find it
    // if the path were followed.
    writePng(outside.path() + QStringLiteral("/exec-1.png"), Qt::red);
    // Two steps up from generated_images is the directory that holds both temporary folders.
    EXPECT_TRUE(findGeneratedImage(home.path(), QStringLiteral("../../") + QFileInfo(outside.path()).fileName()).isNull());
    const QString linkedId = QStringLiteral("11111111-0000-1111-2222-333344445555");
    // This id is well formed, so only the check for a link can turn it down.
    ASSERT_TRUE(QFile::link(outside.path(), home.path() + QStringLiteral("/generated_images/") + linkedId));
    EXPECT_TRUE(findGeneratedImage(home.path(), linkedId).isNull());
}

TEST(CodexReferenceImage, FitsWithinTheSideLimitOnWhite)
{
    QTemporaryDir dir;
    QImage large(6000, 4000, QImage::Format_ARGB32);
    large.fill(Qt::transparent);
    ASSERT_TRUE(writeReferenceImage(large, dir.path()));
    QImageReader reader(dir.filePath(QStringLiteral("reference.jpg")));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage written = reader.read();
    // The longer side sets the scale: 3072 / 6000 is 0.512, and 4000 x 0.512 gives 2048.
    EXPECT_EQ(written.size(), QSize(3072, 2048));
    // JPEG has no alpha, so transparent areas must be laid on white first. The margin below 255
    // allows for compression loss.
    EXPECT_GT(qGray(written.pixel(100, 100)), 250);
    EXPECT_FALSE(writeReferenceImage(large, dir.path() + QStringLiteral("/missing/folder")));
}
