#include "platform/linux/standard_streams.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

const char* exit_message = nullptr;
QtMessageHandler toolkit_messages = nullptr;

void end_now() {
    if (exit_message != nullptr) {
        // write(), not stdio: the stream may be in any state.
        const std::size_t length = std::strlen(exit_message);
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, exit_message, length);
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

// The lines with which the toolkit's Wayland platform ends the process when its connection
// breaks (the compositor died or dropped the program).
bool says_connection_broke(const QString& message) {
    return message.startsWith(QLatin1String("The Wayland connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void handle_toolkit_message(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (says_connection_broke(message)) {
        end_now();
    }
    if (toolkit_messages != nullptr) {
        toolkit_messages(type, context, message);
    }
}

}  // namespace

void ensure_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free number: this one.
            const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened != fd && opened != -1) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}

void end_at_once_on_exit(const char* message) {
    exit_message = message;
    // Handlers run in the reverse order of registration: this one runs first.
    std::atexit(end_now);
    toolkit_messages = qInstallMessageHandler(handle_toolkit_message);
}

}  // namespace platform
