// dipdesk-gui-bench: the time from a click to its page on a 24-megapixel photo, on the real
// TForm1 under the offscreen platform: the operation, the new page, the histogram of it and
// the window painted. Every question is answered by the scripted dialogs; each result page is
// closed again, untimed, so that every click makes its page afresh.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "DialogInput.h"
#include "MainWindowFixture.h"
#include "Photo.h"
#include "Presets.h"

namespace {

using namespace dialog_input;

constexpr TPhotoSize PhotoSize = PhotoSizes[2];  // 24 MP

const QString StretchValues =
    QStringLiteral("R1 = 0, S1 = 0, R2 = 255, S2 = 255\r\nWidth = 167,Height = 111");

// The window shown with the photo on its source page.
struct TWindow : TMainWindowFixture<> {
  TWindow() {
    if (!Show()) qFatal("the window was never shown");
    SetSource(Photo(PhotoSize));
  }
};

// Made by the first benchmark that needs it, destroyed in main() while QApplication lives.
std::unique_ptr<TWindow> TheWindow;

TWindow& Window() {
  if (!TheWindow) TheWindow = std::make_unique<TWindow>();
  return *TheWindow;
}

// One click on `button` of section `header`; `expect` scripts the questions it asks.
void ClickToPage(benchmark::State& state, const char* header, const char* button,
                 const std::function<void(TScriptedDialogs&)>& expect) {
  TWindow& window = Window();
  window.ClickHeader(header);
  for (auto _ : state) {
    expect(window.dialogs);
    window.Click(button);
    window.form.repaint();  // the page on screen, not just queued
    state.PauseTiming();
    if (window.Pages()->count() != 2) state.SkipWithError("the click added no page");
    window.dialogs.ExpectQuestion(window_text::CloseQuestion, TAnswer::No);
    window.Click("SpeedButtonClose");
    QApplication::processEvents();
    state.ResumeTiming();
  }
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
  benchmark::RegisterBenchmark(("click " + name).c_str(),
                               [script, listing](benchmark::State& state) {
                                 ClickToPage(state, "PanelFilter", "SpeedButtonSetMatrix",
                                             [script, listing](TScriptedDialogs& dialogs) {
                                               dialogs.ExpectModal(script);
                                               dialogs.ExpectInform(window_text::TemplateCaption,
                                                                    listing);
                                             });
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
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

QtMessageHandler StandardMessages = nullptr;

// The offscreen platform says so for every modal dialog; nothing else is dropped.
void DropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QStringLiteral("This plugin does not support"))) return;
  StandardMessages(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  StandardMessages = qInstallMessageHandler(DropOffscreenNotices);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  auto point = [](const char* name, const char* header, const char* button,
                  std::function<void(TScriptedDialogs&)> expect) {
    benchmark::RegisterBenchmark(
        name, [=](benchmark::State& state) { ClickToPage(state, header, button, expect); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
  };
  point("click 变为灰度图", "PanelTranslate", "SpeedButtonGray", [](TScriptedDialogs&) {});
  point("click 均衡", "PanelTable", "SpeedButtonEquil", [](TScriptedDialogs&) {});
  point("click 转换", "PanelStrech", "SpeedButtonConfirm",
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

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TheWindow.reset();
  return 0;
}
