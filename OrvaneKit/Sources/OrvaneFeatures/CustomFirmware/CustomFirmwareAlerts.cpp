// The lab's three confirmations: writing an image, deleting a variant and
// dropping unsaved edits. Each lists its confirming, destructive button
// first and a cancelling button without action second.

#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"
#include "OrvanePresentation/CustomFirmwareText.hpp"

namespace orvane {

namespace {

using Button = AlertButton<CustomFirmwareFeature::AlertAction>;

// Cancelling buttons carry a default-constructed action. Only the destructive button of each alert
// names a feature action (ConfirmInstall, ConfirmDelete or DiscardAndSelect).
Button cancelButton(std::string title) {
  return Button{std::move(title), AlertButtonRole::cancel, {}};
}

}  // namespace

// Builds the body from the keyboard's display name, the target text, the image's byte count and
// its embedded CRC. The variant sentence is added only when install.variant is set. The fixed
// timing advice comes last. For a stock restore of a 65536-byte image, the size reads 65536 and
// the variant sentence is left out.
std::string CustomFirmwareFeature::installMessage(const KeyboardSummary& keyboard,
                                                  const std::string& target,
                                                  const CustomFirmwareInstall& install) {
  const auto& image = install.package.image;
  std::string text = "将向 " + keyboard.displayName() + " 写入" + target + "（" +
                     std::to_string(image.firmware.size()) + " 字节，CRC " +
                     crcText(image.embeddedCRC) + "）。";
  if (install.variant) text += "这是按逆向分析修改的固件；行为异常时可以随时恢复原厂固件。";
  text += "写入约需 30 秒，期间请勿拔线、断电或让电脑休眠。完成后键盘会自动重启。";
  return text;
}

// An empty optional names the stock firmware; otherwise the variant's name is quoted. The result
// feeds both the alert titles and the finished phase in the feature.
std::string CustomFirmwareFeature::targetText(const std::optional<FirmwareVariant>& variant) {
  return variant ? "方案「" + variant->name + "」" : std::string("原厂固件");
}

// Four titles: stock or variant, crossed with first write or reinstall. isReinstall comes from
// installPrepared, which compares the device's current CRC with the image's embedded CRC.
AlertState<CustomFirmwareFeature::AlertAction> CustomFirmwareFeature::installAlert(
    const CustomFirmwareInstall& install, const KeyboardSummary& keyboard, bool isReinstall) {
  const std::string target = targetText(install.variant);
  std::string title;
  if (!install.variant) {
    title = isReinstall ? "键盘已是原厂固件，确定重新写入？" : "恢复原厂固件？";
  } else {
    title = isReinstall ? "键盘已是" + target + "，确定重新写入？" : "写入" + target + "？";
  }
  return {std::move(title),
          installMessage(keyboard, target, install),
          {Button{"开始写入", AlertButtonRole::destructive, AlertAction{ConfirmInstall{}}},
           cancelButton("取消")}};
}

// Confirming carries the id in ConfirmDelete. The alert only shows the name, which is empty when
// no editor was open.
AlertState<CustomFirmwareFeature::AlertAction> CustomFirmwareFeature::deleteAlert(
    const UUID& id, const std::string& name) {
  return {"删除方案「" + name + "」？",
          "方案文件会被删除；写入记录保留，之后仍能认出键盘上的这个版本。",
          {Button{"删除", AlertButtonRole::destructive, AlertAction{ConfirmDelete{id}}},
           cancelButton("取消")}};
}

// Has no body text. selecting may be empty; after the edits are discarded it is passed to select,
// so an empty value leaves nothing selected.
AlertState<CustomFirmwareFeature::AlertAction> CustomFirmwareFeature::discardAlert(
    const std::optional<UUID>& selecting) {
  return {
      "放弃未保存的修改？",
      "",
      {Button{"放弃修改", AlertButtonRole::destructive, AlertAction{DiscardAndSelect{selecting}}},
       cancelButton("继续编辑")}};
}

}  // namespace orvane
