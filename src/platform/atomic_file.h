// A file that appears under its name only once it is whole: written beside
// its target under a temporary name, and renamed into place at the end. A
// failure, an exception or a signal leaves the target as it was and no
// temporary file behind; one left by a killed process is found by the sweep
// of abandoned files (it is locked while written).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ie {

class TAtomicFile {
 public:
  // Creates the temporary file "<folder>/<Descriptor>-XXXXXXXX.tmp" (see
  // CreateLockedFile), readable and writable by its owner alone, and by no
  // one the file it `replaces` (if any) keeps out, so that nobody reads a
  // page before it has its name; the file gets its own mode when committed.
  // Raises EFCreateError naming `shownName` and the system's reason when
  // the folder takes no new file.
  TAtomicFile(const std::string& folder, const std::string& Descriptor,
              const std::string& shownName, const std::string& replaces = {});
  // The same, telling failure by the errno value instead (0: `file` is made).
  static int TryCreate(const std::string& folder, const std::string& Descriptor,
                       const std::string& replaces, std::unique_ptr<TAtomicFile>& file);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // The temporary file's descriptor and name; -1 and empty once committed
  // or discarded.
  int Handle() const { return fHandle; }
  const std::string& TempName() const { return fTempName; }

  // Puts the file in place of `target` (in the temporary file's folder),
  // replacing a file of that name, whose permission bits it takes (those
  // of a new file when there is none).
  // Raises EWriteError naming `target` when the data cannot be made
  // durable or the name cannot be taken; the file is then discarded.
  void CommitReplacing(const std::string& target);
  // Puts the file, with the permission bits of a new file (0666 less the
  // umask), under the first of nameFor(1), nameFor(2), ... nameFor(count)
  // (in the temporary file's folder) that no file or link takes, never
  // replacing one even when another process takes names at the same time,
  // and returns that name. EWriteError as above, or when every name is taken.
  std::string CommitAsNew(const std::function<std::string(int n)>& nameFor, int count);
  // Removes the temporary file, if still there; never raises.
  void Discard() noexcept;

 private:
  TAtomicFile() = default;
  // Makes the content durable before it gets its name.
  void Sync(const std::string& shownName);
  void Close() noexcept;

  int fHandle = -1;
  std::string fTempName;
};

// The regular file that `path` names, its links followed, ready to be
// replaced by a TAtomicFile in its folder; `path` itself when nothing has
// that name yet. Never opens anything, so a pipe cannot make it wait.
// Raises EFCreateError naming `path`: "It is not a regular file." for a
// folder, a device, a pipe, a socket or a link to nothing, and the
// system's reason for a file that may not be written.
std::string ReplaceableFile(const std::string& path);

// The permission bits a file created now gets: 0666 less the umask.
unsigned NewFileMode();

// The folder part of a path: "." for a bare name, "/" at the root.
std::string FolderOf(const std::string& path);

}  // namespace ie
