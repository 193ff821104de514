#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// post_to_ui: queues closures onto the UI thread, to run there in the order posted. Any
// thread may post. Once closed (the window is going away), posts are dropped.
//
// The closures wait in this queue, under its own lock, and the UI thread takes them from
// it; only a bare wake-up event goes through the toolkit. So the hand-over of everything
// a closure carries is a plain mutex hand-over, visible to the thread sanitizer.
class UiQueue {
  public:
    // A queue whose closures run on `owner`'s thread while `owner` lives.
    static std::shared_ptr<UiQueue> attach_to(QObject* owner);

    // The closure must carry its values by copy: it runs later, on another thread.
    void post_to_ui(std::function<void()> closure);

    // UI thread only: later posts are dropped, and so is what is still queued.
    void close();

    // UI thread only: runs what is queued, in order.
    void run_pending();

  private:
    std::mutex mutex_;
    QObject* receiver_ = nullptr;  // wakes the UI thread; null once closed
    std::deque<std::function<void()>> pending_;
};
