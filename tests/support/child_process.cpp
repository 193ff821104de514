/*
 * Starts a program with fork and exec, with its standard output and error on two pipes, and sees
 * it to its end. The constructor keeps the reading ends, fill moves bytes from them into the
 * buffers, and wait collects the exit status once and stores it in status_. That stored value also
 * tells kill_now and the destructor that nothing is left to kill.
 */
#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {
namespace {

// Inherited entries named in `changes` are dropped first and those with a value added after, so a
// changed variable does not appear twice.
std::vector<std::string> make_environment(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (changes.find(name) == changes.end()) {
            result.push_back(entry);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            result.push_back(name + "=" + *value);
        }
    }
    return result;
}

// The pointers lead into `strings`, which must outlive them unchanged. The null at the end is how
// exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::optional<std::string>>& environment) {
    int out[2], err[2];
    // Close-on-exec removes the pipe descriptors from the new program; the copies made by dup2 do
    // not carry the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Built before fork, because allocating in the child could block on a lock that another thread
    // held at that moment.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = make_environment(environment);
    std::vector<char*> arg_pointers = pointers(args);
    std::vector<char*> env_pointers = pointers(env);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // A process group of its own lets kill_now reach the processes the child starts as well.
        setpgid(0, 0);
        execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
        // Reached only if execve failed; this call also searches PATH for a name without a slash.
        execvpe(arg_pointers[0], arg_pointers.data(), env_pointers.data());
        _exit(127);
    }
    // While the parent holds a writing end, reading would never meet the end of the output.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    fcntl(err_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    if (!status_) {
        kill_now();
    }
    close(out_);
    close(err_);
}

bool ChildProcess::fill(int fd, std::string& buffer, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    // Zero means the end of the stream, so callers get the same false for an end, an error and a
    // timeout.
    if (n <= 0) {
        return false;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (status_) {
        return status_;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        // Keep the pipes from filling up while we wait.
        fill(out_, out_buffer_, 0ms);
        // A child blocked on writing to a full pipe would never exit.
        fill(err_, err_buffer_, 0ms);
        std::this_thread::sleep_for(5ms);
    }
}

void ChildProcess::kill_now() {
    // Once the child has been waited for, its pid may belong to another process, so no signal is
    // sent. A negative pid addresses the group; the second kill covers a child that has not yet
    // called setpgid.
    if (pid_ > 0 && !status_) {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        wait(5s);
    }
}

}  // namespace testing_support
