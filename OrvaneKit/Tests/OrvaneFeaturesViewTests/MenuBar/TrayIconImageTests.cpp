#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/MenuBar/Views/MenuBarLabel.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"

// The tray icon as a tray draws it: the label's icon laid into a square of
// each size trays use, on a light and on a dark panel, which the desktop
// chooses and the application's palette knows nothing of.

namespace orvane::trayiconimagetest {
namespace {

using F = MenuBarFeature;

constexpr int kSides[] = {16, 22, 24, 32, 48};

struct Panel {
  const char* name;
  QColor color;
};
const Panel kPanels[] = {{"light", QColor(0xF6, 0xF5, 0xF4)}, {"dark", QColor(0x2B, 0x2B, 0x2B)}};

struct Shown {
  const char* name;
  F::Label label;
};
const Shown kLabels[] = {
    {"no keyboard", {false, std::nullopt, "未连接"}},
    {"wired", {true, std::nullopt, "有线"}},
    {"85%", {true, "85%", "85%"}},
    {"7%", {true, "7%", "7%"}},
    {"100%", {true, "100%", "100%"}},
};

// Relative luminance, as contrast ratios are defined on it.
double luminance(const QColor& color) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
         0.0722 * linear(color.blueF());
}
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The icon in the square a tray gives it, over the panel.
QImage onPanel(const QIcon& icon, int side, const QColor& panel) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(panel);
  QPainter painter(&image);
  icon.paint(&painter, QRect(0, 0, side, side));
  return image;
}

// What the eye finds of the icon at a glance: the share of the square that
// stands at least 3:1 from the panel, and the share of the square that the
// box around those pixels covers (a drawing shrunk into a corner of its
// square covers little).
struct Standing {
  double ink = 0;
  double extent = 0;
};
Standing standingOut(const QImage& image, const QColor& panel) {
  const double ground = luminance(panel);
  int count = 0;
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (contrast(luminance(image.pixelColor(x, y)), ground) < 3.0) continue;
      ++count;
      box |= QRect(x, y, 1, 1);
    }
  }
  const double area = image.width() * image.height();
  return {count / area, box.width() * box.height() / area};
}

// The contrast between the light and the dark tenth of the square's middle,
// where the keycap lies: whether the keycap is told from what it lies on.
double innerContrast(const QImage& image) {
  std::vector<double> values;
  const int from = image.width() / 5;
  const int to = image.width() - from;
  for (int y = from; y < to; ++y) {
    for (int x = from; x < to; ++x) values.push_back(luminance(image.pixelColor(x, y)));
  }
  std::sort(values.begin(), values.end());
  return contrast(values[values.size() * 9 / 10], values[values.size() / 10]);
}

class TrayIconImage : public ::testing::Test {
 protected:
  QIcon iconOf(const F::Label& label) {
    F::State state;
    state.label = label;
    store = std::make_unique<Store<F>>(std::move(state),
                                       F(std::make_shared<const Dependencies>(dependencies)),
                                       StoreOptions{.postToMain = qtMainThreadPost()});
    shown = std::make_unique<MenuBarLabel>(store->view());
    return shown->icon();
  }

  Dependencies dependencies;
  std::unique_ptr<Store<F>> store;
  std::unique_ptr<MenuBarLabel> shown;
};

TEST_F(TrayIconImage, StandsOutOfLightAndDarkPanelsAtEveryTraySize) {
  // One sheet per panel, a row per size and a column per label, for a
  // reviewer (also four times enlarged, pixel for pixel).
  constexpr int kCell = 56;
  std::vector<QImage> sheets;
  for (const Panel& panel : kPanels) {
    QImage sheet(kCell * static_cast<int>(std::size(kLabels)), kCell * std::size(kSides),
                 QImage::Format_ARGB32);
    sheet.fill(panel.color);
    sheets.push_back(sheet);
  }
  for (std::size_t column = 0; column < std::size(kLabels); ++column) {
    const Shown& item = kLabels[column];
    const QIcon icon = iconOf(item.label);
    for (std::size_t row = 0; row < std::size(kSides); ++row) {
      const int side = kSides[row];
      for (std::size_t index = 0; index < std::size(kPanels); ++index) {
        const Panel& panel = kPanels[index];
        SCOPED_TRACE(std::string(item.name) + " at " + std::to_string(side) + " px on a " +
                     panel.name + " panel");
        const QImage image = onPanel(icon, side, panel.color);
        const Standing standing = standingOut(image, panel.color);
        EXPECT_GE(standing.ink, 0.3);
        EXPECT_GE(standing.extent, 0.55);
        EXPECT_GE(innerContrast(image), 3.0);
        QPainter(&sheets[index])
            .drawImage(static_cast<int>(column) * kCell + (kCell - side) / 2,
                       static_cast<int>(row) * kCell + (kCell - side) / 2, image);
      }
    }
  }
  QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
  for (std::size_t index = 0; index < std::size(kPanels); ++index) {
    const QString name = QStringLiteral(ORVANE_SCREENSHOT_DIR "/tray-icon-") +
                         QString::fromLatin1(kPanels[index].name);
    EXPECT_TRUE(sheets[index].save(name + QStringLiteral(".png")));
    EXPECT_TRUE(sheets[index]
                    .scaled(sheets[index].size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(name + QStringLiteral("-4x.png")));
  }
}

TEST_F(TrayIconImage, TellsTheLevelAndTheConnectionApartAtEveryTraySize) {
  for (const int side : kSides) {
    SCOPED_TRACE(side);
    const auto at = [&](const F::Label& label) {
      return onPanel(iconOf(label), side, kPanels[0].color);
    };
    const QImage none = at(kLabels[0].label);
    const QImage wired = at(kLabels[1].label);
    const QImage high = at(kLabels[2].label);
    const QImage low = at(kLabels[3].label);
    EXPECT_NE(none, wired);
    EXPECT_NE(wired, high);
    EXPECT_NE(high, low);
  }
}

}  // namespace
}  // namespace orvane::trayiconimagetest
