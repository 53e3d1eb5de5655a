/*
 * Tests the platform layer's small services: overflow-checked row and image sizes, exception texts
 * and the errno-to-code mapping, printable file names, temp, home and drive-path lookups, locale
 * identifiers and separators read from the environment, an in-memory stream, and the process-wide
 * vector level cap. ScopedEnv sets or unsets an environment variable for its scope and puts it
 * back afterwards. Each test therefore leaves the environment as it found it. The locale and home
 * tests depend on which variables are set or unset, and the vector test on restoring the cap.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

#include "common/temp_dir.h"
#include "platform/checked.h"
#include "platform/cpu_features.h"
#include "platform/locale.h"
#include "platform/stream.h"
#include "platform/sysutils.h"

namespace ie {
namespace {

using test::ScopedEnv;

// RowLength rounds width times bits up to a multiple of align bits and returns bytes. For example,
// 7 pixels at 24 bits make 168 bits, giving 21 bytes at align 8 and 176 bits or 22 bytes at align
// 16. It gives no value for a negative width, for an align of 0 or 12, or for a row longer than
// int32 can hold.
TEST(Checked, RowLengthPadsToWordsAndRefusesOverflow) {
  struct Case {
    std::int64_t width, bits, align;
    std::optional<std::int32_t> expect;
  } cases[] = {
      {1, 1, 32, 4},   {1, 8, 32, 4},  {5, 8, 32, 8},  {3, 24, 32, 12}, {33, 1, 32, 8},
      {0, 24, 32, 0},  {7, 24, 8, 21}, {7, 24, 16, 22}, {-1, 8, 32, std::nullopt},
      {0x7FFFFFFF, 32, 32, std::nullopt}, {INT64_MAX, 2, 32, std::nullopt},
      {10, 8, 0, std::nullopt}, {10, 8, 12, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RowLength(c.width, c.bits, c.align), c.expect) << c.width << "x" << c.bits;
  // ImageBytes works in 64 bits, so a product near 2^62 fits; it gives no value when the product
  // overflows or a side is negative.
  EXPECT_EQ(ImageBytes(0x7FFFFFFC, 0x7FFFFFFF), std::int64_t{0x7FFFFFFC} * 0x7FFFFFFF);
  EXPECT_FALSE(ImageBytes(INT64_MAX / 2, 3));
  EXPECT_FALSE(ImageBytes(-4, 3));
}

TEST(Errors, MessagesKeepTheirFormats) {
  EXPECT_STREQ(EFOpenError("/a/b.bmp", "No such file or directory").what(),
               "Cannot open file \"/a/b.bmp\". No such file or directory");
  EXPECT_STREQ(EFCreateError("/x", "Permission denied").what(),
               "Cannot create file \"/x\". Permission denied");
  EXPECT_STREQ(EReadError().what(), "Stream read error");
  struct Case {
    int err;
    int code;
    const char* text;
  } cases[] = {
      {ENOENT, 2, "File not found"},     {ENOTDIR, 3, "Invalid filename"},
      {ENAMETOOLONG, 3, "Invalid filename"}, {ELOOP, 3, "Invalid filename"},
      {EMFILE, 4, "Too many open files"}, {ENFILE, 4, "Too many open files"},
      {EACCES, 5, "File access denied"},  {EPERM, 5, "File access denied"},
      {ENOSPC, 101, "Disk full"},        {EIO, EIO, "I/O error 5"},
      {ENETDOWN, ENETDOWN, "I/O error 100"},
  };
  // The listed errno values fold into their own codes and texts. Any other errno keeps its number
  // as the code, with a generic text. ENETDOWN therefore reads "I/O error 100", even though
  // InOutErrorText(100) has its own text.
  for (const auto& c : cases) {
    const EInOutError e = EInOutError::FromErrno(c.err);
    EXPECT_EQ(e.ErrorCode(), c.code);
    EXPECT_STREQ(e.what(), c.text) << c.err;
  }
  EXPECT_EQ(InOutErrorText(100), "Read beyond end of file");
  EXPECT_EQ(InOutErrorText(106), "Invalid numeric input");
  EXPECT_EQ(InOutErrorText(77), "I/O error 77");
  EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
  // Names in EFCreateError messages go through the same byte escaping that ReadableFileName
  // applies.
  EXPECT_STREQ(EFCreateError("/t/\xfe.pdf", "Permission denied").what(),
               "Cannot create file \"/t/\\xfe.pdf\". Permission denied");
}

// File names are bytes; shown, every byte that is not part of valid UTF-8
// is told as "\xHH", so that two names never look alike.
TEST(Errors, FileNamesAreShownReadably) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"/tmp/plain.pdf", "/tmp/plain.pdf"},
      {"/tmp/\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa8.pdf", "/tmp/\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa8.pdf"},
      {"/tmp/u8/\xfe\xfe.pdf", "/tmp/u8/\\xfe\\xfe.pdf"},
      {"/tmp/h\xe9", "/tmp/h\\xe9"},                       // Latin-1
      {"a\xc3", "a\\xc3"},                                // cut short
      {"\xc0\xaf", "\\xc0\\xaf"},                          // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                 // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},        // past U+10FFFF
      {"line\nbreak\x7f", "line\\x0abreak\\x7f"},
  };
  // Valid multi-byte sequences pass through unchanged. Each byte of an invalid, truncated,
  // overlong, surrogate or out-of-range sequence is escaped on its own, and so are control bytes
  // such as newline and 0x7f, even though they are valid ASCII.
  for (const auto& c : cases) EXPECT_EQ(ReadableFileName(c.name), c.shown) << c.name;
}

TEST(Machine, MemoryTempFolderAndDrivePaths) {
  EXPECT_GT(TotalPhysicalMemory(), 0u);
  {
    ScopedEnv t("TMPDIR", "/var/tmp/x");
    // TMPDIR wins when set; when it is unset, /tmp is used.
    EXPECT_EQ(SystemTempFolder(), "/var/tmp/x");
  }
  {
    ScopedEnv t("TMPDIR", nullptr);
    EXPECT_EQ(SystemTempFolder(), "/tmp");
  }
  ScopedEnv home("HOME", "/home/ana");
  // MapDrivePath replaces the drive prefix with $HOME, turns backslashes into slashes and keeps a
  // trailing separator. A path that is already POSIX is returned unchanged.
  EXPECT_EQ(MapDrivePath("C:\\Dalvo Quennet\\04 Imagenes\\"), "/home/ana/Dalvo Quennet/04 Imagenes/");
  EXPECT_EQ(MapDrivePath("C:\\Dalvo Quennet\\04 Imagenes\\Skins"),
            "/home/ana/Dalvo Quennet/04 Imagenes/Skins");
  EXPECT_EQ(MapDrivePath("C:\\"), "/home/ana/");
  EXPECT_EQ(MapDrivePath("/already/posix"), "/already/posix");
  EXPECT_EQ(HomeFolder(), "/home/ana");
}

// Without $HOME the home folder is the one the password database gives.
TEST(Machine, HomeFolderWithoutHome) {
  // The lambda scopes the unset HOME so that it is restored before the later assertions.
  const std::string fromDatabase = [] {
    ScopedEnv unset("HOME", nullptr);
    return HomeFolder();
  }();
  ASSERT_FALSE(fromDatabase.empty());
  EXPECT_EQ(fromDatabase.front(), '/');
  ScopedEnv empty("HOME", "");
  // An empty HOME is treated like an unset one.
  EXPECT_EQ(HomeFolder(), fromDatabase);
  // When the home is the root, the mapped path starts with no prefix, so the result is "/x" rather
  // than "//x".
  EXPECT_EQ(MapDrivePath("C:\\x"), (fromDatabase == "/" ? "" : fromDatabase) + "/x");
}

TEST(Locale, IdentifierFromEnvironment) {
  struct Case {
    const char* lang;
    int primary, sub;
  } cases[] = {
      {nullptr, 9, 1},        {"C", 9, 1},           {"POSIX", 9, 1},     {"C.UTF-8", 9, 1},
      {"en_US.UTF-8", 9, 1},  {"es_MX.UTF-8", 10, 2}, {"es_AR", 10, 1},    {"de_DE@euro", 7, 1},
      {"zh_TW.UTF-8", 4, 1},  {"zh_CN.GB2312", 4, 2}, {"zh_HK", 4, 3},     {"zh_SG", 4, 4},
      {"zh_MO", 4, 5},        {"he_IL.UTF-8", 13, 1}, {"nb_NO.UTF-8", 20, 1}, {"fa_IR", 41, 1},
      {"pt_BR", 22, 1},       {"pt_PT", 22, 2},       {"xx_YY", 9, 1},
  };
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv msgs("LC_MESSAGES", nullptr);
  // Unset, C, POSIX and unknown locales all fall back to primary 9, sub 1. The territory picks the
  // sub-language, while the codeset and any @modifier are ignored.
  for (const auto& c : cases) {
    ScopedEnv lang("LANG", c.lang);
    const auto id = ThreadLocaleId();
    EXPECT_EQ(PrimaryLangId(id), c.primary) << (c.lang ? c.lang : "(unset)");
    EXPECT_EQ(SubLangId(id), c.sub) << (c.lang ? c.lang : "(unset)");
  }
  ScopedEnv lang("LANG", "en_US.UTF-8");
  // LC_MESSAGES overrides LANG, and LC_ALL in turn overrides both.
  ScopedEnv m("LC_MESSAGES", "de_DE.UTF-8");
  EXPECT_EQ(PrimaryLangId(ThreadLocaleId()), 7);
  ScopedEnv a("LC_ALL", "ru_RU.UTF-8");
  EXPECT_EQ(PrimaryLangId(ThreadLocaleId()), 25);
  // The id packs the sub-language above the primary: 1 shifted left by 10 is 1024, and 1024 + 25
  // gives 1049.
  EXPECT_EQ(ThreadLocaleId(), 1049);
}

TEST(Locale, DecimalSeparatorAndTimeFormats) {
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv num("LC_NUMERIC", nullptr);
  {
    ScopedEnv lang("LANG", "C");
    EXPECT_EQ(DecimalSeparator(), '.');
  }
  {
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(DecimalSeparator(), ',');
  }
  {
    ScopedEnv lang("LANG", "en_US.UTF-8");
    // LC_NUMERIC decides the separator over LANG.
    ScopedEnv n("LC_NUMERIC", "es_ES.UTF-8");
    EXPECT_EQ(DecimalSeparator(), ',');
  }
  ScopedEnv lang("LANG", "C");
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so these fields give a two-digit year and month
  // 12. With day and month both 12, this check does not fix their order.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 12;
  t.tm_hour = 22;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(FormatShortDate(t), "12/12/26");
  EXPECT_EQ(FormatLongTime(t), "22:05:09");
}

TEST(Streams, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Position(), 6);
  s.Seek(-4, TSeekOrigin::soCurrent);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "cdef");
  // Seeking before the start is clamped to position 0.
  EXPECT_EQ(s.Seek(-100, TSeekOrigin::soEnd), 0);
  // Read returns however many bytes are left, but ReadBuffer throws when fewer than asked remain:
  // here 6 bytes are available and 7 are asked for.
  EXPECT_THROW(s.ReadBuffer(buf, 7), EReadError);
  s.SetPosition(10);
  s.WriteBuffer("z", 1);
  // Writing past the end grows the stream, and the gap from 6 to 9 is filled with zeros.
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(s.Data()[7], 0);
  s.SetSize(2);
  // Shrinking the size pulls the position back to the new end.
  EXPECT_EQ(s.Position(), 2);
}

TEST(VectorLevel, ACapLowersTheLevelAndLiftingItRestoresTheProcessors) {
  // The vector tests rely on this to run the baseline forms as well.
  const TVectorLevel best = VectorLevel();
  LimitVectorLevel(TVectorLevel::Base);
  EXPECT_EQ(VectorLevel(), TVectorLevel::Base);
  // The cap is process-wide. Raising it to Avx2 is expected to give back the level measured before
  // any cap, which leaves later tests running at full level.
  LimitVectorLevel(TVectorLevel::Avx2);
  EXPECT_EQ(VectorLevel(), best);
}

}  // namespace
}  // namespace ie
