// Which queues take PostScript made here: a PostScript printer's, when the
// job asks nothing that the scheduler would do differently to it.
#include "print/qt/queue_form.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ie {
namespace {

// As a cups-pdf queue's: the printer is Ghostscript, its filter a comment.
constexpr const char* kPpd = R"(*PPD-Adobe: "4.3"
*% cupsFilter:    "application/vnd.cups-postscript 0 pstitleiconv"
*LanguageLevel:	"2"
*OpenUI *PageSize/Page Size: PickOne
*CloseUI: *PageSize
*OpenUI *Resolution/Output Resolution: PickOne
*CloseUI: *Resolution
)";

// Each case pairs a PPD text and option list with the level PostScriptLevelOf should return: the
// PPD's LanguageLevel when the queue takes PostScript as is, and 0 otherwise.
TEST(QueueForm, OnlyAPostScriptPrinterAskedNothingElseTakesPostScript) {
  using TOptions = std::vector<std::pair<std::string, std::string>>;
  const std::string ppd = kPpd;
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = ppd;
    // Only the first occurrence of from in a copy of ppd is changed; from must occur, or find
    // gives npos and replace throws std::out_of_range. The first "\"2\"" is the LanguageLevel
    // value, since the header's "4.3" and the commented filter hold no "2".
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct TCase {
    const char* what;
    std::string ppd;
    TOptions options;
    // 0 means the queue must not get PostScript made here; otherwise it is the expected PostScript
    // level.
    int want;
  } cases[] = {
      {"the queue's defaults and attributes, copies, sides, its own option", ppd,
       {{"media", "Letter"}, {"printer-info", "x"}, {"job-sheets", "none"}, {"number-up", "1"}, {"copies", "3"},
        {"sides", "two-sided-long-edge"}, {"Resolution", "300dpi"}, {"print-color-mode", "monochrome"}},
       2},
      {"level 3", replaced("\"2\"", "\"3\""), {}, 3},
      {"the first of a name holds", ppd, {{"number-up", "1"}, {"number-up", "4"}}, 2},
      {"pages per sheet", ppd, {{"number-up", "2"}}, 0},
      {"a banner", ppd, {{"job-sheets", "standard"}}, 0},
      {"scaling", ppd, {{"fit-to-page", "true"}}, 0},
      {"a page range", ppd, {{"page-ranges", "1"}}, 0},
      {"an option the PPD does not have", ppd, {{"PDFVer", "1.4"}}, 0},
      {"a filter of its own", replaced("*% cupsFilter:", "*cupsFilter:"), {}, 0},
      {"a driverless queue",
       "*PPD-Adobe: \"4.3\"\n*cupsFilter2: \"image/pwg-raster image/pwg-raster 0 -\"\n*LanguageLevel: \"3\"\n", {}, 0},
      {"no level given", replaced("*LanguageLevel:\t\"2\"\n", ""), {}, 0},
      {"no PPD (a raw queue)", "", {}, 0},
  };
  // c.what names the failing case, because every case runs in this one loop and EXPECT_EQ carries
  // on past a failure.
  for (const TCase& c : cases) EXPECT_EQ(PostScriptLevelOf(c.ppd, c.options), c.want) << c.what;
}

}  // namespace
}  // namespace ie
