#include "region/select_region.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "platform/desktop.h"
#include "region/selection_overlay.h"
#include "scan_controller.h"

namespace {

constexpr int hide_delay_ms = 300;

}  // namespace

void select_region(ScanController& controller, QWidget& root) {
    if (controller.running()) {
        controller.stop_program();
    }
    root.hide();
    // The window needs a moment to leave the screen before the overlay (and, without
    // translucency, the picture beneath it) is made. A timer keeps the UI thread free.
    auto* selection = new RegionSelection(controller, root);
    QTimer::singleShot(hide_delay_ms, selection, [selection, &controller] {
        // Nothing may escape into the event loop from here. Without translucency and without
        // a picture of the screen the overlay would be plain black: the selection is called
        // off instead, and the window comes back.
        try {
            std::optional<QImage> frozen;
            if (!controller.desktop().shows_translucent_windows()) {
                frozen = controller.desktop().freeze_screen();
            }
            selection->open(std::move(frozen));
        } catch (const std::exception& error) {
            controller.console().write_error(
                std::string("glimmertap: cannot show the screen to select a region on: ") +
                error.what());
            selection->cancel();
        }
    });
}

RegionSelection::RegionSelection(ScanController& controller, QWidget& root)
    : QObject(&root), controller_(controller), root_(&root) {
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
            new SelectionOverlay(*this, controller_.desktop(), *screen, frozen_.has_value());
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
    if (width >= smallest_region && height >= smallest_region) {
        controller_.set_region(scan::Region{x1, y1, width, height});
    }
    cancel();
}

void RegionSelection::cancel() {
    close_overlays();
    if (root_) {
        root_->show();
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
