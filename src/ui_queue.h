#pragma once

#include <functional>
#include <mutex>

class QObject;

// post_to_ui: queues closures onto the UI thread, to run there in the order posted. Any
// thread may post. Once closed (the window is going away), posts are dropped.
class UiQueue {
  public:
    // `receiver` lives on the UI thread; its destruction drops what is still queued.
    explicit UiQueue(QObject* receiver);

    // The closure must carry its values by copy: it runs later, on another thread.
    void post_to_ui(std::function<void()> closure);

    // UI thread only: later posts are dropped.
    void close();

  private:
    std::mutex mutex_;
    QObject* receiver_;
};
