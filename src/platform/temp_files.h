// Files of our own that live only while a process works on them: created
// afresh under a drawn name, locked while open, and swept up at the next
// start when a killed process left them behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ie {

// The temporary file name drawn from a descriptor and a number:
// "<Descriptor>-" and the number in eight upper-case hexadecimal digits, ".tmp".
std::string TempFileName(const std::string& Descriptor, std::uint32_t number);

// An open descriptor and the full name of a file made by CreateLockedFile.
struct TLockedFile {
  int Handle = -1;
  std::string FileName;
};

// Creates "<folder>/<Descriptor>-XXXXXXXX.tmp" (see TempFileName) with
// `mode` (less the umask), drawing a new name while one exists: a name that
// is taken, by a file or a link, is never opened. The file is locked
// (flock) for as long as the descriptor is open, so that one left behind by
// a process that was killed can be told from one in use. `numbers` draws
// the numbers (0 .. 2147483646); by default a random source. Raises
// EFCreateError naming the file when none can be created.
TLockedFile CreateLockedFile(const std::string& folder, const std::string& Descriptor,
                             mode_t mode, const std::function<std::uint32_t()>& numbers = {});
// The same, telling failure by the errno value instead (0: `file` is made).
int TryCreateLockedFile(const std::string& folder, const std::string& Descriptor, mode_t mode,
                        const std::function<std::uint32_t()>& numbers, TLockedFile& file);

// A file with no name in `folder`, gone with its descriptor however the
// process ends (where the file system has no such files: a named one,
// unlinked at once). -1 with errno set when none can be made.
int OpenUnnamedFile(const std::string& folder);

// Owns an open descriptor (one that OpenUnnamedFile gave, say), closed
// with it; -1 for none.
struct TFileHandle {
  int Handle = -1;
  TFileHandle() = default;
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  ~TFileHandle();
};

// Writes all `size` bytes of `data` at offset `at` of the open file, going
// on after interruptions; 0, or the errno value (ENOSPC for a write that
// makes no progress).
int WriteAllAt(int handle, const void* data, std::size_t size, std::int64_t at);
// Reads exactly `size` bytes at `at`; 0, or the errno value (EIO for a file
// that ends first).
int ReadAllAt(int handle, void* data, std::size_t size, std::int64_t at);
// Reads the `size` bytes at `at` a piece at a time, handing each to `out`;
// 0, or the errno value as ReadAllAt gives it.
int ReadRangeTo(int handle, std::int64_t at, std::int64_t size,
                const std::function<void(const unsigned char*, std::size_t)>& out);

// The grace period of RemoveAbandonedTempFiles: a file this young may belong
// to a process that has created it but not locked it yet.
constexpr int kAbandonedAfterSeconds = 60;

// Deletes the files "<Descriptor>-XXXXXXXX.tmp" in `folder` that belong to
// this user, that nothing holds locked and that are at least minAgeSeconds
// old: those a killed or crashed process left behind. Returns how many went.
int RemoveAbandonedTempFiles(const std::string& folder, const std::string& Descriptor,
                             int minAgeSeconds = kAbandonedAfterSeconds);

}  // namespace ie
