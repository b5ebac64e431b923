#include "ViewTestSupport.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane::viewtest {

QList<QWidget*> findAll(QWidget* root, const QString& name) {
  QList<QWidget*> found;
  if (!root) return found;
  if (root->objectName() == name) found << root;
  found << root->findChildren<QWidget*>(name);
  return found;
}

QWidget* findByAccessibleName(QWidget* root, const QString& name) {
  QList<QWidget*> found;
  if (root->accessibleName() == name) found << root;
  for (auto* child : root->findChildren<QWidget*>()) {
    if (child->accessibleName() == name) found << child;
  }
  if (found.size() != 1) {
    ADD_FAILURE() << found.size() << " widgets announced as \"" << name.toStdString() << "\"";
    return nullptr;
  }
  return found.front();
}

QStringList objectNames(QWidget* root) {
  QStringList names;
  for (auto* child : root->findChildren<QWidget*>()) {
    if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_"))) {
      names << child->objectName();
    }
  }
  names.sort();
  return names;
}

void click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  clickAt(widget, widget->rect().center());
}

void clickAt(QWidget* widget, QPoint position) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, position);
  QApplication::processEvents();
}

void typeText(QWidget* widget, const QString& text) {
  ASSERT_NE(widget, nullptr);
  // Key events that carry their text, one per character: QTest's own
  // typing knows Latin-1 only, and Chinese arrives as text anyway.
  for (const auto& character : text) {
    const QString one(character);
    const int key = character.unicode() < 0x80 ? QKeySequence(one)[0].key() : Qt::Key_unknown;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, one);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, one);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
  QApplication::processEvents();
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  ASSERT_NE(widget, nullptr);
  QTest::keyClick(widget, key, modifiers);
  QApplication::processEvents();
}

Stage::Stage(int width, int margin, int spacing) : stack_(new QVBoxLayout(this)), width_(width) {
  stack_->setContentsMargins(margin, margin, margin, margin);
  stack_->setSpacing(spacing);
  stack_->setSizeConstraint(QLayout::SetNoConstraint);
  setAppearance(Appearance::light);
}

void Stage::addView(QWidget* view) {
  // Views stack at the top; what height is left over stays below them.
  if (stack_->count() > 0) delete stack_->takeAt(stack_->count() - 1);
  stack_->addWidget(view);
  stack_->addStretch(1);
}

void Stage::setAppearance(Appearance appearance) {
  setPalette(themePalette(appearance));
  QApplication::processEvents();
}

void Stage::layOut() {
  if (!isVisible()) show();
  stack_->activate();
  const int height = stack_->hasHeightForWidth() ? stack_->totalHeightForWidth(width_)
                                                 : stack_->totalSizeHint().height();
  resize(width_, std::max(height, stack_->totalMinimumSize().height()));
  stack_->activate();
  QApplication::processEvents();
}

void Stage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), qColor(Theme::background, appearance(this)));
}

QImage render(QWidget* window, Appearance look, double scale) {
  if (auto* stage = dynamic_cast<Stage*>(window)) {
    stage->setAppearance(look);
    stage->layOut();
  } else {
    window->setPalette(themePalette(look));
    if (!window->isVisible()) window->show();
    QApplication::processEvents();
  }
  QImage image((QSizeF(window->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(qColor(Theme::background, look));
  window->render(&image);
  return image;
}

QStringList writeScreenshots(QWidget* window, const QString& name) {
  const QString directory = QStringLiteral(ORVANE_SCREENSHOT_DIR);
  QDir().mkpath(directory);
  QStringList paths;
  for (const auto look : {Appearance::dark, Appearance::light}) {
    const QImage image = render(window, look, 2.0);
    const QString path =
        directory + QLatin1Char('/') + name +
        (look == Appearance::light ? QLatin1String("-light.png") : QLatin1String("-dark.png"));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    paths << path;
  }
  return paths;
}

QColor pixel(const QImage& image, double x, double y, double scale) {
  return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace orvane::viewtest
