#include "ui_queue.h"

#include <QMetaObject>
#include <QObject>

UiQueue::UiQueue(QObject* receiver) : receiver_(receiver) {}

void UiQueue::post_to_ui(std::function<void()> closure) {
    // The lock keeps the receiver from being closed and destroyed while the event is queued.
    const std::lock_guard lock(mutex_);
    if (receiver_ != nullptr) {
        QMetaObject::invokeMethod(receiver_, std::move(closure), Qt::QueuedConnection);
    }
}

void UiQueue::close() {
    const std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}
