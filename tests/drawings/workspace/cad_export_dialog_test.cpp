// The CAD export dialog on its real widgets: previews per view and on one
// sheet, the controls each mode allows, and Save writing one verified DXF.
#include "workspace_support.h"

#include "drawings/cad_export/cad_writer.h"
#include "drawings/workspace/oda_controls.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace workspace_test;

namespace {

// Finds a child by both type and object name; a widget with the right name but another type counts
// as missing. The failure is recorded with the name and null is returned, so callers that
// dereference the result rely on the widget existing.
template <class T>
T* in(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

TEST_F(WorkspaceTest, OneCurrentViewIsPreviewedAndCheckedWithoutASheet)
{
    ruvo::DrawingWorkspace& tab = open();
    tab.createView(ruvo::DrawingTop, {});
    QString text;
    // Starts at a value count() cannot return, so a handler that never ran cannot look like a real
    // result.
    int tabs = -1;
    varno_test::ModalSteps steps;
    steps.then(QStringLiteral("cadExportDialog"), [&](QWidget& dialog) {
        text = in<QLabel>(dialog, "exportValidationStatus")->text();
        tabs = in<QTabWidget>(dialog, "cadPreviewTabs")->count();
        EXPECT_EQ(in<QComboBox>(dialog, "exportViewMode")->currentIndex(), 7);
        EXPECT_EQ(in<QComboBox>(dialog, "exportFormat")->currentIndex(), 1);
        // The field has to exist, as the lookup reports a missing one, but it must stay hidden for
        // the format selected here.
        EXPECT_FALSE(in<QLineEdit>(dialog, "odaConverterPath")->isVisible());
        EXPECT_TRUE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->isEnabled());
        static_cast<QDialog&>(dialog).reject();
    });
    QTest::mouseClick(child<QPushButton>("exportCad"), Qt::LeftButton);
    ASSERT_TRUE(steps.done());
    EXPECT_EQ(tabs, 1);
    // Only the first line is compared; the text of the checks that follows it is left open.
    EXPECT_TRUE(text.startsWith(QStringLiteral("1 個視圖合併為一個 CAD 檔案 · 1:1 mm\n"))) << text.toStdString();
}

// The verdicts name an independent read-back only when one ran: a usable
// converter on its own proves nothing, as no converter is run for DXF.
TEST(CadExportVerdict, NamesAReadBackOnlyWhenOneRan)
{
    ruvo::ExportReport notRun;
    ruvo::ExportReport ran;
    // This is the only field in which the two reports differ, so any difference in wording below
    // must come from it.
    ran.verification.independentReader = QStringLiteral("ODA File Converter 25.4");
    EXPECT_EQ(ruvo::cadExportHeadline(notRun),
              QStringLiteral("DXF 已寫出；獨立 CAD 開檔尚未驗證，請設定 ODA 或以 CAD 開啟檢查。\n"));
    EXPECT_EQ(ruvo::cadExportHeadline(ran), QStringLiteral("DXF 獨立 CAD 開檔驗證通過\n"));
    EXPECT_EQ(ruvo::furnitureExportVerdict(notRun), QStringLiteral("DXF 已寫出；未作獨立 CAD 開檔驗證，請以 CAD 開啟檢查。"));
    EXPECT_EQ(ruvo::furnitureExportVerdict(ran), QStringLiteral("已通過外部 ODA 讀回驗證；未作 AutoCAD 人工驗收。"));
}

TEST_F(WorkspaceTest, EachModeOffersItsControlsAndAllDrawingsGoOnOneSheet)
{
    ruvo::DrawingWorkspace& tab = open({box("Table", 1000, 500, 700)});
    // A snapshot of the dialog in one mode. The same widgets are reused as the mode changes, so
    // their state has to be copied before the next change.
    struct Seen {
        int tabs = 0;
        QString first;
        QString status;
        bool choice = false, depth = false, iso = false, save = false;
    };
    std::vector<Seen> seen;
    // Appends one snapshot per call, so the indexes used below follow the call order: 0 is the
    // plan, 1 the section, 2 all drawings, 3 furniture only.
    const auto look = [&](QWidget& dialog) {
        Seen s;
        auto* tabs = in<QTabWidget>(dialog, "cadPreviewTabs");
        s.tabs = tabs->count();
        // With no tabs there is no first title to read, so the title stays empty.
        s.first = tabs->count() > 0 ? tabs->tabText(0) : QString();
        s.status = in<QLabel>(dialog, "exportValidationStatus")->text();
        s.choice = in<QComboBox>(dialog, "exportViewMode")->isEnabled();
        s.depth = in<QDoubleSpinBox>(dialog, "exportSectionDepth")->isEnabled();
        s.iso = in<QCheckBox>(dialog, "modeFurnitureIso")->isEnabled();
        s.save = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->isEnabled();
        seen.push_back(s);
    };
    varno_test::ModalSteps steps;
    steps.then(QStringLiteral("cadExportDialog"), [&](QWidget& dialog) {
        look(dialog); // no view yet: a plan
        // The snapshot is taken straight after the index is set, with no waiting. The dialog
        // therefore has to update its previews and controls within the change itself.
        in<QComboBox>(dialog, "exportViewMode")->setCurrentIndex(3);
        look(dialog); // a section: the depth applies
        in<QComboBox>(dialog, "exportViewMode")->setCurrentIndex(4);
        look(dialog); // no stored views: five on one sheet
        in<QComboBox>(dialog, "exportDrawingMode")->setCurrentIndex(1);
        look(dialog); // furniture only, and there is none
        static_cast<QDialog&>(dialog).reject();
    });
    tab.exportDialog({});
    ASSERT_TRUE(steps.done());
    // Has to stop the test on a mismatch, because the checks below index the snapshots directly.
    ASSERT_EQ(seen.size(), 4u);

    EXPECT_EQ(seen[0].tabs, 1);
    EXPECT_TRUE(seen[0].choice);
    EXPECT_FALSE(seen[0].depth);
    EXPECT_FALSE(seen[0].iso) << "engineering mode draws no furniture";
    EXPECT_TRUE(seen[0].save);
    EXPECT_TRUE(seen[1].depth);
    // Six tabs are the combined sheet plus one for each of the five views. A single view, as in
    // the first snapshot, gets one tab and no separate sheet tab.
    EXPECT_EQ(seen[2].tabs, 6);
    EXPECT_EQ(seen[2].first, QStringLiteral("整張圖紙 / One file"));
    EXPECT_TRUE(seen[2].status.startsWith(QStringLiteral("5 個視圖合併為一個 CAD 檔案 · 1:1 mm\n"))) << seen[2].status.toStdString();
    EXPECT_FALSE(seen[2].depth);
    // In furniture mode the view choice and the section depth are switched off and the furniture
    // option is switched on, the reverse of the engineering snapshots. Save is off as well, since
    // there is no named furniture to write.
    EXPECT_FALSE(seen[3].choice);
    EXPECT_FALSE(seen[3].depth);
    EXPECT_TRUE(seen[3].iso);
    EXPECT_FALSE(seen[3].save);
    EXPECT_EQ(seen[3].status, QStringLiteral("未有已命名傢俬，請先在「傢俬」選單將群組標記為一件傢俬。"));
    // The dialog's mode stays with the tab.
    EXPECT_EQ(tab.modeCombo->currentIndex(), 1);
}
