/*
 * Lays out sheets of pictures in inches, either as a fixed grid or as many cells of a photo size
 * as fit, turned when that fits more and centred inside the margins. A job's pictures are spread
 * over the sheets cell by cell. Each picture is fitted or cropped into its cell, with an offset
 * that a drag can change. Cell and picture rectangles become device pixels for drawing and for cut
 * marks along the cell edges. Bad sizes, margins, gaps, captions and oversized jobs raise
 * ESheetLayout with a message in inches.
 */
#include "print/sheet_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace ie {

namespace {

// Width and height are in inches, with metric sizes divided by 2.54 (cm) or 25.4 (mm). The names
// hold no capitals, which PhotoSizeNamed relies on.
constexpr std::array<TPhotoSize, 10> kPhotoSizes{{
    {"2x3", 2, 3},
    {"3.5x5", 3.5, 5},
    {"4x6", 4, 6},
    {"5x7", 5, 7},
    {"8x10", 8, 10},
    {"9x13", 9 / 2.54, 13 / 2.54},
    {"10x15", 10 / 2.54, 15 / 2.54},
    {"13x18", 13 / 2.54, 18 / 2.54},
    {"id", 35 / 25.4, 45 / 25.4},
    {"2x2", 2, 2},
}};

// Counts of cells that fit: a sum of inches a rounding error short of a
// whole count is that count.
constexpr double kSlack = 1e-9;

// Cells of `size` with `gap` between them in `room`.
std::int64_t CellsThatFit(double room, double size, double gap) {
  // Example: room 8, size 2, gap 0.25 gives floor(8.25 / 2.25) = 3 cells taking 6.5 inches, since
  // a fourth would need 8.75. A room smaller than one cell, or a size that is 0, negative or NaN,
  // fits none.
  if (!(size > 0) || !(room >= size - kSlack)) return 0;
  return static_cast<std::int64_t>(std::floor((room + gap) / (size + gap) + kSlack));
}

std::string Inches(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// The job's cells are counted before any is made: a million is far beyond
// any job and keeps a slip (--repeat 999999999) from taking the memory.
constexpr std::int64_t kMaxCells = 1'000'000;
// A sheet of more cells (a grid of 100 x 100) is a slip too: tiny cells
// each drawing a whole picture would take hours.
constexpr std::int64_t kMaxSheetCells = 10'000;

}  // namespace

std::span<const TPhotoSize> PhotoSizes() { return kPhotoSizes; }

std::optional<TPhotoSize> PhotoSizeNamed(std::string_view name) {
  for (const TPhotoSize& s : kPhotoSizes) {
    const std::string_view n = s.Name;
    // Only the asked name is lowered, so "ID" finds "id".
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
      return s;
  }
  return std::nullopt;
}

TSheetCells LayoutSheetCells(const TSheetLayout& layout, double pageWidth, double pageHeight,
                             const TMargins& margins, int dpiX, int dpiY) {
  const double availW = pageWidth - (margins.Left + margins.Right);
  const double availH = pageHeight - (margins.Top + margins.Bottom);
  const double gap = layout.Gap;
  // The negated tests also turn away NaN, which compares false with everything.
  if (!(gap >= 0) || !std::isfinite(gap)) throw ESheetLayout("the gap between cells must be 0 or more");
  if (!(availW > 0 && availH > 0))
    throw ESheetLayout("the margins leave no room on the page of " + Inches(pageWidth) + " x " +
                       Inches(pageHeight) + " inches");
  if (dpiX <= 0 || dpiY <= 0) throw ESheetLayout("the page has no resolution");

  TSheetCells out;
  double x0 = margins.Left, y0 = margins.Top;
  if (layout.Kind == skGrid) {
    if (layout.Columns < 1 || layout.Rows < 1) throw ESheetLayout("a grid needs at least one column and one row");
    // The product is taken in 64 bits so that two large 32-bit counts cannot overflow before the
    // comparison.
    if (std::int64_t{layout.Columns} * layout.Rows > kMaxSheetCells)
      throw ESheetLayout("a grid of more than 10000 cells");
    out.Columns = layout.Columns;
    out.Rows = layout.Rows;
    // Example: 8 inches, 3 columns and a gap of 0.25 give cells of (8 - 0.5) / 3 = 2.5 inches.
    // Gaps that eat the room give 0 or less, which is rejected below.
    out.CellWidth = (availW - (layout.Columns - 1) * gap) / layout.Columns;
    out.CellHeight = (availH - (layout.Rows - 1) * gap) / layout.Rows;
  } else if (layout.Kind == skPhotoSize) {
    const double w = layout.PhotoWidth, h = layout.PhotoHeight;
    if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h))
      throw ESheetLayout("a photo size must be above 0");
    const std::int64_t upright = CellsThatFit(availW, w, gap) * CellsThatFit(availH, h, gap);
    const std::int64_t across = CellsThatFit(availW, h, gap) * CellsThatFit(availH, w, gap);
    if (upright == 0 && across == 0)
      throw ESheetLayout("a photo of " + Inches(w) + " x " + Inches(h) + " inches is larger than the " +
                         Inches(availW) + " x " + Inches(availH) + " inches inside the margins");
    // Ties stay upright. Example: inside 8 x 10.5 inches, 5 x 7 fits once upright but 1 x 2 times
    // turned, so cells become 7 x 5, while 4 x 6 fits twice either way and stays upright.
    out.Turned = across > upright;
    out.CellWidth = out.Turned ? h : w;
    out.CellHeight = out.Turned ? w : h;
    const std::int64_t columns = CellsThatFit(availW, out.CellWidth, gap);
    const std::int64_t rows = CellsThatFit(availH, out.CellHeight, gap);
    if (columns * rows > kMaxSheetCells) throw ESheetLayout("a sheet of more than 10000 photos");
    out.Columns = static_cast<std::int32_t>(columns);
    out.Rows = static_cast<std::int32_t>(rows);
    // The block of photos in the middle of the room: the same waste on
    // either side for the cutter.
    x0 += (availW - (columns * out.CellWidth + (columns - 1) * gap)) / 2;
    y0 += (availH - (rows * out.CellHeight + (rows - 1) * gap)) / 2;
  } else {
    throw ESheetLayout("one picture a page has no cells");
  }

  // In a grid this catches gaps that take all the room.
  if (!(out.CellWidth > 0 && out.CellHeight > 0))
    throw ESheetLayout("a gap of " + Inches(gap) + " inches leaves no room for the cells");
  const TDeviceRect one = DeviceRect(dpiX, dpiY, TInchRect{0, 0, out.CellWidth, out.CellHeight});
  if (one.Width < 1 || one.Height < 1) throw ESheetLayout("the cells are smaller than a device pixel");
  // A caption takes the bottom of each cell, and the picture area left above it must still be at
  // least one device pixel high.
  const double caption = layout.CaptionHeight;
  if (!(caption >= 0) || !std::isfinite(caption)) throw ESheetLayout("a caption's height must be 0 or more");
  if (DeviceRect(dpiX, dpiY, PictureArea(TInchRect{0, 0, out.CellWidth, out.CellHeight}, layout)).Height < 1)
    throw ESheetLayout("captions of " + Inches(caption) + " inches leave no room for the pictures");

  out.Cells.reserve(static_cast<std::size_t>(out.Columns) * static_cast<std::size_t>(out.Rows));
  // Cells are listed row by row, left to right, so cell r * Columns + c lies one cell plus a gap
  // further on per step.
  for (std::int32_t r = 0; r < out.Rows; ++r)
    for (std::int32_t c = 0; c < out.Columns; ++c)
      out.Cells.push_back(TInchRect{x0 + c * (out.CellWidth + gap), y0 + r * (out.CellHeight + gap),
                                    out.CellWidth, out.CellHeight});
  return out;
}

