/*
 * Runs the custom-firmware page as a reducer: each action changes State and may return effects,
 * which call client functions copied from Dependencies and send result actions back. Task starts a
 * device read, a catalog load and a library reload. Their results fill Loadables, choose a
 * definition and a variant, and open a VariantEditor on that variant. Variant creation, saving and
 * deletion run as effects on CancelID::variant and come back as actions that update the library
 * copy held in State. Installing goes in order: prepare, then InstallPrepared presents the alert,
 * ConfirmInstall flashes, FlashFinished verifies, and VerifyFinished sets the finished phase.
 * Every step of that chain shares CancelID::flash.
 */
#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"

#include <algorithm>
#include <utility>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Firmware/FirmwareWritePermit.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/FlashPhase.hpp"
#include "OrvaneFeatures/Support/Reducer.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {
namespace {

// Goes in front of the verification error's message in the failed phase; the device is then read
// again.
constexpr const char* kVerificationFailedPrefix = "写入已完成，但验证未通过：";
// A write that ended while nothing was prepared cannot be verified; the
// keyboard is read again instead.
constexpr const char* kUnverifiableText =
    "写入已结束，但缺少写入的镜像信息，无法验证；已重新读取键盘固件";
// Goes in front of a record-saving error, which is reported inside the finished phase rather than
// failing the install.
constexpr const char* kRecordingFailurePrefix = "写入记录未能保存：";

// A value becomes a loaded Loadable, and anything else becomes a failure carrying the Error's
// user-facing message. The Result must hold T or Error, because std::get is used on the second
// case.
template <class T>
Loadable<T> loadable(const Result<T>& result) {
  if (const T* value = std::get_if<T>(&result)) return Loadable<T>::loaded(*value);
  return Loadable<T>::failed(std::get<Error>(result).userFacingMessage());
}

// Null when the result holds a value. Handlers return early on a non-null pointer before calling
// std::get on the value.
template <class T>
const Error* failure(const Result<T>& result) {
  return std::get_if<Error>(&result);
}

// The fallback used whenever a selection has to move: the first variant in library order, or none
// for an empty list, which leaves select with no editor.
std::optional<UUID> firstID(const std::vector<FirmwareVariant>& variants) {
  if (variants.empty()) return std::nullopt;
  return variants.front().id;
}

}  // namespace

// ---------------------------------------------------------------------------
// State

bool CustomFirmwareFeature::Phase::isActive() const {
  // Only these four alternatives count as active; every other phase value, such as idle, failed or
  // finished, does not.
  return std::holds_alternative<Flashing>(value) || std::holds_alternative<Preparing>(value) ||
         std::holds_alternative<VerifyingImage>(value) ||
         std::holds_alternative<WaitingForReboot>(value);
}

CustomFirmwareFeature::State::State(KeyboardSummary summary) : keyboard(std::move(summary)) {}

// The model row may be null; every query below then returns empty or null.
const KeyboardModel* CustomFirmwareFeature::State::model() const { return keyboard.modelRow(); }

// Empty until both the model row and the catalog are loaded.
std::vector<FirmwareDefinition> CustomFirmwareFeature::State::availableDefinitions() const {
  const KeyboardModel* row = model();
  const DefinitionCatalog* loaded = catalog.value();
  if (row == nullptr || loaded == nullptr) return {};
  return loaded->definitionsFor(*row);
}

// Needs a chosen id, a model row and a loaded catalog. An id whose definition does not match this
// model yields null, which blocks editing, saving and installing.
const FirmwareDefinition* CustomFirmwareFeature::State::currentDefinition() const {
  const KeyboardModel* row = model();
  const DefinitionCatalog* loaded = catalog.value();
  if (!definitionID || row == nullptr || loaded == nullptr) return nullptr;
  // The catalog holds one definition per id, so the first available one with
  // the id is the catalog's, when it is for this model.
  for (const auto& definition : loaded->definitions) {
    if (definition.id == *definitionID && definition.matches(*row)) return &definition;
  }
  return nullptr;
}

// Keeps library order and returns copies filtered by the chosen definition; with no definition or
// no library the list is empty.
std::vector<FirmwareVariant> CustomFirmwareFeature::State::currentVariants() const {
  const Library* loaded = library.value();
  if (!definitionID || loaded == nullptr) return {};
  std::vector<FirmwareVariant> variants;
  for (const auto& variant : loaded->variants) {
    if (variant.definitionID == *definitionID) variants.push_back(variant);
  }
  return variants;
}

