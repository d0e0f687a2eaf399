// The shared test run of the test binaries: every run gets its own HOME and XDG
// folders so that settings and data never touch a real user's files, and a
// QApplication (offscreen unless the caller chose a platform) for widget code.
// Settings go through the programs' own format, as in the programs.
#include "tests/support/test_runner.h"

#include "platform/settings_format.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

int runVarnoTests(int argc, char** argv)
{
    ruvo::useSettingsFormat();
    QTemporaryDir home(QDir::tempPath() + "/varno-test-home-XXXXXX");
    if (!home.isValid())
        return 3;
    const QByteArray root = home.path().toUtf8();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
    QDir().mkpath(home.path() + "/runtime");
    QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("varno");
    QCoreApplication::setApplicationName("varno");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
