// dipdesk-explain-bench: how fast the tool windows that explain results follow the user on a
// 24-megapixel photo, on the real TForm1 under the offscreen platform: the pixel inspector from
// a mouse move to its text painted, and the histogram window from a page change to it painted.
#include <memory>

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include "bench/OffscreenPlatform.h"
#include "bench/Photo.h"
#include "imaging/Presets.h"
#include "tests/support/DialogInput.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/inspect/UHistogram.h"
#include "ui/inspect/UInspect.h"
#include "ui/main/ExplainController.h"

namespace {

using namespace dialog_input;

// The photo on the source page and four pages of it: equalised, 7x7 smooth, 7x7 median (of
// the source) and 7x7 typed weights with negative ones; the inspector and histogram window
// open.
struct TWindow : TMainWindowFixture<> {
  TWindow() {
    if (!Show()) qFatal("the window was never shown");
    SetSource(Photo(PhotoSizes[2]));
    Click("SpeedButtonEquil");
    for (const char* type : {"平滑", "中值"}) {
      Pages()->setCurrentIndex(0);
      Filter(QString::fromUtf8(type), *PresetMatrix(type, 7));
    }
    Pages()->setCurrentIndex(0);
    TMatrix<int> typed(7);
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 7; ++c) typed.SetAt(r, c, (r + c) % 3 - 1);
    Filter(QStringLiteral("模糊"), typed);
    inspector = form.Explaining().ShowInspector();
    histogram = form.Explaining().ShowHistogramWindow();
  }

  void Filter(const QString& type, const TMatrix<int>& matrix) {
    dialogs.ExpectModal([&](QDialog& dialog) {
      Pick(TypeList(dialog), type);
      Pick(SizeList(dialog), QStringLiteral("7*7"));
      for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) Type(Cell(dialog, r, c), QString::number(matrix.At(r, c)));
      Accept(dialog);
    });
    QString listing;
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 7; ++c) listing += QString::number(matrix.At(r, c)) + ' ';
      listing += QStringLiteral("\r\n");
    }
    dialogs.ExpectInform(window_text::TemplateCaption, listing);
    Click("SpeedButtonSetMatrix");
  }

  TInspectorWindow* inspector = nullptr;
  THistogramWindow* histogram = nullptr;
};

std::unique_ptr<TWindow> TheWindow;

TWindow& Window() {
  if (!TheWindow) TheWindow = std::make_unique<TWindow>();
  return *TheWindow;
}

// Mouse moves (sent to the picture as the window system would) one pixel at a time over page `page`
// (the page is made active first, untimed), each until the inspector's text is painted. `alternate`
// moves onto another page before each timed move, so every move starts on a page the inspector has
// not explained yet.
void MoveOverPage(benchmark::State& state, int page, int alternate = -1) {
  TWindow& window = Window();
  window.Pages()->setCurrentIndex(page);
  QApplication::processEvents();
  TImageView* view = window.ViewOf(page);
  QWidget* canvas = view->widget();
  // The part of the picture in sight: the view starts at the picture's middle.
  QPoint pixel = canvas->mapFrom(view->viewport(), view->viewport()->rect().center());
  int step = 1;
  for (auto _ : state) {
    if (alternate >= 0) {
      state.PauseTiming();
      window.inspector->Follow(window.form.RecordOfPage(window.Page(alternate)), {}, pixel);
      state.ResumeTiming();
    }
    step = -step;  // to and fro, staying in sight
    pixel.rx() += step;
    QMouseEvent move(QEvent::MouseMove, QPointF(pixel), canvas->mapToGlobal(QPointF(pixel)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    window.inspector->repaint();
    if (window.inspector->Pixel() != pixel) {
      state.SkipWithError("the inspector did not follow");
      break;
    }
  }
}

// From a page change to the histogram window painted; the small plot's own redraw is included
// and also timed alone, with the window closed.
void ChangePage(benchmark::State& state, bool windowOpen) {
  TWindow& window = Window();
  window.histogram->setVisible(windowOpen);
  int page = 1;
  for (auto _ : state) {
    page = page == 1 ? 0 : 1;
    window.Pages()->setCurrentIndex(page);
    window.form.repaint();
    if (windowOpen) window.histogram->repaint();
  }
  window.histogram->show();
}

}  // namespace

int main(int argc, char** argv) {
  UseOffscreenPlatform();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const auto add = [](const char* name, auto run) {
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  add("inspector: mouse move over the 7x7 smooth page",
      [](benchmark::State& s) { MoveOverPage(s, 2); });
  add("inspector: mouse move over the 7x7 median page",
      [](benchmark::State& s) { MoveOverPage(s, 3); });
  add("inspector: mouse move over the 7x7 typed page",
      [](benchmark::State& s) { MoveOverPage(s, 4); });
  add("inspector: first mouse move onto the equalised page",
      [](benchmark::State& s) { MoveOverPage(s, 1, 2); });
  add("page change: small plot alone", [](benchmark::State& s) { ChangePage(s, false); });
  add("page change: small plot and histogram window",
      [](benchmark::State& s) { ChangePage(s, true); });

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TheWindow.reset();
  return 0;
}