std::vector<std::vector<std::int32_t>> AssignCells(std::int64_t pictures, std::int64_t copies,
                                                   std::int64_t cellsPerSheet) {
  if (pictures < 1 || copies < 1 || cellsPerSheet < 1) throw ESheetLayout("nothing to put on a sheet");
  // Each count is bounded before the product, so pictures * copies is at most 10^12 and cannot
  // overflow.
  if (pictures > kMaxCells || copies > kMaxCells || cellsPerSheet > kMaxCells || pictures * copies > kMaxCells)
    throw ESheetLayout("a job of more than a million pictures");
  const std::int64_t placed = pictures * copies;
  // Example: 3 pictures, 2 copies and 4 cells a sheet place 6 on 2 sheets, [0, 0, 1, 1] and [2, 2,
  // -1, -1]. Copies of a picture sit side by side, and -1 marks an empty cell.
  const std::int64_t sheets = (placed + cellsPerSheet - 1) / cellsPerSheet;
  std::vector<std::vector<std::int32_t>> out(static_cast<std::size_t>(sheets));
  for (std::int64_t s = 0; s < sheets; ++s) {
    auto& cells = out[static_cast<std::size_t>(s)];
    const std::int64_t first = s * cellsPerSheet;
    const std::int64_t n = std::min(cellsPerSheet, std::max<std::int64_t>(placed - first, 0));
    cells.assign(static_cast<std::size_t>(cellsPerSheet), -1);
    for (std::int64_t k = 0; k < n; ++k) cells[static_cast<std::size_t>(k)] = static_cast<std::int32_t>((first + k) / copies);
  }
  return out;
}

