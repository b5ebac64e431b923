#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvaneCore/CustomFirmware/CustomFirmwareInstall.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareVerification.hpp"
#include "OrvaneCore/CustomFirmware/DefinitionCatalog.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareFlashRecord.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"
#include "OrvaneCore/CustomFirmware/InstalledFirmware.hpp"
#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Firmware/FirmwarePackage.hpp"
#include "OrvaneCore/Firmware/FlashOutcome.hpp"
#include "OrvaneCore/Firmware/FlashProgress.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeatures/CustomFirmware/VariantEditor.hpp"
#include "OrvaneFeatures/Support/AlertState.hpp"
#include "OrvaneFeatures/Support/BindingAction.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/Loadable.hpp"
#include "OrvaneFeatures/Support/Result.hpp"

namespace orvane {

struct Dependencies;
struct KeyboardModel;

// The custom-firmware lab of one keyboard's page: the definitions that fit
// the keyboard's model, the stock image of the chosen one, the saved
// variants and the flash history, the firmware the keyboard runs, editing
// and saving variants, and writing a variant's image (or the stock image)
// with a confirmation, progress, the wait for the reboot and a read-back.
//
// The per-keyboard feature builds State(keyboard), sends KeyboardUpdated with
// every new summary (or none when the keyboard disappears) and treats the
// keyboard as busy while state.isWorking(). The page sends Task each time it
// appears.
class CustomFirmwareFeature {
 public:
  // Every saved variant (oldest first) and the flash history (newest first),
  // as the client gives them.
  struct Library {
    std::vector<FirmwareVariant> variants;
    std::vector<FirmwareFlashRecord> records;
    friend bool operator==(const Library&, const Library&) = default;
  };

  // Where an install or restore stands.
  struct Phase {
    // The image is being written: reports sent of `total`, `percent` done.
    struct Flashing {
      int sent = 0;
      int total = 0;
      int percent = 0;
      friend bool operator==(const Flashing&, const Flashing&) = default;
    };
    // Written and read back: `target` names what was written, `status` is
    // what the keyboard reports. `recordingFailure` says why the write could
    // not be entered into the flash history (the keyboard runs the image all
    // the same).
    struct Finished {
      std::string target;
      DeviceFirmwareStatus status;
      std::optional<std::string> recordingFailure;
      friend bool operator==(const Finished&, const Finished&) = default;
    };
    struct Failed {
      std::string message;
      friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Idle {
      friend bool operator==(Idle, Idle) = default;
    };
    // The image to write is being built and checked.
    struct Preparing {
      friend bool operator==(Preparing, Preparing) = default;
    };
    // The keyboard checks the written image.
    struct VerifyingImage {
      friend bool operator==(VerifyingImage, VerifyingImage) = default;
    };
    // The keyboard restarts; then its firmware is read back.
    struct WaitingForReboot {
      friend bool operator==(WaitingForReboot, WaitingForReboot) = default;
    };

    using Case =
        std::variant<Flashing, Finished, Failed, Idle, Preparing, VerifyingImage, WaitingForReboot>;
    Case value = Idle{};

    static Phase idle() { return {Idle{}}; }
    static Phase preparing() { return {Preparing{}}; }
    static Phase flashing(int sent, int total, int percent) {
      return {Flashing{sent, total, percent}};
    }
    static Phase verifyingImage() { return {VerifyingImage{}}; }
    static Phase waitingForReboot() { return {WaitingForReboot{}}; }
    static Phase finished(std::string target, DeviceFirmwareStatus status,
                          std::optional<std::string> recordingFailure = std::nullopt) {
      return {Finished{std::move(target), status, std::move(recordingFailure)}};
    }
    static Phase failed(std::string message) { return {Failed{std::move(message)}}; }

    // Preparing, flashing, verifying the image or waiting for the reboot: a
    // write is under way and the keyboard is busy.
    bool isActive() const;

    friend bool operator==(const Phase&, const Phase&) = default;
  };

  // What the confirmation alerts send.
  struct ConfirmDelete {
    UUID id;
    friend bool operator==(const ConfirmDelete&, const ConfirmDelete&) = default;
  };
  // Drop the unsaved edits and select this variant (none: no variant).
  struct DiscardAndSelect {
    std::optional<UUID> id;
    friend bool operator==(const DiscardAndSelect&, const DiscardAndSelect&) = default;
  };
  struct ConfirmInstall {
    friend bool operator==(ConfirmInstall, ConfirmInstall) = default;
  };
  using AlertAction = std::variant<ConfirmDelete, DiscardAndSelect, ConfirmInstall>;

