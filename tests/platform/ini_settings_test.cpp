// The settings text against Qt's own INI reader and writer: every kind of
// value the programs keep, written by either and read by the other, gives the
// value back; a fresh file is the very text Qt writes; and text as earlier
// versions or a hand edit left it reads as Qt reads it.
#include "platform/ini_settings.h"
#include "platform/settings_format.h"

#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QKeySequence>
#include <QPoint>
#include <QLine>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace ruvo;
using varno_test::fileBytes;

namespace {

// Each file gets a name of its own: Qt keeps what it read of a path for the
// life of the process, and a second reader of the same path would be handed
// the first one's values instead of reading the text.
class SettingsFiles {
public:
    QString fresh()
    {
        return dir.filePath(QStringLiteral("settings-%1.conf").arg(++count));
    }
    QByteArray written(QSettings::Format format, const QVariantMap& values)
    {
        const QString path = fresh();
        {
            QSettings settings(path, format);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                settings.setValue(it.key(), it.value());
            settings.sync();
            EXPECT_EQ(settings.status(), QSettings::NoError);
        }
        return fileBytes(path);
    }
    QVariantMap read(QSettings::Format format, const QByteArray& text, QSettings::Status* status = nullptr)
    {
        const QString path = fresh();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        QSettings settings(path, format);
        QVariantMap values;
        for (const QString& key : settings.allKeys())
            values.insert(key, settings.value(key));
        if (status)
            *status = settings.status();
        return values;
    }

private:
    QTemporaryDir dir;
    int count = 0;
};

// Whether `got` is `stored` as the program reads it back: converted to the
// stored type, list items one by one (a list of numbers reads back as text).
bool readsAs(const QVariant& stored, QVariant got)
{
    if (stored.metaType().id() == QMetaType::QVariantList) {
        const QVariantList a = stored.toList();
        const QVariantList b = got.toList();
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!readsAs(a[i], b[i]))
                return false;
        return true;
    }
    if (stored.metaType().id() == QMetaType::QStringList)
        return got.toStringList() == stored.toStringList();
    if (got.metaType() != stored.metaType() && !got.convert(stored.metaType()))
        return false;
    return got == stored;
}

QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes + QByteArray("\0\0019\xff" "a", 5);
}

struct Value {
    const char* name;
    QVariant value;
};

const std::vector<Value>& values()
{
    static const std::vector<Value> table = {
        {"true", true},
        {"false", false},
        {"int", 42},
        {"negative int", -7},
        {"long long", qlonglong(1) << 40},
        {"double", 0.1},
        {"tiny double", 1e-300},
        {"millimetres", 1234.5678},
        {"float", 2.5f},
        {"special characters", QStringLiteral("a=b;c,d\"e\\f\nnext\tline\r\a\b\f\v end")},
        {"spaces around", QStringLiteral("  padded  ")},
        {"starts with at", QStringLiteral("@ByteArray(not bytes)")},
        {"Chinese", QStringLiteral("設定：中文 值，好")},
        {"accents and emoji", QStringLiteral("café 🙂 x")},
        {"NUL inside", QString(QChar(0)) + QStringLiteral("ab1")},
        {"control characters", QString(QChar(1)) + QStringLiteral("2") + QChar(0x1f) + QStringLiteral("f")},
        {"empty text", QString()},
        {"folder path", QStringLiteral("/opt/ODA File Converter/ODAFileConverter")},
        {"colour name", QStringLiteral("#ff8000")},
        {"string list", QStringList{QStringLiteral("a"), QStringLiteral("b, c"), QStringLiteral("中"), QString()}},
        {"list with at", QStringList{QStringLiteral("@x"), QStringLiteral("y")}},
        {"one-item list", QStringList{QStringLiteral("only")}},
        {"empty list", QStringList{}},
        {"window state bytes", everyByte()},
        {"empty bytes", QByteArray()},
        {"JSON record", QByteArray(R"({"version":3,"profiles":{"默認":{"Ctrl+S":"save"}}})")},
        {"key sequence", QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {"size", QSize(1280, -1)},
        {"point", QPoint(-20, 35)},
        {"rectangle", QRect(1, 2, 300, 400)},
        {"map", QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("名"), QStringLiteral("值")}}},
        {"walk start", QVariantList{1.5, -2000.25, 0.0, 90.0}},
        {"one-number list", QVariantList{1.5}},
        {"mixed list", QVariantList{QByteArray("\x01\x80"), 3, QStringLiteral("t")}},
        {"at before a typed item", QVariantList{QStringLiteral("@@x"), QSize(1, 2)}},
        {"colour", QColor(10, 20, 30, 40)},
        {"date and time", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7), QTimeZone::utc())},
        {"invalid", QVariant()},
    };
    return table;
}

} // namespace

