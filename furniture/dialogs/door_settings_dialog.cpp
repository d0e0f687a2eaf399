/*
 * Lets the user describe a door's hinge through four controls and hands the result back as
 * metadata. The constructor fills the controls from the stored hinge, or from defaults, and only
 * then connects their signals, so modified records nothing but later changes. Each such change
 * also passes the hinge side to the diagram, which repaints. The dialog does not store the outcome
 * itself: the caller checks that it was accepted and then asks chosenHinge, which would return a
 * value after Cancel too.
 */
#include "furniture/dialogs/door_settings_dialog.h"

#include "furniture/generators/door_hinge_geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {

DoorHingeDiagram::DoorHingeDiagram(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("doorHingeDiagram"));
    setMinimumHeight(190);
}

void DoorHingeDiagram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred across the widget: at a width of 400 the leaf runs from x = 138 to 262.
    const QRectF leaf(width() / 2.0 - 62, 16, 124, 150);
    p.setPen(QPen(QColor(QStringLiteral("#aeb8c9")), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(QColor(QStringLiteral("#8e795c")));
    p.drawRect(leaf);
    p.setPen(QPen(QColor(QStringLiteral("#37cfff")), 5, Qt::SolidLine));
    const QLineF edges[] = {{leaf.topLeft(), leaf.bottomLeft()}, {leaf.topRight(), leaf.bottomRight()},
                            {leaf.topLeft(), leaf.topRight()}, {leaf.bottomLeft(), leaf.bottomRight()}};
    // The edges are listed in the order of the sideBox entries, left, right, top, bottom, so the
    // combo index picks the line directly. The clamp keeps an index of -1 inside the array.
    p.drawLine(edges[std::clamp(side, 0, 3)]);
    p.setPen(QColor(QStringLiteral("#dbe7f4")));
    p.drawText(QRectF(0, 170, width(), 22), Qt::AlignCenter, QStringLiteral("正面示意 · 藍線是門鉸位置"));
}

DoorSettingsDialog::DoorSettingsDialog(const Entity& leaf, const Bounds& box, const gp_Trsf& world, const gp_Pnt& eye,
                                       QWidget* parent)
    : QDialog(parent)
    , box(box)
    , world(world)
    , hinge(leaf.doorHinge)
{
    setWindowTitle(QStringLiteral("設為門板／門鉸設定"));
    setObjectName(QStringLiteral("doorSettingsDialog"));
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(leaf.name);
    name->setWordWrap(true);
    layout->addWidget(name);
    auto* intro = new QLabel(
        QStringLiteral("只選門板本身，或只包含門板的群組。左右以上面正面示意為準；尺寸及原有幾何保持不變。"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    diagram = new DoorHingeDiagram;
    layout->addWidget(diagram);

    auto* form = new QFormLayout;
    frontBox = new QComboBox;
    frontBox->setObjectName(QStringLiteral("doorFront"));
    frontBox->addItems({QStringLiteral("物件 +X 面"), QStringLiteral("物件 −X 面"), QStringLiteral("物件 +Y 面"),
                        QStringLiteral("物件 −Y 面"), QStringLiteral("物件 +Z 面"), QStringLiteral("物件 −Z 面")});
    sideBox = new QComboBox;
    sideBox->setObjectName(QStringLiteral("doorHingeSide"));
    sideBox->addItems({QStringLiteral("左鉸（左邊固定）"), QStringLiteral("右鉸（右邊固定）"),
                       QStringLiteral("上揭（頂邊固定）"), QStringLiteral("下翻（底邊固定）")});
    angleBox = new QDoubleSpinBox;
    angleBox->setObjectName(QStringLiteral("doorOpeningAngle"));
    angleBox->setRange(1, 170);
    angleBox->setDecimals(1);
    angleBox->setSuffix(QStringLiteral("°"));
    // valueChanged then waits until the typed number is finished, so typing 120 does not report 1
    // and 12 on the way.
    angleBox->setKeyboardTracking(false);
    reverseBox = new QCheckBox(QStringLiteral("反轉開門方向（向內開）"));
    reverseBox->setObjectName(QStringLiteral("doorOpeningReverse"));
    form->addRow(QStringLiteral("門板外面"), frontBox);
    form->addRow(QStringLiteral("門鉸位置"), sideBox);
    form->addRow(QStringLiteral("打開角度"), angleBox);
    form->addRow(reverseBox);
    layout->addLayout(form);
    auto* after = new QLabel(QStringLiteral(
        "套用後，在客戶漫遊點門開／關；儲存及出圖保持關門位置。可再次開此視窗修改或取消門板設定。"));
    after->setWordWrap(true);
    layout->addWidget(after);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("doorSettingsButtons"));
    buttons->button(QDialogButtonBox::Ok)->setText(hinge ? QStringLiteral("套用設定") : QStringLiteral("設為門板"));
    if (hinge) {
        QPushButton* removeButton = buttons->addButton(QStringLiteral("取消門板設定"), QDialogButtonBox::DestructiveRole);
        removeButton->setObjectName(QStringLiteral("removeDoorHinge"));
        // A button with the destructive role does not emit accepted, so it closes the dialog
        // itself. remove is set first because chosenHinge depends on it.
        connect(removeButton, &QPushButton::clicked, this, [this] {
            remove = true;
            accept();
        });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The first choices are made before the change signals are connected, so
    // they leave the dialog unmodified.
    frontBox->setCurrentIndex(defaultDoorFront(box, world, eye));
    // The sign is dropped because the box holds only 1 to 170; a stored -90 shows as 90, and
    // direction is left to the reverse box.
    angleBox->setValue(hinge ? std::fabs(hinge->angle) : 100.0);
    if (hinge) {
        // When the stored hinge matches no combination of choices, the default front, the left
        // side and the unreversed direction stay selected.
        if (const auto choice = recogniseDoorHinge(box, world, *hinge, angleBox->value())) {
            frontBox->setCurrentIndex(choice->front);
            sideBox->setCurrentIndex(choice->side);
            reverseBox->setChecked(choice->reverse);
        }
    }
    // Set by hand because no signal is connected yet; otherwise a stored right hinge would first
    // be drawn on the left.
    diagram->side = sideBox->currentIndex();

    auto touched = [this] {
        // Stays true even if the user puts the old value back.
        modified = true;
        diagram->side = sideBox->currentIndex();
        diagram->update();
    };
    connect(frontBox, &QComboBox::currentIndexChanged, this, touched);
    connect(sideBox, &QComboBox::currentIndexChanged, this, touched);
    connect(angleBox, &QDoubleSpinBox::valueChanged, this, touched);
    connect(reverseBox, &QCheckBox::toggled, this, touched);
}

std::optional<DoorHingeMetadata> DoorSettingsDialog::chosenHinge() const
{
    if (remove)
        return std::nullopt;
    // Returning the stored hinge avoids a round trip through the controls, which would lose
    // detail: a stored angle of 92.46 is shown with one decimal, as 92.5.
    if (hinge && !modified)
        return hinge;
    return doorHingeFromSettings(box, world, frontBox->currentIndex(), sideBox->currentIndex(), angleBox->value(),
                                 reverseBox->isChecked());
}

} // namespace ruvo
