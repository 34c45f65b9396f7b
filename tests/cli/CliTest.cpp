// dipdesk-cli as a process: exit codes, messages and output bytes. Every run has no display
// (DISPLAY and QT_QPA_PLATFORM removed), as in a batch job.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/Convolve.h"
#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "imaging/Histogram.h"
#include "imaging/Median.h"
#include "imaging/Presets.h"
#include "imaging/Stretch.h"
#include "platform/files/BitmapImage.h"
#include "platform/files/PictureFile.h"
#include "tests/cli/CliProcess.h"
#include "tests/imaging/Fixtures.h"
#include "tests/platform/files/TestFiles.h"

namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

QStringList FilesIn(const QTemporaryDir& dir) {
  return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

class CliTest : public testing::Test {
protected:
  void SetUp() override {
    SavePicture(Source, In);
    ASSERT_TRUE(ToQImage(Source).save(QString::fromStdString(InPng), "PNG"));
  }
  std::string Path(const char* name) const {
    return FDir.filePath(QString::fromUtf8(name)).toStdString();
  }

  QTemporaryDir FDir;
  const TBitmap Source = RandomBitmap(9, 8, 42);  // odd sizes; room for a 7 x 7 interior
  const std::string In = Path("in.bmp");
  const std::string InPng = Path("in.png");
  const std::string Out = Path("out.bmp");
};

TEST_F(CliTest, PrintsHelpAndVersion) {
  const struct {
    std::vector<std::string> Args;
    std::string UsageLine;  // one line of what is printed
  } cases[] = {
      {{"--help"}, "  or:  dipdesk-cli stretch R1 S1 R2 S2 IN OUT\n"},
      {{"-h"}, "  or:  dipdesk-cli run -o DIR IN... -- STEP...\n"},
      {{"gray", "-h"}, "  or:  dipdesk-cli gray -o DIR IN...\n"},
      {{"equalize", "--help"}, "Usage: dipdesk-cli equalize IN OUT\n"},
      {{"stretch", "-h"}, "  or:  dipdesk-cli stretch R1 S1 R2 S2 -o DIR IN...\n"},
      {{"filter", "--help"}, "Usage: dipdesk-cli filter (blur|smooth|median) (3|5|7) IN OUT\n"},
      {{"histogram", "-h"}, "Usage: dipdesk-cli histogram IN OUT\n"},
      {{"run", "--help"}, "Usage: dipdesk-cli run IN OUT STEP...\n"},
      {{"run", In, Out, "gray", "-h"}, "Usage: dipdesk-cli run IN OUT STEP...\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args.back());
    QStringList args;
    for (const std::string& arg : c.Args) args << QString::fromStdString(arg);
    const TRun help = RunCli(args);
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find(c.UsageLine), std::string::npos) << help.Out;
    EXPECT_NE(help.Out.find("-h,--help"), std::string::npos) << help.Out;
    EXPECT_EQ(help.Err, "");
  }
  EXPECT_EQ(FilesIn(FDir), (QStringList{QStringLiteral("in.bmp"), QStringLiteral("in.png")}));
  const TRun version = RunCli({QStringLiteral("--version")});
  EXPECT_EQ(version.ExitCode, 0);
  // GNU's form: program (package) version, then the copyright and the licence.
  EXPECT_EQ(version.Out.substr(0, version.Out.find("Copyright")),
            "dipdesk-cli (dipdesk) " DIPDESK_VERSION "\n");
  EXPECT_NE(version.Out.find("\nCopyright (C) 2026 the dipdesk developers\nLicense MIT: "),
            std::string::npos)
      << version.Out;
}

TEST_F(CliTest, RefusesBadArgumentsWithUsageBeforeTouchingAFile) {
  const std::string folder = Path("new");
  const std::string here = FDir.path().toStdString();
  const std::string outXyz = Path("out.xyz"), outBare = Path("out");
  const std::string noFormat =
      "' does not end in .bmp, .png, .tif, .tiff, .webp, .ppm, .jpg or .jpeg (--format FMT chooses the format)";
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{}, "no operation given"},
      {{"blurr", In, Out}, "unknown operation 'blurr'"},
      {{"gray", In}, "give IN and OUT, or -o DIR and the inputs"},
      {{"equalize", In, Out, "more"}, "give IN and OUT, or -o DIR and the inputs"},
      {{"gray", "--frobnicate", In, Out},
       "The following argument was not expected: '--frobnicate'"},
      {{"stretch", "0", "0", "255", In, Out}, "S2: '" + In + "' is not a grey level 0..255"},
      {{"stretch", "0", "0", "256", "255", In, Out}, "R2: '256' is not a grey level 0..255"},
      {{"stretch", "-1", "0", "255", "255", In, Out}, "R1: '-1' is not a grey level 0..255"},
      {{"stretch", "1x", "0", "255", "255", In, Out}, "R1: '1x' is not a grey level 0..255"},
      {{"stretch", "", "0", "255", "255", In, Out}, "R1: '' is not a grey level 0..255"},
      {{"filter", "sharpen", "3", In, Out},
       "TYPE: unknown filter 'sharpen' (blur, smooth or median)"},
      {{"filter", "blur", "4", In, Out}, "the template size must be 3, 5 or 7"},
      {{"filter", "blur", "three", In, Out}, "'three' is not an integer"},
      {{"filter", "blur", "--matrix", In, Out}, "'" + In + "' is not an integer"},
      {{"filter", "blur", "--matrix", "1 2; 3 4", In, Out},
       "the matrix '1 2; 3 4' is not square and 3, 5 or 7 wide"},
      {{"filter", "median", "--matrix", "1 2 1; 2 4 2", In, Out},
       "the matrix '1 2 1; 2 4 2' is not square and 3, 5 or 7 wide"},
      {{"filter", "smooth", "--matrix", "1 2 1; 2 4; 1 2 1", In, Out},
       "the matrix '1 2 1; 2 4; 1 2 1' is not square and 3, 5 or 7 wide"},
      {{"filter", "blur", "--matrix", "1 2 1; 2 x 2; 1 2 1", In, Out}, "'x' is not an integer"},
      {{"filter", "blur", "--matrix", "1 2 1; 2 2147483648 2; 1 2 1", In, Out},
       "'2147483648' is outside the 32-bit integer range"},
      // The output's format, known before anything is read.
      {{"gray", In, outXyz}, "'" + outXyz + noFormat},
      {{"gray", In, outBare}, "'" + outBare + noFormat},
      {{"gray", "-o", folder, In, Path("a.gif")}, "'" + folder + "/a.gif" + noFormat},
      {{"gray", "--format", "gif", In, Out},
       "--format: 'gif' is not bmp, png, tif, tiff, webp, ppm, jpg or jpeg"},
      {{"gray", "--quality", "101", In, Path("out.jpg")},
       "--quality: '101' is not a JPEG quality 0..100"},
      // Steps, all read before any file.
      {{"run", In, Out}, "run needs at least one step"},
      {{"run", In, Out, "grey"},
       "step 'grey': not gray, equalize, stretch:R1,S1,R2,S2, filter:TYPE:SIZE, "
       "filter:TYPE:ROW/ROW/... or histogram"},
      {{"run", In, Out, "gray", "stretch:1,2,3"},
       "step 'stretch:1,2,3': a stretch takes four grey levels R1,S1,R2,S2"},
      {{"run", In, Out, "histogram", "gray"}, "histogram can only be the last step"},
      {{"run", "-o", folder, In, "gray"}, "with -o DIR, the steps follow --"},
      {{"run", "-o", folder, In, "--"}, "run needs at least one step"},
      // Several inputs.
      {{"gray", "-o", folder}, "-o DIR needs at least one input"},
      {{"gray", "-o", folder, In, In},
       "two inputs would both be written to '" + folder + "/in.bmp'"},
      {{"gray", "-o", folder, "-"}, "- (standard input) has no file name for -o DIR"},
      {{"gray", "-j", "0", "-o", folder, In}, "--jobs: '0' is not a number of pictures 1..65536"},
      // A folder among the inputs: its pictures are the shell's to give.
      {{"run", "-o", folder, here + "/", "--", "gray"}, "'" + here + "/' is a folder"},
      {{"gray", "-o", folder, In, here}, "'" + here + "' is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    QStringList args;
    for (const std::string& arg : c.Args) args << QString::fromStdString(arg);
    const TRun run = RunCli(args);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(FirstLine(run.Err), "dipdesk-cli: " + c.Message);
    EXPECT_NE(run.Err.find("\nUsage: dipdesk-cli "), std::string::npos);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(FilesIn(FDir), (QStringList{QStringLiteral("in.bmp"), QStringLiteral("in.png")}));
  }
}

