// dipdesk-cli in scripts: output formats by extension, pipes, run's steps against the commands
// one by one, and many files at once (a bad one among them, any thread count, GNU parallel).
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "platform/files/PictureFile.h"
#include "tests/cli/CliProcess.h"
#include "tests/imaging/Fixtures.h"
#include "tests/platform/files/TestFiles.h"
#include "tests/support/BombBytes.h"

namespace {

// Their shadow memory does not fit in a limited address space (ulimit -v).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SanitizerBuild = true;
#elif defined(__has_feature)
constexpr bool SanitizerBuild = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool SanitizerBuild = false;
#endif

class CliBatchTest : public testing::Test {
protected:
  std::string Path(const std::string& name) const {
    return FDir.filePath(QString::fromStdString(name)).toStdString();
  }
  // Every file of `folder` by name, with its bytes.
  std::map<std::string, TBytes> Contents(const std::string& folder) const {
    std::map<std::string, TBytes> files;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files))
      files[name.toStdString()] = ReadFileBytes(folder + "/" + name.toStdString());
    return files;
  }

  QTemporaryDir FDir;
  const TBitmap Source = RandomBitmap(9, 8, 42);
};

bool StartsWith(const TBytes& file, std::string_view signature) {
  return file.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), file.begin(),
                    [](char a, std::uint8_t b) { return std::uint8_t(a) == b; });
}

// Steps from a JPEG or PNG file are made on the rows as they are decoded; read from standard
// input the picture is made whole. Both give the same bytes, also where the rows cannot stream
// (a sideways photo, a BMP), and from a PNG of 16 bits with alpha.
TEST_F(CliBatchTest, StreamedStepsGiveTheBytesOfTheWholePicture) {
  const TBitmap photo = RandomBitmap(37, 29, 8);
  const std::string jpeg = Path("photo.jpg"), sideways = Path("sideways.jpg"), png = Path("p.png");
  SavePicture(photo, jpeg, {.Format = TPictureFormat::Jpeg});
  SavePicture(photo, png, {.Format = TPictureFormat::Png});
  const std::string deep = Path("deep.png"), bmp = Path("p.bmp");
  SavePicture(photo, bmp);
  QImage deepImage(23, 19, QImage::Format_RGBA64);
  deepImage.fill(QColor::fromRgba64(0x1234, 0x89ab, 0xfedc, 0x7000));
  deepImage.setPixelColor(3, 4, QColor::fromRgba64(0xffff, 0, 0x8080, 0));
  ASSERT_TRUE(deepImage.save(QString::fromStdString(deep)));
  // Orientation 6 in a little-endian EXIF block.
  SavePicture(photo, sideways, {.Format = TPictureFormat::Jpeg},
              {std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26),
               "", false, false});
  for (const std::string& in : {jpeg, sideways, png, deep, bmp})
    for (const char* out : {"out.jpg", "out.png"})
      for (const char* steps :
           {"gray", "stretch:30,10,200,240", "gray stretch:5,50,100,200",
            "stretch:30,10,200,240 stretch:5,50,100,200 gray", "filter:smooth:5",
            "filter:median:7 equalize", "gray filter:blur:3 equalize"}) {
        SCOPED_TRACE(in + " -> " + out + ": " + steps);
        const std::string streamed = Path(std::string("streamed-") + out);
        const std::string whole = Path(std::string("whole-") + out);
        const TRun run =
            RunShell("\"$CLI\" run '" + in + "' '" + streamed + "' " + steps +
                     " && \"$CLI\" run - '" + whole + "' " + steps + " < '" + in + "'");
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(ReadFileBytes(streamed), ReadFileBytes(whole));
      }
}

