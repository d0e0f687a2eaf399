// Starts the built program on an empty project as a user would, draws a
// rectangle with R and typed sizes, pulls it with P and a typed distance,
// saves with Ctrl+S and quits: the saved file holds one exact solid.
#include "geometry/exact/entity_shape.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "program_support.h"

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

using namespace varno_test;

TEST(ProgramDrawing, TypedRectanglePulledIntoABoxIsSavedAsOneSolid)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    const QString program = QStringLiteral(VARNO_BINARY_DIR "/app/varno");
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    const OwnDisplay x;
    ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
    QTemporaryDir home;
    const QString root = home.path();
    const QProcessEnvironment environment = programEnvironment(x, root);
    const QString path = root + QStringLiteral("/workshop.ruvo");
    ruvo::saveProjectFile(path, ruvo::ProjectData{}, false);

    QProcess varno;
    varno.setProcessEnvironment(environment);
    varno.setWorkingDirectory(root);
    varno.start(program, {path});
    ASSERT_TRUE(varno.waitForStarted(5000));
    QByteArray ids;
    const bool shown = waitUntil([&] {
        return xdotool(x, {"search", "--onlyvisible", "--name", "workshop.ruvo — varno"}, &ids) == 0
            && !ids.trimmed().isEmpty();
    }, 60000);
    // Nothing in the project to frame: the start says so in a box the user closes.
    const bool told = shown && closeMessageBox(x, QStringLiteral("Open"));
    bool saved = false;
    if (told) {
        const QString window = QString::fromLatin1(ids.trimmed().split('\n').last());
        xdotool(x, {"windowfocus", "--sync", window});
        const auto keys = [&](const QStringList& names) {
            for (const QString& name : names) {
                xdotool(x, {"key", "--window", window, name});
                QThread::msleep(60); // each key is handled before the next arrives
            }
        };
        keys({"r"});
        xdotool(x, {"type", "--window", window, "--delay", "60", "1200,600"});
        keys({"Return", "p"});
        xdotool(x, {"type", "--window", window, "--delay", "60", "720"});
        keys({"Return", "ctrl+s"});
        // The backup comes first and the save's modal progress goes last: done
        // once the title no longer marks the project as changed.
        const auto title = [&] {
            QByteArray name;
            xdotool(x, {"getwindowname", window}, &name);
            return QString::fromUtf8(name).trimmed();
        };
        saved = waitUntil([&] {
            return QFile::exists(path + QStringLiteral(".bak")) && title().startsWith(QStringLiteral("workshop.ruvo — varno"));
        }, 60000);
        quitThroughFileMenu(x, window);
    }
    const bool quit = varno.waitForFinished(60000);
    if (!quit) {
        varno.kill();
        varno.waitForFinished(5000);
    }
    const QString errors = QString::fromUtf8(varno.readAllStandardError());
    ASSERT_TRUE(shown) << errors.toStdString();
    ASSERT_TRUE(told) << errors.toStdString();
    ASSERT_TRUE(saved) << errors.toStdString();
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