// An unloaded library counts as empty, so stock definitions can still be identified by CRC. The
// function-local static empty Library is shared by every call.
std::optional<InstalledFirmware> CustomFirmwareFeature::State::installedFirmware() const {
  const DeviceFirmwareStatus* status = device.value();
  const DefinitionCatalog* loaded = catalog.value();
  if (status == nullptr || loaded == nullptr) return std::nullopt;
  static const Library empty;
  const Library& saved = library.value() ? *library.value() : empty;
  return InstalledFirmware::identify(status->crc, loaded->definitions, saved.variants,
                                     saved.records);
}

// True only when the model has an OTA entry and the connected keyboard exposes that usage page;
// readDevice reports the wired-only text otherwise.
bool CustomFirmwareFeature::State::exposesUpdateInterface() const {
  const KeyboardModel* row = model();
  return row != nullptr && row->ota && keyboard.exposes(row->ota->usagePage);
}

// Lists draft selections the current definition cannot resolve; canInstall requires this list to
// be empty.
std::vector<std::string> CustomFirmwareFeature::State::unknownSelections() const {
  const FirmwareDefinition* definition = currentDefinition();
  if (definition == nullptr || !editor) return {};
  return definition->resolve(editor->draft().selections).unknown;
}

// Restoring stock needs a connected keyboard, no work running, the update interface, a current
// definition and a loaded stock package.
bool CustomFirmwareFeature::State::canRestoreStock() const {
  return isConnected && !isWorking() && exposesUpdateInterface() &&
         currentDefinition() != nullptr && stock.value() != nullptr;
}

// Installing a variant adds to the restore conditions an editor with no unsaved changes, no save
// in flight and no unknown selections.
bool CustomFirmwareFeature::State::canInstall() const {
  return editor && canRestoreStock() && !editor->isDirty() && !editor->isSaving() &&
         unknownSelections().empty();
}

// The editor is cleared first, so an id not found among currentVariants leaves selectedVariantID
// set with no editor.
void CustomFirmwareFeature::State::select(const std::optional<UUID>& variantID) {
  selectedVariantID = variantID;
  editor.reset();
  if (!variantID) return;
  for (auto& variant : currentVariants()) {
    if (variant.id == *variantID) {
      // currentVariants returns a fresh vector, so moving the match into the editor does not touch
      // the library.
      editor.emplace(std::move(variant));
      return;
    }
  }
}

// Replaces the variant with the same id, or appends it; does nothing while the library is
// unloaded. It edits a copy and stores it back as a new loaded Loadable.
void CustomFirmwareFeature::State::upsertVariant(const FirmwareVariant& variant) {
  Library* loaded = library.value();
  if (loaded == nullptr) return;
  Library changed = *loaded;
  const auto found = std::find_if(changed.variants.begin(), changed.variants.end(),
                                  [&](const FirmwareVariant& v) { return v.id == variant.id; });
  if (found != changed.variants.end()) {
    *found = variant;
  } else {
    changed.variants.push_back(variant);
  }
  library = Loadable<Library>::loaded(std::move(changed));
}

// ---------------------------------------------------------------------------
// Reducer

CustomFirmwareFeature::CustomFirmwareFeature(std::shared_ptr<const Dependencies> dependencies)
    : dependencies_(std::move(dependencies)) {}

// BindingAction reaches core too, but core returns no effect for it; bindings are handled by
// bindingReducer, and Alert actions go through presentingAlert on State::alert.
CustomFirmwareFeature::E CustomFirmwareFeature::reduce(State& state, const Action& action) {
  return combine(state, action, bindingReducer<State>(),
                 presentingAlert<&State::alert, Alert>(
                     [this](State& s, const Action& a) { return core(s, a); }));
}

