#include "OrvaneFeatures/MenuBar/Views/PresetMenu.hpp"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>

#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"

namespace orvane {

PresetMenu::PresetMenu(std::function<void(const UUID& id)> onApply, QWidget* parent)
    : QWidget(parent),
      onApply_(std::move(onApply)),
      button_(new ThemeButton("载入预设到当前配置档", ThemeButton::Style::bordered, this)),
      menu_(new QMenu(this)) {
  button_->setObjectName(QStringLiteral("menubar.presets"));
  button_->setSymbol(std::string("square.stack.3d.down.right"));
  button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  menu_->setToolTipsVisible(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  connect(button_, &QAbstractButton::clicked, this, &PresetMenu::popUp);
}

void PresetMenu::setPresets(const std::vector<ProfilePreset>& presets) {
  if (presets == presets_ && !menu_->actions().isEmpty() == !presets.empty()) return;
  presets_ = presets;
  menu_->clear();
  for (const ProfilePreset& preset : presets_) {
    QAction* action = menu_->addAction(menuText(preset.name));
    connect(action, &QAction::triggered, this, [this, id = preset.id] {
      if (onApply_) onApply_(id);
    });
  }
  if (menu_->isVisible()) fitNames(menu_->screen()->availableGeometry().width());
}

void PresetMenu::popUp() {
  const QPoint below = button_->mapToGlobal(QPoint(0, button_->height()));
  // The screen the menu opens on, as the menu itself finds it; it moves
  // left as far as it must to stay on it, so all of its width is room.
  QScreen* screen = QGuiApplication::screenAt(below);
  if (screen == nullptr) screen = button_->screen();
  fitNames(screen->availableGeometry().width());
  menu_->popup(below);
}

void PresetMenu::fitNames(int room) {
  const QList<QAction*> actions = menu_->actions();
  if (actions.size() != static_cast<qsizetype>(presets_.size())) return;
  menu_->ensurePolished();
  const QFontMetrics metrics(menu_->font());
  const auto name = [&](std::size_t index, int width) {
    const QString whole = qText(presets_[index].name);
    const QString shown = width > 0 ? metrics.elidedText(whole, Qt::ElideRight, width) : whole;
    QAction* action = actions[static_cast<qsizetype>(index)];
    action->setText(menuText(shown.toStdString()));
    action->setToolTip(shown == whole ? QString() : plainToolTip(presets_[index].name));
  };
  // Whole names first; where the menu is then wider than the room, the
  // longest names give up what it is too wide, until it fits.
  for (std::size_t index = 0; index < presets_.size(); ++index) name(index, 0);
  int widest = 0;
  for (const ProfilePreset& preset : presets_) {
    widest = std::max(widest, metrics.horizontalAdvance(qText(preset.name)));
  }
  int width = widest;
  for (int excess = menu_->sizeHint().width() - room; excess > 0 && width > 1;
       excess = menu_->sizeHint().width() - room) {
    width = std::max(1, width - excess);
    for (std::size_t index = 0; index < presets_.size(); ++index) name(index, width);
  }
}

}  // namespace orvane

#include "moc_PresetMenu.cpp"
