// dipdesk-memory-session: the resident memory of a long session on the real TForm1 (offscreen).
// A 12-megapixel photo is opened, then 200 result pages of it are added and closed again, ten
// at a time, and the resident size is read from /proc at each step; then 20 more with the
// pixel inspector following each. It prints the figures and fails when memory grows from round
// to round, or stays with closed pages the inspector named: what a page never freed does.
#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/Photo.h"
#include "platform/files/PictureFile.h"
#include "platform/services/SpareBlock.h"
#include "tests/support/MainWindowFixture.h"

namespace {

constexpr int Rounds = 20;
constexpr int PagesPerRound = 10;
constexpr int InspectedPages = 20;
// Allowed growth from the first round's end to the last: well below one page (36 MB).
constexpr double GrowthLimitMiB = 8;

// A field of /proc/self/status in MiB: VmRSS now, VmHWM the peak so far.
double StatusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
  return -1;
}

struct TSession : TMainWindowFixture<> {
  // Runs the deferred deletes of closed pages, so that their memory is given back, and lets
  // the window make the block of the next result ready, as it does while idle.
  void Settle() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    WaitForSpareBlock();
  }
};

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir folder;
  const QString photo = folder.filePath(QStringLiteral("photo.bmp"));
  // Made and written by a child, so that none of its memory counts here.
  if (const pid_t child = fork(); child == 0) {
    SavePicture(Photo(PhotoSizes[1]), photo.toStdString());
    _exit(0);
  } else if (int status = 0; child < 0 || waitpid(child, &status, 0) != child || status != 0) {
    qFatal("the photo was not written");
  }
  QApplication application(argc, argv);

  TSession session;
  if (!session.Show()) qFatal("the window was never shown");
  const double started = StatusMiB("VmRSS");
  session.dialogs.ExpectOpen(photo);
  session.Click("SpeedButtonFileOpen");
  session.Settle();
  const double opened = StatusMiB("VmRSS");

  double firstRound = 0, lastRound = 0;
  for (int round = 1; round <= Rounds; ++round) {
    // Each press equalises the page the one before added: a new page every time.
    for (int page = 0; page < PagesPerRound; ++page) session.Click("SpeedButtonEquil");
    if (session.Pages()->count() != 1 + PagesPerRound) qFatal("the pages were not added");
    for (int page = 0; page < PagesPerRound; ++page) {
      session.dialogs.ExpectQuestion(window_text::CloseQuestion, TAnswer::No);
      session.Click("SpeedButtonClose");
    }
    session.Settle();
    if (session.Pages()->count() != 1 || !session.dialogs.AllConsumed())
      qFatal("the pages were not closed");
    (round == 1 ? firstRound : lastRound) = StatusMiB("VmRSS");
  }

  // Then with the inspector open and following each new page as it is made: closing the pages
  // frees them though the inspector named the last one, and closing it changes nothing.
  if (!session.Activate()) qFatal("the window is not active");
  QTest::keyClick(&session.form, Qt::Key_I);
  auto* inspector = session.Find<QWidget>("InspectorWindow");
  QTest::mouseMove(session.ViewOf(0)->widget(), QPoint(20, 20));
  for (int page = 1; page <= InspectedPages; ++page) {
    session.Click("SpeedButtonEquil");
    QApplication::processEvents();
    QTest::mouseClick(session.ViewOf(page)->widget(), Qt::LeftButton, {}, QPoint(20 + page, 20));
  }
  const double inspectedOpen = StatusMiB("VmRSS");
  // The first nineteen, then the last: it reads the nineteenth alone.
  const auto closePage = [&session](int index) {
    session.Pages()->setCurrentIndex(index);
    session.dialogs.ExpectQuestion(window_text::CloseQuestion, TAnswer::No);
    session.Click("SpeedButtonClose");
  };
  for (int page = 1; page < InspectedPages; ++page) closePage(1);
  session.Settle();
  const double lastOpen = StatusMiB("VmRSS");
  closePage(1);
  session.Settle();
  const double inspectedClosed = StatusMiB("VmRSS");
  inspector->close();
  session.Settle();
  const double inspectorClosed = StatusMiB("VmRSS");

  const double growth = lastRound - firstRound;
  std::printf("%d result pages of a %d x %d photo, %d open at a time\n", Rounds * PagesPerRound,
              PhotoSizes[1].Width, PhotoSizes[1].Height, PagesPerRound);
  std::printf(
      "resident MiB: window shown %.0f, photo open %.0f, peak %.0f,\n"
      "  after the first round closed %.0f, after the last %.0f (growth %.1f)\n",
      started, opened, StatusMiB("VmHWM"), firstRound, lastRound, growth);
  std::printf(
      "with the inspector following each page: %d pages open %.0f, all but the last closed "
      "%.0f, all closed %.0f, inspector closed %.0f\n",
      InspectedPages, inspectedOpen, lastOpen, inspectedClosed, inspectorClosed);
  if (inspectedClosed - lastRound > GrowthLimitMiB) {
    std::printf("FAILED: the closed pages the inspector named kept %.1f MiB\n",
                inspectedClosed - lastRound);
    return 1;
  }
  if (growth > GrowthLimitMiB) {
    std::printf("FAILED: memory grew by %.1f MiB over %d rounds\n", growth, Rounds - 1);
    return 1;
  }
  return 0;
}
