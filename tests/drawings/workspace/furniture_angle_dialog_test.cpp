// The furniture angle dialog, opened from the furniture export dialog: the
// angle and the hidden parts come back only on OK, a part picked in the
// preview turns the interior view on, and restore clears only the piece shown.
#include "workspace_support.h"

#include "furniture/dialogs/furniture_angle_preview.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QTreeWidget>

using namespace workspace_test;

namespace {

struct Shelf {
    ruvo::Entity unit = group("Shelf unit", true);
    ruvo::Entity body = box("Body", 800, 300, 900, {0, 0, 0}, unit.id);
    ruvo::Entity door = box("Door", 800, 18, 900, {0, -18, 0}, unit.id);
};

template <class T>
T* in(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QTreeWidgetItem* part(QTreeWidget* tree, const QString& name)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// A widget point of the preview where the pick finds `id`, once a frame
// showing it has arrived.
std::optional<QPoint> spotOf(ruvo::FurnitureAnglePreview* preview, const QString& id)
{
    std::optional<QPoint> spot;
    varno_test::waitUntil([&] {
        for (int y = 10; y < preview->height(); y += 10)
            for (int x = 10; x < preview->width(); x += 10) {
                const auto pick = preview->pickAt(QPointF(x, y));
                if (pick && pick->id == id) {
                    spot = QPoint(x, y);
                    return true;
                }
            }
        return false;
    });
    return spot;
}

} // namespace

TEST_F(WorkspaceTest, TheAngleDialogWritesBackOnlyOnOkAndAPickTurnsTheInteriorViewOn)
{
    Kitchen kitchen;
    Shelf shelf;
    std::vector<ruvo::Entity> objects = kitchen.objects();
    for (const ruvo::Entity& e : {shelf.unit, shelf.body, shelf.door})
        objects.push_back(e);
    ruvo::DrawingWorkspace& tab = open(objects);

    struct Result {
        double azimuth = 0, elevation = 0;
        bool interior = false, custom = false, rowEnabled = false;
    };
    std::vector<Result> results;
    QString noPiece;
    varno_test::ModalSteps steps;
    QWidget* exportDialog = nullptr;
    const auto read = [&] {
        results.push_back({in<QDoubleSpinBox>(*exportDialog, "furnitureAzimuth")->value(),
                           in<QDoubleSpinBox>(*exportDialog, "furnitureElevation")->value(),
                           in<QCheckBox>(*exportDialog, "furnitureInterior")->isChecked(),
                           in<QCheckBox>(*exportDialog, "furnitureCustom")->isChecked(),
                           in<QDoubleSpinBox>(*exportDialog, "furnitureAzimuth")->parentWidget()->isEnabled()});
    };
    const auto openAngles = [&] {
        QTimer::singleShot(0, exportDialog, [&] {
            QTest::mouseClick(in<QPushButton>(*exportDialog, "furnitureAdjustView"), Qt::LeftButton);
        });
    };
    steps
        .then(QStringLiteral("furnitureExportDialog"), [&](QWidget& dialog) {
            exportDialog = &dialog;
            auto* list = in<QListWidget>(dialog, "furnitureList");
            // Nothing checked: the dialog says so and does not open.
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(in<QPushButton>(dialog, "furnitureAdjustView"), Qt::LeftButton);
            noPiece = in<QLabel>(dialog, "furnitureExportStatus")->text();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == QStringLiteral("Shelf unit"))
                    list->item(i)->setCheckState(Qt::Checked);
            in<QDoubleSpinBox>(dialog, "furnitureAzimuth")->setValue(270);
            openAngles();
        })
        .then(QStringLiteral("furnitureViewEditor"), [&](QWidget& angles) {
            // Opened at the same heading, wrapped; a part ticked in the tree, then Cancel.
            auto* preview = in<ruvo::FurnitureAnglePreview>(angles, "furnitureAnglePreview");
            EXPECT_EQ(preview->yaw, -90.0);
            EXPECT_EQ(in<QComboBox>(angles, "anglePreviewFurniture")->currentText(), QStringLiteral("Shelf unit"));
            QTreeWidgetItem* door = part(in<QTreeWidget>(angles, "interiorHiddenParts"), QStringLiteral("Door"));
            ASSERT_NE(door, nullptr);
            door->setCheckState(0, Qt::Checked);
            static_cast<QDialog&>(angles).reject();
        })
        .then(QStringLiteral("furnitureExportDialog"), [&](QWidget&) {
            read();
            openAngles();
        })
        .then(QStringLiteral("furnitureViewEditor"), [&](QWidget& angles) {
            // Ticked in the tree only, then OK: the custom view is chosen, the interior view is not.
            auto* tree = in<QTreeWidget>(angles, "interiorHiddenParts");
            EXPECT_EQ(part(tree, QStringLiteral("Door"))->checkState(0), Qt::Unchecked) << "cancel kept nothing";
            part(tree, QStringLiteral("Body"))->setCheckState(0, Qt::Checked);
            QTest::mouseClick(angles.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        })
        .then(QStringLiteral("furnitureExportDialog"), [&](QWidget& dialog) {
            read();
            in<QCheckBox>(dialog, "furnitureCustom")->setChecked(false);
            openAngles();
        })
        .then(QStringLiteral("furnitureViewEditor"), [&](QWidget& angles) {
            // A click on the door in the preview hides it; restore clears this piece's parts.
            auto* preview = in<ruvo::FurnitureAnglePreview>(angles, "furnitureAnglePreview");
            auto* tree = in<QTreeWidget>(angles, "interiorHiddenParts");
            EXPECT_EQ(part(tree, QStringLiteral("Body"))->checkState(0), Qt::Checked);
            in<QPushButton>(angles, "restoreInteriorParts")->click();
            EXPECT_EQ(part(tree, QStringLiteral("Body"))->checkState(0), Qt::Unchecked);
            preview->yaw = 0.0;
            preview->pitch = 10.0;
            preview->requestFrame();
            const std::optional<QPoint> spot = spotOf(preview, shelf.door.id);
            ASSERT_TRUE(spot.has_value());
            QTest::mouseClick(preview, Qt::LeftButton, {}, *spot);
            EXPECT_EQ(part(tree, QStringLiteral("Door"))->checkState(0), Qt::Checked);
            EXPECT_EQ(in<QLabel>(angles, "anglePreviewReadout")->text(),
                      QStringLiteral("已選取並隱藏：Door；可繼續點選其他門板，或按「還原這件傢俬」。"));
            QTest::mouseClick(angles.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        })
        .then(QStringLiteral("furnitureExportDialog"), [&](QWidget& dialog) {
            read();
            static_cast<QDialog&>(dialog).reject();
        });
    tab.furnitureExportDialog({});
    ASSERT_TRUE(steps.done()) << steps.waitingFor().toStdString();

    EXPECT_EQ(noPiece, QStringLiteral("請先勾選要出圖的傢俬。"));
    ASSERT_EQ(results.size(), 3u);
    // Cancel: as it was.
    EXPECT_EQ(results[0].azimuth, 270.0);
    EXPECT_FALSE(results[0].interior);
    EXPECT_FALSE(results[0].custom);
    // OK after ticking: the wrapped heading, the custom view on and its row enabled.
    EXPECT_EQ(results[1].azimuth, -90.0);
    EXPECT_EQ(results[1].elevation, 30.0);
    EXPECT_FALSE(results[1].interior);
    EXPECT_TRUE(results[1].custom);
    EXPECT_TRUE(results[1].rowEnabled);
    // OK after a pick: the interior view on, the custom view left as it was (off).
    EXPECT_TRUE(results[2].interior);
    EXPECT_FALSE(results[2].custom);
    EXPECT_FALSE(results[2].rowEnabled);
    EXPECT_EQ(results[2].azimuth, 0.0);
    EXPECT_EQ(results[2].elevation, 10.0);
}
