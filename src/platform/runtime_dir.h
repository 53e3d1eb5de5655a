// The folder for run-time files that the desktop session names in
// XDG_RUNTIME_DIR. Qt asks for it on start and warns on every start of a
// process that has none (cron jobs, su, containers, ssh without a session).
#pragma once

#include <string>

namespace ie {

// Where XDG_RUNTIME_DIR is unset or empty, points it at the folder Qt would
// fall back to ($TMPDIR or /tmp, then "runtime-" and the user's name),
// creating it private (mode 0700) when it is missing, so that Qt takes it
// without a word. A folder of that name that is not ours alone is left
// alone and the variable unset: Qt then rightly complains. Returns the
// folder in force, empty when there is none.
std::string PrepareRuntimeDir();

}  // namespace ie
