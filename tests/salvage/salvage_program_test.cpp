// The built ruvo_salvage on an X server of its own (so no other test's window
// or clipboard gets in the way), with the model offered on the clipboard by
// xclip and the keys typed through xdotool, as a user would.
#include "rescue_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

using namespace salvage_test;

namespace {

const QString noModel = QStringLiteral("未找到模型資料。請在舊版模型畫面按 Ctrl+A、Ctrl+C，再回來重試。");
const QString rescuing = QStringLiteral("正在保存及重新讀取精確幾何，請保持兩個視窗開住…");

class XServer {
public:
    XServer()
    {
        // Xvfb picks a free display and tells its number on standard output.
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
        if (!server.waitForStarted())
            return;
        while (!server.canReadLine() && server.waitForReadyRead(10'000)) {
        }
        if (server.canReadLine())
            display = ":" + QString::fromLatin1(server.readLine()).trimmed();
    }
    ~XServer()
    {
        stopOwner();
        server.terminate();
        server.waitForFinished();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("XAUTHORITY");
        return env;
    }

    // Runs an X client to its end; its standard output.
    QByteArray run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        process.waitForFinished(20'000);
        return process.readAllStandardOutput();
    }

    // Takes the clipboard in another process, as the copying program would;
    // the owner lives until the next offer or the end of the test.
    void offer(const QString& type, const QByteArray& bytes)
    {
        const QString file = files.filePath(QString("offer-%1").arg(++offers));
        writeFile(file, bytes);
        stopOwner();
        owner = std::make_unique<QProcess>();
        owner->setProcessEnvironment(environment());
        owner->setProcessChannelMode(QProcess::MergedChannels);
        owner->start("xclip", {"-quiet", "-selection", "clipboard", "-t", type, "-i", file});
        ASSERT_TRUE(owner->waitForStarted());
        // xclip says it waits before its request for the selection has reached
        // the server; the server has it once another client sees the type offered.
        QElapsedTimer clock;
        clock.start();
        while (!run("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"}).split('\n').contains(type.toUtf8())) {
            ASSERT_TRUE(owner->state() == QProcess::Running && clock.elapsed() < 10'000)
                << "xclip did not take the clipboard";
            owner->waitForReadyRead(50);
        }
    }

    // Asks the window to close, as its title bar's close button would.
    void close(unsigned long window) const
    {
        Display* connection = XOpenDisplay(display.toLatin1().constData());
        ASSERT_NE(connection, nullptr);
        // A window already gone is the program's fault to report, not a reason to end the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(connection, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(connection, window, False, NoEventMask, &event);
        XSync(connection, False);
        XCloseDisplay(connection);
    }

    QString display;

private:
    void stopOwner()
    {
        if (!owner)
            return;
        owner->kill();
        owner->waitForFinished();
        owner.reset();
    }

    QProcess server;
    std::unique_ptr<QProcess> owner;
    QTemporaryDir files;
    int offers = 0;
};

// One run of ruvo_salvage, its save dialog answered by `target` (or shown,
// when `target` is empty), every status text it shows recorded. `adjust`
// changes the environment; `inChild` runs in the new process before it starts.
class Salvage {
public:
    Salvage(XServer& x, const QString& target, const std::function<void(QProcessEnvironment&)>& adjust = {},
        const std::function<void()>& inChild = {})
        : x(x)
        , log(logDir.filePath("status"))
    {
        QProcessEnvironment env = x.environment();
        if (!target.isEmpty())
            env.insert("RUVO_SALVAGE_SAVE_PATH", target);
        env.insert("RUVO_SALVAGE_STATUS_LOG", log);
        if (adjust)
            adjust(env);
        program.setProcessEnvironment(env);
        if (inChild)
            program.setChildProcessModifier(inChild);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(RUVO_SALVAGE_EXE, {});
        EXPECT_TRUE(program.waitForStarted());
        EXPECT_TRUE(waitForStatus(1));
        const QByteArray found = x.run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "Model Rescue"});
        window = found.split('\n').value(0).toULong();
        EXPECT_NE(window, 0UL);
        x.run("xdotool", {"windowfocus", "--sync", QString::number(window)});
    }
    ~Salvage()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    QStringList statuses() const
    {
        QStringList texts = QString::fromUtf8(readFile(log)).split(QChar(0));
        texts.removeLast(); // after the last NUL
        return texts;
    }
    // False as soon as the program has ended without showing them.
    bool waitForStatus(int count)
    {
        QElapsedTimer clock;
        clock.start();
        while (statuses().size() < count) {
            if (program.state() == QProcess::NotRunning || program.waitForFinished(5)
                || clock.elapsed() > 30'000)
                return statuses().size() >= count;
        }
        return true;
    }
    void key(const char* name) const { x.run("xdotool", {"key", name}); }
    bool running() const { return program.state() == QProcess::Running; }
    bool exitsCleanly()
    {
        return program.waitForFinished(10'000) && program.exitStatus() == QProcess::NormalExit
            && program.exitCode() == 0;
    }

    XServer& x;
    QTemporaryDir logDir;
    QString log;
    QProcess program;
    unsigned long window = 0;
};

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

class SalvageProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start"; }

    XServer x;
    QTemporaryDir dir;
};

} // namespace

