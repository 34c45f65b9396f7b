// dipdesk-cli with file names that are not UTF-8 (GBK, as files from older systems have them):
// read and written under their own bytes.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "platform/files/PictureFile.h"
#include "tests/cli/CliProcess.h"
#include "tests/imaging/Fixtures.h"

namespace {

// "你好.bmp" in, and "你.bmp" and "佤.bmp" out: the two outputs differ only in bytes that a
// conversion to UTF-8 text turns into the same U+FFFD, which once made them one file.
TEST(CliFileNames, NamesThatAreNotUtf8AreTheirOwnBytes) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  const TBitmap picture = RandomBitmap(5, 4, 1);
  SavePicture(picture, folder + "\xc4\xe3\xba\xc3.bmp");
  // The shell line stays ASCII: printf makes the bytes.
  const TRun run = RunShell("cd '" + folder +
                            "' && in=$(printf '\\304\\343\\272\\303.bmp')"
                            " && $CLI gray \"$in\" \"$(printf '\\304\\343.bmp')\""
                            " && $CLI equalize \"$in\" \"$(printf '\\304\\344.bmp')\"");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(LoadPicture(folder + "\xc4\xe3.bmp"), MakeGrayBitmap(picture));
  EXPECT_EQ(LoadPicture(folder + "\xc4\xe4.bmp"), EqualizeBitmap(picture));
}

}  // namespace
