#include "OrvaneFeatures/Configuration/Views/FieldLabel.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {
namespace {

constexpr int kDot = 6;

class Dot : public QWidget {
 public:
  explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(kDot, kDot); }
  bool lit = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!lit) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(Theme::warning, appearance(this)));
    painter.drawEllipse(QRectF(rect()));
  }
};

}  // namespace

FieldLabel::FieldLabel(std::string_view title, QWidget* parent)
    : QWidget(parent),
      title_(new ThemeLabel(qText(title), TextStyle::body, ViewColor::secondary(), this)),
      dot_(new Dot(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  layout->addWidget(title_, 0, Qt::AlignVCenter);
  layout->addWidget(dot_, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  setMinimumWidth(64);
  setAccessibleName(title_->text());
}

void FieldLabel::setDirty(bool dirty) {
  if (dirty == dirty_) return;
  dirty_ = dirty;
  static_cast<Dot*>(dot_)->lit = dirty;
  dot_->update();
  setToolTip(dirty ? plainToolTip("已修改，尚未写入键盘") : QString());
  setAccessibleDescription(dirty ? QStringLiteral("已修改，尚未写入键盘") : QString());
}

}  // namespace orvane

#include "moc_FieldLabel.cpp"
