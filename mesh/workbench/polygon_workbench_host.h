#pragma once

#include <QString>

#include <functional>

class QMainWindow;
class QWidget;

namespace ruvo {

class Document;
class Viewport;

// What the workbench needs of the main window, which sits above it; filled
// by the window that creates the dock.
struct PolygonWorkbenchHost {
    QMainWindow* window = nullptr; // the dock's parent
    Viewport* viewport = nullptr;
    Document* document = nullptr;
    std::function<void()> refresh;                             // refresh after a model change
    std::function<void(int)> activateTool;                     // switches the view's tool as the menus do
    std::function<void(const QString&, int)> showStatusMessage; // text, milliseconds
    // The window's file dialogs: (parent, title, filter) and (parent, title,
    // filter, suffix, proposed name); each answers an empty path on cancel.
    std::function<QString(QWidget*, const QString&, const QString&)> openFileName;
    std::function<QString(QWidget*, const QString&, const QString&, const QString&, const QString&)> saveFileName;
};

} // namespace ruvo
