/*
 * Backs the converter fields of an export dialog and words the result of an export. A path enters
 * the path field from the file dialog or the probe, and the status update inspects that field to
 * decide which buttons work. The test run goes through the same task function as the workspace's
 * own exports, but into a temporary folder.
 */
#include "drawings/workspace/oda_controls.h"

#include "drawings/cad_export/oda_converter.h"
#include "drawings/workspace/cad_export_task.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <stdexcept>

namespace ruvo {

void updateOdaStatus(const OdaControls& controls)
{
    const OdaConverterCheck check = inspectOdaConverter(controls.path->text());
    controls.test->setEnabled(check.usable);
    if (check.usable)
        controls.status->setText(QStringLiteral("外部 ODA：") + check.platform + QStringLiteral(" · ") + check.version
                                 + QStringLiteral(" · 每次匯出均重新開檔驗證（非內建 SDK）"));
    else
        controls.status->setText(check.message
                                 + QStringLiteral("。本程式未整合 ODA Drawings SDK：缺少其標頭檔、Windows x64 "
                                                  "程式庫及隨附的供應商資料。"));
    // Index 0 is DWG, the one format that needs a converter, so DXF stays possible without one.
    // Save waits for a preview as well.
    const bool possible = check.usable || controls.format->currentIndex() != 0;
    controls.save->setEnabled(possible && controls.preview->has_value());
    controls.save->setToolTip(possible ? QString()
                                       : QStringLiteral("DWG 功能尚未設定：請指定 ODA File Converter，或選擇 DXF。"));
}

void chooseOdaConverter(QWidget* dialog, QLineEdit* field)
{
    QString chosen = QFileDialog::getOpenFileName(dialog, QStringLiteral("ODA File Converter executable"));
    // An .app is a folder on macOS, so the path is extended to the executable inside it. A
    // cancelled dialog returns an empty string, which passes both conditions by and leaves the
    // field as it was.
    if (chosen.endsWith(QStringLiteral(".app")))
        chosen += QStringLiteral("/Contents/MacOS/ODAFileConverter");
    if (!chosen.isEmpty())
        field->setText(chosen);
}

void detectOdaConverter(const OdaControls& controls)
{
    const OdaConverterCheck probe = probeOdaConverter(QString(), {});
    controls.path->setText(probe.executable);
    if (!probe.usable)
        controls.status->setText(probe.message);
}

void testOdaConverter(const OdaControls& controls)
{
    // Has to come before the double dereference below, which is undefined on an empty optional.
    if (!controls.preview->has_value())
        throw std::runtime_error("DWG 匯出失敗：沒有成功輸出任何可見 CAD 幾何，請檢查模型及投影設定。");
    // Removes the folder and the test drawing on scope exit, also when the write throws.
    const QTemporaryDir scratch;
    const QString converter = controls.path->text().trimmed();
    writeCadTask(controls.dialog, scratch.path() + QStringLiteral("/oda-test.dwg"), **controls.preview, converter, true,
                 {});
}

QString cadExportHeadline(const ExportReport& report)
{
    return report.verification.independentReader.isEmpty()
        ? QStringLiteral("DXF 已寫出；獨立 CAD 開檔尚未驗證，請設定 ODA 或以 CAD 開啟檢查。\n")
        : QStringLiteral("DXF 獨立 CAD 開檔驗證通過\n");
}

QString furnitureExportVerdict(const ExportReport& report)
{
    return report.verification.independentReader.isEmpty()
        ? QStringLiteral("DXF 已寫出；未作獨立 CAD 開檔驗證，請以 CAD 開啟檢查。")
        : QStringLiteral("已通過外部 ODA 讀回驗證；未作 AutoCAD 人工驗收。");
}

} // namespace ruvo
