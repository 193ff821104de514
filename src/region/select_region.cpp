#include "region/select_region.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "commands.h"
#include "control_window.h"
#include "platform/desktop.h"
#include "region/selection_overlay.h"

namespace {

constexpr int hide_delay_ms = 300;

}  // namespace

void select_region(ControlWindow& window) {
    if (window.state().running) {
        stop_program(window);
    }
    window.hide();
    // The window needs a moment to leave the screen before the overlay (and, without
    // translucency, the picture beneath it) is made. A timer keeps the UI thread free.
    auto* selection = new RegionSelection(window);
    QTimer::singleShot(hide_delay_ms, selection, [selection, &window] {
        // Nothing may escape into the event loop from here. Without translucency and without
        // a picture of the screen the overlay would be plain black: the selection is called
        // off instead, and the window comes back.
        try {
            std::optional<QImage> frozen;
            if (!window.desktop().shows_translucent_windows()) {
                frozen = window.desktop().freeze_screen();
            }
            selection->open(std::move(frozen));
        } catch (const std::exception& error) {
            window.console().write_error(
                std::string("glimmertap: cannot show the screen to select a region on: ") +
                error.what());
            selection->cancel();
        }
    });
}

RegionSelection::RegionSelection(ControlWindow& window) : QObject(&window), window_(&window) {
    setObjectName("region_selection");
}

RegionSelection::~RegionSelection() {
    close_overlays();
}

void RegionSelection::open(std::optional<QImage> frozen) {
    frozen_ = std::move(frozen);
    anchor_ = QPoint(0, 0);
    rectangle_.reset();
    // One overlay per monitor: together they cover the whole desktop, and each converts
    // its pointer positions with its own monitor's scale.
    for (QScreen* screen : QGuiApplication::screens()) {
        auto* overlay =
            new SelectionOverlay(*this, window_->desktop(), *screen, frozen_.has_value());
        overlays_.emplace_back(overlay);
        overlay->show();
    }
    if (!overlays_.empty()) {
        overlays_.front()->activateWindow();
        overlays_.front()->setFocus();
    }
}

void RegionSelection::mouse_down(QPoint at) {
    anchor_ = at;
    rectangle_ = QRect(anchor_, anchor_);
    repaint();
}

void RegionSelection::mouse_move(QPoint at) {
    if (rectangle_) {
        rectangle_ = QRect(anchor_, at);
        repaint();
    }
}

void RegionSelection::mouse_up(QPoint at) {
    const int x1 = std::min(anchor_.x(), at.x());
    const int y1 = std::min(anchor_.y(), at.y());
    const int width = std::max(anchor_.x(), at.x()) - x1;
    const int height = std::max(anchor_.y(), at.y()) - y1;
    if (width >= smallest_region && height >= smallest_region && window_) {
        window_->state().set_search_region(scan::Region{x1, y1, width, height});
        set_label(window_->region_label,
                  QString("Область: X=%1 Y=%2 W=%3 H=%4").arg(x1).arg(y1).arg(width).arg(height),
                  green_colour);
    }
    cancel();
}

void RegionSelection::cancel() {
    close_overlays();
    if (window_) {
        window_->show();
    }
    deleteLater();
}

void RegionSelection::close_overlays() {
    for (auto& overlay : overlays_) {
        if (overlay) {
            overlay->hide();
            overlay->deleteLater();
        }
    }
    overlays_.clear();
}

void RegionSelection::repaint() {
    for (auto& overlay : overlays_) {
        if (overlay) {
            overlay->update();
        }
    }
}
