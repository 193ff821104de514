/*
 * Opens the connection to the compositor, binds the globals it recognises and keeps a list of
 * outputs that listener callbacks fill in. The constructor makes two round trips: the first brings
 * the globals, the second what the compositor says about the outputs. Callbacks run while events
 * are dispatched, which round_trip does through dispatch_until, so the list can change during
 * either call. monitors() and output() read the list as it stands without asking the compositor; a
 * caller that needs the present state makes a round trip first. Failures surface as scan::Failure
 * with an English and a Russian text.
 */
#include "platform/wlroots/wayland_connection.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/linux/wayland_dispatch.h"
#include "scan/failure.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform {
namespace {

// How long the compositor may take to answer a round trip.
constexpr auto answer_time = std::chrono::seconds(5);

// Serves the failure text alone: wl_display_connect(nullptr) finds the socket itself, from the
// same variable and with the same default.
std::string display_name() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0' ? name : "wayland-0";
}

}  // namespace

// An output and what its events have told so far. Its address is the listeners' data, so it must
// not move while they are attached. There is no destructor to free the proxies: whoever removes an
// element calls release() first.
struct WaylandConnection::Output {
    // The registry's number for this output, by which global_remove finds it again.
    std::uint32_t global = 0;
    // The version bound, not the one offered; release() chooses its request by it.
    std::uint32_t version = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg_output = nullptr;
    std::string name;
    int logical_x = 0;
    int logical_y = 0;
    int logical_width = 0;
    int logical_height = 0;
    int mode_width = 0;
    int mode_height = 0;
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;

    // The xdg_output goes first because it was made from the wl_output. It is null when the output
    // was never passed to describe().
    void release() {
        if (xdg_output != nullptr) {
            zxdg_output_v1_destroy(xdg_output);
        }
        // The release request exists from version 3 on. An output bound at a lower version can
        // only have its proxy destroyed on this side.
        if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
            wl_output_release(output);
        } else {
            wl_output_destroy(output);
        }
    }

    // The facts arrive in separate events, so a listed output may be half known for a while.
    // monitors() and output() pass over it until the name and both sizes are there, which also
    // keeps zero sizes away from their callers.
    bool described() const {
        return !name.empty() && logical_width > 0 && logical_height > 0 && mode_width > 0 &&
               mode_height > 0;
    }

    // wl_output: the mode is the panel's, before the output's rotation.
    static void geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t, const char*, const char*,
                         std::int32_t transform) {
        static_cast<Output*>(data)->transform = transform;
    }
    static void mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                     std::int32_t height, std::int32_t) {
        // A compositor may announce modes that are not in use; taking those too would leave the
        // size of whichever came last.
        if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
            static_cast<Output*>(data)->mode_width = width;
            static_cast<Output*>(data)->mode_height = height;
        }
    }
    // The empty handlers must stay: libwayland aborts the program when an event arrives whose
    // listener entry is null.
    static void done(void*, wl_output*) {}
    static void scale(void*, wl_output*, std::int32_t) {}
    // Sent from version 4 of wl_output. xdg_name writes the same field, so an output bound at an
    // older version can still get its name through xdg-output.
    static void output_name(void* data, wl_output*, const char* name) {
        static_cast<Output*>(data)->name = name;
    }
    static void output_description(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener output_listener{geometry, mode,        done,
                                                        scale,    output_name, output_description};

    // xdg-output: where the output lies in the layout, and its name.
    static void logical_position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        static_cast<Output*>(data)->logical_x = x;
        static_cast<Output*>(data)->logical_y = y;
    }
    static void logical_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        static_cast<Output*>(data)->logical_width = width;
        static_cast<Output*>(data)->logical_height = height;
    }
    static void xdg_done(void*, zxdg_output_v1*) {}
    static void xdg_name(void* data, zxdg_output_v1*, const char* name) {
        static_cast<Output*>(data)->name = name;
    }
    static void xdg_description(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener xdg_output_listener{
        logical_position, logical_size, xdg_done, xdg_name, xdg_description};
};