// Effects copy the client members they call and the state values they need
// when they are made.
CustomFirmwareFeature::E CustomFirmwareFeature::core(State& state, const Action& action) {
  return std::visit(
      Overloaded{
          [](const BindingAction<State>&) -> E { return {}; },
          // Loading
          [&](const Task&) { return task(state); },
          [&](const CatalogLoaded& loaded) { return catalogLoaded(state, loaded); },
          [&](const LibraryLoaded& loaded) { return libraryLoaded(state, loaded); },
          [&](const DeviceLoaded& loaded) -> E {
            // A failed read is stored as a failed Loadable; no follow-up effect.
            state.device = loadable(loaded.result);
            return {};
          },
          [&](const SelectDefinition& select) { return selectDefinition(state, select); },
          [&](const ReadDevice&) { return readDevice(state); },
          [&](const ReloadLibrary&) { return reloadLibrary(state); },
          [&](const FetchStockTapped&) { return fetchStock(state); },
          [&](const ImportStockTapped&) -> E {
            // Only raises the import flag that shows the file picker; the chosen file comes back
            // as StockFileSelected.
            if (state.currentDefinition() == nullptr || state.isWorking()) return {};
            state.isImporting = true;
            return {};
          },
          [&](const StockFileSelected& selected) { return stockFileSelected(state, selected); },
          [&](const StockLoaded& loaded) -> E {
            // Drops a stock result for a definition that is no longer current, for example after
            // switching definitions while a download ran.
            if (state.definitionID == loaded.definitionID) state.stock = loadable(loaded.result);
            return {};
          },
          // Variants
          [&](const SelectVariant& select) { return selectVariant(state, select); },
          [&](const NewVariantTapped&) { return create(state, false); },
          [&](const DuplicateVariantTapped&) { return create(state, true); },
          [&](const VariantCreated& created) { return variantCreated(state, created); },
          [&](const DeleteVariantTapped&) { return deleteVariant(state); },
          [&](const VariantDeleted& deleted) { return variantDeleted(state, deleted); },
          [&](const NameChanged& changed) -> E {
            // Renaming is ignored while work runs or when no variant is open.
            if (state.isWorking() || !state.editor) return {};
            state.editor->rename(changed.name);
            return {};
          },
          [&](const OptionChanged& changed) { return optionChanged(state, changed); },
          [&](const RemoveUnknownSelectionsTapped&) { return removeUnknownSelections(state); },
          [&](const DiscardTapped&) -> E {
            // Resets the draft to the editor's base; this is allowed even while work runs.
            if (state.editor) state.editor->discard();
            return {};
          },
          [&](const SaveTapped&) { return save(state); },
          [&](const VariantSaved& saved) { return variantSaved(state, saved); },
          [&](const Alert& presented) { return alert(state, presented); },
          // Install and restore
          [&](const InstallTapped&) -> E {
            // The editor's base is written, not its draft; canInstall has already required that
            // the two match by rejecting dirty editors.
            if (!state.canInstall()) return {};
            return prepare(state, state.editor->base());
          },
          [&](const RestoreStockTapped&) -> E {
            if (!state.canRestoreStock()) return {};
            // No variant means the stock image is written unchanged.
            return prepare(state, std::nullopt);
          },
          [&](const InstallPrepared& prepared) { return installPrepared(state, prepared); },
          [&](const FlashProgress& reported) -> E {
            // Each report replaces the phase outright with the phase derived from it.
            state.phase = flashPhase<Phase>(reported.progress);
            return {};
          },
          [&](const FlashFinished& finished) { return flashFinished(state, finished); },
          [&](const VerifyFinished& verified) { return verifyFinished(state, verified); },
          [&](const KeyboardUpdated& updated) { return keyboardUpdated(state, updated); },
      },
      action);
}

// The device read is queued on every Task; the catalog and library are requested only when no
// loaded value exists.
CustomFirmwareFeature::E CustomFirmwareFeature::task(State& state) {
  std::vector<E> effects;
  effects.push_back(E::send(ReadDevice{}));
  // A load still marked loading was cancelled when the page left (its
  // work is tied to the page) or is being replaced: either way it starts
  // again, so that no field waits for a result that never comes.
  if (!state.catalog.value()) {
    state.catalog = Loadable<DefinitionCatalog>::loading();
    effects.push_back(loadCatalog());
  }
  // Goes through ReloadLibrary so that reloadLibrary alone decides whether the field shows
  // loading.
  if (!state.library.value()) effects.push_back(E::send(ReloadLibrary{}));
  return E::merge(std::move(effects));
}

