/*
 * Builds and lays out the key tester's keyboard picture. The constructor makes one KeyCapView
 * child per layout key and indexes it by key id. placeKeys positions every cap from the model's
 * scale and frames, and resizeEvent reruns it so the caps follow the widget's size. setUsages
 * changes only each cap's state, never its place.
 */
#include "OrvaneFeatures/KeyTest/Views/KeyboardCanvas.hpp"

#include <cmath>

#include <QResizeEvent>

#include "OrvaneFeatures/KeyTest/KeyboardCanvasModel.hpp"
#include "OrvaneFeatures/KeyTest/Views/KeyCapView.hpp"

namespace orvane {
namespace {

constexpr int kPreferredWidth = 860;

}  // namespace

KeyboardCanvas::KeyboardCanvas(KeyboardLayout layout, const std::unordered_set<HIDUsage>& pressed,
                               const std::unordered_set<HIDUsage>& tested, QWidget* parent)
    : QWidget(parent), layout_(std::move(layout)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Lets a parent layout take the canvas height from heightForWidth.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // In layout order, so that later keys lie above earlier ones.
  for (const auto& key : layout_.keys()) {
    auto* cap = new KeyCapView(key, KeyboardCanvasModel::state(key, pressed, tested), 1.0, this);
    // If two keys share an id, the map keeps only the later cap.
    caps_[key.id] = cap;
  }
  placeKeys();
}

void KeyboardCanvas::setUsages(const std::unordered_set<HIDUsage>& pressed,
                               const std::unordered_set<HIDUsage>& tested) {
  // While hidden, state changes apply at once without fading.
  const bool animated = isVisible();
  for (const auto& key : layout_.keys()) {
    caps_.at(key.id)->setKeyState(KeyboardCanvasModel::state(key, pressed, tested), animated);
  }
}

double KeyboardCanvas::scale() const {
  return KeyboardCanvasModel::scale(layout_, width(), height());
}

KeyCapView* KeyboardCanvas::keyCap(std::int64_t id) const {
  auto found = caps_.find(id);
  return found == caps_.end() ? nullptr : found->second;
}

QSize KeyboardCanvas::sizeHint() const {
  return {kPreferredWidth, heightForWidth(kPreferredWidth)};
}

QSize KeyboardCanvas::minimumSizeHint() const { return {120, heightForWidth(120)}; }

int KeyboardCanvas::heightForWidth(int width) const {
  // Guards the division below; a layout without width asks for no height.
  if (layout_.width() <= 0) return 0;
  // Keeps the layout's proportions: a 20-by-6 layout at width 860 gives 258.
  return static_cast<int>(std::ceil(width * layout_.height() / layout_.width()));
}

void KeyboardCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeKeys();
}

void KeyboardCanvas::placeKeys() {
  const double s = scale();
  for (const auto& key : layout_.keys()) {
    const auto frame = KeyboardCanvasModel::frame(key, s);
    caps_.at(key.id)->place(s, QRectF(frame.x, frame.y, frame.width, frame.height));
  }
}

}  // namespace orvane

#include "moc_KeyboardCanvas.cpp"
