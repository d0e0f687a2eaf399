// The style panel: what each style sets, and "Custom" after a user edit.
#include "furniture/dialogs/box_cabinet_options.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QComboBox* combo(QWidget& panel, const QString& name)
{
    auto* box = panel.findChild<QComboBox*>(name);
    EXPECT_NE(box, nullptr) << name.toStdString();
    return box;
}

// Chooses an item the way a user does: open the list, move with the arrow
// keys, confirm with Enter; only the chosen item becomes current.
void choose(QComboBox* box, int index)
{
    box->showPopup();
    QAbstractItemView* view = box->view();
    // currentIndex() is read once, before the first key, and i counts the key presses. At most one
    // of the two loops runs: from 1 to 4 it is three times Down, from 3 to 0 three times Up, and
    // for the current item just Enter.
    for (int i = box->currentIndex(); i < index; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    for (int i = box->currentIndex(); i > index; --i)
        QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(box->currentIndex(), index);
}

bool rowShown(QWidget& panel, int bay)
{
    // The panel is never shown, so isVisible() would be false for every row. isHidden() tells
    // whether the row itself was hidden.
    return !combo(panel, QStringLiteral("boxCabinetShelfCount%1").arg(bay))->parentWidget()->isHidden();
}

TEST(BoxCabinetOptions, EachStyleSetsEveryControl)
{
    // With true the bay list reads "1 bays"; the next test passes false and gets a Chinese style
    // name.
    ruvo::BoxCabinetOptions panel(true, nullptr);
    int calls = 0;
    panel.changed = [&] { ++calls; };
    EXPECT_EQ(combo(panel, "boxCabinetBayCount")->itemText(0), QStringLiteral("1 bays"));
    struct Case {
        int style;
        std::vector<int> shelves;
        int doors, frontStyle;
        QColor finish;
        bool profileEnabled;
    };
    // Style 0 comes last so that it has to undo style 3: doors go from 0 back to 2, the first bay
    // from 3 shelves to 0, and the finish becomes invalid again.
    const Case cases[] = {
        {1, {0, 3}, 2, 1, QColor("#ede5d7"), true},
        {2, {3, 3}, 2, 2, QColor("#795746"), true},
        {3, {3, 3}, 0, 0, QColor("#b98c61"), false},
        {0, {0, 3}, 2, 0, QColor(), true},
    };
    int expectedCalls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        choose(combo(panel, "boxCabinetPreset"), c.style);
        // A style sets several controls at once, yet the callback runs once per choice.
        EXPECT_EQ(calls, ++expectedCalls);
        const ruvo::BoxCabinetLayout l = panel.layout();
        EXPECT_EQ(l.shelves, c.shelves);
        EXPECT_EQ(l.doors, c.doors);
        EXPECT_EQ(l.frontStyle, c.frontStyle);
        EXPECT_EQ(l.finish.isValid(), c.finish.isValid());
        if (c.finish.isValid())
            EXPECT_EQ(l.finish, c.finish);
        EXPECT_TRUE(l.back);
        EXPECT_EQ(l.thickness, 18.0);
        // The front style can be chosen only where there are doors, so it is disabled for style 3.
        EXPECT_EQ(combo(panel, "boxCabinetFrontStyle")->isEnabled(), c.profileEnabled);
        EXPECT_EQ(combo(panel, "boxCabinetPreset")->currentIndex(), c.style);
        // Each style here has two bays, so row 2 is shown and row 3 hidden.
        EXPECT_TRUE(rowShown(panel, 2));
        EXPECT_FALSE(rowShown(panel, 3));
    }
    // "Custom" itself changes nothing and calls nothing.
    choose(combo(panel, "boxCabinetPreset"), 4);
    EXPECT_EQ(calls, expectedCalls);
    EXPECT_EQ(panel.layout().shelves, (std::vector<int>{0, 3}));
}

TEST(BoxCabinetOptions, AnEditSwitchesToCustomAndHiddenBaysKeepTheirCounts)
{
    ruvo::BoxCabinetOptions panel(false, nullptr);
    EXPECT_EQ(combo(panel, "boxCabinetPreset")->currentText(), QStringLiteral("簡約平板衣櫃"));
    choose(combo(panel, "boxCabinetPreset"), 2);
    int calls = 0;
    // Set after the style is chosen, so only the edit below is counted. That edit also moves the
    // style list to "Custom" and still gives one call.
    panel.changed = [&] { ++calls; };
    choose(combo(panel, "boxCabinetShelfCount1"), 5);
    EXPECT_EQ(combo(panel, "boxCabinetPreset")->currentIndex(), 4);
    EXPECT_EQ(calls, 1);

    // List positions start at zero, so index 3 means four bays and makes row 4 available for the
    // next line.
    choose(combo(panel, "boxCabinetBayCount"), 3);
    choose(combo(panel, "boxCabinetShelfCount4"), 7);
    EXPECT_TRUE(rowShown(panel, 4));
    choose(combo(panel, "boxCabinetBayCount"), 1);
    EXPECT_FALSE(rowShown(panel, 3));
    EXPECT_FALSE(rowShown(panel, 4));
    EXPECT_EQ(panel.layout().shelves, (std::vector<int>{5, 3}));
    choose(combo(panel, "boxCabinetBayCount"), 3);
    // Bay 4 kept its 7 shelves while hidden, and bay 3, never edited, shows 0.
    EXPECT_EQ(panel.layout().shelves, (std::vector<int>{5, 3, 0, 7}));

    choose(combo(panel, "boxCabinetBayCount"), 6);
    for (int bay = 1; bay <= 7; ++bay)
        choose(combo(panel, QStringLiteral("boxCabinetShelfCount%1").arg(bay)), 12);
    // Parentheses matter: this is seven bays of 12 shelves, whereas braces would give the two
    // values 7 and 12.
    EXPECT_EQ(panel.layout().shelves, std::vector<int>(7, 12));
    panel.findChild<QCheckBox*>("boxCabinetBack")->click();
    EXPECT_FALSE(panel.layout().back);
    choose(combo(panel, "boxCabinetThickness"), 0);
    EXPECT_EQ(panel.layout().thickness, 9.0);
}

} // namespace