  struct State {
    explicit State(KeyboardSummary keyboard);

    KeyboardSummary keyboard;
    bool isConnected = true;
    Loadable<DefinitionCatalog> catalog;
    // Where the user puts definition files, told when none fits the model;
    // set with the catalog, none when no folder is read.
    std::optional<std::filesystem::path> definitionsFolder;
    std::optional<std::string> definitionID;
    // The chosen definition's stock package, already proven against it.
    Loadable<FirmwarePackage> stock;
    Loadable<Library> library;
    Loadable<DeviceFirmwareStatus> device;
    std::optional<UUID> selectedVariantID;
    std::optional<VariantEditor> editor;
    // Prepared for writing; kept from its preparation until the write ends,
    // the confirmation is dismissed or another definition is chosen.
    std::optional<CustomFirmwareInstall> install;
    Phase phase;
    // A one-line error of the last variant operation.
    std::optional<std::string> notice;
    // The page shows the file panel for a stock package.
    bool isImporting = false;
    std::optional<AlertState<AlertAction>> alert;

    // The loaded catalog's definitions for the keyboard's model, highest
    // version first; empty for an unknown model or a catalog not loaded.
    std::vector<FirmwareDefinition> availableDefinitions() const;
    // The available definition whose id is definitionID; null when none is.
    // Points into `catalog`.
    const FirmwareDefinition* currentDefinition() const;
    // The loaded library's variants of definitionID, in library order.
    std::vector<FirmwareVariant> currentVariants() const;
    // What the keyboard's CRC is recognised as, once the device and the
    // catalog are loaded (over every definition of the catalog).
    std::optional<InstalledFirmware> installedFirmware() const;
    // The model has an update interface and the keyboard exposes it: the
    // keyboard is connected by USB cable.
    bool exposesUpdateInterface() const;
    // The editor's choices that the current definition does not know.
    std::vector<std::string> unknownSelections() const;
    bool canRestoreStock() const;
    bool canInstall() const;
    // An install or restore is under way.
    bool isWorking() const { return phase.isActive(); }

    // Selects the variant (any edit in progress is replaced): viewing it when
    // it is one of currentVariants(), no editor otherwise.
    void select(const std::optional<UUID>& variantID);
    // Replaces the library's variant of the same id in place, or appends it;
    // nothing while the library is not loaded.
    void upsertVariant(const FirmwareVariant& variant);

    friend bool operator==(const State&, const State&) = default;

   private:
    const KeyboardModel* model() const;
  };

  // Results of the client calls.
  struct CatalogLoaded {
    Result<DefinitionCatalog> result;
  };
  struct LibraryLoaded {
    Result<Library> result;
  };
  struct DeviceLoaded {
    Result<DeviceFirmwareStatus> result;
  };
  // Carries the id of the definition it was asked for, so that a package for
  // a definition no longer chosen is dropped.
  struct StockLoaded {
    std::string definitionID;
    Result<FirmwarePackage> result;
  };
  struct VariantCreated {
    Result<FirmwareVariant> result;
  };
  struct VariantDeleted {
    Result<UUID> result;
  };
  // Carries the id of the variant that was saved, so that its result ends
  // only that variant's save.
  struct VariantSaved {
    UUID variantID;
    Result<FirmwareVariant> result;
  };
  struct InstallPrepared {
    Result<CustomFirmwareInstall> result;
  };
  struct FlashProgress {
    orvane::FlashProgress progress;
  };
  struct FlashFinished {
    Result<FlashOutcome> result;
  };
  struct VerifyFinished {
    Result<CustomFirmwareVerification> result;
  };

