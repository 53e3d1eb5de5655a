// Loading a file by name through the input/output object, attached to a
// stand-in for the image view that records what the object asks of it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/bmp_writer.h"
#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "image/iemask.h"
#include "image/iememory.h"
#include "image/iesettings.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "io/view_link.h"
#include "platform/stream.h"
#include "platform/sysutils.h"

namespace ie {
namespace {

using test::TBmpDesc;

// The view's side of the protocol, with a log of the calls.
class TFakeView : public TIEViewLink {
 public:
  // Callbacks run on a copy of the map, so a subscriber that unregisters during its callback
  // cannot invalidate the loop. The true flag marks the view's end; the ViewDestroyedFirst test
  // shows the object then forgets the view.
  ~TFakeView() override {
    auto subs = fSubscribers;
    for (auto& [h, cb] : subs) cb(this, true);
  }
  TIEBitmap* IEBitmap() override { return fHasContainer ? &fBitmap : nullptr; }
  TBitmap* Bitmap() override { return nullptr; }
  // Locks nest: each LockUpdate needs one unlock before Update logs again.
  void LockUpdate() override { ++fLock; }
  // UnLockUpdate never drops below zero and triggers an update when the last lock goes.
  // UnLockUpdateEx only releases the lock.
  void UnLockUpdate() override {
    if (fLock > 0) --fLock;
    if (fLock == 0) Update();
  }
  void UnLockUpdateEx() override {
    if (fLock > 0) --fLock;
  }
  // An "update" is logged only while unlocked, so a locked update leaves no entry.
  void Update() override {
    if (fLock == 0) fLog.push_back("update");
  }
  void ImageChange() override { fLog.push_back("change"); }
  // A zero is logged but not stored. "locked" in the entry lets tests see that the resolution
  // arrived under a lock.
  void SetDPIX(std::int32_t v) override {
    if (v != 0) fDpiX = v;
    fLog.push_back("dpix " + std::to_string(v) + (fLock > 0 ? " locked" : ""));
  }
  void SetDPIY(std::int32_t v) override {
    if (v != 0) fDpiY = v;
    fLog.push_back("dpiy " + std::to_string(v) + (fLock > 0 ? " locked" : ""));
  }
  std::int32_t DPIX() override { return fDpiX; }
  std::int32_t DPIY() override { return fDpiY; }
  TColor Background() override { return 0x123456; }
  // Handles count up from 1 and key the map, so each registration can be removed on its own.
  TBitmapChangeHandle RegisterBitmapChangeEvent(TBitmapChangeEvent cb) override {
    fSubscribers[++fNext] = std::move(cb);
    return fNext;
  }
  void RemoveBitmapChangeEvent(TBitmapChangeHandle h) override { fSubscribers.erase(h); }
  // Sends the change notice (false), unlike the destructor's true. ViewNoticesAndDetaching shows
  // the object copying the view's resolution into its parameters.
  void CallBitmapChangeEvents() {
    auto subs = fSubscribers;
    for (auto& [h, cb] : subs) cb(this, false);
  }

  TIEBitmap fBitmap;
  bool fHasContainer = true;
  int fLock = 0;
  std::int32_t fDpiX = 300, fDpiY = 300;
  std::vector<std::string> fLog;
  std::map<TBitmapChangeHandle, TBitmapChangeEvent> fSubscribers;
  TBitmapChangeHandle fNext = 0;
};

class ImageIO : public ::testing::Test {
 protected:
  // The format registry is global. It is reset on both sides so a reader added by a test, like the
  // one at StreamLoadAndRegistryReaders, does not reach the next test.
  void SetUp() override {
    ClearFileFormats();
    RegisterInternalFormats();
    io.SetAttachedImageView(&view);
    // OnFinishWork counts finish notices and checks that each comes from this object.
    io.OnFinishWork = [this](TObject* s) {
      ++finished;
      EXPECT_EQ(s, &io);
    };
    io.OnProgress = [this](TObject* s, std::int32_t per) {
      lastProgress = per;
      EXPECT_EQ(s, &io);
    };
  }
  void TearDown() override {
    ClearFileFormats();
    RegisterInternalFormats();
  }

