// Starts the built program on an empty project as a user would, draws a
// rectangle with R and typed sizes, pulls it with P and a typed distance,
// saves with Ctrl+S and quits: the saved file holds one exact solid.
#include "app/shell/terms_dialog.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "tests/support/own_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <TopAbs_ShapeEnum.hxx>

#include <functional>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(25);
    }
    return true;
}

int runXdotool(const varno_test::OwnDisplay& x, const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess tool;
    tool.setProcessEnvironment(x.environment());
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(15000))
        return -1;
    if (out)
        *out = tool.readAllStandardOutput();
    return tool.exitCode();
}

} // namespace

TEST(ProgramDrawing, TypedRectanglePulledIntoABoxIsSavedAsOneSolid)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    const QString program = QStringLiteral(VARNO_BINARY_DIR "/app/varno");
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    const varno_test::OwnDisplay x;
    ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";

    QTemporaryDir home;
    const QString root = home.path();
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = x.environment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    {
        const QString folder = QStringLiteral(VARNO_BINARY_DIR "/app");
        QSettings settings(root + QStringLiteral("/config/varno/varno.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("legal/distributionAccepted"),
            ruvo::termsDigest(bytesOf(folder + QStringLiteral("/TERMS.txt")),
                              bytesOf(folder + QStringLiteral("/PRIVACY.txt"))));
    }
    const QString path = root + QStringLiteral("/workshop.ruvo");
    ruvo::saveProjectFile(path, ruvo::ProjectData{}, false);

    QProcess varno;
    varno.setProcessEnvironment(environment);
    varno.setWorkingDirectory(root);
    varno.start(program, {path});
    ASSERT_TRUE(varno.waitForStarted(5000));
    QByteArray ids;
    const bool shown = waitFor([&] {
        return runXdotool(x, {"search", "--onlyvisible", "--name", "workshop.ruvo — varno"}, &ids) == 0
            && !ids.trimmed().isEmpty();
    }, 20000);
    bool saved = false;
    if (shown) {
        const QString window = QString::fromLatin1(ids.trimmed().split('\n').last());
        runXdotool(x, {"windowfocus", "--sync", window});
        const auto keys = [&](const QStringList& names) {
            for (const QString& name : names) {
                runXdotool(x, {"key", "--window", window, name});
                QThread::msleep(60); // each key is handled before the next arrives
            }
        };
        keys({"r"});
        runXdotool(x, {"type", "--window", window, "--delay", "60", "1200,600"});
        keys({"Return", "p"});
        runXdotool(x, {"type", "--window", window, "--delay", "60", "720"});
        keys({"Return", "ctrl+s"});
        saved = waitFor([&] { return QFile::exists(path + QStringLiteral(".bak")); }, 15000);
        // Quit through File > Exit, its last entry, as a user would.
        runXdotool(x, {"mousemove", "--window", window, "20", "10"});
        runXdotool(x, {"click", "1"});
        QThread::msleep(300);
        keys({"Up", "Return"});
    }
    const bool quit = varno.waitForFinished(15000);
    if (!quit) {
        varno.kill();
        varno.waitForFinished(5000);
    }
    ASSERT_TRUE(shown) << varno.readAllStandardError().toStdString();
    ASSERT_TRUE(saved) << varno.readAllStandardError().toStdString();
    EXPECT_TRUE(quit);

    const ruvo::ProjectData read = ruvo::loadProjectFile(path);
    ASSERT_EQ(read.objects.size(), 1u);
    const TopoDS_Shape shape = ruvo::entityWorldShape(read.objects.front());
    EXPECT_EQ(ruvo::subShapeCount(shape, TopAbs_SOLID), 1);
    EXPECT_NEAR(ruvo::solidVolume(shape), 1200.0 * 600.0 * 720.0, 1e-2);
    const ruvo::Bounds box = ruvo::shapeBounds(shape);
    EXPECT_NEAR(box.max.x - box.min.x, 1200.0, 1e-6);
    EXPECT_NEAR(box.max.y - box.min.y, 600.0, 1e-6);
    EXPECT_NEAR(box.max.z - box.min.z, 720.0, 1e-6);
}
