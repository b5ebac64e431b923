#include "OrvaneFeatures/MenuBar/Views/PresetMenu.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>

#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"

namespace orvane {
namespace {

// The room a name has in the menu, which then drops no wider than the panel
// it opens from.
constexpr int kPresetMenuNameWidth = 260;

}  // namespace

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
  connect(button_, &QAbstractButton::clicked, this,
          [this] { menu_->popup(button_->mapToGlobal(QPoint(0, button_->height()))); });
}

void PresetMenu::setPresets(const std::vector<ProfilePreset>& presets) {
  if (presets == presets_ && !menu_->actions().isEmpty() == !presets.empty()) return;
  presets_ = presets;
  menu_->clear();
  const QFontMetrics metrics(menu_->font());
  for (const ProfilePreset& preset : presets_) {
    const QString name = qText(preset.name);
    const QString shown = metrics.elidedText(name, Qt::ElideRight, kPresetMenuNameWidth);
    QAction* action = menu_->addAction(menuText(shown.toStdString()));
    if (shown != name) action->setToolTip(plainToolTip(preset.name));
    connect(action, &QAction::triggered, this, [this, id = preset.id] {
      if (onApply_) onApply_(id);
    });
  }
}

}  // namespace orvane

#include "moc_PresetMenu.cpp"
