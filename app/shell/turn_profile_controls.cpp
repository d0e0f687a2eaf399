/*
 * Builds the option panel of the turn-profile tool and keeps it in step with the viewport in both
 * directions. A changed option is written to the viewport as dynamic properties and then announced
 * through optionsChanged; the viewport answers through two callbacks that refresh the dimension
 * boxes and the stage. The free functions keep no pointers: they find the widgets by object name
 * and the viewport and language by properties on the panel, so those names must stay the same on
 * both sides.
 */
#include "app/shell/turn_profile_controls.h"

#include "viewport/widget/viewport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace ruvo {

namespace {

// Adds a label and a number box as a pair. The label's object name is the box's name plus "Label",
// as in turnProfileRadiusLabel, so that pushTurnProfileOptions can hide both. The lower limit is
// the caller's; the upper one is shared.
QDoubleSpinBox* addTurnProfileSpin(QHBoxLayout* layout, const char* name, const QString& label, double minimum,
                                   double initial)
{
    auto* text = new QLabel(label);
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(label);
    box->setDecimals(3);
    box->setRange(minimum, 10000000.0);
    box->setValue(initial);
    // The value changes when an entry is finished, not at each digit: typing 125 does not pass
    // through 1 and 12.
    box->setKeyboardTracking(false);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    text->setBuddy(box);
    text->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    layout->addWidget(text);
    layout->addWidget(box);
    return box;
}

// Searches the panel at any depth and gives null for an unknown name or another type. Callers use
// the result without a test, so each name must match the one set in createTurnProfileControls.
template <typename T>
T* part(QWidget* panel, const char* name)
{
    return panel->findChild<T*>(QString::fromLatin1(name));
}

// Commits typed but unconfirmed text, as leaving the box would.
void commitTyped(QDoubleSpinBox* box)
{
    box->interpretText();
}

} // namespace

