// The furniture export dialog's choices: the scope box and the check marks it
// sets, which changes drop the preview and which keep it, the remembered
// hidden-line choice, and a project without furniture.
#include "workspace_support.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>

using namespace workspace_test;

namespace {

struct FurnitureDialog {
    QWidget& dialog;

    template <class T>
    T* in(const char* name) const
    {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QListWidget* list() const { return in<QListWidget>("furnitureList"); }
    QComboBox* scope() const { return in<QComboBox>("furnitureScope"); }
    QString status() const { return in<QLabel>("furnitureExportStatus")->text(); }
    bool previewHeld() const { return in<QPushButton>("storeFurnitureDrawings")->isEnabled(); }
    QStringList checked() const
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i)
            if (list()->item(i)->checkState() == Qt::Checked)
                names.append(list()->item(i)->text());
        return names;
    }
    void generate() const
    {
        in<QCheckBox>("furnitureIso")->setChecked(false);
        QTest::mouseClick(in<QPushButton>("generateFurnitureDrawings"), Qt::LeftButton);
    }
};

// Runs the dialog for a selection and acts on it once it is up; closes it afterwards.
void withDialog(ruvo::DrawingWorkspace& tab, const QList<QString>& selected, const std::function<void(FurnitureDialog)>& act)
{
    varno_test::ModalSteps steps;
    steps.then(QStringLiteral("furnitureExportDialog"), [&](QWidget& dialog) {
        act(FurnitureDialog{dialog});
        static_cast<QDialog&>(dialog).reject();
    });
    tab.furnitureExportDialog(selected);
    EXPECT_TRUE(steps.done());
}

} // namespace

TEST_F(WorkspaceTest, TheScopeSetsTheCheckMarksAndOnlyChoicesThatChangeTheSetDropThePreview)
{
    Kitchen kitchen;
    std::vector<ruvo::Entity> objects = kitchen.objects();
    const ruvo::Entity wall = group("Wall unit", true);
    objects.push_back(wall);
    objects.push_back(box("Wall carcass", 600, 350, 700, {0, 200, 1500}, wall.id));
    ruvo::DrawingWorkspace& tab = open(objects);

    withDialog(tab, {kitchen.carcass.id}, [&](FurnitureDialog d) {
        // A part inside one piece selects that piece.
        EXPECT_EQ(d.scope()->currentIndex(), 0);
        EXPECT_EQ(d.checked(), QStringList{QStringLiteral("Base cabinet")});
        d.scope()->setCurrentIndex(1);
        EXPECT_EQ(d.checked(), (QStringList{QStringLiteral("Base cabinet"), QStringLiteral("Wall unit")}));
        d.scope()->setCurrentIndex(0);
        EXPECT_EQ(d.checked(), QStringList{QStringLiteral("Base cabinet")});

        d.generate();
        ASSERT_TRUE(d.previewHeld()) << d.status().toStdString();
        // Hand-picking changes no mark and keeps the preview; so does the converter path.
        d.scope()->setCurrentIndex(2);
        EXPECT_EQ(d.checked(), QStringList{QStringLiteral("Base cabinet")});
        d.in<QLineEdit>("furnitureOdaPath")->setText(QStringLiteral("/nowhere/converter"));
        EXPECT_TRUE(d.previewHeld());

        // A check mark changed by hand turns the scope to hand-picked and drops the preview.
        d.scope()->setCurrentIndex(0);
        d.generate();
        ASSERT_TRUE(d.previewHeld());
        d.list()->item(1)->setCheckState(Qt::Checked);
        EXPECT_EQ(d.scope()->currentIndex(), 2);
        EXPECT_FALSE(d.previewHeld());

        // The custom angle: its row follows the box, and both drop the preview.
        d.generate();
        ASSERT_TRUE(d.previewHeld());
        QWidget* angleRow = d.in<QDoubleSpinBox>("furnitureAzimuth")->parentWidget();
        EXPECT_FALSE(angleRow->isEnabled());
        d.in<QCheckBox>("furnitureCustom")->setChecked(true);
        EXPECT_TRUE(angleRow->isEnabled());
        EXPECT_FALSE(d.previewHeld());
        d.generate();
        ASSERT_TRUE(d.previewHeld());
        d.in<QDoubleSpinBox>("furnitureAzimuth")->setValue(60);
        EXPECT_FALSE(d.previewHeld());
        d.in<QComboBox>("furnitureHiddenLines")->setCurrentIndex(1);
    });
    // The hidden-line choice is remembered for the next run.
    withDialog(tab, {}, [&](FurnitureDialog d) {
        EXPECT_EQ(d.in<QComboBox>("furnitureHiddenLines")->currentIndex(), 1);
        EXPECT_EQ(d.scope()->currentIndex(), 1);
    });
}

TEST_F(WorkspaceTest, AProjectWithoutFurnitureOffersNothingToExport)
{
    ruvo::DrawingWorkspace& tab = open({box("Table", 1000, 500, 700)});
    withDialog(tab, {}, [&](FurnitureDialog d) {
        EXPECT_EQ(d.list()->count(), 0);
        EXPECT_EQ(d.scope()->currentIndex(), 1);
        EXPECT_FALSE(d.previewHeld());
        EXPECT_FALSE(d.dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->isEnabled());
        QTest::mouseClick(d.in<QPushButton>("generateFurnitureDrawings"), Qt::LeftButton);
        EXPECT_EQ(d.status(), QStringLiteral("沒有選取傢俬。請先建立傢俬組件，再勾選出圖來源。"));
        EXPECT_FALSE(d.previewHeld());
    });
}