namespace {

// `data` is the connection's seat_capabilities_ field itself, not the connection; each
// announcement replaces the whole bit set.
void seat_capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    *static_cast<std::uint32_t*>(data) = capabilities;
}
void seat_name(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener seat_listener{seat_capabilities, seat_name};

// `data` is the flag on round_trip's stack.
void sync_done(void* data, wl_callback*, std::uint32_t) {
    *static_cast<bool*>(data) = true;
}
constexpr wl_callback_listener sync_listener{sync_done};

constexpr wl_registry_listener registry_listener_of(
    void (*global)(void*, wl_registry*, std::uint32_t, const char*, std::uint32_t),
    void (*global_remove)(void*, wl_registry*, std::uint32_t)) {
    return wl_registry_listener{global, global_remove};
}

}  // namespace

WaylandConnection::WaylandConnection() {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        throw scan::Failure(
            "cannot connect to the Wayland compositor \"" + display_name() +
                "\": " + std::strerror(errno),
            "не удалось подключиться к композитору Wayland «" + display_name() + "»");
    }
    // Static because libwayland keeps the pointer to the listener instead of copying it, so the
    // table must outlive the registry.
    static constexpr wl_registry_listener listener = registry_listener_of(global, global_remove);
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // A constructor that throws does not get its destructor run, so what was bound until then is
    // released here.
    try {
        round_trip();
        // This can be judged only after a full round trip, as the compositor may announce its
        // globals in any order.
        if (xdg_outputs_ == nullptr) {
            throw scan::Failure(
                "the Wayland compositor does not tell where its outputs are (it offers no "
                "zxdg_output_manager_v1)",
                "композитор Wayland не сообщает, где находятся его мониторы (нет "
                "zxdg_output_manager_v1)");
        }
        for (Output& output : outputs_) {
            describe(output);
        }
        // The outputs were bound while the first round trip was taking events, so their own events
        // need a second one to be sure to have arrived.
        round_trip();
    } catch (...) {
        close();
        throw;
    }
}

WaylandConnection::~WaylandConnection() {
    close();
}

// Runs from the destructor and from a constructor that failed halfway, hence the null check on
// each member. Every proxy must go before wl_display_disconnect, which frees the display they
// belong to.
void WaylandConnection::close() {
    if (display_ == nullptr) {
        return;
    }
    for (Output& output : outputs_) {
        output.release();
    }
    outputs_.clear();
    if (xdg_outputs_ != nullptr) {
        zxdg_output_manager_v1_destroy(xdg_outputs_);
    }
    if (virtual_pointers_ != nullptr) {
        zwlr_virtual_pointer_manager_v1_destroy(virtual_pointers_);
    }
    if (screencopy_ != nullptr) {
        zwlr_screencopy_manager_v1_destroy(screencopy_);
    }
    if (seat_ != nullptr) {
        // The seat is bound at version 1, which has no release request, so just the proxy is
        // destroyed.
        wl_seat_destroy(seat_);
    }
    if (shm_ != nullptr) {
        wl_shm_destroy(shm_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    wl_display_disconnect(display_);
    display_ = nullptr;
}

// Called for each global at the start and again for those that appear later. Of every kind but
// outputs the first one is kept and further ones are ignored.
void WaylandConnection::global(void* data, wl_registry* registry, std::uint32_t name,
                               const char* interface, std::uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    const std::string_view kind(interface);
    if (kind == wl_output_interface.name) {
        Output& output = self->outputs_.emplace_back();
        output.global = name;
        // Asking for more than is offered is a protocol error, and a version above 4 could bring
        // events the listener has no entry for: an offer of 3 binds 3, an offer of 6 binds 4.
        output.version = std::min(version, 4u);
        output.output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, output.version));
        wl_output_add_listener(output.output, &Output::output_listener, &output);
        if (self->xdg_outputs_ != nullptr) {
            self->describe(output);
        }
    } else if (kind == zxdg_output_manager_v1_interface.name && self->xdg_outputs_ == nullptr) {
        self->xdg_outputs_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
    } else if (kind == zwlr_screencopy_manager_v1_interface.name && self->screencopy_ == nullptr) {
        // Kept because the version decides which event ends a frame's list of buffers.
        self->screencopy_version_ = std::min(version, 3u);
        self->screencopy_ = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_screencopy_manager_v1_interface, self->screencopy_version_));
    } else if (kind == zwlr_virtual_pointer_manager_v1_interface.name &&
               self->virtual_pointers_ == nullptr) {
        self->virtual_pointers_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (kind == wl_shm_interface.name && self->shm_ == nullptr) {
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (kind == wl_seat_interface.name && self->seat_ == nullptr) {
        self->seat_ =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(self->seat_, &seat_listener, &self->seat_capabilities_);
    }
}

// A number that belongs to no output changes nothing. For an output, the wl_output handed out by
// output() is destroyed here, so callers must not hold that pointer across a dispatch.
void WaylandConnection::global_remove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<WaylandConnection*>(data);
    const auto gone = std::find_if(self->outputs_.begin(), self->outputs_.end(),
                                   [name](const Output& output) { return output.global == name; });
    if (gone != self->outputs_.end()) {
        gone->release();
        self->outputs_.erase(gone);
    }
}