// Takes the actions by value because it fills the empty ones with defaults before the handlers
// copy them. Those handlers hold the viewport by reference, so it must be alive while the panel is
// in use. The panel is returned hidden.
QWidget* createTurnProfileControls(Viewport& viewport, bool english, QWidget* parent, TurnProfileActions actions)
{
    const auto text = [english](const char* en, const char* zh) {
        return english ? QString::fromUtf8(en) : QString::fromUtf8(zh);
    };
    // Whatever the caller leaves empty goes to the tool's own operations.
    if (!actions.optionsChanged)
        actions.optionsChanged = [&viewport] { viewport.turnProfileOptionsChanged(); };
    if (!actions.faceOutline)
        actions.faceOutline = [&viewport] { viewport.faceTurnProfile(); };
    if (!actions.previous)
        actions.previous = [&viewport] { viewport.previousTurnProfile(); };
    if (!actions.advance)
        actions.advance = [&viewport] { viewport.advanceTurnProfile(); };
    if (!actions.addDimension)
        actions.addDimension = [&viewport](double position, double diameter) {
            viewport.addTurnProfileDimension(position, diameter);
        };
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("turnProfileOptions"));
    // Kept on the panel so that showTurnProfileStage can choose its texts without being told the
    // language.
    panel->setProperty("english", english);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 2, 0, 0);
    // The viewport whose properties the panel writes; found again by the free functions.
    panel->setProperty("turnProfileViewport", QVariant::fromValue(static_cast<QObject*>(&viewport)));

    auto* axis = new QComboBox;
    axis->setObjectName(QStringLiteral("turnProfileAxis"));
    axis->setAccessibleName(text("Axis direction", "中心線方向"));
    // The viewport receives the index and not the text, so the order of the entries is part of the
    // contract. The same holds for the segment and result lists.
    axis->addItems({text("Horizontal axis", "橫向中心線"), text("Vertical axis", "直向中心線"),
        text("Pick two axis points", "自訂兩點定中心線")});
    layout->addWidget(axis);

    auto* face = new QPushButton(text("Face the outline", "對正畫面"));
    face->setObjectName(QStringLiteral("turnProfileFaceView"));
    face->setToolTip(text("Look squarely at the outline plane for accurate picking.", "將畫面對正輪廓所在平面，方便按尺寸落點。"));
    layout->addWidget(face);

    auto* outline = new QWidget;
    outline->setObjectName(QStringLiteral("turnProfileOutline"));
    auto* outlineLayout = new QHBoxLayout(outline);
    outlineLayout->setContentsMargins(0, 0, 0, 0);
    auto* segment = new QComboBox;
    segment->setObjectName(QStringLiteral("turnProfileSegment"));
    segment->setAccessibleName(text("Next segment shape", "下一段線形"));
    // The two arcs must stay last: pushTurnProfileOptions shows the radius for an index above 1.
    segment->addItems({text("Line", "直線"), text("Smooth curve", "平滑曲線"), text("Outward arc", "外凸圓弧"),
        text("Inward arc", "內凹圓弧")});
    outlineLayout->addWidget(segment);
    QDoubleSpinBox* position = addTurnProfileSpin(outlineLayout, "turnProfilePosition", text("Along axis", "沿軸位置"), 0.0, 0.0);
    QDoubleSpinBox* diameter = addTurnProfileSpin(outlineLayout, "turnProfileDiameter", text("Diameter Ø", "直徑 Ø"), 0.0, 0.0);
    // The minimum is the smallest step that three decimals can show, so a radius of zero cannot be
    // entered, while position and diameter may be zero.
    QDoubleSpinBox* radius = addTurnProfileSpin(outlineLayout, "turnProfileRadius", text("Radius R", "半徑 R"), 0.001, 10.0);
    auto* add = new QPushButton(text("Add point", "加一點"));
    add->setObjectName(QStringLiteral("turnProfileAdd"));
    outlineLayout->addWidget(add);
    layout->addWidget(outline);
    layout->addStretch();

    auto* more = new QToolButton;
    more->setObjectName(QStringLiteral("turnProfileMore"));
    more->setText(text("More", "更多"));
    more->setPopupMode(QToolButton::InstantPopup);
    // The button does not take ownership through setMenu, so the menu gets it as parent. That also
    // keeps the result list and the mirror box within reach of a search from the panel.
    auto* menu = new QMenu(more);
    auto* moreWidget = new QWidget;
    auto* moreLayout = new QVBoxLayout(moreWidget);
    auto* result = new QComboBox;
    result->setObjectName(QStringLiteral("turnProfileResult"));
    result->setAccessibleName(text("Output geometry", "成品類型"));
    result->addItems({text("Closed solid", "封閉實體"), text("Surface", "曲面"), text("Keep the section only", "只保留截面")});
    moreLayout->addWidget(result);
    auto* mirror = new QCheckBox(text("Mirror the other half", "鏡像另一半"));
    mirror->setObjectName(QStringLiteral("turnProfileMirror"));
    mirror->setToolTip(text("Draw to the midpoint of the object's length to mirror the other end.",
        "畫到成品長度一半，系統會把呢半邊複製到另一端。"));
    moreLayout->addWidget(mirror);
    auto* holder = new QWidgetAction(menu);
    holder->setDefaultWidget(moreWidget);
    menu->addAction(holder);
    more->setMenu(menu);
    layout->addWidget(more);

    auto* back = new QPushButton(text("Back", "上一步"));
    back->setObjectName(QStringLiteral("turnProfileBack"));
    layout->addWidget(back);
    auto* advance = new QPushButton(text("Preview", "預覽"));
    advance->setObjectName(QStringLiteral("turnProfileAdvance"));
    layout->addWidget(advance);

    // The properties are written before the listener is told, so it reads the new values.
    const auto push = [panel, actions] {
        pushTurnProfileOptions(panel);
        if (actions.optionsChanged)
            actions.optionsChanged();
    };
    QObject::connect(axis, &QComboBox::currentIndexChanged, panel, push);
    QObject::connect(segment, &QComboBox::currentIndexChanged, panel, push);
    QObject::connect(result, &QComboBox::currentIndexChanged, panel, push);
    // Position and diameter have no such connection: they take effect only when Add point is
    // pressed.
    QObject::connect(radius, &QDoubleSpinBox::valueChanged, panel, push);
    QObject::connect(mirror, &QCheckBox::toggled, panel, push);
    // Wraps an action so that the keyboard returns to the view after the click. Add point does not
    // use it, so it does not send the keyboard to the view between points.
    const auto step = [&viewport](const std::function<void()>& action) {
        return [&viewport, action] {
            if (action)
                action();
            viewport.setFocus(Qt::OtherFocusReason);
        };
    };
    QObject::connect(face, &QPushButton::clicked, panel, step(actions.faceOutline));
    QObject::connect(back, &QPushButton::clicked, panel, step(actions.previous));
    QObject::connect(advance, &QPushButton::clicked, panel, step(actions.advance));
    QObject::connect(add, &QPushButton::clicked, panel, [position, diameter, radius, actions] {
        // With keyboard tracking off, a typed entry may still be pending here. The radius is not
        // an argument below; committing it emits valueChanged if it differs, which writes it to
        // the viewport before the point is added.
        commitTyped(position);
        commitTyped(diameter);
        commitTyped(radius);
        if (actions.addDimension)
            actions.addDimension(position->value(), diameter->value());
    });

    viewport.turnDimensionCallback = [panel](double position, double diameter) {
        showTurnProfileValues(panel, position, diameter);
    };
    // The stage travels as a plain number, 0 to 4. An empty prompt is not passed on, so it does
    // not wipe the message shown.
    viewport.turnStageCallback = [panel, &viewport](TurnStage stage, bool canPreview) {
        const QString prompt = showTurnProfileStage(panel, static_cast<int>(stage), canPreview);
        if (!prompt.isEmpty() && viewport.messageCallback)
            viewport.messageCallback(prompt);
    };
    // Either object may go first. Both callbacks hold the bare panel pointer, so they are cleared
    // when the panel is destroyed, unless the viewport has gone already.
    QPointer<Viewport> guard(&viewport);
    QObject::connect(panel, &QObject::destroyed, [guard] {
        if (guard) {
            guard->turnDimensionCallback = nullptr;
            guard->turnStageCallback = nullptr;
        }
    });

    // Gives the viewport the starting values and hides the radius for the initial straight line.
    // It calls the function directly and not through push, so optionsChanged is not raised during
    // construction.
    pushTurnProfileOptions(panel);
    panel->hide();
    return panel;
}

