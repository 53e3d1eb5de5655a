/*
 * Builds the names the skin selector offers and works out its key moves and window snapping as
 * plain functions of their inputs. SkinList puts built-in names before folder names;
 * SelectorEntries sorts them and puts the entry that turns skinning off at index 0.
 * SelectorKeyTarget and SnapToEdges keep no state, so callers pass the current position on every
 * call.
 */
#include "app/skin_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/name_match.h"
#include "app/skin_builtin.h"

namespace ie {

std::vector<std::string> FolderSkinNames(const std::string& folder) {
  std::vector<std::string> names;
  const size_t ext = std::strlen(kSkinExtension);
  // ListEntries already leaves out folders, dot names, system entries and
  // dangling links.
  for (const std::string& file : ListEntries(folder, TEntryKind::File)) {
    // Exactly the lower-case ending: "Dark.ASZ" is not a skin.
    if (file.size() <= ext || file.compare(file.size() - ext, ext, kSkinExtension) != 0) continue;
    // Reached only when the name is longer than the ending, so a file named just ".asz" never
    // yields an empty skin name.
    names.push_back(file.substr(0, file.size() - ext));
  }
  return names;
}

std::vector<std::string> SkinList(const std::string& folder) {
  std::vector<std::string> names;
  for (const TBuiltInSkin& s : BuiltInSkins()) names.emplace_back(s.Name);
  for (std::string& n : FolderSkinNames(folder)) names.push_back(std::move(n));
  return names;
}

std::vector<std::string> SelectorEntries(const std::vector<std::string>& skins) {
  std::vector<std::string> sorted = skins;
  // Stable, so names NameLess treats as equal keep SkinList's order, built-in before folder.
  std::stable_sort(sorted.begin(), sorted.end(), NameLess);
  sorted.insert(sorted.begin(), kNoSkinName);
  return sorted;
}

int SelectorKeyTarget(bool open, int current, int count, int first, TSelectorKey key) {
  if (first < 0) first = 0;
  if (count <= first) return -1;
  const int last = count - 1;
  int step = 0;
  switch (key) {
    case TSelectorKey::Home:
      return first;
    case TSelectorKey::End:
      return last;
    case TSelectorKey::Left:
      step = -1;
      break;
    case TSelectorKey::Right:
      step = 1;
      break;
    case TSelectorKey::Up:
      step = open ? -kSelectorColumns : -1;
      break;
    case TSelectorKey::Down:
      step = open ? kSelectorColumns : 1;
      break;
    case TSelectorKey::PageUp:
      step = open ? -kSelectorPage : -1;
      break;
    case TSelectorKey::PageDown:
      step = open ? kSelectorPage : 1;
      break;
  }
  // From before the reachable entries a forward key reaches the first of
  // them and a backward key nothing.
  if (current < first) return step > 0 ? first : -1;
  // A current index past the end counts as the last entry.
  if (current > last) current = last;
  // Example: open, current 4, Down among 10 entries gives 4 + 3 = 7; from 8 it gives 11, clamped
  // to 9. Closed, Down from 4 gives 5.
  return std::clamp(current + step, first, last);
}

namespace {

int SnapAxis(int pos, int size, int areaPos, int areaSize, int buffer) {
  const int lowGap = pos - areaPos;
  const int highGap = (areaPos + areaSize) - (pos + size);
  // The low edge is tested first, so a window nearly as large as the area snaps to its top or
  // left. abs lets a window already past an edge snap back: area at 0, pos -3, buffer 10 gives 0.
  if (std::abs(lowGap) <= buffer) return areaPos;
  if (std::abs(highGap) <= buffer) return areaPos + areaSize - size;
  return pos;
}

}  // namespace

TSnapPoint SnapToEdges(int x, int y, int w, int h, int ax, int ay, int aw, int ah, int buffer) {
  // A zero or negative buffer turns snapping off.
  if (buffer <= 0) return {x, y};
  return {SnapAxis(x, w, ax, aw, buffer), SnapAxis(y, h, ay, ah, buffer)};
}

}  // namespace ie
