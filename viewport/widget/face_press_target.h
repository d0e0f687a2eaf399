#pragma once

namespace ruvo {

class Viewport;
struct ViewportPick;

// Push/Pull and Offset start on the faces of what the open group holds: a
// press on a closed group, or on nothing the user could select, tells them
// to enter it and returns false.
bool faceToolMayStart(Viewport& view, const ViewportPick& hit);

} // namespace ruvo
