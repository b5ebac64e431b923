#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"

#include <algorithm>
#include <utility>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/Reducer.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {
namespace {

using Feature = CustomFirmwareFeature;
using State = Feature::State;
using Action = Feature::Action;
using CancelID = Feature::CancelID;
using Phase = Feature::Phase;
using Fx = Effect<Action>;

constexpr const char* kVerificationFailedPrefix = "写入已完成，但验证未通过：";
// A write that ended while nothing was prepared cannot be verified; the
// keyboard is read again instead.
constexpr const char* kUnverifiableText =
    "写入已结束，但缺少写入的镜像信息，无法验证；已重新读取键盘固件";
constexpr const char* kRecordingFailurePrefix = "写入记录未能保存：";

template <class T>
Loadable<T> loadable(const Result<T>& result) {
  if (const T* value = std::get_if<T>(&result)) return Loadable<T>::loaded(*value);
  return Loadable<T>::failed(std::get<Error>(result).userFacingMessage());
}

template <class T>
const Error* failure(const Result<T>& result) {
  return std::get_if<Error>(&result);
}

std::optional<UUID> firstID(const std::vector<FirmwareVariant>& variants) {
  if (variants.empty()) return std::nullopt;
  return variants.front().id;
}

}  // namespace

// ---------------------------------------------------------------------------
// State

bool Feature::Phase::isActive() const {
  return std::holds_alternative<Flashing>(value) || std::holds_alternative<Preparing>(value) ||
         std::holds_alternative<VerifyingImage>(value) ||
         std::holds_alternative<WaitingForReboot>(value);
}

Feature::State::State(KeyboardSummary summary) : keyboard(std::move(summary)) {}

const KeyboardModel* Feature::State::model() const { return keyboard.modelRow(); }

std::vector<FirmwareDefinition> Feature::State::availableDefinitions() const {
  const KeyboardModel* row = model();
  const DefinitionCatalog* loaded = catalog.value();
  if (row == nullptr || loaded == nullptr) return {};
  return loaded->definitionsFor(*row);
}

