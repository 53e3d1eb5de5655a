// Which queues take our own pages: a driverless printer's our raster, a
// PostScript printer's our PostScript, when the job asks nothing that the
// scheduler would carry out or do differently to them.
#include "print/cups/queue_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ie {
namespace {

using TOptions = std::vector<std::pair<std::string, std::string>>;

// `text` with the first `from` in it made `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // If `from` is not in `text`, find returns npos and replace throws std::out_of_range, so a
  // mistyped fragment fails the test loudly instead of quietly leaving the PPD unchanged.
  text.replace(text.find(from), from.size(), to);
  return text;
}

// A driverless queue's PPD as the scheduler makes it: grey and colour,
// three qualities, two-sided with the back printed as the front.
constexpr const char* kDriverlessPpd = R"(*PPD-Adobe: "4.3"
*cupsFilter2: "image/pwg-raster image/pwg-raster 100 -"
*DefaultResolution: 600dpi
*OpenUI *cupsPrintQuality: PickOne
*DefaultcupsPrintQuality: Normal
*cupsPrintQuality Draft: "<</HWResolution[300 300]>>setpagedevice"
*cupsPrintQuality Normal: "<</HWResolution[600 600]>>setpagedevice"
*cupsPrintQuality High: "<</HWResolution[600 600]>>setpagedevice"
*CloseUI: *cupsPrintQuality
*OpenUI *ColorModel: PickOne
*ColorModel FastGray/Fast Grayscale: "<</cupsColorSpace 3/cupsBitsPerColor 1/cupsColorOrder 0>>setpagedevice"
*ColorModel Gray/Grayscale: "<</cupsColorSpace 18/cupsBitsPerColor 8/cupsColorOrder 0>>setpagedevice"
*ColorModel RGB/Color: "<</cupsColorSpace 19/cupsBitsPerColor 8/cupsColorOrder 0>>setpagedevice"
*DefaultColorModel: RGB
*CloseUI: *ColorModel
*OpenUI *Duplex/2-Sided Printing: PickOne
*Duplex None: "<</Duplex false>>setpagedevice"
*CloseUI: *Duplex
*cupsBackSide: Normal
)";

