#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scan/failure.h"

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_registry;

namespace platform {

class SharedScreen;

// The screen cast streams of a portal session, read from the PipeWire remote that the
// portal opened for it: a thread loop of their own, one stream per monitor, and every frame
// that brings pixels handed to the shared screen (a still screen sends no new frames: the
// last one stands). Made and destroyed on the UI thread.
class PipeWireStreams {
  public:
    // Called on PipeWire's thread when a stream can send no more: its node left the remote
    // (the desktop stopped sharing), it failed, or PipeWire went away. In a user's words.
    using Ended = std::function<void(const scan::Failure& reason)>;

    // Takes `fd`, the remote's socket. Connects stream i to `nodes[i]` and hands its
    // frames to `screen` as stream i. Throws scan::Failure when PipeWire cannot be used.
    PipeWireStreams(int fd, const std::vector<std::uint32_t>& nodes,
                    std::shared_ptr<SharedScreen> screen, Ended ended);
    ~PipeWireStreams();
    PipeWireStreams(const PipeWireStreams&) = delete;
    PipeWireStreams& operator=(const PipeWireStreams&) = delete;

    struct Stream;
    struct Remote;

  private:
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    std::unique_ptr<Remote> remote_;
    std::vector<std::unique_ptr<Stream>> streams_;
};

}  // namespace platform
