// dipdesk started from a shell with no display: one line that says what to do, exit 1, no
// abort (Qt's own end was a core file and advice to reinstall).
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

TEST(Start, WithoutADisplayOneLineSaysWhatToDo) {
  const struct {
    const char* Name;
    const char* Display;  // null: none
    QStringList Args;
    int ExitCode;
    QByteArray Err;
  } cases[] = {
      {"no display",
       nullptr,
       {QStringLiteral("x.png")},
       1,
       "dipdesk: no display; use dipdesk-cli for files, or QT_QPA_PLATFORM=offscreen\n"},
      {"a display nobody serves",
       ":99999",
       {},
       1,
       "dipdesk: no display; use dipdesk-cli for files, or QT_QPA_PLATFORM=offscreen\n"},
      {"help", nullptr, {QStringLiteral("--help")}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QString::fromLatin1(name));
    if (c.Display) environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.Display));
    QProcess dipdesk;
    dipdesk.setProcessEnvironment(environment);
    dipdesk.start(QStringLiteral(DIPDESK), c.Args);
    ASSERT_TRUE(dipdesk.waitForFinished(10000));
    EXPECT_EQ(dipdesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(dipdesk.exitCode(), c.ExitCode);
    EXPECT_EQ(dipdesk.readAllStandardError(), c.Err);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);  // for QProcess
  return RUN_ALL_TESTS();
}
