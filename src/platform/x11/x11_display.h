#pragma once

#include <string>

struct _XDisplay;

namespace platform {

// A connection to the X server, owned by one thread. Each worker opens its own: Xlib
// connections are not shared between threads here. When the connection breaks (the server
// went away), Xlib's default is to end the process from whichever thread noticed; here the
// connection is only marked lost, and the requests that follow fail with that reason.
class X11Display {
  public:
    // Opens $DISPLAY. Throws std::runtime_error with the reason when that fails.
    X11Display();
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    _XDisplay* get() const { return display_; }

  private:
    _XDisplay* display_;
};

// Catches the X protocol errors that requests made on this thread raise while it lives,
// instead of Xlib's default of ending the process.
class X11ErrorTrap {
  public:
    explicit X11ErrorTrap(_XDisplay* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits until the server has handled every request so far; returns the text of the
    // first error they raised (or that the connection broke), or an empty string.
    std::string sync();
    // The X error code of that first error (BadMatch, ...), or 0; valid after sync().
    int error_code() const;

  private:
    _XDisplay* display_;
    X11ErrorTrap* outer_;
};

}  // namespace platform
