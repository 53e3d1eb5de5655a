#include "print/cups/queue_form.h"

#include <cups/cups.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "print/cups/cups_scheduler.h"

namespace ie {

namespace {

using TOptionList = std::vector<std::pair<std::string, std::string>>;

struct TResolution {
  int X = 0, Y = 0;
  friend bool operator==(const TResolution&, const TResolution&) = default;
};

// What a PPD says that matters here.
struct TPpd {
  bool PassesPwg = false;  // PWG raster goes to the printer as it is
  bool Filters = false;    // the queue has a filter of its own
  int LanguageLevel = 0;   // of the PostScript the printer takes
  std::set<std::string> Keywords;  // its options' main keywords
  std::map<std::string, std::pair<int, int>> ColorModels;  // colour space, bits per colour
  std::string DefaultColorModel;
  std::map<std::string, TResolution> Qualities;  // cupsPrintQuality choices
  std::string DefaultQuality;
  TResolution DefaultResolution;
  bool Duplex = false;
  std::string BackSide;
  bool Reverse = false;  // the printer stacks pages face up
};

// The number after `key` in `text`, or -1.
int NumberAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + key.size());
}

// "<</HWResolution[600 300]>>setpagedevice".
TResolution HwResolutionOf(const std::string& line) {
  const std::size_t at = line.find("HWResolution[");
  if (at == std::string::npos) return {};
  char* end = nullptr;
  TResolution r;
  r.X = static_cast<int>(std::strtol(line.c_str() + at + 13, &end, 10));
  r.Y = static_cast<int>(std::strtol(end, &end, 10));
  return r;
}

// "600dpi", "600x300dpi".
TResolution ResolutionOf(const std::string& text) {
  TResolution r;
  char* end = nullptr;
  r.X = static_cast<int>(std::strtol(text.c_str(), &end, 10));
  r.Y = r.X;
  if (*end == 'x') r.Y = static_cast<int>(std::strtol(end + 1, &end, 10));
  if (std::string(end) != "dpi") return {};
  return r;
}

// A main keyword's choice: "*ColorModel Gray/Grayscale: ..." gives "Gray".
std::string ChoiceOf(const std::string& line, std::size_t from) {
  const std::size_t end = line.find_first_of("/:", from);
  return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A default's value: "*DefaultColorModel: Gray" gives "Gray".
std::string ValueOf(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return {};
  const std::size_t start = line.find_first_not_of(" \t", colon + 1);
  const std::size_t end = line.find_last_not_of(" \t\r");
  return start == std::string::npos ? std::string() : line.substr(start, end + 1 - start);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

TPpd ReadPpd(const std::string& text) {
  TPpd ppd;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (StartsWith(line, "*cupsFilter")) ppd.Filters = true;
    if (StartsWith(line, "*cupsFilter2: \"image/pwg-raster image/pwg-raster ")) {
      ppd.PassesPwg = true;
    } else if (StartsWith(line, "*LanguageLevel:")) {
      const std::string level = ValueOf(line);  // "3", quotes and all
      ppd.LanguageLevel = std::atoi(level.c_str() + (StartsWith(level, "\"") ? 1 : 0));
    } else if (StartsWith(line, "*OpenUI *")) {
      ppd.Keywords.insert(ChoiceOf(line, 9));
      if (StartsWith(line, "*OpenUI *Duplex")) ppd.Duplex = true;
    } else if (StartsWith(line, "*ColorModel ")) {
      ppd.ColorModels[ChoiceOf(line, 12)] = {NumberAfter(line, "cupsColorSpace "),
                                             NumberAfter(line, "cupsBitsPerColor ")};
    } else if (StartsWith(line, "*DefaultColorModel:")) {
      ppd.DefaultColorModel = ValueOf(line);
    } else if (StartsWith(line, "*cupsPrintQuality ")) {
      ppd.Qualities[ChoiceOf(line, 18)] = HwResolutionOf(line);
    } else if (StartsWith(line, "*DefaultcupsPrintQuality:")) {
      ppd.DefaultQuality = ValueOf(line);
    } else if (StartsWith(line, "*DefaultResolution:")) {
      ppd.DefaultResolution = ResolutionOf(ValueOf(line));
    } else if (StartsWith(line, "*cupsBackSide:")) {
      ppd.BackSide = ValueOf(line);
    } else if (StartsWith(line, "*DefaultOutputOrder:")) {
      ppd.Reverse = ValueOf(line) == "Reverse";
    }
  }
  return ppd;
}

// The CUPS colour spaces of 8-bit grey and sRGB.
constexpr int kSpaceGrey = 18, kSpaceRgb = 19;

// One choice that two options may each make (sides and Duplex, say): a
// second that differs leaves it undecided.
template <typename T>
struct TChoice {
  std::optional<T> Value;
  bool Conflict = false;
  void Set(const T& v) {
    if (Value && !(*Value == v)) Conflict = true;
    Value = v;
  }
};

// What an option does to pages laid out here, whatever form they go in.
enum TOptionEffect {
  oeNone,     // nothing: the paper they were laid out on, no banners, one page a sheet, the job's or queue's own
  oeChanges,  // the scheduler's filters change the pages
  oeOther,    // depends on the form
};

TOptionEffect EffectOf(const std::string& name, const std::string& value) {
  if (name == "job-sheets") return value == "none" || value == "none,none" ? oeNone : oeChanges;
  // The library lists the queue's attributes among the options.
  if (name == "media" || name == "PageSize" || name == "PageRegion" || name == "collate" ||
      StartsWith(name, "job-") || StartsWith(name, "printer-") || StartsWith(name, "marker-") ||
      name == "device-uri")
    return name == "printer-resolution" ? oeOther : oeNone;
  if (name == "number-up") return value == "1" ? oeNone : oeChanges;
  if (name == "finishings") return value == "3" ? oeNone : oeChanges;
  return oeOther;
}

}  // namespace

