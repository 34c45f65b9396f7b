// The batch tool's steps on rows as they are decoded against the same steps on the whole
// picture: the same file, byte for byte, for every chain, size and strip height, JPEG and PNG
// in and out; and a file that fails part way leaves nothing and says what the whole read says.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/StreamedSteps.h"
#include "imaging/Gray.h"
#include "imaging/Recipe.h"
#include "imaging/RowBands.h"
#include "platform/files/PictureFile.h"
#include "tests/imaging/Fixtures.h"
#include "tests/platform/files/TestFiles.h"

namespace {

class StreamedStepsTest : public testing::Test {
protected:
  std::string Path(const std::string& name) const { return (FDir / name).string(); }

  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() /
           ("dipdesk-streamed-" + std::to_string(getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }

  std::filesystem::path FDir;
};

std::vector<TStep> Steps(const std::vector<std::string>& words) {
  std::vector<TStep> steps;
  for (const std::string& word : words) steps.push_back(ParseStepWord(word));
  return steps;
}

// A grey picture but for one pixel that a 3 x 3 median takes away, so that the colour rows of
// the result are all grey; and one grey above and colour below.
TBitmap GreyButOnePixel(int width, int height) {
  TBitmap bitmap = FlatBitmap(width, height, 90);
  SetPixel(bitmap, width / 2, height / 2, 10, 200, 30);
  return bitmap;
}
TBitmap GreyAboveColourBelow(int width, int height) {
  TBitmap bitmap = RandomBitmap(width, height, 5);
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width; ++x) SetGray(bitmap, x, y, std::uint8_t(x * 7 + y));
  return bitmap;
}

TEST_F(StreamedStepsTest, GiveTheFileOfTheWholePicture) {
  const std::vector<std::vector<std::string>> chains = {
      {"filter:smooth:5"},
      {"filter:median:7"},
      {"filter:blur:3", "filter:median:5", "filter:smooth:7"},  // halos summed along the chain
      {"filter:smooth:-1,2,-1/2,5,2/-1,2,-1"},                  // a negative weight
      {"gray", "filter:smooth:5"},
      {"stretch:30,10,200,240", "filter:median:3", "stretch:5,50,100,200"},
      {"equalize"},
      {"filter:median:3", "equalize", "filter:blur:5"},
      {"gray", "equalize", "stretch:30,10,200,240"},
      {"filter:median:3"},
  };
  const struct {
    std::string Name;
    TBitmap Picture;
  } pictures[] = {
      {"1x1", RandomBitmap(1, 1, 1)},
      {"1x13", RandomBitmap(1, 13, 2)},
      {"17x1", RandomBitmap(17, 1, 3)},
      {"11x5", RandomBitmap(11, 5, 4)},  // shorter than a 7 x 7 template's halos
      {"6x6", RandomBitmap(6, 6, 6)},    // narrower than a 7 x 7 template's
      {"23x31", RandomBitmap(23, 31, 7)},
      {"grey but one pixel", GreyButOnePixel(9, 8)},
      {"grey above, colour below", GreyAboveColourBelow(12, 20)},
      {"7x150", RandomBitmap(7, 150, 8)},  // taller than the rows decoded ahead
      {"grey file 13x70", MakeGrayBitmap(RandomBitmap(13, 70, 10))},  // rows as grey levels
  };
  for (const auto& picture : pictures)
    for (const TPictureFormat inFormat : {TPictureFormat::Jpeg, TPictureFormat::Png}) {
      const std::string in = Path(inFormat == TPictureFormat::Jpeg ? "in.jpg" : "in.png");
      SavePicture(picture.Picture, in, {.Format = inFormat});
      const TBitmap decoded = ReadPicture(in).Bitmap;
      for (const std::vector<std::string>& chain : chains) {
        const std::vector<TStep> steps = Steps(chain);
        TBitmap whole = decoded;
        for (const TStep& step : steps) whole = ApplyStep(whole, step);
        for (const TPictureFormat outFormat : {TPictureFormat::Jpeg, TPictureFormat::Png}) {
          const TPictureEncoding encoding{.Format = outFormat};
          SavePicture(whole, Path("whole"), encoding);
          for (const int stripRows : {1, 2, 5, 0}) {
            // Decoded on the calling thread, and on one of its own ahead of the steps.
            SetThreadCount(stripRows % 2 + 1);
            SCOPED_TRACE(picture.Name + (inFormat == TPictureFormat::Jpeg ? " JPEG" : " PNG") +
                         " -> " + (outFormat == TPictureFormat::Jpeg ? "JPEG" : "PNG") +
                         ", strips of " + std::to_string(stripRows) + ": " + chain.front() +
                         (chain.size() > 1 ? " ..." : ""));
            const std::unique_ptr<TStreamedSteps> streamed = TStreamedSteps::Of(steps, stripRows);
            ASSERT_TRUE(streamed);
            ASSERT_TRUE(StreamPicture(in, Path("streamed"), encoding, *streamed, false));
            EXPECT_EQ(ReadFileBytes(Path("streamed")), ReadFileBytes(Path("whole")));
          }
        }
      }
    }
  SetThreadCount(0);
}

// The plot, and a refused template, whose refusal comes once the picture is read.
TEST_F(StreamedStepsTest, TheHistogramPlotAndARefusedTemplateTakeTheWholePicture) {
  EXPECT_FALSE(TStreamedSteps::Of(Steps({"filter:blur:3", "histogram"})));
  EXPECT_FALSE(TStreamedSteps::Of(Steps({"gray", "filter:smooth:0,0,0/0,0,0/0,0,0"})));
  EXPECT_TRUE(TStreamedSteps::Of(Steps({"gray", "filter:median:0,0,0/0,0,0/0,0,0"})));
}

// A truncated or damaged file is found out after rows have gone through the steps, also
// while they are decoded ahead on a thread of their own; nothing is written, and the message
// is the whole read's.
TEST_F(StreamedStepsTest, AFileThatFailsPartWayLeavesNothing) {
  const TBitmap picture = RandomBitmap(40, 300, 9);
  for (const int threads : {1, 2})
    for (const TPictureFormat format : {TPictureFormat::Jpeg, TPictureFormat::Png}) {
      SetThreadCount(threads);
      const std::string good = Path("good"), bad = Path("bad"), out = Path("out.jpg");
      SavePicture(picture, good, {.Format = format});
      const TBytes bytes = ReadFileBytes(good);
      for (const std::size_t cut : {bytes.size() / 2, bytes.size() - 40}) {
        for (const bool damaged : {false, true}) {
          SCOPED_TRACE(std::string(format == TPictureFormat::Jpeg ? "JPEG" : "PNG") + " cut at " +
                       std::to_string(cut) + (damaged ? ", damaged" : "") + " on " +
                       std::to_string(threads) + " threads");
          TBytes part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
          if (damaged)
            for (std::size_t i = part.size() / 2; i < part.size(); i += 7) part[i] ^= 0x5a;
          WriteFileBytes(bad, part);
          const std::string expected = LoadError(bad);
          ASSERT_NE(expected, "(no error)");
          for (const char* step : {"filter:smooth:5", "equalize", "gray"}) {
            const std::unique_ptr<TStreamedSteps> streamed = TStreamedSteps::Of(Steps({step}), 3);
            try {
              StreamPicture(bad, out, {.Format = TPictureFormat::Jpeg}, *streamed, false);
              ADD_FAILURE() << step << " made a picture";
            } catch (const EPictureError& error) {
              EXPECT_EQ(error.what(), expected) << step;
            }
            EXPECT_FALSE(std::filesystem::exists(out)) << step;
          }
        }
      }
    }
  SetThreadCount(0);
}

}  // namespace
