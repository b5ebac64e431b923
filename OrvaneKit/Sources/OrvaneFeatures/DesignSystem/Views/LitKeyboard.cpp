/*
 * Paints a keyboard preview in three layers: a plate, a blurred glow of every key in its lit
 * colour, then the keycaps with their legends. LitKeyboardModel::fit places and scales the layout
 * into the widget. The glow is rendered at device-pixel resolution and blurred by three horizontal
 * and vertical box passes. It is then cached until the widget size or pixel ratio changes, or
 * until a setter clears it for a new layout or lighting. A new layout also calls updateGeometry,
 * because both size hints derive from the layout.
 */
#include "OrvaneFeatures/DesignSystem/Views/LitKeyboard.hpp"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

namespace {

constexpr std::uint32_t kPlate = 0x121110;
constexpr std::uint32_t kKeyBody = 0x1E1C1B;
constexpr std::uint32_t kKeyFace = 0x3A3634;
constexpr std::uint32_t kUnlitLegend = 0x7B7571;
// Each key is drawn as its slot minus this gap, in both width and height.
constexpr double kKeyGap = 3;    // between neighbouring keycaps
constexpr double kGlowBlur = 5;  // in layout points

// The components go to fromRgbF, which expects values from 0 to 1.
QColor fromRgb(const LitKeyboardModel::Rgb& rgb) {
  return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green),
                          static_cast<float>(rgb.blue));
}

// One box-blur pass along rows (horizontal) or columns over premultiplied
// ARGB; three passes approximate a Gaussian.
void boxBlurPass(QImage& image, int radius, bool horizontal) {
  if (radius < 1) return;
  const int width = image.width();
  const int height = image.height();
  const int lines = horizontal ? height : width;
  const int length = horizontal ? width : height;
  const int window = 2 * radius + 1;
  // The line is copied first because the loop overwrites pixels that later sums still need.
  std::vector<QRgb> source(static_cast<std::size_t>(length));
  for (int line = 0; line < lines; ++line) {
    auto pixel = [&](int at) -> QRgb& {
      return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line))[at]
                        : reinterpret_cast<QRgb*>(image.scanLine(at))[line];
    };
    for (int at = 0; at < length; ++at) source[static_cast<std::size_t>(at)] = pixel(at);
    int sums[4] = {0, 0, 0, 0};
    auto add = [&](int at, int sign) {
      // Samples outside the line add nothing, but the divisor stays `window`. With radius 2 the
      // first pixel averages 3 samples over 5, so edges fade toward transparent. Premultiplied
      // channels all scale alike.
      if (at < 0 || at >= length) return;
      const QRgb value = source[static_cast<std::size_t>(at)];
      sums[0] += sign * qAlpha(value);
      sums[1] += sign * qRed(value);
      sums[2] += sign * qGreen(value);
      sums[3] += sign * qBlue(value);
    };
    // This primes the window so it is centred on pixel 0.
    for (int at = -radius; at <= radius; ++at) add(at, 1);
    for (int at = 0; at < length; ++at) {
      pixel(at) = qRgba(sums[1] / window, sums[2] / window, sums[3] / window, sums[0] / window);
      // The window slides by one: the sample leaving on the left is dropped and the one entering
      // on the right is added.
      add(at - radius, -1);
      add(at + radius + 1, 1);
    }
  }
}

void gaussianBlur(QImage& image, double sigma) {
  // Three boxes of width w give a variance of 3 (w² − 1) / 12.
  const int box = static_cast<int>(std::lround(std::sqrt(4 * sigma * sigma + 1)));
  const int radius = qMax(0, (box - 1) / 2);
  for (int pass = 0; pass < 3; ++pass) {
    boxBlurPass(image, radius, true);
    boxBlurPass(image, radius, false);
  }
}

}  // namespace

LitKeyboard::LitKeyboard(KeyboardLayout layout, Lighting lighting, QWidget* parent)
    : QWidget(parent), layout_(std::move(layout)), lighting_(std::move(lighting)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(QString::fromUtf8(LitKeyboardModel::kAccessibilityLabel));
}

void LitKeyboard::setKeyboardLayout(const KeyboardLayout& layout) {
  // An equal layout keeps the cache and the geometry.
  if (layout == layout_) return;
  layout_ = layout;
  glowCache_ = QImage();
  updateGeometry();
  update();
}

void LitKeyboard::setLighting(const Lighting& lighting) {
  if (lighting == lighting_) return;
  lighting_ = lighting;
  glowCache_ = QImage();
  update();
}

// The layout plus a margin on each side, rounded up.
QSize LitKeyboard::sizeHint() const {
  const double width = layout_.width() + 2 * LitKeyboardModel::kMargin;
  const double height = layout_.height() + 2 * LitKeyboardModel::kMargin;
  return {qCeil(width), qCeil(height)};
}

int LitKeyboard::heightForWidth(int width) const {
  const double plateWidth = layout_.width() + 2 * LitKeyboardModel::kMargin;
  const double plateHeight = layout_.height() + 2 * LitKeyboardModel::kMargin;
  // This keeps the plate's aspect. A plate of 400 × 150 at width 800 gives a height of 300.
  return qCeil(width * plateHeight / plateWidth);
}

