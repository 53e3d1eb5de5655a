// The form a queue takes a job in: PWG raster made here (a driverless
// queue), PostScript (a PostScript printer's), or PDF, which any queue's
// filters render.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "print/cups/cups_scheduler.h"
#include "print/pages/pwg_canvas.h"

namespace ie {

// The form a queue prints our own raster in, from its PPD and the job's
// options (name and value, the first of a name winning), at `dpi`: only for a queue that hands PWG raster to its
// printer as it is (a driverless queue), and only when nothing the
// options ask for needs the scheduler's filters (scaling, pages per
// sheet, banners, a back side turned, copies: the scheduler makes those
// of a PDF, where a printer may not make them of a raster) and the colour
// space and
// resolution they choose are 8-bit grey or sRGB at `dpi`. None otherwise:
// the job then goes as PDF, which the scheduler renders itself.
std::optional<TPwgForm> PwgFormOf(const std::string& ppd,
                                  const std::vector<std::pair<std::string, std::string>>& options, int dpi);

// The PostScript language level of a queue whose printer takes PostScript
// as it is (a PPD with no filter of its own), when nothing the options ask
// for is done differently to PostScript than to PDF by the scheduler's
// filters (scaling, pages per sheet, page ranges, banners: they place a
// PDF page and a PostScript one apart); 0 otherwise.
int PostScriptLevelOf(const std::string& ppd, const std::vector<std::pair<std::string, std::string>>& options);

struct TQueueForm {
  std::optional<TPwgForm> Pwg;  // our own raster, in this form
  int PostScript = 0;           // else PostScript of this level; else PDF
};

// The form for `queue` ("queue/instance" too) and the job's options as
// lp's -o takes them ("name=value", several in one), with the user's
// defaults for it (lpoptions) under them, asked of the scheduler with every
// wait bounded; PDF when it does not answer. `copies` as the job asks for
// them, 0 for the queue's default. A sheet that is not `upright` (portrait)
// goes as PDF: raster and PostScript are fed upright, and only PDF pages
// are turned by the scheduler.
TQueueForm QueueForm(const std::string& queue, const std::vector<std::string>& options, int copies, int dpi,
                     bool upright);

// The same for a queue whose setup is known: the job's copies first, then
// its options, then the user's defaults, the first of a name holding.
TQueueForm QueueFormFor(const TQueueSetup& setup, const std::vector<std::string>& options, int copies, int dpi,
                        bool upright);

}  // namespace ie
