// bmpdecode INPUT [--ppm OUT.ppm] [--json OUT.json]
//
// Loads INPUT the way the program does (through the input/output object,
// into a container that wraps a 24-bit platform bitmap like the view's) and
// writes the picture as binary PPM and the image parameters as JSON.
// Exit status: 0 loaded, 3 the load ended with Aborting set, 2 it raised an
// error (message on stderr), 1 bad usage or an output that cannot be written.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "image/iebitmap.h"
#include "image/pixel_convert.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "view/image_view.h"
#include "tool_args.h"

namespace {

using namespace ie;

// Indexes kNames by the format's value, so the array's order must follow the enum's order up to
// ie32RGB; any larger value gives "unknown".
const char* FormatName(TIEPixelFormat f) {
  static const char* const kNames[] = {"ienull", "ie1g", "ie8p", "ie8g", "ie16g", "ie24RGB",
                                       "ie32f", "ieCMYK", "ie48RGB", "ieCIELab", "ie32RGB"};
  return f <= ie32RGB ? kNames[f] : "unknown";
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// RowTo24RGB turns each scan line into TRGB values, using the bitmap's palette for indexed
// formats. They are then laid out as r, g, b bytes for the binary P6 body. Returns false as soon
// as a row cannot be converted.
bool WritePpm(TIEBitmap& b, const std::string& path) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  const std::int32_t w = b.Width(), h = b.Height();
  f << "P6\n" << w << " " << h << "\n255\n";
  // Both row buffers are sized once to the width and reused for every row.
  std::vector<TRGB> bgr(static_cast<std::size_t>(w));
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(w));
  for (std::int32_t y = 0; y < h; ++y) {
    if (!RowTo24RGB(b.PixelFormat(), b.GetScanLine(y), w, b.PaletteBuffer(), b.PaletteLength(), bgr.data()))
      return false;
    for (std::int32_t x = 0; x < w; ++x) {
      rgb[3 * x] = bgr[x].r;
      rgb[3 * x + 1] = bgr[x].g;
      rgb[3 * x + 2] = bgr[x].b;
    }
    f.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  }
  // A failed write leaves the stream in a failed state, so this reports whether every row was
  // written.
  return static_cast<bool>(f);
}

// Reads the parameters the load left in the input/output object and the container's pixel format.
// It runs after an aborted load too, so the JSON shows Aborting as true.
bool WriteJson(TImageIO& io, const std::string& path) {
  TIOParamsVals& p = io.Params();
  std::ofstream f(path, std::ios::trunc);
  f << "{\n"
    << "  \"width\": " << p.Width << ",\n"
    << "  \"height\": " << p.Height << ",\n"
    << "  \"DpiX\": " << p.DpiX() << ",\n"
    << "  \"DpiY\": " << p.DpiY() << ",\n"
    << "  \"BitsPerSample\": " << p.BitsPerSample << ",\n"
    << "  \"SamplesPerPixel\": " << p.SamplesPerPixel << ",\n"
    << "  \"BMP_Version\": " << int(p.BMP_Version) << ",\n"
    << "  \"BMP_Compression\": " << int(p.BMP_Compression) << ",\n"
    << "  \"ColorMapCount\": " << p.ColorMapCount() << ",\n"
    << "  \"FileType\": " << p.FileType << ",\n"
    << "  \"FileName\": " << JsonString(p.FileName) << ",\n"
    << "  \"Aborting\": " << (io.Aborting() ? "true" : "false") << ",\n"
    << "  \"PixelFormat\": " << JsonString(FormatName(io.IEBitmap()->PixelFormat())) << "\n"
    << "}\n";
  return static_cast<bool>(f);
}

const tools::TToolInfo kTool{
    "bmpdecode", "usage: bmpdecode INPUT [--ppm OUT.ppm] [--json OUT.json]\n",
    "Loads INPUT as the program does and writes the picture as PPM and its\n"
    "parameters as JSON. See bmpdecode(1).\n"};

}  // namespace

int main(int argc, char** argv) {
  std::string input, ppm, json;
  // A value returned here is the exit status main returns at once, as for a usage error.
  const auto rc = tools::ParseCommandLine(kTool, 1, [&] {
    // The argument that is not an option becomes INPUT; each option arrives with its value.
    tools::ForEachArgument(argc, argv, input, {}, [&](const std::string& a, const std::string& v) {
      if (a == "--ppm") ppm = v;
      else if (a == "--json") json = v;
      else throw tools::TUsageError("unknown option " + a);
    });
    if (input.empty()) throw tools::TUsageError("INPUT is required");
  });
  if (rc) return *rc;

  RegisterInternalFormats();
  // The program's own hidden view: its container wraps a platform bitmap.
  TImageView view;
  view.Loaded();
  TImageIO& io = *view.IO();
  // Only an exception gives status 2. An aborted load returns normally with Aborting set and is
  // reported after the outputs.
  try {
    io.LoadFromFile(input);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  // Written before the abort check, so a failed load still produces its JSON.
  if (!json.empty() && !WriteJson(io, json)) {
    std::fprintf(stderr, "cannot write %s\n", json.c_str());
    return 1;
  }
  // An empty container writes no PPM, for example after a load that left no pixels.
  if (!ppm.empty() && !io.IEBitmap()->IsEmpty() && !WritePpm(*io.IEBitmap(), ppm)) {
    std::fprintf(stderr, "cannot write %s\n", ppm.c_str());
    return 1;
  }
  // Status 3 comes only after any requested outputs have been written.
  if (io.Aborting()) {
    std::fprintf(stderr, "bmpdecode: %s\n", LoadFailureMessage(io, input).c_str());
    return 3;
  }
  return 0;
}
