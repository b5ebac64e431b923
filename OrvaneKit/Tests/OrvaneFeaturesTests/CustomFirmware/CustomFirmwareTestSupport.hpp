/*
 * Describes the lab State as JSON, field by field, through to_json overloads for Phase,
 * VariantEditor and State. describeLoadable reduces each Loadable to a short text or to its
 * value's own JSON. Gate holds a client call on another thread until the test opens it.
 * CustomFirmwareTest owns one shared Dependencies object, exposes its custom-firmware client for
 * tests to fill in, and builds each Lab from it.
 */
#pragma once

// What the lab's reducer tests share: a readable description of the state
// (so that a TestStore mismatch shows the differing lines) and a fixture with
// test dependencies that fail on every client call a test did not expect.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "CustomFirmware/CustomFirmwareFeatureTestStore.hpp"
#include "CustomFirmware/CustomFirmwareSamples.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "Support/FailOnIssues.hpp"

namespace orvane {

namespace testing::customfirmware {

// Rules out idle, loading and failure in that order; only then is value() dereferenced and handed
// to describe.
template <class T, class Describe>
Json describeLoadable(const Loadable<T>& loadable, Describe describe) {
  if (loadable.isIdle()) return "idle";
  if (loadable.isLoading()) return "loading";
  if (const auto* message = loadable.failureMessage()) return "failed: " + *message;
  return describe(*loadable.value());
}

}  // namespace testing::customfirmware

inline void to_json(Json& json, const CustomFirmwareFeature::Phase& phase) {
  using P = CustomFirmwareFeature::Phase;
  // The final else takes every alternative not named above and prints it as waitingForReboot. The
  // CRC of a finished phase is printed in decimal.
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, P::Flashing>) {
          json = "flashing " + std::to_string(c.sent) + "/" + std::to_string(c.total) + " " +
                 std::to_string(c.percent) + "%";
        } else if constexpr (std::is_same_v<C, P::Finished>) {
          json = "finished " + c.target + " crc " + std::to_string(c.status.crc) +
                 (c.recordingFailure ? " (" + *c.recordingFailure + ")" : "");
        } else if constexpr (std::is_same_v<C, P::Failed>) {
          json = "failed: " + c.message;
        } else if constexpr (std::is_same_v<C, P::Idle>) {
          json = "idle";
        } else if constexpr (std::is_same_v<C, P::Preparing>) {
          json = "preparing";
        } else if constexpr (std::is_same_v<C, P::VerifyingImage>) {
          json = "verifyingImage";
        } else {
          json = "waitingForReboot";
        }
      },
      phase.value);
}

inline void to_json(Json& json, const VariantEditor& editor) {
  Json dirty = Json::array();
  for (const auto& field : editor.dirty()) {
    // Each dirty field appears as name, or as option followed by its id, in the order dirty()
    // returns them.
    dirty.push_back(field.kind == VariantField::Kind::name ? "name" : "option " + field.optionID);
  }
  json = Json{{"case", editor.isEditing() ? "editing" : "viewing"},
              {"base", editor.base()},
              {"draftName", editor.draft().name},
              {"draftSelections", editor.draft().selections},
              {"dirty", dirty},
              {"isSaving", editor.isSaving()}};
}

inline void to_json(Json& json, const CustomFirmwareFeature::State& state) {
  // Starts from an empty object so every key below is present; an absent optional becomes JSON
  // null rather than a missing key.
  json = Json::object();
  json["keyboard"] = state.keyboard.id.description() + " " + state.keyboard.product;
  json["isConnected"] = state.isConnected;
  json["catalog"] = testing::customfirmware::describeLoadable(
      state.catalog, [](const DefinitionCatalog& catalog) {
        Json ids = Json::array();
        for (const auto& definition : catalog.definitions) ids.push_back(definition.id);
        // Definitions are reduced to their ids and rejected files to a count.
        return Json{{"definitions", ids}, {"rejected", catalog.rejected.size()}};
      });
  json["definitionID"] = state.definitionID ? Json(*state.definitionID) : Json();
  json["stock"] =
      testing::customfirmware::describeLoadable(state.stock, [](const FirmwarePackage& package) {
        return Json("package " + package.id.description() + " " + package.displayName());
      });
  json["library"] = testing::customfirmware::describeLoadable(
      state.library, [](const CustomFirmwareFeature::Library& lib) {
        Json variants = Json::array();
        for (const auto& variant : lib.variants) variants.push_back(variant);
        // Records appear only as a count, so differences inside records do not show in this
        // description.
        return Json{{"variants", variants}, {"records", lib.records.size()}};
      });
  json["device"] = testing::customfirmware::describeLoadable(
      state.device, [](const DeviceFirmwareStatus& status) {
        return Json{{"version", status.version}, {"crc", status.crc}};
      });
  json["selectedVariantID"] =
      state.selectedVariantID ? Json(state.selectedVariantID->description()) : Json();
  // Uses the VariantEditor overload above.
  json["editor"] = state.editor ? Json(*state.editor) : Json();
  json["install"] =
      state.install
          ? Json{{"definitionID", state.install->definitionID},
                 {"package", state.install->package.id.description()},
                 {"variant", state.install->variant ? Json(state.install->variant->name) : Json()}}
          : Json();
  // Uses the Phase overload above.
  json["phase"] = state.phase;
  json["notice"] = state.notice ? Json(*state.notice) : Json();
  json["isImporting"] = state.isImporting;
  json["alert"] =
      state.alert ? Json{{"title", state.alert->title}, {"message", state.alert->message}} : Json();
}

namespace testing::customfirmware {

using State = Lab::State;
using Phase = Lab::Phase;

// Holds a client call until the test opens it, so that the results of
// concurrent effects arrive in an order the test decides. Gives up after ten
// seconds, so that a failing test ends instead of hanging.
class Gate {
 public:
  // Sets the flag under the lock and notifies after releasing it, so a waiter woken by notify_all
  // finds the flag already set.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    // The predicate also lets a wait that starts after open() return at once. On timeout the
    // failure is recorded and wait() returns anyway, so the gated call goes on.
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; })) {
      ADD_FAILURE() << "a gated client call was never released";
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

class CustomFirmwareTest : public ::testing::Test {
 protected:
  // Each call builds a new Lab from the shared dependencies.
  Lab lab() const { return Lab(dependencies); }

  FailOnIssues failOnIssues;
  // Every client member is unimplemented until a test gives it.
  std::shared_ptr<Dependencies> dependencies = std::make_shared<Dependencies>();
  // Binds to the client inside dependencies; this works only because dependencies is declared, and
  // so initialised, before this reference.
  CustomFirmwareClient& client = dependencies->customFirmwareClient;
};

}  // namespace testing::customfirmware
}  // namespace orvane
