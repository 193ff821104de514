/*
 * Acts as a mouse for tests through a virtual pointer on a Wayland connection of its own. Setting
 * up goes in stages with a round trip after each, because each stage needs the answers to the one
 * before: the globals, then the outputs' places and the seat's abilities, then the pointer itself.
 * Listeners write what arrives into the connection's state, from which moves compute their
 * positions. Moves, presses and releases each send a request and a frame, wait until the
 * compositor has handled them, and then run the caller's `wait`.
 */
#include "wayland_pointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <stdexcept>
#include <string>
#include <thread>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace testing_support {

namespace {

// Positions go to the compositor as fractions of the layout with this many steps a
// logical pixel: the precision of the positions clients receive (wl_fixed_t).
constexpr double steps_per_pixel = 256;

// How long clients already running get to take the pointer that a seat without one gains
// with ours. Without it, the first press reaches a client before the client has asked
// for its wl_pointer, and is lost: about half the time at once, never after 10 ms.
constexpr auto settle_time = std::chrono::milliseconds(100);

// The cast keeps the low 32 bits, so the value wraps after about 49.7 days. Only differences
// between timestamps carry meaning.
std::uint32_t now_ms() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// The registry and seat listeners hold a raw pointer to this object, so it must not move while
// connected. WaylandPointer keeps it on the heap for that.
struct WaylandPointer::Connection {
    struct Output {
        wl_output* output = nullptr;
        zxdg_output_v1* xdg_output = nullptr;
        QRectF logical;
    };

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zxdg_output_manager_v1* output_manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    std::uint32_t seat_capabilities = 0;
    std::list<Output> outputs;  // stable addresses: each is its listener's data

    Connection() {
        display = wl_display_connect(nullptr);
        if (display == nullptr) {
            const char* name = std::getenv("WAYLAND_DISPLAY");
            throw std::runtime_error("cannot connect to the Wayland display \"" +
                                     std::string(name != nullptr ? name : "") + "\"");
        }
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &registry_listener, this);
        // The registry announces its globals during this round trip, so the checks below can tell
        // what the compositor offers.
        round_trip();
        if (manager == nullptr) {
            throw std::runtime_error("the compositor offers no zwlr_virtual_pointer_manager_v1");
        }
        if (output_manager == nullptr) {
            throw std::runtime_error("the compositor offers no zxdg_output_manager_v1");
        }
        // Left until now because a compositor may announce an output before the output manager
        // that is needed to watch it.
        for (Output& o : outputs) {
            watch(o);
        }
        round_trip();
        // Read before our pointer exists, since creating it adds this very capability to the seat.
        // Capabilities of 3 (pointer and keyboard) give true, 2 (keyboard alone) false.
        had_pointer = (seat_capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
        pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
        round_trip();
    }

    // Whether the seat had a pointer before ours.
    bool had_pointer = false;

    ~Connection() {
        // What was made from a manager is destroyed before the manager, and everything before the
        // display.
        if (pointer != nullptr) {
            zwlr_virtual_pointer_v1_destroy(pointer);
        }
        for (Output& o : outputs) {
            if (o.xdg_output != nullptr) {
                zxdg_output_v1_destroy(o.xdg_output);
            }
            wl_output_destroy(o.output);
        }
        if (output_manager != nullptr) {
            zxdg_output_manager_v1_destroy(output_manager);
        }
        if (manager != nullptr) {
            zwlr_virtual_pointer_manager_v1_destroy(manager);
        }
        if (seat != nullptr) {
            wl_seat_destroy(seat);
        }
        wl_registry_destroy(registry);
        // Delivers the destroy requests before the connection closes. The plain call is used
        // because round_trip could throw, which a destructor must not do.
        wl_display_roundtrip(display);
        wl_display_disconnect(display);
    }

    // Waits until the compositor has handled every request so far, and takes its events.
    void round_trip() {
        if (wl_display_roundtrip(display) < 0) {
            throw std::runtime_error(std::string("the Wayland connection failed: ") +
                                     std::strerror(wl_display_get_error(display)));
        }
    }

    void watch(Output& o) {
        o.xdg_output = zxdg_output_manager_v1_get_xdg_output(output_manager, o.output);
        zxdg_output_v1_add_listener(o.xdg_output, &xdg_output_listener, &o);
    }

