#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/print_files.h"
#include "app/program_args.h"
#include "common/bmp_min.h"
#include "common/bmp_writer.h"
#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "platform/sysutils.h"
#include "print/printer.h"
#include "print/raster_printer.h"
#include "view/image_view.h"

namespace ie {
namespace {

using test::TempDir;

TEST(ProgramArgs, Modes) {
  struct Case {
    std::vector<std::string> args;
    TProgramMode mode;
    std::vector<std::string> files;
  } cases[] = {
      {{}, pmWindow, {}},
      {{"a.png"}, pmPrintFiles, {"a.png"}},
      {{"a.png", "b.bmp", "a.png"}, pmPrintFiles, {"a.png", "b.bmp", "a.png"}},
      {{"--help"}, pmHelp, {}},
      {{"a.png", "-h"}, pmHelp, {}},
      {{"--bogus", "--version"}, pmVersion, {}},
      {{"--bogus", "a.png"}, pmUsageError, {}},
      {{"-x"}, pmUsageError, {}},
      // After "--" everything is a file, and "-" alone always is.
      {{"--", "--help", "-x"}, pmPrintFiles, {"--help", "-x"}},
      {{"-"}, pmPrintFiles, {"-"}},
      {{"--"}, pmWindow, {}},
  };
  for (const Case& c : cases) {
    const TProgramArgs r = ParseProgramArguments(c.args);
    const std::string where = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(r.Mode, c.mode) << where;
    EXPECT_EQ(r.Files, c.files) << where;
    EXPECT_EQ(r.Error.empty(), c.mode != pmUsageError) << where;
  }
  EXPECT_EQ(ParseProgramArguments({"--bogus"}).Error, "unknown option --bogus");
}

class PrintFiles : public ::testing::Test {
 protected:
  void SetUp() override { RegisterInternalFormats(); }
  void TearDown() override { ClearFileFormats(); }

  // w x h pixels of one colour at `dpi`.
  std::string Picture(const std::string& name, int w, int h, std::uint32_t rgb, int dpi) {
    test::TBmpDesc d;
    d.width = w;
    d.height = h;
    d.xPelsPerMeter = d.yPelsPerMeter = static_cast<std::int32_t>(dpi / 0.0254 + 0.5);
    d.pixels.assign(static_cast<std::size_t>(w) * h, rgb);
    const std::string path = dir.File(name);
    EXPECT_TRUE(test::WriteFileBytes(path, test::WriteBmp(d)));
    return path;
  }

  // The page a double-click prints of one file alone, as bytes.
  std::vector<std::uint8_t> PageAlone(const std::string& name, const TPrintValues& v) {
    TRasterPrinter printer(3, 2, 40, 40);
    TImageView view;
    view.Loaded();
    LoadPictureFile(*view.IO(), name);
    PrintDocument(printer, [&] {
      view.IO()->PrintImage(&printer.Canvas(), v.MarginLeft, v.MarginTop, v.MarginRight,
                            v.MarginBottom, v.VerticalPos, v.HorizontalPos, v.Size, v.SpecWidth,
                            v.SpecHeight, v.Gamma);
    });
    return Bytes(*printer.Pages().at(0));
  }

  static std::vector<std::uint8_t> Bytes(TBitmap& page) {
    std::vector<std::uint8_t> out;
    const std::size_t row = static_cast<std::size_t>(page.Width()) * 3;
    for (std::int32_t y = 0; y < page.Height(); ++y)
      out.insert(out.end(), page.ScanLine(y), page.ScanLine(y) + row);
    return out;
  }