TEST(IniSettings, EveryValueTypeIsQtsOwnTextAndReadsBackEitherWay)
{
    const QSettings::Format ours = useSettingsFormat();
    SettingsFiles files;
    for (const Value& v : values()) {
        SCOPED_TRACE(v.name);
        const QString key = QStringLiteral("group/") + QString::fromLatin1(v.name);
        const QVariantMap stored{{key, v.value}};
        const QByteArray byQt = files.written(QSettings::IniFormat, stored);
        const QByteArray byUs = files.written(ours, stored);
        EXPECT_EQ(byUs, byQt);

        const QVariantMap qtReadsOurs = files.read(QSettings::IniFormat, byUs);
        ASSERT_TRUE(qtReadsOurs.contains(key)) << byUs.toStdString();
        EXPECT_TRUE(readsAs(v.value, qtReadsOurs.value(key))) << qtReadsOurs.value(key).toString().toStdString();

        // What Qt makes of its own text is the truth for ours.
        const QVariantMap qtReadsQt = files.read(QSettings::IniFormat, byQt);
        const QVariantMap weReadQt = files.read(ours, byQt);
        EXPECT_EQ(weReadQt, qtReadsQt);
        EXPECT_TRUE(readsAs(v.value, weReadQt.value(key)));
        EXPECT_EQ(weReadQt.value(key).metaType(), qtReadsQt.value(key).metaType());
    }
}

TEST(IniSettings, KeysWithSlashesSpacesAndOtherScriptsKeepTheirPlace)
{
    const QSettings::Format ours = useSettingsFormat();
    SettingsFiles files;
    QVariantMap stored;
    int n = 0;
    for (const char* key : {"dark", "english", "camera/orbitSpeed", "walk/starts/{9a1f-77}", "cad/layers/Wall 2/kind",
             "with space/key with space", "中文/設定 名稱", "工程/牆/高度", "General/x", "Generality/y", "100%/a=b;c",
             "semi;colon", "quote\"mark", "tab\tkey", "café/naïve", "emoji 🙂/x", "a.b-c_d/e", "[bracket]/x"}) {
        stored.insert(QString::fromUtf8(key), ++n);
    }
    stored.insert(QStringLiteral("workspace"), everyByte());
    const QByteArray byQt = files.written(QSettings::IniFormat, stored);
    const QByteArray byUs = files.written(ours, stored);
    EXPECT_EQ(byUs, byQt);

    const QVariantMap qtReadsOurs = files.read(QSettings::IniFormat, byUs);
    EXPECT_EQ(qtReadsOurs.keys(), stored.keys());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_TRUE(readsAs(it.value(), qtReadsOurs.value(it.key()))) << it.key().toStdString();
    const QVariantMap weReadQt = files.read(ours, byQt);
    EXPECT_EQ(weReadQt, files.read(QSettings::IniFormat, byQt));
    EXPECT_EQ(weReadQt.keys(), stored.keys());
}

