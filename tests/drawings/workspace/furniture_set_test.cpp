// The furniture drawing set in its dialog: generated as one preview sheet,
// stored in the project, exported as one DXF file, and refused once the
// model has moved on since the preview.
#include "workspace_support.h"

#include "drawings/generation/source_signature.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

using namespace workspace_test;

namespace {

// Clicks once the current step has returned, so a dialog it opens meets the next step.
void clickLater(QAbstractButton* button)
{
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// Waits inside the dialog, without blocking what runs below it, until its
// status names `text`; then hands the status on.
void whenStatus(QWidget& dialog, const QString& text, const std::function<void(const QString&)>& then)
{
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("furnitureExportStatus"));
    auto* watch = new QTimer(&dialog);
    QObject::connect(watch, &QTimer::timeout, &dialog, [=] {
        if (!status->text().contains(text))
            return;
        watch->stop();
        then(status->text());
    });
    watch->start(20);
}

void answerSave(QWidget& modal, const QString& path)
{
    auto* files = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(files, nullptr);
    files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    QTest::mouseClick(files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save),
                      Qt::LeftButton);
}

} // namespace

TEST_F(WorkspaceTest, AFurnitureSetIsPreviewedStoredExportedAndRefusedAfterAChange)
{
    Kitchen kitchen;
    ruvo::DrawingWorkspace& tab = open(kitchen.objects());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("base set"));
    QString generated, stored, exported, refused;
    std::size_t storedViews = 0;

    varno_test::ModalSteps steps;
    steps
        .then(QStringLiteral("furnitureExportDialog"), [&](QWidget& dialog) {
            // No selection: every piece is listed and checked; the five faces only.
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("furnitureList"));
            ASSERT_EQ(list->count(), 1);
            EXPECT_EQ(list->item(0)->text(), QStringLiteral("Base cabinet"));
            EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
            dialog.findChild<QCheckBox*>(QStringLiteral("furnitureIso"))->setChecked(false);
            auto* store = dialog.findChild<QPushButton*>(QStringLiteral("storeFurnitureDrawings"));
            EXPECT_FALSE(store->isEnabled());
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("generateFurnitureDrawings")), Qt::LeftButton);
            generated = dialog.findChild<QLabel*>(QStringLiteral("furnitureExportStatus"))->text();
            ASSERT_TRUE(store->isEnabled()) << generated.toStdString();
            QTest::mouseClick(store, Qt::LeftButton);
            stored = dialog.findChild<QLabel*>(QStringLiteral("furnitureExportStatus"))->text();
            storedViews = document.data().drawings.size();
            clickLater(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save));
        })
        .then({}, [&](QWidget& modal) { answerSave(modal, path); })
        .then(QStringLiteral("furnitureExportDialog"), [&](QWidget& dialog) {
            whenStatus(dialog, QStringLiteral("已匯出"), [&](const QString& text) {
                exported = text;
                // The door is widened: the set no longer shows the model.
                document.edit(kitchen.door.id, [](ruvo::Entity& e) { e.width = 620; }, QStringLiteral("Resize"));
                QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save), Qt::LeftButton);
                refused = dialog.findChild<QLabel*>(QStringLiteral("furnitureExportStatus"))->text();
                static_cast<QDialog&>(dialog).reject();
            });
        });
    tab.furnitureExportDialog({});
    ASSERT_TRUE(steps.done()) << steps.waitingFor().toStdString();

    EXPECT_TRUE(generated.startsWith(QStringLiteral("1 件傢俬 · 5 個視圖 · "))) << generated.toStdString();
    EXPECT_TRUE(generated.contains(QStringLiteral("同一 Model Space · 1:1 mm · 範圍 ")));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("已加入／更新專案工程圖。")));
    EXPECT_EQ(storedViews, 5u);
    EXPECT_EQ(document.steps()[document.undoIndex() - 2].label, QStringLiteral("Save furniture drawing set"));
    const QString written = path + QStringLiteral(".dxf");
    EXPECT_TRUE(exported.startsWith(QStringLiteral("已匯出 5 個視圖至同一檔案：") + written)) << exported.toStdString();
    EXPECT_TRUE(exported.endsWith(QStringLiteral("DXF 已寫出；未作獨立 CAD 開檔驗證，請以 CAD 開啟檢查。")));
    EXPECT_TRUE(QFileInfo::exists(written));
    EXPECT_TRUE(QFileInfo::exists(written + QStringLiteral(".validation.json")));
    EXPECT_EQ(refused, QStringLiteral("模型已改動，請重新產生預覽。"));
    // Stored views were current when stored; the widened door made them outdated.
    for (const ruvo::DrawingView& view : document.data().drawings)
        EXPECT_TRUE(ruvo::drawingIsOutdated(document.data(), view)) << view.name.toStdString();
}