TEST_F(SalvageProgram, SavesTheOfferedModelAndNeverReplacesAFile)
{
    const QString target = dir.filePath("rescued.ruvo");
    Salvage salvage(x, target);

    // Copied text is not a model: no save, no file.
    x.offer("UTF8_STRING", "just some text");
    salvage.key("Return");
    ASSERT_TRUE(salvage.waitForStatus(2));
    EXPECT_EQ(salvage.statuses()[1], noModel);

    // The model type with damaged bytes is refused before anything is written.
    x.offer("application/x-solvane-selection", "{\"format\": \"Solvane\", \"units\": ");
    salvage.key("Return");
    ASSERT_TRUE(salvage.waitForStatus(4));
    EXPECT_EQ(salvage.statuses()[2], rescuing);
    EXPECT_EQ(salvage.statuses()[3],
        "未完成救援：Clipboard does not contain valid project JSON\n請不要關閉舊版。若已產生救援檔，請保留。\n" + target);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    const QByteArray model = modelBytes(sampleModel());
    x.offer("application/x-solvane-selection", model);
    salvage.key("Return");
    ASSERT_TRUE(salvage.waitForStatus(6));
    const QString text = salvage.statuses()[5];
    EXPECT_EQ(readFile(target), model);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("rescued.ruvo"));
    const QString head = "已另存並通過精確幾何讀回核對：\n" + target + "\n5 個物件（包括 2 個群組），0.0 MiB\n\n"
        + "這只確認已複製的模型，未確認整份未儲存工程完整。請保持舊版開住，核對內容。\n\n";
    ASSERT_TRUE(text.startsWith(head)) << text.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(text.mid(head.size()).toUtf8()).object();
    EXPECT_EQ(summary["sha256"].toString(), sha256sumOf(target));
    EXPECT_EQ(summary["bytes"].toInteger(), QFileInfo(target).size());
    EXPECT_EQ(summary["objects"].toInteger(), 5);
    EXPECT_EQ(summary["groups"].toInteger(), 2);
    EXPECT_EQ(summary["geometry_objects"].toInteger(), 3);
    EXPECT_EQ(summary["byte_identical"], QJsonValue(true));
    EXPECT_EQ(summary["exact_readback"], QJsonValue(true));
    EXPECT_NEAR(summary["bounds_min_mm"].toArray()[0].toDouble(), -1000, 1e-6);
    EXPECT_NEAR(summary["bounds_max_mm"].toArray()[1].toDouble(), 610, 1e-6);

    // The same name again: refused, and the file is the same file with the same bytes.
    const ino_t inode = inodeOf(target);
    salvage.key("Return");
    ASSERT_TRUE(salvage.waitForStatus(8));
    EXPECT_EQ(salvage.statuses()[7],
        "未完成救援：This file already exists. Choose a NEW recovery filename; existing files are never replaced.\n"
        "請不要關閉舊版。若已產生救援檔，請保留。\n" + target);
    EXPECT_EQ(readFile(target), model);
    EXPECT_EQ(inodeOf(target), inode);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("rescued.ruvo"));

    // Outside a rescue Esc closes the window and ends the program.
    salvage.key("Escape");
    EXPECT_TRUE(salvage.exitsCleanly());
    EXPECT_EQ(salvage.statuses().size(), 8);
}

