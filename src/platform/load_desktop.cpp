#include "platform/load_desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/backends.h"
#include "platform/linux/session.h"
#include "platform/unsupported_desktop.h"
#if GLIMMERTAP_WITH_X11
#include "platform/x11/x11_desktop.h"
#endif
#if GLIMMERTAP_WITH_WAYLAND_PROBE
#include "platform/linux/wayland_probe.h"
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

// How long a Wayland compositor may take to answer before the program looks elsewhere.
constexpr auto wayland_answer_time = std::chrono::seconds(3);

void use_toolkit_platform(const char* name) {
    setenv("QT_QPA_PLATFORM", name, 1);
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

#if GLIMMERTAP_WITH_WLROOTS
// The toolkit (Qt 6.4) loads its OpenGL window integration, and with it the system's
// software renderer (about 50 MB resident: LLVM, Mesa), only to ask whether it may draw
// window frames itself. A wlroots compositor that offers server-side decorations draws
// them, and the toolkit then draws none anyway. (Only there: elsewhere the toolkit's own
// frames stay as they are.) A setting of the user's own is kept.
void leave_decorations_to_compositor(const std::set<std::string>& globals) {
    if (globals.contains("zxdg_decoration_manager_v1")) {
        setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
    }
}
#endif

// The desktop behind a Wayland compositor that answered, offering `globals`.
DesktopChoice wayland_desktop(const std::set<std::string>& globals) {
#if GLIMMERTAP_WITH_WLROOTS
    if (wlroots_offered(globals)) {
        use_toolkit_platform("wayland");
        leave_decorations_to_compositor(globals);
        return {DesktopKind::wlroots, {}, {}};
    }
#endif
    // The window can still be shown, natively or through Xwayland, but Xwayland shows an X
    // client nothing of the other windows: the portal is the one other way in.
    use_toolkit_platform("wayland;xcb");
    std::string reason =
        "this Wayland desktop does not let programs read the screen or click: it offers "
        "neither the wlroots screen copy and virtual pointer protocols nor the desktop "
        "portals' screen cast and remote desktop that this program uses";
    std::string russian_reason =
        "этот рабочий стол Wayland не даёт программам читать экран и нажимать: в нём нет ни "
        "протоколов wlroots для снимка экрана и виртуального указателя, ни порталов рабочего "
        "стола для трансляции экрана и удалённого управления, которыми пользуется программа";
#if GLIMMERTAP_WITH_PORTAL
    // Whether the portal is there is asked on the session bus once the toolkit runs.
    return {DesktopKind::portal, std::move(reason), std::move(russian_reason)};
#else
    return {DesktopKind::unsupported, std::move(reason), std::move(russian_reason)};
#endif
}

// The desktop on the toolkit platform `platform`, when it connects; what failed otherwise.
std::optional<DesktopChoice> connect_to(const std::string& platform, std::string& failures) {
    const std::string separator = failures.empty() ? "" : "; ";
    if (platform == "wayland" || platform == "wayland-egl") {
#if GLIMMERTAP_WITH_WAYLAND_PROBE
        if (const auto globals = wayland_globals(wayland_answer_time)) {
            return wayland_desktop(*globals);
        }
#endif
        failures +=
            separator + "no Wayland compositor answers at " + quoted(wayland_display_name());
        return std::nullopt;
    }
    if (platform == "xcb") {
#if GLIMMERTAP_WITH_X11
        if (x11_display_opens()) {
            use_toolkit_platform("xcb");
            return DesktopChoice{DesktopKind::x11, {}, {}};
        }
#endif
        failures +=
            separator + (x_display_name().empty()
                             ? std::string("no X display (DISPLAY is not set)")
                             : "no X display " + quoted(x_display_name()) + " to connect to");
        return std::nullopt;
    }
    return std::nullopt;
}

bool readable_platform(const std::string& platform) {
    return platform == "xcb" || platform == "wayland" || platform == "wayland-egl";
}

}  // namespace

DesktopChoice choose_desktop() {
    forget_empty_session_variables();
    const std::vector<std::string> requested = requested_toolkit_platforms();
    if (!requested.empty()) {
        // The user's choice holds, if it is a desktop the program can read and click on.
        const std::string setting =
            "QT_QPA_PLATFORM=" + std::string(std::getenv("QT_QPA_PLATFORM"));
        if (std::none_of(requested.begin(), requested.end(), readable_platform)) {
            return {DesktopKind::none,
                    setting +
                        " is not a desktop this program can read and click on: it works "
                        "on X11 (xcb) and on Wayland (wayland); set one of them, or unset "
                        "QT_QPA_PLATFORM to let the program choose",
                    {}};
        }
        std::string failures;
        for (const std::string& platform : requested) {
            if (auto choice = connect_to(platform, failures)) {
                return *choice;
            }
        }
        return {DesktopKind::none,
                "no display could be opened as " + setting + " asks: " + failures,
                {}};
    }
    // A Wayland session first; its variables may be stale, so X11 when no compositor answers.
    std::string failures;
    if (wayland_session_named()) {
        if (auto choice = connect_to("wayland", failures)) {
            return *choice;
        }
    }
    if (auto choice = connect_to("xcb", failures)) {
        return *choice;
    }
    return {DesktopKind::none, "no display could be opened: " + failures, {}};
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
            const auto missing = missing_portal(QDBusConnection::sessionBus());
            if (!missing) {
                return std::make_unique<PortalDesktop>();
            }
            return std::make_unique<UnsupportedDesktop>(
                scan::Failure(choice.reason + " (" + missing->what() + ")",
                              choice.russian_reason + " (" + missing->russian() + ")"));
        }
#endif
        default:
            return std::make_unique<UnsupportedDesktop>(
                scan::Failure(choice.reason, choice.russian_reason));
    }
}

}  // namespace platform
