/*
 * Builds the dark appearance as one Qt style sheet string and sets or clears it on the whole
 * application.
 */
#include "app/shell/style_sheet.h"

#include <QApplication>
#include <QStringList>

namespace ruvo {

QString darkStyleSheet()
{
    // Order matters: between selectors of equal weight the later rule wins. The general QWidget
    // rule therefore stands first, and QLabel's transparent background can override it.
    static const QStringList rules = {
        "QMainWindow,QDialog,QWidget{background:#202730;color:#dfe5ec;font-size:12px;}",
        "QMenuBar,QMenu,QToolBar,QStatusBar{background:#262e39;}",
        "QLineEdit,QDoubleSpinBox,QComboBox,QTreeWidget{background:#171e26;border:1px solid #3b4654;"
        "border-radius:3px;padding:5px;selection-background-color:#6d5835;}",
        "QPushButton,QToolButton{background:#303c4a;border:1px solid #495463;border-radius:3px;padding:7px;}",
        "QPushButton:hover,QToolButton:hover{background:#415166;}",
        "QToolButton:checked{background:#655239;color:#ffe1a4;}",
        "QDockWidget::title{background:#2c3642;padding:7px;}",
        "QLabel{background:transparent;}",
        "QWidget:disabled{color:#65717f;}",
        "QMenu::item:selected{background:#45566b;}",
        "QCheckBox{padding:4px;}",
    };
    return rules.join(' ');
}

void applyApplicationStyleSheet(bool dark)
{
    // An empty string removes the sheet, so going back to light needs no other step.
    qApp->setStyleSheet(dark ? darkStyleSheet() : QString());
}

} // namespace ruvo
