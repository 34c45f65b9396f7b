// TForm1 for keyboard users and under any theme: every section opens from the keyboard, the
// pages cycle, tabs tip their whole caption, and every text keeps its contrast whatever
// palette the platform gives the application.
#include <algorithm>
#include <cmath>
#include <map>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/services/AccessCensus.h"
#include "tests/support/MainWindowFixture.h"

namespace {

using namespace window_text;

const char* const Headers[] = {"PanelFile", "PanelTranslate", "PanelStrech", "PanelTable",
                               "PanelFilter"};
const char* const Contents[] = {"PanelFileContext", "PanelTranslateContext", "PanelStrechContext",
                                "PanelTableContext", "PanelFilterContext"};

class AccessTest : public TMainWindowFixture<>, public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Show());
    ASSERT_TRUE(Activate());
  }
  // Tab until `widget` has the focus; false when the chain never reaches it.
  bool TabTo(QWidget* widget) {
    for (int i = 0; i < 60 && QApplication::focusWidget() != widget; ++i)
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form,
                      Qt::Key_Tab);
    return QApplication::focusWidget() == widget;
  }
};

TEST_F(AccessTest, CtrlAndADigitOpensEachSection) {
  for (int i : {3, 0, 4, 1, 2}) {
    QTest::keyClick(&form, Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(Find(Contents[j])->isVisible(), i == j) << i << " " << j;
    EXPECT_EQ(Find(Headers[i])->toolTip(), QStringLiteral("Ctrl+%1").arg(i + 1));
  }
}

TEST_F(AccessTest, TabReachesEveryHeaderWhichOpensWithSpaceOrEnter) {
  const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space,
                          Qt::Key_Return};
  for (int i : {2, 4, 0, 3, 1}) {
    SCOPED_TRACE(Headers[i]);
    auto* header = Find<TPanel>(Headers[i]);
    ASSERT_TRUE(TabTo(header));
    const QImage focused = header->grab().toImage();
    QTest::keyClick(header, keys[i]);
    EXPECT_TRUE(Find(Contents[i])->isVisible());
    // The focus mark: the header looks different with the focus than without it.
    header->clearFocus();
    EXPECT_NE(header->grab().toImage(), focused);
  }
}

TEST_F(AccessTest, CtrlTabCyclesThePagesAndTabsTipTheirWholeCaption) {
  SetSource(RandomBitmap(9, 7, 1));
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");
  const QStringList captions = Captions();
  for (int i = 0; i < Pages()->count(); ++i) EXPECT_EQ(Pages()->tabToolTip(i), captions[i]);
  Pages()->tabBar()->setFocus();
  for (int expected : {0, 1, 2}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Pages()->currentIndex(), expected);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                  Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Pages()->currentIndex(), 1);
}

// --- contrast under any palette ------------------------------------------------------------

