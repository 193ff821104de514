#include "platform/load_desktop.h"

#include <cstdlib>
#include <string>

#include "platform/backends.h"
#include "platform/linux/session.h"
#include "platform/unsupported_desktop.h"
#if GLIMMERTAP_WITH_X11
#include "platform/x11/x11_desktop.h"
#endif
#if GLIMMERTAP_WITH_WLROOTS
#include "platform/wlroots/wlroots_desktop.h"
#endif
#if GLIMMERTAP_WITH_PORTAL
#include <QDBusConnection>
#include <QGuiApplication>

#include "platform/portal/portal_desktop.h"
#include "platform/portal/portal_identity.h"
#include "platform/portal/portal_offer.h"
#endif

namespace platform {
namespace {

void use_toolkit_platform(const char* name) {
    setenv("QT_QPA_PLATFORM", name, 1);
}

std::string display_name() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0' ? std::string("'") + name + "'"
                                            : "(DISPLAY is not set)";
}

}  // namespace

DesktopChoice choose_desktop() {
    if (is_wayland_session()) {
#if GLIMMERTAP_WITH_WLROOTS
        if (wlroots_offered()) {
            use_toolkit_platform("wayland");
            return {DesktopKind::wlroots, {}};
        }
#endif
        // The window can still be shown, natively or through Xwayland, but Xwayland shows
        // an X client nothing of the other windows: the portal is the one other way in.
        use_toolkit_platform("wayland;xcb");
        const std::string reason =
            "this Wayland desktop does not let programs read the screen or click: it "
            "offers neither the wlroots screen copy and virtual pointer protocols nor "
            "the desktop portals' screen cast and remote desktop that this program uses";
#if GLIMMERTAP_WITH_PORTAL
        // Whether the portal is there is asked on the session bus once the toolkit runs.
        return {DesktopKind::portal, reason};
#else
        return {DesktopKind::unsupported, reason};
#endif
    }
#if GLIMMERTAP_WITH_X11
    if (x11_display_opens()) {
        use_toolkit_platform("xcb");
        return {DesktopKind::x11, {}};
    }
#endif
    return {DesktopKind::none, "no display could be opened: no Wayland session, and no X display " +
                                   display_name() + " to connect to"};
}

std::unique_ptr<Desktop> load_desktop(const DesktopChoice& choice) {
    switch (choice.kind) {
#if GLIMMERTAP_WITH_X11
        case DesktopKind::x11:
            return std::make_unique<X11Desktop>();
#endif
#if GLIMMERTAP_WITH_WLROOTS
        case DesktopKind::wlroots:
            return std::make_unique<WlrootsDesktop>();
#endif
#if GLIMMERTAP_WITH_PORTAL
        case DesktopKind::portal: {
            // Known by its id before the portal first hears of it, so that its dialog names it.
            introduce_to_portal(QDBusConnection::sessionBus(), QGuiApplication::desktopFileName());
            const std::string missing = missing_portal(QDBusConnection::sessionBus());
            if (missing.empty()) {
                return std::make_unique<PortalDesktop>();
            }
            return std::make_unique<UnsupportedDesktop>(choice.reason + " (" + missing + ")");
        }
#endif
        default:
            return std::make_unique<UnsupportedDesktop>(choice.reason);
    }
}

}  // namespace platform
