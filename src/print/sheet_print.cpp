#include "print/sheet_print.h"

#include <algorithm>
#include <memory>

#include "image/iebitmap.h"
#include "image/orientation.h"
#include "image/pixel_hash.h"
#include "platform/canvas.h"
#include "platform/encoded_picture.h"
#include "print/printer.h"

namespace ie {

namespace {

// Cut marks run this far out from a cell's corners, where there is room.
constexpr double kCutMarkInches = 0.125;

// The size in pixels the layout reckons with.
std::int32_t LaidOutWidth(const TPrintSource& s) { return s.Width > 0 ? s.Width : s.Image->Width(); }
std::int32_t LaidOutHeight(const TPrintSource& s) { return s.Height > 0 ? s.Height : s.Image->Height(); }

// A picture turned a quarter for its cells: its pixels turned once for
// all its copies on the sheet, and its own data told to turn the same way
// when the pixels were what that data decodes to.
struct TTurned {
  std::unique_ptr<TIEBitmap> Image;
  std::shared_ptr<const TEncodedPicture> Encoded;
  TPrintSource Source;
};

std::unique_ptr<TTurned> Turn(const TPrintSource& src) {
  auto t = std::make_unique<TTurned>();
  t->Image = std::make_unique<TIEBitmap>(src.Image);
  if (t->Image->Width() != src.Image->Width() || !ApplyExifOrientation(*t->Image, kQuarterTurn)) return nullptr;
  if (src.Encoded && PixelHash(*src.Image) == src.Encoded->PixelHash) {
    auto e = std::make_shared<TEncodedPicture>(*src.Encoded);
    e->Orientation = QuarterTurned(e->Orientation);
    e->PixelHash = PixelHash(*t->Image);
    t->Encoded = std::move(e);
  }
  t->Source = src;
  t->Source.Image = t->Image.get();
  t->Source.Encoded = t->Encoded;
  t->Source.DpiX = src.DpiY;
  t->Source.DpiY = src.DpiX;
  t->Source.Width = src.Height;
  t->Source.Height = src.Width;
  return t;
}

}  // namespace

TSheetJob PlanSheets(const TSheetLayout& layout, const TMargins& margins, std::size_t pictures,
                     double pageWidth, double pageHeight, int dpiX, int dpiY) {
  TSheetJob job;
  job.Layout = layout;
  job.Margins = margins;
  job.Cells = LayoutSheetCells(layout, pageWidth, pageHeight, margins, dpiX, dpiY);
  job.Sheets = AssignCells(static_cast<std::int64_t>(pictures), layout.Copies,
                           static_cast<std::int64_t>(job.Cells.Cells.size()));
  return job;
}

TSheetJob PlanSheets(const TSheetLayout& layout, const TMargins& margins, std::size_t pictures,
                     TPrinter* printer) {
  const TPrinter& p = printer != nullptr ? *printer : Printer();
  const int dpiX = p.GetDeviceCaps(LOGPIXELSX), dpiY = p.GetDeviceCaps(LOGPIXELSY);
  return PlanSheets(layout, margins, pictures, PageInches(p.PageWidth(), dpiX), PageInches(p.PageHeight(), dpiY),
                    dpiX, dpiY);
}

TCellPicture SheetCellPicture(const TSheetJob& job, std::size_t cell, const TSheetPicture& p, int dpiX, int dpiY) {
  if (cell >= job.Cells.Cells.size() || p.Source.Image == nullptr) return {};
  return PlaceInCell(PictureArea(job.Cells.Cells[cell], job.Layout), LaidOutWidth(p.Source), LaidOutHeight(p.Source), dpiX, dpiY,
                     job.Layout.Fill, p.Offset);
}

void DrawSheet(const TSheetJob& job, std::size_t sheet, const TSheetPictures& pictures, TCanvas& canvas,
               int dpiX, int dpiY, double gamma, const TCaptionDraw& caption) {
  if (sheet >= job.Sheets.size()) return;
  const std::vector<std::int32_t>& held = job.Sheets[sheet];
  const std::size_t n = std::min(held.size(), job.Cells.Cells.size());
  std::vector<TDeviceRect> cells;
  cells.reserve(job.Cells.Cells.size());
  for (const TInchRect& c : job.Cells.Cells) cells.push_back(DeviceRect(dpiX, dpiY, c));

  // The turned copy of the last picture that turned: its copies follow
  // one another, and one turned picture at a time is all the memory kept.
  std::int32_t turnedOf = -1;
  std::unique_ptr<TTurned> turned;
  for (std::size_t i = 0; i < n; ++i) {
    if (held[i] < 0) continue;
    const TSheetPicture* p = pictures ? pictures(held[i]) : nullptr;
    if (p == nullptr || p->Source.Image == nullptr) continue;
    const TCellPicture placed = SheetCellPicture(job, i, *p, dpiX, dpiY);
    const TPrintSource* source = &p->Source;
    const TDeviceRect box = CellPictureRect(placed, dpiX, dpiY);
    if (placed.Turned) {
      if (turnedOf != held[i]) {
        turned.reset();
        turned = Turn(p->Source);
        turnedOf = held[i];
      }
      if (!turned) continue;  // no memory for the turned copy: the cell stays blank
      source = &turned->Source;
    }
    {
      // A cropped picture is drawn whole and clipped to its cell (above
      // the caption), so that its pixels are those of the same picture
      // fitted at that scale.
      const TDeviceRect c = DeviceRect(dpiX, dpiY, placed.Cell);
      const TClipScope clip(canvas, TRect{c.X, c.Y, c.X + c.Width, c.Y + c.Height});
      PrintImageInRect(*source, canvas, box, gamma);
    }
    if (caption && job.Layout.CaptionHeight > 0)
      caption(canvas, held[i], DeviceRect(dpiX, dpiY, CaptionArea(job.Cells.Cells[i], job.Layout)), box);
  }

  if (job.Layout.CutMarks) {
    const std::int32_t length = DeviceRect(dpiX, dpiY, TInchRect{0, 0, kCutMarkInches, 0}).Width;
    const TBrush brush = canvas.Brush;
    canvas.Brush = TBrush{clBlack, bsSolid};
    const std::int32_t w = canvas.GetDeviceCaps(HORZRES), h = canvas.GetDeviceCaps(VERTRES);
    // The cells that hold a picture; a stroke along a cell's edge can only
    // reach the next cell of its row or column.
    const auto columns = static_cast<std::size_t>(job.Cells.Columns);
    for (std::size_t i = 0; i < n; ++i) {
      if (held[i] < 0) continue;
      std::vector<TDeviceRect> next;
      if (i % columns > 0) next.push_back(cells[i - 1]);
      if (i % columns + 1 < columns && i + 1 < cells.size()) next.push_back(cells[i + 1]);
      if (i >= columns) next.push_back(cells[i - columns]);
      if (i + columns < cells.size()) next.push_back(cells[i + columns]);
      for (const TDeviceRect& m : CutMarks(cells[i], next, w, h, length))
        canvas.FillRect(TRect{m.X, m.Y, m.X + m.Width, m.Y + m.Height});
    }
    canvas.Brush = brush;
  }
}

void PrintSheet(const TSheetJob& job, std::size_t sheet, const TSheetPictures& pictures, TCanvas* canvas,
                double gamma, const TCaptionDraw& caption) {
  TCanvas& c = canvas != nullptr ? *canvas : Printer().Canvas();
  DrawSheet(job, sheet, pictures, c, c.GetDeviceCaps(LOGPIXELSX), c.GetDeviceCaps(LOGPIXELSY), gamma, caption);
}

void PreviewSheet(const TSheetJob& job, std::size_t sheet, const TSheetPictures& pictures, TBitmap& dest,
                  std::int32_t maxWidth, std::int32_t maxHeight, TPrinter* printer, double gamma,
                  const TCaptionDraw& caption) {
  // The job's cells in inches, drawn at the preview's resolution: the
  // cells are the printed ones, not those of the preview's slightly
  // different page.
  PreviewPrinterPage(dest, maxWidth, maxHeight, printer, job.Margins,
                     [&](TCanvas& canvas, int dpiX, int dpiY, double, double) {
                       DrawSheet(job, sheet, pictures, canvas, dpiX, dpiY, gamma, caption);
                     });
}

}  // namespace ie
