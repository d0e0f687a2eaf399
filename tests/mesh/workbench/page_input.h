#pragma once

// Real input on the workbench's page widgets: tab clicks, combo keys and
// typed values.
#include "workbench_window.h"

#include "mesh/workbench/polygon_workbench.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace workbench_test {

inline void showPage(ruvo::PolygonWorkbench& dock, int index)
{
    auto* tabs = dock.findChild<QTabWidget*>(QStringLiteral("polygonTabs"));
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index);
}

// Steps the combo with the arrow keys from its first item to `index`.
inline void chooseItem(QComboBox* combo, int index)
{
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), index);
}

// Replaces the box's text and presses Enter, as a user types a value.
inline void typeValue(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The window with the mesh under `at` selected and the workbench on `page`.
class WorkbenchPageTest : public WorkbenchWindowTest {
protected:
    ruvo::PolygonWorkbench& onPage(ruvo::MainWindow& main, ruvo::Vec3 at, int page)
    {
        main.viewport->fitAll();
        ruvo::PolygonWorkbench& dock = openWorkbench(main);
        clickAt(main, at);
        EXPECT_TRUE(waitUntil([&] { return targetText(dock).startsWith("Polygon Mesh ·"); }))
            << targetText(dock).toStdString();
        showPage(dock, page);
        return dock;
    }
};

} // namespace workbench_test
