/*
 * Turns the lab's State into the values and texts its page draws: option groups from a definition
 * and the editor's draft, variant rows, the current-firmware card, the editor and install
 * summaries, and the phase texts. Every function only reads the state and builds new values.
 * Several go through State's derived queries (installedFirmware, currentDefinition,
 * currentVariants), which are recomputed on each call, so the firmware card and the variant list
 * always agree on what the keyboard runs. VariantListAction turns a gesture of the variant list
 * into the feature's own action.
 */
#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"

#include <algorithm>

#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/Support/DateText.hpp"
#include "OrvanePresentation/CustomFirmwareText.hpp"

namespace orvane {

bool OptionGroupPresentation::isExperimental() const {
  // The emptiness check is needed because all_of is true on an empty range, and an empty group
  // must not carry the badge.
  return !options.empty() && std::all_of(options.begin(), options.end(),
                                         [](const auto& option) { return option.isExperimental; });
}

int OptionGroupPresentation::changedCount() const {
  // Only ids are compared; a selection naming a value the option lacks already fell back to stock
  // in groups(), so it counts as unchanged.
  return static_cast<int>(std::count_if(options.begin(), options.end(), [](const auto& option) {
    return option.selectedValueID != option.stockValueID;
  }));
}

std::vector<OptionGroupPresentation> OptionGroupPresentation::groups(
    const FirmwareDefinition& definition, const VariantEditor& editor) {
  // Taken once, because draft() builds a new VariantDraft on each call; for a viewing editor it is
  // the base's selections.
  const FirmwareSelections selections = editor.draft().selections;
  const auto& dirty = editor.dirty();
  std::vector<OptionGroupPresentation> result;
  for (const auto& group : definition.groups) {
    OptionGroupPresentation presentation{group.id, group.name, group.detail, {}};
    for (const CustomizationOption* option : definition.optionsIn(group)) {
      OptionRowPresentation row;
      row.id = option->id;
      row.name = option->name;
      row.detail = option->detail;
      row.isExperimental = option->stability == OptionStability::experimental;
      row.isToggle = option->isToggle;
      // The "on" value is the first non-stock value in definition order; a toggle with nothing but
      // a stock value leaves onValueID empty, so showsSwitch() is false and the row draws as a
      // menu.
      if (option->isToggle) {
        for (const auto& value : option->values) {
          if (!value.isStock) {
            row.onValueID = value.id;
            break;
          }
        }
      }
      row.stockValueID = option->stockValue().id;
      // Starts at stock and moves only to a value the option knows, the same fallback
      // VariantEditor::selectedValue uses.
      row.selectedValueID = row.stockValueID;
      if (const auto entry = selections.find(option->id); entry != selections.end()) {
        if (option->value(entry->second) != nullptr) row.selectedValueID = entry->second;
      }
      for (const auto& value : option->values) {
        std::string label = value.name;
        // The stock value's label gets a suffix, or a fixed label of its own when its name is
        // empty.
        if (value.isStock) label = value.name.empty() ? "原厂值" : value.name + "（原厂）";
        row.choices.push_back({value.id, std::move(label)});
      }
      // dirty() is empty for a viewing editor, so there no row is marked unsaved.
      row.isUnsaved = dirty.contains(VariantField::option(option->id));
      presentation.options.push_back(std::move(row));
    }
    result.push_back(std::move(presentation));
  }
  return result;
}

// Select holds a UUID while SelectVariant holds an optional, so a list tap always selects some
// variant and never clears the selection.
CustomFirmwareFeature::Action VariantListAction::action() const {
  using F = CustomFirmwareFeature;
  return std::visit(
      Overloaded{
          [](const Select& select) -> F::Action { return F::SelectVariant{select.id}; },
          [](Create) -> F::Action { return F::NewVariantTapped{}; },
          [](Duplicate) -> F::Action { return F::DuplicateVariantTapped{}; },
          [](Delete) -> F::Action { return F::DeleteVariantTapped{}; },
      },
      value);
}

namespace CustomFirmwarePresentation {

using Phase = CustomFirmwareFeature::Phase;

namespace {

// Searches every variant of the loaded library, not only the current definition's; null while the
// library is not loaded or when the id is gone.
const FirmwareVariant* libraryVariant(const State& state, const UUID& id) {
  const auto* library = state.library.value();
  if (library == nullptr) return nullptr;
  for (const auto& variant : library->variants) {
    if (variant.id == id) return &variant;
  }
  return nullptr;
}

// Empty when the catalog is not loaded or has no definition with this id; the stock headline then
// ends right after its prefix.
std::string versionText(const State& state, const std::string& definitionID) {
  if (const auto* catalog = state.catalog.value()) {
    for (const auto& definition : catalog->definitions) {
      if (definition.id == definitionID) {
        return FirmwareVersion{definition.firmware.versionCode}.description();
      }
    }
  }
  return "";
}

}  // namespace

InstalledPresentation installed(const State& state, const DateFormat& format) {
  // An empty std::function falls back to the abbreviated date with a short time.
  const DateFormat dateText = format ? format : DateFormat(DateText::abbreviatedDateTime);
  using Tone = InstalledPresentation::Tone;
  // Checked in order: loading, then failure, then nothing read; only after these is there a
  // status.
  if (state.device.isLoading()) return {"读取中…", "", "hourglass", Tone::neutral};
  if (const std::string* message = state.device.failureMessage()) {
    return {"无法读取", *message, "exclamationmark.triangle", Tone::warning};
  }
  const DeviceFirmwareStatus* status = state.device.value();
  if (status == nullptr) return {"尚未读取", "", "questionmark.circle", Tone::neutral};

  const std::string crc = "镜像 CRC " + crcText(status->crc);
  const InstalledPresentation unknown{"未知固件",
                                      crc + " · 不是已知的原厂镜像，也不是本机写入过的方案",
                                      "questionmark.diamond", Tone::warning};
  // installedFirmware() stays empty until the catalog is loaded too, so a status read before the
  // catalog arrives shows as unknown firmware.
  const auto firmware = state.installedFirmware();
  if (!firmware) return unknown;
  return std::visit(Overloaded{
                        [&](const InstalledFirmware::Stock& stock) -> InstalledPresentation {
                          return {"原厂固件 " + versionText(state, stock.definitionID), crc,
                                  "checkmark.seal", Tone::stock};
                        },
                        [&](const InstalledFirmware::Variant& variant) -> InstalledPresentation {
                          // The name comes from the library; without a matching entry the quotes
                          // stay empty.
                          const FirmwareVariant* saved = libraryVariant(state, variant.id);
                          return {"自定义方案「" + (saved ? saved->name : std::string()) + "」",
                                  crc + " · 与方案当前内容一致", "wand.and.stars", Tone::custom};
                        },
                        [&](const InstalledFirmware::EarlierBuild& build) -> InstalledPresentation {
                          const auto& record = build.record;
                          std::string headline =
                              record.variantName ? "方案「" + *record.variantName + "」的早期版本"
                                                 : std::string("原厂固件");
                          // The note tells apart a variant still in the library (changed since
                          // this write) from one no longer there; a record without a variant id
                          // gets no note.
                          std::string note;
                          if (record.variantID) {
                            note = libraryVariant(state, *record.variantID) ? " · 方案此后已修改"
                                                                            : " · 方案已删除";
                          }
                          return {std::move(headline),
                                  crc + " · " + dateText(record.date) + " 写入" + note,
                                  "clock.arrow.circlepath", Tone::custom};
                        },
                        [&](const InstalledFirmware::Unknown&) { return unknown; },
                    },
                    firmware->value);
}

std::vector<VariantRowPresentation> variantRows(const State& state) {
  // Only an exact Variant match marks a row installed; an EarlierBuild of a variant leaves every
  // row unmarked.
  std::optional<UUID> installedID;
  if (const auto firmware = state.installedFirmware()) {
    if (const auto* variant = std::get_if<InstalledFirmware::Variant>(&firmware->value)) {
      installedID = variant->id;
    }
  }
  const FirmwareDefinition* definition = state.currentDefinition();
  std::vector<VariantRowPresentation> rows;
  for (const auto& variant : state.currentVariants()) {
    VariantRowPresentation row;
    row.id = variant.id;
    // The name follows the draft of the variant under edit, so a rename shows in the list before
    // it is saved.
    const bool edited = state.editor && state.editor->base().id == variant.id;
    row.name = edited ? state.editor->draft().name : variant.name;
    // Without a current definition the raw number of selections stands in for the resolved
    // changes.
    const std::size_t changes = definition
                                    ? definition->resolve(variant.selections).changes().size()
                                    : variant.selections.size();
    // Built from the saved variant, not the draft: three changes and a built CRC give "改动 3 项 · "
    // followed by that CRC's text.
    row.summary = changes == 0 ? "与原厂相同" : "改动 " + std::to_string(changes) + " 项";
    if (variant.builtCRC) row.summary += " · " + crcText(*variant.builtCRC);
    // Comparing an empty optional with a UUID is false, so nothing is marked when no variant is
    // recognised.
    row.isInstalled = installedID == variant.id;
    row.hasUnsavedChanges = edited && state.editor->isDirty();
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string editorSummary(const State& state) {
  const FirmwareDefinition* definition = state.currentDefinition();
  if (definition == nullptr || !state.editor) return "";
  const auto& editor = *state.editor;
  // Resolves the draft, unlike variantRows, which uses the saved selections.
  const ResolvedSelections resolved = definition->resolve(editor.draft().selections);
  const std::size_t changes = resolved.changes().size();
  std::string text = changes == 0 ? "与原厂相同"
                                  : "改动 " + std::to_string(changes) + " 项 · " +
                                        std::to_string(resolved.changedByteCount()) + " 字节";
  // A CRC is shown only for a clean editor whose base was built; otherwise the note says the CRC
  // comes with saving, or needs the stock image first.
  if (!editor.isDirty() && editor.base().builtCRC) {
    text += " · 镜像 CRC " + crcText(*editor.base().builtCRC);
  } else if (state.stock.value()) {
    text += " · 保存后计算 CRC";
  } else {
    text += " · 获取原厂镜像后计算 CRC";
  }
  return text;
}

CustomFirmwarePageContent pageContent(const State& state) {
  // noDefinitions needs a loaded catalog, so while the catalog loads or after it fails the lab is
  // shown.
  if (state.keyboard.modelRow() == nullptr) return CustomFirmwarePageContent::unsupportedModel;
  if (state.catalog.value() && state.availableDefinitions().empty()) {
    return CustomFirmwarePageContent::noDefinitions;
  }
  return CustomFirmwarePageContent::lab;
}

std::string noDefinitionsText(const State& state) {
  // No folder means none is read, and the text says only built-in sample definitions exist.
  if (!state.definitionsFolder) return "模拟键盘只带内置的示例定义，不读取定义文件夹";
  return "把 .orvanefw 定义文件放进「" + state.definitionsFolder->string() + "」后重新打开本页";
}

bool isBusy(const State& state) { return state.phase.isActive(); }

bool canEdit(const State& state) { return state.currentDefinition() != nullptr && !isBusy(state); }

bool canModifySelection(const State& state) { return state.editor && !isBusy(state); }

bool isUnsaved(const State& state) { return state.editor && state.editor->isDirty(); }

bool isSaving(const State& state) { return state.editor && state.editor->isSaving(); }

std::string installHint(const State& state) {
  // The first rule that holds wins: busy, then the cable, then the stock image, then unsaved
  // edits, then the general hint.
  if (isBusy(state)) return "写入中，期间不要拔线、断电或让电脑休眠。";
  if (!state.exposesUpdateInterface() || !state.isConnected) return "请用 USB 线有线连接键盘。";
  if (!state.stock.value()) return "先获取原厂固件，再写入方案。";
  if (isUnsaved(state)) return "先保存方案，再写入。";
  return "写入约 30 秒，期间不要拔线。";
}

std::string definitionLine(const FirmwareDefinition& definition) {
  return definition.name + " · " + std::to_string(definition.firmware.size) + " 字节 · CRC " +
         crcText(definition.firmware.crc);
}

std::string stockLoadedText(const FirmwarePackage& package) {
  return "已获取：" + package.displayName() + " · CRC " + crcText(package.image.embeddedCRC) + " ✓";
}

std::string unknownSelectionsText(const std::vector<std::string>& unknown) {
  return message(CustomFirmwareError::unknownSelections(unknown));
}

std::string transferText(const Phase::Flashing& flashing) {
  // A total below 1 means no report count is known yet, so the text says the keyboard is entering
  // update mode instead of "0 / 0".
  if (flashing.total < 1) return "正在进入升级模式…";
  return "传输中 " + std::to_string(flashing.percent) + "%  ·  " + std::to_string(flashing.sent) +
         " / " + std::to_string(flashing.total) + " 个报文";
}

std::string finishedTitle(const Phase::Finished& finished) {
  // target comes from the install, as targetText builds it.
  return "已写入" + finished.target + "，键盘读回的 CRC 与写入镜像一致";
}

std::string finishedDetail(const Phase::Finished& finished) {
  return "固件 CRC " + crcText(finished.status.crc) +
         " · 按官方建议：关闭键盘电源后重新插拔 USB 线。";
}

}  // namespace CustomFirmwarePresentation

}  // namespace orvane
