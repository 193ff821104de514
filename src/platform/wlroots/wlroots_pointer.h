#pragma once

#include "platform/pointer.h"

struct zwlr_virtual_pointer_v1;

namespace platform {

class WaylandConnection;

// Clicks through a virtual pointer of the compositor (zwlr_virtual_pointer_v1): one
// device for the pointer's whole life, moved to a grid point's place in the layout.
class WlrootsPointer : public Pointer {
  public:
    // `connection` must outlive the pointer. Throws std::runtime_error when the
    // compositor offers no virtual pointer.
    explicit WlrootsPointer(WaylandConnection& connection);
    ~WlrootsPointer() override;
    WlrootsPointer(const WlrootsPointer&) = delete;
    WlrootsPointer& operator=(const WlrootsPointer&) = delete;

    void click_at(int x, int y) override;

    // Positions go to the compositor as fractions of the layout, with this many steps a
    // logical unit: finer than the screen's pixels at any scale, as fine as the positions
    // clients receive (wl_fixed_t).
    static constexpr double steps_per_unit = 256;

  private:
    WaylandConnection& connection_;
    zwlr_virtual_pointer_v1* device_ = nullptr;
};

}  // namespace platform
