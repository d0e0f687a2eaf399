// The measurements bar at the bottom of the window: typed values, the tool's
// prompt, the options a running tool needs at hand, and the region filters.
#include "app/shell/main_window.h"

#include "app/shell/turn_profile_controls.h"
#include "viewport/tools/tool_kind.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

namespace {

// Builds the bar and carries its input to the view. Typed text goes through applyMeasurement to
// the active tool, while board thickness and sphere form are passed on as soon as they change. The
// region filters work in a circle: a click builds a bit mask from the checked boxes, the view
// stores it, and the view's callback sets the boxes again from the mask. This table gives each box
// its labels, object name and bit, so the bits must be distinct powers of two. The view has to
// exist before the bar is created.
struct RegionType {
    const char* chinese;
    const char* english;
    const char* name;
    int bit;
};

constexpr RegionType regionTypes[] = {
    {"點", "Points", "regionPoints", 1},
    {"線", "Edges", "regionEdges", 2},
    {"面", "Faces", "regionFaces", 4},
    {"物件／群組", "Objects / groups", "regionObjects", 8},
};

// The sum of the four bits above, 1 + 2 + 4 + 8; a further row in the table needs its bit added
// here.
constexpr int allRegionTypes = 15;

int measurementFontPixels()
{
    // A missing setting gives 16. Text that is not a number converts to 0 and is raised to 12, and
    // 100 is cut to 48.
    return std::clamp(QSettings().value(QStringLiteral("cursor/measurementFont"), 16).toInt(), 12, 48);
}

} // namespace