TEST_F(CliTest, WritesTheOperationsResultAsA24BitBmp) {
  const auto preset = [](std::string_view type, int side) { return *PresetMatrix(type, side); };
  TMatrix<int> typed3(3), typed5(5);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      typed3.SetAt(r, c, (r + 1) * (c % 2 ? 2 : 1));  // rows "1 2 1; 2 4 2; 3 6 3"
      typed5.SetAt(r, c, r == c ? -3 : r + c);
    }
  TBitmap histogram(HistogramPlotWidth, HistogramPlotHeight);
  DrawHistogram(Source, histogram);

  const struct {
    std::vector<std::string> Args;  // IN and OUT follow
    TBitmap Expected;
  } cases[] = {
      {{"gray"}, MakeGrayBitmap(Source)},
      {{"equalize"}, EqualizeBitmap(Source)},
      {{"stretch", "100", "50", "200", "220"},
       StretchBitmap(Source, BuildStretchTable(100, 50, 200, 220))},
      {{"stretch", "+200", "100", "50", "30"},
       StretchBitmap(Source, BuildStretchTable(200, 100, 50, 30))},
      {{"filter", "blur", "3"}, *ConvolveBitmap(Source, preset(PresetTypeBlur, 3))},
      {{"filter", "smooth", "5"}, *ConvolveBitmap(Source, preset(PresetTypeSmooth, 5))},
      {{"filter", "median", "7"}, MedianBitmap(Source, preset(PresetTypeMedian, 7))},
      {{"filter", "blur", "--matrix", "1 2 1; 2 4 2; 3 6 3"}, *ConvolveBitmap(Source, typed3)},
      {{"filter", "median", "--matrix",
        " -3 1 2 3 4;1 -3 3 4 5 ;\t2 3 -3 5 6; 3 4 5 -3 7; 4 5 6 7 -3 "},
       MedianBitmap(Source, typed5)},
      {{"histogram"}, histogram},
  };
  for (const auto& c : cases) {
    for (const std::string& in : {In, InPng}) {
      SCOPED_TRACE(c.Args[0] + (c.Args.size() > 1 ? " " + c.Args[1] : "") + " " + in);
      QStringList args;
      for (const std::string& arg : c.Args) args << QString::fromStdString(arg);
      args << QString::fromStdString(in) << QString::fromStdString(Out);
      const TRun run = RunCli(args);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_EQ(run.Err, "");
      EXPECT_EQ(run.Out, "");
      const TBytes file = ReadFileBytes(Out);
      ASSERT_GT(file.size(), 54u);
      EXPECT_EQ(file[28], 24);  // bits a pixel
      EXPECT_EQ(LoadPicture(Out), c.Expected);
    }
  }
}

