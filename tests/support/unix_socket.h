#pragma once

#include <filesystem>

namespace testing_support {

// A Unix socket file for tests of programs that connect to one by name.
class UnixSocket {
  public:
    enum Kind {
        closed,                // the file of a socket nobody listens at any more
        listening_unanswered,  // connections are taken, but nothing is ever answered
    };
    UnixSocket(std::filesystem::path path, Kind kind);
    ~UnixSocket();
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

  private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace testing_support
