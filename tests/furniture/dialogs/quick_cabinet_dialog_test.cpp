// The quick cabinet dialog driven by clicks and keys on its own widgets.
#include "furniture/dialogs/furniture_angle_preview.h"
#include "furniture/dialogs/quick_cabinet_dialog.h"
#include "tests/furniture/joiner_checks.h"

#include "model/records/performance_log.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

using ruvo::QuickCabinetDialog;

// Looks a widget up by type and object name. A missing one is recorded as a failure but does not
// end the test, because a fatal ASSERT is only possible in a function returning void.
template <class T>
T* child(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types a value into a spin box and commits it with Enter, as a user does.
void typeInto(QAbstractSpinBox* box, const QString& text)
{
    QLineEdit* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Selects the whole text first, so the typed value replaces the old one instead of being
    // inserted into it. Enter goes to the spin box itself, which then commits the text.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Clicks a check box on its indicator, where a click toggles it.
void toggle(QCheckBox* box)
{
    // The state before the click is kept so that a click which misses the indicator fails here,
    // not in a later check that depends on the new state.
    const bool before = box->isChecked();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_NE(box->isChecked(), before) << box->objectName().toStdString();
}

class DialogTest : public ::testing::Test {
protected:
    // Assigning the pointer destroys a dialog opened earlier in the same test, so a reference from
    // a previous open() must not be used afterwards.
    QuickCabinetDialog& open(bool english = true)
    {
        dialog = std::make_unique<QuickCabinetDialog>(nullptr, english);
        dialog->show();
        return *dialog;
    }

    // Clicks the button of the current dialog, so open() has to come first. The Latin-1 bytes are
    // a temporary that lives until the end of the statement, long enough for the lookup by name.
    void choose(int kind)
    {
        QToolButton* button = child<QToolButton>(*dialog, QStringLiteral("cabinetPreset%1").arg(kind).toLatin1());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Runs the event loop until a valid result is there. It returns at once when the result is
    // already valid, so it only means something after an edit has cleared the flag, and it runs
    // out after a generation that fails.
    bool settled()
    {
        return QTest::qWaitFor([&] { return dialog->resultValid; }, 5000);
    }

    QString summary() { return child<QLabel>(*dialog, "cabinetSummary")->text(); }

    std::unique_ptr<QuickCabinetDialog> dialog;
};

TEST_F(DialogTest, OpensOnTheModularPresetWithItsLayout)
{
    QuickCabinetDialog& d = open();
    EXPECT_EQ(d.objectName(), QStringLiteral("quickCabinetDialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Quick Cabinet · Demo"));
    EXPECT_EQ(d.kind, 4);
    // Checked without waiting: the first generation has to be complete by the time the dialog is
    // shown.
    EXPECT_TRUE(d.resultValid);
    EXPECT_TRUE(child<QPushButton>(d, "placeCabinet")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(d, "cabinetPreset4")->isChecked());
    EXPECT_EQ(child<QLineEdit>(d, "cabinetName")->text(), QStringLiteral("Modular wardrobe"));
    EXPECT_EQ(summary(), QStringLiteral("35 independent boards · Outside 1580 × 600 × 2530 mm\n"
                                        "4 independent carcasses · Each board remains editable"));
    EXPECT_EQ(child<QTableWidget>(d, "cabinetBoards")->rowCount(), 35);
    EXPECT_EQ(child<QComboBox>(d, "cabinetDoors")->count(), 4);
    EXPECT_EQ(child<QComboBox>(d, "cabinetDoors")->currentText(), QStringLiteral("Auto by carcass width"));
    EXPECT_FALSE(d.form->isRowVisible(child<QSpinBox>(d, "cabinetDividers")));
    EXPECT_TRUE(d.form->isRowVisible(child<QToolButton>(d, "cabinetStructureToggle")));
    EXPECT_FALSE(d.form->isRowVisible(d.structureContainer));
    QTest::mouseClick(child<QToolButton>(d, "cabinetStructureToggle"), Qt::LeftButton);
    EXPECT_TRUE(d.form->isRowVisible(d.structureContainer));
    EXPECT_EQ(child<QSpinBox>(d, "cabinetModules")->value(), 2);

    // Three carcasses across.
    typeInto(child<QSpinBox>(d, "cabinetModules"), QStringLiteral("3"));
    ASSERT_TRUE(settled());
    // Each module across brings two carcasses: 2 modules gave the 4 carcasses in the summary
    // above, 3 give 6.
    EXPECT_EQ(d.result.carcassIds.size(), 6);
}

// Expected state of the dialog after one preset button. The Row flags say whether a form row is
// visible, the Enabled flags whether a field that stays visible can be edited. summaryTail starts
// with the line break, so it covers the whole second line of the summary.
struct PresetRow {
    int kind;
    const char* name;
    int boards;
    int doorChoices;
    bool dividersRow, shelvesRow;
    bool heightEnabled, backThicknessEnabled, gapEnabled;
    const char* summaryTail;
};

TEST_F(DialogTest, EachPresetButtonAppliesItsDefaults)
{
    // The clear sizes follow from the outside ones. The wardrobe is 1800 wide with two bays of
    // 873, which leaves 54 mm for its upright boards: two sides and the divider between the bays,
    // 18 mm each.
    const PresetRow rows[] = {
        {0, "Wardrobe", 12, 3, true, true, true, true, true,
         "\nClear bay 873.000 · Clear shelf height 776.000 · Body board depth 571.000 mm"},
        {1, "Bookcase", 9, 3, true, true, true, true, false,
         "\nClear bay 864.000 · Clear shelf height 338.400 · Body board depth 291.000 mm"},
        {2, "Base cabinet", 8, 3, true, true, true, true, true,
         "\nClear bay 864.000 · Clear shelf height 373.000 · Body board depth 571.000 mm"},
        {3, "Board", 1, 3, true, true, false, false, false, ""},
        {4, "Modular wardrobe", 35, 4, false, true, true, true, true,
         "\n4 independent carcasses · Each board remains editable"},
        {5, "Wardrobe with drawers", 73, 2, false, false, true, true, true,
         "\n4 independent carcasses · Each board remains editable"},
        {6, "Sideboard", 78, 2, false, false, true, true, true, "\n6 independent carcasses · Each board remains editable"},
        {7, "Kitchen base and wall cabinets", 77, 2, false, false, true, true, true,
         "\n6 independent carcasses · Each board remains editable"},
    };
    // One dialog goes through all rows in turn, so a field, row or flag left over from the
    // previous preset shows up as a failure in the next.
    QuickCabinetDialog& d = open();
    // Set once before the loop. The presets replace the name and the sizes but must keep the
    // material, which each generated board then carries.
    child<QLineEdit>(d, "cabinetMaterial")->setText(QStringLiteral("Birch"));
    for (const PresetRow& row : rows) {
        SCOPED_TRACE(row.kind);
        choose(row.kind);
        EXPECT_EQ(d.kind, row.kind);
        EXPECT_TRUE(d.resultValid) << d.findChild<QLabel*>("cabinetIssue")->text().toStdString();
        EXPECT_EQ(child<QLineEdit>(d, "cabinetName")->text(), QString::fromLatin1(row.name));
        EXPECT_EQ(child<QLineEdit>(d, "cabinetMaterial")->text(), QStringLiteral("Birch"));
        EXPECT_EQ(child<QTableWidget>(d, "cabinetBoards")->rowCount(), row.boards);
        // boardIds runs parallel to the table rows: the id at an index belongs to the board in
        // that row. Selecting from the preview relies on it.
        EXPECT_EQ(d.boardIds.size(), row.boards);
        EXPECT_EQ(child<QComboBox>(d, "cabinetDoors")->count(), row.doorChoices);
        EXPECT_EQ(d.form->isRowVisible(child<QSpinBox>(d, "cabinetDividers")), row.dividersRow);
        EXPECT_EQ(d.form->isRowVisible(child<QSpinBox>(d, "cabinetShelves")), row.shelvesRow);
        EXPECT_EQ(child<QDoubleSpinBox>(d, "cabinetHeight")->isEnabled(), row.heightEnabled);
        EXPECT_EQ(child<QDoubleSpinBox>(d, "cabinetBackThickness")->isEnabled(), row.backThicknessEnabled);
        EXPECT_EQ(child<QDoubleSpinBox>(d, "cabinetGap")->isEnabled(), row.gapEnabled);
        // Shares the gap's flag because both depend on the cabinet having doors: without doors
        // there is neither a gap to set nor anything to look behind.
        EXPECT_EQ(child<QCheckBox>(d, "cabinetInside")->isEnabled(), row.gapEnabled);
        EXPECT_TRUE(summary().endsWith(QString::fromUtf8(row.summaryTail))) << summary().toStdString();
        EXPECT_TRUE(summary().startsWith(QStringLiteral("%1 independent boards · Outside ").arg(row.boards)));
        for (const ruvo::Entity& e : d.result.project.objects)
            if (e.panel)
                EXPECT_EQ(e.panel->material, QStringLiteral("Birch"));
    }
    // The loop ended on preset 7, so this is still the kitchen's summary, now compared in full.
    EXPECT_EQ(summary(), QStringLiteral("77 independent boards · Outside 2090 × 580 × 2440 mm\n"
                                        "6 independent carcasses · Each board remains editable"));
    choose(3);
    EXPECT_EQ(summary(), QStringLiteral("1 independent boards · Outside 600 × 400 × 18 mm"));
    // The One board style keeps the back thickness off even with a back.
    EXPECT_FALSE(child<QCheckBox>(d, "cabinetBack")->isEnabled());
    // setChecked changes a disabled box too, which a click could not. This reaches the state where
    // a back is on and only the board style can be what keeps the thickness field off.
    child<QCheckBox>(d, "cabinetBack")->setChecked(true);
    EXPECT_FALSE(child<QDoubleSpinBox>(d, "cabinetBackThickness")->isEnabled());
}

TEST_F(DialogTest, ChineseModeUsesTheDefaultNames)
{
    QuickCabinetDialog& d = open(false);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("砌櫃模式 · Demo"));
    EXPECT_EQ(child<QLineEdit>(d, "cabinetName")->text(), QStringLiteral("上下分體衣櫃"));
    choose(0);
    EXPECT_EQ(child<QLineEdit>(d, "cabinetName")->text(), QStringLiteral("衣櫃"));
    EXPECT_EQ(summary(), QStringLiteral("12 塊獨立板件 · 外尺寸 1800 × 600 × 2400 mm\n"
                                        "每格淨闊 873.000 · 每層淨高 776.000 · 櫃身板深 571.000 mm"));
    EXPECT_EQ(d.result.project.objects.front().name, QStringLiteral("衣櫃"));
}

TEST_F(DialogTest, EditsRegenerateOnceAfterTheBurst)
{
    QuickCabinetDialog& d = open();
    // Chosen before the log is switched on, so the generation for the preset is not part of the
    // count below.
    choose(0);
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    typeInto(child<QDoubleSpinBox>(d, "cabinetWidth"), QStringLiteral("2000"));
    // An edit invalidates the result at once, well before the new one is generated. Place is
    // disabled along with it, so a cabinet that no longer matches the fields cannot be placed.
    EXPECT_FALSE(d.resultValid);
    EXPECT_FALSE(child<QPushButton>(d, "placeCabinet")->isEnabled());
    typeInto(child<QDoubleSpinBox>(d, "cabinetDepth"), QStringLiteral("550"));
    typeInto(child<QDoubleSpinBox>(d, "cabinetHeight"), QStringLiteral("2100"));
    ASSERT_TRUE(settled());
    // Counts how often the preview was given a model. Three fields were committed, yet one
    // generation is expected, because the edits follow each other faster than the delay runs out.
    const auto generations = log.timingsSnapshot().value(QStringLiteral("angle_preview_model")).count;
    log.setEnabled(false);
    EXPECT_EQ(generations, 1u);
    EXPECT_TRUE(child<QPushButton>(d, "placeCabinet")->isEnabled());
    EXPECT_TRUE(summary().startsWith(QStringLiteral("12 independent boards · Outside 2000 × 550 × 2100 mm")));
    joiner::expectJoinable(d.result.project.objects);

    // Doors off disables the gap and the look inside, whatever the style.
    QComboBox* doors = child<QComboBox>(d, "cabinetDoors");
    // Home selects the first entry, the one without doors, through the combo box's own key
    // handling.
    QTest::keyClick(doors, Qt::Key_Home);
    EXPECT_EQ(doors->currentIndex(), 0);
    EXPECT_FALSE(child<QDoubleSpinBox>(d, "cabinetGap")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(d, "cabinetInside")->isEnabled());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(d.result.frontIds.isEmpty());

    // Re-applying the checked preset discards the edits.
    choose(0);
    // The button was already checked, so the preset has to be applied on the click itself and not
    // on a change of the checked state.
    EXPECT_EQ(child<QDoubleSpinBox>(d, "cabinetWidth")->value(), 1800);
    EXPECT_EQ(doors->currentIndex(), 2);
}

TEST_F(DialogTest, AFailedGenerationShowsItsMessageAndCannotBePlaced)
{
    QuickCabinetDialog& d = open();
    choose(0);
    // Six dividers and two sides at 18 mm need 144 mm, more than the 100 mm typed next. No clear
    // bay is left and the generation fails.
    typeInto(child<QSpinBox>(d, "cabinetDividers"), QStringLiteral("6"));
    typeInto(child<QDoubleSpinBox>(d, "cabinetWidth"), QStringLiteral("100"));
    // Waits for the message instead of settled(), because the result stays invalid after a
    // failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !child<QLabel>(d, "cabinetIssue")->text().isEmpty(); }, 5000));
    EXPECT_EQ(child<QLabel>(d, "cabinetIssue")->text(),
              QStringLiteral("板件已佔滿內部空間；請增加櫃體尺寸或減少層板／直隔板／板厚。"));
    EXPECT_FALSE(d.resultValid);
    EXPECT_FALSE(child<QPushButton>(d, "placeCabinet")->isEnabled());
    // Preview, summary and board list are all emptied or hidden, so nothing of the last good
    // cabinet stands beside the message.
    EXPECT_FALSE(child<ruvo::FurnitureAnglePreview>(d, "cabinetPreview")->isVisible());
    EXPECT_TRUE(summary().isEmpty());
    EXPECT_EQ(child<QTableWidget>(d, "cabinetBoards")->rowCount(), 0);

    // Only the width is put right. The six dividers remain, so the dialog recovers from the
    // corrected field alone without a preset being applied again.
    typeInto(child<QDoubleSpinBox>(d, "cabinetWidth"), QStringLiteral("1800"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(child<QLabel>(d, "cabinetIssue")->text().isEmpty());
    EXPECT_TRUE(child<ruvo::FurnitureAnglePreview>(d, "cabinetPreview")->isVisible());
}

TEST_F(DialogTest, PlaceAcceptsTheFieldsAsTheyStand)
{
    QuickCabinetDialog& d = open();
    choose(1);
    // A change still inside the 70 ms: Place generates from the fields first.
    child<QDoubleSpinBox>(d, "cabinetWidth")->setValue(700);
    EXPECT_FALSE(d.resultValid);
    QDialogButtonBox* buttons = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // The signal is emitted directly because the Place button is disabled while a change is
    // pending, so a click would do nothing.
    emit buttons->accepted();
    // Qualified because the dialog has a member named result, the generated cabinet, which hides
    // QDialog::result().
    EXPECT_EQ(d.QDialog::result(), QDialog::Accepted);
    // The right edge of the back board lies at the new width, which shows that the value set just
    // before was generated and not the preset's.
    EXPECT_EQ(joiner::boxOf(d.result.project.objects, "背板").max.x, 700);
    // Accepting closed the preview: no callbacks are left.
    EXPECT_FALSE(child<ruvo::FurnitureAnglePreview>(d, "cabinetPreview")->partClicked);

    // A failing generation keeps the dialog open.
    QuickCabinetDialog& again = open();
    choose(1);
    // A depth of 5 leaves no room inside the boards, so the generation started by accepting fails.
    child<QDoubleSpinBox>(again, "cabinetDepth")->setValue(5);
    emit again.findChild<QDialogButtonBox*>()->accepted();
    EXPECT_TRUE(again.isVisible());
    EXPECT_FALSE(again.resultValid);
    EXPECT_FALSE(child<QLabel>(again, "cabinetIssue")->text().isEmpty());
}

TEST_F(DialogTest, ClickingABoardInThePreviewSelectsItsRow)
{
    QuickCabinetDialog& d = open();
    choose(0);
    ruvo::FurnitureAnglePreview* preview = child<ruvo::FurnitureAnglePreview>(d, "cabinetPreview");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->shownImage().isNull(); }, 10000));
    QTableWidget* table = child<QTableWidget>(d, "cabinetBoards");
    QLabel* label = child<QLabel>(d, "cabinetSelectedBoard");
    // Looking inside: the centre shows a board of the carcass, not a door.
    QTest::mouseClick(preview, Qt::LeftButton, {}, preview->rect().center());
    // Four selected items are the four cells of a single row, so the first item is enough to find
    // that row.
    ASSERT_EQ(table->selectedItems().size(), 4);
    const int row = table->selectedItems().front()->row();
    const ruvo::Entity* board = ruvo::findEntity(d.result.project.objects, d.boardIds.at(row));
    ASSERT_TRUE(board);
    EXPECT_FALSE(d.result.frontIds.contains(board->id));
    // Sizes appear with three decimals, as in the summary. The four texts are passed in one arg()
    // call, which fills all places in a single pass, so a percent sign in a board's name is not
    // taken for a place.
    EXPECT_EQ(label->text(), QStringLiteral("%1 · %2 × %3 × %4 mm")
                                 .arg(board->name, QString::number(board->width, 'f', 3),
                                      QString::number(board->depth, 'f', 3), QString::number(board->height, 'f', 3)));
    EXPECT_EQ(table->item(row, 0)->text(), board->name);

    // A click on empty background changes nothing.
    QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(table->selectedItems().front()->row(), row);

    // Unchecking Look inside shows the doors again: the centre is a door.
    const qint64 shown = preview->shownImage().cacheKey();
    // The frame key was read before this click. Waiting for a different key makes sure the picture
    // with the doors is up before the centre is clicked again.
    toggle(child<QCheckBox>(d, "cabinetInside"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->shownImage().cacheKey() != shown; }, 10000));
    QTest::mouseClick(preview, Qt::LeftButton, {}, preview->rect().center());
    const int doorRow = table->selectedItems().front()->row();
    EXPECT_TRUE(d.result.frontIds.contains(d.boardIds.at(doorRow)));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("門板 ")));
}

