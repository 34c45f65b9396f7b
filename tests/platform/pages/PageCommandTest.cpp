// Copy as command: any file name survives sh as one word, and a page's command holds the steps
// back to the source file, a grey step starting again from the source page.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/pages/PageCommand.h"
#include "tests/imaging/Fixtures.h"

namespace {

// What sh makes of `word` as one argument of printf %s.
std::string ThroughShell(const std::string& word) {
  const std::string command = "printf %s " + word;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(ShellQuoted, EveryByteSurvivesTheShell) {
  std::string everyByte;
  for (int c = 1; c < 256; ++c) everyByte += char(c);
  for (const std::string& name :
       {std::string("photo.png"), std::string("it's \"a\" $HOME `id` \\ * ? ; & | > <.png"),
        std::string("''"), std::string("-rf"), std::string("照片 1.png"), std::string("a\nb"),
        everyByte}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ThroughShell(ShellQuoted(name)), name);
  }
}

std::shared_ptr<TPageRecord> Page(std::shared_ptr<const TPageRecord> madeFrom,
                                  std::shared_ptr<const TPageRecord> input, TStep step) {
  auto page = std::make_shared<TPageRecord>();
  page->MadeFrom = std::move(madeFrom);
  page->Input = std::move(input);
  page->Step = std::move(step);
  return page;
}

TEST(RebuildCommand, TheStepsBackToTheSourceFileAndNoneForTheSourceItself) {
  auto source = std::make_shared<TPageRecord>();
  source->FileName = "/pictures/it's.png";
  const auto equalised = Page(source, source, TEqualizeStep{});
  const auto filtered =
      Page(equalised, equalised,
           TFilterStep{TFilterType::Blur, MatrixOf(3, {0, -1, 0, -1, 5, -1, 0, -1, 0})});
  // Made while the filtered page was active, yet read from the source page.
  const auto grey = Page(filtered, source, TGrayStep{});
  const auto stretched = Page(grey, grey, TStretchStep{1, 2, 3, 4});

  const std::string prefix = "dipdesk-cli run '/pictures/it'\\''s.png' 'out.bmp'";
  EXPECT_EQ(RebuildCommand(*source, "out.bmp"), std::nullopt);
  EXPECT_EQ(RebuildCommand(*filtered, "out.bmp"),
            prefix + " equalize filter:blur:0,-1,0/-1,5,-1/0,-1,0");
  EXPECT_EQ(RebuildCommand(*stretched, "out.bmp"), prefix + " gray stretch:1,2,3,4");
}

TEST(RebuildCommand, ARelativeFileIsMadeAbsoluteAndNoFileGivesNoCommand) {
  auto source = std::make_shared<TPageRecord>();
  source->FileName = "photo.png";
  EXPECT_EQ(RebuildCommand(*Page(source, source, TGrayStep{}), "o.bmp"),
            "dipdesk-cli run " + ShellQuoted(std::filesystem::absolute("photo.png").string()) +
                " 'o.bmp' gray");
  source->FileName.clear();
  EXPECT_EQ(RebuildCommand(*Page(source, source, TGrayStep{}), "o.bmp"), std::nullopt);
}

TEST(PageFileStems, TheStepWordsOfEachPageNumberedWhereEarlierPagesHaveThem) {
  auto source = std::make_shared<TPageRecord>();
  const auto grey = Page(source, source, TGrayStep{});
  const auto equalised = Page(grey, grey, TEqualizeStep{});
  const auto preset =
      Page(equalised, equalised,
           TFilterStep{TFilterType::Blur, MatrixOf(3, {1, 2, 1, 2, 4, 2, 1, 2, 1})});
  TMatrix<int> ones(5);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) ones.SetAt(r, c, 1);
  const auto typed = Page(grey, grey, TFilterStep{TFilterType::Median, ones});
  const auto stretched = Page(grey, grey, TStretchStep{1, 2, 3, 4});
  const auto stretchedAgain = Page(grey, grey, TStretchStep{5, 6, 7, 8});
  const auto stretchedThird = Page(grey, grey, TStretchStep{1, 2, 3, 4});
  // Made while the equalised page was active, yet read from the source page.
  const auto greyAgain = Page(equalised, source, TGrayStep{});
  const std::vector<const TPageRecord*> pages = {
      source.get(),    grey.get(),           equalised.get(),      preset.get(),   typed.get(),
      stretched.get(), stretchedAgain.get(), stretchedThird.get(), greyAgain.get()};
  EXPECT_EQ(
      PageFileStems(pages),
      (std::vector<std::string>{"source", "gray", "gray-equalize", "gray-equalize-filter-blur-3x3",
                                "gray-filter-median-5x5", "gray-stretch", "gray-stretch-2",
                                "gray-stretch-3", "gray-2"}));
  EXPECT_EQ(PageFileStem(*preset), "gray-equalize-filter-blur-3x3");
}

}  // namespace