const FirmwareDefinition* Feature::State::currentDefinition() const {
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

std::vector<FirmwareVariant> Feature::State::currentVariants() const {
  const Library* loaded = library.value();
  if (!definitionID || loaded == nullptr) return {};
  std::vector<FirmwareVariant> variants;
  for (const auto& variant : loaded->variants) {
    if (variant.definitionID == *definitionID) variants.push_back(variant);
  }
  return variants;
}

std::optional<InstalledFirmware> Feature::State::installedFirmware() const {
  const DeviceFirmwareStatus* status = device.value();
  const DefinitionCatalog* loaded = catalog.value();
  if (status == nullptr || loaded == nullptr) return std::nullopt;
  static const Library empty;
  const Library& saved = library.value() ? *library.value() : empty;
  return InstalledFirmware::identify(status->crc, loaded->definitions, saved.variants,
                                     saved.records);
}

bool Feature::State::exposesUpdateInterface() const {
  const KeyboardModel* row = model();
  return row != nullptr && row->ota && keyboard.exposes(row->ota->usagePage);
}

std::vector<std::string> Feature::State::unknownSelections() const {
  const FirmwareDefinition* definition = currentDefinition();
  if (definition == nullptr || !editor) return {};
  return definition->resolve(editor->draft().selections).unknown;
}

bool Feature::State::canRestoreStock() const {
  return isConnected && !isWorking() && exposesUpdateInterface() &&
         currentDefinition() != nullptr && stock.value() != nullptr;
}

bool Feature::State::canInstall() const {
  return editor && canRestoreStock() && !editor->isDirty() && !editor->isSaving() &&
         unknownSelections().empty();
}

void Feature::State::select(const std::optional<UUID>& variantID) {
  selectedVariantID = variantID;
  editor.reset();
  if (!variantID) return;
  for (auto& variant : currentVariants()) {
    if (variant.id == *variantID) {
      editor.emplace(std::move(variant));
      return;
    }
  }
}

void Feature::State::upsertVariant(const FirmwareVariant& variant) {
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

// One step of the lab for one action; effects copy the client members they
// call and the state values they need when they are made.
class CustomFirmwareFeature::Reducer {
 public:
  Reducer(State& state, const Dependencies& dependencies)
      : state_(state), client_(dependencies.customFirmwareClient) {}

  Fx operator()(const BindingAction<State>&) { return {}; }

  // --- Loading ------------------------------------------------------------

  Fx operator()(const Task&) {
    std::vector<Fx> effects;
    effects.push_back(Fx::send(ReadDevice{}));
    // A load still marked loading was cancelled when the page left (its
    // work is tied to the page) or is being replaced: either way it starts
    // again, so that no field waits for a result that never comes.
    if (!state_.catalog.value()) {
      state_.catalog = Loadable<DefinitionCatalog>::loading();
      effects.push_back(loadCatalog());
    }
    if (!state_.library.value()) effects.push_back(Fx::send(ReloadLibrary{}));
    return Fx::merge(std::move(effects));
  }

  Fx operator()(const CatalogLoaded& action) {
    state_.catalog = loadable(action.result);
    state_.definitionsFolder = client_.definitionsFolder;
    if (state_.currentDefinition() != nullptr) return {};
    const auto available = state_.availableDefinitions();
    state_.definitionID =
        available.empty() ? std::nullopt : std::optional<std::string>(available.front().id);
    state_.select(firstID(state_.currentVariants()));
    return {};
  }

  Fx operator()(const LibraryLoaded& action) {
    if (const Error* error = failure(action.result)) {
      state_.library = Loadable<Library>::failed(error->userFacingMessage());
      return {};
    }
    const Library& loaded = std::get<Library>(action.result);
    state_.library = Loadable<Library>::loaded(loaded);
    if (state_.editor) {
      const auto reloaded =
          std::find_if(loaded.variants.begin(), loaded.variants.end(),
                       [&](const FirmwareVariant& v) { return v.id == state_.editor->base().id; });
      if (reloaded != loaded.variants.end()) {
        if (!state_.editor->isSaving()) state_.editor->rebase(*reloaded);
        return {};
      }
    }
    const auto variants = state_.currentVariants();
    const bool selectedStays =
        state_.selectedVariantID &&
        std::any_of(variants.begin(), variants.end(),
                    [&](const FirmwareVariant& v) { return v.id == *state_.selectedVariantID; });
    state_.select(selectedStays ? state_.selectedVariantID : firstID(variants));
    return {};
  }

  Fx operator()(const DeviceLoaded& action) {
    state_.device = loadable(action.result);
    return {};
  }

  Fx operator()(const SelectDefinition& action) {
    if (state_.isWorking() || state_.definitionID == action.id) return {};
    const auto available = state_.availableDefinitions();
    if (std::none_of(available.begin(), available.end(),
                     [&](const FirmwareDefinition& d) { return d.id == action.id; })) {
      return {};
    }
    state_.definitionID = action.id;
    state_.stock = Loadable<FirmwarePackage>::idle();
    state_.install.reset();
    state_.select(firstID(state_.currentVariants()));
    return Fx::cancel(CancelID::stock);
  }

  Fx operator()(const ReadDevice&) {
    if (!state_.isConnected || state_.isWorking()) return {};
    if (!state_.exposesUpdateInterface()) {
      state_.device = Loadable<DeviceFirmwareStatus>::failed(kWiredOnlyText);
      return {};
    }
    state_.device = Loadable<DeviceFirmwareStatus>::loading();
    return Fx::run(
        [read = client_.deviceFirmware, keyboard = state_.keyboard](Send<Action> send,
                                                                    std::stop_token) {
          send(DeviceLoaded{resultOf([&] { return read(keyboard); })});
        },
        {.id = CancelID::device, .cancelInFlight = true});
  }

  Fx operator()(const ReloadLibrary&) {
    if (!state_.library.value()) state_.library = Loadable<Library>::loading();
    return Fx::run(
        [variants = client_.variants, records = client_.flashRecords](Send<Action> send,
                                                                      std::stop_token) {
          send(LibraryLoaded{resultOf([&] {
            auto saved = variants();
            return Library{std::move(saved), records()};
          })});
        },
        {.id = CancelID::library, .cancelInFlight = true});
  }

  Fx operator()(const FetchStockTapped&) {
    const FirmwareDefinition* definition = state_.currentDefinition();
    if (definition == nullptr || state_.isWorking() || state_.stock.isLoading()) return {};
    state_.stock = Loadable<FirmwarePackage>::loading();
    return Fx::run(
        [fetch = client_.stockPackage, definition = *definition](Send<Action> send,
                                                                 std::stop_token) {
          send(StockLoaded{definition.id, resultOf([&] { return fetch(definition); })});
        },
        {.id = CancelID::stock, .cancelInFlight = true});
  }

  Fx operator()(const ImportStockTapped&) {
    if (state_.currentDefinition() == nullptr || state_.isWorking()) return {};
    state_.isImporting = true;
    return {};
  }

  Fx operator()(const StockFileSelected& action) {
    if (const Error* error = failure(action.result)) {
      state_.stock = Loadable<FirmwarePackage>::failed(error->userFacingMessage());
      return {};
    }
    const FirmwareDefinition* definition = state_.currentDefinition();
    if (definition == nullptr || state_.isWorking()) return {};
    state_.stock = Loadable<FirmwarePackage>::loading();
    // Replaces a running download or import of the stock image.
    return Fx::run(
        [open = client_.importStock, definition = *definition,
         file = std::get<std::filesystem::path>(action.result)](Send<Action> send,
                                                                std::stop_token) {
          send(StockLoaded{definition.id, resultOf([&] { return open(definition, file); })});
        },
        {.id = CancelID::stock, .cancelInFlight = true});
  }

  Fx operator()(const StockLoaded& action) {
    if (state_.definitionID == action.definitionID) state_.stock = loadable(action.result);
    return {};
  }

  // --- Variants -------------------------------------------------------------

  Fx operator()(const SelectVariant& action) {
    if (state_.isWorking() || action.id == state_.selectedVariantID) return {};
    if (state_.editor && state_.editor->isDirty()) {
      state_.alert = Feature::discardAlert(action.id);
      return {};
    }
    state_.select(action.id);
    return {};
  }

  Fx operator()(const NewVariantTapped&) { return create(false); }
  Fx operator()(const DuplicateVariantTapped&) { return create(true); }

  Fx operator()(const VariantCreated& action) {
    if (const Error* error = failure(action.result)) {
      state_.notice = error->userFacingMessage();
      return {};
    }
    const auto& created = std::get<FirmwareVariant>(action.result);
    state_.upsertVariant(created);
    if (!(state_.editor && state_.editor->isDirty())) state_.select(created.id);
    return {};
  }

  Fx operator()(const DeleteVariantTapped&) {
    if (!state_.selectedVariantID || state_.isWorking()) return {};
    const std::string name = state_.editor ? state_.editor->base().name : std::string();
    state_.alert = Feature::deleteAlert(*state_.selectedVariantID, name);
    return {};
  }

  Fx operator()(const VariantDeleted& action) {
    if (const Error* error = failure(action.result)) {
      state_.notice = error->userFacingMessage();
      return {};
    }
    const UUID& id = std::get<UUID>(action.result);
    if (const Library* loaded = state_.library.value()) {
      Library remaining = *loaded;
      std::erase_if(remaining.variants, [&](const FirmwareVariant& v) { return v.id == id; });
      state_.library = Loadable<Library>::loaded(std::move(remaining));
    }
    if (state_.selectedVariantID == id) state_.select(firstID(state_.currentVariants()));
    return {};
  }

  Fx operator()(const NameChanged& action) {
    if (state_.isWorking() || !state_.editor) return {};
    state_.editor->rename(action.name);
    return {};
  }

  Fx operator()(const OptionChanged& action) {
    if (state_.isWorking()) return {};
    const FirmwareDefinition* definition = state_.currentDefinition();
    if (definition == nullptr) return {};
    const CustomizationOption* option = definition->option(action.optionID);
    if (option == nullptr || !state_.editor) return {};
    state_.editor->select(action.value, *option);
    return {};
  }

  Fx operator()(const RemoveUnknownSelectionsTapped&) {
    if (state_.isWorking()) return {};
    const FirmwareDefinition* definition = state_.currentDefinition();
    if (definition == nullptr || !state_.editor) return {};
    state_.editor->removeUnknownSelections(*definition);
    return {};
  }

  Fx operator()(const DiscardTapped&) {
    if (state_.editor) state_.editor->discard();
    return {};
  }

  Fx operator()(const SaveTapped&) {
    if (state_.isWorking()) return {};
    const FirmwareDefinition* definition = state_.currentDefinition();
    if (definition == nullptr || !state_.editor) return {};
    VariantEditor editor = *state_.editor;
    const std::optional<FirmwareVariant> variant = editor.beginSaving();
    if (!variant) return {};
    state_.editor = std::move(editor);
    state_.notice.reset();
    std::optional<FirmwarePackage> package;
    if (const FirmwarePackage* stock = state_.stock.value()) package = *stock;
    return Fx::run(
        [save = client_.saveVariant, variant = *variant, definition = *definition,
         package = std::move(package)](Send<Action> send, std::stop_token) {
          send(VariantSaved{variant.id,
                            resultOf([&] { return save(variant, definition, package); })});
        },
        {.id = CancelID::variant});
  }

  Fx operator()(const VariantSaved& action) {
    const bool ownEditor = state_.editor && state_.editor->base().id == action.variantID;
    if (const Error* error = failure(action.result)) {
      // Only the save of this variant ends: another variant's editor may be
      // saving meanwhile and waits for its own result.
      if (ownEditor) state_.editor->endSaving();
      state_.notice = error->userFacingMessage();
      return {};
    }
    const auto& saved = std::get<FirmwareVariant>(action.result);
    state_.upsertVariant(saved);
    if (state_.editor && state_.editor->base().id == saved.id) state_.editor.emplace(saved);
    return {};
  }

  // --- Alerts ---------------------------------------------------------------

  Fx operator()(const Alert& action) {
    if (std::holds_alternative<AlertDismissed>(action.action)) {
      // The dismissal does not say which alert closed: a prepared install is
      // dropped unless it is being written.
      if (!state_.isWorking()) state_.install.reset();
      return {};
    }
    return std::visit(*this, std::get<AlertAction>(action.action));
  }

  Fx operator()(const ConfirmDelete& action) {
    return Fx::run(
        [remove = client_.deleteVariant, id = action.id](Send<Action> send, std::stop_token) {
          send(VariantDeleted{resultOf([&] {
            remove(id);
            return id;
          })});
        },
        {.id = CancelID::variant});
  }

  Fx operator()(const DiscardAndSelect& action) {
    if (state_.editor) state_.editor->discard();
    state_.select(action.id);
    return {};
  }

  // --- Install and restore ----------------------------------------------------

  Fx operator()(const InstallTapped&) {
    if (!state_.canInstall()) return {};
    return prepare(state_.editor->base());
  }

  Fx operator()(const RestoreStockTapped&) {
    if (!state_.canRestoreStock()) return {};
    return prepare(std::nullopt);
  }

  Fx operator()(const InstallPrepared& action) {
    if (const Error* error = failure(action.result)) {
      state_.phase = Phase::failed(error->userFacingMessage());
      return {};
    }
    const auto& install = std::get<CustomFirmwareInstall>(action.result);
    state_.phase = Phase::idle();
    state_.install = install;
    const DeviceFirmwareStatus* status = state_.device.value();
    const bool isReinstall = status != nullptr && status->crc == install.package.image.embeddedCRC;
    state_.alert = Feature::installAlert(install, state_.keyboard, isReinstall);
    return {};
  }

  Fx operator()(const ConfirmInstall&) {
    if (!state_.install || !state_.isConnected || !state_.exposesUpdateInterface() ||
        state_.isWorking()) {
      return {};
    }
    state_.phase = Phase::flashing(0, 0, 0);
    return Fx::run(
        [flash = client_.flash, install = *state_.install, keyboard = state_.keyboard](
            Send<Action> send, std::stop_token) {
          // Each report is handed to the store's queue and the write goes on at
          // once; the reports and the end keep the order in which they were
          // sent.
          const auto forward = [&send](const orvane::FlashProgress& progress) {
            send(FlashProgress{progress});
          };
          auto result = resultOf([&] { return flash(install, keyboard, forward); });
          send(FlashFinished{std::move(result)});
        },
        {.id = CancelID::flash});
  }

  Fx operator()(const FlashProgress& action) {
    std::visit(
        [&](const auto& step) {
          using Step = std::decay_t<decltype(step)>;
          if constexpr (std::is_same_v<Step, orvane::FlashProgress::Started>) {
            state_.phase = Phase::flashing(0, step.totalReports, 0);
          } else if constexpr (std::is_same_v<Step, orvane::FlashProgress::Transferred>) {
            state_.phase = Phase::flashing(step.reports, step.totalReports, step.percent);
          } else {
            state_.phase = Phase::verifyingImage();
          }
        },
        action.progress.value);
    return {};
  }

  Fx operator()(const FlashFinished& action) {
    if (const Error* error = failure(action.result)) {
      state_.phase = Phase::failed(error->userFacingMessage());
      state_.install.reset();
      return Fx::send(ReadDevice{});
    }
    if (!state_.install) {
      // Nothing to verify against: the phase must not stay active (the
      // keyboard would count as busy for good).
      state_.phase = Phase::failed(kUnverifiableText);
      return Fx::send(ReadDevice{});
    }
    state_.phase = Phase::waitingForReboot();
    return Fx::run(
        [verify = client_.verify, install = *state_.install, keyboard = state_.keyboard.id](
            Send<Action> send, std::stop_token) {
          send(VerifyFinished{resultOf([&] { return verify(install, keyboard); })});
        },
        {.id = CancelID::flash});
  }

  Fx operator()(const VerifyFinished& action) {
    if (const Error* error = failure(action.result)) {
      state_.phase = Phase::failed(kVerificationFailedPrefix + error->userFacingMessage());
      state_.install.reset();
      return Fx::merge(Fx::send(ReloadLibrary{}), Fx::send(ReadDevice{}));
    }
    const auto& verification = std::get<CustomFirmwareVerification>(action.result);
    state_.device = Loadable<DeviceFirmwareStatus>::loaded(verification.status);
    const std::string target =
        state_.install ? Feature::targetText(state_.install->variant) : std::string();
    std::optional<std::string> recordingFailure;
    if (verification.recordingError) {
      recordingFailure = kRecordingFailurePrefix + message(*verification.recordingError);
    }
    state_.phase = Phase::finished(target, verification.status, std::move(recordingFailure));
    state_.install.reset();
    return Fx::send(ReloadLibrary{});
  }

  Fx operator()(const KeyboardUpdated& action) {
    const bool wasConnected = state_.isConnected;
    state_.isConnected = action.keyboard.has_value();
    if (action.keyboard) state_.keyboard = *action.keyboard;
    if (state_.isWorking()) return {};
    if (!wasConnected && state_.isConnected) return Fx::send(ReadDevice{});
    return {};
  }

 private:
  Fx loadCatalog() {
    return Fx::run(
        [load = client_.loadDefinitions](Send<Action> send, std::stop_token) {
          send(CatalogLoaded{resultOf([&] { return load(); })});
        },
        {.id = CancelID::catalog, .cancelInFlight = true});
  }

  Fx create(bool duplicate) {
    const FirmwareDefinition* definition = state_.currentDefinition();
    if (definition == nullptr || state_.isWorking()) return {};
    if (state_.editor && state_.editor->isSaving()) return {};
    if (duplicate && !state_.editor) return {};
    std::optional<FirmwareVariant> source;
    if (duplicate) source = state_.editor->base();
    const auto variants = state_.currentVariants();
    const std::string name = source ? Feature::duplicateVariantName(source->name, variants)
                                    : Feature::newVariantName(variants);
    state_.notice.reset();
    return Fx::run(
        [createVariant = client_.createVariant, name, definition = *definition,
         source = std::move(source)](Send<Action> send, std::stop_token) {
          send(VariantCreated{resultOf([&] { return createVariant(name, definition, source); })});
        },
        {.id = CancelID::variant});
  }

  Fx prepare(std::optional<FirmwareVariant> variant) {
    const FirmwareDefinition* definition = state_.currentDefinition();
    const FirmwarePackage* stock = state_.stock.value();
    if (definition == nullptr || stock == nullptr) return {};
    state_.phase = Phase::preparing();
    return Fx::run(
        [prepareInstall = client_.prepareInstall, variant = std::move(variant),
         definition = *definition, stock = *stock](Send<Action> send, std::stop_token) {
          send(InstallPrepared{
              resultOf([&] { return prepareInstall(variant, definition, stock); })});
        },
        {.id = CancelID::flash});
  }

  State& state_;
  const CustomFirmwareClient& client_;
};

CustomFirmwareFeature::CustomFirmwareFeature(std::shared_ptr<const Dependencies> dependencies)
    : dependencies_(std::move(dependencies)) {}

Effect<Action> CustomFirmwareFeature::reduce(State& state, const Action& action) {
  return combine(state, action, bindingReducer<State>(),
                 presentingAlert<&State::alert, Alert>([this](State& s, const Action& a) {
                   return std::visit(Reducer(s, *dependencies_), a);
                 }));
}

// ---------------------------------------------------------------------------
// Default names

std::string CustomFirmwareFeature::newVariantName(const std::vector<FirmwareVariant>& among) {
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
  const std::string first = source + " 副本";
  if (!taken(first)) return first;
  for (std::size_t number = 2;; ++number) {
    std::string candidate = first + " " + std::to_string(number);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace orvane
