#pragma once

#include <mutex>
#include <set>
#include <string>

// The engine ends its process when its language data is damaged (an assertion inside it,
// while it loads the data), which must not be this program's process. Before the engine is
// loaded here, a copy of the program loads the same data in a process of its own
// (glimmertap --check-language-data FOLDER); only data that loaded there is loaded here.
class LanguageDataCheck {
  public:
    // `program`: this program's executable.
    explicit LanguageDataCheck(std::string program) : program_(std::move(program)) {}

    // Returns once the data in `data_path` (empty: the engine's own default) has loaded in
    // the checking process, or did so before; throws scan::Failure, with the reason, when it
    // did not. A failed check is made again at the next call: the user may have mended the
    // data meanwhile. Any thread.
    void require_sound_data(const std::string& data_path);

  private:
    const std::string program_;
    std::mutex mutex_;
    std::set<std::string> sound_;  // folders whose data loaded
};

// The checking process's side: loads the data and answers with the exit status (0: it loaded;
// 1: the engine refused it, and said why on standard error). A crash is the answer for
// damaged data.
int check_language_data_here(const std::string& data_path);
