#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <cmath>
#include <memory>
#include <variant>
#include <vector>

// The resource initialiser of the bundled drawings; the views library is
// static, so nothing would pull the compiled resource in otherwise.
static void initSymbolResources() { Q_INIT_RESOURCE(Symbols); }

namespace orvane::SymbolIcon {

namespace {

const QString kDirectory = QStringLiteral(":/orvane/symbols/");
const QString kFallback = QStringLiteral("fallback");

void ensureResources() {
  static const bool initialised = [] {
    initSymbolResources();
    return true;
  }();
  (void)initialised;
}

QString path(const QString& name) { return kDirectory + name + QStringLiteral(".svg"); }

// The renderer of a name, or of the fallback for a name without a drawing.
// Widgets draw on the GUI thread only, so the cache needs no lock.
QSvgRenderer& renderer(std::string_view name) {
  ensureResources();
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  QString key = qText(name);
  if (!QFile::exists(path(key))) key = kFallback;
  auto found = cache.find(key);
  if (found == cache.end()) {
    found = cache.insert(key, std::make_shared<QSvgRenderer>(path(key)));
  }
  return **found;
}

// Renders the drawing at `pixels` and turns it into one colour: ink keeps its
// coverage, white knockouts become transparent.
QImage tinted(std::string_view name, int pixels, const QColor& color) {
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer(name).render(&painter, QRectF(0, 0, pixels, pixels));
  }
  const QRgb ink = color.rgba();
  const int inkAlpha = qAlpha(ink);
  std::vector<int> coverage(static_cast<std::size_t>(pixels) * static_cast<std::size_t>(pixels));
  for (int y = 0; y < pixels; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < pixels; ++x) {
      // Premultiplied: a white knockout over ink has red == alpha.
      coverage[static_cast<std::size_t>(y * pixels + x)] = qMax(0, qAlpha(line[x]) - qRed(line[x]));
    }
  }
  // Strokes drawn for 24 pixels grow faint when small: below that, spread
  // each stroke by part of a pixel, the way small type is drawn heavier.
  const double spread = qBound(0.0, (20.0 - pixels) / 16.0, 0.45);
  auto at = [&](int x, int y) {
    return x < 0 || y < 0 || x >= pixels || y >= pixels
               ? 0
               : coverage[static_cast<std::size_t>(y * pixels + x)];
  };
  for (int y = 0; y < pixels; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < pixels; ++x) {
      int value = at(x, y);
      if (spread > 0) {
        const int neighbours =
            qMax(qMax(at(x - 1, y), at(x + 1, y)), qMax(at(x, y - 1), at(x, y + 1)));
        value = qMax(value, static_cast<int>(neighbours * spread));
      }
      line[x] = qPremultiply(qRgba(qRed(ink), qGreen(ink), qBlue(ink), value * inkAlpha / 255));
    }
  }
  return image;
}

// The colour of a tinted icon: fixed, or a colour of the design looked up in
// the application's palette as it is when the icon is drawn.
using IconColor = std::variant<QColor, ViewColor>;

class TintedIconEngine : public QIconEngine {
 public:
  TintedIconEngine(QString name, IconColor color)
      : name_(std::move(name)), color_(std::move(color)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    QColor color = std::holds_alternative<QColor>(color_)
                       ? std::get<QColor>(color_)
                       : qColor(std::get<ViewColor>(color_), QApplication::palette());
    if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
    SymbolIcon::paint(*painter, rect, name_.toStdString(), color);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap result(size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(&painter, QRect(QPoint(), size), mode, state);
    return result;
  }

  QIconEngine* clone() const override { return new TintedIconEngine(name_, color_); }

 private:
  QString name_;
  IconColor color_;
};

}  // namespace

bool has(std::string_view name) {
  ensureResources();
  return QFile::exists(path(qText(name)));
}

QStringList names() {
  ensureResources();
  QStringList result;
  for (const auto& file :
       QDir(kDirectory).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
    const QString name = file.chopped(4);
    if (name != kFallback) result << name;
  }
  result.sort();
  return result;
}

QPixmap pixmap(std::string_view name, double size, const QColor& color, double devicePixelRatio) {
  const int pixels = qMax(1, qRound(size * devicePixelRatio));
  const QString key = QStringLiteral("orvane.symbol:%1:%2:%3")
                          .arg(qText(name))
                          .arg(pixels)
                          .arg(color.rgba(), 8, 16, QLatin1Char('0'));
  QPixmap result;
  if (!QPixmapCache::find(key, &result)) {
    result = QPixmap::fromImage(tinted(name, pixels, color));
    QPixmapCache::insert(key, result);
  }
  result.setDevicePixelRatio(devicePixelRatio);
  return result;
}

void paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color) {
  const double side = qMin(rect.width(), rect.height());
  if (side <= 0) return;
  // Device pixels per point where the symbol lands: the device transform
  // carries the screen's ratio and any scaling, also when a widget is
  // rendered into an image of another ratio.
  const QTransform device = painter.deviceTransform();
  const double deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const double scale = qMax(qMax(1.0, deviceRatio), std::hypot(device.m11(), device.m12()));
  const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
  const QPixmap image = pixmap(name, side, color, scale);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
  painter.restore();
}

QIcon icon(std::string_view name, const QColor& color) {
  return QIcon(new TintedIconEngine(qText(name), color));
}

QIcon icon(std::string_view name, const ViewColor& color) {
  return QIcon(new TintedIconEngine(qText(name), color));
}

}  // namespace orvane::SymbolIcon
