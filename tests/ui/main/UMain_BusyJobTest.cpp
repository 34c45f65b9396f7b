// Long work on a worker thread (RunBusy): the window goes on painting, the busy cursor shows,
// the job's result or exception comes back, and no input or close request reaches the window
// meanwhile.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>

#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/files/BitmapImage.h"
#include "platform/services/BusyJob.h"
#include "platform/services/Guard.h"
#include "tests/support/MainWindowFixture.h"

namespace {

using namespace window_text;

// Runs a job that waits until `step`, called again and again from the GUI thread's event loop
// while the job runs, returns true; either side gives up after ten seconds. True when `step`
// finished. The job's result is checked to come back.
bool RunSlowJob(const std::function<bool()>& step) {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  bool finished = false;
  const QDeadlineTimer stuck(10000);
  QTimer ticks;
  ticks.setInterval(1);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    EXPECT_TRUE(BusyJobRunning());
    finished = step();
    if (!finished && !stuck.hasExpired()) return;
    ticks.stop();
    const std::lock_guard<std::mutex> hold(lock);
    open = true;
    opened.notify_one();
  });
  ticks.start();
  const int result = RunBusy([&] {
    std::unique_lock<std::mutex> hold(lock);
    // Bounded too, so a loop that does not run fails the test instead of hanging it.
    opened.wait_for(hold, std::chrono::seconds(10), [&] { return open; });
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_FALSE(BusyJobRunning());
  return finished;
}

class TPaintCounter : public QWidget {
public:
  int Paints = 0;

protected:
  void paintEvent(QPaintEvent*) override { ++Paints; }
};

class BusyJobTest : public TMainWindowFixture<>, public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Show());
    ASSERT_TRUE(Activate());
  }
  void TearDown() override { EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); }

  // The source picture and an unsaved grey page, the grey page active.
  void MakeUnsavedPage() {
    SetSource(RandomBitmap(13, 9, 1));
    Click("SpeedButtonGray");
    ASSERT_EQ(Captions(), (QStringList{Source, Source + Gray}));
  }
};

TEST_F(BusyJobTest, WhileAJobRunsTheWindowPaintsAndTheCursorShowsBusy) {
  TPaintCounter window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  int paintsBefore = -1;
  EXPECT_TRUE(RunSlowJob([&] {
    if (paintsBefore < 0) {
      paintsBefore = window.Paints;
      window.update();  // painted from the event loop, not here
      EXPECT_EQ(window.Paints, paintsBefore);
    }
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return window.Paints > paintsBefore && cursor && cursor->shape() == Qt::WaitCursor;
  }));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BusyJobTest, AJobsExceptionReachesTheErrorDisplay) {
  dialogs.ExpectError(QStringLiteral("the job failed"));
  Guarded([] { RunBusy([]() -> int { throw std::runtime_error("the job failed"); }); });
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_FALSE(BusyJobRunning());
}

TEST_F(BusyJobTest, NoInputReachesTheWindowDuringAJob) {
  MakeUnsavedPage();
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("photo.png"));
  ASSERT_TRUE(ToQImage(RandomBitmap(5, 4, 2)).save(file, "PNG"));
  QMimeData dragged;
  dragged.setUrls({QUrl::fromLocalFile(file)});
  bool dragTaken = true;

  EXPECT_TRUE(RunSlowJob([&] {
    Click("SpeedButtonEquil");
    ClickHeader("PanelFilter");
    for (const Qt::Key key : {Qt::Key_O, Qt::Key_S, Qt::Key_W})
      QTest::keyClick(&form, key, Qt::ControlModifier);
    QWidget* target = Find<TImageView>("ImageSource")->widget();
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    dragTaken = enter.isAccepted();
    return true;
  }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(dragTaken);
  EXPECT_TRUE(dialogs.Calls().empty());
  EXPECT_EQ(Captions(), (QStringList{Source, Source + Gray}));
  EXPECT_EQ(Pages()->currentIndex(), 1);
  EXPECT_FALSE(Find("PanelFilterContext")->isVisible());

  // The same input after the job does reach the window.
  Click("SpeedButtonEquil");
  EXPECT_EQ(Pages()->count(), 3);
}

TEST_F(BusyJobTest, ACloseRequestDuringAJobIsIgnoredAndAsksNothing) {
  MakeUnsavedPage();
  EXPECT_TRUE(RunSlowJob([&] {
    form.windowHandle()->close();  // the window manager's close, delivered at once
    QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
    return true;
  }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs.Calls().empty());
  EXPECT_TRUE(form.isVisible());

  // Asked again after the job, the window asks its questions.
  dialogs.ExpectQuestion(UnsavedQuestion(Source + Gray), TAnswer::Cancel);
  form.windowHandle()->close();
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
