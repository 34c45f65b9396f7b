// The interface scale from the command line and the user's settings, before Qt starts.
#include <optional>
#include <vector>

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/services/InterfaceScale.h"

namespace {

struct TScaleCase {
  const char* Text;
  std::optional<double> Scale;
};

const TScaleCase ScaleCases[] = {{"1", 1},
                                 {"1.25", 1.25},
                                 {"3", 3},
                                 {"0.5", std::nullopt},
                                 {"3.01", std::nullopt},
                                 {"2x", std::nullopt},
                                 {"", std::nullopt},
                                 {"nan", std::nullopt},
                                 {"-2", std::nullopt}};

TEST(InterfaceScale, OneToThreeAndNothingElse) {
  for (const TScaleCase& c : ScaleCases)
    EXPECT_EQ(ParseScale(QString::fromLatin1(c.Text)), c.Scale) << c.Text;
}

struct TArgumentsCase {
  std::vector<const char*> Arguments;  // after the program's name
  double Kept;
  bool Usable;
  const char* Factor;  // QT_SCALE_FACTOR after; empty for none
};

const TArgumentsCase ArgumentsCases[] = {
    {{"--scale", "2", "a.bmp"}, 1, true, "2"},
    {{"--scale=1.5"}, 2, true, "1.5"},
    {{"a.bmp"}, 1.25, true, "1.25"},
    {{}, 1, true, ""},
    {{"--scale", "1"}, 2, true, ""},  // the kept 2 not used for this run
    {{"--scale", "9"}, 1, false, ""},
    {{"--", "--scale", "2"}, 1, true, ""},  // a file named --scale
};

TEST(InterfaceScale, TheCommandLinesScaleElseTheKeptOne) {
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  for (const TArgumentsCase& c : ArgumentsCases) {
    KeepScale(c.Kept);
    qunsetenv("QT_SCALE_FACTOR");
    std::vector<char*> argv = {const_cast<char*>("dipdesk")};
    for (const char* argument : c.Arguments) argv.push_back(const_cast<char*>(argument));
    EXPECT_EQ(UseInterfaceScale(int(argv.size()), argv.data()), c.Usable) << c.Arguments.size();
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), QByteArray(c.Factor)) << c.Arguments.size();
  }
  qunsetenv("QT_SCALE_FACTOR");
}

}  // namespace
