/*
 * Orders Tab stops within an area by its layouts. addInLayoutOrder flattens nested layouts, with
 * grids sorted by cell. addStops walks that list, appends children outside any layout, and
 * recurses into children that don't take Tab. orderTabStopsAsLaidOut chains the stops after the
 * last outside stop before the area. TabOrderKeeper, a child of the area, reruns that ordering
 * from a zero-delay timer after a show or layout request.
 */
#include "OrvaneFeatures/DesignSystem/Views/TabOrder.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace orvane {
namespace {

// The widgets `layout` holds, nested layouts included, in the order it
// shows them.
void addInLayoutOrder(QLayout& layout, std::vector<QWidget*>& widgets) {
  std::vector<QLayoutItem*> items;
  for (int index = 0; index < layout.count(); ++index) items.push_back(layout.itemAt(index));
  if (auto* grid = qobject_cast<QGridLayout*>(&layout)) {
    const auto cell = [grid](QLayoutItem* item) {
      int row = 0, column = 0, rows = 0, columns = 0;
      grid->getItemPosition(grid->indexOf(item), &row, &column, &rows, &columns);
      return std::tuple(row, column);
    };
    // Tuples compare row first, so cell (0,2) precedes (1,0). stable_sort keeps the layout's own
    // order for items with equal cells.
    std::stable_sort(items.begin(), items.end(),
                     [&](QLayoutItem* a, QLayoutItem* b) { return cell(a) < cell(b); });
  }
  for (QLayoutItem* item : items) {
    if (QWidget* widget = item->widget()) {
      widgets.push_back(widget);
    } else if (QLayout* nested = item->layout()) {
      addInLayoutOrder(*nested, widgets);
    }
  }
}

bool takesTab(const QWidget& widget) { return (widget.focusPolicy() & Qt::TabFocus) != 0; }

void addStops(const QWidget& container, std::vector<QWidget*>& stops) {
  std::vector<QWidget*> children;
  if (container.layout() != nullptr) addInLayoutOrder(*container.layout(), children);
  // Child widgets that no layout holds come after the laid-out ones; the find skips those already
  // listed.
  for (QObject* object : container.children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child != nullptr && !child->isWindow() &&
        std::find(children.begin(), children.end(), child) == children.end()) {
      children.push_back(child);
    }
  }
  for (QWidget* child : children) {
    if (child->parentWidget() != &container) continue;  // a layout's item of another widget
    if (takesTab(*child)) {
      stops.push_back(child);
    } else {
      // A widget without Tab focus is not a stop itself, but its children may be.
      addStops(*child, stops);
    }
  }
}

class TabOrderKeeper final : public QObject {
 public:
  explicit TabOrderKeeper(QWidget& area) : QObject(&area), area_(area) {
    area.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // pending_ lets only one timer be queued, however many shows and layout requests arrive before
    // it fires.
    if (watched == &area_ && (type == QEvent::LayoutRequest || type == QEvent::Show) && !pending_) {
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        orderTabStopsAsLaidOut(area_);
      });
    }
    return false;
  }

 private:
  QWidget& area_;
  bool pending_ = false;
};

}  // namespace

void keepTabStopsAsLaidOut(QWidget& area) { new TabOrderKeeper(area); }

void orderTabStopsAsLaidOut(QWidget& area) {
  std::vector<QWidget*> stops;
  addStops(area, stops);
  if (stops.empty()) return;
  // The last stop before `area` in its window's chain, which the first of
  // `area` follows; none when `area` comes first.
  QWidget* previous = nullptr;
  // The walk ends at the window. If it finds no outside stop, previous stays null and the first
  // stop keeps its place in the chain.
  for (QWidget* before = area.previousInFocusChain(); before != nullptr && !before->isWindow();
       before = before->previousInFocusChain()) {
    // Widgets inside `area` are skipped, since they are the ones being reordered.
    if (!area.isAncestorOf(before) && takesTab(*before)) {
      previous = before;
      break;
    }
  }
  for (QWidget* stop : stops) {
    // Each stop is placed right after the one before, so the chain follows the vector's order.
    if (previous != nullptr) QWidget::setTabOrder(previous, stop);
    previous = stop;
  }
}

}  // namespace orvane