void MainWindow::createMeasurementsBar()
{
    auto* bar = new QWidget;
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);

    hintLabel = new QLabel;
    hintLabel->setMinimumWidth(450);
    row->addWidget(hintLabel, 1);

    boardControls = new QWidget;
    boardControls->setObjectName(QStringLiteral("boardDrawingControls"));
    auto* boardLayout = new QHBoxLayout(boardControls);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    boardLayout->addWidget(new QLabel(bilingual("板厚", "Thickness")));
    boardThicknessBox = new QDoubleSpinBox;
    boardThicknessBox->setObjectName(QStringLiteral("boardDrawingThickness"));
    boardThicknessBox->setRange(0.1, 1000.0);
    boardThicknessBox->setDecimals(3);
    boardThicknessBox->setSuffix(QStringLiteral(" mm"));
    // With tracking off, typing 18 does not send a thickness of 1 on the way; the value arrives
    // when editing ends.
    boardThicknessBox->setKeyboardTracking(false);
    // The value is set before the connection is made, so filling the box does not send it back to
    // the view.
    boardThicknessBox->setValue(viewport->drawState->boardThickness);
    boardLayout->addWidget(boardThicknessBox);
    row->addWidget(boardControls);
    boardControls->hide();
    connect(boardThicknessBox, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        runGuarded([this, value] { viewport->setBoardThickness(value); });
    });

    auto* sphere = new QComboBox;
    sphere->setObjectName(QStringLiteral("sphereForm"));
    const std::pair<const char*, const char*> sphereForms[] = {{"完整球體", "Full sphere"},
        {"向上半球", "Upper hemisphere"}, {"向下半球", "Lower hemisphere"}, {"沿面向外", "Outward from face"},
        {"沿面向內", "Inward into face"}};
    // The item data is the form number that applySphereSize receives, so the order of the rows
    // matters: Lower hemisphere is 2. The bound of 5 has to match the length of the array.
    for (int form = 0; form < 5; ++form)
        sphere->addItem(bilingual(sphereForms[form].first, sphereForms[form].second), form);
    sphere->setAccessibleName(bilingual("球體形狀", "Sphere shape"));
    sphere->setToolTip(bilingual("沿面向外會建立凸半球；沿面向內請喺實體平面點球心，挖半球形凹位。",
        "Outward creates a raised hemisphere. To cut a recess, pick the centre on a planar face of a solid."));
    sphere->setFocusPolicy(Qt::TabFocus);
    // The first item became current before the connection below existed, so the starting form has
    // to be handed over here.
    viewport->setProperty("sphereForm", sphere->currentData());
    connect(sphere, &QComboBox::currentIndexChanged, this, [this, sphere](int) {
        viewport->setProperty("sphereForm", sphere->currentData());
        viewport->update();
    });
    // Activated fires on a user's choice and not on a change made in code, so setting the form
    // from code does not move the focus. Half-typed text gets the focus back; otherwise the view
    // does, ready for a click or a key.
    connect(sphere, &QComboBox::activated, this, [this](int) {
        if (!measurementInput->text().isEmpty())
            measurementInput->setFocus(Qt::OtherFocusReason);
        else
            viewport->setFocus(Qt::OtherFocusReason);
    });
    row->addWidget(sphere);
    sphere->hide();

    layout->addWidget(createTurnProfileControls(*viewport, english, bar));

    auto* unit = new QLabel(bilingual("尺寸 / mm", "Measurements / mm"));
    unit->setObjectName(QStringLiteral("measurementUnit"));
    row->addWidget(unit);
    measurementInput = new QLineEdit;
    measurementInput->setObjectName(QStringLiteral("measurements"));
    measurementInput->setToolTip(bilingual("輸入尺寸；移動複製後輸入 *4 等距複製，或 /4 平分距離。",
        "Enter dimensions; after Move Copy use *4 to repeat or /4 to divide the spacing."));
    measurementInput->setMinimumWidth(240);
    QFont font = measurementInput->font();
    font.setPixelSize(measurementFontPixels());
    measurementInput->setFont(font);
    // The dark sheet sizes every widget's text; the input's own rule keeps the chosen size.
    measurementInput->setStyleSheet(QStringLiteral("QLineEdit{font-size:%1px;}").arg(font.pixelSize()));
    row->addWidget(measurementInput);
    connect(measurementInput, &QLineEdit::returnPressed, this, [this] {
        // If applyMeasurement throws, the two lines after it are skipped, so the refused text
        // stays in the field to be corrected.
        runGuarded([this] {
            applyMeasurement(measurementInput->text());
            measurementInput->clear();
            viewport->setFocus(Qt::OtherFocusReason);
        });
    });

    auto* dock = new QDockWidget(bilingual("尺寸輸入", "Measurements"), this);
    // saveState and restoreState identify a dock by its object name, so changing it loses the
    // dock's stored place.
    dock->setObjectName(QStringLiteral("measurementsDock"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(bar);
    addDockWidget(Qt::BottomDockWidgetArea, dock);

    auto* filters = new QWidget;
    filters->setObjectName(QStringLiteral("regionSelectionFilters"));
    auto* filterLayout = new QHBoxLayout(filters);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->setSpacing(6);
    layout->addWidget(filters);
    auto* toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("regionFiltersToggle"));
    toggle->setText(bilingual("選區類型", "Selection filters"));
    toggle->setCheckable(true);
    toggle->setChecked(QSettings().value(QStringLiteral("selection/showFilters"), false).toBool());
    row->addWidget(toggle);
    // The stored state was set before the connection existed, so the first visibility has to be
    // applied by hand.
    filters->setVisible(toggle->isChecked());
    connect(toggle, &QToolButton::toggled, this, [filters](bool on) {
        filters->setVisible(on);
        QSettings().setValue(QStringLiteral("selection/showFilters"), on);
    });

    filterLayout->addWidget(new QLabel(bilingual("框選類型：", "Box selection:")));
    QList<QCheckBox*> boxes;
    for (const RegionType& type : regionTypes) {
        auto* box = new QCheckBox(bilingual(type.chinese, type.english));
        box->setObjectName(QString::fromLatin1(type.name));
        box->setFocusPolicy(Qt::NoFocus);
        // The bit travels with the box, so the code that reads and sets the mask does not depend
        // on the order of the boxes.
        box->setProperty("regionBit", type.bit);
        box->setToolTip(type.bit == 8
                ? bilingual("只勾此項可選整件物件；與點／線／面一齊勾選時，群組仍整件選取。",
                      "Check only this to select whole objects. With geometry types checked, groups stay whole.")
                : bilingual("只影響框選及套索；不影響點選或磁吸。",
                      "Applies to box and lasso selection; click selection and snapping use their own settings."));
        filterLayout->addWidget(box);
        boxes.append(box);
    }
    auto* all = new QPushButton(bilingual("全選類型", "All types"));
    all->setObjectName(QStringLiteral("regionAllTypes"));
    all->setFocusPolicy(Qt::NoFocus);
    filterLayout->addWidget(all);
    auto* hint = new QLabel;
    hint->setObjectName(QStringLiteral("regionSelectionHint"));
    filterLayout->addWidget(hint);
    filterLayout->addStretch();

    // The view keeps this callback after the function has returned, so the list and the hint
    // pointer are captured by value; references to these locals would dangle.
    const auto sync = [this, boxes, hint] {
        // Without a filter of their own the boxes show what the selection mode selects.
        const int types = viewport->regionTypesShown();
        for (QCheckBox* box : boxes) {
            // Without the blocker, the first box to change would emit toggled and send a mask
            // built from boxes that are only partly updated.
            const QSignalBlocker block(box);
            // With a mask of 5, Points (1) and Faces (4) are checked while Edges (2) and Objects
            // (8) are cleared.
            box->setChecked((types & box->property("regionBit").toInt()) != 0);
        }
        hint->setText(types != 0 ? bilingual("左→右：完整包圍　右→左：交叉　Shift：增減選取",
                                       "Left → right: enclosed   Right → left: crossing   Shift: toggle hits")
                                 : bilingual("未勾選類型：框選不會選取任何項目", "No types checked: box selection selects nothing"));
    };
    viewport->selectionFilterCallback = sync;
    // Called once by hand so that the boxes and the hint are right before the view reports its
    // first change.
    sync();

    // The viewport stores the mask and calls the synchronisation above.
    const auto setTypes = [this](int types) {
        viewport->setRegionSelectionTypes(types);
        viewport->setFocus(Qt::OtherFocusReason);
    };
    for (QCheckBox* box : boxes) {
        connect(box, &QCheckBox::toggled, this, [boxes, setTypes](bool) {
            // The mask is rebuilt from the whole row instead of flipping one bit. This also makes
            // an inherited set explicit: if the mode shows 1, 2 and 4 and Edges is cleared, the
            // view gets 5. A mask of 0 is allowed and selects nothing.
            int types = 0;
            for (const QCheckBox* each : boxes)
                if (each->isChecked())
                    types |= each->property("regionBit").toInt();
            setTypes(types);
        });
    }
    // The boxes are not checked here; they follow when the view calls the synchronisation.
    connect(all, &QPushButton::clicked, this, [setTypes] { setTypes(allRegionTypes); });
}

// Sends the text to the view by tool: the sphere also needs the chosen form, while the other tools
// read the numbers alone. An exception from the view skips the refresh and reaches the caller,
// where the Enter handler has it inside runGuarded.
void MainWindow::applyMeasurement(const QString& text)
{
    if (viewport->toolState->tool == int(Tool::Sphere)) {
        const auto* form = findChild<QComboBox*>(QStringLiteral("sphereForm"));
        // If the combo box cannot be found, form 0 is used, which is the full sphere.
        viewport->applySphereSize(text, form ? form->currentData().toInt() : 0);
    } else {
        // The tool decides what an empty Enter means (a full turn, finishing an
        // inspected turn profile) or refuses it.
        viewport->applyNumbers(text);
    }
    refresh();
}

} // namespace ruvo