// A few pixels computed by hand from the operations' definitions, beside the library's bytes.
TEST_F(CliTest, GivesHandComputedPixels) {
  const std::string two = Path("two.bmp");
  SavePicture(RgbBitmap(2, 1, {0x6496c8, 0x0a141e}), two);  // (100,150,200) and (10,20,30)
  ASSERT_EQ(RunCli(Args({"gray", two, Out})).ExitCode, 0);
  EXPECT_EQ(LoadPicture(Out), RgbBitmap(2, 1, {0x8c8c8c, 0x121212}));  // grey 140 and 18

  const std::string grey = Path("grey.bmp");
  SavePicture(RgbBitmap(3, 1, {0x969696, 0x646464, 0xfefefe}), grey);
  ASSERT_EQ(RunCli(Args({"stretch", "100", "50", "200", "220", grey, Out})).ExitCode, 0);
  EXPECT_EQ(LoadPicture(Out), RgbBitmap(3, 1, {0x878787, 0x323232, 0xfefefe}));  // 135, 50, 254
}

TEST_F(CliTest, RefusesTheAllZeroWeightedTemplateAndWritesNothing) {
  for (const char* type : {"blur", "smooth"}) {
    SCOPED_TRACE(type);
    const TRun run = RunCli(Args({"filter", type, "--matrix", "0 0 0; 0 0 0; 0 0 0", In, Out}));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "dipdesk-cli: 所选矩阵元素不能全为零！\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Out)));
  }
  // The median of no samples keeps each pixel.
  ASSERT_EQ(RunCli(Args({"filter", "median", "--matrix", "0 0 0; 0 0 0; 0 0 0", In, Out})).ExitCode,
            0);
  EXPECT_EQ(LoadPicture(Out), Source);
}

