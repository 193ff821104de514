#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scan/engine_location.h"
#include "scan/recogniser.h"

namespace scan {

// The program's one recognition engine, lent to one worker at a time. Loading takes a while
// and a loaded engine holds tens of megabytes: a worker started while an earlier one is
// still finishing its cycle waits for the engine instead of loading a second one, and a
// Start after a Stop finds it loaded.
class EngineShelf {
  public:
    // Checks the language data folder it is given before the engine is loaded from it.
    using CheckData = std::function<void(const std::string& data_path)>;

    // `data_path`: the language data folder; empty for the engine's own default.
    // `check_data`, when given, is called with the folder before each loading and throws
    // when the data must not be loaded in this process (see language_data_check.h).
    explicit EngineShelf(std::string data_path, CheckData check_data = {})
        : data_path_(std::move(data_path)), check_data_(std::move(check_data)) {}
    // The language data in the first of `places` that holds it, looked for each time the
    // engine is loaded (find_engine_data); with no places, the engine's own default.
    explicit EngineShelf(std::vector<EngineDataPlace> places, CheckData check_data = {})
        : data_places_(std::move(places)), check_data_(std::move(check_data)) {}

    // The engine while a worker holds it; it goes back to the shelf with the lease.
    class Lease {
      public:
        Lease(EngineShelf& shelf, std::unique_ptr<Recogniser> engine)
            : shelf_(&shelf), engine_(std::move(engine)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (shelf_ != nullptr && engine_) {
                shelf_->give_back(std::move(engine_));
            }
        }
        Recogniser& operator*() const { return *engine_; }

      private:
        EngineShelf* shelf_;
        std::unique_ptr<Recogniser> engine_;
    };

    // The engine, once no other worker holds it, loaded at the first call. Empty when
    // `still_wanted` turns false while waiting. Throws as Recogniser and find_engine_data do.
    std::optional<Lease> take(const std::function<bool()>& still_wanted);

    // Loads the engine now, on the calling thread, unless it is loaded or lent already, so
    // that the first Start finds it ready. A failure is left for the first worker to meet
    // and report.
    void preload();

  private:
    void give_back(std::unique_ptr<Recogniser> engine);

    const std::string data_path_;
    const std::vector<EngineDataPlace> data_places_;
    const CheckData check_data_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::unique_ptr<Recogniser> engine_;  // loaded and on the shelf
    bool lent_ = false;
};

}  // namespace scan
