#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The renderer's own top-level window and the desktop's keyboard and mouse
// state, read by polling (the window may sit embedded in another program's
// window, so it never grabs input).
struct FCursorPoint {
    int X = 0;
    int Y = 0;
};

enum class EPolledKey { Escape, W, A, S, D, Up, Down, Left, Right, PageUp, PageDown, Shift, Plus, Minus, KeypadPlus,
                        KeypadMinus, LeftMouse, RightMouse, MiddleMouse };

class IPlatformWindowInput {
public:
    virtual ~IPlatformWindowInput() = default;
    // The native handle of a new window, 0 when none can be made.
    virtual std::uint64_t CreateWindow(int width, int height, const QString& title) = 0;
    virtual void Present(const QImage& image) = 0;
    // Drains window events; the wheel notches since the last call.
    virtual float PumpEvents() = 0;
    virtual std::optional<FCursorPoint> CursorPosition() = 0;
    // The window is shown, its top-level holds the focus, and the focus or the
    // cursor lies in the window.
    virtual bool WindowTakesInput() = 0;
    virtual bool KeyDown(EPolledKey key) = 0;
};

// Xlib, on the display named by DISPLAY; a stand-in that has no window
// when there is no display.
std::unique_ptr<IPlatformWindowInput> MakePlatformWindowInput();
