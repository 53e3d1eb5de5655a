#include "print/sheet_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace ie {
namespace {

TSheetLayout Grid(int columns, int rows, double gap = 0.125) {
  return TSheetLayout{.Kind = skGrid, .Columns = columns, .Rows = rows, .Gap = gap};
}

TSheetLayout Photo(double w, double h, double gap = 0.125) {
  return TSheetLayout{.Kind = skPhotoSize, .PhotoWidth = w, .PhotoHeight = h, .Gap = gap};
}

constexpr double kMm = 1 / 25.4;

// Each layout's shape worked out by hand: how many cells fit each way,
// upright or turned, on Letter, A4 and a 4 x 6 card.
TEST(SheetLayout, CellsOfGridsAndPhotoSizes) {
  const struct {
    const char* name;
    TSheetLayout layout;
    double pageW, pageH;
    TMargins margins;
    int dpi;
    int columns, rows;
    bool turned;
  } cases[] = {
      {"2x2 grid on Letter", Grid(2, 2), 8.5, 11, {0.5, 0.5, 0.5, 0.5}, 300, 2, 2, false},
      {"3x5 grid, no gap", Grid(3, 5, 0), 8.5, 11, {0.25, 0.25, 0.25, 0.25}, 600, 3, 5, false},
      // Upright 2 x 3 = 6; across, 2 x 4 = 8.
      {"ID photos on a borderless 4x6", Photo(35 * kMm, 45 * kMm), 4, 6, {}, 300, 2, 4, true},
      {"ID photos, no gap", Photo(35 * kMm, 45 * kMm, 0), 4, 6, {}, 600, 2, 4, true},
      // Upright one; across, two.
      {"4x6 on A4", Photo(4, 6), 8.27, 11.69, {0.25, 0.25, 0.25, 0.25}, 600, 1, 2, true},
      // Two either way: upright stays.
      {"4x6 on borderless Letter", Photo(4, 6), 8.5, 11, {}, 300, 2, 1, false},
      {"4x6 on a 4x6 card, exactly", Photo(4, 6), 4, 6, {}, 300, 1, 1, false},
      {"2x2 on Letter", Photo(2, 2), 8.5, 11, {0.5, 0.5, 0.5, 0.5}, 300, 3, 4, false},
      // Two either way (upright 2 x 1, across 1 x 2): upright stays.
      {"10x15 cm on A4", Photo(10 / 2.54, 15 / 2.54), 8.27, 11.69, {}, 300, 2, 1, false},
      // Upright, 6 inches are taller than the page; across, one fits.
      {"4x6 on A5 landscape", Photo(4, 6), 8.27, 5.83, {}, 300, 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSheetCells cells = LayoutSheetCells(c.layout, c.pageW, c.pageH, c.margins, c.dpi, c.dpi);
    EXPECT_EQ(cells.Columns, c.columns);
    EXPECT_EQ(cells.Rows, c.rows);
    EXPECT_EQ(cells.Turned, c.turned);
    ASSERT_EQ(cells.Cells.size(), static_cast<std::size_t>(c.columns * c.rows));
    const double gap = c.layout.Gap;
    const double areaW = c.pageW - c.margins.Left - c.margins.Right;
    const double areaH = c.pageH - c.margins.Top - c.margins.Bottom;
    // The block of cells fills the grid's area, or lies centred in it.
    const TInchRect& first = cells.Cells.front();
    const TInchRect& last = cells.Cells.back();
    EXPECT_NEAR(first.X - c.margins.Left, c.pageW - c.margins.Right - (last.X + last.Width), 1e-9);
    EXPECT_NEAR(first.Y - c.margins.Top, c.pageH - c.margins.Bottom - (last.Y + last.Height), 1e-9);
    if (c.layout.Kind == skGrid) {
      EXPECT_NEAR(first.X, c.margins.Left, 1e-9);
      EXPECT_NEAR(last.Y + last.Height, c.margins.Top + areaH, 1e-9);
    } else {
      EXPECT_NEAR(cells.CellWidth, c.turned ? c.layout.PhotoHeight : c.layout.PhotoWidth, 1e-12);
      EXPECT_NEAR(cells.CellHeight, c.turned ? c.layout.PhotoWidth : c.layout.PhotoHeight, 1e-12);
    }
    EXPECT_LE(last.X + last.Width, c.margins.Left + areaW + 1e-9);
    // Every cell is the cell's size to a device pixel wherever it lies,
    // and its neighbours are a gap away.
    const TDeviceRect size = DeviceRect(c.dpi, c.dpi, TInchRect{0, 0, cells.CellWidth, cells.CellHeight});
    EXPECT_EQ(size.Width, static_cast<int>(c.dpi * cells.CellWidth + 1e-6));
    for (std::size_t i = 0; i < cells.Cells.size(); ++i) {
      const TDeviceRect d = DeviceRect(c.dpi, c.dpi, cells.Cells[i]);
      EXPECT_EQ(d.Width, size.Width) << i;
      EXPECT_EQ(d.Height, size.Height) << i;
      const std::size_t col = i % static_cast<std::size_t>(cells.Columns);
      if (col > 0) {
        EXPECT_NEAR(cells.Cells[i].X - cells.Cells[i - 1].X, cells.CellWidth + gap, 1e-9);
      }
      if (i >= static_cast<std::size_t>(cells.Columns)) {
        EXPECT_NEAR(cells.Cells[i].Y - cells.Cells[i - cells.Columns].Y, cells.CellHeight + gap, 1e-9);
      }
    }
  }
}

// A 35 x 45 mm photo measures 35 x 45 mm to a device pixel at every
// resolution: 413 x 531 at 300 dpi, 826 x 1062 at 600, 1653 x 2125 at 1200.
TEST(SheetLayout, IdPhotoCellsMeasureTheirMillimetres) {
  const auto id = PhotoSizeNamed("ID");
  ASSERT_TRUE(id.has_value());
  for (const auto& [dpi, w, h] : {std::tuple{300, 413, 531}, {600, 826, 1062}, {1200, 1653, 2125}}) {
    const TSheetCells cells = LayoutSheetCells(Photo(id->Width, id->Height), 4, 6, {}, dpi, dpi);
    ASSERT_EQ(cells.Cells.size(), 8u);
    for (const TInchRect& cell : cells.Cells) {
      const TDeviceRect d = DeviceRect(dpi, dpi, cell);
      EXPECT_EQ(d.Width, h) << dpi;  // turned: the 45 mm lie across
      EXPECT_EQ(d.Height, w) << dpi;
    }
  }
}

TEST(SheetLayout, ImpossibleLayoutsAreRefused) {
  const struct {
    const char* name;
    TSheetLayout layout;
    TMargins margins;
    int dpi;
    const char* says;
  } cases[] = {
      {"no columns", Grid(0, 2), {}, 300, "at least one column"},
      {"no rows", Grid(2, -1), {}, 300, "at least one column"},
      {"a gap wider than the room", Grid(3, 1, 5), {}, 300, "leaves no room"},
      {"a negative gap", Grid(2, 2, -0.1), {}, 300, "gap"},
      {"a photo larger than the page", Photo(8, 10), {}, 300, "larger than"},
      {"a photo larger than the room inside the margins", Photo(4, 6), {0.5, 0, 0, 0}, 300, "larger than"},
      {"a photo of no size", Photo(0, 3), {}, 300, "above 0"},
      {"margins that leave no room", Grid(1, 1), {2, 0, 2, 0}, 300, "margins"},
      {"cells below a device pixel", Grid(2000, 1, 0), {}, 300, "device pixel"},
      {"a grid of too many cells", Grid(101, 100, 0), {}, 300, "more than 10000"},
      {"a sheet of too many photos", Photo(0.01, 0.01, 0), {}, 300, "more than 10000"},
      {"one a page", TSheetLayout{}, {}, 300, "no cells"},
      {"captions as tall as the cells",
       TSheetLayout{.Kind = skGrid, .Columns = 1, .Rows = 2, .Gap = 0, .CaptionHeight = 3}, {}, 300, "no room for the pictures"},
      {"a negative caption", TSheetLayout{.Kind = skGrid, .CaptionHeight = -1}, {}, 300, "caption"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      LayoutSheetCells(c.layout, 4, 6, c.margins, c.dpi, c.dpi);
      ADD_FAILURE() << "no error";
    } catch (const ESheetLayout& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(SheetLayout, PicturesFillTheCellsInOrderWithTheirCopies) {
  using TSheets = std::vector<std::vector<std::int32_t>>;
  const struct {
    std::int64_t pictures, copies, cells;
    TSheets want;
  } cases[] = {
      {3, 2, 4, {{0, 0, 1, 1}, {2, 2, -1, -1}}},
      {1, 6, 8, {{0, 0, 0, 0, 0, 0, -1, -1}}},
      {5, 1, 2, {{0, 1}, {2, 3}, {4, -1}}},
      {2, 3, 3, {{0, 0, 0}, {1, 1, 1}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AssignCells(c.pictures, c.copies, c.cells), c.want) << c.pictures << " " << c.copies << " " << c.cells;
  for (const auto& [p, k, n] : {std::tuple<std::int64_t, std::int64_t, std::int64_t>{0, 1, 4}, {1, 0, 4}, {1, 1, 0},
                                {1000, 2000, 4}, {1, 1, 2'000'000}})
    EXPECT_THROW(AssignCells(p, k, n), ESheetLayout) << p << " " << k << " " << n;
}

TEST(SheetLayout, PictureInItsCell) {
  const TInchRect portrait{1, 1, 4, 6}, square{1, 1, 4, 4};
  const struct {
    const char* name;
    TInchRect cell;
    std::int32_t w, h;
    TSheetFill fill;
    TCellOffset offset;
    bool turned;
    TInchRect box;
  } cases[] = {
      // 10 x 6.67 in at 300 dpi: upright 4 x 2.67, turned 4 x 6.
      {"landscape fitted in a portrait cell turns", portrait, 3000, 2000, sfFit, {}, true, {1, 1, 4, 6}},
      {"landscape cropped in a portrait cell turns", portrait, 3000, 2000, sfCrop, {}, true, {1, 1, 4, 6}},
      {"portrait fitted stays", portrait, 1000, 2000, sfFit, {}, false, {1.5, 1, 3, 6}},
      {"portrait cropped is cut top and bottom", portrait, 1000, 2000, sfCrop, {}, false, {1, 0, 4, 8}},
      {"square picture never turns", portrait, 500, 500, sfFit, {}, false, {1, 2, 4, 4}},
      {"landscape fitted in a square cell", square, 3000, 2000, sfFit, {}, false, {1, 1 + 2.0 / 3, 4, 8.0 / 3}},
      {"cropped, centred", square, 3000, 2000, sfCrop, {}, false, {0, 1, 6, 4}},
      {"cropped, kept left", square, 3000, 2000, sfCrop, {-1, 0}, false, {1, 1, 6, 4}},
      {"cropped, kept right", square, 3000, 2000, sfCrop, {1, 0.5}, false, {-1, 1, 6, 4}},
      {"cropped, beyond the right", square, 3000, 2000, sfCrop, {7, -3}, false, {-1, 1, 6, 4}},
      {"an offset does not move a fitted picture", square, 3000, 2000, sfFit, {1, 1}, false,
       {1, 1 + 2.0 / 3, 4, 8.0 / 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCellPicture p = PlaceInCell(c.cell, c.w, c.h, 300, 300, c.fill, c.offset);
    EXPECT_EQ(p.Turned, c.turned);
    EXPECT_NEAR(p.Box.X, c.box.X, 1e-9);
    EXPECT_NEAR(p.Box.Y, c.box.Y, 1e-9);
    EXPECT_NEAR(p.Box.Width, c.box.Width, 1e-9);
    EXPECT_NEAR(p.Box.Height, c.box.Height, 1e-9);
  }
  // Nothing to place: an empty box.
  EXPECT_EQ(PlaceInCell(square, 0, 10, 300, 300, sfFit).Box.Width, 0);
}

// A cropped picture dragged in its cell follows the pointer until an edge
// meets the cell's; replaced by its new offset, it lies where it was
// dragged to.
TEST(SheetLayout, DraggingACroppedPicture) {
  const TInchRect square{1, 1, 4, 4};
  const struct {
    const char* name;
    TSheetFill fill;
    TCellOffset from;
    double dx, dy;
    TCellOffset want;
  } cases[] = {
      // 6 x 4 inches in a 4-inch cell: 2 inches of room across, none down.
      {"right by the half room: left edges meet", sfCrop, {}, 1, 0, {-1, 0}},
      {"left by a quarter inch", sfCrop, {}, -0.25, 0, {0.25, 0}},
      {"beyond the room: stops at the edge", sfCrop, {0.5, 0}, -3, 0, {1, 0}},
      {"down: no room that way", sfCrop, {0.2, 0.7}, 0, 1, {0.2, 0.7}},
      {"a fitted picture has no room", sfFit, {}, 1, 1, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCellPicture placed = PlaceInCell(square, 3000, 2000, 300, 300, c.fill, c.from);
    const TCellOffset got = DraggedOffset(placed, c.from, c.dx, c.dy);
    EXPECT_NEAR(got.X, c.want.X, 1e-12);
    EXPECT_NEAR(got.Y, c.want.Y, 1e-12);
    // Within the room, the picture moved as far as the pointer.
    const TCellPicture moved = PlaceInCell(square, 3000, 2000, 300, 300, c.fill, got);
    if (c.fill == sfCrop && std::abs(c.dx) <= 1) {
      EXPECT_NEAR(moved.Box.X - placed.Box.X, c.dx, 1e-12);
    }
  }
}

// Every copy of a picture sits in its cell to the same device pixel,
// wherever the cell lies, at the size its inches give.
TEST(SheetLayout, CopiesSitInTheirCellsAlike) {
  for (const int dpi : {300, 600, 72}) {
    for (const TSheetFill fill : {sfCrop, sfFit}) {
      const TSheetCells cells = LayoutSheetCells(Photo(35 * kMm, 45 * kMm), 4, 6, {}, dpi, dpi);
      const TDeviceRect first = CellPictureRect(PlaceInCell(cells.Cells[0], 400, 300, dpi, dpi, fill), dpi, dpi);
      const TDeviceRect firstCell = DeviceRect(dpi, dpi, cells.Cells[0]);
      for (const TInchRect& cell : cells.Cells) {
        const TCellPicture placed = PlaceInCell(cell, 400, 300, dpi, dpi, fill);
        const TDeviceRect r = CellPictureRect(placed, dpi, dpi), c = DeviceRect(dpi, dpi, cell);
        EXPECT_EQ(r.X - c.X, first.X - firstCell.X) << dpi << " dpi, cell at " << cell.X << "," << cell.Y;
        EXPECT_EQ(r.Y - c.Y, first.Y - firstCell.Y) << dpi << " dpi, cell at " << cell.X << "," << cell.Y;
        EXPECT_EQ(r.Width, static_cast<int>(dpi * placed.Box.Width + 1e-6));
        EXPECT_EQ(r.Height, static_cast<int>(dpi * placed.Box.Height + 1e-6));
      }
    }
  }
}

TEST(SheetLayout, LengthsWithUnits) {
  const struct {
    const char* text;
    double inches;
  } good[] = {{"4", 4}, {"4in", 4}, {"35mm", 35 / 25.4}, {"10cm", 10 / 2.54}, {"72pt", 1}, {"0.125", 0.125},
              {"-1", -1}};
  for (const auto& c : good) {
    const auto v = ParseLength(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*v, c.inches) << c.text;
  }
  for (const char* bad : {"", "mm", "4 mm", "4km", "nan", "inf", "4,5", "4mmm", "1e999"})
    EXPECT_FALSE(ParseLength(bad).has_value()) << bad;
  ASSERT_TRUE(PhotoSizeNamed("10X15").has_value());
  EXPECT_DOUBLE_EQ(PhotoSizeNamed("10x15")->Height, 15 / 2.54);
  EXPECT_FALSE(PhotoSizeNamed("4x").has_value());
}

// Two cells 10 pixels apart, the first 5 from the page's left edge: the
// strokes between them stop at the gap, the one towards the edge at the
// edge, the others are whole.
TEST(SheetLayout, CutMarksStayOutsideEveryCell) {
  const std::vector<TDeviceRect> cells{{5, 30, 40, 50}, {55, 30, 40, 50}};
  const std::vector<TDeviceRect> marks = CutMarks(cells[0], cells, 200, 100, 20);
  const std::vector<TDeviceRect> want{
      {0, 30, 5, 1},    // top edge, leftwards: to the page's edge
      {45, 30, 10, 1},  // top edge, rightwards: to the next cell
      {0, 79, 5, 1},  {45, 79, 10, 1},
      {5, 10, 1, 20},   // left edge, upwards: whole
      {5, 80, 1, 20},   // left edge, downwards: to the page's foot
      {44, 10, 1, 20}, {44, 80, 1, 20},
  };
  EXPECT_EQ(marks, want);
}

}  // namespace
}  // namespace ie
