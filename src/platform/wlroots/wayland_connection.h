#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "platform/monitor_grid.h"

struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct zwlr_screencopy_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace platform {

// A connection to the Wayland compositor ($WAYLAND_DISPLAY), owned by one thread, with the
// globals this program uses bound and the outputs described: where each lies in the
// layout (xdg-output, logical units) and how many pixels it has (wl_output's mode).
// Outputs that come and go are followed each time the connection takes its events.
class WaylandConnection {
  public:
    // Connects and learns the outputs. Throws std::runtime_error when there is no
    // compositor to connect to, or it does not tell where its outputs are (xdg-output).
    WaylandConnection();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    // Null where the compositor does not offer them.
    wl_shm* shm() const { return shm_; }
    wl_seat* seat() const { return seat_; }
    zwlr_screencopy_manager_v1* screencopy() const { return screencopy_; }
    std::uint32_t screencopy_version() const { return screencopy_version_; }
    zwlr_virtual_pointer_manager_v1* virtual_pointers() const { return virtual_pointers_; }
    // The seat's wl_seat capabilities as last announced.
    std::uint32_t seat_capabilities() const { return seat_capabilities_; }

    // Waits until the compositor has handled every request so far, taking its events on
    // the way. Throws when the connection fails or the compositor does not answer.
    void round_trip();
    // Takes events until `done` holds. Throws, naming `what`, after `timeout` or when the
    // connection fails.
    void dispatch_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                        const std::string& what);

    // The outputs described in full, in the order the compositor announced them.
    std::vector<MonitorLayout> monitors() const;
    // The output of that name, or null.
    wl_output* output(const std::string& name) const;

  private:
    struct Output;

    void describe(Output& output);
    void close();
    [[noreturn]] void fail(const std::string& what) const;

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void global_remove(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::uint32_t seat_capabilities_ = 0;
    zwlr_screencopy_manager_v1* screencopy_ = nullptr;
    std::uint32_t screencopy_version_ = 0;
    zwlr_virtual_pointer_manager_v1* virtual_pointers_ = nullptr;
    zxdg_output_manager_v1* xdg_outputs_ = nullptr;
    std::list<Output> outputs_;  // stable addresses: each is its listeners' data
};

}  // namespace platform
