// Before and after: while backslash is held, a result page's view shows the page it was made
// from (its record's MadeFrom) in the same region at the same zoom; Ctrl+backslash puts that
// page beside the result, input left, in the page's own panel, the two locked together.
#include <QBoxLayout>
#include <QShortcut>

#include "platform/services/Guard.h"
#include "platform/widgets/HeldKey.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/TabSheet.h"
#include "ui/main/UMain.h"
#include "ui_UMain.h"

namespace {

// The view of the page's input beside its result.
const QString MadeFromViewName = QStringLiteral("ImageMadeFrom");

}  // namespace

void TForm1::ConnectComparing() {
  auto* backslash = new THeldKey(this, Qt::Key_Backslash);
  connect(backslash, &THeldKey::Held, this,
          [this](bool down) { Guarded([&] { ShowMadeFrom(down); }); });
  connect(new QShortcut(Qt::CTRL | Qt::Key_Backslash, this), &QShortcut::activated, this, [this] {
    Guarded([this] {
      FSideBySide = !FSideBySide;
      LayOutSideBySide(ActivePage());
    });
  });
}

QString TForm1::CaptionMadeFrom(TTabSheet* page) const {
  const QString caption = CaptionOfPage(page);
  return caption.left(caption.lastIndexOf(QLatin1String(CaptionArrow)));
}

void TForm1::ShowMadeFrom(bool on) {
  if (on) {
    TTabSheet* page = ActivePage();
    const std::shared_ptr<const TPageRecord>& madeFrom = RecordOfPage(page)->MadeFrom;
    if (!madeFrom) return;
    FShowingMadeFrom = page;
    ImageOfPage(page)->ShowInstead(madeFrom->Picture, CaptionMadeFrom(page));
  } else if (FShowingMadeFrom) {  // the page it went on, even if another is active now
    ImageOfPage(FShowingMadeFrom)->ShowInstead(nullptr, QString());
    FShowingMadeFrom = nullptr;
  }
}

TImageView* TForm1::MadeFromViewOfPage(TTabSheet* page) const {
  return page->findChild<TImageView*>(MadeFromViewName);
}

void TForm1::LayOutSideBySide(TTabSheet* page) {
  const std::shared_ptr<const TPageRecord>& madeFrom = RecordOfPage(page)->MadeFrom;
  TImageView* input = MadeFromViewOfPage(page);
  if (!madeFrom || (!input && !FSideBySide)) return;
  if (!input) {
    TImageView* result = ImageOfPage(page);
    input = new TImageView(result->parentWidget());
    input->setObjectName(MadeFromViewName);
    input->SetPageView(true);
    input->ShareRegionWith(*result);
    input->SetPicture(madeFrom->Picture);
    static_cast<QBoxLayout*>(result->parentWidget()->layout())->insertWidget(0, input);
  }
  input->setVisible(FSideBySide);
}
