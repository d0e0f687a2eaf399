#pragma once

#include "app/settings/settings_host.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>

#include <functional>
#include <memory>

// A main window with menus and commands carrying the properties the shell's
// menu code sets, a stand-in 3D view and drawing tab, and a host over them.
struct SettingsFixture {
    struct Command {
        const char* id;
        const char* key;
        const char* scope;
        const char* objectName;
    };

    std::unique_ptr<QMainWindow> window;
    QWidget* viewport = nullptr;
    QWidget* drawing = nullptr;
    QToolBar* modelling = nullptr;
    QJsonObject profiles;
    QString active;
    ruvo::SettingsHost host;

    SettingsFixture();
    QAction* command(const QString& id) const;
    QAction* addCommand(QMenu* menu, const Command& c);
    // Runs the next dialog through `body`, which edits it and closes it.
    void onDialog(std::function<void(QDialog&)> body);
};

// Presses the dialog's OK or Cancel button as a user would.
void pressOk(QDialog& dialog);
void pressCancel(QDialog& dialog);
QPushButton* buttonWithText(QDialog& dialog, const QString& text);

template <typename T>
T* child(QObject& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromUtf8(name));
}

// Clears every key of the test's settings store.
void clearSettings();
