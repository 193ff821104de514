/*
 * Makes a Unix stream socket at a path and deletes its file again on destruction. Depending on the
 * kind, the descriptor stays open and listening or is closed at once, which leaves a file that
 * refuses connections.
 */
#include "support/unix_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testing_support {

UnixSocket::UnixSocket(std::filesystem::path path, Kind kind) : path_(std::move(path)) {
    // bind fails on a path that already exists, so a leftover file goes first.
    std::filesystem::remove(path_);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path_.string();
    // An equal length is refused too, since the terminating null needs a place.
    if (fd_ < 0 || name.size() >= sizeof address.sun_path) {
        throw std::runtime_error("cannot make a socket at " + name);
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    // The kernel completes connections into this queue without any accept call.
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 16) != 0) {
        throw std::runtime_error("cannot listen at " + name);
    }
    if (kind == closed) {
        close(fd_);  // the file stays, as after a compositor that ended without cleaning up
        fd_ = -1;
    }
}

UnixSocket::~UnixSocket() {
    if (fd_ >= 0) {
        close(fd_);
    }
    // With an error code the removal cannot throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

}  // namespace testing_support
