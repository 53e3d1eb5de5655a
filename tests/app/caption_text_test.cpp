// The captions of a photo sheet: the file's name, or the day the picture
// was taken, from EXIF or else from the file.
#include "app/caption_text.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common/temp_dir.h"

namespace ie {
namespace {

TEST(CaptionText, NameOrTheDayTaken) {
  test::TempDir dir;
  const std::string file = dir.Write("holiday.jpg", "x");
  // The file last written on 2023-05-06 12:00 UTC, read in UTC; the
  // local time again once TZ is put back.
  struct TLocalTimeAgain {
    ~TLocalTimeAgain() { ::tzset(); }
  } again;
  const test::ScopedEnv tz("TZ", "UTC");
  ::tzset();
  const utimbuf times{1683374400, 1683374400};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
  const struct {
    TCaptionKind kind;
    std::string file, exif, caption;
  } cases[] = {
      {ckName, file, "2024:07:14 09:30:05", "holiday.jpg"},
      {ckName, "plain.png", "", "plain.png"},
      {ckDate, file, "2024:07:14 09:30:05", "2024-07-14"},
      {ckDate, file, "2024:07:14   :  :  ", "2024-07-14"},  // the time unknown
      {ckDate, file, "    :  :     :  :  ", "2023-05-06"},  // the day unknown: the file's
      {ckDate, file, "0000:00:00 00:00:00", "2023-05-06"},  // no clock in the camera
      {ckDate, file, "", "2023-05-06"},
      {ckDate, dir.File("missing.jpg"), "", ""},
      {ckNone, file, "2024:07:14 09:30:05", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionText(c.kind, c.file, c.exif), c.caption) << c.exif;
}

}  // namespace
}  // namespace ie
