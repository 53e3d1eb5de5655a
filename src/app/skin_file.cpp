/*
 * Turns the bytes of a skin file into a TSkinData, and rejects anything malformed with an
 * EInvalidSkin that names the file and, where one applies, the line. LoadSkinFile reads a regular
 * file, at most one byte past kMaxSkinFileSize, and hands the text to ParseSkin, which runs a
 * single-use TSkinReader. Read splits the text into lines and passes each to Line, which sends
 * headers to Section and keys to Value; Value uses Color and Number to check and convert what it
 * stores. The reader remembers the current section and the sections and keys already seen, so
 * order matters: [Skin] must come first, and no section, or key within one section, may repeat.
 */
#include "app/skin_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

namespace ie {
namespace {

// Messages are appended piece by piece: g++ 12 at -O3 reports a false overlap
// in the inlined operator+ of a pointer and a string.
template <typename... T>
std::string Concat(const T&... parts) {
  std::string s;
  (s += ... += parts);
  return s;
}

// A file descriptor closed with its scope.
struct TFile {
  // A negative fd, as open returns on failure, is never closed, so the guard can wrap the result
  // before it is checked.
  explicit TFile(int f) : fd(f) {}
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  ~TFile() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

// Strips spaces, tabs and carriage returns from both ends; a string holding nothing else gives an
// empty string.
std::string Trim(const std::string& s) {
  const char* ws = " \t\r";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Text of a name for a message: printable ASCII as it is, anything else as
// "\xNN", and cut short so a message never grows with the input.
std::string Shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    // The length is checked before each byte, so an escape added at 39 can take the text to 43
    // characters before "..." ends it.
    if (out.size() >= 40) {
      out += "...";
      break;
    }
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// Characters as a text editor counts them: UTF-8 sequences, each counted by
// its first byte (any byte that is not a continuation byte).
size_t Characters(std::string_view s) {
  // Example: "é" is the bytes C3 A9; A9 has the top bits 10 and is not counted, so the count is 1,
  // while plain ASCII counts one per byte.
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

class TSkinReader {
 public:
  TSkinReader(const std::string& text, const std::string& fileName)
      : fText(text), fFileName(fileName) {}

  // The whole-file size is checked first, so an oversized text is refused before any line is
  // scanned. fLine is raised before each line is checked, so lines are numbered from 1 in
  // messages. The data is moved out at the end, so one reader serves one Read.
  TSkinData Read() {
    if (fText.size() > kMaxSkinFileSize)
      FailFile(Concat("it is larger than ", std::to_string(kMaxSkinFileSize), " bytes"));
    size_t pos = 0;
    // A last line with no newline is still read; a text ending in "\n" gives no empty final line
    // because pos then equals the size.
    while (pos < fText.size()) {
      size_t end = fText.find('\n', pos);
      if (end == std::string::npos) end = fText.size();
      ++fLine;
      std::string_view line = std::string_view(fText).substr(pos, end - pos);
      // The ending, "\n" or "\r\n", is no part of the line: a skin saved
      // with either reads the same.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Counted after the "\r" is dropped, so both endings meet the same limit.
      if (Characters(line) > kMaxSkinLineLength)
        Fail(Concat("the line is longer than ", std::to_string(kMaxSkinLineLength), " characters"));
      // Line gets the raw text with any "\r": Trim removes it from key lines and the "|" branch
      // removes it from style sheet lines.
      Line(fText.substr(pos, end - pos));
      pos = end + 1;
    }
    if (!fSawSkin) FailFile("it has no [Skin] section");
    // Only [Palette] is checked, because Find looks there and not in [Disabled]; a role given only
    // in [Disabled] does not count.
    for (const std::string& role : RequiredSkinPaletteRoles())
      if (!fData.Find(role)) FailFile(Concat("the palette has no ", role, " colour"));
    return std::move(fData);
  }

 private:
  [[noreturn]] void FailFile(const std::string& what) const {
    throw EInvalidSkin(Concat("Skin file \"", fFileName, "\" is not valid: ", what));
  }
  [[noreturn]] void Fail(const std::string& what) const {
    FailFile(Concat("line ", std::to_string(fLine), ": ", what));
  }

  void Line(const std::string& raw) {
    // A style sheet line keeps its text as written after the bar.
    if (!raw.empty() && raw[0] == '|') {
      if (fSection != "StyleSheet") Fail("a \"|\" line belongs in the [StyleSheet] section");
      // Takes everything after the bar; an empty "|" line adds just a newline, so blank lines of
      // the sheet survive.
      fData.StyleSheet.append(raw, 1, std::string::npos);
      if (!fData.StyleSheet.empty() && fData.StyleSheet.back() == '\r') fData.StyleSheet.pop_back();
      fData.StyleSheet += '\n';
      return;
    }
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') return;
    if (line[0] == '[') {
      // A lone "[" fails here, as its last character is "[" itself; "[]" passes with an empty
      // name, which Section rejects as unknown.
      if (line.back() != ']') Fail("a section name must end with \"]\"");
      Section(line.substr(1, line.size() - 2));
      return;
    }
    // Only the first "=" splits, so "Title=a=b" gives the key "Title" and the value "a=b"; blank
    // lines and lines starting with ";" or "#" never get here.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) Fail("expected \"key=value\", a [section] or a \"|\" line");
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (key.empty()) Fail("a key name is missing before \"=\"");
    // fSection is empty only before the first header, since Section never accepts an empty name.
    if (fSection.empty()) Fail(Concat("\"", Shown(key), "\" comes before the [Skin] section"));
    // fKeys holds the keys of the current section only, so one key may appear once in each
    // section.
    if (!fKeys.insert(key).second)
      Fail(Concat("\"", Shown(key), "\" is given twice in [", fSection, "]"));
    Value(key, value);
  }

  void Section(const std::string& name) {
    static const char* const kSections[] = {"Skin",    "Palette", "Disabled", "Font",
                                            "Metrics", "Buttons", "StyleSheet"};
    // Checks run in this order: unknown name, then a first section other than [Skin], then a
    // repeat; fSawSkin is set only once a header passes all three.
    if (std::find_if(std::begin(kSections), std::end(kSections),
                     [&](const char* s) { return name == s; }) == std::end(kSections))
      Fail(Concat("unknown section [", Shown(name), "]"));
    if (!fSawSkin && name != "Skin") Fail("the file must begin with the [Skin] section");
    if (!fSections.insert(name).second) Fail(Concat("the section [", name, "] is given twice"));
    fSawSkin = true;
    fSection = name;
    // Clearing here starts the repeated-key check afresh for the new section.
    fKeys.clear();
  }

  // Each branch returns on a key it knows; every other key falls through to the unknown-key
  // failure at the end.
  void Value(const std::string& key, const std::string& value) {
    if (fSection == "Skin") {
      if (key == "Format") {
        if (value != "1") Fail(Concat("format \"", Shown(value), "\" is not supported (only 1 is)"));
        return;
      }
      if (key == "Title" || key == "Author") return;  // for people only
    } else if (fSection == "Palette" || fSection == "Disabled") {
      const auto& roles = SkinPaletteRoles();
      if (std::find(roles.begin(), roles.end(), key) != roles.end()) {
        auto& group = fSection == "Palette" ? fData.Palette : fData.Disabled;
        // A role cannot be added twice to one group, as Line already refused a repeated key in the
        // section; entries keep file order.
        group.push_back({key, Color(value)});
        return;
      }
      Fail(Concat("unknown palette role \"", Shown(key), "\""));
    } else if (fSection == "Font") {
      if (key == "Family") {
        // The limit counts characters, not bytes, by the same rule as the line length.
        if (value.empty() || Characters(value) > 100) Fail("a font family has 1 to 100 characters");
        fData.FontFamily = value;
        return;
      }
      if (key == "Size") {
        fData.FontSize = Number(value, 4, 36);
        return;
      }
    } else if (fSection == "Metrics") {
      if (key == "ScrollBarExtent") {
        fData.ScrollBarExtent = Number(value, 6, 40);
        return;
      }
      if (key == "FrameWidth") {
        fData.FrameWidth = Number(value, 0, 8);
        return;
      }
      if (key == "ButtonMargin") {
        fData.ButtonMargin = Number(value, 0, 24);
        return;
      }
    } else if (fSection == "Buttons") {
      // Points at the optional field the key names, or is null for any other key, so one
      // assignment below serves all four.
      std::optional<TSkinColor>* slot = key == "Ok"           ? &fData.OkButton
                                        : key == "OkText"     ? &fData.OkButtonText
                                        : key == "Cancel"     ? &fData.CancelButton
                                        : key == "CancelText" ? &fData.CancelButtonText
                                                              : nullptr;
      if (slot) {
        *slot = Color(value);
        return;
      }
    } else if (fSection == "StyleSheet") {
      // Any key=value line in [StyleSheet] ends here, since that section holds only "|" lines.
      Fail("style sheet lines begin with \"|\"");
    }
    Fail(Concat("unknown key \"", Shown(key), "\" in [", fSection, "]"));
  }

  TSkinColor Color(const std::string& value) const {
    const auto c = ParseSkinColor(value);
    if (!c) Fail(Concat("\"", Shown(value), "\" is not a colour of the form #rrggbb"));
    return *c;
  }

  // The whole value must parse as an int, an optional leading minus allowed, within [lo, hi].
  // Example: "12px" stops at "p", so end falls short and it fails; "99999999999" overflows int and
  // sets ec.
  int Number(const std::string& value, int lo, int hi) const {
    int v = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || end != value.data() + value.size() || value.empty() || v < lo ||
        v > hi)
      Fail(Concat("\"", Shown(value), "\" is not a whole number from ", std::to_string(lo), " to ",
                  std::to_string(hi)));
    return v;
  }

  const std::string& fText;
  const std::string fFileName;
  int fLine = 0;
  bool fSawSkin = false;
  std::string fSection;
  std::set<std::string> fSections, fKeys;
  TSkinData fData;
};

}  // namespace

// Searches Palette only and gives the first match; the reader never stores a role twice.
std::optional<TSkinColor> TSkinData::Find(const std::string& role) const {
  for (const auto& rc : Palette)
    if (rc.Role == role) return rc.Color;
  return std::nullopt;
}

const std::vector<std::string>& SkinPaletteRoles() {
  // Value accepts a palette key only if it is in this list, matched exactly, letter case included.
  static const std::vector<std::string> roles = {
      "Window", "WindowText", "Base",          "AlternateBase", "ToolTipBase",
      "ToolTipText", "PlaceholderText", "Text", "Button",       "ButtonText",
      "BrightText", "Light",         "Midlight",    "Dark",          "Mid",
      "Shadow",     "Highlight",     "HighlightedText", "Link",   "LinkVisited"};
  return roles;
}

const std::vector<std::string>& RequiredSkinPaletteRoles() {
  // Read requires each of these in [Palette]; each is also in SkinPaletteRoles, so each can be
  // given.
  static const std::vector<std::string> roles = {"Window", "WindowText",      "Base",
                                                 "Text",   "Button",          "ButtonText",
                                                 "Highlight", "HighlightedText"};
  return roles;
}

std::optional<TSkinColor> ParseSkinColor(const std::string& text) {
  // Exactly seven characters: "#" then three pairs of hex digits, each parsed alone, so a pair
  // like "1g" fails as not fully consumed. Example: "#FF8000" gives R 255, G 128, B 0.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint8_t v[3];
  for (int i = 0; i < 3; ++i) {
    const char* p = text.data() + 1 + 2 * i;
    const auto [end, ec] = std::from_chars(p, p + 2, v[i], 16);
    if (ec != std::errc() || end != p + 2) return std::nullopt;
  }
  return TSkinColor{v[0], v[1], v[2]};
}

TSkinData ParseSkin(const std::string& text, const std::string& fileName) {
  return TSkinReader(text, fileName).Read();
}

TSkinData LoadSkinFile(const std::string& path, const std::string& fileName) {
  // Not blocking: a pipe put in the file's place must not hang the program.
  const TFile file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  const int fd = file.fd;
  if (fd < 0) throw EFOpenError(path, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw EFOpenError(path, std::strerror(errno));
  // A folder, device or pipe is refused with EINVAL's message before anything is read.
  if (!S_ISREG(st.st_mode)) throw EFOpenError(path, std::strerror(EINVAL));
  // One byte more than allowed is enough to tell a file that is too large.
  std::string text(kMaxSkinFileSize + 1, '\0');
  size_t got = 0;
  // read may return fewer bytes than asked, so the loop goes on until the buffer is full or read
  // returns 0 at end of file; a call cut short by a signal is retried.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFOpenError(path, std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // The text is cut to what was read; if that is kMaxSkinFileSize + 1 bytes, Read rejects the file
  // as too large.
  text.resize(got);
  return ParseSkin(text, fileName);
}

}  // namespace ie
