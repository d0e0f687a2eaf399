/*
 * Exercises the log message handler on real files in a temporary folder. The log path is shared by
 * the whole process, so each test sets it first and clears it at the end. Messages go straight to
 * the handler, which therefore need not be installed, and the tests read the files back to check
 * format, rotation and failed writes.
 */
#include "app/shell/log_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("varno.log");
        ruvo::setLogPath(path);
    }
    // Runs before the folder member is destroyed, so no later message is aimed at a deleted
    // folder.
    void TearDown() override { ruvo::setLogPath(QString()); }

    static void log(QtMsgType type, const QString& text) { ruvo::logMessageHandler(type, QMessageLogContext(), text); }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void fill(const QString& file, qint64 size, char byte)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, byte));
    }

    QTemporaryDir folder;
    QString path;
};

TEST_F(LogFileTest, WritesOneStampedLinePerMessageWithItsTypeNumber)
{
    log(QtWarningMsg, "first");
    log(QtInfoMsg, "two\nlines");
    log(QtCriticalMsg, "third");
    const QString text = QString::fromUtf8(read(path));
    // The numbers are Qt's own message type values: warning 1, critical 2, info 4. A line break
    // inside a message is kept, so the second message covers two lines under one stamp.
    const QRegularExpression line(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ \\[1\\] first\n"
        "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ \\[4\\] two\nlines\n"
        "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ \\[2\\] third\n$");
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(ruvo::logLine("2024-05-01T10:20:30Z", QtDebugMsg, "x"), QByteArray("2024-05-01T10:20:30Z [0] x\n"));
}

TEST_F(LogFileTest, RotatesOnlyOnceTheFileIsLargerThanOneMebibyte)
{
    // Exactly 1048576 bytes is not yet too large, so the first message is still appended. That
    // pushes the file over the limit, and the next message moves it to .previous, replacing the
    // ten bytes there, and begins a new file.
    fill(path, 1048576, 'a');
    fill(path + ".previous", 10, 'p');
    log(QtWarningMsg, "appended");
    EXPECT_GT(read(path).size(), 1048576);
    EXPECT_EQ(read(path + ".previous"), QByteArray(10, 'p'));

    log(QtWarningMsg, "fresh");
    const QByteArray fresh = read(path);
    EXPECT_TRUE(fresh.endsWith("] fresh\n"));
    EXPECT_EQ(fresh.count('\n'), 1);
    const QByteArray previous = read(path + ".previous");
    EXPECT_TRUE(previous.startsWith("aaaa"));
    EXPECT_TRUE(previous.endsWith("] appended\n"));
}

TEST_F(LogFileTest, DropsMessagesItCannotWriteAndKeepsLoggingAfterwards)
{
    // A path under a regular file cannot be opened, for root too.
    fill(folder.filePath("file"), 1, 'x');
    ruvo::setLogPath(folder.filePath("file/varno.log"));
    log(QtWarningMsg, "lost");
    EXPECT_FALSE(QFile::exists(folder.filePath("file/varno.log")));

    // Neither the failed open nor a message without a path stops later messages.
    ruvo::setLogPath(QString());
    log(QtWarningMsg, "nowhere");
    ruvo::setLogPath(path);
    log(QtWarningMsg, "after");
    const QByteArray text = read(path);
    EXPECT_TRUE(text.endsWith("] after\n")) << text.toStdString();
    // One line break means that neither "lost" nor "nowhere" was held back and written later.
    EXPECT_EQ(text.count('\n'), 1);
}

} // namespace
