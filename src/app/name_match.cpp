/*
 * Holds the name rules both lists share: ASCII case folding, wildcard matching, mask splitting,
 * case-blind ordering and prefix tests, and the stat-based classification that ListEntries uses to
 * pick files or folders out of a directory.
 */
#include "app/name_match.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace ie {
namespace {

// Only ASCII letters fold; other bytes, including those of multi-byte characters, compare as they
// are.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Iterative wildcard match with one backtrack point: linear in practice and
// never recursive, whatever the pattern.
bool Match(const std::string& s, const std::string& p) {
  size_t si = 0, pi = 0, starP = std::string::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || Fold(p[pi]) == Fold(s[si]))) {
      ++si;
      ++pi;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starS = si;
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      // On a mismatch after a "*", the star swallows one more character and matching resumes after
      // it: "a*c" against "abc" fails "c" against "b", then retries with "*" covering "b".
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& pattern) {
  // The shortcut also accepts names without a dot, such as "README", which Match would reject.
  if (pattern == "*.*") return true;
  return Match(name, pattern);
}

std::vector<std::string> SplitMask(const std::string& mask) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : mask + ";") {
    if (c == ';') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return parts;
}

bool NameLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) {
                                        // Comparing the folded bytes as unsigned puts bytes above
                                        // 127 after all ASCII and "apple" before "Banana".
                                        return static_cast<unsigned char>(Fold(x)) <
                                               static_cast<unsigned char>(Fold(y));
                                      });
}

bool StartsWithNoCase(const std::string& name, const std::string& prefix) {
  if (prefix.size() > name.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Fold(name[i]) != Fold(prefix[i])) return false;
  return true;
}

TEntryKind ClassifyEntry(const std::string& folder, const std::string& name) {
  // The leading-dot test also drops "." and ".." before any stat call.
  if (name.empty() || name[0] == '.') return TEntryKind::Skip;
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return TEntryKind::Skip;  // dangling link, gone
  if (S_ISDIR(st.st_mode)) return TEntryKind::Folder;
  if (S_ISREG(st.st_mode)) return TEntryKind::File;
  return TEntryKind::Skip;
}

std::vector<std::string> ListEntries(const std::string& folder, TEntryKind kind) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      // Each entry costs one stat call on its joined path.
      if (ClassifyEntry(folder, name) == kind) names.push_back(std::move(name));
    }
    ::closedir(d);
  }
  return names;
}

}  // namespace ie
