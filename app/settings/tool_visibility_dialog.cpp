/*
 * Builds and runs the dialog that chooses which palette buttons, toolbars and dock widgets are
 * shown. It makes one check box per palette button and one per titled panel found in the live
 * window, and keeps a row record for each that the later steps work from. Search text, category
 * and the checked-only box hide and show rows without changing a check. Nothing outside the dialog
 * changes until it is accepted; then the changed rows go to QSettings or straight to their panel,
 * and the window layout is stored last so that it includes them.
 */
#include "app/settings/tool_palette.h"

#include "app/settings/settings_host.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace ruvo {

namespace {

// A null `panel` marks a palette button, whose state lives in QSettings under `settingsKey`. A set
// `panel` marks a toolbar or dock widget, which is shown or hidden directly and leaves category,
// key and default at their initial values.
struct ToolVisibilityRow {
    QCheckBox* box = nullptr;
    QString category;
    QString searchText;
    QString settingsKey;
    QWidget* panel = nullptr;
    bool defaultVisible = false;
    // What the box showed when the dialog was built. Rows still equal to it on OK are left alone.
    bool checkedAtOpen = false;
};

// A resizable, vertically scrolling list whose rows sit in a top-aligned box.
QVBoxLayout* scrollingList(QVBoxLayout* parent, QLabel* emptyLabel)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* rows = new QVBoxLayout(inner);
    rows->setAlignment(Qt::AlignTop);
    // The label takes the first place, so it stands above the rows that callers append to the
    // returned layout later. The filter shows it when no row is left.
    rows->addWidget(emptyLabel);
    scroll->setWidget(inner);
    parent->addWidget(scroll, 1);
    return rows;
}

} // namespace