  std::string Bmp(const std::string& name, TBmpDesc s) { return dir.Write(name, ToString(test::WriteBmp(s))); }
  static std::string ToString(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }
  // 2835 pixels per metre is 72 dpi (2835 × 0.0254 ≈ 72.01). Callers pass other densities to test
  // resolution handling.
  static TBmpDesc Small(std::int32_t ppm = 2835) {
    TBmpDesc s;
    s.width = 3;
    s.height = 2;
    s.xPelsPerMeter = s.yPelsPerMeter = ppm;
    // The first pixel's low byte, 0x03, is what the first test finds at byte 0 of scanline 0.
    s.pixels = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    return s;
  }

  test::TempDir dir;
  TFakeView view;
  // Declared after view, so it is destroyed first and drops its registration while the view still
  // exists.
  TImageIO io;
  int finished = 0;
  // -1 means no progress notice has arrived.
  std::int32_t lastProgress = -1;
};

TEST_F(ImageIO, AttachedObjectWorksOnTheViewsContainer) {
  EXPECT_EQ(io.IEBitmap(), &view.fBitmap);
  EXPECT_EQ(io.Background(), 0x123456u);
  io.LoadFromFile(Bmp("a.bmp", Small()));
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(view.fBitmap.Width(), 3);
  EXPECT_EQ(view.fBitmap.GetScanLine(0)[0], 0x03);
  // Loading by name records the BMP reader's file type, 5, and the full path.
  EXPECT_EQ(io.Params().FileType, 5);
  EXPECT_EQ(io.Params().FileName, dir.File("a.bmp"));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(lastProgress, 100);
  // Resolution pushed under the lock without an update, then one update and
  // the change notice.
  EXPECT_EQ(view.fDpiX, 72);
  EXPECT_EQ(view.fDpiY, 72);
  // Only the last four log entries are checked, because attaching and loading log earlier calls
  // too.
  const std::vector<std::string> tail(view.fLog.end() - 4, view.fLog.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"dpix 72 locked", "dpiy 72 locked", "update", "change"}));
}

TEST_F(ImageIO, NamesWithoutAReaderSetAborting) {
  // A 4 x 4 grey container, so any change made by a failed load would show.
  ASSERT_TRUE(view.fBitmap.Allocate(4, 4, ie8g));
  const std::string bmp = Bmp("real.bmp", Small());
  const char* names[] = {"", "x.bmp.txt", "noext", "a.avi", "b.tif", "c.pdf", "d.PS"};
  for (const char* n : names) {
    // The empty name is passed as is; every other name gets a file holding only "BM".
    const std::string path = *n ? dir.Write(n, "BM") : "";
    finished = 0;
    // Width is set before each load to show that a refused name leaves the parameters untouched.
    io.Params().Width = 77;
    io.LoadFromFile(path);
    EXPECT_TRUE(io.Aborting()) << n;
    EXPECT_EQ(finished, 1) << n;
    EXPECT_EQ(view.fBitmap.Width(), 4) << n;
    EXPECT_EQ(view.fBitmap.PixelFormat(), ie8g) << n;
    EXPECT_EQ(io.Params().Width, 77) << n;
  }
  // Internet addresses go to a loader that does not exist here, whatever
  // the extension; a real BMP behind such a name is not read.
  for (const std::string& url : std::vector<std::string>{"http://h" + bmp, "HTTPS://h/a.bmp", "Ftp://x.bmp"}) {
    finished = 0;
    io.LoadFromFile(url);
    EXPECT_TRUE(io.Aborting()) << url;
    EXPECT_EQ(finished, 1);
  }
  // UrlScheme ignores case and returns 1, 2 and 3 for http, https and ftp, and 0 for any other
  // scheme.
  EXPECT_EQ(TImageIO::UrlScheme("hTTp://a"), 1);
  EXPECT_EQ(TImageIO::UrlScheme("https://a"), 2);
  EXPECT_EQ(TImageIO::UrlScheme("ftp://a"), 3);
  EXPECT_EQ(TImageIO::UrlScheme("file://a"), 0);
}

TEST_F(ImageIO, BmpExtensionsInAnyCase) {
  for (const char* n : {"a.bmp", "b.BMP", "c.Bmp", "d.dib", "e.RLE"}) {
    // Emptied first, so width 3 can only come from this load.
    view.fBitmap.FreeImage();
    finished = 0;
    io.LoadFromFile(Bmp(n, Small()));
    EXPECT_FALSE(io.Aborting()) << n;
    EXPECT_EQ(view.fBitmap.Width(), 3) << n;
    EXPECT_EQ(finished, 1);
  }
}

