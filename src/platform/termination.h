// Ending long work cleanly when the process is asked to stop (SIGTERM,
// SIGHUP, SIGINT): the handler only notes the signal and wakes an event
// loop through a pipe; the work itself checks for it between steps and
// unwinds in ordinary code, so that its files are removed on the way.
#pragma once

#include <string>

#include "platform/sysutils.h"

namespace ie {

// The work was stopped by a signal. Silent in the error box: the program is
// on its way out.
class ETerminated : public EAbort {
 public:
  explicit ETerminated(int signal);
  int Signal() const { return fSignal; }

 private:
  int fSignal;
};

// Catches SIGTERM, SIGHUP and SIGINT from now on, once per process; a signal
// the process was started with ignored stays ignored (nohup, background
// jobs).
void CatchTerminationSignals();

// The first of those signals that came, 0 while none has.
int TerminationSignal() noexcept;

// A descriptor that becomes readable when one of them comes, for an event
// loop to watch; -1 before CatchTerminationSignals.
int TerminationHandle() noexcept;

// Raises ETerminated when one of them has come.
void CheckTermination();

// Ends the process by the signal that came, with its default action, so
// that whoever waits for it sees how it ended.
[[noreturn]] void EndByTerminationSignal(int signal);

// While one lives (on any thread), a stop signal ends the process at once,
// by the signal, instead of being noted for the work to look at: for waits
// inside code that neither looks nor can be bounded from here (a library's
// questions on connections of its own), at a point where nothing of the
// work is left to clean up. A signal that came before ends it on creation.
class TStopEndsAtOnce {
 public:
  TStopEndsAtOnce();
  ~TStopEndsAtOnce();
  TStopEndsAtOnce(const TStopEndsAtOnce&) = delete;
  TStopEndsAtOnce& operator=(const TStopEndsAtOnce&) = delete;
};

}  // namespace ie