TEST_F(SalvageProgram, EscAndCloseDoNothingWhileARescueRuns)
{
    // Enough distinct solids that rebuilding them all takes a while.
    std::vector<ruvo::Entity> entities;
    for (int i = 0; i < 600; ++i)
        entities.push_back(box(QString("b%1").arg(i), {double(i) * 20, 0, 0}, {10 + i * 0.001, 10, 10}));
    const QByteArray model = modelBytes(entities);
    const QString target = dir.filePath("large.ruvo");
    Salvage salvage(x, target);
    x.offer("application/x-solvane-selection", model);

    salvage.key("Return");
    ASSERT_TRUE(salvage.waitForStatus(2));
    EXPECT_EQ(salvage.statuses()[1], rescuing);
    QElapsedTimer sinceSent;
    salvage.key("Escape");
    x.close(salvage.window);
    sinceSent.start();

    ASSERT_TRUE(salvage.waitForStatus(3)) << "the window closed during the rescue";
    // Both arrived while the rescue still ran, or the test proves nothing.
    ASSERT_GT(sinceSent.elapsed(), 300) << "the rescue ended too soon to test";
    EXPECT_TRUE(salvage.running());
    EXPECT_TRUE(salvage.statuses()[2].contains("\n600 個物件（包括 0 個群組），")) << salvage.statuses()[2].toStdString();
    EXPECT_EQ(readFile(target), model);

    // Once the result is shown the close button closes the window.
    x.close(salvage.window);
    EXPECT_TRUE(salvage.exitsCleanly());
}

TEST_F(SalvageProgram, WithoutDocumentsTheDialogOpensAtHomeAndTheFileIsAnOrdinaryNewFile)
{
    // A user whose home has no documents folder, started from another folder.
    const QString home = dir.filePath("home");
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(elsewhere));
    Salvage salvage(x, QString(), [&](QProcessEnvironment& env) {
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
    });
    salvage.program.setWorkingDirectory(elsewhere);

    // The window carries the application icon.
    const QByteArray icon = x.run("xprop", {"-id", QString::number(salvage.window), "_NET_WM_ICON"});
    EXPECT_TRUE(icon.startsWith("_NET_WM_ICON(CARDINAL) = ")) << icon.toStdString();

    // The toolkit's own save dialog: Return takes the proposed name where it opened.
    x.offer("application/x-solvane-selection", modelBytes(sampleModel()));
    salvage.key("Return");
    const QByteArray dialog = x.run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "另存救援模型"});
    ASSERT_FALSE(dialog.trimmed().isEmpty());
    x.run("xdotool", {"windowfocus", "--sync", QString(dialog.trimmed().split('\n').value(0))});
    salvage.key("Return");
    ASSERT_TRUE(salvage.waitForStatus(3));
    EXPECT_TRUE(salvage.statuses()[2].startsWith("已另存並通過精確幾何讀回核對：\n" + home + "/Recovered-model-"))
        << salvage.statuses()[2].toStdString();
    const QStringList saved = QDir(home).entryList({"Recovered-model-*.ruvo"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(home + "/" + saved.first()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(SalvageProgram, ARescuePastTheFileSizeLimitIsRefusedWithItsReason)
{
    std::vector<ruvo::Entity> entities;
    for (int i = 0; i < 60; ++i)
        entities.push_back(box(QString("b%1").arg(i), {double(i) * 20, 0, 0}, {10, 10, 10}));
    const QByteArray model = modelBytes(entities);
    ASSERT_GT(model.size(), 16 * 1024);
    const QString target = dir.filePath("limited.ruvo");
    Salvage salvage(x, target, {}, [] {
        const rlimit size{rlim_t(16 * 1024), rlim_t(16 * 1024)};
        setrlimit(RLIMIT_FSIZE, &size);
    });
    x.offer("application/x-solvane-selection", model);
    salvage.key("Return");
    ASSERT_TRUE(salvage.waitForStatus(3)) << "ended by the file-size limit";
    EXPECT_EQ(salvage.statuses()[2],
        "未完成救援：Cannot write the complete recovery file: File too large\n請不要關閉舊版。若已產生救援檔，請保留。\n"
            + target) << salvage.statuses()[2].toStdString();
    EXPECT_TRUE(salvage.running());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