  TempDir dir;
};

TEST_F(PrintFiles, OneJobOnePagePerFileEachAtItsOwnLayout) {
  // Different sizes, resolutions and colours, so that any mix-up shows.
  const std::vector<std::string> files = {Picture("a.bmp", 30, 20, 0xff0000, 40),
                                          Picture("b.bmp", 12, 30, 0x00ff00, 20),
                                          Picture("c.bmp", 50, 10, 0x0000ff, 100)};
  for (TIESize size : {iesNORMAL, iesFITTOPAGE}) {
    TPrintValues v;
    v.MarginLeft = 0.1;
    v.MarginTop = 0.2;
    v.MarginRight = 0.3;
    v.MarginBottom = 0.15;
    v.VerticalPos = ievpTOP;
    v.HorizontalPos = iehpRIGHT;
    v.Size = size;
    v.Gamma = 1.4;
    TPrintFiles job(files);
    TImageView view;
    view.Loaded();
    job.Prepare(*view.IO());
    TRasterPrinter printer(3, 2, 40, 40);
    job.Print(printer, *view.IO(), v);
    ASSERT_EQ(printer.Pages().size(), 3u);
    for (std::size_t i = 0; i < files.size(); ++i)
      EXPECT_EQ(Bytes(*printer.Pages()[i]), PageAlone(files[i], v)) << "page " << i + 1;
    EXPECT_NE(Bytes(*printer.Pages()[0]), Bytes(*printer.Pages()[1]));
    EXPECT_EQ(job.ExitStatus(true), kExitPrinted);
  }
}

TEST_F(PrintFiles, AFileThatDoesNotLoadIsNamedAndNothingPrints) {
  const std::string good = Picture("good.bmp", 8, 6, 0x123456, 72);
  const std::string bad = dir.Write("bad.bmp", "not a bitmap at all");
  const std::string missing = dir.File("missing.png");
  const std::string dot = Picture("dot.bmp", 1, 1, 0xffffff, 72);
  struct Case {
    std::vector<std::string> files;
    std::string named;
  } cases[] = {
      {{good, bad, good}, bad},
      {{bad, good}, bad},
      {{good, good, missing}, missing},
      // The dialog cannot open on a single pixel; later it is a page.
      {{dot, good}, dot},
  };
  for (const Case& c : cases) {
    TPrintFiles job(c.files);
    TImageView view;
    view.Loaded();
    try {
      job.Prepare(*view.IO());
      ADD_FAILURE() << "no error for " << c.named;
    } catch (const Exception& e) {
      EXPECT_NE(std::strstr(e.what(), c.named.c_str()), nullptr) << e.what();
    }
  }
  TPrintFiles later({good, dot, good});
  TImageView view;
  view.Loaded();
  later.Prepare(*view.IO());
  // A line of pixels, either way, is shown and printed first like any
  // other picture.
  const std::string column = Picture("column.bmp", 1, 9, 0x00ff00, 72);
  const std::string row = Picture("row.bmp", 9, 1, 0x0000ff, 72);
  for (const std::string& first : {column, row}) {
    TPrintFiles lines({first, good});
    TImageView v;
    v.Loaded();
    EXPECT_NO_THROW(lines.Prepare(*v.IO())) << first;
    TRasterPrinter printer(3, 2, 40, 40);
    lines.Print(printer, *v.IO(), TPrintValues{});
    EXPECT_EQ(printer.Pages().size(), 2u) << first;
  }

  // A file that goes bad after the check: the job is dropped whole.
  TPrintFiles job({good, good, dir.File("late.bmp")});
  test::WriteFileBytes(dir.File("late.bmp"), test::WriteBmp(test::TBmpDesc{}));
  job.Prepare(*view.IO());
  dir.Write("late.bmp", "gone bad");
  TRasterPrinter printer(3, 2, 40, 40);
  EXPECT_THROW(job.Print(printer, *view.IO(), TPrintValues{}), EInvalidGraphic);
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(printer.Pages().empty());
  EXPECT_EQ(job.ExitStatus(false), kExitFailed);
  // Mended, the next OK prints all three; a cancel without a failure is 1.
  test::WriteFileBytes(dir.File("late.bmp"), test::WriteBmp(test::TBmpDesc{}));
  job.Print(printer, *view.IO(), TPrintValues{});
  EXPECT_EQ(printer.Pages().size(), 3u);
  EXPECT_EQ(job.ExitStatus(false), kExitCancelled);
}

// The loads the dialog leaves to a thread: each file in turn, the first
// one's whole picture handed over on the caller's thread, the first file
// that does not load named.
TEST_F(PrintFiles, BackgroundLoadsCheckEveryFileAndHandOverTheWholeFirst) {
  const std::string jpeg = std::string(IE_TEST_PICTURES) + "/detail_400x300.jpg";
  const std::string good = Picture("good.bmp", 8, 6, 0x123456, 72);
  const std::string bad = dir.Write("bad.bmp", "not a bitmap at all");
  const std::string missing = dir.File("missing.png");
  struct Case {
    std::vector<std::string> files;
    std::size_t done;   // loaded before the end
    std::string named;  // the file of the error, if any
  } cases[] = {
      {{jpeg}, 1, ""},
      {{jpeg, good, good}, 3, ""},
      {{jpeg, good, bad, good}, 2, bad},
      {{jpeg, missing}, 1, missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files.size()) + " files, error " + c.named);
    TPrintFiles job(c.files);
    TImageView view;
    view.Loaded();
    job.PrepareFirst(*view.IO(), 100, 100);
    ASSERT_TRUE(view.IO()->IsStandIn());
    std::mutex m;
    std::condition_variable told;
    int changes = 0;
    TBackgroundLoads loads(c.files, true, [&] {
      std::lock_guard<std::mutex> hold(m);
      ++changes;
      told.notify_all();
    });
    EXPECT_FALSE(loads.TakeFirst(*view.IO())) << "nothing loaded yet";
    loads.Start();
    {
      std::unique_lock<std::mutex> hold(m);
      told.wait(hold, [&] { return loads.State().Finished; });
    }
    const TBackgroundLoads::TState s = loads.State();
    EXPECT_EQ(s.Done, c.done);
    EXPECT_EQ(s.Error != nullptr, !c.named.empty());
    if (s.Error) {
      try {
        std::rethrow_exception(s.Error);
      } catch (const Exception& e) {
        EXPECT_NE(std::strstr(e.what(), c.named.c_str()), nullptr) << e.what();
      }
    }
    // Each file told, the error's too.
    EXPECT_EQ(changes, static_cast<int>(s.Done) + (s.Error ? 1 : 0));
    ASSERT_TRUE(loads.TakeFirst(*view.IO()));
    EXPECT_FALSE(view.IO()->IsStandIn());
    EXPECT_EQ(view.IO()->IEBitmap()->Width(), 400);
    EXPECT_FALSE(loads.TakeFirst(*view.IO())) << "handed over once";
  }
  // A first picture the dialog has whole already is not loaded again; a
  // stop before the end (the dialog closed) waits for the thread.
  TBackgroundLoads none({good}, false, [] { ADD_FAILURE() << "nothing to load"; });
  EXPECT_TRUE(none.State().Finished);
  none.Start();
  EXPECT_FALSE(none.Started());
  TBackgroundLoads stopped({jpeg, jpeg, jpeg}, true, nullptr);
  stopped.Start();
  EXPECT_TRUE(stopped.Started());
}

// A further page of the preview: a stand-in of its picture where its
// reader reduces it cheaply, laid out as the whole; a file that gives no
// picture is named.
TEST_F(PrintFiles, PagesLoadAsStandInsForThePreview) {
  const std::string jpeg = std::string(IE_TEST_PICTURES) + "/detail_400x300.jpg";
  const std::string good = Picture("good.bmp", 8, 6, 0x123456, 72);
  const std::string bad = dir.Write("bad.bmp", "not a bitmap at all");
  const TPrintFiles job({good, jpeg, bad});
  TImageView view;
  view.Loaded();
  job.LoadPage(*view.IO(), 2, 100, 100);
  EXPECT_TRUE(view.IO()->IsStandIn());
  EXPECT_EQ(view.IO()->IEBitmap()->Width(), 100);
  EXPECT_EQ(view.IO()->PictureWidth(), 400);
  EXPECT_EQ(view.IO()->PictureHeight(), 300);
  job.LoadPage(*view.IO(), 1, 100, 100);
  EXPECT_FALSE(view.IO()->IsStandIn());
  EXPECT_EQ(view.IO()->IEBitmap()->Width(), 8);
  for (const int page : {3, 4, 0}) {
    try {
      job.LoadPage(*view.IO(), page, 100, 100);
      ADD_FAILURE() << "no error for page " << page;
    } catch (const EInvalidGraphic& e) {
      if (page == 3) {
        EXPECT_NE(std::strstr(e.what(), bad.c_str()), nullptr) << e.what();
      }
    }
  }
}

TEST_F(PrintFiles, PrepareFirstRefusesWhatTheDialogCannotShow) {
  const std::string dot = Picture("dot.bmp", 1, 1, 0xffffff, 72);
  const std::string bad = dir.Write("bad.jpg", "not a picture");
  for (const std::string& name : {dot, bad}) {
    TPrintFiles job({name, Picture("good.bmp", 8, 6, 0x123456, 72)});
    TImageView view;
    view.Loaded();
    try {
      job.PrepareFirst(*view.IO(), 100, 100);
      ADD_FAILURE() << "no error for " << name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::strstr(e.what(), name.c_str()), nullptr) << e.what();
    }
  }
}

