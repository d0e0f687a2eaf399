// The programs' settings file on a file system that refuses the write (a
// file-size limit, a full disk), for settings within and past the 16 KiB Qt
// buffers: the earlier file stays byte for byte and the settings say why.
#include "platform/settings_format.h"

#include "tests/support/disk_limits.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace ruvo;
using varno_test::FileSizeLimit;
using varno_test::TinyDisk;
using varno_test::fileBytes;
using varno_test::filesIn;

namespace {

// Qt writes through a buffer of this size; a failure to write what is left
// in it at the end is the one Qt's own save passes over.
constexpr int qtBuffer = 16 * 1024;

} // namespace

TEST(SettingsFormat, IsTheDefaultAndKeepsTheUsualFile)
{
    const QSettings::Format format = useSettingsFormat();
    EXPECT_EQ(QSettings::defaultFormat(), format);
    QSettings settings;
    EXPECT_EQ(settings.format(), format);
    EXPECT_EQ(settings.fileName(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/varno/varno.conf"));
    settings.setValue(QStringLiteral("tools/showText"), true);
    settings.sync();
    EXPECT_EQ(settings.status(), QSettings::NoError);
    EXPECT_EQ(QSettings(settings.fileName(), QSettings::IniFormat).value(QStringLiteral("tools/showText")).toBool(), true);
}

TEST(SettingsFormat, AWriteTheSystemRefusesKeepsTheEarlierFileAndIsAnError)
{
    const QSettings::Format format = useSettingsFormat();
    const struct {
        const char* name;
        bool fullDisk;
        int size;
    } cases[] = {
        {"file-size limit, within the buffer", false, 12 * 1024},
        {"file-size limit, past the buffer", false, 40 * 1024},
        {"full disk, within the buffer", true, 12 * 1024},
        {"full disk, past the buffer", true, 40 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.size < qtBuffer || c.size > 2 * qtBuffer);
        std::optional<QTemporaryDir> plain;
        std::optional<TinyDisk> disk;
        QString folder;
        if (c.fullDisk) {
            disk.emplace(QStringLiteral("128k"));
            if (!disk->mounted())
                GTEST_SKIP() << "cannot mount a tmpfs here";
            folder = disk->path();
        } else {
            plain.emplace();
            folder = plain->path();
        }
        const QString path = folder + QStringLiteral("/varno.conf");
        {
            QSettings settings(path, format);
            settings.setValue(QStringLiteral("dark"), false);
            settings.setValue(QStringLiteral("camera/orbitSpeed"), 1.25);
            settings.setValue(QStringLiteral("名稱/鍵"), QStringLiteral("值"));
        }
        const QByteArray before = fileBytes(path);
        ASSERT_FALSE(before.isEmpty());
        const QStringList filesBefore = filesIn(folder);

        QSettings::Status status = QSettings::NoError;
        {
            // Room for Qt's lock file but not for the new settings.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.fullDisk)
                ASSERT_TRUE(disk->fillUpTo(6 * 1024));
            else
                limit = std::make_unique<FileSizeLimit>(4096);
            QSettings settings(path, format);
            settings.setValue(QStringLiteral("notes"), QString(c.size, u'n'));
            settings.sync();
            status = settings.status();
        }
        EXPECT_EQ(status, QSettings::AccessError);
        EXPECT_EQ(fileBytes(path), before);
        QStringList left = filesIn(folder);
        left.removeAll(QStringLiteral("filler"));
        EXPECT_EQ(left, filesBefore) << "no temporary file is left";
    }
}

// A line Qt would pass over (a hand edit, a cut-off section name) costs no
// other setting: the next write keeps every key the file held.
TEST(SettingsFormat, AnOddLineCostsNoOtherSettingWhenTheFileIsWrittenAgain)
{
    const QSettings::Format format = useSettingsFormat();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("varno.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\ndark=false\nnot a setting\n[camera\norbitSpeed=2\n[tools]\nshowText=true\n");
    file.close();
    {
        QSettings settings(path, format);
        settings.setValue(QStringLiteral("english"), true);
        settings.sync();
        EXPECT_EQ(settings.status(), QSettings::NoError);
    }
    QSettings qt(path, QSettings::IniFormat);
    QStringList keys = qt.allKeys();
    keys.sort();
    EXPECT_EQ(keys.join(u' ').toStdString(), "camera/orbitSpeed dark english tools/showText");
    EXPECT_EQ(qt.value(QStringLiteral("camera/orbitSpeed")).toInt(), 2);
}
