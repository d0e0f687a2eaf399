#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace varno_test {

// Tests that need the Secret Service run in a child of this binary under a
// private session bus with its own unlocked gnome-keyring, so the store is
// the real one and no user's keyring is ever touched.
inline bool insidePrivateKeyring()
{
    return qEnvironmentVariableIsSet("VARNO_TEST_PRIVATE_KEYRING");
}

inline void runInPrivateKeyring(const QString& filter)
{
    if (insidePrivateKeyring())
        GTEST_SKIP() << "already inside";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VARNO_TEST_PRIVATE_KEYRING"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 "
                                "&& exec \"$0\" --gtest_filter=\"$1\""),
                 QCoreApplication::applicationFilePath(), filter});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ]")) << output.constData();
    EXPECT_FALSE(output.contains("SKIPPED ]")) << output.constData();
}

// What the keyring holds under `target`, read by the desktop's own tool.
inline QByteArray keyringLookup(const QByteArray& target)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("target"), QString::fromLatin1(target)});
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput();
}

} // namespace varno_test
