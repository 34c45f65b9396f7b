// dipdesk-cli writing onto a full disk, into a read-only folder and over a file whose folder
// has become unwritable (exit 1, one line, the target untouched), and filtering with the most
// extreme weights (a defined result, the plain reference's).
#include <climits>
#include <functional>

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/files/PictureFile.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"
#include "tests/platform/files/TestFiles.h"
#include "tests/support/FaultFolders.h"

namespace {

struct TResult {
  int ExitCode = -1;  // -1 when the tool crashed
  std::string Err;
};

TResult Cli(const QStringList& args, const std::function<void()>& childSetup = {}) {
  QProcess process;
  if (childSetup) process.setChildProcessModifier(childSetup);
  process.start(QStringLiteral(DIPDESK_CLI), args);
  process.waitForFinished(60000);
  TResult result;
  if (process.exitStatus() == QProcess::NormalExit) result.ExitCode = process.exitCode();
  result.Err = process.readAllStandardError().toStdString();
  return result;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

class CliFaultTest : public testing::TestWithParam<TFault> {};

TEST_P(CliFaultTest, ExitsWithOneAndLeavesTheTargetUntouched) {
  // A small picture fails only at the final flush, a large one in a write.
  QTemporaryDir inputs;
  const std::string small = inputs.filePath(QStringLiteral("small.bmp")).toStdString();
  const std::string large = inputs.filePath(QStringLiteral("large.bmp")).toStdString();
  SavePicture(RandomBitmap(13, 9, 3), small);
  SavePicture(RandomBitmap(300, 200, 3), large);
  const std::string old = "the old picture";
  const TFaultFolder folder(GetParam(), old);
  if (!folder.SkipReason().empty()) GTEST_SKIP() << folder.SkipReason();

  for (const std::string& in : {small, large})
    for (const std::string& out : {folder.Existing(), folder.NewFile()}) {
      SCOPED_TRACE(in + " -> " + out);
      const TResult run =
          Cli({QStringLiteral("gray"), Q(in), Q(out)}, TFaultFolder::ChildWithoutRootPowers);
      EXPECT_EQ(run.ExitCode, 1);
      const std::string start = "dipdesk-cli: Cannot save '" + out + "': ";
      EXPECT_EQ(run.Err.substr(0, start.size()), start);
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
      EXPECT_EQ(folder.ExistingContents(), old);
      EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("existing.bmp")});
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, CliFaultTest,
                         testing::Values(TFault::FullDisk, TFault::ReadOnlyFolder,
                                         TFault::UnwritableFolder),
                         [](const auto& info) { return std::string(FaultName(info.param)); });

// Every cell INT_MIN or INT_MAX, at every side, for both filters.
TEST(CliExtremeTemplate, GivesTheReferenceResult) {
  QTemporaryDir dir;
  const std::string in = dir.filePath(QStringLiteral("in.bmp")).toStdString();
  const std::string out = dir.filePath(QStringLiteral("out.bmp")).toStdString();
  const TBitmap source = RandomBitmap(11, 9, 5);
  SavePicture(source, in);
  for (const int weight : {INT_MIN, INT_MAX}) {
    for (const int side : {3, 5, 7}) {
      QStringList rows;
      for (int r = 0; r < side; ++r) {
        QStringList row;
        for (int c = 0; c < side; ++c) row << QString::number(weight);
        rows << row.join(u' ');
      }
      TMatrix<int> matrix(side);
      for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) matrix.SetAt(r, c, weight);
      for (const char* filter : {"blur", "median"}) {
        SCOPED_TRACE(std::string(filter) + " " + std::to_string(side) + " x " +
                     std::to_string(side) + " of " + std::to_string(weight));
        const TResult run =
            Cli({QStringLiteral("filter"), QString::fromLatin1(filter), QStringLiteral("--matrix"),
                 rows.join(QStringLiteral("; ")), Q(in), Q(out)});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const TBitmap expected = std::string(filter) == "blur"
                                     ? *Ref::Convolve<__int128>(source, matrix)
                                     : Ref::Median(source, matrix);
        EXPECT_TRUE(LoadPicture(out) == expected);
      }
    }
  }
}

}  // namespace
