// Any bytes as a settings stream, and as property keys, values and numbers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "print/print_preview_params.h"
#include "print/tolerant_float.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace ie;
  std::vector<std::uint8_t> bytes(data, data + size);

  TIOPrintPreviewParams p;
  TMemoryStream in(bytes);
  p.LoadFromStream(in);
  TMemoryStream out;
  p.SaveToStream(out);
  // A whole record comes back out byte for byte.
  if (size >= 58 && std::memcmp(out.Data().data(), data, 58) != 0) std::abort();

  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t cut = size / 2;
  const std::string key = text.substr(0, cut), value = text.substr(cut);
  p.SetProperty(key, value);
  (void)p.GetProperty(key);
  for (const char* k : {"GAMMA", "WIDTH", "POSITION"}) {
    p.SetProperty(k, value);
    (void)p.GetProperty(k);
  }

  for (char sep : {'.', ','}) {
    const double v = TolerantStrToFloat(text, 0, sep);
    (void)FormatDialogNumber(v, sep);
    // Full-precision text reads back as the same number.
    const std::string t = FloatToStrGeneral(v, 17, 0, sep);
    if (v == v && TolerantStrToFloat(t, 1, sep) != v) std::abort();
  }
  return 0;
}
