/*
 * Decodes the first frame of a GIF stream with giflib into an 8-bit palette picture the size of
 * the logical screen. giflib pulls bytes through ReadFromStream from a buffered reader over the
 * stream, and TGifClose closes the decoder on every return. The record loop gathers the
 * transparent colour from control blocks before the first image; then the palette is set, the area
 * outside the frame filled, the frame's rows copied in file order to their true places, and the
 * transparent index turned into an alpha channel.
 */
#include "io/picture_readers.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "io/picture_load.h"
#include "io/progress.h"
#include "platform/stream.h"

namespace ie {

namespace {

int ReadFromStream(GifFileType* gif, GifByteType* buf, int len) {
  try {
    // An exception from the stream becomes a read of 0 bytes, so it never crosses giflib's C code.
    return static_cast<int>(static_cast<TBufferedReader*>(gif->UserData)->Read(buf, static_cast<std::size_t>(len)));
  } catch (const std::exception&) {
    return 0;
  }
}

struct TGifClose {
  void operator()(GifFileType* g) const {
    int err = 0;
    // The close's own error is ignored.
    DGifCloseFile(g, &err);
  }
};

}  // namespace

void ReadGifStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                   bool) {
  int err = 0;
  TBufferedReader reader(stream);
  std::unique_ptr<GifFileType, TGifClose> gif(DGifOpen(&reader, &ReadFromStream, &err));
  auto fail = [&](int code) {
    const char* text = GifErrorString(code);
    FailLoad(progress, std::string("GIF: ") + (text != nullptr ? text : "unreadable file"));
  };
  // fail returns void, so return fail(...) both reports and ends the read.
  if (!gif) return fail(err);
  GifFileType* g = gif.get();

  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(g, &type) == GIF_ERROR) return fail(g->Error);
    if (type == TERMINATE_RECORD_TYPE) return FailLoad(progress, "GIF: the file holds no picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(g, &code, &ext) == GIF_ERROR) return fail(g->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr) {
        GraphicsControlBlock gcb;
        // A later control block before the frame overrides an earlier one.
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // Every sub-block of the extension must be consumed before the next record can be read.
      while (ext != nullptr)
        if (DGifGetExtensionNext(g, &ext) == GIF_ERROR) return fail(g->Error);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(g) == GIF_ERROR) return fail(g->Error);
    break;
  }

  const GifImageDesc& d = g->Image;
  const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : g->SColorMap;
  // The logical screen; a frame larger than it (or a screen of no size)
  // widens it, as every viewer shows the whole frame.
  const std::int64_t w = std::max<std::int64_t>(g->SWidth, std::int64_t{d.Left} + d.Width);
  const std::int64_t h = std::max<std::int64_t>(g->SHeight, std::int64_t{d.Top} + d.Height);
  const bool alpha = transparent >= 0;
  if (!AllocatePicture(bitmap, w, h, ie8p, alpha, d.Width, progress)) return;
  SetPictureParams(params, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 8, 1, 0, 0);
  params.GIF_ImageCount = 1;

  std::vector<TRGB> colours;
  if (map != nullptr)
    for (int i = 0; i < map->ColorCount; ++i)
      colours.push_back(TRGB{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red});
  // Every palette entry is written: those past the file's colours get a default TRGB, and
  // PaletteUsed counts at least 1 even with no colour map.
  for (std::int32_t i = 0; i < bitmap.PaletteLength(); ++i)
    bitmap.SetPalette(i, i < static_cast<std::int32_t>(colours.size()) ? colours[static_cast<std::size_t>(i)] : TRGB{});
  bitmap.PaletteUsed = std::max<std::int32_t>(static_cast<std::int32_t>(colours.size()), 1);
  bitmap.SyncPlatformPalette();
  params.SetColorMap(colours);

  // The screen outside the frame: transparent where the file has a
  // transparent colour, else its background colour.
  const auto fillIndex = static_cast<std::uint8_t>(alpha ? transparent : g->SBackGroundColor);
  const std::int32_t wi = static_cast<std::int32_t>(w), hi = static_cast<std::int32_t>(h);
  // Skipped when the frame covers the screen exactly, as every row is then overwritten.
  if (d.Left != 0 || d.Top != 0 || d.Width != w || d.Height != h)
    for (std::int32_t y = 0; y < hi; ++y) std::memset(bitmap.GetScanLine(y), fillIndex, static_cast<std::size_t>(w));

  // Interlaced frames store every 8th row from 0, every 8th from 4, every
  // 4th from 2, then every 2nd from 1.
  std::vector<std::int32_t> order;
  order.reserve(static_cast<std::size_t>(d.Height));
  if (d.Interlace) {
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int r = start[p]; r < d.Height; r += step[p]) order.push_back(r);
  } else {
    for (int r = 0; r < d.Height; ++r) order.push_back(r);
  }
  // At least one element, so data() is valid for a frame of width 0.
  std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(d.Width, 1)));
  TRowsProgress rows(progress, static_cast<std::int32_t>(order.size()));
  for (std::size_t i = 0; i < order.size(); ++i) {
    // A false answer stops reading; rows not yet read keep the fill.
    if (!rows.Row(static_cast<std::int32_t>(i))) break;
    if (DGifGetLine(g, line.data(), d.Width) == GIF_ERROR) return fail(g->Error);
    std::memcpy(bitmap.GetScanLine(d.Top + order[i]) + d.Left, line.data(), static_cast<std::size_t>(d.Width));
  }

  if (alpha) {
    TAlphaRows alphaRows(bitmap);
    for (std::int32_t y = 0; y < hi; ++y) {
      const std::uint8_t* px = bitmap.GetScanLine(y);
      std::vector<std::uint8_t> a(static_cast<std::size_t>(w));
      // Fill pixels carry the transparent index too, so the area outside the frame comes out
      // transparent.
      for (std::int32_t x = 0; x < wi; ++x) a[static_cast<std::size_t>(x)] = px[x] == transparent ? 0 : 255;
      std::memcpy(alphaRows.Row(y), a.data(), a.size());
      alphaRows.Written(a.data(), wi);
    }
    alphaRows.Finish();
  }
}

}  // namespace ie
