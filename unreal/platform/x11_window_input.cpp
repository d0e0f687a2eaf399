/*
 * Implements the polled window interface on Xlib, with one display connection and one window that
 * CreateWindow opens; without them the other calls return early with an empty answer. Present
 * stretches an image to the window's current size and puts it there, PumpEvents empties the event
 * queue and keeps just the wheel, and focus, pointer and keyboard state are asked of the server at
 * the moment of the call. Mouse buttons are the exception: KeyDown reads them from the mask the
 * latest CursorPosition stored, so a caller needs CursorPosition first in each round.
 */
#include "unreal/platform/window_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <vector>

namespace {

class FX11WindowInput final : public IPlatformWindowInput {
public:
    ~FX11WindowInput() override {
        if (display) {
            // The image only borrows the pixels of frame. XDestroyImage frees whatever data points
            // to, so the pointer is cleared first and the QImage stays the sole owner.
            if (image) {
                image->data = nullptr;
                XDestroyImage(image);
            }
            if (window) XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }

    std::uint64_t CreateWindow(int width, int height, const QString& title) override {
        if (!display) display = XOpenDisplay(nullptr);
        if (!display) return 0;
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
        if (!window) return 0;
        XStoreName(display, window, title.toUtf8().constData());
        // The desktop checks that the window it embeds is this process's: the
        // window names its process and the machine that process runs on.
        const long pid = long(getpid());
        // Xlib reads property data of format 32 as an array of C longs, also where a long has 64
        // bits, which is why the process id is held in a long.
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        char host[256] = {};
        // The length passed is one less than the zeroed buffer, so a name that fills it still ends
        // in a zero byte.
        if (gethostname(host, sizeof host - 1) == 0) {
            char* machine = host;
            XTextProperty text;
            // Xlib allocates text.value on success, and it is freed once the property has been set
            // from it.
            if (XStringListToTextProperty(&machine, 1, &text)) {
                XSetWMClientMachine(display, window, &text);
                XFree(text.value);
            }
        }
        // Of the events selected here PumpEvents uses just the button presses, because X reports a
        // wheel notch as a press of button 4 or 5.
        XSelectInput(display, window, ExposureMask | ButtonPressMask | StructureNotifyMask);
        gc = DefaultGC(display, screen);
        XMapWindow(display, window);
        // Requests wait in a client-side buffer; flushing sends them now, so the returned handle
        // names a window that another program can find.
        XFlush(display);
        return std::uint64_t(window);
    }

    void Present(const QImage& source) override {
        if (!display || !window) return;
        XWindowAttributes attributes;
        // The size is read again for each image, so the picture follows a window that was resized
        // from outside.
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.width <= 0 || attributes.height <= 0) return;
        // Format_RGB32 stores four bytes a pixel, laid out for depths 24 and 32; a window of
        // another depth is left undrawn.
        if (attributes.depth != 24 && attributes.depth != 32) return;
        // The result is kept in a member because the XImage made below points straight into its
        // pixels. Scaling ignores the aspect ratio.
        frame = source.scaled(attributes.width, attributes.height).convertToFormat(QImage::Format_RGB32);
        // The previous image still points into the pixels of the previous frame, so its pointer is
        // cleared before the structure is destroyed, as in the destructor.
        if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
        image = XCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, 0,
                             reinterpret_cast<char*>(frame.bits()), unsigned(frame.width()), unsigned(frame.height()), 32,
                             int(frame.bytesPerLine()));
        if (!image) return;
        XPutImage(display, window, gc, image, 0, 0, 0, 0, unsigned(frame.width()), unsigned(frame.height()));
        XFlush(display);
    }

