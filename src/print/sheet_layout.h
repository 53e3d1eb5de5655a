// Several pictures on a sheet: the printable area inside the margins cut
// into cells (a grid of equal cells, or cells of a standard photo size),
// which picture goes in which cell of which sheet, and where a picture
// lies in its cell (fitted or cropped, turned a quarter when that shows it
// larger). Pure functions in inches; every box reaches the device through
// DeviceRect, as one picture on a page does, so a 35 x 45 mm cell is
// 35 x 45 mm to a device pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "print/print_layout.h"

namespace ie {

enum TSheetKind : std::uint8_t {
  skOnePerPage = 0,  // a picture a page, laid out as PrintImage does
  skGrid = 1,        // columns x rows of equal cells
  skPhotoSize = 2,   // cells of one size, as many as fit
};

enum TSheetFill : std::uint8_t {
  sfFit = 0,   // the whole picture inside its cell
  sfCrop = 1,  // the cell filled, what overflows cut off
};

// A standard print size, in inches, upright (width <= height).
struct TPhotoSize {
  const char* Name;
  double Width, Height;
};

// The sizes offered by name, from the smallest: 2x3, 3.5x5, 4x6, 5x7,
// 8x10 in; 9x13, 10x15, 13x18 cm; the ID photo 35x45 mm; 2x2 in.
std::span<const TPhotoSize> PhotoSizes();
// The size named `name` ("4x6", "10x15", "id"), ignoring case; none for
// another.
std::optional<TPhotoSize> PhotoSizeNamed(std::string_view name);

// Where a picture lies in a cell it overflows (crop), from -1 (its left or
// top edge on the cell's) through 0 (centred) to 1 (its right or bottom
// edge on the cell's); values beyond are taken as the nearest end. A GUI
// that lets the user drag the picture keeps one per picture.
struct TCellOffset {
  double X = 0, Y = 0;
  friend bool operator==(const TCellOffset&, const TCellOffset&) = default;
};

struct TSheetLayout {
  TSheetKind Kind = skOnePerPage;
  std::int32_t Columns = 1, Rows = 1;      // skGrid
  double PhotoWidth = 0, PhotoHeight = 0;  // skPhotoSize, inches
  double Gap = 0.125;                      // between cells, inches
  TSheetFill Fill = sfFit;
  std::int32_t Copies = 1;                 // of each picture
  bool CutMarks = false;
  // Inches kept at the foot of each cell for its caption (0: none); the
  // picture goes in the rest.
  double CaptionHeight = 0;
  friend bool operator==(const TSheetLayout&, const TSheetLayout&) = default;
};

// A layout that cannot be made on the page, with the reason to show.
class ESheetLayout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The cells of a sheet: the same on every sheet of a job.
struct TSheetCells {
  std::int32_t Columns = 0, Rows = 0;
  // Photo size: the cells lie across (the photo's width down the page)
  // because more fit so.
  bool Turned = false;
  double CellWidth = 0, CellHeight = 0;  // inches
  // Row by row from the top left, each from the printable area's corner.
  std::vector<TInchRect> Cells;
};

// The cells of `layout` (skGrid or skPhotoSize) on a page of pageWidth x
// pageHeight inches inside `margins`, at dpiX x dpiY. ESheetLayout when
// the layout has no cell: no columns or rows, a gap or margins that leave
// no room, a photo larger than the area inside the margins, a cell less
// than a device pixel, a caption band that leaves no room for a picture,
// more than 10000 cells.
TSheetCells LayoutSheetCells(const TSheetLayout& layout, double pageWidth, double pageHeight,
                             const TMargins& margins, int dpiX, int dpiY);

// Which picture each cell of each sheet holds: `pictures` pictures, each
// `copies` times in a row, filling `cellsPerSheet` cells a sheet in order;
// the last sheet's spare cells hold none (-1). ESheetLayout for counts
// below 1 or a job of more than a million cells.
std::vector<std::vector<std::int32_t>> AssignCells(std::int64_t pictures, std::int64_t copies,
                                                   std::int64_t cellsPerSheet);

// The part of `cell` a picture goes in, and the band at its foot kept for
// its caption (empty without one).
TInchRect PictureArea(const TInchRect& cell, const TSheetLayout& layout);
TInchRect CaptionArea(const TInchRect& cell, const TSheetLayout& layout);

// A picture in its cell: its box in inches (larger than the cell when
// cropped), whether it is turned a quarter clockwise, and the cell's box
// (the part of it the picture goes in).
struct TCellPicture {
  TInchRect Box;
  TInchRect Cell;
  bool Turned = false;
};

// Where a picture of width x height pixels (upright, as its EXIF
// orientation turns it) goes in `cell`, at dpiX x dpiY: scaled as a picture
// fitted to a page is (the pixel grid keeps its shape), the whole of it
// inside the cell (fit) or the cell covered (crop, placed by `offset`),
// centred; turned a quarter when that shows it larger (fit: a larger box;
// crop: more of the picture kept).
TCellPicture PlaceInCell(const TInchRect& cell, std::int32_t width, std::int32_t height, int dpiX,
                         int dpiY, TSheetFill fill, const TCellOffset& offset = {});

// The offset of a picture placed as `placed` (with `from`) once the user
// has dragged it dx, dy inches across the page: it follows the pointer
// while it still covers its cell, and stops where an edge meets the
// cell's. An axis the picture does not overflow keeps its offset.
TCellOffset DraggedOffset(const TCellPicture& placed, const TCellOffset& from, double dx, double dy);

// The picture's box in device pixels: its place in the cell counted from
// the cell's own device corner, so that every copy of a picture sits in
// its cell to the same pixel, whatever the cell's place on the page.
TDeviceRect CellPictureRect(const TCellPicture& placed, int dpiX, int dpiY);

// A length with its unit, "4", "4in", "35mm", "10cm", "72pt", in inches
// (a plain number is inches); none for text that is not one, or a length
// not finite.
std::optional<double> ParseLength(std::string_view text);

// The cut marks of a cell (device pixels): short strokes continuing its
// edges out from its corners, `length` long where there is room, none
// reaching into another cell or off the page. `others` are the cells a
// stroke could reach (its neighbours in the grid), in device pixels.
std::vector<TDeviceRect> CutMarks(const TDeviceRect& cell, std::span<const TDeviceRect> others,
                                  std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t length);

}  // namespace ie
