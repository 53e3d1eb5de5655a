// Process-wide settings that every image container reads.
#pragma once

#include <cstdint>
#include <string>

namespace ie {

struct TIEGlobalSettings {
  // Pixel bytes above which a new container keeps its pixels in a temporary
  // file; -1 means "derive it from the machine's physical memory".
  std::int64_t DefaultMinFileSize = -1;
  // When memory cannot be had, a container may go to a temporary file.
  bool AllowFileFallback = true;
  // When one block cannot be had, a container may split its rows over several.
  bool AllowFragmentedMemory = true;
  // Folder of temporary pixel files; empty means the system's.
  std::string TempFolder;
};

TIEGlobalSettings& IEGlobalSettings();

// The folder where temporary pixel files go now.
std::string IETempFolder();

}  // namespace ie