TInchRect PictureArea(const TInchRect& cell, const TSheetLayout& layout) {
  TInchRect area = cell;
  // The picture keeps the cell's top-left corner, and a negative caption counts as 0.
  area.Height = cell.Height - std::max(0.0, layout.CaptionHeight);
  return area;
}

TInchRect CaptionArea(const TInchRect& cell, const TSheetLayout& layout) {
  const double h = std::clamp(layout.CaptionHeight, 0.0, cell.Height);
  return TInchRect{cell.X, cell.Y + cell.Height - h, cell.Width, h};
}

TCellPicture PlaceInCell(const TInchRect& cell, std::int32_t width, std::int32_t height, int dpiX,
                         int dpiY, TSheetFill fill, const TCellOffset& offset) {
  TCellPicture out;
  out.Cell = cell;
  if (width <= 0 || height <= 0 || dpiX <= 0 || dpiY <= 0) return out;
  // As a picture fitted to a page: the target's resolution, so the pixel
  // grid keeps its shape.
  const double w0 = static_cast<double>(width) / dpiX, h0 = static_cast<double>(height) / dpiY;
  // Fit takes the smaller scale so that the whole picture is inside the cell. Crop takes the
  // larger one so that the cell is covered and the rest falls outside.
  const auto scale = [&](double w, double h) {
    const double sw = cell.Width / w, sh = cell.Height / h;
    return fill == sfCrop ? std::max(sw, sh) : std::min(sw, sh);
  };
  const double upright = scale(w0, h0), turned = scale(h0, w0);
  // Fit: turned shows it at a larger scale. Crop: at a smaller one, so
  // more of the picture stays in the cell. A square cell or picture never
  // turns.
  out.Turned = fill == sfCrop ? turned < upright * (1 - kSlack) : turned > upright * (1 + kSlack);
  // Example: a 4 x 6 cell and a 600 x 400 picture at 100 dpi (6 x 4 inches). Fit gives 0.667
  // upright and 1 turned; crop gives 1.5 upright and 1 turned. Both turn, and the box is exactly 4
  // x 6.
  const double s = out.Turned ? turned : upright;
  const double w = (out.Turned ? h0 : w0) * s, h = (out.Turned ? w0 : h0) * s;
  const double ox = fill == sfCrop ? std::clamp(offset.X, -1.0, 1.0) : 0.0;
  const double oy = fill == sfCrop ? std::clamp(offset.Y, -1.0, 1.0) : 0.0;
  // An offset of -1 puts the box's left or top edge on the cell's, 1 puts its right or bottom edge
  // on the cell's, and 0 centres it. Fitted pictures are always centred.
  out.Box = TInchRect{cell.X + (cell.Width - w) / 2 * (1 + ox), cell.Y + (cell.Height - h) / 2 * (1 + oy), w, h};
  return out;
}