QImage LitKeyboard::glow(const LitKeyboardModel::Fit& fit, double ratio) {
  // The cache is checked only against size and ratio, because the setters clear it when the layout
  // or lighting changes.
  if (!glowCache_.isNull() && glowCacheSize_ == size() && glowCacheRatio_ == ratio)
    return glowCache_;
  // Rendering in device pixels keeps the glow sharp at high DPI. paintEvent maps the image back
  // onto the widget rect.
  QImage image(qCeil(width() * ratio), qCeil(height() * ratio),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same transform order as paintEvent (ratio, fit offset, fit scale, margin) keeps the glow
    // under its keys.
    painter.scale(ratio, ratio);
    painter.translate(fit.offsetX, fit.offsetY);
    painter.scale(fit.scale, fit.scale);
    painter.translate(LitKeyboardModel::kMargin, LitKeyboardModel::kMargin);
    painter.setPen(Qt::NoPen);
    for (const auto& key : layout_.keys()) {
      // The knob key gets no glow or keycap, because paintEvent draws it as circles.
      if (LitKeyboardModel::isKnobKey(key)) continue;
      painter.setBrush(
          fromRgb(LitKeyboardModel::litColor(lighting_, key, layout_.width(), layout_.height())));
      painter.drawRoundedRect(QRectF(key.x, key.y, key.width - kKeyGap, key.height - kKeyGap), 5,
                              5);
    }
  }
  // Sigma is in image pixels: 5 × a fit scale of 2 × ratio 1 gives 10.
  gaussianBlur(image, kGlowBlur * fit.scale * ratio);
  glowCache_ = image;
  glowCacheSize_ = size();
  glowCacheRatio_ = ratio;
  return glowCache_;
}

void LitKeyboard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const auto fit = LitKeyboardModel::fit(layout_.width(), layout_.height(), width(), height());
  // A fit without a positive scale leaves the widget blank.
  if (fit.scale <= 0) return;

  painter.save();
  painter.translate(fit.offsetX, fit.offsetY);
  painter.scale(fit.scale, fit.scale);
  painter.setPen(Qt::NoPen);
  painter.setBrush(qColor(kPlate));
  painter.drawRoundedRect(QRectF(0, 0, fit.plateWidth, fit.plateHeight), 14, 14);
  painter.restore();

  // With no opacity there is no glow, and the legends take the unlit colour.
  const auto opacity = LitKeyboardModel::glowOpacity(lighting_.brightness);
  if (opacity) {
    const double ratio = devicePixelRatioF();
    const QImage blurred = glow(fit, ratio);
    painter.save();
    painter.setOpacity(*opacity);
    painter.drawImage(QRectF(0, 0, width(), height()), blurred);
    painter.restore();
  }

  // The painter is not restored after this. Everything below is drawn in layout units inside the
  // margin.
  painter.translate(fit.offsetX, fit.offsetY);
  painter.scale(fit.scale, fit.scale);
  painter.translate(LitKeyboardModel::kMargin, LitKeyboardModel::kMargin);
  painter.setPen(Qt::NoPen);

  if (const auto knob = LitKeyboardModel::knobCenter(layout_.keys())) {
    painter.setBrush(qColor(kKeyBody));
    // The knob's body is 30 across. Its 25-wide face sits 1 unit higher, matching the keycaps'
    // raised faces.
    painter.drawEllipse(QRectF(knob->x - 15, knob->y - 15, 30, 30));
    painter.setBrush(qColor(kKeyFace));
    painter.drawEllipse(QRectF(knob->x - 12.5, knob->y - 13.5, 25, 25));
  }

  QFont legendFont = systemFont(7, QFont::Medium);
  legendFont.setHintingPreference(QFont::PreferNoHinting);
  for (const auto& key : layout_.keys()) {
    if (LitKeyboardModel::isKnobKey(key)) continue;
    const QRectF body(key.x, key.y, key.width - kKeyGap, key.height - kKeyGap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(kKeyBody));
    painter.drawRoundedRect(body, 5, 5);
    painter.setBrush(qColor(kKeyFace));
    // The face is inset 2.5 at each side, 1.5 at the top and 5 at the bottom, leaving a thicker
    // lower edge of body.
    painter.drawRoundedRect(
        QRectF(body.left() + 2.5, body.top() + 1.5, body.width() - 5, body.height() - 6.5), 4, 4);

    const auto legend = LitKeyboardModel::legend(key);
    if (!legend) continue;
    // The pixel size truncates the legend's fractional fontSize.
    legendFont.setPixelSize(static_cast<int>(legend->fontSize));
    painter.setFont(legendFont);
    painter.setPen(opacity ? fromRgb(LitKeyboardModel::litColor(lighting_, key, layout_.width(),
                                                                layout_.height()))
                           : qColor(kUnlitLegend));
    const QPointF centre(body.center().x(), body.center().y() - 1.5);
    // A 200 × 40 box centred on the raised point, with no clipping, keeps a legend of any length
    // centred on its key.
    painter.drawText(QRectF(centre.x() - 100, centre.y() - 20, 200, 40),
                     Qt::AlignCenter | Qt::TextDontClip, QString::fromStdString(legend->text));
  }
}

}  // namespace orvane

#include "moc_LitKeyboard.cpp"
