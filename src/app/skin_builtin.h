// The skins compiled into the program, in the order the list shows them.
// Each is the text of a skin file and goes through the same reader as the
// files of the skin folder.
#pragma once

#include <span>

namespace ie {

struct TBuiltInSkin {
  const char* Name;
  const char* Text;
};

std::span<const TBuiltInSkin> BuiltInSkins();

// The skin active at start.
inline constexpr const char* kStartSkinName = "Notes Plastic (internal)";

}  // namespace ie