// A file that cannot be opened throws EFOpenError instead of aborting. FileName stays as it was
// and no finish notice is sent.
TEST_F(ImageIO, MissingFileRaisesAndChangesNothing) {
  io.Params().FileName = "before";
  const std::string missing = dir.File("missing.bmp");
  try {
    io.LoadFromFile(missing);
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + missing + "\". "), std::string::npos) << e.what();
  }
  EXPECT_EQ(io.Params().FileName, "before");
  EXPECT_EQ(finished, 0);
}

TEST_F(ImageIO, TextFileWithBmpNameKeepsThePreviousImage) {
  ASSERT_TRUE(view.fBitmap.Allocate(4, 4, ie24RGB));
  // AlphaChannel() creates the channel, so the check further down shows the failed load removed
  // it.
  view.fBitmap.AlphaChannel()->GetScanLine(0)[0] = 3;
  const std::string path = dir.Write("notes.bmp", "hello, this is text");
  io.LoadFromFile(path);
  EXPECT_TRUE(io.Aborting());
  // The failed decode still records the type and name, and the view still gets its change notice.
  EXPECT_EQ(io.Params().FileType, 5);
  EXPECT_EQ(io.Params().FileName, path);
  EXPECT_EQ(view.fBitmap.Width(), 4);
  EXPECT_FALSE(view.fBitmap.HasAlphaChannel());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(view.fLog.back(), "change");
}

TEST_F(ImageIO, MissingResolutionBecomesTheDefault) {
  const struct {
    std::int32_t ppm, dpi;
  } cases[] = {{0, 300}, {39, 300}, {-5000, 300}, {2835, 72}, {3780, 96}};
  for (const auto& c : cases) {
    io.LoadFromFile(Bmp("r.bmp", Small(c.ppm)));
    EXPECT_EQ(io.Params().DpiX(), c.dpi) << c.ppm;
    EXPECT_EQ(io.Params().DpiY(), c.dpi) << c.ppm;
    EXPECT_EQ(view.fDpiX, c.dpi) << c.ppm;
  }
  // Unequal resolutions keep the image size unless asked otherwise.
  TBmpDesc s = Small();
  s.xPelsPerMeter = 11811;
  io.LoadFromFile(Bmp("u.bmp", s));
  EXPECT_EQ(view.fBitmap.Width(), 3);
  EXPECT_EQ(io.Params().DpiX(), 300);
  EXPECT_EQ(io.Params().DpiY(), 72);
}

// The side of lower resolution is rescaled to the other's dpi. For a taller image the width
// follows: 6 × 72 / 144 = 3 at 72 dpi. For 200 x 100 at 300 x 150, the height becomes 100 × 300 /
// 150 = 200.
TEST_F(ImageIO, AutoAdjustDpiEvensOutTheResolution) {
  const struct {
    std::int32_t w, h, xppm, yppm;
    bool filtered;
    std::int32_t newW, newH, dpi;
  } cases[] = {
      {200, 100, 11811, 5906, false, 200, 200, 300},  // 300 x 150 dpi
      {100, 200, 5906, 11811, false, 200, 200, 300},  // 150 x 300 dpi
      {200, 100, 11811, 5906, true, 200, 200, 300},
      {6, 8, 5669, 2835, true, 3, 8, 72},             // 144 x 72 dpi, taller: width follows
  };
  io.AutoAdjustDPI = true;
  for (const auto& c : cases) {
    TBmpDesc s;
    s.width = c.w;
    s.height = c.h;
    s.xPelsPerMeter = c.xppm;
    s.yPelsPerMeter = c.yppm;
    s.pixels.resize(static_cast<std::size_t>(c.w) * c.h);
    // Columns striped so the stretch is visible: pixel value = column.
    for (std::int32_t y = 0; y < c.h; ++y)
      for (std::int32_t x = 0; x < c.w; ++x) s.pixels[static_cast<std::size_t>(y) * c.w + x] = static_cast<std::uint32_t>(x);
    io.FilteredAdjustDPI = c.filtered;
    io.LoadFromFile(Bmp("adj.bmp", s));
    ASSERT_EQ(view.fBitmap.Width(), c.newW);
    ASSERT_EQ(view.fBitmap.Height(), c.newH);
    EXPECT_EQ(io.Params().DpiX(), c.dpi);
    EXPECT_EQ(io.Params().DpiY(), c.dpi);
    // The parameters' Width and Height follow the rescaled container.
    EXPECT_EQ(io.Params().Width, c.newW);
    EXPECT_EQ(io.Params().Height, c.newH);
    EXPECT_EQ(view.fDpiX, c.dpi);
    if (!c.filtered) {
      // Nearest neighbour: column i shows source column trunc(i * w / newW).
      for (std::int32_t x = 0; x < c.newW; ++x)
        EXPECT_EQ(view.fBitmap.GetScanLine(c.newH - 1)[3 * x], static_cast<std::uint8_t>(x * c.w / c.newW));
    }
  }
  // The filtered 6 x 4 to 3 x 4 case averages overlapping boxes of columns.
  EXPECT_EQ(view.fBitmap.GetScanLine(0)[0], 1);  // (0 + 1 + 2) / 3
  EXPECT_EQ(view.fBitmap.GetScanLine(0)[3], 3);  // (2 + 3 + 4) / 3
  EXPECT_EQ(view.fBitmap.GetScanLine(0)[6], 4);  // the last column alone
}