std::optional<TPwgForm> PwgFormOf(const std::string& ppdText, const TOptionList& options, int dpi) {
  const TPpd ppd = ReadPpd(ppdText);
  if (!ppd.PassesPwg) return std::nullopt;
  TChoice<TPwgForm> sides;  // only its Duplex and Tumble
  TChoice<std::string> model;
  TChoice<bool> grey;
  TChoice<TResolution> resolution;
  std::map<std::string, bool> seen;
  for (const auto& [name, value] : options) {
    if (seen[name]) continue;  // the first of a name holds, as the scheduler takes it
    seen[name] = true;
    const TOptionEffect effect = EffectOf(name, value);
    if (effect == oeChanges) return std::nullopt;
    if (effect == oeNone) continue;
    if (name == "copies") {
      if (value != "1") return std::nullopt;  // the printer may not make copies of a raster
    } else if (name == "sides" || name == "Duplex") {
      if (value == "one-sided" || value == "None") sides.Set(TPwgForm{});
      else if (value == "two-sided-long-edge" || value == "DuplexNoTumble") sides.Set(TPwgForm{false, true, false});
      else if (value == "two-sided-short-edge" || value == "DuplexTumble") sides.Set(TPwgForm{false, true, true});
      else return std::nullopt;
    } else if (name == "print-color-mode") {
      if (value == "monochrome" || value == "process-monochrome") grey.Set(true);
      else if (value == "color") grey.Set(false);
      else if (value != "auto") return std::nullopt;
    } else if (name == "ColorModel") {
      model.Set(value);
    } else if (name == "print-quality" || name == "cupsPrintQuality") {
      static const std::map<std::string, std::string> kIpp = {{"3", "Draft"}, {"4", "Normal"}, {"5", "High"}};
      const std::string quality = name == "print-quality" ? (kIpp.count(value) ? kIpp.at(value) : "") : value;
      const auto it = ppd.Qualities.find(quality);
      if (it == ppd.Qualities.end()) return std::nullopt;
      resolution.Set(it->second);
    } else if (name == "printer-resolution" || name == "Resolution") {
      resolution.Set(ResolutionOf(value));
    } else {
      // Anything else may ask the scheduler's filters to change the pages.
      return std::nullopt;
    }
  }
  if (sides.Conflict || model.Conflict || grey.Conflict || resolution.Conflict) return std::nullopt;

  // The colour space: the model chosen, else the first of the kind asked
  // for, else the queue's default.
  std::string chosen = model.Value.value_or("");
  if (chosen.empty() && grey.Value) {
    for (const auto& [name, space] : ppd.ColorModels)
      if (space == std::pair{*grey.Value ? kSpaceGrey : kSpaceRgb, 8}) {
        chosen = name;
        break;
      }
    if (chosen.empty()) return std::nullopt;
  }
  if (chosen.empty()) chosen = ppd.DefaultColorModel;
  const auto space = ppd.ColorModels.find(chosen);
  if (space == ppd.ColorModels.end() || space->second.second != 8 ||
      (space->second.first != kSpaceGrey && space->second.first != kSpaceRgb))
    return std::nullopt;
  // A model and a colour mode that disagree.
  if (grey.Value && *grey.Value != (space->second.first == kSpaceGrey)) return std::nullopt;

  TResolution wanted;
  if (resolution.Value) wanted = *resolution.Value;
  else if (const auto q = ppd.Qualities.find(ppd.DefaultQuality); q != ppd.Qualities.end()) wanted = q->second;
  else wanted = ppd.DefaultResolution;
  if (!(wanted == TResolution{dpi, dpi})) return std::nullopt;

  TPwgForm form = sides.Value.value_or(TPwgForm{});
  // The back of a sheet as the front: a printer that wants it turned gets
  // PDF, and so does one that stacks two-sided sheets face up.
  if (form.Duplex && (!ppd.Duplex || (ppd.BackSide != "Normal" && !ppd.BackSide.empty()) || ppd.Reverse))
    return std::nullopt;
  form.Reverse = ppd.Reverse;
  form.Grey = space->second.first == kSpaceGrey;
  return form;
}

