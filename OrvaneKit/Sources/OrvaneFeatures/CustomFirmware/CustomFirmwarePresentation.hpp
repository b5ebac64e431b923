#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Firmware/FirmwarePackage.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"
#include "OrvaneFeatures/CustomFirmware/VariantEditor.hpp"

// What the lab's page shows, derived from its state: plain values and texts
// that the widgets draw as they are. Recomputed on every drawing.

namespace orvane {

// What the keyboard runs now, as one line of the current-firmware card.
struct InstalledPresentation {
  enum class Tone { neutral, stock, custom, warning };

  std::string headline;
  std::string detail;  // empty when there is none
  std::string systemImage;
  Tone tone = Tone::neutral;

  friend bool operator==(const InstalledPresentation&, const InstalledPresentation&) = default;
};

// One row of the variant list.
struct VariantRowPresentation {
  UUID id;
  // The draft's name while this variant is being edited.
  std::string name;
  // The saved variant's changes and built CRC.
  std::string summary;
  // The keyboard is recognised as running exactly this variant.
  bool isInstalled = false;
  bool hasUnsavedChanges = false;

  friend bool operator==(const VariantRowPresentation&, const VariantRowPresentation&) = default;
};

// One value of an option's menu.
struct OptionChoicePresentation {
  std::string id;
  std::string label;

  friend bool operator==(const OptionChoicePresentation&,
                         const OptionChoicePresentation&) = default;
};

// One option of the editor: a switch for a toggle with an "on" value, a menu
// of its values otherwise.
struct OptionRowPresentation {
  std::string id;
  std::string name;
  std::optional<std::string> detail;
  bool isExperimental = false;
  bool isToggle = false;
  // For a toggle, the value that "on" chooses.
  std::optional<std::string> onValueID;
  std::string stockValueID;
  std::string selectedValueID;
  std::vector<OptionChoicePresentation> choices;
  // Changed in the draft and not saved.
  bool isUnsaved = false;

  bool showsSwitch() const { return isToggle && onValueID.has_value(); }
  // A switch is on whenever the choice is not the stock value.
  bool isOn() const { return selectedValueID != stockValueID; }

  friend bool operator==(const OptionRowPresentation&, const OptionRowPresentation&) = default;
};

// One option group of the editor.
struct OptionGroupPresentation {
  std::string id;
  std::string name;
  std::optional<std::string> detail;
  std::vector<OptionRowPresentation> options;

  // Every option of a non-empty group is experimental: the group carries the
  // one badge.
  bool isExperimental() const;
  // How many of its options are not at their stock value.
  int changedCount() const;

  // One group per group of the definition (empty ones included), with the
  // editor's choices (the draft's while editing) and unsaved marks.
  static std::vector<OptionGroupPresentation> groups(const FirmwareDefinition& definition,
                                                     const VariantEditor& editor);

  friend bool operator==(const OptionGroupPresentation&, const OptionGroupPresentation&) = default;
};

// What the variant list asks for.
struct VariantListAction {
  struct Select {
    UUID id;
    friend bool operator==(const Select&, const Select&) = default;
  };
  struct Create {
    friend bool operator==(Create, Create) = default;
  };
  struct Duplicate {
    friend bool operator==(Duplicate, Duplicate) = default;
  };
  struct Delete {
    friend bool operator==(Delete, Delete) = default;
  };
  std::variant<Select, Create, Duplicate, Delete> value;

  // The lab's action for it.
  CustomFirmwareFeature::Action action() const;

  friend bool operator==(const VariantListAction&, const VariantListAction&) = default;
};

// Which of the page's three contents is shown.
enum class CustomFirmwarePageContent {
  // The keyboard's model is not supported.
  unsupportedModel,
  // The catalog loaded, but no definition fits the model.
  noDefinitions,
  lab,
};

namespace CustomFirmwarePresentation {

using State = CustomFirmwareFeature::State;
// A flash record's date as the user's locale writes a date with a short time.
using DateFormat = std::function<std::string(std::chrono::sys_seconds)>;

// `dateText` defaults to the abbreviated local date with a short time.
InstalledPresentation installed(const State& state, const DateFormat& dateText = {});
std::vector<VariantRowPresentation> variantRows(const State& state);
// Changes, changed bytes and the CRC note of the editor's choices; empty
// without a current definition or an editor.
std::string editorSummary(const State& state);

CustomFirmwarePageContent pageContent(const State& state);
// The description of the page that no definition fits: the folder the user
// puts definition files in, as it is named on this computer.
std::string noDefinitionsText(const State& state);
// An install or restore is under way: every control that changes something is
// disabled.
bool isBusy(const State& state);
// The variant list's rows and new-variant button take input.
bool canEdit(const State& state);
// The duplicate and delete buttons take input.
bool canModifySelection(const State& state);
// The editor has unsaved changes.
bool isUnsaved(const State& state);
// The editor's save is running.
bool isSaving(const State& state);
// What the install card says beside its buttons, the first rule that holds.
std::string installHint(const State& state);
// Name, image size and CRC of the chosen definition.
std::string definitionLine(const FirmwareDefinition& definition);
// "已获取：" and the package's source, CRC and a check mark.
std::string stockLoadedText(const FirmwarePackage& package);
// The unknown-options warning of the editor.
std::string unknownSelectionsText(const std::vector<std::string>& unknown);

// The phase's texts.
std::string transferText(const CustomFirmwareFeature::Phase::Flashing& flashing);
std::string finishedTitle(const CustomFirmwareFeature::Phase::Finished& finished);
std::string finishedDetail(const CustomFirmwareFeature::Phase::Finished& finished);

}  // namespace CustomFirmwarePresentation

}  // namespace orvane
