// A stop request (SIGTERM, SIGHUP, SIGINT) is noted, wakes a watcher and is
// raised as an error in ordinary code; the process then ends by the signal.
// Each case runs in a child process, since the handlers are for life.
#include "platform/termination.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace ie {
namespace {

// Runs `body` in a child and returns its wait status.
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(Termination, ASignalIsNotedAndEndsTheWorkInOrdinaryCode) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    const int status = InChild([signal] {
      CatchTerminationSignals();
      if (TerminationSignal() != 0) return 1;
      CheckTermination();  // nothing yet
      ::kill(::getpid(), signal);
      if (TerminationSignal() != signal) return 2;
      pollfd p{TerminationHandle(), POLLIN, 0};
      if (::poll(&p, 1, 1000) != 1) return 3;  // the watcher wakes
      try {
        CheckTermination();
        return 4;
      } catch (const ETerminated& e) {
        if (e.Signal() != signal) return 5;
      }
      EndByTerminationSignal(signal);
    });
    EXPECT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ", exit " << WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal);
    }
  }
}

// Started with SIGHUP ignored (nohup), the process goes on ignoring it.
TEST(Termination, AnIgnoredSignalStaysIgnored) {
  const int status = InChild([] {
    std::signal(SIGHUP, SIG_IGN);
    CatchTerminationSignals();
    ::kill(::getpid(), SIGHUP);
    return TerminationSignal() == 0 ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace ie
