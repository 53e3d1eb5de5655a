// Any bytes as a skin file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/skin_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const ie::TSkinData d = ie::ParseSkin(text, "fuzz.asz");
    // What was read stays within what was given.
    if (d.StyleSheet.size() > size) std::abort();
    if (d.Palette.size() + d.Disabled.size() > size) std::abort();
  } catch (const ie::EInvalidSkin& e) {
    // A message is bounded whatever the input.
    if (std::string(e.what()).size() > 200) std::abort();
  }
  return 0;
}
