#pragma once

#include <QPointer>

namespace ruvo {

class Viewport;

// The Gumball toolbar switch as the view holds it.
bool gumballSwitch(const Viewport& viewport);
// The user's own switch: shown at once, and kept for when the last hold ends.
void setGumballSwitch(Viewport& viewport, bool on);

// Keeps the view's gumball off from `take` to `release`. Holds of several
// editors may overlap and end in any order; the user's own switch comes back
// when the last one ends.
class GumballHold {
public:
    void take(Viewport& viewport);
    // Without `restore` a last hold leaves the gumball off. A second release does nothing.
    void release(bool restore = true);

private:
    QPointer<Viewport> viewport;
};

} // namespace ruvo