TEST_F(ImageIO, AutoAdjustDpiLeavesImpossibleSizesAlone) {
  // New sizes that truncate to nothing, or that no container should hold,
  // keep the image and its resolution.
  const struct {
    std::int32_t w, h, xppm, yppm;
  } cases[] = {
      {4, 2, 79, 11811},             // 2 x 300 dpi: the new height is 0
      {10000, 2, 2000000000, 11811},  // 50800000 x 300 dpi: 10 GB of pixels
  };
  io.AutoAdjustDPI = true;
  for (const auto& c : cases) {
    TBmpDesc s;
    s.width = c.w;
    s.height = c.h;
    s.xPelsPerMeter = c.xppm;
    s.yPelsPerMeter = c.yppm;
    s.pixels.assign(static_cast<std::size_t>(c.w) * c.h, 0x445566);
    io.LoadFromFile(Bmp("imp.bmp", s));
    // The load itself succeeds; only the evening out is skipped, so the two resolutions stay
    // unequal.
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(view.fBitmap.Width(), c.w);
    EXPECT_EQ(view.fBitmap.Height(), c.h);
    EXPECT_EQ(io.Params().Height, c.h);
    EXPECT_NE(io.Params().DpiX(), io.Params().DpiY());
  }
}

TEST_F(ImageIO, AutoAdjustDpiThatCannotStoreTheResultKeepsTheParameters) {
  // The loaded 60000 bytes fit under the block cap; the 120000 bytes of the
  // evened-out image do not, and neither fragments nor a file may take them.
  struct TRestore {
    TIEGlobalSettings saved = IEGlobalSettings();
    std::int64_t cap = IEMaxBlockSize();
    ~TRestore() {
      IEGlobalSettings() = saved;
      IEMaxBlockSize() = cap;
    }
  } restore;
  IEMaxBlockSize() = 100000;
  // Fragments and a file fallback are both refused, so the 120000-byte result has nowhere to go.
  IEGlobalSettings().AllowFragmentedMemory = false;
  IEGlobalSettings().AllowFileFallback = false;
  io.AutoAdjustDPI = true;
  TBmpDesc s;
  s.width = 200;
  s.height = 100;
  s.xPelsPerMeter = 11811;  // 300 dpi
  s.yPelsPerMeter = 5906;   // 150 dpi
  s.pixels.assign(200 * 100, 0x102030);
  io.LoadFromFile(Bmp("cap.bmp", s));
  EXPECT_EQ(view.fBitmap.Height(), 100);
  EXPECT_EQ(io.Params().Height, 100);
  EXPECT_EQ(io.Params().DpiY(), 150);
  // The view keeps the 150 dpi read from the file.
  EXPECT_EQ(view.fDpiY, 150);
}

TEST_F(ImageIO, AlphaOnlyWhenTransparencyIsHandled) {
  TBmpDesc s;
  s.bitCount = 32;
  s.width = 2;
  s.pixels = {0x80FFFFFF, 0xFF000000};
  ASSERT_TRUE(view.fBitmap.Allocate(2, 2, ie24RGB));
  // Creates a channel so the first load can be seen removing it.
  view.fBitmap.AlphaChannel();
  io.LoadFromFile(Bmp("a32.bmp", s));
  EXPECT_FALSE(view.fBitmap.HasAlphaChannel());
  // Only with BMP_HandleTransparency set do the high bytes 0x80 and 0xFF become alpha.
  io.Params().BMP_HandleTransparency = true;
  io.LoadFromFile(Bmp("a32.bmp", s));
  ASSERT_TRUE(view.fBitmap.HasAlphaChannel());
  EXPECT_EQ(view.fBitmap.AlphaChannel()->GetScanLine(0)[0], 0x80);
  EXPECT_EQ(view.fBitmap.AlphaChannel()->GetScanLine(0)[1], 0xFF);
}

