/*
 * Decides whether an X11 window belongs to a process, over a connection opened for that one
 * question and closed on return. The window's existence is checked first, then the server's client
 * record is asked, and the window's own property only when that gives 0. Both lookups use 0 for
 * "unknown", which never counts as a match.
 */
#include "platform/window_owner.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ruvo {

namespace {

// Disconnects on each return path; a connection in the error state has to be released too.
struct Connection {
    xcb_connection_t* c = nullptr;
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
};

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The process ids the X Resource extension knows for the window's client;
// 0 when the server does not offer the extension.
std::uint64_t resourceClientPid(xcb_connection_t* c, xcb_window_t window)
{
    // A request of an extension the server lacks closes the whole connection.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_res_id);
    // The extension data belongs to the connection's cache and must not be freed, so no Reply
    // holds it.
    if (!extension || !extension->present)
        return 0;
    Reply<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr), &std::free);
    // Client id queries came with version 1.2 of the extension.
    if (!version || (version->server_major == 1 && version->server_minor < 2))
        return 0;
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> ids(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr), &std::free);
    if (!ids)
        return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        // The length accessor counts 32-bit words, so 1 means exactly one pid to read.
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && xcb_res_client_id_value_value_length(it.data) == 1)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}

std::uint64_t netWmPid(xcb_connection_t* c, xcb_window_t window)
{
    const char name[] = "_NET_WM_PID";
    // The argument 1 asks for an existing atom only: if nobody has interned the name, no window
    // can carry the property.
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return 0;
    Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    // A missing property comes back with format 0 and stops here, before the value is read.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 4)
        return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
}

} // namespace

WindowOwnerLookup& windowOwnerLookup()
{
    static WindowOwnerLookup lookup;
    return lookup;
}

bool isWindowOfProcess(std::uint64_t window, std::uint64_t processId)
{
    // X window ids have 32 bits; without this test 0x100000005 would be cut to 5 below and name
    // another window.
    if (window == 0 || window > 0xffffffffu || processId == 0)
        return false;
    Connection connection;
    connection.c = xcb_connect(nullptr, nullptr);
    if (!connection.c || xcb_connection_has_error(connection.c))
        return false;
    const auto id = xcb_window_t(window);
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection.c, xcb_get_window_attributes(connection.c, id), nullptr), &std::free);
    if (!attributes)
        return false;
    std::uint64_t owner = windowOwnerLookup().resourceExtension ? resourceClientPid(connection.c, id) : 0;
    if (owner == 0)
        owner = netWmPid(connection.c, id);
    return owner != 0 && owner == processId;
}

} // namespace ruvo
