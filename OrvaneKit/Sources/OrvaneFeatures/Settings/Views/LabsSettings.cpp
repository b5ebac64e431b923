/*
 * Builds the labs tab: a warning note standing on the form, then a card holding the
 * custom-firmware switch and a save-error row. Turning the switch sends CustomFirmwareToggled
 * rather than writing the setting. render shows only customFirmwareEnabled's value, so the switch
 * moves only when that setting changes.
 */
#include "OrvaneFeatures/Settings/Views/LabsSettings.hpp"

#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/GroupedRows.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsForm.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsToggleRow.hpp"

namespace orvane {

LabsSettings::LabsSettings(SettingsStore store, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      customFirmware_(new SettingsToggleRow(
          "自定义固件",
          std::string(
              "在已知的原厂固件上选择要修改的功能，生成补丁镜像并写入键盘。随时可以恢复原厂固件。"),
          "settings.customFirmware")),
      saveError_(new ThemeLabel(QString(), TextStyle::caption, ViewColor(Theme::warning))) {
  auto* form = new SettingsForm(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
  auto* note = new Note(
      NoteTone::warning,
      "实验性功能尚未经过广泛验证，可能让键盘行为与预期不同。仅在你清楚自己在做什么时开启。");
  note->setObjectName(QStringLiteral("settings.labsNote"));
  // The note box stands on the form without a card around it.
  form->addWidget(note);
  // The note was inserted first and each insertion goes before the stretch, so the card sits below
  // the note.
  auto rows = form->addSection().rows;
  rows->addRow(customFirmware_);
  saveError_->setWordWrap(true);
  saveError_->setObjectName(QStringLiteral("settings.labsSaveError"));
  rows->addRow(SettingsForm::row(saveError_));

  connect(customFirmware_, &SettingsToggleRow::requested, this, [this](bool on) {
    // render runs even when the store is absent, where it returns early.
    if (store_->isPresent()) store_->send(SettingsFeature::CustomFirmwareToggled{on});
    render();
  });
  observation_ = store_->observe([this] { render(); });
  // Follows the setting when it is written without an action of this feature.
  settingObservation_ =
      followSetting(store_->state().customFirmwareEnabled, this, [this] { render(); });
  render();
}

void LabsSettings::render() {
  if (!store_->isPresent()) return;
  customFirmware_->setOn(store_->state().customFirmwareEnabled.value());
  const auto saveFailure =
      SettingsFeature::saveFailureNotice({&store_->state().customFirmwareEnabled});
  saveError_->setText(saveFailure.value_or(""));
  // Hiding the padded row wrapper leaves no blank space while nothing failed.
  saveError_->parentWidget()->setVisible(saveFailure.has_value());
}

}  // namespace orvane

#include "moc_LabsSettings.cpp"
