#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ruvo {

class Document;
class Viewport;

// What the surface commands need of the main window, which sits above them.
struct SurfaceCommandHost {
    QWidget* window = nullptr; // parent of dialogs and progress
    Viewport* viewport = nullptr;
    Document* document = nullptr;
    std::function<void()> refresh;                             // refresh after a model change
    std::function<void(const QString&, int)> showStatusMessage; // text, milliseconds
};

} // namespace ruvo
