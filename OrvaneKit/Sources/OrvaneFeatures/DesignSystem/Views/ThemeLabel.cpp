#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QTextBoundaryFinder>

#include <vector>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {
namespace {

// Runs of more characters than this without a place to break a line are
// given one between every two of them.
constexpr int kLongWord = 16;

// `text` with a zero-width space between the characters of every word longer
// than kLongWord, which a line may then be broken at; shorter words and the
// places the text could already be broken at are left as they are.
QString breakingLongWords(const QString& text) {
  constexpr QChar kBreak(0x200B);
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
  QString result;
  result.reserve(text.size());
  qsizetype start = 0;
  while (start < text.size()) {
    lines.setPosition(start);
    qsizetype end = lines.toNextBoundary();
    if (end < 0) end = text.size();
    std::vector<qsizetype> inner;
    characters.setPosition(start);
    for (qsizetype at = characters.toNextBoundary(); at > 0 && at < end;
         at = characters.toNextBoundary()) {
      inner.push_back(at);
    }
    if (static_cast<int>(inner.size()) < kLongWord) {
      result += QStringView(text).mid(start, end - start);
    } else {
      qsizetype from = start;
      for (const qsizetype at : inner) {
        result += QStringView(text).mid(from, at - from);
        result += kBreak;
        from = at;
      }
      result += QStringView(text).mid(from, end - from);
    }
    start = end;
  }
  return result;
}

}  // namespace

ThemeLabel::ThemeLabel(QWidget* parent)
    : ThemeLabel(QString(), TextStyle::body, ViewColor::primary(), parent) {}

ThemeLabel::ThemeLabel(const QString& text, TextStyle style, ViewColor color, QWidget* parent)
    : QLabel(parent), color_(color) {
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  // Wrapped or not, a text starts at its top-left corner when it is given
  // more room than it needs (the platform label centres it vertically).
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFont(orvane::font(style));
  QLabel::setText(text);
  applyColor();
}

void ThemeLabel::setText(std::string_view text) {
  const QString given = qText(text);
  if (!breaksLongWords_) {
    QLabel::setText(given);
    return;
  }
  QLabel::setText(breakingLongWords(given));
  setAccessibleName(given);
}

void ThemeLabel::setBreaksLongWords(bool breaks) { breaksLongWords_ = breaks; }

void ThemeLabel::setTextStyle(TextStyle style, QFont::Weight weight) {
  setFont(orvane::font(style, weight));
}

void ThemeLabel::setTextStyle(TextStyle style) { setFont(orvane::font(style)); }

void ThemeLabel::setColor(const ViewColor& color) {
  if (color == color_) return;
  color_ = color;
  applyColor();
}

void ThemeLabel::setSelectable(bool selectable) {
  setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
  setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void ThemeLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ParentChange:
      applyColor();
      break;
    default:
      break;
  }
}

void ThemeLabel::applyColor() {
  // Resolved against what the label inherits: its own text colour is the
  // result, so reading it back would fade a secondary colour twice. Only the
  // text roles are set, so the window colour keeps following the parent.
  const QPalette inherited =
      parentWidget() ? parentWidget()->palette() : QGuiApplication::palette();
  const QColor resolved = qColor(color_, inherited);
  if (palette().color(QPalette::WindowText) == resolved) return;
  QPalette own = palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    own.setColor(group, QPalette::WindowText, resolved);
    own.setColor(group, QPalette::Text, resolved);
  }
  setPalette(own);
}

}  // namespace orvane

#include "moc_ThemeLabel.cpp"