// Sends the request and returns; position, size and name come with events taken later.
// xdg_outputs_ must not be null.
void WaylandConnection::describe(Output& output) {
    output.xdg_output = zxdg_output_manager_v1_get_xdg_output(xdg_outputs_, output.output);
    zxdg_output_v1_add_listener(output.xdg_output, &Output::xdg_output_listener, &output);
}

void WaylandConnection::fail(const std::string& what) const {
    const int error = wl_display_get_error(display_);
    std::string reason = error != 0 ? std::strerror(error) : "unknown error";
    // EPROTO means that the compositor itself rejected a request; libwayland then holds the error
    // code and the interface it concerns, which say more than the errno text. The interface can be
    // null.
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        reason = "the compositor reported error " + std::to_string(code) + " on " +
                 (interface != nullptr ? interface->name : "an object");
    }
    throw scan::Failure(what + ": the Wayland connection failed (" + reason + ")",
                        "соединение с композитором Wayland прервалось");
}

void WaylandConnection::dispatch_until(const std::function<bool()>& done,
                                       std::chrono::milliseconds timeout, const std::string& what) {
    // Returns in the `done` case alone; both others throw, so after a normal return the condition
    // held.
    switch (dispatch_wayland_until(display_, done, timeout)) {
        case WaylandWait::done:
            return;
        case WaylandWait::timed_out:
            throw scan::Failure(
                what + ": the Wayland compositor did not answer within " +
                    std::to_string(timeout.count()) + " ms",
                "композитор Wayland не ответил за " + std::to_string(timeout.count()) + " мс");
        case WaylandWait::failed:
            fail(what);
    }
}

// The compositor handles requests in order, so its answer to the sync follows the events that
// earlier requests caused. The callback points at `answered` on this stack and is therefore
// destroyed on the throwing path too; a late answer would otherwise write into a dead frame.
void WaylandConnection::round_trip() {
    bool answered = false;
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &sync_listener, &answered);
    try {
        dispatch_until([&] { return answered; }, answer_time, "waiting for the compositor");
    } catch (...) {
        wl_callback_destroy(callback);
        throw;
    }
    wl_callback_destroy(callback);
}

std::vector<MonitorLayout> WaylandConnection::monitors() const {
    std::vector<MonitorLayout> monitors;
    for (const Output& output : outputs_) {
        if (!output.described()) {
            continue;
        }
        // A rotated panel shows its mode on its side.
        const bool sideways = (output.transform & 1) != 0;
        // The odd transforms are the quarter turns, plain (1, 3) and flipped (5, 7). A 1920x1080
        // mode with transform 1 is reported as 1080x1920, matching the logical size, which already
        // includes the rotation.
        monitors.push_back(MonitorLayout{output.name, output.logical_x, output.logical_y,
                                         output.logical_width, output.logical_height,
                                         sideways ? output.mode_height : output.mode_width,
                                         sideways ? output.mode_width : output.mode_height});
    }
    return monitors;
}

// The pointer stays the connection's property and lasts until the output goes away. An output not
// yet described gives null, as an unknown name does.
wl_output* WaylandConnection::output(const std::string& name) const {
    const auto found = std::find_if(outputs_.begin(), outputs_.end(), [&](const Output& output) {
        return output.described() && output.name == name;
    });
    return found != outputs_.end() ? found->output : nullptr;
}

}  // namespace platform