    QRectF layout() const {
        // Uniting with a null rectangle yields the other one, so the empty start does not pull the
        // origin into the box. Outputs of 1920x1080 at (0, 0) and 1280x720 at (1920, 0) give
        // 3200x1080.
        QRectF box;
        for (const Output& o : outputs) {
            box = box.united(o.logical);
        }
        return box;
    }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* self = static_cast<Connection*>(data);
        const std::string_view kind(interface);
        if (kind == wl_seat_interface.name && self->seat == nullptr) {
            self->seat =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            wl_seat_add_listener(self->seat, &seat_listener, self);
        } else if (kind == zwlr_virtual_pointer_manager_v1_interface.name) {
            self->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        } else if (kind == zxdg_output_manager_v1_interface.name) {
            // A client may not bind a higher version than the one offered, and the listener below
            // handles events up to version 2: an offer of 1 binds 1, an offer of 3 binds 2.
            self->output_manager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
                registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
        } else if (kind == wl_output_interface.name) {
            Output& o = self->outputs.emplace_back();
            o.output =
                static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
            // An output that turns up after setup is watched at once. During setup the pointer is
            // still null, which leaves the output to the constructor's loop and keeps it from
            // being watched twice.
            if (self->output_manager != nullptr && self->pointer != nullptr) {
                self->watch(o);
            }
        }
    }
    static void global_remove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener registry_listener{global, global_remove};

    static void capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
        static_cast<Connection*>(data)->seat_capabilities = capabilities;
    }
    static void seat_name(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seat_listener{capabilities, seat_name};

    static void logical_position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        // Moving the corner keeps the size, and logical_size keeps the corner, so the two events
        // may come in either order.
        static_cast<Output*>(data)->logical.moveTopLeft(QPointF(x, y));
    }
    static void logical_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        static_cast<Output*>(data)->logical.setSize(QSizeF(width, height));
    }
    // libwayland aborts when an event meets a null handler, so events that are of no interest get
    // an empty function.
    static void done(void*, zxdg_output_v1*) {}
    static void name(void*, zxdg_output_v1*, const char*) {}
    static void description(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener xdg_output_listener{logical_position, logical_size,
                                                                 done, name, description};
};

WaylandPointer::WaylandPointer(std::function<void()> wait)
    : connection_(std::make_unique<Connection>()), wait_(std::move(wait)) {
    // A seat that already had a pointer gains nothing new from ours, so the pause is skipped.
    if (!connection_->had_pointer) {
        std::this_thread::sleep_for(settle_time);
        // `wait` must hold a callable: an empty std::function throws here and after each action.
        wait_();
        connection_->round_trip();
    }
}

// Defaulted here, where Connection is a complete type that unique_ptr can delete.
WaylandPointer::~WaylandPointer() = default;

QRectF WaylandPointer::layout() const {
    return connection_->layout();
}

void WaylandPointer::move(QPointF to) {
    const QRectF box = connection_->layout();
    // Without an area there is no extent to express a position as a fraction of.
    if (box.isEmpty()) {
        throw std::runtime_error("the compositor has no outputs");
    }
    const auto extent = [](double length) {
        return static_cast<std::uint32_t>(std::lround(length * steps_per_pixel));
    };
    // A point left of or above the box is held at 0, since a negative number cast to unsigned
    // would become a huge offset.
    const auto offset = [](double length) {
        return static_cast<std::uint32_t>(std::lround(std::max(0.0, length) * steps_per_pixel));
    };
    // The position is sent as offset over extent. In a box 3200 wide starting at 0, x = 1600.5
    // goes out as 409728 of 819200, which keeps the half pixel.
    zwlr_virtual_pointer_v1_motion_absolute(connection_->pointer, now_ms(),
                                            offset(to.x() - box.x()), offset(to.y() - box.y()),
                                            extent(box.width()), extent(box.height()));
    // The frame marks the events before it as one complete group for the compositor to act on.
    zwlr_virtual_pointer_v1_frame(connection_->pointer);
    connection_->round_trip();
    wait_();
}

// Presses wherever the last move left the pointer, and the button stays down until release is
// called.
void WaylandPointer::press() {
    zwlr_virtual_pointer_v1_button(connection_->pointer, now_ms(), BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(connection_->pointer);
    connection_->round_trip();
    wait_();
}

void WaylandPointer::release() {
    zwlr_virtual_pointer_v1_button(connection_->pointer, now_ms(), BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(connection_->pointer);
    connection_->round_trip();
    wait_();
}

void WaylandPointer::click(QPointF at) {
    move(at);
    press();
    release();
}

void WaylandPointer::drag(QPointF from, QPointF to) {
    move(from);
    press();
    constexpr int steps = 4;
    // Even steps with the button held give clients a movement to follow, not a single jump. From
    // (0, 0) to (100, 40) the pointer visits (25, 10), (50, 20), (75, 30) and then the target,
    // where release lets go.
    for (int i = 1; i <= steps; ++i) {
        move(from + (to - from) * i / steps);
    }
    release();
}

}  // namespace testing_support
