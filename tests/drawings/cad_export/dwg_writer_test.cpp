/*
 * Tests the DWG writer up to the point where the outside converter would run. A request is checked
 * for its file name, then for geometry, then for a usable converter; one that passes is staged as
 * a verified DXF in a temporary workspace and then refused because the feature is paused. Whatever
 * the outcome, no DWG appears, and a log and a validation report are left next to the target path.
 */
#include "drawings/cad_export/dwg_writer.h"

#include "cad_export_support.h"
#include "tests/support/error_text.h"

#include <QDir>
#include <QTemporaryDir>

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace cad_test;
using varno_test::errorOf;

namespace {

const std::string paused = "ODA／DWG 功能已暫停；請使用 DXF。";
const std::string notConfigured =
    "DWG 功能尚未設定：請指定合法安裝的 ODA File Converter。DXF 可直接使用；不會將 DXF 改名為 DWG。";

// Global because a Qt message handler is a plain function and can't carry state of its own.
QStringList infoMessages;

void keepInfo(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtInfoMsg)
        infoMessages.append(message);
}

} // namespace

TEST(DwgWriter, EveryRequestEndsInItsMessageLeavingOnlyReports)
{
    QTemporaryDir dir;
    const QString converter = converterStub(dir.path());
    const QString plain = dir.filePath("plain");
    // Exists but never gets execute permission, unlike the stub, so a check for mere existence
    // would wrongly accept it.
    writeAll(plain, "not executable");

    struct Case {
        const char* name;
        QString target;
        QString converter;
        bool geometry;
        std::string error;
    } cases[] = {
        {"dxf name", "a.dxf", converter, true, "DWG writer requires .dwg filename"},
        {"no geometry before the converter", "b.dwg", QString(), false,
         "DWG 匯出失敗：沒有成功輸出任何可見 CAD 幾何，請檢查模型及投影設定。"},
        {"no converter", "c.DWG", QString(), true, notConfigured},
        {"converter not executable", "d.dwg", plain, true, notConfigured},
        {"paused", "e.dwg", converter, true, paused},
    };
    // The case without geometry also lacks a converter, yet must report the geometry. The name
    // c.DWG gets as far as the converter check, so the suffix is matched regardless of case.
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.target);
        DrawingDocument d = boxDrawing();
        if (!c.geometry)
            d.curves.clear();
        EXPECT_EQ(errorOf([&] { DwgWriter(c.converter).write(path, d); }), c.error) << c.name;
        EXPECT_FALSE(QFile::exists(path)) << c.name;
        const QString log = QString::fromUtf8(readAll(path + ".export.log"));
        EXPECT_TRUE(log.contains("Writer Status: FAILED: " + QString::fromStdString(c.error))) << c.name;
        EXPECT_TRUE(log.contains("File Format: DWG AC1032 / external ODA; SDK not integrated")) << c.name;
        EXPECT_TRUE(QFile::exists(path + ".validation.json")) << c.name;
    }
    // The stub and the plain file, plus two reports for each of the five requests; a leftover
    // staging file in this folder would break the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2 + 5 * 2);
}

TEST(DwgWriter, StagesAVerifiedDxfBeforeThePausedConverter)
{
    QTemporaryDir dir;
    const QString converter = converterStub(dir.path());
    infoMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepInfo);
    const std::string error = errorOf([&] { DwgWriter(converter).write(dir.filePath("plan.dwg"), boxDrawing()); });
    // Put back before the checks, so that later messages go to the usual handler again.
    qInstallMessageHandler(previous);
    EXPECT_EQ(error, paused);
    // The inner DXF write reported a verified file in the private workspace, which is gone again.
    ASSERT_EQ(infoMessages.size(), 2);
    // The first line of a report is the path it was written for.
    const QString staged = infoMessages[0].section('\n', 0, 0);
    EXPECT_TRUE(staged.endsWith("/input/drawing.dxf")) << staged.toStdString();
    EXPECT_TRUE(infoMessages[0].contains("Writer Status: Written and disk bytes verified"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(staged).absolutePath()));
    EXPECT_TRUE(infoMessages[1].startsWith(dir.filePath("plan.dwg") + "\n"));
    EXPECT_TRUE(infoMessages[1].contains("Writer Status: FAILED: " + QString::fromStdString(paused)));
}