// Each case gives PwgFormOf a PPD, the job's options as name/value pairs in the order given, and
// the dpi of the page we would send. It expects either the raster form the printer takes as it is,
// or nullopt where the job has to go some other way.
TEST(QueueForm, OnlyWhatThePrinterPrintsAsItIsGoesAsRaster) {
  const std::string ppd = kDriverlessPpd;
  // Each derived PPD is a copy of kDriverlessPpd with one fragment swapped, so a case differs from
  // the base queue by exactly one line.
  const auto replaced = [&](const std::string& from, const std::string& to) { return Replaced(ppd, from, to); };
  // As the case names read them, TPwgForm's fields are grey, two-sided and short-edge in that
  // order; the face-up case sets a fourth field for reversed output order. `colour` is the
  // default-constructed form: one-sided colour.
  const TPwgForm colour{}, grey{true, false, false}, longEdge{false, true, false}, shortEdgeGrey{true, true, true};
  struct TCase {
    const char* what;
    std::string ppd;
    TOptions options;
    // The page's resolution must match the one the job selects. That is 600 by the PPD's Normal
    // quality and DefaultResolution, or 300 by Draft, which IPP print-quality 3 also names. A 300
    // dpi page with no quality asked therefore gives nullopt.
    int dpi;
    // nullopt: the scheduler would change or carry out something, so our raster cannot go straight
    // to the printer.
    std::optional<TPwgForm> want;
  } cases[] = {
      {"the queue's defaults, with the queue's own attributes", ppd,
       {{"media", "Letter"}, {"printer-info", "x"}, {"job-sheets", "none,none"}, {"number-up", "1"},
        {"finishings", "3"}, {"copies", "1"}},
       600, colour},
      {"grey by its IPP name", ppd, {{"print-color-mode", "monochrome"}}, 600, grey},
      {"grey by the PPD's model, two-sided short edge by both names", ppd,
       {{"ColorModel", "Gray"}, {"sides", "two-sided-short-edge"}, {"Duplex", "DuplexTumble"}}, 600, shortEdgeGrey},
      {"the first of a name holds", ppd, {{"sides", "two-sided-long-edge"}, {"sides", "one-sided"}}, 600, longEdge},
      {"a model and a colour mode that disagree", ppd, {{"ColorModel", "RGB"}, {"print-color-mode", "monochrome"}},
       600, std::nullopt},
      {"sides and Duplex that disagree", ppd, {{"sides", "one-sided"}, {"Duplex", "DuplexTumble"}}, 600,
       std::nullopt},
      {"a 1-bit model", ppd, {{"ColorModel", "FastGray"}}, 600, std::nullopt},
      {"another resolution than the page's", ppd, {}, 300, std::nullopt},
      {"another resolution by its IPP name", ppd, {{"printer-resolution", "300dpi"}}, 600, std::nullopt},
      {"draft quality, 300 dpi, on a 300 dpi page", ppd, {{"print-quality", "3"}}, 300, colour},
      {"draft quality on a 600 dpi page", ppd, {{"cupsPrintQuality", "Draft"}}, 600, std::nullopt},
      {"options the scheduler's filters carry out", ppd, {{"number-up", "2"}}, 600, std::nullopt},
      {"copies, which a printer may not make of a raster", ppd, {{"copies", "2"}}, 600, std::nullopt},
      {"a banner page", ppd, {{"job-sheets", "standard"}}, 600, std::nullopt},
      {"scaling", ppd, {{"fit-to-page", "true"}}, 600, std::nullopt},
      {"a queue that renders PDF itself", replaced("image/pwg-raster image/pwg-raster", "application/pdf image/pwg-raster"),
       {}, 600, std::nullopt},
      {"a printer that turns the back side", replaced("*cupsBackSide: Normal", "*cupsBackSide: Rotated"),
       {{"sides", "two-sided-long-edge"}}, 600, std::nullopt},
      {"one side on that printer", replaced("*cupsBackSide: Normal", "*cupsBackSide: Rotated"), {}, 600, colour},
      {"colour asked where grey is the default", replaced("*DefaultColorModel: RGB", "*DefaultColorModel: Gray"),
       {{"print-color-mode", "color"}}, 600, colour},
      {"a grey printer's default", replaced("*DefaultColorModel: RGB", "*DefaultColorModel: Gray"), {}, 600, grey},
      {"a printer that stacks pages face up", replaced("*cupsBackSide: Normal", "*DefaultOutputOrder: Reverse"), {},
       600, TPwgForm{false, false, false, true}},
      {"two-sided on that printer", replaced("*cupsBackSide: Normal", "*DefaultOutputOrder: Reverse"),
       {{"sides", "two-sided-long-edge"}}, 600, std::nullopt},
  };
  // All cases share one EXPECT line, so each failure is labelled with its case's `what`.
  for (const TCase& c : cases) EXPECT_EQ(PwgFormOf(c.ppd, c.options, c.dpi), c.want) << c.what;
}

// As a cups-pdf queue's: the printer is Ghostscript, its filter a comment.
constexpr const char* kPostScriptPpd = R"(*PPD-Adobe: "4.3"
*% cupsFilter:    "application/vnd.cups-postscript 0 pstitleiconv"
*LanguageLevel:	"2"
*OpenUI *PageSize/Page Size: PickOne
*CloseUI: *PageSize
*OpenUI *Resolution/Output Resolution: PickOne
*CloseUI: *Resolution
)";

