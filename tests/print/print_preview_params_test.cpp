/*
 * Exercises the print preview settings record: its fixed 58-byte binary layout of four margin
 * doubles, a position byte, a size byte and width, height and gamma doubles, its stream and file
 * load and save, and its text properties. Saved turns a record into bytes, so most checks compare
 * whole records by their serialized form. Distinct builds a record whose every field differs from
 * a fresh one, which the short-stream test needs to see which fields a partial load replaced.
 * ScopedEnv sets LC_ALL so that number text is checked under several locales.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "common/temp_dir.h"
#include "platform/stream.h"
#include "platform/sysutils.h"
#include "platform/wide_file_stream.h"
#include "print/print_preview_params.h"

namespace ie {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ScopedEnv;
using test::TempDir;

// Serializes into an empty memory stream and returns its bytes, so two records compare equal only
// if every byte of the layout matches.
Bytes Saved(const TIOPrintPreviewParams& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return s.Data();
}

// Copies the bit pattern with memcpy, so that NaN compares equal to the same NaN and -0 differs
// from +0.
std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Every field, doubles by bit pattern, so NaN payloads and -0 count.
void ExpectSameFields(const TIOPrintPreviewParams& a, const TIOPrintPreviewParams& b) {
  EXPECT_EQ(Bits(a.MarginTop), Bits(b.MarginTop));
  EXPECT_EQ(Bits(a.MarginLeft), Bits(b.MarginLeft));
  EXPECT_EQ(Bits(a.MarginRight), Bits(b.MarginRight));
  EXPECT_EQ(Bits(a.MarginBottom), Bits(b.MarginBottom));
  EXPECT_EQ(a.Position, b.Position);
  EXPECT_EQ(a.Size, b.Size);
  EXPECT_EQ(Bits(a.Width), Bits(b.Width));
  EXPECT_EQ(Bits(a.Height), Bits(b.Height));
  EXPECT_EQ(Bits(a.Gamma), Bits(b.Gamma));
}

// Every value here differs from the fresh defaults (margins 1, position 4, size 1, width and
// height -1, gamma 1).
TIOPrintPreviewParams Distinct() {
  TIOPrintPreviewParams p;
  p.MarginTop = 0.25;
  p.MarginLeft = 0.5;
  p.MarginRight = 0.75;
  p.MarginBottom = 1.5;
  p.Position = ppBottomRight;
  p.Size = psSpecifiedSize;
  p.Width = 5;
  p.Height = 3;
  p.Gamma = 2.2;
  return p;
}

TEST(PrintPreviewParams, FreshRecordSavesTheExact58Bytes) {
  // Little-endian IEEE 754 doubles: high bytes F0 3F are 1.0, F0 BF are -1.0.
  const Bytes one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  const Bytes minusOne = {0, 0, 0, 0, 0, 0, 0xF0, 0xBF};
  Bytes expected;
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), one.begin(), one.end());
  expected.push_back(4);
  expected.push_back(1);
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), minusOne.begin(), minusOne.end());
  expected.insert(expected.end(), one.begin(), one.end());
  // Four doubles, two bytes and three doubles: 32 + 2 + 24 = 58.
  ASSERT_EQ(expected.size(), 58u);
  EXPECT_EQ(Saved(TIOPrintPreviewParams()), expected);

  // Written at the stream's position, after what is already there.
  TMemoryStream s(Bytes{9, 9, 9});
  // Seeking to the end makes the save append, so the stream grows from 3 to 61 bytes and the first
  // three stay 9.
  s.Seek(0, TSeekOrigin::soEnd);
  TIOPrintPreviewParams().SaveToStream(s);
  ASSERT_EQ(s.Size(), 61);
  EXPECT_EQ(Bytes(s.Data().begin() + 3, s.Data().end()), expected);
}

// The record is a file format: a record whose every field differs, byte by
// byte as written by hand, both ways.
TEST(PrintPreviewParams, EveryFieldAtItsOwnOffset) {
  // Writes the lowest byte first, matching the little-endian order of the record.
  auto le = [](std::uint64_t bits) {
    Bytes b;
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return b;
  };
  Bytes expected;
  for (std::uint64_t bits : {0x3FD0000000000000ull,    // top 0.25
                             0x3FE0000000000000ull,    // left 0.5
                             0x3FE8000000000000ull,    // right 0.75
                             0x3FF8000000000000ull}) {  // bottom 1.5
    const Bytes b = le(bits);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  // The two enum fields are single bytes at offsets 32 and 33, before the width.
  expected.push_back(8);  // bottom right
  expected.push_back(3);  // specified size
  for (std::uint64_t bits : {0x4014000000000000ull,    // width 5
                             0x4008000000000000ull,    // height 3
                             0x400199999999999Aull}) {  // gamma 2.2
    const Bytes b = le(bits);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  ASSERT_EQ(expected.size(), 58u);
  EXPECT_EQ(Saved(Distinct()), expected);

  TIOPrintPreviewParams loaded;
  TMemoryStream in(expected);
  loaded.LoadFromStream(in);
  EXPECT_EQ(loaded.MarginTop, 0.25);
  EXPECT_EQ(loaded.MarginLeft, 0.5);
  EXPECT_EQ(loaded.MarginRight, 0.75);
  EXPECT_EQ(loaded.MarginBottom, 1.5);
  EXPECT_EQ(loaded.Position, ppBottomRight);
  EXPECT_EQ(loaded.Size, psSpecifiedSize);
  EXPECT_EQ(loaded.Width, 5);
  EXPECT_EQ(loaded.Height, 3);
  EXPECT_EQ(loaded.Gamma, 2.2);
}

TEST(PrintPreviewParams, AnyRecordRoundTripsBitForBit) {
  // Arbitrary bytes: NaN payloads, denormals and out-of-range enum bytes alike.
  for (std::uint8_t seed : {0, 1, 77, 255}) {
    // The formula wraps modulo 256, giving each seed a different spread of bytes; any such record
    // must load and save back unchanged, so loading keeps raw values without checking them.
    Bytes raw(58);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(seed * 31 + i * 97 + 13);
    TIOPrintPreviewParams p;
    TMemoryStream in(raw);
    p.LoadFromStream(in);
    // Loading reads exactly the 58 bytes of one record.
    EXPECT_EQ(in.Position(), 58);
    EXPECT_EQ(Saved(p), raw) << int(seed);
  }

  TIOPrintPreviewParams odd;
  odd.MarginTop = -0.0;
  odd.MarginLeft = std::numeric_limits<double>::quiet_NaN();
  odd.MarginRight = std::numeric_limits<double>::denorm_min();
  odd.MarginBottom = -std::numeric_limits<double>::infinity();
  // Values outside the enums still fit the one-byte fields and must survive the round trip.
  odd.Position = static_cast<TIOPrintPreviewPosition>(200);
  odd.Size = static_cast<TIOPrintPreviewSize>(255);
  odd.Width = 1e300;
  odd.Height = -1e-300;
  odd.Gamma = 0.1;
  TMemoryStream s;
  odd.SaveToStream(s);
  s.SetPosition(0);
  TIOPrintPreviewParams back;
  back.LoadFromStream(s);
  ExpectSameFields(back, odd);
}

TEST(PrintPreviewParams, ShortStreamTakesOnlyWholeFields) {
  struct Field {
    int offset, size;
  };
  // Offset and size of each field, in stream order.
  const Field fields[] = {{0, 8}, {8, 8}, {16, 8}, {24, 8}, {32, 1}, {33, 1}, {34, 8}, {42, 8}, {50, 8}};
  const TIOPrintPreviewParams before = Distinct();
  const Bytes source = Saved(TIOPrintPreviewParams());  // every field differs from Distinct()

  // Lengths sit on and around field boundaries; for 10, only field 0 is whole, so only MarginTop
  // is replaced while the 2 bytes of MarginLeft are not applied.
  for (int len : {0, 1, 7, 8, 10, 31, 32, 33, 34, 41, 42, 57, 58}) {
    TIOPrintPreviewParams p = before;
    TMemoryStream s(Bytes(source.begin(), source.begin() + len));
    p.LoadFromStream(s);
    // Expected: the old record with every fully covered field copied over.
    Bytes expected = Saved(before);
    // A field counts only when its last byte lies within the stream, so with length 33 the
    // position byte is taken and the size byte is not.
    for (const Field& f : fields)
      if (f.offset + f.size <= len)
        std::memcpy(expected.data() + f.offset, source.data() + f.offset, static_cast<size_t>(f.size));
    EXPECT_EQ(Saved(p), expected) << "length " << len;
  }

  TIOPrintPreviewParams p = before;
  TMemoryStream ten(Bytes(source.begin(), source.begin() + 10));
  p.LoadFromStream(ten);
  EXPECT_EQ(p.MarginTop, 1.0);
  EXPECT_EQ(p.MarginLeft, 0.5);  // two of its bytes were there: kept whole
}

TEST(PrintPreviewParams, LongerStreamLeavesTheRestUnread) {
  Bytes data = Saved(Distinct());
  data.insert(data.end(), {1, 2, 3});
  TMemoryStream s(data);
  TIOPrintPreviewParams p;
  p.LoadFromStream(s);
  // The three extra bytes stay unread after the record.
  EXPECT_EQ(s.Position(), 58);
  ExpectSameFields(p, Distinct());
}

TEST(PrintPreviewParams, Files) {
  TempDir dir;
  const std::string name = dir.File("réglages 設定.dat");
  // The old file is 100 bytes, so a size of 58 afterwards shows that saving truncates rather than
  // writing over the start.
  dir.Write("réglages 設定.dat", std::string(100, 'x'));  // replaced, not overwritten in part
  Distinct().SaveToFile(name);
  EXPECT_EQ(std::filesystem::file_size(name), 58u);
  TIOPrintPreviewParams p;
  p.LoadFromFile(name);
  ExpectSameFields(p, Distinct());

  // A 10-byte file: the top margin only.
  const Bytes fresh = Saved(TIOPrintPreviewParams());
  const std::string shortFile =
      dir.Write("short.dat", std::string(fresh.begin(), fresh.begin() + 10));
  // A short file takes whole fields only, as a short stream does.
  p = Distinct();
  p.LoadFromFile(shortFile);
  EXPECT_EQ(p.MarginTop, 1.0);
  EXPECT_EQ(p.MarginLeft, 0.5);

  p = Distinct();
  // A missing file, a folder and an uncreatable path all throw, and the check below shows the
  // record is unchanged after the failures.
  EXPECT_THROW(p.LoadFromFile(dir.File("missing.dat")), EFOpenError);
  EXPECT_THROW(p.LoadFromFile(dir.Path().string()), EFOpenError);  // a folder
  EXPECT_THROW(p.SaveToFile(dir.File("no/such/folder.dat")), EFCreateError);
  ExpectSameFields(p, Distinct());
}

TEST(PrintPreviewParams, GetPropertyKeys) {
  TIOPrintPreviewParams p = Distinct();
  p.Gamma = 0.5;
  p.Position = static_cast<TIOPrintPreviewPosition>(200);
  // Keys match regardless of case and with control bytes (below 0x20 and 0x7F) dropped, but spaces
  // and non-ASCII bytes are kept, so " GAMMA" and the accented key are unknown and give empty
  // text.
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"gamma", "0.5"},        {"GAMMA", "0.5"},          {"GAM\tMA", "0.5"},
      {"GA\nMMA\x7f", "0.5"},  {" GAMMA", ""},            {"GAMMA ", ""},
      {"", ""},                {"GAMMAX", ""},            {"MarginTop", "0.25"},
      {"marginleft", "0.5"},   {"MARGINRIGHT", "0.75"},   {"MARGINBOTTOM", "1.5"},
      {"width", "5"},          {"Height", "3"},           {"position", "200"},
      {"SIZE", "3"},           {"\x01S\x1fIZE", "3"},     {"G\xc3\xa4MMA", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(p.GetProperty(c.key), c.text) << c.key;
}

TEST(PrintPreviewParams, NumberTextHas15DigitsAndAPeriodInEveryLocale) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {1, "1"},
      {-1, "-1"},
      {0, "0"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1234567890123456.0, "1.23456789012346E15"},
      {0.00001, "0.00001"},
      {0.000001234, "1.234E-6"},
      {-2.5e-7, "-2.5E-7"},
      {1e300, "1E300"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  // Numbers get at most 15 significant digits and always a period; exponent form starts at 1E15
  // and below 0.00001, and NaN and infinities print as NAN, INF and -INF.
  for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    ScopedEnv env("LC_ALL", locale);
    TIOPrintPreviewParams p;
    for (const auto& c : cases) {
      p.Width = c.value;
      EXPECT_EQ(p.GetProperty("WIDTH"), c.text) << locale << " " << c.value;
    }
  }
}

TEST(PrintPreviewParams, SetPropertyNumbers) {
  const struct {
    const char* locale;
    const char* value;
    double expected;
  } cases[] = {
      {"C", "3,5", 3.5},          {"de_DE.UTF-8", "3,5", 3.5}, {"de_DE.UTF-8", "3.5", 3.5},
      {"C", "3.5", 3.5},          {"C", "abc", 0},             {"C", "", 0},
      {"C", "1e999", 0},          {"C", "-1", -1},             {"C", "3\t.\n5", 3.5},
      {"C", "1.5E2", 150},        {"C", "1,234.5", 0},
  };
  // Comma and period both read as the decimal point in every locale; unparsable, empty or
  // overflowing text and a thousands separator give 0, and control bytes inside the number are
  // dropped.
  for (const auto& c : cases) {
    ScopedEnv env("LC_ALL", c.locale);
    TIOPrintPreviewParams p;
    p.SetProperty("width", c.value);
    EXPECT_EQ(p.Width, c.expected) << c.locale << " '" << c.value << "'";
  }
  TIOPrintPreviewParams p;
  for (const char* key : {"MARGINTOP", "MARGINLEFT", "MARGINRIGHT", "MARGINBOTTOM", "HEIGHT", "GAMMA"})
    p.SetProperty(key, "0.125");
  // Six fields of 0.125 sum exactly to 0.75, while width keeps its default -1, so each key sets
  // only its own field.
  EXPECT_EQ(p.MarginTop + p.MarginLeft + p.MarginRight + p.MarginBottom + p.Height + p.Gamma, 0.75);
  EXPECT_EQ(p.Width, -1.0);
}

TEST(PrintPreviewParams, SetPropertyBytesKeepTheLow8Bits) {
  const struct {
    const char* value;
    int expected;
  } cases[] = {
      {"7", 7},     {"260", 4},        {"-1", 255},       {"+3", 3},         {"  5", 5},
      {"abc", 0},   {"", 0},           {"4.0", 0},        {"0x10", 0},       {"99999999999", 0},
      {"2147483647", 255}, {"-2147483648", 0}, {"2147483648", 0}, {"1\x01" "2", 12},
  };
  // Byte fields keep the low 8 bits of a 32-bit integer, so 260 gives 4, -1 gives 255 and
  // 2147483647 gives 255; leading spaces and a plus sign are accepted, while decimals, hex and
  // values beyond 32 bits give 0.
  for (const auto& c : cases) {
    TIOPrintPreviewParams p;
    p.SetProperty("POSITION", c.value);
    p.SetProperty("size", c.value);
    EXPECT_EQ(p.Position, c.expected) << "'" << c.value << "'";
    EXPECT_EQ(p.Size, c.expected) << "'" << c.value << "'";
  }
}

TEST(PrintPreviewParams, SetPropertyUnknownKeyChangesNothing) {
  TIOPrintPreviewParams p = Distinct();
  // Keys that match no field after dropping control bytes, including prefixes such as POS, leave
  // every byte of the record as it was.
  for (const char* key : {"", " GAMMA", "GAMMA2", "MARGIN", "POS"}) p.SetProperty(key, "42");
  EXPECT_EQ(Saved(p), Saved(Distinct()));
}

}  // namespace
}  // namespace ie