int PostScriptLevelOf(const std::string& ppdText, const TOptionList& options) {
  const TPpd ppd = ReadPpd(ppdText);
  if (!StartsWith(ppdText, "*PPD-Adobe:") || ppd.Filters || ppd.LanguageLevel < 2) return 0;
  std::set<std::string> seen;
  for (const auto& [name, value] : options) {
    if (!seen.insert(name).second) continue;  // the first of a name holds
    const TOptionEffect effect = EffectOf(name, value);
    if (effect == oeChanges) return 0;
    // Copies, sides, colour and quality become the PPD's own code either
    // way, and so does any of its options.
    if (effect == oeOther && name != "copies" && name != "sides" && name != "print-color-mode" &&
        name != "print-quality" && name != "printer-resolution" && !ppd.Keywords.count(name))
      return 0;
  }
  return ppd.LanguageLevel;
}

TQueueForm QueueForm(const std::string& queue, const std::vector<std::string>& options, int copies, int dpi,
                     bool upright) {
  // A turned sheet goes as PDF, whatever the queue.
  if (!upright) return {};
  return QueueFormFor(QueueSetup(queue), options, copies, dpi, upright);
}

TQueueForm QueueFormFor(const TQueueSetup& setup, const std::vector<std::string>& options, int copies, int dpi,
                        bool upright) {
  if (!setup.Known || !upright) return {};
  TOptionList list;
  int count = 0;
  cups_option_t* parsed = nullptr;
  // As lp's -o: "name=value", several in one string, quotes kept together.
  for (const std::string& o : options) count = cupsParseOptions(o.c_str(), count, &parsed);
  // Later ones replace earlier ones of the same name there, as for the job.
  if (copies > 0) list.emplace_back("copies", std::to_string(copies));
  for (int i = 0; i < count; ++i) list.emplace_back(parsed[i].name, parsed[i].value);
  cupsFreeOptions(count, parsed);
  // The user's defaults go under the job's own.
  list.insert(list.end(), setup.UserDefaults.begin(), setup.UserDefaults.end());
  TQueueForm form;
  form.Pwg = PwgFormOf(setup.Ppd, list, dpi);
  if (!form.Pwg) form.PostScript = PostScriptLevelOf(setup.Ppd, list);
  return form;
}

}  // namespace ie