TEST_F(DialogTest, LookInsideWaitsForAPendingGeneration)
{
    QuickCabinetDialog& d = open();
    choose(2);
    ruvo::FurnitureAnglePreview* preview = child<ruvo::FurnitureAnglePreview>(d, "cabinetPreview");
    // The first frame has to be there before the log is cleared, or its preparation could fall
    // into the count below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->shownImage().isNull(); }, 10000));
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    typeInto(child<QDoubleSpinBox>(d, "cabinetWidth"), QStringLiteral("1000"));
    toggle(child<QCheckBox>(d, "cabinetInside"));
    // Read before the event loop runs again, while the new width is still pending. Unchecking the
    // box must not prepare the outdated model, since the generation to come brings the doors with
    // it.
    EXPECT_EQ(log.timingsSnapshot().value(QStringLiteral("angle_preview_prepare")).count, 0u);
    ASSERT_TRUE(settled());
    const ruvo::QuickCabinetResult& r = d.result;
    // Polls the pick itself, because the new scene may arrive some time after the result turns
    // valid. A pick that finds nothing simply means another try.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto pick = preview->pickAt(preview->rect().center());
            return pick && r.frontIds.contains(pick->id);
        },
        10000))
        << "the next generation showed the doors";
    log.setEnabled(false);
}

} // namespace