TEST_F(CliBatchTest, WritesTheFormatOfTheExtensionLosslessly) {
  const std::string in = Path("in.bmp");
  SavePicture(Source, in);
  const TBitmap grey = MakeGrayBitmap(Source);
  const struct {
    std::string Out;
    std::vector<std::string> Options;
    std::string_view Signature;
  } cases[] = {
      {"out.bmp", {}, "BM"},
      {"out.png", {}, "\x89PNG"},
      {"out.tif", {}, "II*"},
      {"out.TIFF", {}, "II*"},
      {"out.webp", {}, "RIFF"},
      {"out.ppm", {}, "P6"},
      {"out.bmp", {"--format", "png"}, "\x89PNG"},
      {"out.png", {"--format", "BMP"}, "BM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Out + (c.Options.empty() ? "" : " --format " + c.Options[1]));
    QStringList args = Args({"gray", in, Path(c.Out)});
    for (const std::string& option : c.Options) args << QString::fromStdString(option);
    const TRun run = RunCli(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(StartsWith(ReadFileBytes(Path(c.Out)), c.Signature));
    EXPECT_EQ(LoadPicture(Path(c.Out)), grey);
  }
  // .bmp is exactly the window's file.
  SavePicture(grey, Path("window.bmp"));
  ASSERT_EQ(RunCli(Args({"gray", in, Path("cli.bmp")})).ExitCode, 0);
  EXPECT_EQ(ReadFileBytes(Path("cli.bmp")), ReadFileBytes(Path("window.bmp")));
}

// A grey result is written as a grey file, a colour one in colour; both read back exactly.
TEST_F(CliBatchTest, WritesAGrayPictureAsAGrayFile) {
  const std::string in = Path("in.bmp");
  SavePicture(Source, in);
  const struct {
    std::vector<std::string> Command;
    std::uint8_t PngColourType;  // IHDR: 0 grey, 2 RGB
  } cases[] = {{{"gray"}, 0}, {{"filter", "blur", "3"}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command[0]);
    QStringList args;
    for (const std::string& arg : c.Command) args << QString::fromStdString(arg);
    const TRun bmp = RunCli(QStringList(args) << QString::fromStdString(in)
                                              << QString::fromStdString(Path("out.bmp")));
    const TRun png = RunCli(QStringList(args) << QString::fromStdString(in)
                                              << QString::fromStdString(Path("out.png")));
    ASSERT_EQ(bmp.ExitCode, 0) << bmp.Err;
    ASSERT_EQ(png.ExitCode, 0) << png.Err;
    const TBytes file = ReadFileBytes(Path("out.png"));
    ASSERT_GT(file.size(), 25u);
    EXPECT_EQ(file[25], c.PngColourType);
    EXPECT_EQ(LoadPicture(Path("out.png")), LoadPicture(Path("out.bmp")));
  }
}

TEST_F(CliBatchTest, WritesJpegAtTheQualityAsked) {
  TBitmap smooth(64, 48);  // JPEG's own kind of picture: no sharp edges
  for (int y = 0; y < smooth.Height(); ++y)
    for (int x = 0; x < smooth.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        smooth.ScanLine(y)[3 * x + c] = std::uint8_t(2 * x + 3 * y + 20 * c);
  const std::string in = Path("smooth.png");
  SavePicture(smooth, in, {TPictureFormat::Png});
  const TBitmap grey = MakeGrayBitmap(smooth);
  std::size_t sizeAt[2] = {};
  for (const int quality : {10, 95}) {
    for (const std::string out : {"out.jpg", "out.jpeg"}) {
      SCOPED_TRACE(out + " at " + std::to_string(quality));
      const TRun run = RunCli(Args({"gray", "--quality", std::to_string(quality), in, Path(out)}));
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      const TBytes file = ReadFileBytes(Path(out));
      EXPECT_TRUE(StartsWith(file, "\xFF\xD8\xFF"));
      sizeAt[quality == 95] = file.size();
      const TBitmap back = LoadPicture(Path(out));
      ASSERT_EQ(back.Width(), grey.Width());
      ASSERT_EQ(back.Height(), grey.Height());
      if (quality < 95) continue;
      int worst = 0;
      for (std::size_t i = 0; i < grey.ByteCount(); ++i)
        worst = std::max(worst, std::abs(int(back.Bits()[i]) - int(grey.Bits()[i])));
      EXPECT_LE(worst, 8);
    }
  }
  EXPECT_LT(sizeAt[0], sizeAt[1]);
}

TEST_F(CliBatchTest, WorksInAPipe) {
  const std::string in = Path("in.png");
  SavePicture(Source, in, {TPictureFormat::Png});
  const TRun pipe =
      RunShell("cat '" + in + "' | \"$CLI\" gray - - | \"$CLI\" equalize - - --format png > '" +
               Path("piped.png") + "'");
  ASSERT_EQ(pipe.ExitCode, 0) << pipe.Err;
  EXPECT_EQ(pipe.Err, "");
  EXPECT_EQ(LoadPicture(Path("piped.png")), EqualizeBitmap(MakeGrayBitmap(Source)));

  // Standard output carries the bytes the file would hold.
  ASSERT_EQ(RunShell("\"$CLI\" gray '" + in + "' - > '" + Path("stdout.bmp") + "'").ExitCode, 0);
  ASSERT_EQ(RunCli(Args({"gray", in, Path("file.bmp")})).ExitCode, 0);
  EXPECT_EQ(ReadFileBytes(Path("stdout.bmp")), ReadFileBytes(Path("file.bmp")));

  const TRun empty = RunShell("\"$CLI\" gray - '" + Path("none.bmp") + "' < /dev/null");
  EXPECT_EQ(empty.ExitCode, 1);
  EXPECT_EQ(empty.Err, "dipdesk-cli: Cannot open '-': the file is empty\n");
}

// Standard input is read up to the largest file a picture within the limit comes in, or half
// the memory the process may take when that is less (here: ulimit -v), then refused.
TEST_F(CliBatchTest, ReadsStandardInputUpToItsLimit) {
  if (SanitizerBuild) GTEST_SKIP() << "the sanitizers do not run under ulimit -v";
  const TRun run =
      RunShell("ulimit -v 300000 && \"$CLI\" gray - '" + Path("out.bmp") + "' < /dev/zero");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(std::regex_match(
      run.Err,
      std::regex("dipdesk-cli: Cannot open '-': standard input is larger than 1[0-4][0-9] MB\n")))
      << run.Err;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("out.bmp"))));
}

