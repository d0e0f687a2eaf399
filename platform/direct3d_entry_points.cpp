#include "platform/direct3d_entry_points.h"

namespace ruvo {

// Linux has neither dxgi.dll nor d3d12.dll: nothing to load.
Direct3DEntryPoints loadDirect3DEntryPoints()
{
    return {};
}

std::vector<Direct3DAdapterQuery> queryDirect3DAdapters(const Direct3DEntryPoints& entryPoints, int maxAdapters)
{
    if (!entryPoints.createDxgiFactory1 || !entryPoints.d3d12CreateDevice || maxAdapters <= 0)
        return {};
    // No DXGI factory exists on this platform even when something was resolved.
    return {};
}

} // namespace ruvo