// WCAG's contrast ratio of two colours, 1 to 21.
double Contrast(QColor a, QColor b) {
  const auto luminance = [](QColor c) {
    const auto linear = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast a text shows in `place` of `image`: its background the commonest colour there,
// its ink the pixel that stands out most from that.
double TextContrast(const QImage& image, QRect place) {
  std::map<QRgb, int> counts;
  for (int y = place.top(); y <= place.bottom(); ++y)
    for (int x = place.left(); x <= place.right(); ++x) ++counts[image.pixel(x, y)];
  const QColor background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  double contrast = 1;
  for (const auto& [colour, count] : counts)
    contrast = std::max(contrast, Contrast(QColor(colour), background));
  return contrast;
}

// Where the window shows a text now, inside any frame: captions of labels and panels,
// buttons, the spin boxes' edits and the tabs. Keyed by control (and tab) name.
std::map<std::string, QRect> TextPlaces(QWidget& form) {
  std::map<std::string, QRect> places;
  const auto add = [&](const std::string& name, const QWidget* widget, QRect inside) {
    places[name] = QRect(widget->mapTo(&form, inside.topLeft()), inside.size());
  };
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    const std::string name = widget->objectName().toStdString();
    if (const auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty())
      add(name, label, label->contentsRect());
    else if (const auto* button = qobject_cast<QAbstractButton*>(widget);
             button && !button->text().isEmpty())
      add(name, button, button->rect().adjusted(2, 2, -2, -2));
    else if (const auto* edit = qobject_cast<QLineEdit*>(widget))
      add(name, edit, edit->rect().adjusted(2, 2, -2, -2));
    else if (const auto* tabs = qobject_cast<QTabBar*>(widget))
      for (int i = 0; i < tabs->count(); ++i)
        add("tab " + std::to_string(i), tabs, tabs->tabRect(i).adjusted(4, 4, -4, -4));
  }
  return places;
}

struct TPaletteCase {
  const char* Name;
  QPalette (*Make)();
};

QPalette DarkPalette() {
  // As a dark desktop theme gives it: light text on dark grey, disabled text mid grey.
  const QColor window(53, 53, 53), text(238, 238, 238), base(45, 45, 45);
  QPalette dark(text, window, QColor(75, 75, 75), QColor(25, 25, 25), QColor(40, 40, 40), text,
                Qt::white, base, window);
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
  dark.setColor(QPalette::Highlight, QColor(21, 83, 158));
  return dark;
}

const TPaletteCase PaletteCases[] = {
    {"Default", [] { return QApplication::style()->standardPalette(); }},
    {"Light",
     [] {
       return QPalette(Qt::black, QColor(246, 245, 244), Qt::white, QColor(190, 190, 190),
                       QColor(220, 220, 220), Qt::black, Qt::white, Qt::white,
                       QColor(246, 245, 244));
     }},
    {"Dark", DarkPalette},
};

// The application's palette forced as a platform theme does, for the window made after it.
struct TForcedPalette {
  explicit TForcedPalette(const QPalette& palette) : Before(QApplication::palette()) {
    QApplication::setPalette(palette);
  }
  ~TForcedPalette() { QApplication::setPalette(Before); }
  QPalette Before;
};

class ContrastTest : public testing::TestWithParam<TPaletteCase> {
protected:
  TForcedPalette forced{GetParam().Make()};
  TMainWindowFixture<> window;
};

TEST_P(ContrastTest, EveryTextStandsOutFromItsBackground) {
  ASSERT_TRUE(window.Show());
  std::map<std::string, double> contrasts;
  const auto measure = [&] {
    const QImage shown = window.form.grab().toImage();
    for (const auto& [name, place] : TextPlaces(window.form)) {
      const double contrast = TextContrast(shown, place);
      contrasts[name] = contrasts.count(name) ? std::min(contrasts[name], contrast) : contrast;
    }
  };
  measure();  // the source page alone: "关闭当前页" disabled
  window.SetSource(RandomBitmap(9, 7, 1));
  window.Click("SpeedButtonGray");
  for (int section = 4; section >= 0; --section) {
    window.form.OpenSection(section);
    measure();
  }
  for (const char* name : {"LabelTitle", "PanelFile", "PanelFilter", "SpeedButtonClose",
                           "SpeedButtonSetMatrix", "Label1", "EditR1", "tab 0", "tab 1"})
    EXPECT_TRUE(contrasts.count(name)) << name << " was never measured";
  for (const auto& [name, contrast] : contrasts) EXPECT_GE(contrast, 4.5) << name;
}

INSTANTIATE_TEST_SUITE_P(Palettes, ContrastTest, testing::ValuesIn(PaletteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// What a screen reader finds in `window`: no control without a name, no two of one name and role.
void ExpectTellsApart(QWidget* window) {
  EXPECT_EQ(AccessProblems(AccessibleControls(window)).join(u'\n').toStdString(), "")
      << window->objectName().toStdString();
}

const TAccessibleControl* ControlNamed(const std::vector<TAccessibleControl>& controls,
                                       const QString& name, const char* role) {
  const auto found = std::find_if(controls.begin(), controls.end(), [&](const auto& control) {
    return control.Name == name && control.Role == QLatin1String(role);
  });
  return found == controls.end() ? nullptr : &*found;
}

TEST_F(AccessTest, AScreenReaderTellsEveryControlOfEveryWindowApart) {
  SetSource(RandomBitmap(900, 700, 3));
  Click("SpeedButtonGray");
  // "转换" twice on one page: two pages of one caption, told apart.
  for (int i = 0; i < 2; ++i) {
    Pages()->setCurrentIndex(0);
    dialogs.ExpectMessage(
        QStringLiteral("R1 = 0, S1 = 0, R2 = 255, S2 = 255\r\nWidth = 167,Height = 111"));
    Click("SpeedButtonConfirm");
  }
  QTest::keyClick(&form, Qt::Key_Backslash, Qt::ControlModifier);  // side by side
  for (int section = 0; section < 5; ++section) {
    QTest::keyClick(&form, Qt::Key(Qt::Key_1 + section), Qt::ControlModifier);
    SCOPED_TRACE(Headers[section]);
    ExpectTellsApart(&form);
    // Each section header is a button, expanded exactly while its section is open.
    const std::vector<TAccessibleControl> controls = AccessibleControls(&form);
    for (int header = 0; header < 5; ++header) {
      const TAccessibleControl* button =
          ControlNamed(controls, Find<TPanel>(Headers[header])->text(), "Button");
      ASSERT_NE(button, nullptr) << Headers[header];
      EXPECT_TRUE(button->Expandable);
      EXPECT_EQ(button->Expanded, header == section) << Headers[header];
    }
    if (section == 2) {
      EXPECT_NE(ControlNamed(controls, QStringLiteral("R1"), "SpinBox"), nullptr);
    }
  }
  const std::vector<TAccessibleControl> controls = AccessibleControls(&form);
  EXPECT_NE(ControlNamed(controls, Source + Stretched, "PageTab"), nullptr);
  EXPECT_NE(ControlNamed(controls, Source + Stretched + QStringLiteral("（第 4 页）"), "PageTab"),
            nullptr);

  QTest::keyClick(&form, Qt::Key_I);
  QTest::keyClick(&form, Qt::Key_H);
  QTest::mouseClick(ViewOf(3)->widget(), Qt::LeftButton, {}, QPoint(7, 8));
  for (const char* window : {"InspectorWindow", "HistogramWindow"}) ExpectTellsApart(Find(window));
  EXPECT_NE(ControlNamed(AccessibleControls(Find("InspectorWindow")), QStringLiteral("像素 (7, 8)"),
                         "EditableText"),
            nullptr);

  // The template dialog's grid cells by row and column.
  dialogs.ExpectModal([](QDialog& dialog) {
    ExpectTellsApart(&dialog);
    EXPECT_NE(
        ControlNamed(AccessibleControls(&dialog), QStringLiteral("第 3 行第 4 列"), "EditableText"),
        nullptr);
    dialog.reject();
  });
  Click("SpeedButtonSetMatrix");
}

// A context menu is a popup menu of named items.
TEST_F(AccessTest, AContextMenuIsAPopupMenuWithItsItems) {
  SetSource(RandomBitmap(90, 70, 4));
  QTimer::singleShot(0, [] {
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    const std::vector<TAccessibleControl> controls = AccessibleControls(menu);
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls.front().Role, QStringLiteral("PopupMenu"));
    EXPECT_NE(ControlNamed(controls, QStringLiteral("直方图窗口\tH"), "MenuItem"), nullptr);
    EXPECT_NE(ControlNamed(controls, QStringLiteral("界面缩放"), "MenuItem"), nullptr);
    EXPECT_EQ(AccessProblems(controls).join(u'\n').toStdString(), "");
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(3, 3),
                          ViewOf(0)->widget()->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(ViewOf(0)->widget(), &event);
}

// F6 takes the keyboard into the inspector's text, and F6 there back to the window.
TEST_F(AccessTest, FSixGoesIntoTheInspectorsTextAndBack) {
  SetSource(RandomBitmap(90, 70, 5));
  QTest::keyClick(&form, Qt::Key_I);
  auto* inspector = Find("InspectorWindow");
  QTest::keyClick(&form, Qt::Key_F6);
  QWidget* text = inspector->findChild<QPlainTextEdit*>();
  QTRY_COMPARE(QApplication::focusWidget(), text);
  QTRY_COMPARE(QApplication::activeWindow(), inspector);
  QTest::keyClick(text, Qt::Key_F6);
  QTRY_COMPARE(QApplication::activeWindow(), &form);
}

}  // namespace
