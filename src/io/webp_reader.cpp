#include "io/picture_readers.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "io/exif.h"
#include "io/icc_to_srgb.h"
#include "io/picture_load.h"
#include "io/progress.h"
#include "platform/stream.h"

namespace ie {

namespace {

// Maps a libwebp status to the reason given to FailLoad; VP8_STATUS_OK and any unknown code fall
// to the default.
const char* StatusText(VP8StatusCode s) {
  switch (s) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "corrupt data";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "cancelled";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the data ends before the picture does";
    default: return "unreadable file";
  }
}

// Deleter so that unique_ptr frees the demuxer on every return path.
struct TDemuxDelete {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// An empty span when the chunk is absent; otherwise the span is read from the iterator's chunk
// fields, so it is used before the iterator is released.
std::span<const std::uint8_t> Chunk(WebPDemuxer* d, const char* fourcc, WebPChunkIterator& it) {
  if (!WebPDemuxGetChunk(d, fourcc, 1, &it)) return {};
  return {it.chunk.bytes, it.chunk.size};
}

// Whether the container's rows lie evenly spaced in one block, so libwebp
// may write them itself; the stride, or 0.
std::int64_t EvenStride(TIEBitmap& b) {
  // A file-backed container gets 0, so the decode goes through the temporary buffer.
  if (b.Location() == ieFile) return 0;
  const std::int32_t h = b.Height();
  // With a single row there is no spacing to measure, so the row length serves as the stride.
  if (h == 1) return b.RowLen();
  const std::int64_t stride = b.GetScanLine(1) - b.GetScanLine(0);
  // Rows stored bottom-up give a negative difference and also fall back to 0, as do rows spaced
  // closer than a row's length.
  if (stride < b.RowLen()) return 0;
  for (std::int32_t y = 2; y < h; ++y)
    if (b.GetScanLine(y) - b.GetScanLine(y - 1) != stride) return 0;
  return stride;
}

}  // namespace

void ReadWebpStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                    bool) {
  // The whole rest of the stream is read into memory, because the demuxer needs the complete file.
  TBigBuffer file;
  std::size_t fileLength = 0;
  if (!ReadRestOfStream(stream, file, fileLength, progress)) return;
  const WebPData data{file.data(), fileLength};
  // The demuxer points into `file`, which is declared first and therefore destroyed after it.
  std::unique_ptr<WebPDemuxer, TDemuxDelete> demux(WebPDemux(&data));
  if (!demux) return FailLoad(progress, "WebP: not a WebP file, or a damaged one");
  WebPIterator frame{};
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) return FailLoad(progress, "WebP: the file holds no picture");
  // Releases the frame iterator whatever return the function takes.
  struct TFrameRelease {
    WebPIterator* it;
    ~TFrameRelease() { WebPDemuxReleaseIterator(it); }
  } releaseFrame{&frame};

  const std::int64_t w = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const std::int64_t h = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  const bool whole = frame.x_offset == 0 && frame.y_offset == 0 && frame.width == w && frame.height == h;
  const bool alpha = frame.has_alpha || !whole;

  WebPChunkIterator exifIt{}, iccIt{};
  const TExifFacts exif = ReadExifFacts(Chunk(demux.get(), "EXIF", exifIt));
  std::unique_ptr<TIccToSrgb> toSrgb;
  if (const auto icc = Chunk(demux.get(), "ICCP", iccIt); !icc.empty()) {
    std::string ignored;  // an unusable profile leaves the colours as stored
    toSrgb = TIccToSrgb::Create(icc, TIccToSrgb::TInput::Bgr, ignored);
  }
  WebPDemuxReleaseChunkIterator(&exifIt);
  WebPDemuxReleaseChunkIterator(&iccIt);

  // A stand-in for the preview is decoded through libwebp's own scaler, no
  // larger than the box it is shown in needs (turned as it will be shown);
  // it reports the whole picture, as its full load will.
  std::int64_t dw = w, dh = h;
  if (const double shown = FitHintScale(params, w, h, exif.Orientation);
      params.LoadStandIn && whole && shown > 0 && shown < 1) {
    // Each side rounded up, a side the box sets exactly being that side.
    const auto side = [shown](std::int64_t n) {
      // The 1e-9 keeps an exact product from rounding up through float noise: 4000 × 0.25 gives
      // 1000, while 3001 × 0.25 = 750.25 gives 751.
      return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(static_cast<double>(n) * shown - 1e-9)));
    };
    dw = side(w), dh = side(h);
  }
  const bool scaled = dw != w || dh != h;
  // When scaled, the frame equals the canvas, so the decoded size is dw × dh.
  const int fw = scaled ? static_cast<int>(dw) : frame.width, fh = scaled ? static_cast<int>(dh) : frame.height;
  const std::int64_t frameBytes = static_cast<std::int64_t>(fw) * fh * (alpha ? 4 : 3);
  const std::int64_t turn = UprightTurnBytes(dw, dh, ie24RGB, alpha, exif.Orientation);
  // The frame buffer's bytes and the extra bytes for turning are passed together, so the
  // allocation is checked against both.
  if (!AllocatePicture(bitmap, dw, dh, ie24RGB, alpha, frameBytes + turn, progress)) return;
  SetPictureParams(params, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 8, alpha ? 4 : 3,
                   DpiFromResolution(exif.XResolution, exif.ResolutionUnit),
                   DpiFromResolution(exif.YResolution, exif.ResolutionUnit));

  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return FailLoad(progress, "WebP: library version mismatch");
  // One thread, as the other readers: a helper thread for the filters gains
  // nothing on a busy machine of two cores and loses against it.
  config.options.use_threads = 0;
  // BGR byte order, the same order the sRGB transform was created with.
  config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
  // libwebp writes into the buffer set up below instead of allocating its own.
  config.output.is_external_memory = 1;
  if (scaled) {
    config.options.use_scaling = 1;
    config.options.scaled_width = fw;
    config.options.scaled_height = fh;
  }
  // Pictures with alpha always use the temporary buffer, because libwebp interleaves alpha and the
  // container keeps it apart.
  const std::int64_t stride = alpha ? 0 : EvenStride(bitmap);
  TBigBuffer pixels;
  if (stride > 0) {
    // Straight into the container.
    config.output.u.RGBA.rgba = bitmap.GetScanLine(0);
    config.output.u.RGBA.stride = static_cast<int>(stride);
    // Only the last row's own 3·dw bytes are counted, so no padding after it is needed: with dw
    // 10, dh 3 and stride 32, the size is 64 + 30 = 94.
    config.output.u.RGBA.size = static_cast<std::size_t>(stride * (dh - 1) + 3 * dw);
  } else {
    try {
      pixels = TBigBuffer(static_cast<std::size_t>(frameBytes));
    } catch (const std::bad_alloc&) {
      return FailLoad(progress, "not enough memory");
    }
    config.output.u.RGBA.rgba = pixels.data();
    config.output.u.RGBA.stride = fw * (alpha ? 4 : 3);
    config.output.u.RGBA.size = pixels.size();
  }
  // Only the first frame's fragment is decoded, not the whole file.
  const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
  if (status != VP8_STATUS_OK) return FailLoad(progress, std::string("WebP: ") + StatusText(status));

  const std::int32_t wi = static_cast<std::int32_t>(dw);
  // A false from rows.Row(y) ends both loops early.
  TRowsProgress rows(progress, static_cast<std::int32_t>(dh));
  if (stride > 0) {
    if (toSrgb)
      for (std::int32_t y = 0; y < dh && rows.Row(y); ++y) toSrgb->Apply(bitmap.GetScanLine(y), bitmap.GetScanLine(y), wi);
  } else {
    TAlphaRows alphaRows(bitmap);
    for (std::int32_t y = 0; y < dh && rows.Row(y); ++y) {
      std::uint8_t* a = alpha ? alphaRows.Row(y) : nullptr;
      std::uint8_t* dst = bitmap.GetScanLine(y);
      // The frame row for this canvas row: with y_offset 10, canvas row 12 reads frame row 2, and
      // rows outside 0..fh-1 keep only the fill.
      const std::int32_t fy = y - frame.y_offset;
      if (!whole) {
        // The canvas outside the first frame is transparent white.
        std::memset(dst, 255, 3 * static_cast<std::size_t>(dw));
        std::memset(a, 0, static_cast<std::size_t>(w));
      }
      if (fy >= 0 && fy < fh) {
        const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(fy) * config.output.u.RGBA.stride;
        std::uint8_t* out = dst + 3 * static_cast<std::int64_t>(frame.x_offset);
        if (alpha) {
          SplitAlpha(src, fw, false, out, a + frame.x_offset);
        } else {
          std::memcpy(out, src, 3 * static_cast<std::size_t>(fw));
        }
        // The conversion covers only the frame's pixels, not the white fill.
        if (toSrgb) toSrgb->Apply(out, out, fw);
      }
      // Every row is reported, including rows outside the frame.
      if (a != nullptr) alphaRows.Written(a, wi);
    }
    if (alpha) alphaRows.Finish();
  }
  // The capture date is stored only when TurnUpright reports success.
  if (TurnUpright(bitmap, params, exif.Orientation, progress)) params.EXIF_DateTimeOriginal = exif.DateTaken;
}

}  // namespace ie