TEST_F(PrintFiles, LoadingNote) {
  const std::vector<std::string> three(3, "a.png");
  EXPECT_EQ(TPrintFiles(three).LoadingNote(2, msEnglish), "Loading 2 of 3\u2026");
  EXPECT_EQ(TPrintFiles(three).LoadingNote(1, msGerman), "\u2026 1/3");
  EXPECT_EQ(TPrintFiles({"a.png"}).LoadingNote(1, msEnglish), "Loading\u2026");
}

TEST_F(PrintFiles, PreviewNote) {
  std::vector<std::string> twelve(12, "/pictures/2024/holiday.png");
  EXPECT_EQ(TPrintFiles(twelve).PreviewNote(msEnglish), "1 of 12: holiday.png");
  EXPECT_EQ(TPrintFiles(twelve).PreviewNote(msGerman), "1/12: holiday.png");
  EXPECT_EQ(TPrintFiles({"/pictures/holiday.png"}).PreviewNote(msEnglish), "");
}

// The name a job goes by in the queue and for its PDF file.
TEST(JobTitle, ThePicturesFileNameAndHowManyMore) {
  const struct {
    std::vector<std::string> files;
    std::string title;
  } cases[] = {{{}, ""},
               {{"/pictures/2024/holiday.png"}, "holiday"},
               {{"holiday.tar.gz"}, "holiday.tar"},
               {{"/p/.hidden"}, ".hidden"},
               {{"/p/noext"}, "noext"},
               {{"a.bmp", "b.png"}, "a and 1 more"},
               {std::vector<std::string>(12, "/x/holiday.png"), "holiday and 11 more"}};
  for (const auto& c : cases) EXPECT_EQ(JobTitle(c.files, msEnglish), c.title) << c.files.size();
}

