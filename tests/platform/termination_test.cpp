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

// Runs `body` in a child and returns its wait status. `reached` tells
// whether the child wrote a byte to the descriptor it is given: a mark that
// it got that far.
int InChild(const std::function<int(int mark)>& body, bool* reached = nullptr) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::_exit(body(fds[1]));
  }
  ::close(fds[1]);
  char c;
  const bool marked = ::read(fds[0], &c, 1) == 1;
  ::close(fds[0]);
  if (reached) *reached = marked;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// The child ends by the signal either way: with the handler it gets there
// through ordinary code (and marks it first), without it the signal kills
// it at once.
TEST(Termination, ASignalIsNotedAndEndsTheWorkInOrdinaryCode) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    bool reached = false;
    const int status = InChild(
        [signal](int mark) {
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
          if (::write(mark, "", 1) != 1) return 6;
          EndByTerminationSignal(signal);
        },
        &reached);
    EXPECT_TRUE(reached) << "signal " << signal << ": the work did not end in ordinary code";
    EXPECT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ", exit " << WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal);
    }
  }
}

// Within a wait that nothing looks at, a stop ends the process at once,
// by the signal; before and after it, the signal is only noted. One that
// came before the wait ends the process as the wait begins.
TEST(Termination, AStopEndsTheProcessAtOnceWhereNothingLooks) {
  for (const bool before : {false, true}) {
    bool reached = false;
    const int status = InChild(
        [before](int mark) {
          CatchTerminationSignals();
          { const TStopEndsAtOnce unused; }
          if (before) ::kill(::getpid(), SIGTERM);
          if (before && TerminationSignal() != SIGTERM) return 1;
          const TStopEndsAtOnce waiting;
          if (::write(mark, "", 1) != 1) return 2;
          ::kill(::getpid(), SIGTERM);
          // A wait that looks at nothing; bounded, so that a stop that is
          // only noted fails the test rather than holding it.
          ::sleep(5);
          return 3;
        },
        &reached);
    EXPECT_EQ(reached, !before);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "signal before the wait: " << before << ", exit " << WEXITSTATUS(status);
  }
}

// Started with SIGHUP ignored (nohup), the process goes on ignoring it.
TEST(Termination, AnIgnoredSignalStaysIgnored) {
  const int status = InChild([](int) {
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