TCellOffset DraggedOffset(const TCellPicture& placed, const TCellOffset& from, double dx, double dy) {
  // The box's corner lies (cell - box) / 2 * (1 + offset) from the cell's:
  // a move of d inches is an offset of 2 d / (cell - box).
  const auto along = [](double offset, double cell, double box, double d) {
    const double room = cell - box;
    // A box no larger than the cell along this axis keeps its offset. Example: cell 4, box 6, room
    // -2: a drag of 1 inch right turns offset 0 into -1, moving the corner from cell.X - 1 to
    // cell.X.
    if (!(room < 0) || !std::isfinite(d)) return std::clamp(offset, -1.0, 1.0);
    return std::clamp(std::clamp(offset, -1.0, 1.0) + 2 * d / room, -1.0, 1.0);
  };
  return TCellOffset{along(from.X, placed.Cell.Width, placed.Box.Width, dx),
                     along(from.Y, placed.Cell.Height, placed.Box.Height, dy)};
}

TDeviceRect CellPictureRect(const TCellPicture& placed, int dpiX, int dpiY) {
  const TDeviceRect cell = DeviceRect(dpiX, dpiY, placed.Cell);
  // Converting the box relative to its cell gives every cell with the same placement the same
  // device size and inner offset.
  const TDeviceRect in = DeviceRect(
      dpiX, dpiY, TInchRect{placed.Box.X - placed.Cell.X, placed.Box.Y - placed.Cell.Y, placed.Box.Width, placed.Box.Height});
  return TDeviceRect{cell.X + in.X, cell.Y + in.Y, in.Width, in.Height};
}

std::optional<double> ParseLength(std::string_view text) {
  double v = 0;
  const auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars takes no leading spaces or plus sign and ignores the locale. Any infinity or NaN it
  // reads is turned away here.
  if (ec != std::errc() || next == text.data() || !std::isfinite(v)) return std::nullopt;
  const std::string_view unit(next, static_cast<std::size_t>(text.data() + text.size() - next));
  // Units match exactly in lower case, and no unit means inches. Example: "10mm" gives 0.3937 and
  // "18pt" gives 0.25. Negative lengths pass.
  if (unit.empty() || unit == "in") return v;
  if (unit == "mm") return v / 25.4;
  if (unit == "cm") return v / 2.54;
  if (unit == "pt") return v / 72;
  return std::nullopt;
}

std::vector<TDeviceRect> CutMarks(const TDeviceRect& cell, std::span<const TDeviceRect> others,
                                  std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t length) {
  std::vector<TDeviceRect> out;
  if (cell.Width < 1 || cell.Height < 1 || length < 1) return out;
  const std::int64_t left = cell.X, top = cell.Y, right = std::int64_t{cell.X} + cell.Width - 1,
                     bottom = std::int64_t{cell.Y} + cell.Height - 1;
  // A stroke of one device pixel from (x, y) going (dx, dy), on the cell's
  // edge line, shortened where it would meet another cell or leave the page.
  const auto stroke = [&](std::int64_t x, std::int64_t y, int dx, int dy) {
    // The loop reads n, so setting n = i - 1 at the first blocked pixel ends it with n as the
    // count of clear pixels. Example: length 10 and another cell 4 pixels out give a stroke of 3.
    std::int64_t n = length;
    for (std::int64_t i = 1; i <= n; ++i) {
      const std::int64_t px = x + dx * i, py = y + dy * i;
      const bool inCell = std::any_of(others.begin(), others.end(), [&](const TDeviceRect& c) {
        return px >= c.X && px < std::int64_t{c.X} + c.Width && py >= c.Y && py < std::int64_t{c.Y} + c.Height;
      });
      if (inCell || px < 0 || py < 0 || px >= pageWidth || py >= pageHeight) n = i - 1;
    }
    if (n < 1) return;
    // A stroke starts just outside the edge, leftward from x - n or rightward from x + 1, and is
    // one pixel thick across.
    const std::int64_t x0 = dx < 0 ? x - n : dx > 0 ? x + 1 : x;
    const std::int64_t y0 = dy < 0 ? y - n : dy > 0 ? y + 1 : y;
    out.push_back(TDeviceRect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                              static_cast<std::int32_t>(dx != 0 ? n : 1), static_cast<std::int32_t>(dy != 0 ? n : 1)});
  };
  for (const std::int64_t y : {top, bottom}) {
    stroke(left, y, -1, 0);
    stroke(right, y, 1, 0);
  }
  for (const std::int64_t x : {left, right}) {
    stroke(x, top, 0, -1);
    stroke(x, bottom, 0, 1);
  }
  return out;
}

}  // namespace ie
