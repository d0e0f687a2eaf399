// The interior lights dock: the project's render lights listed and edited
// field by field, with the buttons of the light commands. It holds no light
// data; every refresh of the window puts the list and the fields in line with
// the project, keeping the viewport's selected light current.
#include "app/shell/main_window.h"
#include "app/shell/render_lights_dock.h"

#include "render/workspace/render_parameter_track.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_selection_state.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace ruvo {

namespace {

// One numeric field of a light. The key does three jobs: it ends the spin box's object name, finds
// the box in the spins hash, and picks the light's field during a slider preview.
struct SpinRow {
    const char* key;
    const char* chinese;
    const char* english;
    double minimum, maximum, step;
    int decimals;
};

// The order must match the fields array in previewLightParameter, where a row's index picks the
// value to write. The limits are enforced by the spin boxes, so they also bound what an edit can
// store.
const SpinRow spinRows[] = {
    {"x", "X · mm", "X · mm", -10'000'000, 10'000'000, 50, 1},
    {"y", "Y · mm", "Y · mm", -10'000'000, 10'000'000, 50, 1},
    {"z", "高度 Z · mm", "Height Z · mm", -10'000'000, 10'000'000, 50, 1},
    {"strength", "亮度（相對值）", "Brightness (relative)", 0, 100, 0.1, 2},
    {"temperature", "色溫 K（視覺近似）", "Temperature K (approximate)", 2000, 10'000, 50, 0},
    {"sourceRadius", "發光半徑 · mm（陰影柔化）", "Emitter radius · mm (shadow softness)", 1, 1000, 5, 0},
    {"range", "照射距離 · mm", "Range · mm", 100, 100'000, 100, 0},
    {"azimuth", "水平方向 °", "Azimuth °", -180, 180, 1, 1},
    {"elevation", "仰角 °（−90 向下）", "Elevation ° (−90 down)", -90, 90, 1, 1},
    {"linearLength", "燈身長度 · mm", "Strip length · mm", 50, 20'000, 50, 1},
    {"innerAngle", "明亮中心光束 °", "Inner beam angle °", 1, 174, 1, 1},
    {"outerAngle", "外圍光束 °", "Outer beam angle °", 2, 175, 1, 1},
};

// A numeric row: the spin box named after its key, entered in `spins`, as a
// slider row whose track runs on a power curve for a long range.
void addLightSpinRow(QHash<QString, QDoubleSpinBox*>& spins, QFormLayout* form, const QString& key,
    const QString& label, double minimum, double maximum, double step, int decimals)
{
    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(QStringLiteral("renderLight_") + key);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    // Without this, typing 2400 would report 2, 24, 240 and 2400, and each would be committed as
    // its own undo step.
    spin->setKeyboardTracking(false);
    spins.insert(key, spin);
    // Of the present rows only the range qualifies for the exponent 3. The coordinates reach
    // further but start below zero, so they keep the plain track like the shorter rows.
    makeParameterRow(form, label, spin, minimum >= 0.0 && maximum >= 100'000.0 ? 3.0 : 1.0);
}

} // namespace

// Writes the held slider's value into the caller's lights for the row current in the list, and
// leaves them untouched when no row is current or its light isn't among them. The project is never
// reached from here.
void previewLightParameter(const RenderParameterTrack& track, const QString& key, const QListWidget& list,
    std::vector<RenderLight>& lights)
{
    const QListWidgetItem* item = list.currentItem();
    if (!item)
        return;
    const QString id = item->data(Qt::UserRole).toString();
    const auto light = std::find_if(lights.begin(), lights.end(), [&id](const RenderLight& each) { return each.id == id; });
    if (light == lights.end())
        return;
    const double value = track.liveValue;
    // In the order of the rows.
    double* const fields[] = {&light->position.x, &light->position.y, &light->position.z, &light->strength,
        &light->temperature, &light->sourceRadius, &light->range, &light->azimuth, &light->elevation,
        &light->linearLength, &light->innerAngle, &light->outerAngle};
    // Checks only that the counts agree. Swapping two rows still compiles, and would send one
    // slider's value to another field.
    static_assert(std::size(fields) == std::size(spinRows));
    // A key that matches no row changes nothing.
    for (std::size_t i = 0; i < std::size(spinRows); ++i)
        if (key == QLatin1String(spinRows[i].key))
            *fields[i] = value;
    // The same limit as in commitRenderLightEdits, so the preview shows what the release will
    // store: dragging the outer angle to 30 over an inner 35 previews 29.9.
    light->innerAngle = std::min(light->innerAngle, light->outerAngle - 0.1);
}

// Builds the dock on the first call; later calls find it by its object name and only bring it
// forward, so the signals are connected once. The order inside matters: the controls come first,
// then the functions that fill them, then the connections, and at the end one run of the listener.
void MainWindow::showRenderLights()
{
    if (auto* existing = findChild<QDockWidget*>(renderLightsDockName)) {
        existing->show();
        existing->raise();
        return;
    }
    auto* dock = new QDockWidget(bilingual("室內燈光 · 跟工程儲存", "Interior lights · Saved with project"), this);
    dock->setObjectName(renderLightsDockName);
    dock->setMinimumWidth(340);
    auto* scroll = new QScrollArea(dock);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);

    auto* handles = new QCheckBox(bilingual("顯示場景燈光物件／控制點", "Show scene light objects / handles"), content);
    handles->setObjectName(QStringLiteral("renderLightHandles"));
    layout->addWidget(handles);
    auto* list = new QListWidget(content);
    // The light commands find the panel's controls by object name, so a name changed here has to
    // change there too.
    list->setObjectName(QStringLiteral("renderLightList"));
    list->setMaximumHeight(150);
    layout->addWidget(list);

    const auto button = [&](const char* name, const char* chinese, const char* english) {
        auto* made = new QPushButton(bilingual(chinese, english), content);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    // The three add buttons share a row; the room commands each have one, so
    // the panel stays as narrow as its dock.
    auto* addRow = new QHBoxLayout;
    // A button's place in this array is the kind handed to addRenderLight, so the order has to
    // stay point, spot, strip.
    QPushButton* addButtons[] = {button("renderLightAddPoint", "加點光源", "Add point"),
        button("renderLightAddSpot", "加射燈", "Add spotlight"),
        button("renderLightAddLinear", "加長形燈", "Add strip light")};
    QPushButton* fixtures = button("aiRenderFixtureButton", "AI 辨認燈具並打燈", "AI Identify and Light Fixtures");
    QPushButton* layoutButton = button("renderLightAutoLayout", "按天花排燈", "Lay out ceiling lights");
    for (QPushButton* each : addButtons)
        addRow->addWidget(each);
    layout->addLayout(addRow);
    layout->addWidget(fixtures);
    layout->addWidget(layoutButton);

    auto* form = new QFormLayout;
    auto* name = new QLineEdit(content);
    name->setObjectName(QStringLiteral("renderLightName"));
    form->addRow(bilingual("名稱", "Name"), name);
    auto* enabled = new QCheckBox(bilingual("開燈", "Light enabled"), content);
    enabled->setObjectName(QStringLiteral("renderLightEnabled"));
    form->addRow(QString(), enabled);
    auto* type = new QComboBox(content);
    type->setObjectName(QStringLiteral("renderLightType"));
    // The entries' indexes carry meaning: commitRenderLightEdits reads 1 as a spot and 2 as a
    // strip, and updateControls sets them the same way.
    type->addItems({bilingual("點光源 · 四周發光", "Point · All directions"),
        bilingual("射燈 · 錐形照射", "Spot · Cone beam"), bilingual("長形燈 · 向下發光", "Linear · Downlight")});
    form->addRow(bilingual("類型", "Type"), type);
    QHash<QString, QDoubleSpinBox*> spins;
    // Goes through the table in order, so the rows of the form appear as spinRows lists them.
    for (const SpinRow& row : spinRows)
        addLightSpinRow(spins, form, QString::fromLatin1(row.key), bilingual(row.chinese, row.english), row.minimum,
            row.maximum, row.step, row.decimals);
    layout->addLayout(form);
    QPushButton* above = button("renderLightAboveSelection", "放到所選物件上方", "Position above selection");
    QPushButton* duplicate = button("renderLightDuplicate", "複製此燈", "Duplicate light");
    QPushButton* remove = button("renderLightDelete", "刪除此燈", "Delete light");
    for (QPushButton* each : {above, duplicate, remove})
        layout->addWidget(each);
    auto* live = new QCheckBox(bilingual("即時渲染（包括漫遊）", "Live render, including walkthrough"), content);
    live->setObjectName(QStringLiteral("renderLightsEnabled"));
    layout->addWidget(live);
    auto* help = new QLabel(bilingual(
        "有選取時，新燈放在所選物件上方 300 mm。無選取時，如偵測到房間天花，新燈放在天花下方。開啟即時渲染查看光斑與反光。\n"
        "點光源向四周照射；射燈可調方向及柔邊。新增時按高度、用途及附近燈位自動配光，可再手動調整。開啟硬件光追後，首三盞啟用的室內燈可使用光追陰影。室內陰影與體積光在渲染設定內調整。燈光隨工程儲存，支援復原。",
        "New lights go 300 mm above the selection. With no selection and a detected ceiling, new lights go below it. "
        "Enable live render to see light pools and highlights.\nPoint lights emit in all directions. Spots have "
        "adjustable direction and feathering. New lights are balanced for height, purpose and neighbours. You can "
        "fine-tune them afterwards. With hardware ray tracing active, the first three enabled lights can use "
        "ray-traced shadows. Adjust indoor shadows and volumetrics in render settings. Lights are saved with the "
        "project and support undo."),
        content);
    help->setWordWrap(true);
    layout->addWidget(help);
    layout->addStretch(1);
    auto* intro = new QLabel(bilingual(
        "直接點畫面中的燈光圖示選取。按 M 或拖動中心／XYZ 移動；射燈圓點改方向，方點拉闊／收窄聚焦。拖動時即時預覽，放手才儲存；Esc 取消。以下數值仍可精確輸入。",
        "Click a light icon to select. Press M or drag its centre / XYZ to move; a spot's round handle aims, and "
        "square handle widens / narrows the beam. Drag previews live; release commits, Esc cancels. Numeric "
        "controls remain available."),
        content);
    intro->setWordWrap(true);
    // Made last but put at index 0, so the instructions stand above the handles box.
    layout->insertWidget(0, intro);
    scroll->setWidget(content);
    dock->setWidget(scroll);

    // Fills the fields from the light of the current row. Without one it disables them and leaves
    // the old numbers standing in the spin boxes. The widgets are captured as pointers and the
    // hash by value, because the function outlives this call inside the listener and the row
    // connection.
    const auto updateControls = [this, list, name, enabled, type, spins, above, duplicate, remove] {
        const auto light = currentPanelLight();
        const bool has = light.has_value();
        for (QWidget* each : std::initializer_list<QWidget*>{name, enabled, type, above, duplicate, remove})
            each->setEnabled(has);
        {
            // An unblocked tick of the enabled box would run commitRenderLightEdits halfway
            // through the filling, and store the previous light's numbers in the newly chosen one.
            const QSignalBlocker a(name), b(enabled), c(type);
            name->setText(has ? light->name : QString());
            enabled->setChecked(has && light->enabled);
            // A length above zero decides first, so a light with both a length and the spot flag
            // shows as a strip.
            type->setCurrentIndex(!has ? 0 : light->linearLength > 0.0 ? 2 : light->spot ? 1 : 0);
        }
        for (QDoubleSpinBox* spin : spins)
            spin->setEnabled(has);
        if (!has)
            return;
        // A light without a length shows 1200 in its disabled length field, ready to be used if
        // its type is switched to a strip.
        const QHash<QString, double> values{{QStringLiteral("x"), light->position.x},
            {QStringLiteral("y"), light->position.y}, {QStringLiteral("z"), light->position.z},
            {QStringLiteral("strength"), light->strength}, {QStringLiteral("temperature"), light->temperature},
            {QStringLiteral("sourceRadius"), light->sourceRadius}, {QStringLiteral("range"), light->range},
            {QStringLiteral("azimuth"), light->azimuth}, {QStringLiteral("elevation"), light->elevation},
            {QStringLiteral("innerAngle"), light->innerAngle}, {QStringLiteral("outerAngle"), light->outerAngle},
            {QStringLiteral("linearLength"), light->linearLength > 0.0 ? light->linearLength : 1200.0}};
        // Set silently for the same reason as the blocked controls: each spin box's valueChanged
        // commits an edit.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            setSpinValueSilently(spins.value(it.key()), it.value());
        // Narrows the general enabling above to what the type uses. A spot has the azimuth,
        // elevation and both beam angles, a strip the azimuth and its length, and a point light
        // none of these.
        const bool strip = light->linearLength > 0.0;
        const bool spot = !strip && light->spot;
        spins.value(QStringLiteral("azimuth"))->setEnabled(spot || strip);
        spins.value(QStringLiteral("linearLength"))->setEnabled(strip);
        for (const char* key : {"elevation", "innerAngle", "outerAngle"})
            spins.value(QString::fromLatin1(key))->setEnabled(spot);
        (void)list;
    };

    // Brings the panel in line with the project, and is also called by commitRenderLightEdits to
    // put stored values back. The light to keep current is the viewport's selected one, or else
    // the one in the list's current row.
    renderLightsListener = [this, list, handles, updateControls] {
        const QString viewportId = viewport->selectionState->selectedLightId;
        const QString keep = !viewportId.isEmpty() ? viewportId
            : list->currentItem()                 ? list->currentItem()->data(Qt::UserRole).toString()
                                                  : QString();
        // A list left with no current row (a project just opened) stays so until a light is picked.
        const bool noneCurrent = keep.isEmpty() && list->count() > 0;
        // Clearing the list or setting its row would otherwise report a row change, and the
        // handler would alter the viewport's selection in the middle of an update. Since that
        // handler stays silent, the fields are filled by the direct call at the end.
        const QSignalBlocker block(list);
        const auto& lights = document.data().renderLights;
        // Compares the count and then the ids row by row, so an added, deleted or reordered light
        // forces a rebuild, while a renamed or switched light keeps its row and only gets a new
        // text.
        bool sameIds = list->count() == static_cast<int>(lights.size());
        for (int row = 0; sameIds && row < list->count(); ++row)
            sameIds = list->item(row)->data(Qt::UserRole).toString() == lights[row].id;
        // The rows are rebuilt only when the lights changed, so a refresh run
        // from the list's own row change never deletes the row in hand.
        if (!sameIds) {
            list->clear();
            for (const RenderLight& light : lights)
            {
                // Constructing the item with the list as parent appends it and gives the list
                // ownership, so clear also deletes it.
                auto* row = new QListWidgetItem(list);
                row->setData(Qt::UserRole, light.id);
            }
        }
        // The starting choice, which a row matching the kept id replaces. With lights A, B and C
        // and B kept, row 1 becomes current; if the kept light was deleted, row 0 does. A list
        // that was still empty also starts at row 0, since only one that already had rows can stay
        // without a current one.
        int current = lights.empty() || noneCurrent ? -1 : 0;
        for (int row = 0; row < static_cast<int>(lights.size()); ++row) {
            list->item(row)->setText((lights[row].enabled ? QString() : bilingual("關 · ", "Off · ")) + lights[row].name);
            if (lights[row].id == keep)
                current = row;
        }
        list->setCurrentRow(current);
        {
            // The flag also changes outside this box, as when autoPlaceRenderLights turns the
            // handles on. Blocking keeps the mirrored tick from writing the flag back and
            // repainting.
            const QSignalBlocker blockHandles(handles);
            handles->setChecked(viewport->selectionState->showRenderLightHandles);
        }
        updateControls();
    };

    connect(handles, &QCheckBox::toggled, this, [this](bool on) {
        viewport->selectionState->showRenderLightHandles = on;
        viewport->update();
    });
    connect(list, &QListWidget::currentRowChanged, this, [this, list, updateControls](int row) {
        // Row -1 means no row is current, and an empty id is then passed on in place of a light's.
        viewport->selectRenderLight(row >= 0 ? list->item(row)->data(Qt::UserRole).toString() : QString());
        updateControls();
    });
    // kind is captured by value, because the loop variable is gone by the time a button is
    // clicked.
    for (int kind = 0; kind < 3; ++kind)
        connect(addButtons[kind], &QPushButton::clicked, this,
            [this, kind] { runGuarded([this, kind] { addRenderLight(kind); }); });
    connect(layoutButton, &QPushButton::clicked, this, [this] { runGuarded([this] { autoPlaceRenderLights(); }); });
    connect(fixtures, &QPushButton::clicked, this, [this] { runGuarded([this] { identifyRenderFixtures(); }); });
    // This command throws when nothing is selected. Like the others it runs inside runGuarded, as
    // an exception must not leave a Qt slot.
    connect(above, &QPushButton::clicked, this,
        [this] { runGuarded([this] { positionRenderLightAboveSelection(); }); });
    connect(duplicate, &QPushButton::clicked, this, [this] { runGuarded([this] { copyRenderLight(); }); });
    connect(remove, &QPushButton::clicked, this, [this] { runGuarded([this] { deleteRenderLight(); }); });
    // All fields share this one handler, which needs no word of what changed because the commit
    // compares the whole light.
    const auto edit = [this] { runGuarded([this] { commitRenderLightEdits(); }); };
    // Fires on Return and on loss of focus, not on each letter, so a new name is one undo step.
    connect(name, &QLineEdit::editingFinished, this, edit);
    connect(enabled, &QCheckBox::toggled, this, edit);
    // activated comes only from the user's choice, so an index set by updateControls can't start
    // an edit.
    connect(type, &QComboBox::activated, this, edit);
    for (QDoubleSpinBox* spin : spins)
        connect(spin, &QDoubleSpinBox::valueChanged, this, edit);
    // Ties the box and the menu's action together both ways. setChecked reports only a real
    // change, so the echo ends after one round. The state is copied before connecting, so building
    // the dock doesn't switch the action.
    if (QAction* liveRender = command(QStringLiteral("liveRender"))) {
        live->setChecked(liveRender->isChecked());
        live->setEnabled(liveRender->isEnabled());
        live->setStatusTip(liveRender->statusTip());
        connect(live, &QCheckBox::toggled, liveRender, &QAction::setChecked);
        connect(liveRender, &QAction::toggled, live, &QCheckBox::setChecked);
    }

    // While a slider is held, the walkthrough's lighting shows its value on a
    // copy of the lights; the project takes it at the release.
    for (auto it = spins.cbegin(); it != spins.cend(); ++it)
        if (auto* track = dock->findChild<RenderParameterTrack*>(it.value()->objectName() + QStringLiteral("Slider")))
            track->lightsEditHook = [track, key = it.key(), list](std::vector<RenderLight>& lights) {
                // The key is captured as a copy because the iterator ends with the loop. The list
                // is asked at each call, so the preview follows whichever row is current while the
                // slider is held.
                previewLightParameter(*track, key, *list, lights);
            };

    // A new dock has missed every earlier refresh, so it is filled here before it is shown.
    renderLightsListener();
    addBesideProperties(dock);
    dock->show();
    dock->raise();
}

} // namespace ruvo
