/*
 * Turns a view's gizmo on or off and lets several tools keep it off through counted holds. The
 * first hold saves the current switch in `userGumball`, and the last one to end can show that
 * value again. `setGumballSwitch` overwrites the saved value, so a choice made during a hold is
 * the one that returns.
 */
#include "surfaces/tools/gumball_switch.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_transform_state.h"

namespace ruvo {

namespace {

void showGumball(Viewport& viewport, bool on)
{
    ViewportTransformState& state = *viewport.transformState;
    state.gizmo.enabled = on;
    if (state.gumballShown)
        state.gumballShown(on);
    viewport.update();
}

} // namespace

bool gumballSwitch(const Viewport& viewport)
{
    return viewport.transformState->gizmo.enabled;
}

void setGumballSwitch(Viewport& viewport, bool on)
{
    viewport.transformState->userGumball = on;
    showGumball(viewport, on);
}

void GumballHold::take(Viewport& view)
{
    if (viewport)
        return;
    viewport = &view;
    ViewportTransformState& state = *view.transformState;
    if (state.gumballHolds++ == 0)
        state.userGumball = state.gizmo.enabled;
    showGumball(view, false);
}

void GumballHold::release(bool restore)
{
    if (!viewport)
        return;
    Viewport& view = *viewport;
    // Cleared before the count drops, so each `take` is matched by one decrement at most.
    viewport.clear();
    ViewportTransformState& state = *view.transformState;
    if (--state.gumballHolds == 0 && restore)
        showGumball(view, state.userGumball);
}

} // namespace ruvo
