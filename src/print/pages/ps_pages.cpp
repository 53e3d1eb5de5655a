#include "print/pages/ps_pages.h"

#include <cerrno>
#include <cmath>
#include <string>

#include "platform/sysutils.h"
#include "print/printer.h"

namespace ie {

namespace {

// Text waits in memory up to this much before it goes to the file.
constexpr std::size_t kFlushBytes = 64 * 1024;

// ASCII85 characters a line: the structuring comments' 255 at most.
constexpr int kLineChars = 76;

// A structuring comment's line, "%%Name: (text)": printable ASCII as it is,
// anything else (a file name's line break, its UTF-8) escaped, so that no
// name can end the comment or start one of its own. A long text is cut
// after escaping, at a whole escape, so the line keeps to 255 characters.
std::string CommentLine(const std::string& name, const std::string& text) {
  std::string out = "%%" + name + ": (";
  constexpr std::size_t kMaxLine = 255;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    char escaped[5] = {static_cast<char>(c), 0, 0, 0, 0};
    if (c == '(' || c == ')' || c == '\\') {
      escaped[0] = '\\';
      escaped[1] = static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      escaped[0] = '\\';
      escaped[1] = static_cast<char>('0' + (c >> 6));
      escaped[2] = static_cast<char>('0' + ((c >> 3) & 7));
      escaped[3] = static_cast<char>('0' + (c & 7));
    }
    const std::size_t n = std::char_traits<char>::length(escaped);
    if (out.size() + n + 1 > kMaxLine) break;  // room for the closing parenthesis
    out.append(escaped, n);
  }
  return out + ")";
}

}  // namespace

TPsPages::TPsPages(const TPageGeometry& geometry, int languageLevel, const std::string& title,
                   const std::string& creator, const std::string& folder, const std::string& shown)
    : fGeometry(geometry), fLevel(languageLevel < 3 ? 2 : 3), fShown(shown) {
  if ((fFile.Handle = OpenUnnamedFile(folder)) < 0)
    throw EPrinter("Cannot create " + shown + ". " + SysErrorMessage(errno));
  const double w = geometry.PaperWidth, h = geometry.PaperHeight;
  fText = "%!PS-Adobe-3.0\n" + CommentLine("Creator", creator) + "\n" + CommentLine("Title", title) +
          "\n%%BoundingBox: 0 0 " + std::to_string(static_cast<long long>(std::ceil(w))) + " " +
          std::to_string(static_cast<long long>(std::ceil(h))) + "\n%%HiResBoundingBox: 0 0 " + PageNumber(w) +
          " " + PageNumber(h) +
          "\n%%LanguageLevel: " + std::to_string(fLevel) + "\n%%DocumentData: Clean7Bit\n%%Pages: (atend)\n%%EndComments\n"
          "%%BeginProlog\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n";
  StartPage();
}

void TPsPages::StartPage() {
  ++fPages;
  fText += "%%Page: " + std::to_string(fPages) + " " + std::to_string(fPages) +
           "\n%%BeginPageSetup\n%%EndPageSetup\ngsave [" + PageTransform(fGeometry) + "] concat\n";
}

void TPsPages::Fill(TColor color, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  fText += ColorNumbers(color) + " setrgbcolor " + RectNumbers(x, y, w, h) + " rectfill\n";
  if (fText.size() >= kFlushBytes) Flush();
}

