#include "platform/services/BusyJob.h"

#include <exception>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include "platform/services/BusyCursor.h"

namespace {

// A job shorter than this shows no busy cursor: most clicks on a 24-megapixel photo take a
// few tens of milliseconds at most, and a cursor that blinks on every click is noise.
constexpr int BusyCursorDelayMs = 100;

int RunningJobs = 0;  // GUI thread only

// Refuses, while it is installed on the application, every input event that still reaches
// an object, drags and drops and the shortcuts they would trigger included.
class TInputRefusal : public QObject {
protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::Shortcut: break;
      default:
        if (!event->isInputEvent()) return false;
    }
    event->ignore();
    return true;
  }
};

}  // namespace

bool BusyJobRunning() { return RunningJobs > 0; }

void RunBusyJob(const std::function<void()>& job) {
  std::optional<TBusyCursor> busy;
  QTimer cursorDelay;
  cursorDelay.setSingleShot(true);
  QObject::connect(&cursorDelay, &QTimer::timeout, [&busy] { busy.emplace(); });
  TInputRefusal refusal;
  QCoreApplication::instance()->installEventFilter(&refusal);
  QEventLoop loop;
  std::exception_ptr failure;

  // The loop's quit is queued, so a job that ends before exec() starts still ends the loop,
  // and a short job costs the thread's start and one turn of the loop.
  std::jthread worker([&] {
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  ++RunningJobs;
  cursorDelay.start(BusyCursorDelayMs);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // exec() also returns early when the application exits; the job still ends first.
  worker.join();
  --RunningJobs;
  if (failure) std::rethrow_exception(failure);
}