  // The user's choices and the page's requests.
  struct SelectDefinition {
    std::string id;
  };
  // The file chosen in the panel, or why the panel failed.
  struct StockFileSelected {
    Result<std::filesystem::path> result;
  };
  // None: no variant.
  struct SelectVariant {
    std::optional<UUID> id;
  };
  struct NameChanged {
    std::string name;
  };
  struct OptionChanged {
    std::string optionID;
    std::string value;
  };
  // From the per-keyboard feature: the keyboard's new summary, or none when it
  // disappeared.
  struct KeyboardUpdated {
    std::optional<KeyboardSummary> keyboard;
  };
  struct Alert {
    PresentationAction<AlertAction> action;
  };
  struct Task {};
  struct ReloadLibrary {};
  struct ReadDevice {};
  struct FetchStockTapped {};
  struct ImportStockTapped {};
  struct NewVariantTapped {};
  struct DuplicateVariantTapped {};
  struct DeleteVariantTapped {};
  struct RemoveUnknownSelectionsTapped {};
  struct DiscardTapped {};
  struct SaveTapped {};
  struct InstallTapped {};
  struct RestoreStockTapped {};

  using Action =
      std::variant<BindingAction<State>, CatalogLoaded, LibraryLoaded, DeviceLoaded,
                   SelectDefinition, StockFileSelected, StockLoaded, SelectVariant, VariantCreated,
                   VariantDeleted, NameChanged, OptionChanged, VariantSaved, InstallPrepared,
                   FlashProgress, FlashFinished, VerifyFinished, KeyboardUpdated, Alert, Task,
                   ReloadLibrary, ReadDevice, FetchStockTapped, ImportStockTapped, NewVariantTapped,
                   DuplicateVariantTapped, DeleteVariantTapped, RemoveUnknownSelectionsTapped,
                   DiscardTapped, SaveTapped, InstallTapped, RestoreStockTapped>;

  enum class CancelID { catalog, library, device, stock, variant, flash };

  // What readDevice shows for a keyboard that does not expose its update
  // interface.
  static constexpr const char* kWiredOnlyText = "需要用 USB 线有线连接键盘才能读取固件";

  explicit CustomFirmwareFeature(std::shared_ptr<const Dependencies> dependencies);

  Effect<Action> reduce(State& state, const Action& action);

  // What an install writes: "方案「name」", or "原厂固件" without a variant.
  static std::string targetText(const std::optional<FirmwareVariant>& variant);
  // The confirmations.
  static AlertState<AlertAction> installAlert(const CustomFirmwareInstall& install,
                                              const KeyboardSummary& keyboard, bool isReinstall);
  static std::string installMessage(const KeyboardSummary& keyboard, const std::string& target,
                                    const CustomFirmwareInstall& install);
  static AlertState<AlertAction> deleteAlert(const UUID& id, const std::string& name);
  static AlertState<AlertAction> discardAlert(const std::optional<UUID>& selecting);

  // Default names: "方案 " and the first free number from the count of
  // variants plus one; a copy is the name + " 副本", numbered from 2 when taken.
  static std::string newVariantName(const std::vector<FirmwareVariant>& among);
  static std::string duplicateVariantName(const std::string& source,
                                          const std::vector<FirmwareVariant>& among);

 private:
  using E = Effect<Action>;

  E core(State& state, const Action& action);

  // Loading
  E task(State& state);
  E catalogLoaded(State& state, const CatalogLoaded& action);
  E libraryLoaded(State& state, const LibraryLoaded& action);
  E selectDefinition(State& state, const SelectDefinition& action);
  E readDevice(State& state);
  E reloadLibrary(State& state);
  E fetchStock(State& state);
  E stockFileSelected(State& state, const StockFileSelected& action);
  E loadCatalog() const;
  // Variants
  E selectVariant(State& state, const SelectVariant& action);
  // A new variant, or a copy of the edited one.
  E create(State& state, bool duplicate);
  E variantCreated(State& state, const VariantCreated& action);
  E deleteVariant(State& state);
  E variantDeleted(State& state, const VariantDeleted& action);
  E optionChanged(State& state, const OptionChanged& action);
  E removeUnknownSelections(State& state);
  E save(State& state);
  E variantSaved(State& state, const VariantSaved& action);
  E alert(State& state, const Alert& action);
  // Install and restore: the variant's image, or the stock image without one.
  E prepare(State& state, std::optional<FirmwareVariant> variant);
  E installPrepared(State& state, const InstallPrepared& action);
  E confirmInstall(State& state);
  E flashFinished(State& state, const FlashFinished& action);
  E verifyFinished(State& state, const VerifyFinished& action);
  E keyboardUpdated(State& state, const KeyboardUpdated& action);

  std::shared_ptr<const Dependencies> dependencies_;
};

}  // namespace orvane
