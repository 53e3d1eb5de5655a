/*
 * Keeps one settings record per process, made on first call; an empty TempFolder yields the
 * system's folder.
 */
#include "image/iesettings.h"

#include "platform/sysutils.h"

namespace ie {

TIEGlobalSettings& IEGlobalSettings() {
  static TIEGlobalSettings settings;
  return settings;
}

std::string IETempFolder() {
  const std::string& folder = IEGlobalSettings().TempFolder;
  return folder.empty() ? SystemTempFolder() : folder;
}

}  // namespace ie
