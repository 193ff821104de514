/*
 * Reads a part of the screen by blitting it with GDI into a small memory bitmap, one band of rows
 * after another, and converting each band into the image's rows. screen_area() has to run before
 * capture_area(): it stores the virtual screen that later areas are measured against, and a
 * capture throws ScreenChanged when the monitors no longer match it. The GDI objects sit in small
 * owners whose destructors also release them when a step throws.
 */
#include "platform/windows/windows_capture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include <windows.h>

#include "scan/failure.h"

namespace platform {
namespace {

// About as much as the X11 capture's shared segment: the screen is copied in bands so
// that no second screen-sized copy is ever held.
constexpr std::size_t band_bytes = 1 << 20;

std::string error_text(DWORD error) {
    return "error " + std::to_string(error);
}

[[noreturn]] void fail(const std::string& what) {
    const std::string error = error_text(GetLastError());
    throw scan::Failure(
        "cannot copy the screen: " + what + " (" + error +
            "); Windows lets no program read the screen while a secure desktop is shown "
            "(the lock screen, a prompt for an administrator's consent)",
        "не удаётся прочитать экран: " + what + " (" + error +
            "); пока показан защищённый рабочий стол (экран блокировки, запрос прав "
            "администратора), Windows не даёт программам читать экран");
}

struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ~ScreenDc() {
        if (dc != nullptr) {
            ReleaseDC(nullptr, dc);
        }
    }
};

struct MemoryDc {
    HDC dc;
    explicit MemoryDc(HDC screen) : dc(CreateCompatibleDC(screen)) {}
    ~MemoryDc() {
        if (dc != nullptr) {
            DeleteDC(dc);
        }
    }
};

// Owns the band's bitmap. `bits` points into memory that belongs to the bitmap and goes with it,
// so it is not freed on its own.
struct Bitmap {
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    ~Bitmap() {
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
    }
};

}  // namespace

// Both strides count 32-bit pixels, not bytes, and the image's width decides how many pixels of a
// source row are taken. The caller keeps first_row + rows within the image's height.
void copy_gdi_rows(const void* gdi_pixels, int stride, Pix* image, int first_row, int rows) {
    const int width = static_cast<int>(pixGetWidth(image));
    const int wpl = pixGetWpl(image);
    const auto* in = static_cast<const std::uint32_t*>(gdi_pixels);
    std::uint32_t* out = pixGetData(image) + static_cast<std::ptrdiff_t>(first_row) * wpl;
    for (int y = 0; y < rows; ++y) {
        const std::uint32_t* from = in + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint32_t* to = out + static_cast<std::ptrdiff_t>(y) * wpl;
        for (int x = 0; x < width; ++x) {
            // 0x..RRGGBB in the low 24 bits, as on the X server's common visual.
            to[x] = scan::pixel_from_rgb24(from[x] & 0xffffffu);
        }
    }
}

// The area returned starts at (0, 0) even where Windows gives a negative origin; the origin stays
// in screen_ for capture_area() to add back.
scan::Region WindowsCapture::screen_area() {
    screen_ = virtual_screen();
    if (screen_.width <= 0 || screen_.height <= 0) {
        fail("Windows tells no size of the screen");
    }
    return scan::Region{0, 0, screen_.width, screen_.height};
}

scan::Image WindowsCapture::capture_area(const scan::Region& area) {
    // The grid is the virtual screen as screen_area() found it; a monitor added, removed or
    // moved since has moved the grid.
    const VirtualScreen now = virtual_screen();
    // An area that passes an edge of the grid is refused, not clipped: 40 columns from x = 1900
    // end at 1940, beyond a screen 1920 wide.
    if (now != screen_ || area.x < 0 || area.y < 0 || area.x + area.width > screen_.width ||
        area.y + area.height > screen_.height) {
        auto text = [](int x, int y, int width, int height) {
            return std::to_string(width) + "x" + std::to_string(height) + " at " +
                   std::to_string(x) + ", " + std::to_string(y);
        };
        throw ScreenChanged("the monitors changed while the screen was being read: " +
                            text(area.x, area.y, area.width, area.height) +
                            " was to be read from a screen of " +
                            text(screen_.x, screen_.y, screen_.width, screen_.height) +
                            ", which is now " + text(now.x, now.y, now.width, now.height));
    }
    scan::Image image = scan::make_image_for_overwrite(area.width, area.height);
    const ScreenDc screen;
    if (screen.dc == nullptr) {
        fail("no device context for the screen");
    }
    const MemoryDc memory(screen.dc);
    // As many whole rows as fit in the band: at 1920 pixels a row takes 7680 bytes, so 1048576 /
    // 7680 gives 136 rows, and a height of 1080 takes seven full bands and one of 128. The clamp
    // keeps one row for a line longer than the band and no more rows than the area has. The width
    // is a divisor, so the area must not be empty.
    const int band_rows = std::clamp(
        static_cast<int>(band_bytes / (static_cast<std::size_t>(area.width) * 4)), 1, area.height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = area.width;
    info.bmiHeader.biHeight = -band_rows;  // rows from the top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    Bitmap band;
    band.bitmap = CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &band.bits, nullptr, 0);
    if (memory.dc == nullptr || band.bitmap == nullptr) {
        fail("no memory to copy it into");
    }
    const HGDIOBJ previous = SelectObject(memory.dc, band.bitmap);
    // BitBlt takes Windows' coordinates: with a monitor starting at x = -1920, grid column 0 is
    // read from -1920.
    const scan::ScreenPoint origin = screen_.to_windows({area.x, area.y});
    for (int top = 0; top < area.height; top += band_rows) {
        const int rows = std::min(band_rows, area.height - top);
        if (BitBlt(memory.dc, 0, 0, area.width, rows, screen.dc, origin.x, origin.y + top,
                   SRCCOPY | CAPTUREBLT) == 0) {
            // The band is destroyed before the memory context, being declared after it, and GDI
            // does not delete a bitmap that is still selected, so the earlier one goes back first.
            SelectObject(memory.dc, previous);
            fail("copying its pixels failed");
        }
        // GDI may queue its calls; the blit has to be finished before the bitmap's memory is read
        // directly.
        GdiFlush();
        copy_gdi_rows(band.bits, area.width, image.get(), top, rows);
    }
    SelectObject(memory.dc, previous);
    return image;
}

}  // namespace platform