// Text Qt did not write this way, or a person edited: both readers agree on
// every key and value, and on whether the text was well formed.
TEST(IniSettings, TextAsEarlierVersionsOrAnEditorLeftItReadsAsQtReadsIt)
{
    const QSettings::Format ours = useSettingsFormat();
    SettingsFiles files;
    const struct {
        const char* name;
        QByteArray text;
        // Qt 6.4 takes the byte order mark for a line without a key.
        bool qtFlagsIt = false;
    } cases[] = {
        {"comments and CRLF", "; written by hand\r\n[General]\r\ndark=false ; not here\r\n\r\n[camera]\r\norbitSpeed=2\r\n"},
        {"byte order mark", "\xef\xbb\xbf[camera]\nzoomSpeed=1.5\n", true},
        {"continued line", "[notes]\nlong=first \\\n second\nnext=1\n"},
        {"quoted newline and comma", "[General]\ntext=\"line one\nline two, still\"\nafter=x\n"},
        {"spaces around", "[General]\n  key  =   spaced value  \t\nempty=\nquoted=\"  kept  \"   \n"},
        {"lists", "[General]\nlist=a, \"b, c\" ,d\ntyped=@Size(1 2), plain\nlone=x,\nescaped=@@@x, @Size(1 2)\n"},
        {"escapes", "[General]\nhex=\\x4e2d\\x41\noct=\\101\\0\nmisc=\\?\\'\\q\\\"\nend=tail\\\n"},
        {"general sections", "[%General]\nx=1\n[General]\ny=2\n[general]\nz=3\n"},
        {"repeated sections and keys", "[a]\nx=1\n[b]\ny=2\n[a]\nz=3\nx=4\n"},
        {"escaped keys", "[%U4E2D%U6587]\n%U8A2D\\sub%20key=1\nodd%zz=2\npercent%=3\nshort%U12=4\n"},
        {"typed values", "[General]\nr=@Rect(1 2 3 4)\nbad=@Rect(1 2)\ni=@Invalid()\nat=@@x\nb=@ByteArray(a\\0b)\n"
                         "s=@String(q\\0)\nopen=@ByteArray(x\n"},
        {"raw UTF-8 and Latin-1", "[General]\nzh=\xe4\xb8\xad\xe6\x96\x87\nbad=\xff\xfe\n\xe9\x8d\xb5=k\n"},
        {"broken lines", "[broken\nx=1\nno equals here\n[ok]\ny=2\n"},
        {"keys before any section", "top=1\n[s]\nk=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings::Status qtStatus = QSettings::NoError;
        const QVariantMap qt = files.read(QSettings::IniFormat, c.text, &qtStatus);
        EXPECT_EQ(files.read(ours, c.text), qt);
        bool wellFormed = false;
        const QSettings::SettingsMap decoded = decodeIniSettings(c.text, &wellFormed);
        EXPECT_EQ(decoded, qt);
        EXPECT_EQ(wellFormed, qtStatus == QSettings::NoError || c.qtFlagsIt);
    }
}

// Keys read from lines that begin with key separators name no section. Saved
// again, each is the plain key it stands for, and a second save keeps it.
TEST(IniSettings, KeysReadWithLeadingSeparatorsSettleOnTheFirstSave)
{
    const QByteArray text = "[General]\n\\\\\\a\\b=1\n\\x=2\n[\\\\s]\nk=3\n[]\ny=4\n";
    const QSettings::SettingsMap read = decodeIniSettings(text);
    EXPECT_EQ(read.keys(), (QStringList{"///a/b", "//s/k", "/x", "/y"}));
    const QByteArray once = encodeIniSettings(read);
    const QSettings::SettingsMap settled = decodeIniSettings(once);
    EXPECT_EQ(settled.keys(), (QStringList{"a/b", "s/k", "x", "y"}));
    EXPECT_EQ(encodeIniSettings(settled), once);
    EXPECT_EQ(settled.values(), (QVariantList{"1", "3", "2", "4"}));
}

// Where Qt's reader would reserve gigabytes for a list, map or string whose
// damaged count the bytes cannot hold, or would abort building a value that
// needs a GUI, the value reads as invalid; the other keys and whole values of
// the types settings hold still read.
TEST(IniSettings, ADamagedOrForeignStreamedValueReadsAsInvalid)
{
    const QByteArray text = "[General]\n"
                            "names=@Variant(\\0\\0\\0\\xb\\x36\\0\\0\\0\\0\\0\\0\\x1)\n"
                            "nested=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"
                            "map=@Variant(\\0\\0\\0\\b\\xff\\0\\0\\0)\n"
                            "text=@Variant(\\0\\0\\0\\n\\x7f\\xff\\xff\\xf0\\0\\x61)\n"
                            "pixmap=@Variant(\\0\\0\\0\\x41\\0\\0\\0\\0)\n"
                            "stamp=@DateTime(\\0\\0\\0\\x41\\0\\0\\0\\0)\n"
                            "zone=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0\\x25\\x8e\\xdb\\0\\0\\0\\0\\x3"
                            "\\x7f\\xff\\xff\\0)\n"
                            "after=kept\n";
    const QSettings::SettingsMap read = decodeIniSettings(text);
    ASSERT_EQ(read.size(), 8);
    for (const char* key : {"names", "nested", "map", "text", "pixmap", "stamp", "zone"})
        EXPECT_FALSE(read.value(QString::fromLatin1(key)).isValid()) << key;
    EXPECT_EQ(read.value("after"), QVariant(QStringLiteral("kept")));

    const QSettings::SettingsMap whole{
        {"list", QVariantList{1, QStringLiteral("two"), QVariantMap{{"k", 3.5}}, QColor(1, 2, 3, 4)}},
        {"map", QVariantMap{{"a", QStringList{"x", "y"}}, {"b", QByteArray("\0z", 2)}, {"c", QSizeF(1.5, 2)}}},
        {"offset", QDateTime(QDate(2026, 12, 28), QTime(9, 30), QTimeZone(3600))},
        {"zone", QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone("Asia/Taipei"))},
        {"day", QVariantList{QDate(2026, 1, 2), QTime(3, 4, 5), QRectF(0.5, 1, 2, 3), QLineF(0, 1, 2, 3)}}};
    EXPECT_EQ(decodeIniSettings(encodeIniSettings(whole)), whole);
}
