/*
 * Shows one InstalledPresentation: a symbol coloured by its tone beside a headline and an optional
 * detail line. setPresentation stores a new presentation and apply copies it into the three
 * children. An equal presentation is ignored, so repeated renders leave the labels untouched.
 */
#include "OrvaneFeatures/CustomFirmware/Views/InstalledFirmwareCard.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {
namespace {

// Maps each tone to a colour. The trailing return covers a value outside the listed cases and
// falls back to secondary.
ViewColor toneColor(InstalledPresentation::Tone tone) {
  switch (tone) {
    case InstalledPresentation::Tone::neutral:
      return ViewColor::secondary();
    case InstalledPresentation::Tone::stock:
      return Theme::success;
    case InstalledPresentation::Tone::custom:
      return Theme::accent;
    case InstalledPresentation::Tone::warning:
      return Theme::warning;
  }
  return ViewColor::secondary();
}

}  // namespace

// apply runs at the end, so the children show the default-constructed presentation before any
// setPresentation call.
InstalledFirmwareCard::InstalledFirmwareCard(QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolView("questionmark.circle", pixelSize(TextStyle::title2),
                             ViewColor::secondary(), this)),
      headline_(new ThemeLabel(QString(), TextStyle::headline, ViewColor::primary(), this)),
      detail_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary(), this)) {
  setObjectName(QStringLiteral("custom.installed"));
  symbol_->setFixedWidth(28);
  detail_->setSelectable(true);
  detail_->setWordWrap(true);
  auto* texts = new QVBoxLayout();
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  texts->addWidget(headline_);
  texts->addWidget(detail_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(symbol_, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  apply();
}

void InstalledFirmwareCard::setPresentation(const InstalledPresentation& presentation) {
  if (presentation == presentation_) return;
  presentation_ = presentation;
  apply();
}

void InstalledFirmwareCard::apply() {
  const InstalledPresentation& presentation = presentation_;
  symbol_->setSymbol(presentation.systemImage);
  symbol_->setColor(toneColor(presentation.tone));
  headline_->setText(presentation.headline);
  detail_->setText(presentation.detail);
  detail_->setVisible(!presentation.detail.empty());
  // The name joins headline and detail with a full-width comma: headline A and detail B give
  // "A，B". With no detail it is the headline alone, matching the hidden detail label.
  setAccessibleName(presentation.detail.empty()
                        ? headline_->text()
                        : headline_->text() + QStringLiteral("，") + detail_->text());
}

}  // namespace orvane

#include "moc_InstalledFirmwareCard.cpp"