void pushTurnProfileOptions(QWidget* panel)
{
    // Without a viewport the properties are skipped, but the radius is still shown or hidden.
    auto* viewport = qobject_cast<QWidget*>(panel->property("turnProfileViewport").value<QObject*>());
    const int segment = part<QComboBox>(panel, "turnProfileSegment")->currentIndex();
    if (viewport) {
        viewport->setProperty("turnProfileAxis", part<QComboBox>(panel, "turnProfileAxis")->currentIndex());
        viewport->setProperty("turnProfileSegment", segment);
        viewport->setProperty("turnProfileRadius", part<QDoubleSpinBox>(panel, "turnProfileRadius")->value());
        viewport->setProperty("turnProfileMirror", part<QCheckBox>(panel, "turnProfileMirror")->isChecked());
        viewport->setProperty("turnProfileResult", part<QComboBox>(panel, "turnProfileResult")->currentIndex());
    }
    // Indexes 0 and 1 are the line and the smooth curve, which use no radius; 2 and 3 are the
    // arcs.
    const bool arc = segment > 1;
    part<QDoubleSpinBox>(panel, "turnProfileRadius")->setVisible(arc);
    part<QLabel>(panel, "turnProfileRadiusLabel")->setVisible(arc);
}

// Follows the position in the view, but leaves a box with the keyboard alone, so an entry is not
// overwritten while it is being typed. The two boxes are tested separately.
void showTurnProfileValues(QWidget* panel, double position, double diameter)
{
    auto* positionBox = part<QDoubleSpinBox>(panel, "turnProfilePosition");
    auto* diameterBox = part<QDoubleSpinBox>(panel, "turnProfileDiameter");
    if (!positionBox->hasFocus())
        positionBox->setValue(position);
    if (!diameterBox->hasFocus())
        diameterBox->setValue(diameter);
}

// Sets the panel for one stage and returns its prompt. The axis list can be changed only at stage
// 0 and disappears from stage 2, where the outline controls replace it. At stage 2 without enough
// for a preview, Back works and Preview is greyed out; at stage 4 the same button reads Finish and
// is enabled.
QString showTurnProfileStage(QWidget* panel, int stage, bool canPreview)
{
    const bool english = panel->property("english").toBool();
    auto* axis = part<QComboBox>(panel, "turnProfileAxis");
    axis->setVisible(stage < 2);
    axis->setEnabled(stage == 0);
    part<QWidget>(panel, "turnProfileOutline")->setVisible(stage == 2);
    part<QPushButton>(panel, "turnProfileBack")->setEnabled(stage != 0);
    auto* advance = part<QPushButton>(panel, "turnProfileAdvance");
    advance->setEnabled((stage == 2 && canPreview) || stage == 4);
    advance->setText(stage == 4 ? (english ? QStringLiteral("Finish") : QString::fromUtf8("完成"))
                                : (english ? QStringLiteral("Preview") : QString::fromUtf8("預覽")));
    // The result type and mirror options are locked during stage 3, while the preview is being
    // built.
    part<QToolButton>(panel, "turnProfileMore")->setEnabled(stage != 3);
    const std::pair<const char*, const char*> prompts[] = {
        {"1. Click to start the axis", "1. 點一下放中心線起點"},
        {"1. Click again to set the axis direction", "1. 再點一下定中心線方向"},
        {"2. Click the outline or enter dimensions and choose Add point", "2. 點畫半邊輪廓，或填尺寸後撳「加一點」"},
        {"Building surface preview…", "建立曲面預覽中…"},
        {"3. Orbit to inspect the shape, then choose Finish", "3. 轉動視角檢查，然後撳「完成」"},
    };
    // Guards the table index. The widgets have been set by then, so a number out of range costs
    // only the prompt.
    if (stage < 0 || stage > 4)
        return QString();
    return QString::fromUtf8(english ? prompts[stage].first : prompts[stage].second);
}

} // namespace ruvo