TEST_F(CliTest, ReportsAFileItCannotReadOrWriteInOneLine) {
  const std::string missing = Path("missing.png");
  const std::string notes = Path("notes.bmp");
  WriteFileBytes(notes, {'B', 'M', 'x'});
  const std::string folder = Path("folder.bmp");
  ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("folder.bmp")));
  const std::string inMissingFolder = Path("no/out.bmp");
  const std::string fifo = Path("fifo.bmp");  // no writer: a plain open() would block for ever
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const struct {
    std::string In, Out, Message;
  } cases[] = {
      {missing, Out, "Cannot open '" + missing + "': no such file"},
      {notes, Out, "Cannot open '" + notes + "': the file is truncated"},
      {fifo, Out, "Cannot open '" + fifo + "': not a regular file (a named pipe)"},
      {In, inMissingFolder, "Cannot save '" + inMissingFolder + "': no such folder"},
      {In, folder, "Cannot save '" + folder + "': it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    const TRun run = RunCli(Args({"gray", c.In, c.Out}));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "dipdesk-cli: " + c.Message + "\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Out)));
  }
}

// Past the file-size limit the write fails (EFBIG, with SIGXFSZ ignored): the old output stays
// as it was and no temporary file is left beside it.
TEST_F(CliTest, AFailedWriteKeepsTheOldOutput) {
  const std::string big = Path("big.bmp");
  SavePicture(RandomBitmap(40, 40, 9), big);
  const TBytes old = {'o', 'l', 'd'};
  WriteFileBytes(Out, old);
  const TRun run = RunCli(Args({"gray", big, Out}), [] {
    const rlimit limit = {1000, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
  });
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "dipdesk-cli: Cannot save '" + Out + "': file too large\n");
  EXPECT_EQ(ReadFileBytes(Out), old);
  EXPECT_EQ(FilesIn(FDir), (QStringList{QStringLiteral("big.bmp"), QStringLiteral("in.bmp"),
                                        QStringLiteral("in.png"), QStringLiteral("out.bmp")}));
}

// An output name that is a symbolic link: the file it points to gets the picture, the link
// stays, for one file and for a batch's DIR/NAME.
TEST_F(CliTest, WritesThroughAnOutputThatIsASymbolicLink) {
  ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("grey")));
  const struct {
    const char* Link;
    QStringList Args;
  } cases[] = {
      {"out.bmp", Args({"gray", In, Out})},
      {"grey/in.bmp", Args({"gray", "-q", "-o", Path("grey"), In})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Link);
    const std::string link = Path(c.Link);
    const std::string target = Path("kept.bmp");
    WriteFileBytes(target, {'o', 'l', 'd'});
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const TRun run = RunCli(c.Args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(QFileInfo(QString::fromStdString(link)).symLinkTarget(),
              QString::fromStdString(target));
    EXPECT_EQ(LoadPicture(target), MakeGrayBitmap(Source));
    ASSERT_EQ(unlink(link.c_str()), 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);  // for QProcess
  return RUN_ALL_TESTS();
}