// Keeps the chosen definition if it still resolves for this model. Otherwise it picks the first
// available definition, or none, and selects that definition's first variant.
CustomFirmwareFeature::E CustomFirmwareFeature::catalogLoaded(State& state,
                                                              const CatalogLoaded& action) {
  state.catalog = loadable(action.result);
  state.definitionsFolder = dependencies_->customFirmwareClient.definitionsFolder;
  // A still-valid definition leaves both the selection and the open editor untouched.
  if (state.currentDefinition() != nullptr) return {};
  const auto available = state.availableDefinitions();
  state.definitionID =
      available.empty() ? std::nullopt : std::optional<std::string>(available.front().id);
  state.select(firstID(state.currentVariants()));
  return {};
}

CustomFirmwareFeature::E CustomFirmwareFeature::libraryLoaded(State& state,
                                                              const LibraryLoaded& action) {
  // A failed reload replaces any library loaded earlier with the failure.
  if (const Error* error = failure(action.result)) {
    state.library = Loadable<Library>::failed(error->userFacingMessage());
    return {};
  }
  const Library& loaded = std::get<Library>(action.result);
  state.library = Loadable<Library>::loaded(loaded);
  // When the edited variant is still in the library, the editor is rebased onto the reloaded copy,
  // unless a save is in flight whose own result will replace it. The selection stays as it is.
  if (state.editor) {
    const auto reloaded =
        std::find_if(loaded.variants.begin(), loaded.variants.end(),
                     [&](const FirmwareVariant& v) { return v.id == state.editor->base().id; });
    if (reloaded != loaded.variants.end()) {
      if (!state.editor->isSaving()) state.editor->rebase(*reloaded);
      return {};
    }
  }
  // Otherwise the selected id is kept if it still exists under the current definition; if not, the
  // first variant is selected.
  const auto variants = state.currentVariants();
  const bool selectedStays =
      state.selectedVariantID &&
      std::any_of(variants.begin(), variants.end(),
                  [&](const FirmwareVariant& v) { return v.id == *state.selectedVariantID; });
  state.select(selectedStays ? state.selectedVariantID : firstID(variants));
  return {};
}

CustomFirmwareFeature::E CustomFirmwareFeature::selectDefinition(State& state,
                                                                 const SelectDefinition& action) {
  // Ignored while work runs, for the id already chosen, or for an id not available to this model.
  if (state.isWorking() || state.definitionID == action.id) return {};
  const auto available = state.availableDefinitions();
  if (std::none_of(available.begin(), available.end(),
                   [&](const FirmwareDefinition& d) { return d.id == action.id; })) {
    return {};
  }
  state.definitionID = action.id;
  // The stock package and any prepared install belong to the old definition, so they are cleared
  // and a running stock load is cancelled.
  state.stock = Loadable<FirmwarePackage>::idle();
  state.install.reset();
  state.select(firstID(state.currentVariants()));
  return E::cancel(CancelID::stock);
}

CustomFirmwareFeature::E CustomFirmwareFeature::readDevice(State& state) {
  // Without the OTA interface the read fails at once with the wired-only text, and no client call
  // is made.
  if (!state.isConnected || state.isWorking()) return {};
  if (!state.exposesUpdateInterface()) {
    state.device = Loadable<DeviceFirmwareStatus>::failed(kWiredOnlyText);
    return {};
  }
  state.device = Loadable<DeviceFirmwareStatus>::loading();
  // With cancelInFlight, a newer read replaces an older one still running, so only the latest
  // result arrives.
  return E::run(
      [read = dependencies_->customFirmwareClient.deviceFirmware, keyboard = state.keyboard](
          Send<Action> send, std::stop_token) {
        send(DeviceLoaded{resultOf([&] { return read(keyboard); })});
      },
      {.id = CancelID::device, .cancelInFlight = true});
}

CustomFirmwareFeature::E CustomFirmwareFeature::reloadLibrary(State& state) {
  // A loaded library stays visible during a reload; only an unloaded field switches to loading.
  if (!state.library.value()) state.library = Loadable<Library>::loading();
  return E::run(
      [variants = dependencies_->customFirmwareClient.variants,
       records = dependencies_->customFirmwareClient.flashRecords](Send<Action> send,
                                                                   std::stop_token) {
        // Variants are read before records, and both go back in a single LibraryLoaded.
        send(LibraryLoaded{resultOf([&] {
          auto saved = variants();
          return Library{std::move(saved), records()};
        })});
      },
      {.id = CancelID::library, .cancelInFlight = true});
}