TEST_F(ImageIO, StreamLoadAndRegistryReaders) {
  const std::vector<std::uint8_t> bytes = test::WriteBmp(Small());
  TMemoryStream stream(bytes);
  io.Params().FileName = "kept";
  io.LoadFromStreamBMP(stream);
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(io.Params().FileName, "");  // a stream has no name
  EXPECT_EQ(io.Params().FileType, 5);

  // A reader added to the registry: one that fails is caught, one that
  // works gets its type and resolution through.
  auto row = std::make_unique<TIEFileFormatInfo>();
  row->FileType = 99;
  row->Extensions = "XYZ";
  bool fail = true;
  row->ReadFunction = [&](TStream&, TIEBitmap& b, TIOParamsVals& p, TProgressRec&, bool) {
    if (fail) throw EReadError();
    b.Allocate(1, 1, ie24RGB);
    p.SetDpiX(50);
    p.SetDpiY(60);
  };
  AddFileFormat(std::move(row));
  const std::string path = dir.Write("x.xyz", "data");
  view.fLog.clear();
  finished = 0;
  io.LoadFromFile(path);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(finished, 1);
  // A throwing reader aborts the load, but the view still gets an update and a change notice, with
  // no resolution pushed.
  EXPECT_EQ(view.fLog, (std::vector<std::string>{"update", "change"}));  // no resolution pushed
  fail = false;
  io.LoadFromFile(path);
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(io.Params().FileType, 99);
  EXPECT_EQ(io.Params().FileName, path);
  // The reader's 60 dpi reaches the view after a successful load.
  EXPECT_EQ(view.fDpiY, 60);
}

TEST_F(ImageIO, DecoderErrorsReachTheCallerAfterTheFinishNotice) {
  // A stream whose size query fails mid-decode stands in for a read error.
  class TFailingStream : public TMemoryStream {
   public:
    using TMemoryStream::TMemoryStream;
    std::int64_t Read(void* b, std::int64_t n) override {
      if (Position() > 20) throw EReadError();
      return TMemoryStream::Read(b, n);
    }
  };
  TFailingStream stream(test::WriteBmp(Small()));
  io.Params().FileType = 3;
  // The read error reaches the caller, but only after the finish notice. FileType keeps its
  // earlier 3.
  EXPECT_THROW(io.LoadFromStreamBMP(stream), EReadError);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(io.Params().FileType, 3);
}

TEST_F(ImageIO, ViewNoticesAndDetaching) {
  view.fDpiX = 90;
  view.fDpiY = 91;
  view.CallBitmapChangeEvents();
  EXPECT_EQ(io.Params().DpiX(), 90);
  EXPECT_EQ(io.Params().DpiY(), 91);
  // Detaching removes the registration and gives the object its own container.
  io.SetAttachedImageView(nullptr);
  EXPECT_TRUE(view.fSubscribers.empty());
  EXPECT_NE(io.IEBitmap(), &view.fBitmap);
  io.LoadFromFile(Bmp("d.bmp", Small()));
  EXPECT_EQ(io.IEBitmap()->Width(), 3);
  EXPECT_TRUE(view.fBitmap.IsEmpty());
}

TEST_F(ImageIO, ViewDestroyedFirstLeavesAUsableObject) {
  auto v = std::make_unique<TFakeView>();
  TImageIO other;
  other.SetAttachedImageView(v.get());
  // The view's destructor notifies the object, which clears its link and keeps a usable container.
  v.reset();
  EXPECT_EQ(other.AttachedImageView(), nullptr);
  ASSERT_NE(other.IEBitmap(), nullptr);
  other.LoadFromFile(Bmp("after.bmp", Small()));
  EXPECT_EQ(other.IEBitmap()->Width(), 3);
}

TEST_F(ImageIO, ObjectDestroyedFirstUnregisters) {
  {
    TImageIO other;
    other.SetAttachedImageView(&view);
    // Two subscribers: the fixture's io and this object. Destroying this object leaves only the
    // fixture's.
    EXPECT_EQ(view.fSubscribers.size(), 2u);
  }
  EXPECT_EQ(view.fSubscribers.size(), 1u);
}

}  // namespace
}  // namespace ie