// 300 compressed text chunks of 7 MB of zeros each, 2.1 GB to inflate (8 s here): the text is
// skipped unread, well within 2 s of CPU time.
TEST_F(CliBatchTest, CompressedTextChunksAreNotInflated) {
  const auto cpuLimit = [] {
    const rlimit seconds = {2, 2};
    setrlimit(RLIMIT_CPU, &seconds);
  };
  for (const bool international : {false, true}) {
    SCOPED_TRACE(international ? "iTXt" : "zTXt");
    WriteFileBytes(Path("text.png"), TextPngBytes(300, 7'000'000, international));
    const TRun run = RunCli(Args({"gray", Path("text.png"), Path("text.bmp")}), cpuLimit);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(LoadPicture(Path("text.bmp")), RgbBitmap(1, 1, {0}));
  }
}

// Started with its standard descriptors closed, the tool opens the input where stderr was;
// the decoders' silence, which points descriptor 2 elsewhere, must not take it away.
TEST_F(CliBatchTest, WorksWithItsStandardDescriptorsClosed) {
  const std::string in = Path("in.png");
  SavePicture(Source, in, {TPictureFormat::Png});
  for (const std::string closed : {">&- 2>&-", "2>&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closed);
    const std::string out = Path("out.png");
    QFile::remove(QString::fromStdString(out));
    const TRun run = RunShell("\"$CLI\" gray '" + in + "' '" + out + "' " + closed);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(LoadPicture(out), MakeGrayBitmap(Source));
  }
}

// Each chain as run's step words and as the commands that make it one step at a time.
TEST_F(CliBatchTest, RunGivesTheBytesOfTheStepsOneByOne) {
  const std::string in = Path("in.png");
  SavePicture(Source, in, {TPictureFormat::Png});
  const struct {
    std::vector<std::string> Words;
    std::vector<std::vector<std::string>> Commands;
  } cases[] = {
      {{"gray"}, {{"gray"}}},
      {{"gray", "equalize"}, {{"gray"}, {"equalize"}}},
      {{"stretch:100,50,200,220", "filter:median:5"},
       {{"stretch", "100", "50", "200", "220"}, {"filter", "median", "5"}}},
      {{"equalize", "filter:smooth:7", "gray", "histogram"},
       {{"equalize"}, {"filter", "smooth", "7"}, {"gray"}, {"histogram"}}},
      {{"filter:blur:0,-1,0/-1,5,-1/0,-1,0", "filter:blur:3"},
       {{"filter", "blur", "--matrix", "0 -1 0; -1 5 -1; 0 -1 0"}, {"filter", "blur", "3"}}},
      {{"filter:median:1,0,2,0,1/0,3,0,3,0/2,0,-4,0,2/0,3,0,3,0/1,0,2,0,1", "stretch:0,255,255,0"},
       {{"filter", "median", "--matrix", "1 0 2 0 1; 0 3 0 3 0; 2 0 -4 0 2; 0 3 0 3 0; 1 0 2 0 1"},
        {"stretch", "0", "255", "255", "0"}}},
  };
  for (const auto& c : cases) {
    std::string chain;
    for (const std::string& word : c.Words) chain += word + " ";
    SCOPED_TRACE(chain);
    QStringList args = Args({"run", in, Path("run.bmp")});
    for (const std::string& word : c.Words) args << QString::fromStdString(word);
    const TRun run = RunCli(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    std::string previous = in;
    for (std::size_t i = 0; i < c.Commands.size(); ++i) {
      const std::string next = Path("step" + std::to_string(i) + ".bmp");
      QStringList step;
      for (const std::string& arg : c.Commands[i]) step << QString::fromStdString(arg);
      step << QString::fromStdString(previous) << QString::fromStdString(next);
      ASSERT_EQ(RunCli(step).ExitCode, 0);
      previous = next;
    }
    EXPECT_EQ(ReadFileBytes(Path("run.bmp")), ReadFileBytes(previous));
  }
}

TEST_F(CliBatchTest, ManyInputsGoOnPastABadFile) {
  const std::string a = Path("a.bmp"), bad = Path("b.png"), c = Path("c.png");
  SavePicture(Source, a);
  WriteFileBytes(bad, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  const TBitmap other = RandomBitmap(12, 5, 7);
  SavePicture(other, c, {TPictureFormat::Png});
  const struct {
    std::vector<std::string> Args;  // the inputs follow
    std::vector<std::string> After;
    std::map<std::string, TBitmap> Written;
  } cases[] = {
      {{"gray", "-o", Path("gray")},
       {},
       {{"a.bmp", MakeGrayBitmap(Source)}, {"c.png", MakeGrayBitmap(other)}}},
      {{"run", "-o", Path("run"), "--format", "ppm"},
       {"--", "gray", "equalize"},
       {{"a.ppm", EqualizeBitmap(MakeGrayBitmap(Source))},
        {"c.ppm", EqualizeBitmap(MakeGrayBitmap(other))}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Args[0]);
    QStringList args;
    for (const std::string& arg : k.Args) args << QString::fromStdString(arg);
    args << QString::fromStdString(a) << QString::fromStdString(bad) << QString::fromStdString(c);
    for (const std::string& arg : k.After) args << QString::fromStdString(arg);
    const TRun run = RunCli(args);
    EXPECT_EQ(run.ExitCode, 1);
    // One line for the bad file, and no progress bar when stderr is not a terminal.
    EXPECT_EQ(run.Err, "dipdesk-cli: Cannot open '" + bad +
                           "': not a picture file in a format this program reads\n");
    const std::map<std::string, TBytes> files = Contents(k.Args[2]);
    ASSERT_EQ(files.size(), k.Written.size());
    for (const auto& [name, picture] : k.Written)
      EXPECT_EQ(LoadPicture(k.Args[2] + "/" + name), picture) << name;
  }
}

// stderr on a terminal (script(1) gives the tool one): the bar, redrawn to the end; none with
// --quiet. ManyInputsGoOnPastABadFile shows there is none when stderr is not a terminal.
TEST_F(CliBatchTest, ShowsAProgressBarOnATerminal) {
  const std::string a = Path("a.bmp"), b = Path("b.bmp");
  SavePicture(Source, a);
  SavePicture(Source, b);
  const std::string command = "\"$CLI\" gray -o '" + Path("out") + "' '" + a + "' '" + b + "'";
  const TRun bar = RunShell("script -qec \"" + command + "\" /dev/null");
  ASSERT_EQ(bar.ExitCode, 0) << bar.Out;
  EXPECT_NE(bar.Out.find("\r[##############################] 2/2 "), std::string::npos) << bar.Out;
  const TRun quiet = RunShell("script -qec \"" + command + " --quiet\" /dev/null");
  ASSERT_EQ(quiet.ExitCode, 0) << quiet.Out;
  EXPECT_EQ(quiet.Out, "");
}

// The bar is as wide as the terminal lets it be, and narrower once the terminal is resized in
// the middle of the run (stty sends SIGWINCH): no line reaches the terminal's last column.
TEST_F(CliBatchTest, TheProgressBarFitsTheTerminalAsItIsResized) {
  const std::string in = Path("in.bmp");
  SavePicture(RandomBitmap(128, 128, 5), in);
  constexpr int Files = 100;
  std::string inputs;
  for (int i = 0; i < Files; ++i) {
    const std::string copy = "in" + std::to_string(i) + ".bmp";
    QFile::copy(QString::fromStdString(in), QString::fromStdString(Path(copy)));
    inputs += ' ' + copy;
  }
  std::ofstream(Path("resize.sh")) << "stty cols 60\n"
                                      "\"$CLI\" run -j 1 -o out" +
                                          inputs +
                                          " -- filter:median:7 &\n"
                                          "while [ $(ls out 2>/dev/null | wc -l) -lt 3 ]; do "
                                          "sleep 0.01; done\n"
                                          "stty cols 30\n"
                                          "wait\n";
  const TRun run =
      RunShell("cd '" + FDir.path().toStdString() + "' && script -qec 'sh resize.sh' /dev/null");
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  std::vector<std::string> lines;  // each drawing of the bar, without its erase-to-end
  for (std::size_t at = 0; (at = run.Out.find('\r', at)) != std::string::npos;)
    if (const std::size_t end = run.Out.find("\033[K", ++at); end != std::string::npos)
      lines.push_back(run.Out.substr(at, end - at));
  ASSERT_GT(lines.size(), 2u) << run.Out;
  EXPECT_EQ(lines.front().substr(0, 32), "[..............................]") << lines.front();
  for (const std::string& line : lines) EXPECT_LT(line.size(), 60u) << line;
  EXPECT_EQ(lines.back().substr(0, 8), std::to_string(Files) + "/" + std::to_string(Files) + " ");
  EXPECT_LT(lines.back().size(), 30u) << lines.back();
}

class CliThreadsTest : public CliBatchTest {
protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) {
      Inputs.push_back(Path("in" + std::to_string(i) + ".png"));
      SavePicture(RandomBitmap(40 + i, 30 - i, std::uint32_t(i)), Inputs.back(),
                  {TPictureFormat::Png});
    }
  }
  // equalize and filter:median:5 on the inputs with -j `threads`; the files written.
  std::map<std::string, TBytes> RunWithThreads(int threads, const char* folderName = "threads",
                                               const std::function<void()>& childSetup = {}) {
    const std::string folder = Path(folderName + std::to_string(threads));
    QStringList args = Args({"run", "-j", std::to_string(threads), "-o", folder});
    for (const std::string& in : Inputs) args << QString::fromStdString(in);
    args << QStringLiteral("--") << QStringLiteral("equalize") << QStringLiteral("filter:median:5");
    const TRun run = RunCli(args, childSetup);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    return Contents(folder);
  }
  std::vector<std::string> Inputs;
};

TEST_F(CliThreadsTest, EveryThreadCountGivesTheSameBytes) {
  const std::map<std::string, TBytes> one = RunWithThreads(1);
  EXPECT_EQ(one.size(), Inputs.size());
  EXPECT_EQ(RunWithThreads(4), one);
  EXPECT_EQ(RunWithThreads(16), one);
}

// Threads of 1 GiB stacks (glibc sizes them by ulimit -s) within 2.5 GiB of address space
// (ulimit -v): two can be made. The batch's threads and an operation's row bands make do with
// those there are; every picture is made, as on one thread.
void LimitThreadsByAddressSpace() {
  const rlimit stack = {rlim_t(1) << 30, rlim_t(1) << 30};
  const rlimit address = {rlim_t(5) << 29, rlim_t(5) << 29};
  setrlimit(RLIMIT_STACK, &stack);
  setrlimit(RLIMIT_AS, &address);
}

TEST_F(CliThreadsTest, WhereThreadsCannotBeMadeEveryPictureIsStillMade) {
  if (SanitizerBuild)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit in a limited address space";
  EXPECT_EQ(RunWithThreads(15, "limited", LimitThreadsByAddressSpace), RunWithThreads(1));
  // One picture large enough for row bands on every core.
  const TBitmap large = RandomBitmap(1024, 768, 7);
  SavePicture(large, Path("large.bmp"));
  const TRun run =
      RunCli(Args({"gray", Path("large.bmp"), Path("large-grey.bmp")}), LimitThreadsByAddressSpace);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(LoadPicture(Path("large-grey.bmp")), MakeGrayBitmap(large));
}

// Within 400 MiB of address space (ulimit -v), fifteen threads' stacks and allocators leave
// room for a few 1024 x 1024 pictures at once, not fifteen: the batch takes as many as fit.
TEST_F(CliThreadsTest, TheBatchKeepsWithinTheAddressSpaceLimit) {
  if (SanitizerBuild)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit in a limited address space";
  QStringList args = Args({"gray", "-j", "15", "-o", Path("limited")});
  const TBitmap large = RandomBitmap(1024, 1024, 8);
  for (int i = 0; i < 15; ++i) {
    const std::string in = Path("large" + std::to_string(i) + ".bmp");
    SavePicture(large, in);
    args << QString::fromStdString(in);
  }
  const TRun run = RunCli(args, [] {
    const rlimit address = {rlim_t(400) << 20, rlim_t(400) << 20};
    setrlimit(RLIMIT_AS, &address);
  });
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Contents(Path("limited")).size(), 15u);
}

TEST_F(CliThreadsTest, GnuParallelGivesTheBytesOfJobs) {
  if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty())
    GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
  const std::string folder = Path("parallel");
  std::string files;
  for (const std::string& in : Inputs) files += " '" + in + "'";
  const TRun run = RunShell("mkdir '" + folder + "' && parallel --will-cite \"$CLI\" run {} '" +
                            folder + "'/{/} equalize filter:median:5 :::" + files);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Contents(folder), RunWithThreads(4));
}

}  // namespace
