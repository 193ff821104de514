#pragma once

#include <future>
#include <mutex>
#include <string>

// The engine ends its process when its language data is damaged (an assertion inside it,
// while it loads the data), which must not be this program's process. Before the engine is
// loaded here, a copy of the program loads the same data in a process of its own
// (glimmertap --check-language-data FOLDER); only data that loaded there is loaded here.
class LanguageDataCheck {
  public:
    // Starts checking at once, in the background, so that the first Start rarely waits.
    // `program`: this program's executable. `data_path`: the engine's data folder, empty for
    // its own default.
    LanguageDataCheck(std::string program, std::string data_path);

    // Returns once the data has loaded in the checking process; throws scan::Failure, with
    // the reason, when it did not. A failed check is made again at the next call: the user
    // may have mended the data meanwhile. Any thread.
    void require_sound_data();

  private:
    const std::string program_;
    const std::string data_path_;
    std::mutex mutex_;
    std::future<void> first_;  // the check started with the program, until it is used
    bool sound_ = false;
};

// The checking process's side: loads the data and answers with the exit status (0: it loaded;
// 1: the engine refused it, and said why on standard error). A crash is the answer for
// damaged data.
int check_language_data_here(const std::string& data_path);