// PostScriptLevelOf returns the PPD's LanguageLevel when our PostScript can go to the queue as it
// is, and 0 otherwise. A commented-out cupsFilter line counts as no filter. Level 1, a missing
// level, an empty PPD, a filter of the queue's own, or any option the scheduler or PPD would act
// on all give 0.
TEST(QueueForm, OnlyAPostScriptPrinterAskedNothingElseTakesPostScript) {
  const std::string ppd = kPostScriptPpd;
  // The base PPD has a tab after "*LanguageLevel:". The "no level given" case must match it byte
  // for byte, or Replaced throws.
  const auto replaced = [&](const std::string& from, const std::string& to) { return Replaced(ppd, from, to); };
  struct TCase {
    const char* what;
    std::string ppd;
    TOptions options;
    // want: 0 where the job must not go as our PostScript, else the level read from the PPD (2 in
    // the base, 3 when replaced).
    int want;
  } cases[] = {
      {"the queue's defaults and attributes, copies, sides, its own option", ppd,
       {{"media", "Letter"}, {"printer-info", "x"}, {"job-sheets", "none"}, {"number-up", "1"}, {"copies", "3"},
        {"sides", "two-sided-long-edge"}, {"Resolution", "300dpi"}, {"print-color-mode", "monochrome"}},
       2},
      {"level 3", replaced("\"2\"", "\"3\""), {}, 3},
      {"level 1, which cannot read ours", replaced("\"2\"", "\"1\""), {}, 0},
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
  // Unlike raster, copies and two-sided printing do not stop PostScript; the first case passes
  // with copies 3 and sides set.
  for (const TCase& c : cases) EXPECT_EQ(PostScriptLevelOf(c.ppd, c.options), c.want) << c.what;
}

// The job's copies, its -o options and the user's defaults for the queue
// together: the job's own hold over the defaults, and copies to a
// driverless printer make it PDF from wherever they come.
TEST(QueueForm, TheJobsCopiesAndOptionsHoldOverTheUsersDefaults) {
  // The first member of TQueueSetup is cleared only in the "no scheduler" case. The second is the
  // queue's PPD text and the third the user's saved defaults as name/value pairs.
  const std::string driverless = kDriverlessPpd, postScript = kPostScriptPpd;
  const TPwgForm colour{};
  struct TCase {
    const char* what;
    TQueueSetup setup;
    // The job's -o options as "name=value" strings; they override a user default of the same name.
    std::vector<std::string> options;
    // A count of 0 leaves copies to the user's default or to -o. For example, "the user's three
    // copies" passes 0 and gets nullopt, while an explicit 1 over that same default gives colour.
    int copies;
    std::optional<TPwgForm> pwg;
    int postScript;
    // Defaults to a portrait sheet. The two landscape cases clear it and expect neither a raster
    // form nor PostScript, even where one copy and no options would otherwise qualify.
    bool upright = true;
  } cases[] = {
      {"one copy", {true, driverless, {}}, {}, 1, colour, 0},
      {"two copies", {true, driverless, {}}, {}, 2, std::nullopt, 0},
      {"two copies over the user's one", {true, driverless, {{"copies", "1"}}}, {}, 2, std::nullopt, 0},
      {"the user's three copies", {true, driverless, {{"copies", "3"}}}, {}, 0, std::nullopt, 0},
      {"one copy over the user's three", {true, driverless, {{"copies", "3"}}}, {}, 1, colour, 0},
      {"two copies by -o", {true, driverless, {{"copies", "1"}}}, {"copies=2"}, 0, std::nullopt, 0},
      {"one side by -o over the user's two", {true, driverless, {{"sides", "two-sided-long-edge"}}},
       {"sides=one-sided"}, 0, colour, 0},
      {"two copies to a PostScript printer", {true, postScript, {{"copies", "1"}}}, {}, 2, std::nullopt, 2},
      {"the user's pages per sheet", {true, postScript, {{"number-up", "2"}}}, {}, 1, std::nullopt, 0},
      {"one page per sheet by -o over the user's two", {true, postScript, {{"number-up", "2"}}}, {"number-up=1"},
       1, std::nullopt, 2},
      {"no scheduler", {false, driverless, {}}, {}, 1, std::nullopt, 0},
      {"a landscape sheet to a driverless printer", {true, driverless, {}}, {}, 1, std::nullopt, 0, false},
      {"a landscape sheet to a PostScript printer", {true, postScript, {}}, {}, 1, std::nullopt, 0, false},
  };
  for (const TCase& c : cases) {
    // 600 matches the driverless PPD's default resolution, so the only things that decide whether
    // a raster form comes back are copies, options and orientation.
    const TQueueForm form = QueueFormFor(c.setup, c.options, c.copies, 600, c.upright);
    EXPECT_EQ(form.Pwg, c.pwg) << c.what;
    // For the PostScript queue, two copies still give level 2, while the same copies to the
    // driverless queue give nullopt.
    EXPECT_EQ(form.PostScript, c.postScript) << c.what;
  }
}

}  // namespace
}  // namespace ie