void TPsPages::Place(const TPageImage& image, const std::array<double, 6>& m, std::int64_t cx, std::int64_t cy,
                     std::int64_t cw, std::int64_t ch) {
  const bool rgb = image.ColorSpace == pcsRgb;
  const std::string width = std::to_string(image.Width), height = std::to_string(image.Height);
  // Level 3: the data once a page, kept by the interpreter (read whole as
  // the stream is made) and read again from its start for each placing.
  std::string source = "ieData";
  if (fLevel >= 3) {
    const auto [it, added] = fPageImages.try_emplace(PageImageKey(image), "ieImage" + std::to_string(fImageNames + 1));
    if (added) {
      ++fImageNames;
      // In a procedure, read whole before it runs: the stream then starts
      // just after "exec".
      fText += "{ /" + it->second + " currentfile /ASCII85Decode filter /ReusableStreamDecode filter def } exec\n";
      AddAscii85(image.Data);
    }
    source = it->second;
  }
  fText += "gsave " + RectNumbers(cx, cy, cw, ch) + " rectclip [" + MatrixNumbers(m);
  const std::string dictionary = "<< /ImageType 1 /Width " + width + " /Height " + height + " /BitsPerComponent " +
                                 std::to_string(image.BitsPerComponent) + " /Decode [" +
                                 (rgb ? "0 1 0 1 0 1" : "0 1") + "] /ImageMatrix [" + width + " 0 0 -" + height +
                                 " 0 " + height + "] /Interpolate false\n/DataSource " + source + " " +
                                 DecodeParameters(image) + " " + DecodeFilterName(image) + " filter >> image";
  fText += "] concat " + std::string(rgb ? "/DeviceRGB" : "/DeviceGray") + " setcolorspace\n";
  if (source != "ieData") {
    fText += source + " 0 setfileposition " + dictionary + "\ngrestore\n";
    if (fText.size() >= kFlushBytes) Flush();
    return;
  }
  // The procedure is read whole before it runs, so the image reads its
  // data from just after "exec", and flushfile then takes the rest of the
  // text, its end-of-data mark included, whatever the decoders left.
  fText += "{ /ieData currentfile /ASCII85Decode filter def\n" + dictionary + " ieData flushfile } exec\n";
  AddAscii85(image.Data);
  fText += "grestore\n";
  if (fText.size() >= kFlushBytes) Flush();
}

void TPsPages::AddAscii85(const std::string& data) {
  std::string line;
  const auto endLine = [&] {
    // A line that starts "%" would read as a comment to the filters that
    // scan the document; the decoder skips the space.
    if (line[0] == '%') fText += ' ';
    fText += line;
    fText += '\n';
    line.clear();
    if (fText.size() >= kFlushBytes) Flush();
  };
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t n = data.size();
  for (std::size_t i = 0; i < n; i += 4) {
    const std::size_t k = std::min<std::size_t>(4, n - i);
    std::uint32_t v = 0;
    for (std::size_t j = 0; j < 4; ++j) v = v << 8 | (j < k ? p[i + j] : 0);
    if (k == 4 && v == 0) {
      line += 'z';
    } else {
      char group[5];
      for (int j = 4; j >= 0; --j, v /= 85) group[j] = static_cast<char>('!' + v % 85);
      line.append(group, k + 1);  // a last group of k bytes: k + 1 characters
    }
    if (static_cast<int>(line.size()) >= kLineChars) endLine();
  }
  line += "~>";
  endLine();
}

void TPsPages::EndPage() {
  fText += "grestore showpage\n";
  ForgetPageImages();
  fText += "%%PageTrailer\n";
  StartPage();
}

void TPsPages::ForgetPageImages() {
  // What the page kept goes with it: the next page is independent of it.
  for (const auto& [key, name] : fPageImages) fText += "userdict /" + name + " undef\n";
  fPageImages.clear();
}

void TPsPages::Flush() {
  if (const int err = WriteAllAt(fFile.Handle, fText.data(), fText.size(), fSize))
    throw EPrinter("Cannot write " + fShown + ". " + SysErrorMessage(err));
  fSize += static_cast<std::int64_t>(fText.size());
  fText.clear();
}

void TPsPages::Write(const std::function<void(const unsigned char*, std::size_t)>& write) {
  fText += "grestore showpage\n";
  ForgetPageImages();
  fText += "%%PageTrailer\n%%Trailer\n%%Pages: " + std::to_string(fPages) + "\n%%EOF\n";
  Flush();
  if (const int err = ReadRangeTo(fFile.Handle, 0, fSize, write))
    throw EPrinter("Cannot read " + fShown + ". " + SysErrorMessage(err));
}

}  // namespace ie