CustomFirmwareFeature::E CustomFirmwareFeature::fetchStock(State& state) {
  const FirmwareDefinition* definition = state.currentDefinition();
  // A tap while the stock is already loading is ignored rather than restarting the download.
  if (definition == nullptr || state.isWorking() || state.stock.isLoading()) return {};
  state.stock = Loadable<FirmwarePackage>::loading();
  return E::run(
      [fetch = dependencies_->customFirmwareClient.stockPackage, definition = *definition](
          Send<Action> send, std::stop_token) {
        send(StockLoaded{definition.id, resultOf([&] { return fetch(definition); })});
      },
      {.id = CancelID::stock, .cancelInFlight = true});
}

CustomFirmwareFeature::E CustomFirmwareFeature::stockFileSelected(State& state,
                                                                  const StockFileSelected& action) {
  // A picker failure marks the stock failed; a path starts the import.
  if (const Error* error = failure(action.result)) {
    state.stock = Loadable<FirmwarePackage>::failed(error->userFacingMessage());
    return {};
  }
  const FirmwareDefinition* definition = state.currentDefinition();
  if (definition == nullptr || state.isWorking()) return {};
  state.stock = Loadable<FirmwarePackage>::loading();
  // Replaces a running download or import of the stock image.
  return E::run(
      [open = dependencies_->customFirmwareClient.importStock, definition = *definition,
       file = std::get<std::filesystem::path>(action.result)](Send<Action> send, std::stop_token) {
        send(StockLoaded{definition.id, resultOf([&] { return open(definition, file); })});
      },
      {.id = CancelID::stock, .cancelInFlight = true});
}

CustomFirmwareFeature::E CustomFirmwareFeature::selectVariant(State& state,
                                                              const SelectVariant& action) {
  // Choosing the selected id again does nothing. With unsaved edits, the discard alert is shown
  // and the switch happens only through DiscardAndSelect.
  if (state.isWorking() || action.id == state.selectedVariantID) return {};
  if (state.editor && state.editor->isDirty()) {
    state.alert = CustomFirmwareFeature::discardAlert(action.id);
    return {};
  }
  state.select(action.id);
  return {};
}

CustomFirmwareFeature::E CustomFirmwareFeature::variantCreated(State& state,
                                                               const VariantCreated& action) {
  if (const Error* error = failure(action.result)) {
    state.notice = error->userFacingMessage();
    return {};
  }
  // The new variant joins the library, but it is opened only when the current editor has no
  // unsaved edits, so a draft is not thrown away.
  const auto& created = std::get<FirmwareVariant>(action.result);
  state.upsertVariant(created);
  if (!(state.editor && state.editor->isDirty())) state.select(created.id);
  return {};
}

CustomFirmwareFeature::E CustomFirmwareFeature::deleteVariant(State& state) {
  if (!state.selectedVariantID || state.isWorking()) return {};
  // The alert's name is empty when no editor is open.
  const std::string name = state.editor ? state.editor->base().name : std::string();
  state.alert = CustomFirmwareFeature::deleteAlert(*state.selectedVariantID, name);
  return {};
}

CustomFirmwareFeature::E CustomFirmwareFeature::variantDeleted(State& state,
                                                               const VariantDeleted& action) {
  if (const Error* error = failure(action.result)) {
    state.notice = error->userFacingMessage();
    return {};
  }
  // The variant is removed from the local copy instead of reloading the library. If it was
  // selected, the first remaining variant is selected.
  const UUID& id = std::get<UUID>(action.result);
  if (const Library* loaded = state.library.value()) {
    Library remaining = *loaded;
    std::erase_if(remaining.variants, [&](const FirmwareVariant& v) { return v.id == id; });
    state.library = Loadable<Library>::loaded(std::move(remaining));
  }
  if (state.selectedVariantID == id) state.select(firstID(state.currentVariants()));
  return {};
}

