/*
 * Asks the compositor, over a short-lived Wayland connection of its own, whether it recognises an
 * exported window handle. One roundtrip lets the registry callback bind an importer; a second
 * carries the import request and leaves room for the compositor's refusal. The listeners record
 * that refusal in a single Import, which they reach through their user data pointer. A handle
 * counts as known when the second roundtrip succeeds and no refusal came.
 */
#include "foreign_handle.h"

#include <cstring>

#include <wayland-client.h>

#include "xdg-foreign-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"

namespace {

// Either version of the protocol, whichever the compositor offers.
struct Import {
    zxdg_importer_v2* importer = nullptr;
    zxdg_importer_v1* importer_v1 = nullptr;
    // Set by either version's destroyed event. The import request hands back a proxy before the
    // compositor has looked at the handle, so the refusal can only show up here.
    bool destroyed = false;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t /*version*/) {
    auto* import = static_cast<Import*>(data);
    if (std::strcmp(interface, zxdg_importer_v2_interface.name) == 0) {
        import->importer = static_cast<zxdg_importer_v2*>(
            wl_registry_bind(registry, name, &zxdg_importer_v2_interface, 1));
    } else if (std::strcmp(interface, zxdg_importer_v1_interface.name) == 0) {
        import->importer_v1 = static_cast<zxdg_importer_v1*>(
            wl_registry_bind(registry, name, &zxdg_importer_v1_interface, 1));
    }
}

void on_global_remove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener registry_listener{on_global, on_global_remove};

void on_destroyed(void* data, zxdg_imported_v2* /*imported*/) {
    static_cast<Import*>(data)->destroyed = true;
}

void on_destroyed_v1(void* data, zxdg_imported_v1* /*imported*/) {
    static_cast<Import*>(data)->destroyed = true;
}

const zxdg_imported_v2_listener imported_listener{on_destroyed};
const zxdg_imported_v1_listener imported_v1_listener{on_destroyed_v1};

}  // namespace

bool compositor_knows_handle(const QString& handle) {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return false;
    }
    Import import;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &import);
    // The globals are announced in answer to the registry request, so both importer pointers stay
    // null until this roundtrip has dispatched them.
    wl_display_roundtrip(display);
    const QByteArray name = handle.toUtf8();
    bool known = false;
    if (import.importer != nullptr) {
        zxdg_imported_v2* imported = zxdg_importer_v2_import_toplevel(import.importer, name);
        zxdg_imported_v2_add_listener(imported, &imported_listener, &import);
        // The compositor handles requests in order, so a refusal is dispatched before the
        // roundtrip ends. A negative result means the connection failed; without that check, the
        // absence of the event would pass for a known handle.
        known = wl_display_roundtrip(display) >= 0 && !import.destroyed;
        zxdg_imported_v2_destroy(imported);
        zxdg_importer_v2_destroy(import.importer);
    } else if (import.importer_v1 != nullptr) {
        zxdg_imported_v1* imported = zxdg_importer_v1_import(import.importer_v1, name);
        zxdg_imported_v1_add_listener(imported, &imported_v1_listener, &import);
        known = wl_display_roundtrip(display) >= 0 && !import.destroyed;
        zxdg_imported_v1_destroy(imported);
        zxdg_importer_v1_destroy(import.importer_v1);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return known;
}
