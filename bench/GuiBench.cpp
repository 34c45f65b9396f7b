// dipdesk-gui-bench: the time from a click to its page on a 24-megapixel photo, on the real
// TForm1 under the offscreen platform: the operation, the new page, the histogram of it and
// the window painted, each as a later result of its size (the page before closed, untimed) and
// as the first (earlier pages left open), the window left idle between clicks as a user leaves
// it. Every question is answered by the scripted dialogs.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "bench/OffscreenPlatform.h"
#include "bench/Photo.h"
#include "imaging/Presets.h"
#include "platform/services/SpareBlock.h"
#include "tests/support/DialogInput.h"
#include "tests/support/MainWindowFixture.h"

namespace {

using namespace dialog_input;

constexpr TPhotoSize PhotoSize = PhotoSizes[2];  // 24 MP

const QString StretchValues =
    QStringLiteral("R1 = 0, S1 = 0, R2 = 255, S2 = 255\r\nWidth = 167,Height = 111");

// The window shown with the photo on its source page and its histogram plotted, as after
// opening the photo.
struct TWindow : TMainWindowFixture<> {
  TWindow() {
    if (!Show()) qFatal("the window was never shown");
    SetSource(Photo(PhotoSize));
    form.PageControlImageChange();
  }
};

// Made by the first benchmark that needs it, destroyed in main() while QApplication lives.
std::unique_ptr<TWindow> TheWindow;

TWindow& Window() {
  if (!TheWindow) TheWindow = std::make_unique<TWindow>();
  return *TheWindow;
}

// How a click's result finds its memory: a later result of a size takes the block that the
// page closed before it gave back; the first result of a size, as with earlier pages still
// open, takes the one the window made ready while idle (SpareBlock.h), or fresh memory.
enum class TResultBlock { Later, First };

// One click on `button` of section `header`; `expect` scripts the questions it asks. Each
// result page is closed again, untimed. For a first result, that page's picture is held to
// the end, as a page left open holds it.
void ClickToPage(benchmark::State& state, TResultBlock block, const char* header,
                 const char* button, const std::function<void(TScriptedDialogs&)>& expect) {
  TWindow& window = Window();
  window.ClickHeader(header);
  auto click = [&] {
    expect(window.dialogs);
    window.Click(button);
    window.form.repaint();  // the page on screen, not just queued
  };
  std::vector<std::shared_ptr<const TBitmap>> held;
  // False when the click added no page.
  auto closeResult = [&] {
    if (window.Pages()->count() != 2) return false;
    if (block == TResultBlock::First)
      held.push_back(window.form.RecordOfPage(window.Page(1))->Picture);
    window.dialogs.ExpectQuestion(window_text::CloseQuestion, TAnswer::No);
    window.Click("SpeedButtonClose");
    QApplication::processEvents();
    WaitForSpareBlock();  // the window idle until the next click, as between a user's clicks
    return true;
  };
  // Once untimed, so that what is made on first use (the window's, the threads') is made.
  click();
  closeResult();
  for (auto _ : state) {
    click();
    state.PauseTiming();
    if (!closeResult()) {
      state.SkipWithError("the click added no page");
      break;
    }
    state.ResumeTiming();
  }
}

// Each click as a later and as a first result of its size.
void RegisterClick(const std::string& name, int iterations,
                   std::function<void(benchmark::State&, TResultBlock)> run) {
  for (const auto& [block, label] :
       {std::pair(TResultBlock::Later, ""), std::pair(TResultBlock::First, " (first of its size)")})
    benchmark::RegisterBenchmark(
        ("click " + name + label).c_str(),
        // a copy: clang 14 cannot capture a structured binding
        [run, block = block](benchmark::State& state) { run(state, block); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
}

// The listing the filter command shows of an accepted template.
QString Listing(const TMatrix<int>& matrix) {
  QString text;
  for (int r = 0; r < matrix.Size(); ++r) {
    for (int c = 0; c < matrix.Size(); ++c) text += QString::number(matrix.At(r, c)) + ' ';
    text += QStringLiteral("\r\n");
  }
  return text;
}

// The template dialog: a preset picked from the lists, or 49 ones typed in.
std::function<void(QDialog&)> PickPreset(const QString& type, const QString& size) {
  return [type, size](QDialog& dialog) {
    Pick(TypeList(dialog), type);
    Pick(SizeList(dialog), size);
    Accept(dialog);
  };
}

std::function<void(QDialog&)> TypeAllOnes7() {
  return [](QDialog& dialog) {
    Pick(TypeList(dialog), QStringLiteral("中值"));
    Pick(SizeList(dialog), QStringLiteral("7*7"));
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 7; ++c) Type(Cell(dialog, r, c), QStringLiteral("1"));
    Accept(dialog);
  };
}

void RegisterFilter(const std::string& name, std::function<void(QDialog&)> script,
                    const QString& listing) {
  RegisterClick(name, 3, [script, listing](benchmark::State& state, TResultBlock block) {
    ClickToPage(state, block, "PanelFilter", "SpeedButtonSetMatrix",
                [script, listing](TScriptedDialogs& dialogs) {
                  dialogs.ExpectModal(script);
                  dialogs.ExpectInform(window_text::TemplateCaption, listing);
                });
  });
}

// Painting the whole window over the 24 MP source page, as after an expose, and one scroll
// step of that page: the view paints from the picture's own bytes, only the part in sight.
void PaintPhotoPage(benchmark::State& state) {
  TWindow& window = Window();
  for (auto _ : state) window.form.repaint();
}

void ScrollPhotoPage(benchmark::State& state) {
  TWindow& window = Window();
  QScrollBar* across = window.form.ImageOfPage(window.form.ActivePage())->horizontalScrollBar();
  for (auto _ : state) {
    across->triggerAction(across->value() < across->maximum() ? QAbstractSlider::SliderPageStepAdd
                                                              : QAbstractSlider::SliderToMinimum);
    window.form.repaint();
  }
}

// A zoom step to `zoom` (0: fit) from the step before it, and a scroll step by a view's width
// at it, each with the page view repainted: the view scales only what is in sight.
void ZoomPhotoPage(benchmark::State& state, double zoom) {
  TImageView* view = Window().form.ImageOfPage(Window().form.ActivePage());
  const QPointF middle = QRectF(view->viewport()->rect()).center();
  const auto zoomTo = [&](double factor) {
    if (factor == 0)
      view->ZoomToFit();
    else
      view->ZoomAbout(factor, middle);
    view->viewport()->repaint();
  };
  const std::vector<double>& steps = TImageView::ZoomSteps();
  const auto at = std::find(steps.begin(), steps.end(), zoom);
  const double before = zoom == 0 ? 1 : at == steps.begin() ? *(at + 1) : *(at - 1);
  for (auto _ : state) {
    state.PauseTiming();
    zoomTo(before);
    state.ResumeTiming();
    zoomTo(zoom);
  }
}

void ScrollZoomedPhotoPage(benchmark::State& state, double zoom) {
  TImageView* view = Window().form.ImageOfPage(Window().form.ActivePage());
  view->ZoomAbout(zoom, QRectF(view->viewport()->rect()).center());
  QScrollBar* across = view->horizontalScrollBar();
  for (auto _ : state) {
    across->triggerAction(across->value() < across->maximum() ? QAbstractSlider::SliderPageStepAdd
                                                              : QAbstractSlider::SliderToMinimum);
    view->viewport()->repaint();
  }
}

}  // namespace

int main(int argc, char** argv) {
  UseOffscreenPlatform();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  auto point = [](const char* name, const char* header, const char* button,
                  std::function<void(TScriptedDialogs&)> expect) {
    RegisterClick(name, 5, [=](benchmark::State& state, TResultBlock block) {
      ClickToPage(state, block, header, button, expect);
    });
  };
  point("变为灰度图", "PanelTranslate", "SpeedButtonGray", [](TScriptedDialogs&) {});
  point("均衡", "PanelTable", "SpeedButtonEquil", [](TScriptedDialogs&) {});
  point("转换", "PanelStrech", "SpeedButtonConfirm",
        [](TScriptedDialogs& dialogs) { dialogs.ExpectMessage(StretchValues); });
  for (int side : {3, 5, 7})
    for (const char* type : {"模糊", "平滑", "中值"}) {
      const std::string size = std::to_string(side) + "*" + std::to_string(side);
      RegisterFilter(size + " " + type,
                     PickPreset(QString::fromUtf8(type), QString::fromStdString(size)),
                     Listing(*PresetMatrix(type, side)));
    }
  TMatrix<int> ones(7);
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) ones.SetAt(r, c, 1);
  RegisterFilter("7*7 中值, all 49 ones typed", TypeAllOnes7(), Listing(ones));

  benchmark::RegisterBenchmark("paint the window over a 24 MP page", PaintPhotoPage)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("scroll a 24 MP page by a view's width", ScrollPhotoPage)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();

  benchmark::RegisterBenchmark("zoom a 24 MP page to fit", ZoomPhotoPage, 0.0)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  for (double zoom : TImageView::ZoomSteps()) {
    const std::string factor = TImageView::ZoomText(zoom).toStdString();
    benchmark::RegisterBenchmark(("zoom a 24 MP page to " + factor).c_str(), ZoomPhotoPage, zoom)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Below 1/16 the photo fits across the view: nothing to scroll.
    if (zoom >= 1.0 / 16)
      benchmark::RegisterBenchmark(("scroll a 24 MP page at " + factor).c_str(),
                                   ScrollZoomedPhotoPage, zoom)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TheWindow.reset();
  return 0;
}