    float PumpEvents() override {
        float wheel = 0.0f;
        // XNextEvent blocks on an empty queue, so it is called only while XPending counts
        // something. Two notches up and one down in the same call add up to 1.0.
        while (display && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ButtonPress && event.xbutton.button == Button4) wheel += 1.0f;
            if (event.type == ButtonPress && event.xbutton.button == Button5) wheel -= 1.0f;
        }
        return wheel;
    }

    std::optional<FCursorPoint> CursorPosition() override {
        if (!display) return std::nullopt;
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        // The query fails when the pointer is on another screen than this root window.
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask))
            return std::nullopt;
        // The server reports buttons together with the position, and KeyDown answers for the mouse
        // from this copy.
        buttons = mask;
        return FCursorPoint{rx, ry};
    }

    bool WindowTakesInput() override {
        if (!display || !window) return false;
        XWindowAttributes attributes;
        // IsViewable also requires the ancestors to be mapped, so hiding a window that embeds this
        // one ends its input too.
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        // These two values are markers and not windows, so they must not reach the tree queries
        // below.
        if (focus == None || focus == PointerRoot) return false;
        // Focus in another top-level window rules input out. Within the same one, focus on a
        // neighbouring control is enough only while the cursor is over this window.
        if (topLevel(focus) != topLevel(window)) return false;
        return isSelfOrChild(focus) || isSelfOrChild(windowUnderCursor());
    }

    bool KeyDown(EPolledKey key) override {
        if (!display) return false;
        switch (key) {
            case EPolledKey::LeftMouse: return buttons & Button1Mask;
            case EPolledKey::MiddleMouse: return buttons & Button2Mask;
            case EPolledKey::RightMouse: return buttons & Button3Mask;
            default: break;
        }
        char keys[32];
        // The keymap holds one bit for each key code: code 38 is bit 6 of byte 4.
        XQueryKeymap(display, keys);
        auto down = [&](KeySym sym) {
            const KeyCode code = XKeysymToKeycode(display, sym);
            // Code 0 means that no key carries the symbol, and testing bit 0 for it would be
            // meaningless.
            return code != 0 && (keys[code / 8] & (1 << (code % 8)));
        };
        switch (key) {
            case EPolledKey::Escape: return down(XK_Escape);
            case EPolledKey::W: return down(XK_w);
            case EPolledKey::A: return down(XK_a);
            case EPolledKey::S: return down(XK_s);
            case EPolledKey::D: return down(XK_d);
            case EPolledKey::Up: return down(XK_Up);
            case EPolledKey::Down: return down(XK_Down);
            case EPolledKey::Left: return down(XK_Left);
            case EPolledKey::Right: return down(XK_Right);
            case EPolledKey::PageUp: return down(XK_Prior);
            case EPolledKey::PageDown: return down(XK_Next);
            case EPolledKey::Shift: return down(XK_Shift_L) || down(XK_Shift_R);
            // Plus may have a key of its own or share the one for equals, so either symbol counts.
            case EPolledKey::Plus: return down(XK_plus) || down(XK_equal);
            case EPolledKey::Minus: return down(XK_minus);
            case EPolledKey::KeypadPlus: return down(XK_KP_Add);
            case EPolledKey::KeypadMinus: return down(XK_KP_Subtract);
            default: return false;
        }
    }

private:
    // Gives 0 both on failure and for a direct child of the root, which is what ends the upward
    // walks below. The list of children is not needed, but Xlib allocates it and it has to be
    // freed.
    Window parentOf(Window w) const {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        return parent == root ? 0 : parent;
    }
    Window topLevel(Window w) const {
        for (Window p = parentOf(w); p; p = parentOf(w)) w = p;
        return w;
    }
    bool isSelfOrChild(Window w) const {
        // Walks from w up through its parents looking for this window; w of 0 gives false at once,
        // and the depth limit keeps the walk finite.
        for (int depth = 0; w && depth < 64; ++depth, w = parentOf(w))
            if (w == window) return true;
        return false;
    }
    // Goes down from the root, at each level into the child that holds the pointer, until there is
    // none. Over the bare desktop the result is 0, which isSelfOrChild turns into false.
    Window windowUnderCursor() const {
        Window root = DefaultRootWindow(display), current = root, child = 0, r = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        for (int depth = 0; depth < 64; ++depth) {
            if (!XQueryPointer(display, current, &r, &child, &rx, &ry, &wx, &wy, &mask) || !child) break;
            current = child;
        }
        return current == root ? 0 : current;
    }

    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    // Owns the pixels image points into, so it may be replaced only together with image.
    QImage frame;
    unsigned buttons = 0;
};

}  // namespace

// Making the object opens no connection yet; that happens in CreateWindow, which returns 0 when
// there is no display.
std::unique_ptr<IPlatformWindowInput> MakePlatformWindowInput() { return std::make_unique<FX11WindowInput>(); }
