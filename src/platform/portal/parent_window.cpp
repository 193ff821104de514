/*
 * Gets a handle for one window that the desktop portal can use as a dialog's parent. On X11 the
 * handle is just the window's number; on Wayland the constructor asks the compositor in two
 * blocking round trips, one to find the exporter and one to receive the handle. The listeners
 * write what arrives into `Export`, which owns the protocol objects until the `ParentWindow` goes.
 * Where a step fails, the handle stays empty and no error is raised.
 */
#include "platform/portal/parent_window.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QWindow>
#include <cstring>

#include <wayland-client.h>

#include "xdg-foreign-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"

namespace platform {

// The window's surface exported on the toolkit's own Wayland connection, through objects
// of a queue of this program's own so that the toolkit's dispatching never sees them. KWin
// offers the protocol's second version, mutter (up to GNOME 44 at least) only the first;
// their handles are the same kind of string.
struct ParentWindow::Export {
    wl_event_queue* queue = nullptr;
    wl_display* display = nullptr;  // a wrapper of the toolkit's display on `queue`
    wl_registry* registry = nullptr;
    zxdg_exporter_v2* exporter = nullptr;
    zxdg_exporter_v1* exporter_v1 = nullptr;
    zxdg_exported_v2* exported = nullptr;
    zxdg_exported_v1* exported_v1 = nullptr;
    QString handle;

    // Runs also on a half-filled object when export_window gives up early, hence the null checks.
    // Everything attached to the queue goes before the queue itself, as libwayland requires.
    ~Export() {
        if (exported != nullptr) {
            zxdg_exported_v2_destroy(exported);
        }
        if (exported_v1 != nullptr) {
            zxdg_exported_v1_destroy(exported_v1);
        }
        if (exporter != nullptr) {
            zxdg_exporter_v2_destroy(exporter);
        }
        if (exporter_v1 != nullptr) {
            zxdg_exporter_v1_destroy(exporter_v1);
        }
        if (registry != nullptr) {
            wl_registry_destroy(registry);
        }
        if (display != nullptr) {
            wl_proxy_wrapper_destroy(display);
        }
        if (queue != nullptr) {
            wl_event_queue_destroy(queue);
        }
    }
};

namespace {

using Export = ParentWindow::Export;

// Called during the first round trip, once for each global the compositor announces. Both
// exporters are bound where both are offered, and export_window then prefers the second version.
void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t /*version*/) {
    auto* exported = static_cast<Export*>(data);
    if (std::strcmp(interface, zxdg_exporter_v2_interface.name) == 0) {
        exported->exporter = static_cast<zxdg_exporter_v2*>(
            wl_registry_bind(registry, name, &zxdg_exporter_v2_interface, 1));
    } else if (std::strcmp(interface, zxdg_exporter_v1_interface.name) == 0) {
        exported->exporter_v1 = static_cast<zxdg_exporter_v1*>(
            wl_registry_bind(registry, name, &zxdg_exporter_v1_interface, 1));
    }
}

// Must exist though it does nothing: libwayland aborts when an event meets a null listener entry.
void on_global_remove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener registry_listener{on_global, on_global_remove};

void on_handle(void* data, zxdg_exported_v2* /*exported*/, const char* handle) {
    static_cast<Export*>(data)->handle = QString::fromUtf8(handle);
}

void on_handle_v1(void* data, zxdg_exported_v1* /*exported*/, const char* handle) {
    static_cast<Export*>(data)->handle = QString::fromUtf8(handle);
}

const zxdg_exported_v2_listener exported_listener{on_handle};
const zxdg_exported_v1_listener exported_v1_listener{on_handle_v1};

// The window's handle from the compositor, with what keeps it valid; null where the
// compositor does not export windows.
std::unique_ptr<Export> export_window(QWindow* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = static_cast<wl_display*>(
        native != nullptr ? native->nativeResourceForIntegration("wl_display") : nullptr);
    auto* surface = static_cast<wl_surface*>(
        native != nullptr ? native->nativeResourceForWindow("surface", window) : nullptr);
    if (display == nullptr || surface == nullptr) {
        return nullptr;
    }
    auto exported = std::make_unique<Export>();
    exported->queue = wl_display_create_queue(display);
    exported->display = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    // Objects created through a proxy inherit its queue, so the registry, the exporter and the
    // exported surface all land on this one. Setting it on the wrapper leaves the toolkit's own
    // display proxy alone.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(exported->display), exported->queue);
    exported->registry = wl_display_get_registry(exported->display);
    wl_registry_add_listener(exported->registry, &registry_listener, exported.get());
    // Blocks until on_global has run for the announced globals; without this wait both exporters
    // would still be null below.
    if (wl_display_roundtrip_queue(display, exported->queue) < 0) {
        return nullptr;
    }
    if (exported->exporter != nullptr) {
        exported->exported = zxdg_exporter_v2_export_toplevel(exported->exporter, surface);
        zxdg_exported_v2_add_listener(exported->exported, &exported_listener, exported.get());
    } else if (exported->exporter_v1 != nullptr) {
        exported->exported_v1 = zxdg_exporter_v1_export(exported->exporter_v1, surface);
        zxdg_exported_v1_add_listener(exported->exported_v1, &exported_v1_listener, exported.get());
    } else {
        return nullptr;
    }
    // The handle comes as an event after the export request, so a second round trip is needed.
    // Returning null here also withdraws the export.
    if (wl_display_roundtrip_queue(display, exported->queue) < 0 || exported->handle.isEmpty()) {
        return nullptr;
    }
    return exported;
}

}  // namespace

ParentWindow::ParentWindow(QWindow* window) {
    if (window == nullptr) {
        return;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        // The window number is written in hexadecimal without a prefix: window 60817415 becomes
        // `x11:3a00007`.
        handle_ = QStringLiteral("x11:") + QString::number(window->winId(), 16);
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        // The prefix test also accepts names such as `wayland-egl`. The export has to be kept,
        // since the handle is valid only as long as the exported object.
        export_ = export_window(window);
        if (export_) {
            handle_ = QStringLiteral("wayland:") + export_->handle;
        }
    }
}

// Defined here, where `Export` is complete: unique_ptr needs the full type to delete it.
ParentWindow::~ParentWindow() = default;

QWindow* program_window() {
    QWindow* focused = QGuiApplication::focusWindow();
    // Dialogs, popups and tool windows have other types, so a focused one is passed over and the
    // loop looks for a normal window.
    if (focused != nullptr && focused->type() == Qt::Window && focused->isVisible()) {
        return focused;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->type() == Qt::Window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace platform
