// Name rules shared by the folder and file lists: pattern matching, the
// case-blind order of items, and the entries a list leaves out.
#pragma once

#include <string>
#include <vector>

namespace ie {

// "*" matches any run of characters, "?" any one; letters match without
// regard to case. "*.*" matches every name, as it always has on the
// platform the lists come from.
bool MatchesMask(const std::string& name, const std::string& pattern);

// The parts of a ";"-separated mask, in order, empty parts dropped.
std::vector<std::string> SplitMask(const std::string& mask);

// Case-blind ordering of item names.
bool NameLess(const std::string& a, const std::string& b);
// Whether name starts with prefix, letter case ignored.
bool StartsWithNoCase(const std::string& name, const std::string& prefix);

// Kinds of folder entries as the lists see them: hidden names start with
// "."; system entries are neither regular files nor folders; links count as
// what they point to, and a dangling link is skipped.
enum class TEntryKind { Skip, File, Folder };
TEntryKind ClassifyEntry(const std::string& folder, const std::string& name);

// The names of a folder's entries of one kind, in the order the folder gives
// them; none when it cannot be listed.
std::vector<std::string> ListEntries(const std::string& folder, TEntryKind kind);

}  // namespace ie
