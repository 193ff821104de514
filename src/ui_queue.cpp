/*
 * Carries closures from other threads to the UI thread. post_to_ui queues one and posts an event
 * to the Waker, whose handler drains the queue through run_pending; mutex_ guards both pending_
 * and receiver_.
 */
#include "ui_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

// Lives on the UI thread as a child of the queue's owner; each wake-up runs the queue.
class Waker : public QObject {
  public:
    Waker(QObject* owner, std::shared_ptr<UiQueue> queue)
        : QObject(owner), queue_(std::move(queue)) {}

    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            queue_->run_pending();
            return true;
        }
        return QObject::event(event);
    }

  private:
    std::shared_ptr<UiQueue> queue_;
};

}  // namespace

std::shared_ptr<UiQueue> UiQueue::attach_to(QObject* owner) {
    auto queue = std::make_shared<UiQueue>();
    queue->receiver_ = new Waker(owner, queue);
    return queue;
}

void UiQueue::post_to_ui(std::function<void()> closure) {
    const std::lock_guard lock(mutex_);
    if (receiver_ == nullptr) {
        return;
    }
    pending_.push_back(std::move(closure));
    // A wake-up is sent just for the post that fills an empty queue; run_pending drains the rest,
    // so three quick posts can share one event.
    if (pending_.size() == 1) {
        // Under the lock, the receiver cannot be closed and destroyed meanwhile.
        QCoreApplication::postEvent(receiver_, new QEvent(QEvent::User));
    }
}

void UiQueue::close() {
    // Declared before the lock, so the dropped closures are destroyed after the unlock and their
    // destructors may use the queue.
    std::deque<std::function<void()>> dropped;
    const std::lock_guard lock(mutex_);
    receiver_ = nullptr;
    dropped.swap(pending_);
}

void UiQueue::run_pending() {
    for (;;) {
        std::function<void()> closure;
        {
            const std::lock_guard lock(mutex_);
            if (pending_.empty() || receiver_ == nullptr) {
                return;
            }
            closure = std::move(pending_.front());
            pending_.pop_front();
        }
        // Runs unlocked, so a closure can post or close without deadlock.
        closure();
    }
}