CustomFirmwareFeature::E CustomFirmwareFeature::optionChanged(State& state,
                                                              const OptionChanged& action) {
  if (state.isWorking()) return {};
  const FirmwareDefinition* definition = state.currentDefinition();
  if (definition == nullptr) return {};
  // Unknown option ids and a missing editor are ignored.
  const CustomizationOption* option = definition->option(action.optionID);
  if (option == nullptr || !state.editor) return {};
  state.editor->select(action.value, *option);
  return {};
}

CustomFirmwareFeature::E CustomFirmwareFeature::removeUnknownSelections(State& state) {
  if (state.isWorking()) return {};
  const FirmwareDefinition* definition = state.currentDefinition();
  if (definition == nullptr || !state.editor) return {};
  state.editor->removeUnknownSelections(*definition);
  return {};
}

CustomFirmwareFeature::E CustomFirmwareFeature::save(State& state) {
  if (state.isWorking()) return {};
  const FirmwareDefinition* definition = state.currentDefinition();
  if (definition == nullptr || !state.editor) return {};
  // Saving works on a copy of the editor. If beginSaving returns no variant, State keeps its
  // editor unchanged.
  VariantEditor editor = *state.editor;
  const std::optional<FirmwareVariant> variant = editor.beginSaving();
  if (!variant) return {};
  state.editor = std::move(editor);
  state.notice.reset();
  std::optional<FirmwarePackage> package;
  // The stock package goes along only when it is loaded; otherwise the client receives nullopt.
  if (const FirmwarePackage* stock = state.stock.value()) package = *stock;
  return E::run(
      [save = dependencies_->customFirmwareClient.saveVariant, variant = *variant,
       definition = *definition, package = std::move(package)](Send<Action> send, std::stop_token) {
        send(
            VariantSaved{variant.id, resultOf([&] { return save(variant, definition, package); })});
      },
      {.id = CancelID::variant});
}

CustomFirmwareFeature::E CustomFirmwareFeature::variantSaved(State& state,
                                                             const VariantSaved& action) {
  // Results are matched to the open editor by the base id carried in VariantSaved.
  const bool ownEditor = state.editor && state.editor->base().id == action.variantID;
  if (const Error* error = failure(action.result)) {
    // Only the save of this variant ends: another variant's editor may be
    // saving meanwhile and waits for its own result.
    if (ownEditor) state.editor->endSaving();
    state.notice = error->userFacingMessage();
    return {};
  }
  const auto& saved = std::get<FirmwareVariant>(action.result);
  state.upsertVariant(saved);
  // On success, a new editor is built from the saved variant when it is still the one open.
  if (state.editor && state.editor->base().id == saved.id) state.editor.emplace(saved);
  return {};
}

CustomFirmwareFeature::E CustomFirmwareFeature::alert(State& state, const Alert& action) {
  if (std::holds_alternative<AlertDismissed>(action.action)) {
    // The dismissal does not say which alert closed: a prepared install is
    // dropped unless it is being written.
    if (!state.isWorking()) state.install.reset();
    return {};
  }
  return std::visit(Overloaded{
                        [&](const ConfirmDelete& confirm) {
                          // The delete effect sends back the id itself, so VariantDeleted knows
                          // which variant to drop.
                          return E::run(
                              [remove = dependencies_->customFirmwareClient.deleteVariant,
                               id = confirm.id](Send<Action> send, std::stop_token) {
                                send(VariantDeleted{resultOf([&] {
                                  remove(id);
                                  return id;
                                })});
                              },
                              {.id = CancelID::variant});
                        },
                        [&](const DiscardAndSelect& discard) -> E {
                          // Discards the draft before switching, so the next editor starts from
                          // the saved base.
                          if (state.editor) state.editor->discard();
                          state.select(discard.id);
                          return {};
                        },
                        [&](const ConfirmInstall&) { return confirmInstall(state); },
                    },
                    std::get<AlertAction>(action.action));
}

CustomFirmwareFeature::E CustomFirmwareFeature::installPrepared(State& state,
                                                                const InstallPrepared& action) {
  if (const Error* error = failure(action.result)) {
    // Preparation failure shows a failed phase; no install is stored and no alert appears.
    state.phase = Phase::failed(error->userFacingMessage());
    return {};
  }
  const auto& install = std::get<CustomFirmwareInstall>(action.result);
  // Preparation ends here; the install waits in State until the alert is confirmed or dismissed.
  state.phase = Phase::idle();
  state.install = install;
  const DeviceFirmwareStatus* status = state.device.value();
  // It counts as a reinstall when the device's current CRC equals the image's embedded CRC. With
  // no device status it never does.
  const bool isReinstall = status != nullptr && status->crc == install.package.image.embeddedCRC;
  state.alert = CustomFirmwareFeature::installAlert(install, state.keyboard, isReinstall);
  return {};
}

