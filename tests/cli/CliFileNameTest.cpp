// dipdesk-cli with file names that are not UTF-8 (GBK, as files from older systems have them):
// read and written under their own bytes; awkward names shown quoted, one line each.
#include <QDir>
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

// Each failure is one line, the name as `ls --quoting-style=shell-escape-always` shows it, so
// a newline in a name cannot make two lines and what is shown can be pasted back into bash.
TEST(CliFileNames, MessagesQuoteAwkwardNamesOnOneLine) {
  QTemporaryDir dir;
  const TRun run = RunShell("cd '" + dir.path().toStdString() +
                            "' && $CLI gray -j 1 -o out -- 'a b.bmp' \"it's.bmp\""
                            " \"$(printf '\\377.bmp')\" -x.bmp \"$(printf 'a\\nb.bmp')\"");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err,
            "dipdesk-cli: Cannot open 'a b.bmp': no such file\n"
            "dipdesk-cli: Cannot open \"it's.bmp\": no such file\n"
            "dipdesk-cli: Cannot open ''$'\\377''.bmp': no such file\n"
            "dipdesk-cli: Cannot open '-x.bmp': no such file\n"
            "dipdesk-cli: Cannot open 'a'$'\\n''b.bmp': no such file\n");
}

// Names as long as a folder may hold (255 bytes): ASCII, and Chinese at 3 bytes a character
// (253), each written, with no temporary name left beside them.
TEST(CliFileNames, TheLongestLegalNamesAreWritten) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  const TBitmap picture = RandomBitmap(5, 4, 2);
  SavePicture(picture, folder + "in.bmp");
  std::string chinese;
  for (int i = 0; i < 83; ++i) chinese += "图";
  for (const std::string& name : {std::string(251, 'x') + ".bmp", chinese + ".png"}) {
    SCOPED_TRACE(name.size());
    const TRun run = RunCli(Args({"gray", folder + "in.bmp", folder + name}));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(LoadPicture(folder + name), MakeGrayBitmap(picture));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

}  // namespace
