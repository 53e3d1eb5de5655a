#include "platform/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace ie {

namespace {

volatile std::sig_atomic_t gSignal = 0;
int gPipe[2] = {-1, -1};

// How many TStopEndsAtOnce live; lock-free, so the handler may read it.
std::atomic<int> gEndAtOnce{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnTerminationSignal(int signal) {
  if (gEndAtOnce.load() > 0) {
    // Its default action, once this handler returns (the signal is blocked
    // until then).
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(signal, &sa, nullptr);
    ::raise(signal);
    return;
  }
  if (gSignal == 0) gSignal = signal;
  const int saved = errno;
  // A full pipe is awake already.
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], "", 1);
  errno = saved;
}

}  // namespace

ETerminated::ETerminated(int signal)
    : EAbort(std::string("Ended by signal ") + std::to_string(signal) + " (" +
             strsignal(signal) + ")"),
      fSignal(signal) {}

void CatchTerminationSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      struct sigaction old {};
      if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      struct sigaction sa {};
      sa.sa_handler = OnTerminationSignal;
      sigemptyset(&sa.sa_mask);
      // Interrupted system calls go on; the work looks at the flag itself.
      sa.sa_flags = SA_RESTART;
      ::sigaction(signal, &sa, nullptr);
    }
  });
}

int TerminationSignal() noexcept { return gSignal; }

int TerminationHandle() noexcept { return gPipe[0]; }

void CheckTermination() {
  if (const int signal = gSignal; signal != 0) throw ETerminated(signal);
}

void EndByTerminationSignal(int signal) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(signal, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

TStopEndsAtOnce::TStopEndsAtOnce() {
  ++gEndAtOnce;
  if (const int signal = gSignal; signal != 0) EndByTerminationSignal(signal);
}

TStopEndsAtOnce::~TStopEndsAtOnce() { --gEndAtOnce; }

}  // namespace ie