CustomFirmwareFeature::E CustomFirmwareFeature::confirmInstall(State& state) {
  // Checked again because the connection, the interface or the running work may have changed while
  // the alert was open.
  if (!state.install || !state.isConnected || !state.exposesUpdateInterface() ||
      state.isWorking()) {
    return {};
  }
  // Decided with the confirmation: a quit either waits for this install
  // from now on (after the write, for as long as the phase is active), or
  // has begun already and nothing of it may run.
  std::optional<FirmwareWritePermit> permit = dependencies_->customFirmwareClient.beginWrite();
  if (!permit) {
    state.phase = Phase::failed(FirmwareWritePermit::kRefusedText);
    state.install.reset();
    return {};
  }
  // Starts at zero progress so the page shows flashing before the first report arrives.
  state.phase = Phase::flashing(0, 0, 0);
  // The permit goes with the body's captures, once the write has ended.
  return E::run(
      [flash = dependencies_->customFirmwareClient.flash, install = *state.install,
       keyboard = state.keyboard, permit = std::move(*permit)](Send<Action> send, std::stop_token) {
        // Each report is handed to the store's queue and the write goes on at
        // once; the reports and the end keep the order in which they were
        // sent.
        const auto forward = [&send](const orvane::FlashProgress& progress) {
          send(FlashProgress{progress});
        };
        // FlashFinished is sent after every progress report that the flash call forwarded.
        auto result = resultOf([&] { return flash(install, keyboard, forward); });
        send(FlashFinished{std::move(result)});
      },
      {.id = CancelID::flash});
}

CustomFirmwareFeature::E CustomFirmwareFeature::flashFinished(State& state,
                                                              const FlashFinished& action) {
  // On failure the install is dropped and the device is read again to show what is now on it.
  if (const Error* error = failure(action.result)) {
    state.phase = Phase::failed(error->userFacingMessage());
    state.install.reset();
    return E::send(ReadDevice{});
  }
  // This branch runs only when no install is stored in State.
  if (!state.install) {
    // Nothing to verify against: the phase must not stay active (the
    // keyboard would count as busy for good).
    state.phase = Phase::failed(kUnverifiableText);
    return E::send(ReadDevice{});
  }
  // Verification runs under the waiting-for-reboot phase on the same cancel id as the write; only
  // the keyboard id is passed to verify.
  state.phase = Phase::waitingForReboot();
  return E::run(
      [verify = dependencies_->customFirmwareClient.verify, install = *state.install,
       keyboard = state.keyboard.id](Send<Action> send, std::stop_token) {
        send(VerifyFinished{resultOf([&] { return verify(install, keyboard); })});
      },
      {.id = CancelID::flash});
}

CustomFirmwareFeature::E CustomFirmwareFeature::verifyFinished(State& state,
                                                               const VerifyFinished& action) {
  if (const Error* error = failure(action.result)) {
    // A verification error fails the phase, then both the library and the device are reloaded.
    state.phase = Phase::failed(kVerificationFailedPrefix + error->userFacingMessage());
    state.install.reset();
    return E::merge(E::send(ReloadLibrary{}), E::send(ReadDevice{}));
  }
  const auto& verification = std::get<CustomFirmwareVerification>(action.result);
  // The verified status becomes the device value directly, so no separate read is queued on
  // success.
  state.device = Loadable<DeviceFirmwareStatus>::loaded(verification.status);
  // The target is empty if no install is stored.
  const std::string target =
      state.install ? CustomFirmwareFeature::targetText(state.install->variant) : std::string();
  std::optional<std::string> recordingFailure;
  if (verification.recordingError) {
    recordingFailure = kRecordingFailurePrefix + message(*verification.recordingError);
  }
  // A failed record save is still reported as finished, with the failure text attached.
  state.phase = Phase::finished(target, verification.status, std::move(recordingFailure));
  state.install.reset();
  // The library is reloaded so that its records include this write.
  return E::send(ReloadLibrary{});
}

