// Long work on a worker thread (RunBusy): the window goes on painting, the busy cursor shows,
// the job's result or exception comes back, and no input or close request reaches the window
// meanwhile.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include "BitmapImage.h"
#include "BusyCursor.h"
#include "Guard.h"
#include "ImageView.h"
#include "Panel.h"
#include "ScriptedDialogs.h"
#include "UMain.h"

namespace {

const QString Source = QStringLiteral("源图");
const QString Grey = QStringLiteral("->灰度变换");

TBitmap RandomBitmap(int width, int height, unsigned seed) {
  TBitmap bitmap(width, height);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < bitmap.ByteCount(); ++i) bitmap.Bits()[i] = std::uint8_t(random());
  return bitmap;
}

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

class BusyJobTest : public testing::Test {
protected:
  void SetUp() override {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  void TearDown() override { EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); }

  template <class T = QWidget>
  T* Find(const char* name) {
    T* widget = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Click(const char* button) { QTest::mouseClick(Find<QAbstractButton>(button), Qt::LeftButton); }
  QTabWidget* Pages() { return Find<QTabWidget>("PageControlImage"); }
  QStringList Captions() {
    QStringList captions;
    for (int i = 0; i < Pages()->count(); ++i) captions << Pages()->tabText(i);
    return captions;
  }
  // The source picture and an unsaved grey page, the grey page active.
  void MakeUnsavedPage() {
    Find<TImageView>("ImageSource")->SetPicture(RandomBitmap(13, 9, 1));
    Click("SpeedButtonGray");
    ASSERT_EQ(Captions(), (QStringList{Source, Source + Grey}));
  }

  TScriptedDialogs dialogs;  // outlives the form
  TForm1 form;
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
    QTest::mouseClick(Find<TPanel>("PanelFilter"), Qt::LeftButton);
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
  EXPECT_EQ(Captions(), (QStringList{Source, Source + Grey}));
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
  dialogs.ExpectQuestion(QStringLiteral("图片\"") + Source + Grey +
                             QStringLiteral("\"没有保存，是否继续操作并保存"),
                         TAnswer::Cancel);
  form.windowHandle()->close();
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
