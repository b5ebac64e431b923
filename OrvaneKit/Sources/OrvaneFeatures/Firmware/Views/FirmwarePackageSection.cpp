/*
 * Shows the package part of the firmware page. When no package is chosen it shows a note; while
 * one downloads or is parsed it shows a spinner; on failure it shows the message. Once loaded it
 * shows the package's rows, then the modified-image note and one warning for each incompatibility.
 * render builds a key from the keyboard, the package loadable, a name-plus-MD5 string and the
 * device-firmware loadable, and rebuilds the whole section only when that key changes. The texts
 * come from FirmwarePresentation so that they match the rest of the screen.
 */
#include "OrvaneFeatures/Firmware/Views/FirmwarePackageSection.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ClearLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/DetailRow.hpp"
#include "OrvaneFeatures/DesignSystem/Views/GroupedRows.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LoadableView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Firmware/FirmwarePresentation.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

namespace {

namespace FP = FirmwarePresentation;

// The label is selectable so its MD5 or CRC can be copied. The "monospace" family with the
// Monospace style hint lets Qt fall back to any fixed-width font.
ThemeLabel* monospaced(const std::string& text, TextStyle style) {
  auto* label = new ThemeLabel(QString(), style);
  label->setText(text);
  label->setSelectable(true);
  QFont mono = label->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  label->setFont(mono);
  return label;
}

// trailing may be null, for example when there is no MD5 badge; then only the leading widget and
// the stretch are laid out.
QWidget* spread(QWidget* leading, QWidget* trailing) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(leading, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  if (trailing != nullptr) layout->addWidget(trailing, 0, Qt::AlignVCenter);
  return box;
}

QWidget* packageRows(const FirmwareFeature::State& state, const FirmwarePackage& package) {
  auto* rows = new GroupedRows;
  rows->addRow(new DetailRow("升级包", package.displayName(), "firmware.package.file"));
  // Only a downloaded package's MD5 was compared, with the catalog's.
  Badge* match = FP::showsMD5Match(package)
                     ? new Badge("MD5 一致", Badge::Tone::success, "checkmark.seal.fill")
                     : nullptr;
  // match is null for an imported package, so its MD5 row carries no badge.
  auto* md5 = spread(monospaced(package.fileMD5, TextStyle::caption), match);
  md5->setAccessibleName(QString::fromStdString(package.fileMD5));
  rows->addRow(new DetailRow("文件 MD5", md5, "firmware.package.md5", package.fileMD5));
  rows->addRow(new DetailRow("目标设备", FP::targetText(package.image), "firmware.package.target"));
  rows->addRow(new DetailRow("固件镜像", FP::imageText(package.image), "firmware.package.image"));

  // crc stays null until deviceFirmware is loaded. The LoadableView then gets an empty QWidget as
  // its content and is handed the loadable itself.
  QWidget* crc = nullptr;
  if (const DeviceFirmwareStatus* device = state.deviceFirmware.value()) {
    // Reads "same" with the success tone only when the match is definitely true. A false or
    // unknown answer gets the info-toned "different".
    const bool same = state.deviceMatchesPackage() == std::optional<bool>(true);
    crc = spread(monospaced(FP::crcText(device->crc), TextStyle::body),
                 new Badge(same ? "与升级包相同" : "与升级包不同",
                           same ? Badge::Tone::success : Badge::Tone::info));
  }
  auto* device = new LoadableView(crc != nullptr ? crc : new QWidget);
  device->show<DeviceFirmwareStatus>(state.deviceFirmware, nullptr);
  rows->addRow(new DetailRow("键盘当前 CRC", device, "firmware.package.deviceCRC",
                             FP::deviceCRCSummary(state)));
  return rows;
}

}  // namespace

FirmwarePackageSection::FirmwarePackageSection(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(10);
}

void FirmwarePackageSection::render(const FirmwareFeature::State& state) {
  const FirmwarePackage* package = state.package.value();
  // Any change in the keyboard, either loadable, or the joined display name and MD5 triggers a
  // full rebuild. An equal key keeps the existing widgets.
  Shown now{state.keyboard, state.package,
            package ? std::optional(package->displayName() + package->fileMD5) : std::nullopt,
            state.deviceFirmware};
  if (shown_ == now) return;
  shown_ = std::move(now);
  rebuild(state);
}

void FirmwarePackageSection::rebuild(const FirmwareFeature::State& state) {
  clearLayout(*layout_);
  // The last branch dereferences value(), so it relies on a package that is neither idle, loading
  // nor failed being loaded.
  if (state.package.isIdle()) {
    auto* note =
        new Note(Note::Tone::info,
                 "尚未选择升级包。官方升级包是 Windows 程序，本应用会从中提取固件、校验 MD5 "
                 "与 CRC 后直接在 Linux 上刷写。");
    note->setObjectName(QStringLiteral("firmware.package.none"));
    layout_->addWidget(note);
  } else if (state.package.isLoading()) {
    auto* card = new CardBackground(14, 16);
    auto* line = new QHBoxLayout;
    line->addWidget(new ActivityIndicator(16));
    line->addWidget(new ThemeLabel(QStringLiteral("下载 / 解析中…"), TextStyle::body));
    line->addStretch(1);
    card->contentLayout()->addLayout(line);
    card->setObjectName(QStringLiteral("firmware.package.loading"));
    layout_->addWidget(card);
  } else if (const std::string* message = state.package.failureMessage()) {
    auto* note = new Note(Note::Tone::warning, *message, "xmark.octagon");
    note->setObjectName(QStringLiteral("firmware.package.error"));
    layout_->addWidget(note);
  } else {
    layout_->addWidget(packageRows(state, *state.package.value()));
    if (state.isModifiedSameVersion()) {
      layout_->addWidget(new Note(Note::Tone::info, FP::kModifiedNote));
    }
    // One warning for each incompatibility, in the order the state returns them; none when the
    // list is empty.
    for (const auto& problem : state.incompatibilities()) {
      auto* note =
          new Note(Note::Tone::warning, orvane::message(problem), "exclamationmark.triangle.fill");
      note->setObjectName(QStringLiteral("firmware.problem"));
      layout_->addWidget(note);
    }
  }
}

}  // namespace orvane

#include "moc_FirmwarePackageSection.cpp"
