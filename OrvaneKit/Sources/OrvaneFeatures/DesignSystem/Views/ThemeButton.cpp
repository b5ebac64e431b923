#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

namespace {

struct Metrics {
  int height;
  int padding;
  TextStyle text;
};

Metrics metrics(ThemeButton::Size size) {
  switch (size) {
    case ThemeButton::Size::small:
      return {22, 9, TextStyle::callout};
    case ThemeButton::Size::regular:
      return {26, 12, TextStyle::body};
    case ThemeButton::Size::large:
      return {32, 16, TextStyle::body};
  }
  return {26, 12, TextStyle::body};
}

constexpr double kSymbolSpacing = 5;

// A disabled button's title: the window's text colour faded once. (The
// disabled palette already fades the text; fading that again as a tertiary
// label left titles of about a tenth of the text's strength, unreadable on
// the dark palette's fills.)
QColor disabledTitle(const QWidget& button) {
  QColor text = button.palette().color(QPalette::Active, QPalette::WindowText);
  const bool dark = appearance(&button) == Appearance::dark;
  text.setAlphaF(text.alphaF() * (dark ? 0.5f : 0.42f));
  return text;
}

}  // namespace

ThemeButton::ThemeButton(std::string_view title, Style style, QWidget* parent)
    : KeyboardFocus(parent), style_(style) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setTitle(title);
}

void ThemeButton::setTitle(std::string_view title) {
  title_ = qText(title);
  // The QPushButton text stays empty: a "&" in a device's name must not
  // become a mnemonic. Assistive technologies read the accessible name.
  setAccessibleName(title_);
  if (elision_ != Qt::ElideNone) setToolTip(title_.toHtmlEscaped());
  updateGeometry();
  update();
}

void ThemeButton::setTitleElision(Qt::TextElideMode mode) {
  elision_ = mode;
  setSizePolicy(mode == Qt::ElideNone ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                QSizePolicy::Fixed);
  setToolTip(mode == Qt::ElideNone ? QString() : title_.toHtmlEscaped());
  updateGeometry();
  update();
}

void ThemeButton::setStyle(Style style) {
  style_ = style;
  update();
}

void ThemeButton::setControlSize(Size size) {
  size_ = size;
  updateGeometry();
  update();
}

void ThemeButton::setSymbol(std::optional<std::string> symbol, bool trailing) {
  symbol_ = std::move(symbol);
  trailing_ = trailing;
  updateGeometry();
  update();
}

QFont ThemeButton::titleFont() const {
  return orvane::font(metrics(size_).text, style_ == Style::link ? QFont::Normal : QFont::Medium);
}

double ThemeButton::symbolSize() const { return pixelSize(metrics(size_).text) * 1.05; }

bool ThemeButton::drawsFocusRing() const { return showsFocusRing() || (isDefault() && hasFocus()); }

QSize ThemeButton::sizeHint() const {
  const auto measure = metrics(size_);
  double width = QFontMetricsF(titleFont()).horizontalAdvance(title_);
  if (symbol_) width += symbolSize() + (title_.isEmpty() ? 0 : kSymbolSpacing);
  const int padding = style_ == Style::link ? 2 : measure.padding;
  return {qCeil(width) + 2 * padding, measure.height};
}

QSize ThemeButton::minimumSizeHint() const {
  const QSize full = sizeHint();
  if (elision_ == Qt::ElideNone || title_.size() < 3) return full;
  // At least a character at each end around the ellipsis.
  const QFontMetricsF metrics(titleFont());
  const double least = metrics.horizontalAdvance(title_.left(1) + QChar(0x2026) + title_.right(1));
  const double title = metrics.horizontalAdvance(title_);
  return {full.width() - qCeil(title) + qCeil(least), full.height()};
}

void ThemeButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance look = appearance(this);
  const bool dark = look == Appearance::dark;
  const bool enabled = isEnabled();
  // A checked toggle stays pressed while it is on.
  const bool pressed = isDown() || isChecked();
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.0);
  const double radius = qMin(7.0, frame.height() / 2);

  QColor titleColor;
  switch (style_) {
    case Style::prominent:
    case Style::destructive: {
      // White titles need a deep fill: the dark appearance's lighter red
      // is for text, so a destructive button keeps the light one.
      QColor fill =
          style_ == Style::prominent ? qColor(Theme::brand, look) : qColor(Theme::danger.light);
      if (!enabled) fill = qColor(Theme::neutralFill, look);
      if (pressed) fill = fill.darker(115);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 0, dark ? 60 : 30));
      painter.drawRoundedRect(frame.translated(0, 0.5), radius, radius);
      painter.setBrush(fill);
      painter.drawRoundedRect(frame, radius, radius);
      titleColor = enabled ? QColor(Qt::white) : disabledTitle(*this);
      break;
    }
    case Style::bordered: {
      // A toggle that is on wears the accent: tinted, outlined and titled
      // in it, so that on and off never look alike.
      const bool on = isCheckable() && isChecked() && enabled;
      QColor fill = dark ? qColor(0x4A4643) : qColor(0xFFFFFF);
      if (on) fill = qColor(Theme::accentSoft, look);
      if (isDown()) fill = dark ? fill.lighter(118) : on ? fill.darker(106) : qColor(0xEDEAE8);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 0, dark ? 70 : 22));
      painter.drawRoundedRect(frame.translated(0, 0.5), radius, radius);
      painter.setBrush(fill);
      QPen edge(dark ? QColor(255, 255, 255, 22) : qColor(Theme::border, look), 0.5);
      if (on) edge = QPen(qColor(Theme::accent, look, 0.7), 1);
      painter.setPen(edge);
      painter.drawRoundedRect(frame, radius, radius);
      titleColor = !enabled ? disabledTitle(*this)
                   : on     ? qColor(Theme::accent, look)
                            : qColor(ViewColor::primary(), this);
      break;
    }
    case Style::link:
      titleColor = enabled ? qColor(Theme::accent, look) : disabledTitle(*this);
      if (pressed) titleColor = titleColor.darker(120);
      break;
  }
  if (drawsFocusRing()) {
    // A button fills its bounds, so its ring lies along its inner edge (on
    // whole pixels: a band smeared over three was faint), and on a filled
    // button a band in the page's colour parts the ring from the fill, in
    // which an accent ring would vanish.
    const QRectF edge = QRectF(rect()).adjusted(0, 0, 0, -1);  // above the shadow
    const double band = kFocusRingWidth / 2;
    painter.setBrush(Qt::NoBrush);
    if (style_ == Style::prominent || style_ == Style::destructive) {
      const double gap = kFocusRingWidth + band;
      painter.setPen(QPen(qColor(Theme::background, look), kFocusRingWidth));
      painter.drawRoundedRect(edge.adjusted(gap, gap, -gap, -gap), radius - gap, radius - gap);
    }
    painter.setPen(focusRingPen());
    painter.drawRoundedRect(edge.adjusted(band, band, -band, -band), radius - band, radius - band);
  }

  const QFont font = titleFont();
  const QFontMetricsF fontMetrics(font);
  const double side = symbolSize();
  QString shown = title_;
  if (elision_ != Qt::ElideNone) {
    const double room = width() - (sizeHint().width() - fontMetrics.horizontalAdvance(title_));
    if (fontMetrics.horizontalAdvance(title_) > room) {
      shown = fontMetrics.elidedText(title_, elision_, room);
    }
  }
  const double textWidth = fontMetrics.horizontalAdvance(shown);
  const double content = textWidth + (symbol_ ? side + (title_.isEmpty() ? 0 : kSymbolSpacing) : 0);
  double x = (width() - content) / 2;
  const double middle = frame.center().y();
  auto drawSymbol = [&] {
    SymbolIcon::paint(painter, QRectF(x, middle - side / 2, side, side), *symbol_, titleColor);
    x += side + kSymbolSpacing;
  };
  if (symbol_ && !trailing_) drawSymbol();
  painter.setFont(font);
  painter.setPen(titleColor);
  painter.drawText(QRectF(x, frame.top(), textWidth + 1, frame.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, shown);
  x += textWidth + kSymbolSpacing;
  if (symbol_ && trailing_) drawSymbol();
}

}  // namespace orvane

#include "moc_ThemeButton.cpp"
