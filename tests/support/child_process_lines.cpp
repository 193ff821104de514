// How a test reads a child's output, the same on every system: lines of standard output as
// they come, standard error as a whole. Lines end in LF, or in CR LF as a Windows program's
// text streams write them, read alike.
#include <algorithm>

#include "child_process.h"

namespace testing_support {

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const std::size_t end = out_buffer_.find('\n'); end != std::string::npos) {
            std::string line = out_buffer_.substr(0, end);
            out_buffer_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines_.push_back(line);
            return line;
        }
        const auto left = std::max(std::chrono::milliseconds(0),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()));
        if (!fill(out_, out_buffer_, left)) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> ChildProcess::wait_for_line(
    const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        const auto line = read_line(left);
        if (!line) {
            return std::nullopt;
        }
        if (match(*line)) {
            return line;
        }
    }
}

std::optional<std::string> ChildProcess::wait_for_prefix(const std::string& prefix,
                                                         std::chrono::milliseconds timeout) {
    return wait_for_line([&](const std::string& line) { return line.starts_with(prefix); },
                         timeout);
}

void ChildProcess::drain() {
    while (read_line(0ms)) {
    }
}

std::string ChildProcess::error_output() {
    while (fill(err_, err_buffer_, 0ms)) {
    }
    return err_buffer_;
}

CommandResult run_command(const std::vector<std::string>& argv,
                          const std::map<std::string, std::optional<std::string>>& environment,
                          std::chrono::milliseconds timeout) {
    ChildProcess child(argv, environment);
    CommandResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!child.read_line(100ms)) {
            if (child.wait(0ms)) {
                break;
            }
        }
    }
    child.drain();
    const auto code = child.wait(1s);
    result.exit_code = code.value_or(-1);
    for (const std::string& line : child.lines()) {
        result.output += line + "\n";
    }
    // Lines end in CR LF in a Windows program's text streams: read as text, as the output is.
    for (const char c : child.error_output()) {
        if (c == '\n' && !result.error.empty() && result.error.back() == '\r') {
            result.error.back() = '\n';
        } else {
            result.error.push_back(c);
        }
    }
    return result;
}

}  // namespace testing_support
