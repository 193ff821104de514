#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

using namespace std::chrono_literals;

// A program started by a test, with its standard output (and, separately, its standard
// error) read line by line. Killed when the object goes, if still running.
class ChildProcess {
  public:
    // `environment` changes the inherited environment: a value sets a variable, an empty
    // optional removes it.
    explicit ChildProcess(
        const std::vector<std::string>& argv,
        const std::map<std::string, std::optional<std::string>>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard output, or nothing after `timeout` or at its end.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = 10s);
    // Reads until a line satisfies `match`; returns it, or nothing after `timeout`.
    std::optional<std::string> wait_for_line(const std::function<bool(const std::string&)>& match,
                                             std::chrono::milliseconds timeout = 10s);
    std::optional<std::string> wait_for_prefix(const std::string& prefix,
                                               std::chrono::milliseconds timeout = 10s);
    // Every line of standard output read so far.
    const std::vector<std::string>& lines() const { return lines_; }
    // Reads what standard output holds now without waiting.
    void drain();
    // Standard error collected so far (read without waiting).
    std::string error_output();

    // Waits for the end; its exit code (128 + signal when killed), or nothing on timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout = 10s);
    void kill_now();
    pid_t pid() const { return pid_; }

  private:
    bool fill(int fd, std::string& buffer, std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    void* process_ = nullptr;  // on Windows: the handle that keeps the exit code
    int out_ = -1;
    int err_ = -1;
    std::string out_buffer_;
    std::string err_buffer_;
    std::vector<std::string> lines_;
    std::optional<int> status_;
};

struct CommandResult {
    int exit_code = -1;
    std::string output;
    std::string error;
};

// Runs a program to its end and collects what it wrote.
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::map<std::string, std::optional<std::string>>& environment = {},
                          std::chrono::milliseconds timeout = 120s);

}  // namespace testing_support
