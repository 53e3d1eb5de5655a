// The print scheduler the tests talk to: none, one that takes connections
// and never answers, as a stopped or hung one does, or one that answers
// once and then hangs.
#pragma once

#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// A scheduler that answers the first question asked of it ("no default
// queue") and then holds every connection without a word, as one that
// hangs after a while does; CUPS_SERVER points at it while the object
// lives.
class HoldingScheduler {
 public:
  HoldingScheduler() : fPath((fDir.Path() / "cups.sock").string()), fServer(fPath.c_str()) {
    fSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, fPath.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fSocket, 64) != 0 || ::pipe2(fStop, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot listen on " + fPath);
    fThread = std::thread([this] { Serve(); });
  }
  ~HoldingScheduler() {
    [[maybe_unused]] const ssize_t n = ::write(fStop[1], "", 1);
    fThread.join();
    for (const int fd : fHeld) ::close(fd);
    for (const int fd : {fSocket, fStop[0], fStop[1]}) ::close(fd);
  }
  HoldingScheduler(const HoldingScheduler&) = delete;
  HoldingScheduler& operator=(const HoldingScheduler&) = delete;

  const std::string& Path() const { return fPath; }
  // How many connections it took.
  int Connections() const { return fConnections; }

 private:
  void Serve() {
    for (;;) {
      pollfd p[2] = {{fSocket, POLLIN, 0}, {fStop[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 || p[1].revents != 0) return;
      const int fd = ::accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      fHeld.push_back(fd);
      if (++fConnections == 1) Answer(fd);
    }
  }

  // Reads the request's header and the start of its body, and answers it.
  static void Answer(int fd) {
    std::string in;
    char c;
    while (in.find("\r\n\r\n") == std::string::npos && ::read(fd, &c, 1) == 1) in += c;
    for (char& ch : in) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (in.find("expect: 100-continue") != std::string::npos) Send(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    char head[8];  // version, operation, request id
    for (std::size_t got = 0; got < sizeof head;) {
      const ssize_t n = ::read(fd, head + got, sizeof head - got);
      if (n <= 0) return;
      got += static_cast<std::size_t>(n);
    }
    std::string body("\x02\x00\x04\x06", 4);  // IPP 2.0, client-error-not-found
    body.append(head + 4, 4);
    body += '\x01';
    Attribute(body, '\x47', "attributes-charset", "utf-8");
    Attribute(body, '\x48', "attributes-natural-language", "en-us");
    body += '\x03';
    Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  static void Attribute(std::string& out, char tag, const std::string& name,
                        const std::string& value) {
    out += tag;
    for (const std::string& s : {name, value}) {
      out += static_cast<char>(s.size() >> 8);
      out += static_cast<char>(s.size() & 0xff);
      out += s;
    }
  }
  static void Send(int fd, const std::string& s) {
    [[maybe_unused]] const ssize_t n = ::write(fd, s.data(), s.size());
  }

  TempDir fDir;
  std::string fPath;
  ScopedCupsServer fServer;
  int fSocket = -1;
  int fStop[2] = {-1, -1};
  std::atomic<int> fConnections{0};
  std::vector<int> fHeld;
  std::thread fThread;
};

}  // namespace ie::test
