// The skin file: a small INI text of our own (docs/skins.md describes it),
// read into plain values the Qt layer turns into a style, a palette, a font
// and a style sheet. The reader takes any bytes: bad input raises
// EInvalidSkin with the line and what is wrong, and sizes are bounded so
// that no input makes it allocate or loop without limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sysutils.h"

namespace ie {

// "Skin file "X" is not valid: line 3: ..."
class EInvalidSkin : public Exception {
 public:
  using Exception::Exception;
};

struct TSkinColor {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TSkinColor&) const = default;
};

// One colour of a palette role, by the role's name ("Window", "Button", ...).
struct TSkinRoleColor {
  std::string Role;
  TSkinColor Color;
};

struct TSkinData {
  // Colours of the active and inactive groups, and of the disabled group.
  std::vector<TSkinRoleColor> Palette;
  std::vector<TSkinRoleColor> Disabled;
  std::string FontFamily;  // empty: keep the program's family
  int FontSize = 0;        // points; 0: keep the program's size
  // Sizes of the control shapes the style draws, in pixels; -1 keeps the
  // base style's own.
  int ScrollBarExtent = -1;
  int FrameWidth = -1;
  int ButtonMargin = -1;
  // Colours of buttons with a modal result: OK (and Yes) and Cancel (and No).
  std::optional<TSkinColor> OkButton, OkButtonText, CancelButton, CancelButtonText;
  std::string StyleSheet;
  std::optional<TSkinColor> Find(const std::string& role) const;
};

// Largest skin file in bytes, largest line in characters (its line ending
// not counted): far above any real skin.
inline constexpr std::size_t kMaxSkinFileSize = 256 * 1024;
inline constexpr std::size_t kMaxSkinLineLength = 4096;

// The palette roles a skin may name, in no particular order.
const std::vector<std::string>& SkinPaletteRoles();
// Roles every skin must give.
const std::vector<std::string>& RequiredSkinPaletteRoles();

// Reads the text of the skin file `fileName` (used in messages only).
TSkinData ParseSkin(const std::string& text, const std::string& fileName);

// Reads a skin file from disc: EFOpenError when it cannot be read,
// EInvalidSkin when it is too large or not valid.
TSkinData LoadSkinFile(const std::string& path, const std::string& fileName);

// "#rrggbb" (either letter case) to a colour.
std::optional<TSkinColor> ParseSkinColor(const std::string& text);

}  // namespace ie
