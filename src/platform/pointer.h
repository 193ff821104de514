#pragma once

namespace platform {

// Synthetic pointer input. One implementation per platform.
class Pointer {
  public:
    virtual ~Pointer() = default;
    // Moves the pointer to the screen point and clicks the primary button once; the click
    // has happened when this returns. Throws on failure.
    virtual void click_at(int x, int y) = 0;
};

}  // namespace platform
