// The door settings dialog: its first choices, what touching them does and
// the hinge it hands back.
#include "furniture/dialogs/door_settings_dialog.h"
#include "furniture/generators/door_hinge_geometry.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

namespace {

// Builds the door settings dialog around a 600 × 18 × 720 leaf, works its controls and reads the
// result through chosenHinge(). A leaf without a hinge starts from the camera position, while one
// with a hinge starts from the stored values. The modified flag decides where the result comes
// from: a stored hinge is returned as it was until a control is touched, and after that it is
// computed from the current box.
const ruvo::Bounds leafBox{{0, 0, 0}, {600, 18, 720}};

// Without an argument the leaf is a new door; with one it is a door being edited, which changes
// the OK text and adds the remove button.
ruvo::Entity leaf(std::optional<ruvo::DoorHingeMetadata> hinge = {})
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.name = QStringLiteral("門板 1");
    e.doorHinge = hinge;
    return e;
}

QPushButton* okButton(QDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("doorSettingsButtons"))->button(QDialogButtonBox::Ok);
}

TEST(DoorSettingsDialog, ANewDoorStartsOnTheFaceTowardsTheCamera)
{
    const gp_Trsf identity;
    // The camera stands at y = -3000, in front of the leaf's -Y side, so that face is proposed as
    // the front.
    ruvo::DoorSettingsDialog dialog(leaf(), leafBox, identity, gp_Pnt(300, -3000, 1000), nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("doorSettingsDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("設為門板／門鉸設定"));
    EXPECT_EQ(dialog.frontBox->currentText(), QStringLiteral("物件 −Y 面"));
    EXPECT_EQ(dialog.sideBox->currentIndex(), 0);
    EXPECT_EQ(dialog.angleBox->value(), 100);
    EXPECT_EQ(dialog.angleBox->minimum(), 1);
    EXPECT_EQ(dialog.angleBox->maximum(), 170);
    EXPECT_FALSE(dialog.modified);
    EXPECT_EQ(okButton(dialog)->text(), QStringLiteral("設為門板"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("removeDoorHinge")), nullptr);

    const std::optional<ruvo::DoorHingeMetadata> hinge = dialog.chosenHinge();
    ASSERT_TRUE(hinge);
    EXPECT_EQ(hinge->pivot, (ruvo::Vec3{0, 0, 0}));
    EXPECT_EQ(hinge->axisEnd, (ruvo::Vec3{0, 0, 720}));
    // The axis points up along the edge at x = 0, so a negative turn swings the leaf towards -Y,
    // out to the camera. The box shows 100 and the sign carries the direction.
    EXPECT_EQ(hinge->angle, -100);

    // The side list drives the sketch; any touch marks the dialog modified.
    dialog.show();
    QTest::keyClick(dialog.sideBox, Qt::Key_End);
    EXPECT_EQ(dialog.diagram->side, 3);
    EXPECT_TRUE(dialog.modified);
    // Clicks near the left end, on the check mark itself, since the middle of a wide check box may
    // lie outside its clickable part.
    QTest::mouseClick(dialog.reverseBox, Qt::LeftButton, {}, QPoint(8, dialog.reverseBox->height() / 2));
    ASSERT_TRUE(dialog.reverseBox->isChecked());
    EXPECT_EQ(dialog.chosenHinge()->angle, -100) << "bottom flap, opened inwards";
    const QImage sketch = dialog.diagram->grab().toImage();
    // The image is measured in device pixels, so half its width needs no scaling, while the row
    // 166 is in widget units and does.
    const int x = sketch.width() / 2;
    EXPECT_EQ(QColor(sketch.pixel(x, 166 * sketch.devicePixelRatio())).name(), QStringLiteral("#37cfff"));
}

TEST(DoorSettingsDialog, AStoredHingeIsRecognisedAndKeptUntilTouched)
{
    const gp_Trsf identity;
    // Right-hinged, opening inwards, 90°.
    const ruvo::DoorHingeMetadata stored = ruvo::doorHingeFromSettings(leafBox, identity, 3, 1, 90, true);
    // The camera is now on the +Y side, yet front 3 and side 1 must come from the stored hinge,
    // not from the view.
    ruvo::DoorSettingsDialog dialog(leaf(stored), leafBox, identity, gp_Pnt(300, 3000, 0), nullptr);
    EXPECT_EQ(dialog.frontBox->currentIndex(), 3);
    EXPECT_EQ(dialog.sideBox->currentIndex(), 1);
    EXPECT_TRUE(dialog.reverseBox->isChecked());
    EXPECT_EQ(dialog.angleBox->value(), 90);
    EXPECT_EQ(dialog.diagram->side, 1);
    EXPECT_FALSE(dialog.modified);
    EXPECT_EQ(okButton(dialog)->text(), QStringLiteral("套用設定"));

    // Untouched, the stored value goes back as it was, even for a changed box.
    dialog.box = {{0, 0, 0}, {800, 18, 720}};
    EXPECT_EQ(dialog.chosenHinge(), stored);
    // Touched, even back to the same value, it is computed from the box.
    dialog.angleBox->setValue(91);
    // Setting 90 directly would emit no change signal, as the box already shows 90; going through
    // 91 marks the dialog modified.
    dialog.angleBox->setValue(90);
    ASSERT_TRUE(dialog.chosenHinge());
    // The right-hand hinge edge follows the widened box, from x = 600 to x = 800.
    EXPECT_EQ(dialog.chosenHinge()->pivot.x, 800);

    QPushButton* remove = dialog.findChild<QPushButton*>(QStringLiteral("removeDoorHinge"));
    ASSERT_NE(remove, nullptr);
    dialog.show();
    QTest::mouseClick(remove, Qt::LeftButton);
    // Removing also accepts the dialog, so an empty hinge together with Accepted means the door is
    // to lose its hinge.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.chosenHinge());
}

TEST(DoorSettingsDialog, AFrontWithoutWidthIsRefusedOnlyWhenChosen)
{
    const gp_Trsf identity;
    // With no depth the sheet still has a full 600 × 720 front towards the camera, but a front
    // facing along x has zero width.
    const ruvo::Bounds sheet{{0, 0, 0}, {600, 0, 720}};
    ruvo::DoorSettingsDialog dialog(leaf(), sheet, identity, gp_Pnt(300, -3000, 0), nullptr);
    ASSERT_TRUE(dialog.chosenHinge());
    dialog.frontBox->setCurrentIndex(0);
    // Caught by hand instead of with EXPECT_THROW so that the message shown to the user can be
    // compared too.
    try {
        (void)dialog.chosenHinge();
        ADD_FAILURE() << "accepted a face without width";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "請選門板的正面方向；目前方向沒有足夠闊度或高度。");
    }
}

} // namespace
