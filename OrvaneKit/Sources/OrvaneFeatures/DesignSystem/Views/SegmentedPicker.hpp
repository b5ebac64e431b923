#pragma once

#include <vector>

#include <QStringList>
#include <QWidget>

class QAbstractButton;

namespace orvane {

// A segmented choice among a few texts, equal segments on a rounded track
// with the chosen one raised. Shows the index it is given and reports a click
// as segmentChosen(index); setting the index never emits, and a click leaves
// the shown segment alone until the owner sets it. Each segment is a button
// named by its text, its description "已选中" when chosen.
class SegmentedPicker : public QWidget {
  Q_OBJECT

 public:
  explicit SegmentedPicker(const QStringList& items, QWidget* parent = nullptr);

  void setItems(const QStringList& items);
  // -1 shows no segment chosen.
  void setSelectedIndex(int index);
  int selectedIndex() const { return selected_; }
  QAbstractButton* segment(int index) const;
  int count() const { return static_cast<int>(segments_.size()); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void segmentChosen(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutSegments();
  void applySelection();

  std::vector<QAbstractButton*> segments_;
  int selected_ = -1;
};

}  // namespace orvane
