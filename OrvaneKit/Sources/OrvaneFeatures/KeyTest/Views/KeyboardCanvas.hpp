#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include <QWidget>

#include "OrvaneCore/Domain/HIDUsage.hpp"
#include "OrvaneCore/Layouts/KeyboardLayout.hpp"

namespace orvane {

class KeyCapView;

// The key tester's picture of a keyboard: one KeyCapView per key of the
// layout, scaled as a whole to fit the canvas and drawn from its top-left
// corner (spare room stays at the right or the bottom), each key in the
// state its usage has in the two sets. Its height follows its width in the
// layout's proportions, and its preferred width is 860 points at most.
class KeyboardCanvas : public QWidget {
  Q_OBJECT

 public:
  KeyboardCanvas(KeyboardLayout layout, const std::unordered_set<HIDUsage>& pressed,
                 const std::unordered_set<HIDUsage>& tested, QWidget* parent = nullptr);

  // Brings every key's state up to date; the change fades while the canvas
  // is on screen.
  void setUsages(const std::unordered_set<HIDUsage>& pressed,
                 const std::unordered_set<HIDUsage>& tested);

  const KeyboardLayout& keyboardLayout() const { return layout_; }
  // Points on screen per layout point at the current size.
  double scale() const;
  // The cap of the key with this identifier, or null.
  KeyCapView* keyCap(std::int64_t id) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeKeys();

  KeyboardLayout layout_;
  std::unordered_map<std::int64_t, KeyCapView*> caps_;
};

}  // namespace orvane
