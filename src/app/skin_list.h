// The skin list and the selector's rules, apart from any window: which
// entries of the skin folder are skins, the order the selector shows them
// in, where its keys move, and where a dragged window snaps.
#pragma once

#include <string>
#include <vector>

namespace ie {

// The selector's first entry, which switches skinning off.
inline constexpr const char* kNoSkinName = "Standard theme";
inline constexpr const char* kSkinExtension = ".asz";

// The skins found in a folder, in the order the folder gives them: files
// (links count as what they point to) that are neither hidden nor system
// entries and whose name ends in exactly ".asz", without that ending. A
// folder that cannot be read gives none.
std::vector<std::string> FolderSkinNames(const std::string& folder);

// The built-in skins in their fixed order, then the folder's skins.
std::vector<std::string> SkinList(const std::string& folder);

// The selector's entries: "Standard theme", then the skins sorted by name
// without regard to letter case.
std::vector<std::string> SelectorEntries(const std::vector<std::string>& skins);

enum class TSelectorKey { Left, Right, Up, Down, PageUp, PageDown, Home, End };

// The selector's geometry: 3 columns, 5 rows shown, a page of 15 entries.
inline constexpr int kSelectorColumns = 3;
inline constexpr int kSelectorRows = 5;
inline constexpr int kSelectorPage = kSelectorColumns * kSelectorRows;

// The entry a key moves to among `count` entries, from `current`. Entries
// before `first` cannot be reached (the "Standard theme" entry while
// skinning is already off). Open, the grid moves by one entry for Left and
// Right, by a row for Up and Down, by a page for Page Up and Page Down;
// closed, every arrow and page key steps to the previous or next entry.
// Home and End go to the first and last entry. The result is clamped into
// [first, count - 1]; it is -1 when there is nowhere to go (no reachable
// entry, or a backward key from before the first reachable one).
int SelectorKeyTarget(bool open, int current, int count, int first, TSelectorKey key);

// Screen snapping: the top-left corner a window of `w` x `h` at (x, y)
// takes when an edge comes within `buffer` pixels of the same edge of the
// area (ax, ay, aw, ah). Edges farther away leave that coordinate as it is.
struct TSnapPoint {
  int x, y;
};
TSnapPoint SnapToEdges(int x, int y, int w, int h, int ax, int ay, int aw, int ah, int buffer);

}  // namespace ie