// In the user's language, whose word order may put the count first; a name
// that holds a placeholder stays as it is.
TEST(JobTitle, SaysHowManyMoreInTheUsersLanguage) {
  const std::vector<std::string> two{"/p/vacaciones.jpg", "/p/b.png"};
  const std::vector<std::string> three{"/p/%2 foto.jpg", "/p/b.png", "/p/c.png"};
  EXPECT_EQ(JobTitle(two, msSpanish), "vacaciones y 1 más");
  EXPECT_EQ(JobTitle(two, msItalian), "vacaciones e altri 1");
  EXPECT_EQ(JobTitle(three, msKorean), "%2 foto 외 2개");
  EXPECT_EQ(JobTitle(three, msEnglish), "%2 foto and 2 more");
  // Every language says it with both figures.
  for (int l = msEnglish; l <= msHungarian; ++l) {
    const std::string title = JobTitle(three, static_cast<TMsgLanguage>(l));
    const std::size_t name = title.find("%2 foto");
    ASSERT_NE(name, std::string::npos) << l << ": " << title;
    EXPECT_NE(title.find('2', name + 7), std::string::npos) << l << ": " << title;
    EXPECT_EQ(title.find('%', name + 1), std::string::npos) << l << ": " << title;
  }
}

}  // namespace
}  // namespace ie