CustomFirmwareFeature::E CustomFirmwareFeature::keyboardUpdated(State& state,
                                                                const KeyboardUpdated& action) {
  // The keyboard summary is updated on every event, but reads are skipped while work runs.
  const bool wasConnected = state.isConnected;
  state.isConnected = action.keyboard.has_value();
  if (action.keyboard) state.keyboard = *action.keyboard;
  if (state.isWorking()) return {};
  // Only a change from disconnected to connected triggers a read; staying connected does not.
  if (!wasConnected && state.isConnected) return E::send(ReadDevice{});
  return {};
}

// Only the latest catalog load survives, because of cancelInFlight on CancelID::catalog.
CustomFirmwareFeature::E CustomFirmwareFeature::loadCatalog() const {
  return E::run([load = dependencies_->customFirmwareClient.loadDefinitions](
                    Send<Action> send,
                    std::stop_token) { send(CatalogLoaded{resultOf([&] { return load(); })}); },
                {.id = CancelID::catalog, .cancelInFlight = true});
}

// Blocked while a save is in flight. Duplicating needs an open editor and copies its saved base,
// not the draft.
CustomFirmwareFeature::E CustomFirmwareFeature::create(State& state, bool duplicate) {
  const FirmwareDefinition* definition = state.currentDefinition();
  if (definition == nullptr || state.isWorking()) return {};
  if (state.editor && state.editor->isSaving()) return {};
  if (duplicate && !state.editor) return {};
  std::optional<FirmwareVariant> source;
  if (duplicate) source = state.editor->base();
  // Default names are checked only against the current definition's variants.
  const auto variants = state.currentVariants();
  const std::string name = source
                               ? CustomFirmwareFeature::duplicateVariantName(source->name, variants)
                               : CustomFirmwareFeature::newVariantName(variants);
  state.notice.reset();
  return E::run(
      [createVariant = dependencies_->customFirmwareClient.createVariant, name,
       definition = *definition, source = std::move(source)](Send<Action> send, std::stop_token) {
        send(VariantCreated{resultOf([&] { return createVariant(name, definition, source); })});
      },
      {.id = CancelID::variant});
}

CustomFirmwareFeature::E CustomFirmwareFeature::prepare(State& state,
                                                        std::optional<FirmwareVariant> variant) {
  const FirmwareDefinition* definition = state.currentDefinition();
  const FirmwarePackage* stock = state.stock.value();
  if (definition == nullptr || stock == nullptr) return {};
  state.phase = Phase::preparing();
  return E::run(
      [prepareInstall = dependencies_->customFirmwareClient.prepareInstall,
       variant = std::move(variant), definition = *definition,
       stock = *stock](Send<Action> send, std::stop_token) {
        send(InstallPrepared{resultOf([&] { return prepareInstall(variant, definition, stock); })});
      },
      {.id = CancelID::flash});
}

// ---------------------------------------------------------------------------
// Default names

std::string CustomFirmwareFeature::newVariantName(const std::vector<FirmwareVariant>& among) {
  // The count starts at the number of variants plus one and climbs. With two variants named 方案 1
  // and 方案 3, the first candidate 方案 3 is taken, so the result is 方案 4.
  const auto taken = [&](const std::string& name) {
    return std::any_of(among.begin(), among.end(),
                       [&](const FirmwareVariant& v) { return v.name == name; });
  };
  for (std::size_t number = among.size() + 1;; ++number) {
    std::string candidate = "方案 " + std::to_string(number);
    if (!taken(candidate)) return candidate;
  }
}

std::string CustomFirmwareFeature::duplicateVariantName(const std::string& source,
                                                        const std::vector<FirmwareVariant>& among) {
  const auto taken = [&](const std::string& name) {
    return std::any_of(among.begin(), among.end(),
                       [&](const FirmwareVariant& v) { return v.name == name; });
  };
  // The bare copy suffix is tried first, then numbers from 2 upward. If source 副本 is taken, the
  // result is source 副本 2.
  const std::string first = source + " 副本";
  if (!taken(first)) return first;
  for (std::size_t number = 2;; ++number) {
    std::string candidate = first + " " + std::to_string(number);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace orvane
