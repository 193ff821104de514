/*
 * Keeps one portal session and hands out its SharedScreen, putting a new session in its place only
 * when session() finds the old one ended.
 */
#include "platform/portal/screen_sharing.h"

#include "platform/portal/portal_session.h"
#include "platform/portal/shared_screen.h"

namespace platform {

ScreenSharing::ScreenSharing(QDBusConnection bus) : bus_(std::move(bus)) {}

ScreenSharing::~ScreenSharing() = default;

std::shared_ptr<SharedScreen> ScreenSharing::session() {
    if (!session_ || session_->screen()->ended()) {
        session_ = PortalSession::begin(bus_);
    }
    return session_->screen();
}

// Unlike session(), this never begins a session, so calling it cannot bring up the desktop's
// dialog.
std::shared_ptr<SharedScreen> ScreenSharing::current() const {
    return session_ && !session_->screen()->ended() ? session_->screen() : nullptr;
}

void ScreenSharing::close() {
    if (session_) {
        session_->close_now();
    }
}

}  // namespace platform
