// The print scheduler the tests talk to: none, or one that takes
// connections and never answers, as a stopped or hung one does.
#pragma once

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "common/temp_dir.h"

namespace ie::test {

// CUPS_SERVER set for the life of the object. The library keeps the server
// it read last (per thread), so it is made to read it again each time.
class ScopedCupsServer {
 public:
  explicit ScopedCupsServer(const char* server) : fEnv("CUPS_SERVER", server) { cupsSetServer(nullptr); }
  ~ScopedCupsServer() { cupsSetServer(nullptr); }
  ScopedCupsServer(const ScopedCupsServer&) = delete;
  ScopedCupsServer& operator=(const ScopedCupsServer&) = delete;

 private:
  ScopedEnv fEnv;
};

// A scheduler that never answers; CUPS_SERVER points at it while the object
// lives.
class SilentScheduler {
 public:
  SilentScheduler() : fPath((fDir.Path() / "cups.sock").string()), fServer(fPath.c_str()) {
    fSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, fPath.c_str(), sizeof addr.sun_path - 1);
    // Never accepted: the kernel takes the connections and the requests,
    // and nothing ever answers.
    if (::bind(fSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fSocket, 16) != 0)
      throw std::runtime_error("cannot listen on " + fPath);
  }
  ~SilentScheduler() { ::close(fSocket); }
  SilentScheduler(const SilentScheduler&) = delete;
  SilentScheduler& operator=(const SilentScheduler&) = delete;

  const std::string& Path() const { return fPath; }
  // Whether anyone has connected so far.
  bool Asked() const {
    pollfd p{fSocket, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }

 private:
  TempDir fDir;
  std::string fPath;
  ScopedCupsServer fServer;
  int fSocket = -1;
};

}  // namespace ie::test