void showToolVisibilitySettings(SettingsHost& host)
{
    QMainWindow* window = host.window;
    if (!window)
        return;
    QSettings settings;
    QDialog dialog(window);
    dialog.setObjectName(QStringLiteral("toolVisibilityDialog"));
    dialog.setWindowTitle(host.text("工具及面板顯示", "Visible Tools and Panels"));
    dialog.resize(660, 570);
    auto* layout = new QVBoxLayout(&dialog);

    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("visibilitySearch"));
    search->setPlaceholderText(host.text("搜尋工具或面板…", "Find a tool or panel…"));
    search->setClearButtonEnabled(true);
    layout->addWidget(search);
    auto* showText = new QCheckBox(host.text("顯示工具名稱（文字版）", "Show tool names (text mode)"));
    showText->setObjectName(QStringLiteral("showToolText"));
    showText->setChecked(settings.value(QStringLiteral("tools/showText"), false).toBool());
    layout->addWidget(showText);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("visibilityTabs"));
    layout->addWidget(tabs, 1);

    auto* toolsTab = new QWidget;
    auto* toolsLayout = new QHBoxLayout(toolsTab);
    auto* categories = new QListWidget;
    categories->setObjectName(QStringLiteral("visibilityCategories"));
    categories->setFixedWidth(154);
    // Category titles by id, so that a search for a category's title also finds the buttons in it.
    QHash<QString, QString> titles;
    for (const auto& [id, title] : toolCategories(host)) {
        auto* item = new QListWidgetItem(title, categories);
        item->setData(Qt::UserRole, id);
        // A hint with an invalid width would be dropped whole; the view
        // stretches rows to its width anyway.
        item->setSizeHint(QSize(0, 26));
        titles.insert(id, title);
    }
    categories->setCurrentRow(0);
    toolsLayout->addWidget(categories);
    auto* toolColumn = new QVBoxLayout;
    auto* checkedOnly = new QCheckBox(host.text("只睇已勾選", "Checked only"));
    checkedOnly->setObjectName(QStringLiteral("visibilityCheckedOnly"));
    toolColumn->addWidget(checkedOnly);
    auto* noTools = new QLabel(host.text("搵唔到相符工具", "No matching tools"));
    QVBoxLayout* toolRows = scrollingList(toolColumn, noTools);
    toolsLayout->addLayout(toolColumn, 1);
    tabs->addTab(toolsTab, host.text("工具面板按鈕", "Palette buttons"));

    auto* panelsTab = new QWidget;
    auto* panelsLayout = new QVBoxLayout(panelsTab);
    auto* noPanels = new QLabel(host.text("搵唔到相符面板", "No matching panels"));
    QVBoxLayout* panelRows = scrollingList(panelsLayout, noPanels);
    tabs->addTab(panelsTab, host.text("工具列及面板", "Toolbars and panels"));

    QList<ToolVisibilityRow> rows;
    if (auto* dock = window->findChild<QDockWidget*>(QStringLiteral("toolPalette")))
        for (QToolButton* button : dock->findChildren<QToolButton*>()) {
            // The id links a button to its stored setting; other tool buttons inside the dock
            // carry none and get no row.
            const QString id = button->property("paletteId").toString();
            if (id.isEmpty())
                continue;
            ToolVisibilityRow row;
            row.category = button->property("paletteCategory").toString();
            row.searchText = button->text() + QStringLiteral(" ") + id + QStringLiteral(" ") + titles.value(row.category);
            row.settingsKey = QStringLiteral("tools/visible/") + id;
            row.defaultVisible = button->property("defaultVisible").toBool();
            row.box = new QCheckBox(button->text());
            row.box->setIcon(button->icon());
            row.box->setObjectName(QStringLiteral("visible_") + button->objectName());
            // A stored choice wins over the button's default. The key is absent while the user has
            // kept the default.
            row.box->setChecked(settings.value(row.settingsKey, row.defaultVisible).toBool());
            row.checkedAtOpen = row.box->isChecked();
            toolRows->addWidget(row.box);
            rows.append(row);
        }
    QList<QWidget*> panels;
    // The lookup goes through all levels of children, and toolbars come before dock widgets in the
    // list.
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        panels.append(bar);
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        panels.append(dock);
    for (QWidget* panel : panels) {
        // Without a title there would be no text to put beside the check box.
        if (panel->windowTitle().isEmpty())
            continue;
        ToolVisibilityRow row;
        row.panel = panel;
        row.searchText = panel->windowTitle() + QStringLiteral(" ") + panel->objectName();
        row.box = new QCheckBox(panel->windowTitle());
        row.box->setObjectName(QStringLiteral("visible_panel_") + panel->objectName());
        // isHidden() asks about the panel itself, so one that is merely inside an invisible parent
        // still counts as shown.
        row.box->setChecked(!panel->isHidden());
        row.checkedAtOpen = row.box->isChecked();
        panelRows->addWidget(row.box);
        rows.append(row);
    }

    // Captures the locals by reference, which holds because the dialog runs and ends inside this
    // function. It works on `rows` as it stands at each call, so new rows need no further wiring
    // here.
    const std::function<void()> filter = [&] {
        const QString text = search->text().trimmed();
        const QString category = categories->currentItem() ? categories->currentItem()->data(Qt::UserRole).toString() : QString();
        int toolsShown = 0, panelsShown = 0;
        for (const ToolVisibilityRow& row : rows) {
            // An empty search text is contained in every string, so it lets all rows through this
            // test.
            const bool textMatch = row.searchText.contains(text, Qt::CaseInsensitive);
            // "all" and "common" are not matched against a button's own category: the first takes
            // every button, the second those visible by default.
            const bool categoryMatch = category == QLatin1String("all") || category == row.category
                || (category == QLatin1String("common") && row.defaultVisible);
            // Panels answer to the text alone. For buttons, any search text overrides the
            // category, while the checked-only box still applies: typing "arc" finds matches in
            // all categories, but with that box on only the checked ones.
            const bool shown = textMatch
                && (row.panel || ((!text.isEmpty() || categoryMatch) && (!checkedOnly->isChecked() || row.box->isChecked())));
            row.box->setVisible(shown);
            if (shown)
                ++(row.panel ? panelsShown : toolsShown);
        }
        noTools->setVisible(toolsShown == 0);
        noPanels->setVisible(panelsShown == 0);
    };
    QObject::connect(search, &QLineEdit::textChanged, &dialog, filter);
    QObject::connect(categories, &QListWidget::currentRowChanged, &dialog, filter);
    QObject::connect(checkedOnly, &QCheckBox::toggled, &dialog, filter);
    for (const ToolVisibilityRow& row : rows)
        if (!row.panel)
            QObject::connect(row.box, &QCheckBox::toggled, &dialog, [&] {
                // A changed check affects which rows are shown only in checked-only mode, where an
                // unchecked row disappears at once.
                if (checkedOnly->isChecked())
                    filter();
            });
    // The initial row and texts were set before the signals were connected, so the first pass is
    // run by hand. Without it both "no matching" labels would stand above full lists.
    filter();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults);
    buttons->button(QDialogButtonBox::RestoreDefaults)->setText(host.text("恢復常用工具", "Restore common tools"));
    // Only the boxes change here; settings are still written on OK, so Cancel undoes this too.
    // Panels and the text mode box keep their state.
    QObject::connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, &dialog, [&] {
        for (const ToolVisibilityRow& row : rows)
            if (!row.panel)
                row.box->setChecked(row.defaultVisible);
        // Clearing the search and going back to the first category and tab brings the restored
        // buttons into view.
        search->clear();
        categories->setCurrentRow(0);
        tabs->setCurrentIndex(0);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (!host.exec(dialog))
        return;
    settings.setValue(QStringLiteral("tools/showText"), showText->isChecked());
    for (const ToolVisibilityRow& row : rows) {
        const bool checked = row.box->isChecked();
        if (checked == row.checkedAtOpen)
            continue;
        // Settings hold only departures from the default. Unchecking a button that is visible by
        // default stores false; checking it again in a later visit removes the key, so it follows
        // the default once more.
        if (row.panel)
            row.panel->setVisible(checked);
        else if (checked == row.defaultVisible)
            settings.remove(row.settingsKey);
        else
            settings.setValue(row.settingsKey, checked);
    }
    applyToolTextSetting(host);
    // Taken after the panels were shown or hidden, so the next start restores the new arrangement.
    // The version 0 has to match the one given to restoreState.
    settings.setValue(QStringLiteral("workspace"), window->saveState(0));
    settings.sync();
}

} // namespace ruvo
