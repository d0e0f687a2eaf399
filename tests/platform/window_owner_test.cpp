// Whose window an id names, asked of real X servers about windows of live
// processes of their own: from the server's record of the client, from the
// window's _NET_WM_PID when that record is not asked for, and on a server
// without the X Resource extension at all.
#include "tests/platform/window_holder/window_holder.h"
#include "tests/support/own_display.h"
#include "tests/support/scoped_env.h"

#include "platform/window_owner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <optional>

namespace {

using varno_test::OwnDisplay;
using varno_test::ScopedEnv;
using varno_test::WindowHolder;

std::uint64_t rootWindow()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const std::uint64_t root = xcb_connection_has_error(c) ? 0 : xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_disconnect(c);
    return root;
}

struct Restore {
    ~Restore() { ruvo::windowOwnerLookup() = ruvo::WindowOwnerLookup(); }
};

TEST(WindowOwner, OnlyTheProcessHoldingTheWindowOwnsIt)
{
    const std::uint64_t self = std::uint64_t(QCoreApplication::applicationPid());
    struct Lookup {
        const char* what;
        QStringList serverOptions;
        bool askResources;
        bool resourceRecord; // the server's own record of the client answers
    } lookups[] = {
        {"the server's record", {}, true, true},
        {"_NET_WM_PID, the record left unasked", {}, false, false},
        {"_NET_WM_PID, a server without the extension", {"-extension", "X-Resource"}, true, false},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.what);
        const OwnDisplay display(lookup.serverOptions);
        ASSERT_FALSE(display.display.isEmpty());
        const ScopedEnv on("DISPLAY", display.display.toUtf8());
        Restore restore;
        ruvo::windowOwnerLookup().resourceExtension = lookup.askResources;

        WindowHolder honest(VARNO_WINDOW_HOLDER, "self", display.environment());
        WindowHolder unmarked(VARNO_WINDOW_HOLDER, "none", display.environment());
        // A window that names this test as its owner.
        WindowHolder impostor(VARNO_WINDOW_HOLDER, QString::number(self), display.environment());
        ASSERT_NE(honest.window, 0u);
        ASSERT_NE(unmarked.window, 0u);
        ASSERT_NE(impostor.window, 0u);

        struct Case {
            const char* what;
            std::uint64_t window;
            std::uint64_t pid;
            std::optional<bool> owns;              // by the server's record
            std::optional<bool> ownsWithoutRecord; // by _NET_WM_PID alone; unset: not asked
        } cases[] = {
            {"its holder", honest.window, honest.pid(), true, true},
            {"another live process", honest.window, unmarked.pid(), false, false},
            {"the asking process", honest.window, self, false, false},
            {"an unmarked window's holder", unmarked.window, unmarked.pid(), true, false},
            {"a window naming someone else", impostor.window, impostor.pid(), true, false},
            // Told apart only by the record; the property alone is the window's own word.
            {"the one it names", impostor.window, self, false, std::nullopt},
            {"the root window", rootWindow(), self, false, false},
            {"no process", honest.window, 0, false, false},
            {"no window", 0, honest.pid(), false, false},
        };
        for (const Case& c : cases) {
            const std::optional<bool> expected = lookup.resourceRecord ? c.owns : c.ownsWithoutRecord;
            if (expected)
                EXPECT_EQ(ruvo::isWindowOfProcess(c.window, c.pid), *expected) << c.what;
        }

        // A window whose process has ended is nobody's.
        const std::uint64_t window = honest.window;
        const std::uint64_t pid = honest.pid();
        honest.end();
        EXPECT_FALSE(ruvo::isWindowOfProcess(window, pid));
    }
}

} // namespace
