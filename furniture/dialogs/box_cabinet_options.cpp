/*
 * Builds a form of linked controls and turns its state into a BoxCabinetLayout. Picking a style
 * goes through applyPreset, which sets the other controls, while a change to one of those goes
 * through edited, which moves the style to Custom. The applying flag keeps the two paths apart,
 * since setting a control from code emits the same signal as a user's change. Both paths refresh
 * the bay rows and then call changed, and layout() reads the controls afresh each time.
 */
#include "furniture/dialogs/box_cabinet_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace ruvo {

BoxCabinetOptions::BoxCabinetOptions(bool english, QWidget* parent)
    : QWidget(parent)
{
    auto tr = [english](const char* en, const char* zh) { return english ? QString::fromUtf8(en) : QString::fromUtf8(zh); };
    auto combo = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    auto* form = new QFormLayout(this);

    preset = combo("boxCabinetPreset");
    // applyPreset and edited address these entries by index, 0 to 4 from the top, so their order
    // must match the numbers used there.
    preset->addItems({tr("Minimal slab-door wardrobe", "簡約平板衣櫃"), tr("Classic recessed-frame wardrobe", "經典框門衣櫃"),
                      tr("Vertical-groove storage cabinet", "直紋門收納櫃"), tr("Open bookcase", "開放式書櫃"),
                      tr("Custom", "自訂")});
    form->addRow(tr("Cabinet style", "櫃款"), preset);

    bayCount = combo("boxCabinetBayCount");
    for (int bays = 1; bays <= 7; ++bays)
        bayCount->addItem(tr("%1 bays", "%1 格").arg(bays));
    form->addRow(tr("Bays", "分格"), bayCount);

    auto* shelfGrid = new QWidget(this);
    auto* grid = new QGridLayout(shelfGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 7; ++i) {
        bayRows[i] = new QWidget(shelfGrid);
        auto* row = new QHBoxLayout(bayRows[i]);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(tr("Bay %1", "第 %1 格").arg(i + 1), bayRows[i]);
        shelfCounts[i] = new QComboBox(bayRows[i]);
        shelfCounts[i]->setObjectName(QStringLiteral("boxCabinetShelfCount%1").arg(i + 1));
        for (int s = 0; s <= 12; ++s)
            shelfCounts[i]->addItem(QString::number(s));
        label->setBuddy(shelfCounts[i]);
        row->addWidget(label);
        row->addWidget(shelfCounts[i], 1);
        grid->addWidget(bayRows[i], i / 2, i % 2);
    }
    form->addRow(tr("Shelves (left to right)", "層板（左至右）"), shelfGrid);

    doors = combo("boxCabinetDoors");
    doors->addItems({tr("No doors", "無門"), tr("Single door", "單門"), tr("Double doors", "雙門")});
    form->addRow(tr("Doors", "門板"), doors);

    frontStyle = combo("boxCabinetFrontStyle");
    frontStyle->addItem(tr("Flat slab", "平板"), 0);
    frontStyle->addItem(tr("Recessed frame", "內凹框面"), 1);
    frontStyle->addItem(tr("Vertical grooves", "直坑紋"), 2);
    form->addRow(tr("Door profile", "門形"), frontStyle);

    finish = combo("boxCabinetFinish");
    // This entry carries no data, so layout() reads an invalid QColor for it, which means that no
    // colour was chosen.
    finish->addItem(tr("From box", "沿用方盒"));
    finish->addItem(tr("Warm oak colour", "暖橡木色"), QColor("#b98c61"));
    finish->addItem(tr("Warm white", "暖白色"), QColor("#ede5d7"));
    finish->addItem(tr("Dark walnut colour", "深胡桃木色"), QColor("#795746"));
    form->addRow(tr("Colour", "顏色"), finish);

    thickness = combo("boxCabinetThickness");
    for (int mm : {9, 12, 15, 16, 18, 19, 20, 22, 25, 30})
        thickness->addItem(QStringLiteral("%1 mm").arg(mm), mm);
    form->addRow(tr("Board thickness", "板厚"), thickness);

    back = new QCheckBox(tr("Include 9 mm back", "加 9 mm 背板"), this);
    back->setObjectName(QStringLiteral("boxCabinetBack"));
    form->addRow(back);

    connect(preset, &QComboBox::currentIndexChanged, this, [this](int index) { applyPreset(index); });
    for (QComboBox* box : {bayCount, doors, frontStyle, finish, thickness})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { edited(); });
    for (QComboBox* box : shelfCounts)
        connect(box, &QComboBox::currentIndexChanged, this, [this] { edited(); });
    connect(back, &QCheckBox::toggled, this, [this] { edited(); });

    // Must come after all controls exist, because it writes to them. changed is still empty here,
    // so this first style is not reported.
    applyPreset(0);
}

BoxCabinetOptions::~BoxCabinetOptions() = default;

// With s at 2, for example, the result is two bays of three shelves each, double doors, vertical
// grooves, walnut, 18 mm boards and a back.
void BoxCabinetOptions::applyPreset(int s)
{
    if (s == 4)
        return;
    applying = true;
    {
        // Without the blocker, a call from code with a new index would re-enter this method
        // through the signal and report changed twice.
        const QSignalBlocker quiet(preset);
        preset->setCurrentIndex(s);
    }
    bayCount->setCurrentIndex(1);
    doors->setCurrentIndex(s == 3 ? 0 : 2);
    frontStyle->setCurrentIndex(s == 1 ? 1 : s == 2 ? 2 : 0);
    finish->setCurrentIndex(s == 1 ? 2 : s == 2 ? 3 : s == 3 ? 1 : 0);
    thickness->setCurrentIndex(thickness->findData(18));
    back->setChecked(true);
    for (QComboBox* box : shelfCounts)
        box->setCurrentIndex(0);
    if (s == 2 || s == 3)
        shelfCounts[0]->setCurrentIndex(3);
    shelfCounts[1]->setCurrentIndex(3);
    showBayRows();
    applying = false;
    if (changed)
        changed();
}

void BoxCabinetOptions::edited()
{
    if (applying)
        return;
    // Emits the signal that calls applyPreset(4), which returns at once, so the edited values stay
    // and changed is called just once below.
    preset->setCurrentIndex(4);
    showBayRows();
    if (changed)
        changed();
}

void BoxCabinetOptions::showBayRows()
{
    // Index 0 means one bay, so index 2 shows rows 0 to 2. Hidden rows keep their shelf counts.
    for (int i = 0; i < 7; ++i)
        bayRows[i]->setVisible(bayCount->currentIndex() >= i);
    frontStyle->setEnabled(doors->currentIndex() > 0);
}

BoxCabinetLayout BoxCabinetOptions::layout() const
{
    BoxCabinetLayout l;
    // Emptied first so that the list ends with one entry per shown bay: the first style gives 0,
    // 3.
    l.shelves.clear();
    for (int i = 0; i <= bayCount->currentIndex(); ++i)
        l.shelves.push_back(shelfCounts[i]->currentIndex());
    l.doors = doors->currentIndex();
    l.thickness = thickness->currentData().toDouble();
    l.back = back->isChecked();
    // Filled in even when there are no doors and the combo is disabled.
    l.frontStyle = frontStyle->currentData().toInt();
    l.finish = finish->currentData().value<QColor>();
    return l;
}

} // namespace ruvo
