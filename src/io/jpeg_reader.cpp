#include "io/picture_readers.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "image/pixel_hash.h"
#include "io/exif.h"
#include "io/icc_to_srgb.h"
#include "io/picture_load.h"
#include "io/progress.h"
#include "platform/stream.h"

namespace ie {

namespace {

// libjpeg reports errors by longjmp. Everything below that the jump may
// cross is plain C data: the C++ side (container, parameters, profile)
// lives in the caller's frame and is reached through callbacks that catch
// their own exceptions.

struct TJpegJob;

struct TJpegError {
  jpeg_error_mgr pub;
  void (*emit)(j_common_ptr, int);  // libjpeg's own
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  char warning[JMSG_LENGTH_MAX];
};

struct TJpegSource {
  jpeg_source_mgr pub;
  TStream* stream;
  bool failed;
  bool truncated;  // the data ended before the last row
  // What the decoder was given: the data a pass-through must be.
  TBytesHash given;
  std::int64_t givenBytes;
  JOCTET buffer[64 * 1024];
};

struct TJpegJob {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  TJpegSource src;
  // After the header: choose the output colours and the scale from the
  // header and its markers. Calls nothing in libjpeg.
  void (*choose)(TJpegJob& job);
  // After the output size is known: check it, allocate. False ends the
  // decode (the reason is already given). Calls nothing in libjpeg.
  bool (*prepare)(TJpegJob& job);
  // The rows to decode into next: up to `max` row addresses from row y on;
  // returns how many (0 ends the decode).
  int (*rows)(TJpegJob& job, int y, int max, JSAMPROW* out);
  // After `n` rows from y were decoded; false stops (cancelled, or failed).
  bool (*done)(TJpegJob& job, int y, int n);
  void* owner;
  JOCTET* icc;  // the embedded profile, from libjpeg's malloc
  unsigned int iccLen;
};

void ErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<TJpegError*>(c->err);
  c->err->format_message(c, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings (corrupt data that libjpeg gets past) are kept, not printed.
void OutputMessage(j_common_ptr c) {
  auto* e = reinterpret_cast<TJpegError*>(c->err);
  c->err->format_message(c, e->warning);
}

// Data that ends before the picture does, whether the file ends there or a
// marker follows: libjpeg warns and would make every row left from zeros.
// The decode ends at the warning instead.
void EmitMessage(j_common_ptr c, int level) {
  if (level < 0 && (c->err->msg_code == JWRN_HIT_MARKER || c->err->msg_code == JWRN_JPEG_EOF)) {
    reinterpret_cast<TJpegSource*>(reinterpret_cast<j_decompress_ptr>(c)->src)->truncated = true;
    ErrorExit(c);
  }
  reinterpret_cast<TJpegError*>(c->err)->emit(c, level);
}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr c) {
  auto* s = reinterpret_cast<TJpegSource*>(c->src);
  std::int64_t n = 0;
  try {
    n = s->stream->Read(s->buffer, sizeof s->buffer);
  } catch (const std::exception&) {
    s->failed = true;
  }
  if (n > 0) {
    s->given.Add(s->buffer, static_cast<std::size_t>(n));
    s->givenBytes += n;
  } else {
    // The data has ended (a whole file never gets here: it stops at its own
    // end marker). The warning ends the decode; the marker is what libjpeg
    // would read if it went on.
    s->buffer[0] = 0xFF;
    s->buffer[1] = JPEG_EOI;
    n = 2;
    WARNMS(c, JWRN_JPEG_EOF);
  }
  s->pub.next_input_byte = s->buffer;
  s->pub.bytes_in_buffer = static_cast<std::size_t>(n);
  return TRUE;
}

void SkipInput(j_decompress_ptr c, long n) {
  auto* s = reinterpret_cast<TJpegSource*>(c->src);
  while (n > 0) {
    if (static_cast<std::size_t>(n) <= s->pub.bytes_in_buffer) {
      s->pub.next_input_byte += n;
      s->pub.bytes_in_buffer -= static_cast<std::size_t>(n);
      return;
    }
    n -= static_cast<long>(s->pub.bytes_in_buffer);
    s->pub.bytes_in_buffer = 0;
    FillInput(c);
  }
}

void TermSource(j_decompress_ptr) {}

// 0 decoded, 1 failed with err.message, 2 stopped by a callback.
int RunJpeg(TJpegJob* job) {
  jpeg_decompress_struct* c = &job->cinfo;
  c->err = jpeg_std_error(&job->err.pub);
  job->err.pub.error_exit = ErrorExit;
  job->err.pub.output_message = OutputMessage;
  job->err.emit = job->err.pub.emit_message;
  job->err.pub.emit_message = EmitMessage;
  job->err.message[0] = job->err.warning[0] = 0;
  if (setjmp(job->err.jump)) {
    jpeg_destroy_decompress(c);
    return 1;
  }
  job->icc = nullptr;
  job->iccLen = 0;
  jpeg_create_decompress(c);
  job->src.pub.init_source = InitSource;
  job->src.pub.fill_input_buffer = FillInput;
  job->src.pub.skip_input_data = SkipInput;
  job->src.pub.resync_to_restart = jpeg_resync_to_restart;
  job->src.pub.term_source = TermSource;
  job->src.pub.bytes_in_buffer = 0;
  job->src.pub.next_input_byte = nullptr;
  c->src = &job->src.pub;
  jpeg_save_markers(c, JPEG_APP0 + 1, 0xFFFF);  // EXIF
  jpeg_save_markers(c, JPEG_APP0 + 2, 0xFFFF);  // ICC profile
  jpeg_read_header(c, TRUE);
  job->choose(*job);
  if (!jpeg_read_icc_profile(c, &job->icc, &job->iccLen)) job->icc = nullptr;
  jpeg_calc_output_dimensions(c);
  if (!job->prepare(*job)) {
    jpeg_destroy_decompress(c);
    return 2;
  }
  jpeg_start_decompress(c);
  JSAMPROW rows[16];
  while (c->output_scanline < c->output_height) {
    const int y = static_cast<int>(c->output_scanline);
    const int max = static_cast<int>(c->output_height - c->output_scanline);
    const int n = job->rows(*job, y, max < 16 ? max : 16, rows);
    if (n == 0) break;
    const int got = static_cast<int>(jpeg_read_scanlines(c, rows, static_cast<JDIMENSION>(n)));
    if (!job->done(*job, y, got)) break;
  }
  const bool whole = c->output_scanline == c->output_height;
  if (whole) {
    jpeg_finish_decompress(c);
  } else {
    jpeg_abort_decompress(c);
  }
  jpeg_destroy_decompress(c);
  return whole ? 0 : 2;
}

// The C++ side of a decode.
struct TJpegLoad {
  TIEBitmap& bitmap;
  TIOParamsVals& params;
  TProgressRec& progress;
  std::unique_ptr<TIccToSrgb> toSrgb;
  std::vector<std::uint8_t> cmyk;  // one CMYK row, converted into the container row
  TIEPixelFormat format = ie24RGB;
  double dpiX = 0, dpiY = 0;  // 0: none in the file
  bool adobeCmyk = false;
  bool oneRowAtATime = false;
  // The decoded pixels are the file's own, as any JPEG decoder gives them
  // (within its rounding): no profile, no reduction, no CMYK.
  bool ownPixels = false;
  bool ycbcr = false;
  std::int32_t orientation = 1;
  std::unique_ptr<TRowsProgress> rows;
};

TJpegLoad& Load(TJpegJob& job) { return *static_cast<TJpegLoad*>(job.owner); }

void Choose(TJpegJob& job) noexcept {
  TJpegLoad& load = Load(job);
  jpeg_decompress_struct& c = job.cinfo;
  if (c.jpeg_color_space == JCS_GRAYSCALE) {
    c.out_color_space = JCS_GRAYSCALE;
    load.format = ie8g;
  } else if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK) {
    c.out_color_space = JCS_CMYK;
    load.adobeCmyk = c.saw_Adobe_marker;
  } else {
    c.out_color_space = JCS_EXT_BGR;
  }
  // Resolution: JFIF's density in dots per inch or centimetre, else EXIF's.
  if (c.saw_JFIF_marker && (c.density_unit == 1 || c.density_unit == 2)) {
    load.dpiX = DpiFromResolution(c.X_density, c.density_unit + 1);
    load.dpiY = DpiFromResolution(c.Y_density, c.density_unit + 1);
  }
  // Without a unit JFIF gives the pixels' aspect only.
  const TDpiPair aspect = c.saw_JFIF_marker && c.density_unit == 0 ? AspectOnlyDpi(c.X_density, c.Y_density) : TDpiPair{};
  for (jpeg_saved_marker_ptr m = c.marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
    const TExifFacts exif = ReadExifFacts({m->data, m->data_length});
    load.orientation = exif.Orientation;
    load.params.EXIF_DateTimeOriginal = exif.DateTaken;
    if (load.dpiX == 0) load.dpiX = DpiFromResolution(exif.XResolution, exif.ResolutionUnit);
    if (load.dpiY == 0) load.dpiY = DpiFromResolution(exif.YResolution, exif.ResolutionUnit);
    break;
  }
  if (load.dpiX == 0 && load.dpiY == 0) {
    load.dpiX = aspect.X;
    load.dpiY = aspect.Y;
  }
  // Scale on load: the largest reduction that still fills the box the
  // picture will be shown in (turned as it will be shown).
  const TIOParamsVals& p = load.params;
  unsigned denom = 1;
  if (const double shown = FitHintScale(p, c.image_width, c.image_height, load.orientation); shown > 0)
    while (denom < 8 && 1.0 / (2 * denom) >= shown) denom *= 2;
  c.scale_num = 1;
  c.scale_denom = denom;
  if (denom > 1 && !p.LoadStandIn) {
    // The same natural size from fewer pixels.
    const auto scaled = [&](double dpi, std::int32_t def) { return (dpi > 0 ? dpi : def) / denom; };
    load.dpiX = scaled(load.dpiX, IEDefaultDpi().X);
    load.dpiY = scaled(load.dpiY, IEDefaultDpi().Y);
  }
}

// The fewest bytes the coded data after the first scan's header can take:
// a Huffman code is a bit at least, and each 8 x 8 block of a sequential
// picture takes one for its DC and one for its AC coefficients; the first
// scan of a progressive one, when it holds the DC, one. Arithmetic coding
// has no such floor.
std::int64_t LeastCodedBytes(const jpeg_decompress_struct& c) {
  if (c.arith_code) return 0;
  const auto blocks = [](const jpeg_component_info& k) {
    return static_cast<std::int64_t>(k.width_in_blocks) * k.height_in_blocks;
  };
  std::int64_t bits = 0;
  if (!c.progressive_mode) {
    for (int i = 0; i < c.num_components; ++i) bits += 2 * blocks(c.comp_info[i]);
  } else if (c.Ss == 0 && c.Ah == 0) {
    for (int i = 0; i < c.comps_in_scan; ++i) bits += blocks(*c.cur_comp_info[i]);
  }
  return bits / 8;
}

// A picture coded in several scans (progressive, or a component a scan)
// has all its coefficients kept by libjpeg, 64 of 2 bytes a block, at
// whatever scale it is decoded.
std::int64_t CoefficientBytes(const jpeg_decompress_struct& c) {
  if (!c.progressive_mode && c.comps_in_scan == c.num_components) return 0;
  const auto roundUp = [](std::int64_t v, std::int64_t m) { return (v + m - 1) / m * m; };
  std::int64_t bytes = 0;
  for (int i = 0; i < c.num_components; ++i) {
    const jpeg_component_info& k = c.comp_info[i];
    bytes += roundUp(k.width_in_blocks, k.h_samp_factor) * roundUp(k.height_in_blocks, k.v_samp_factor) *
             static_cast<std::int64_t>(sizeof(JBLOCK));
  }
  return bytes;
}

bool Prepare(TJpegJob& job) noexcept {
  TJpegLoad& load = Load(job);
  jpeg_decompress_struct& c = job.cinfo;
  // A file too short for its declared size is refused before anything of
  // that size is made.
  try {
    TStream& stream = *job.src.stream;
    const std::int64_t left =
        stream.Size() - stream.Position() + static_cast<std::int64_t>(job.src.pub.bytes_in_buffer);
    if (left < LeastCodedBytes(c)) {
      job.src.truncated = true;
      return false;
    }
  } catch (const std::exception&) {
    // A stream that cannot tell its size is read to its end.
  }
  try {
    if (job.icc != nullptr) {
      using TInput = TIccToSrgb::TInput;
      std::string ignored;  // an unusable profile leaves the colours as stored
      load.toSrgb = TIccToSrgb::Create({job.icc, job.iccLen},
                                       load.format == ie8g              ? TInput::Grey
                                       : c.out_color_space == JCS_CMYK ? TInput::Cmyk
                                                                        : TInput::Bgr,
                                       ignored);
    }
    const std::int64_t w = c.output_width, h = c.output_height;
    load.ycbcr = c.jpeg_color_space == JCS_YCbCr;
    load.ownPixels = !load.toSrgb && c.data_precision == 8 && !c.arith_code && w == c.image_width &&
                     h == c.image_height &&
                     ((c.jpeg_color_space == JCS_GRAYSCALE && c.num_components == 1) ||
                      ((c.jpeg_color_space == JCS_YCbCr || c.jpeg_color_space == JCS_RGB) && c.num_components == 3));
    if (c.out_color_space == JCS_CMYK) load.cmyk.resize(4 * static_cast<std::size_t>(w));
    // libjpeg's coefficients are gone when the picture is turned upright.
    const std::int64_t scratch =
        static_cast<std::int64_t>(load.cmyk.size()) +
        std::max(CoefficientBytes(c), UprightTurnBytes(w, h, load.format, false, load.orientation));
    if (!AllocatePicture(load.bitmap, w, h, load.format, false, scratch, load.progress)) return false;
    // The rest of the limit is libjpeg's: a whole-picture buffer it makes
    // beyond that ends the decode with its error.
    const std::int64_t container = static_cast<std::int64_t>(load.bitmap.RowLen()) * h;
    c.mem->max_memory_to_use = static_cast<long>(std::max<std::int64_t>(PictureLoadLimit() - container, 1));
    // A stand-in reports the whole picture, as its full load will.
    const bool standIn = load.params.LoadStandIn;
    SetPictureParams(load.params, static_cast<std::int32_t>(standIn ? c.image_width : w),
                     static_cast<std::int32_t>(standIn ? c.image_height : h), 8, c.num_components, load.dpiX,
                     load.dpiY);
    load.params.OriginalWidth = static_cast<std::int32_t>(c.image_width);
    load.params.OriginalHeight = static_cast<std::int32_t>(c.image_height);
    load.oneRowAtATime = load.bitmap.Location() == ieFile || !load.cmyk.empty();
    load.rows = std::make_unique<TRowsProgress>(load.progress, static_cast<std::int32_t>(h));
    return true;
  } catch (const std::exception&) {
    FailLoad(load.progress, "not enough memory");
    return false;
  }
}

int Rows(TJpegJob& job, int y, int max, JSAMPROW* out) noexcept {
  TJpegLoad& load = Load(job);
  try {
    if (!load.cmyk.empty()) {
      out[0] = load.cmyk.data();
      return 1;
    }
    // A file-backed container hands out one row at a time.
    const int n = load.oneRowAtATime ? 1 : max;
    for (int i = 0; i < n; ++i) out[i] = load.bitmap.GetScanLine(y + i);
    return n;
  } catch (const std::exception&) {
    FailLoad(load.progress, "the picture's storage failed");
    return 0;
  }
}

bool Done(TJpegJob& job, int y, int n) noexcept {
  TJpegLoad& load = Load(job);
  try {
    const std::int32_t w = static_cast<std::int32_t>(job.cinfo.output_width);
    if (!load.cmyk.empty() && n == 1) {
      std::uint8_t* row = load.bitmap.GetScanLine(y);
      if (!load.adobeCmyk)  // plain CMYK: 255 = full ink
        for (std::uint8_t& v : load.cmyk) v = static_cast<std::uint8_t>(255 - v);
      if (load.toSrgb) {
        load.toSrgb->Apply(load.cmyk.data(), row, w);
      } else {
        CmykToBgr(load.cmyk.data(), row, w);
      }
    } else if (load.toSrgb) {
      for (int i = 0; i < n; ++i) {
        std::uint8_t* row = load.bitmap.GetScanLine(y + i);
        load.toSrgb->Apply(row, row, w);
      }
    }
    return load.rows->Row(y + n);
  } catch (const std::exception&) {
    FailLoad(load.progress, "the picture's storage failed");
    return false;
  }
}

// The file's own data beside the pixels it decoded to, for a device that
// takes a JPEG as it is: the bytes the decoder was given, read again and
// checked against them (the file may have been rewritten since); none when
// they are too large to keep, cannot be read again or differ.
void KeepEncoded(TStream& stream, std::int64_t start, const TJpegSource& given, TIEBitmap& bitmap,
                 TIOParamsVals& params, std::int32_t orientation, bool ycbcr) {
  constexpr std::int64_t kMaxKept = 256 << 20;
  try {
    const std::int64_t size = given.givenBytes;
    if (size <= 0 || size > kMaxKept || stream.Size() - start < size) return;
    auto picture = std::make_shared<TEncodedPicture>();
    picture->Jpeg.resize(static_cast<std::size_t>(size));
    stream.SetPosition(start);
    stream.ReadBuffer(picture->Jpeg.data(), size);
    TBytesHash again;
    again.Add(picture->Jpeg.data(), picture->Jpeg.size());
    if (again.Value() != given.given.Value()) return;
    // Whatever follows the end of the picture is not the picture's.
    std::vector<std::uint8_t>& d = picture->Jpeg;
    std::size_t end = d.size();
    while (end >= 2 && !(d[end - 2] == 0xFF && d[end - 1] == 0xD9)) --end;
    if (end < 4) return;
    d.resize(end);
    const bool turned = orientation >= 5 && orientation <= 8;
    picture->Width = turned ? bitmap.Height() : bitmap.Width();
    picture->Height = turned ? bitmap.Width() : bitmap.Height();
    picture->Components = bitmap.PixelFormat() == ie8g ? 1 : 3;
    picture->Orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    picture->YCbCr = ycbcr;
    picture->PixelHash = PixelHash(bitmap);
    params.Encoded = std::move(picture);
  } catch (const std::exception&) {
    // Printing takes the pixels, as for any other picture.
  }
}

}  // namespace

void ReadJpegStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                    bool) {
  params.Encoded.reset();
  std::int64_t start = -1;
  try {
    start = stream.Position();
  } catch (const std::exception&) {
    // A stream that cannot tell where it is keeps no copy of its data.
  }
  TJpegLoad load{bitmap, params, progress};
  auto job = std::make_unique<TJpegJob>();
  job->src.stream = &stream;
  job->choose = &Choose;
  job->prepare = &Prepare;
  job->rows = &Rows;
  job->done = &Done;
  job->owner = &load;
  const int result = RunJpeg(job.get());
  std::free(job->icc);
  if (job->src.failed) return FailLoad(progress, "JPEG: the file could not be read");
  if (job->src.truncated) return FailLoad(progress, "JPEG: the data ends before the picture does");
  // The limit given to libjpeg's memory (see Prepare) ends a decode this way.
  if (result == 1 && job->err.pub.msg_code == JERR_NO_BACKING_STORE)
    return FailLoad(progress, "JPEG: the decoder's buffers for the picture are larger than a load may be");
  if (result == 1) return FailLoad(progress, std::string("JPEG: ") + job->err.message);
  if (result != 0) {
    if (progress.Aborting != nullptr && !*progress.Aborting && bitmap.IsEmpty()) FailLoad(progress, "JPEG: no picture");
    return;
  }
  if (!TurnUpright(bitmap, params, load.orientation, progress)) return;
  // A warning may mean data other decoders read otherwise.
  if (load.ownPixels && job->err.pub.num_warnings == 0 && start >= 0)
    KeepEncoded(stream, start, job->src, bitmap, params, load.orientation, load.ycbcr);
}

}  // namespace ie
