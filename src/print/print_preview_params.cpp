#include "print/print_preview_params.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "image/ieparams.h"
#include "platform/wide_file_stream.h"
#include "print/tolerant_float.h"

namespace ie {
namespace {

// The record is little-endian whatever the machine; doubles are stored as
// their IEEE 754 bit patterns.
void PutDouble(std::uint8_t* at, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double GetDouble(const std::uint8_t* at) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A decimal integer with an optional sign after optional leading blanks.
bool ParseDecimalInt(const std::string& s, std::int32_t& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  std::uint64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
  if (v > limit) return false;
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v))
                 : static_cast<std::int32_t>(v);
  return true;
}

std::uint8_t LowByte(const std::string& text) {
  std::int32_t n = 0;
  if (!ParseDecimalInt(text, n)) n = 0;
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) & 0xFF);
}

std::string NumberText(double v) { return FloatToStrGeneral(v, 15, 0, '.'); }

// The number field of a key, or null; P is the record, const or not.
template <class P>
auto NumberField(P& p, const std::string& key) -> decltype(&p.MarginTop) {
  if (key == "MARGINTOP") return &p.MarginTop;
  if (key == "MARGINLEFT") return &p.MarginLeft;
  if (key == "MARGINRIGHT") return &p.MarginRight;
  if (key == "MARGINBOTTOM") return &p.MarginBottom;
  if (key == "WIDTH") return &p.Width;
  if (key == "HEIGHT") return &p.Height;
  if (key == "GAMMA") return &p.Gamma;
  return nullptr;
}

}  // namespace

void TIOPrintPreviewParams::SaveToStream(TStream& Stream) const {
  std::uint8_t rec[kStreamSize];
  PutDouble(rec + 0, MarginTop);
  PutDouble(rec + 8, MarginLeft);
  PutDouble(rec + 16, MarginRight);
  PutDouble(rec + 24, MarginBottom);
  rec[32] = Position;
  rec[33] = Size;
  PutDouble(rec + 34, Width);
  PutDouble(rec + 42, Height);
  PutDouble(rec + 50, Gamma);
  Stream.WriteBuffer(rec, kStreamSize);
}

void TIOPrintPreviewParams::LoadFromStream(TStream& Stream) {
  // Filled on a copy so that a stream error leaves this record as it was.
  TIOPrintPreviewParams r = *this;
  bool more = true;
  // One read per field; a field is taken only when all its bytes arrived,
  // and after a short read nothing later is trusted.
  auto readDouble = [&](double& field) {
    if (!more) return;
    std::uint8_t b[8];
    if (Stream.Read(b, 8) == 8)
      field = GetDouble(b);
    else
      more = false;
  };
  auto readByte = [&](std::uint8_t& field) {
    if (!more) return;
    std::uint8_t b = 0;
    if (Stream.Read(&b, 1) == 1)
      field = b;
    else
      more = false;
  };
  std::uint8_t position = r.Position, size = r.Size;
  readDouble(r.MarginTop);
  readDouble(r.MarginLeft);
  readDouble(r.MarginRight);
  readDouble(r.MarginBottom);
  readByte(position);
  readByte(size);
  readDouble(r.Width);
  readDouble(r.Height);
  readDouble(r.Gamma);
  r.Position = static_cast<TIOPrintPreviewPosition>(position);
  r.Size = static_cast<TIOPrintPreviewSize>(size);
  *this = r;
}

void TIOPrintPreviewParams::SaveToFile(const std::string& FileName) const {
  TIEWideFileStream f(FileName, fmCreate);
  SaveToStream(f);
}

void TIOPrintPreviewParams::LoadFromFile(const std::string& FileName) {
  TIEWideFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

std::string TIOPrintPreviewParams::GetProperty(const std::string& Prop) const {
  const std::string key = NormalizePropertyText(Prop);
  if (key == "POSITION") return std::to_string(static_cast<unsigned>(Position));
  if (key == "SIZE") return std::to_string(static_cast<unsigned>(Size));
  if (const double* f = NumberField(*this, key)) return NumberText(*f);
  return {};
}

void TIOPrintPreviewParams::SetProperty(const std::string& Prop, const std::string& Value) {
  const std::string key = NormalizePropertyText(Prop);
  // The value loses its control characters too, but keeps its case.
  std::string value;
  value.reserve(Value.size());
  for (char c : Value) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u != 127) value += c;
  }
  if (key == "POSITION") {
    Position = static_cast<TIOPrintPreviewPosition>(LowByte(value));
  } else if (key == "SIZE") {
    Size = static_cast<TIOPrintPreviewSize>(LowByte(value));
  } else if (double* f = NumberField(*this, key)) {
    *f = TolerantStrToFloat(value, 0);
  }
}

}  // namespace ie
