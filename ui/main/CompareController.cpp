#include "ui/main/CompareController.h"

#include <QBoxLayout>
#include <QShortcut>

#include "platform/services/Guard.h"
#include "platform/widgets/HeldKey.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/TabSheet.h"
#include "ui/main/UMain.h"

namespace {

// The view of the page's input beside its result.
const QString MadeFromViewName = QStringLiteral("ImageMadeFrom");

}  // namespace

TCompareController::TCompareController(TForm1& form) : QObject(&form), FForm(form) {
  auto* backslash = new THeldKey(&form, Qt::Key_Backslash);
  connect(backslash, &THeldKey::Held, this,
          [this](bool down) { Guarded([&] { ShowMadeFrom(down); }); });
  connect(new QShortcut(Qt::CTRL | Qt::Key_Backslash, &form), &QShortcut::activated, this, [this] {
    Guarded([this] {
      FSideBySide = !FSideBySide;
      LayOutSideBySide(FForm.ActivePage());
    });
  });
  connect(&form, &TForm1::PageChanged, this, &TCompareController::LayOutSideBySide);
}

QString TCompareController::CaptionMadeFrom(TTabSheet* page) const {
  const QString caption = FForm.CaptionOfPage(page);
  return caption.left(caption.lastIndexOf(QLatin1String(CaptionArrow)));
}

void TCompareController::ShowMadeFrom(bool on) {
  if (on) {
    TTabSheet* page = FForm.ActivePage();
    const std::shared_ptr<const TPageRecord>& madeFrom = FForm.RecordOfPage(page)->MadeFrom;
    if (!madeFrom) return;
    FShowingMadeFrom = page;
    FForm.ImageOfPage(page)->ShowInstead(madeFrom->Picture, CaptionMadeFrom(page));
  } else if (FShowingMadeFrom) {  // the page it went on, even if another is active now
    FForm.ImageOfPage(FShowingMadeFrom)->ShowInstead(nullptr, QString());
    FShowingMadeFrom = nullptr;
  }
}

TImageView* TCompareController::MadeFromViewOfPage(TTabSheet* page) const {
  return FForm.ImageOfPage(page)->parentWidget()->findChild<TImageView*>(MadeFromViewName);
}

void TCompareController::LayOutSideBySide(TTabSheet* page) {
  const std::shared_ptr<const TPageRecord>& madeFrom = FForm.RecordOfPage(page)->MadeFrom;
  TImageView* input = MadeFromViewOfPage(page);
  if (!madeFrom || (!input && !FSideBySide)) return;
  if (!input) {
    TImageView* result = FForm.ImageOfPage(page);
    input = new TImageView(result->parentWidget());
    input->setObjectName(MadeFromViewName);
    input->SetPageView(true);
    input->ShareRegionWith(*result);
    input->SetPicture(madeFrom->Picture);
    input->SetCaption(CaptionMadeFrom(page));
    input->SetAccessibleName(CaptionMadeFrom(page) + QStringLiteral("（对照）"));
    static_cast<QBoxLayout*>(result->parentWidget()->layout())->insertWidget(0, input);
  }
  input->setVisible(FSideBySide);
  FForm.ImageOfPage(page)->SetCaption(FSideBySide ? FForm.CaptionOfPage(page) : QString());
}
