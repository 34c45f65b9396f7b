// SavePicture onto a full disk, into a read-only folder and over a file whose folder has become
// unwritable: an error that says why, and the existing file as it was.
#include <algorithm>

#include <QString>
#include <gtest/gtest.h>

#include "platform/files/PictureFile.h"
#include "tests/imaging/Fixtures.h"
#include "tests/platform/files/TestFiles.h"
#include "tests/support/FaultFolders.h"

namespace {

class SaveFaultTest : public testing::TestWithParam<TFault> {};

TEST_P(SaveFaultTest, FailsWithItsReasonAndLeavesTheFolderAsItWas) {
  const std::string old = "the old picture";
  const TFaultFolder folder(GetParam(), old);
  if (!folder.SkipReason().empty()) GTEST_SKIP() << folder.SkipReason();
  // A small picture fits QFile's buffer and fails only at the final flush; a large one fails
  // in a write.
  for (const TBitmap& bitmap : {RandomBitmap(13, 9, 11), RandomBitmap(300, 200, 11)})
    for (const std::string& path : {folder.Existing(), folder.NewFile()}) {
      SCOPED_TRACE(path + ", " + std::to_string(bitmap.Width()) + " wide");
      const std::string error = SaveError(bitmap, path);
      const std::string start = "Cannot save '" + path + "': ";
      EXPECT_EQ(error.substr(0, start.size()), start);
      EXPECT_GT(error.size(), start.size()) << "no reason given";
      if (GetParam() == TFault::FullDisk) {
        EXPECT_EQ(error, start + "no space left on device");
      }
      EXPECT_EQ(folder.ExistingContents(), old);
      EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("existing.bmp")});
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultTest,
                         testing::Values(TFault::FullDisk, TFault::ReadOnlyFolder,
                                         TFault::UnwritableFolder),
                         [](const auto& info) { return std::string(FaultName(info.param)); });

}  // namespace
