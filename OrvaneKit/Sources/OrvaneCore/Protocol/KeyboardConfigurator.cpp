/*
 * Implements the configurator's three device operations and its two static validators. apply
 * validates the whole intent first. Then, inside one trace, it opens the vendor channel and reads
 * the current configuration. It resolves the intent against that configuration and plans byte
 * writes of only the changed ranges. It sends those writes, plus any profile switch, in a single
 * session.configure call, then reads back and checks the result. activateProfile and writeProfile
 * follow the same open, session, write and verify path for a single switch or a single profile
 * patch.
 */
#include "OrvaneCore/Protocol/KeyboardConfigurator.hpp"
#include "OrvaneCore/Domain/OpenedChannel.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/VendorSession.hpp"

namespace orvane {

namespace {

// Message of the writeNotApplied error raised when a read-back profile is missing or differs from
// the expected one in a field the patch touched.
constexpr const char* kReadBackMismatch = "读回的配置与写入不一致";

// One bytes-at-offset write of a plan.
struct WriteItem {
  std::vector<std::uint8_t> bytes;
  // Absolute offset in the configuration space: the profile index times
  // VendorSession::kProfileBlockLength, plus the start of the changed range.
  int offset = 0;
};

// Result of apply's traced body: the configuration to return, and whether any write was sent,
// which picks the trace outcome.
struct Applied {
  KeyboardConfiguration configuration;
  bool written = false;
};

DiagnosticOutcome writtenOutcome(bool written) {
  return written ? DiagnosticOutcome::success : DiagnosticOutcome::noChange;
}

// True when any of `fields` appears in `changed`, so differences in fields a patch did not touch
// are ignored; an empty `fields` gives false.
bool anyOf(const ProfileFieldSet& changed, const ProfileFieldSet& fields) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](ProfileField field) { return changed.contains(field); });
}

}  // namespace

KeyboardConfigurator::KeyboardConfigurator(std::shared_ptr<ReportChannelProvider> channels,
                                           Diagnostics diagnostics)
    : channels_(std::move(channels)), diagnostics_(std::move(diagnostics)) {
  // Refusing a null provider here lets every operation dereference channels_ without checking.
  if (!channels_) throw std::invalid_argument("a configurator needs a channel provider");
}

void KeyboardConfigurator::validatePatch(const ProfilePatch& patch, const KeyboardModel& model) {
  const ProfileFieldSet supported = model.supportedFields();
  std::vector<std::string> unsupported;
  for (ProfileField field : patch.fields) {
    if (!supported.contains(field)) unsupported.emplace_back(toString(field));
  }
  if (!unsupported.empty()) {
    // Every unsupported field is collected before throwing, and the names are sorted so the
    // message does not depend on the set's iteration order.
    std::sort(unsupported.begin(), unsupported.end());
    std::string names;
    for (const auto& name : unsupported) {
      if (!names.empty()) names += "、";
      names += name;
    }
    throw OrvaneError::unsupportedSetting(model.name + " 不支持修改 " + names);
  }
  // The effect code is checked only when the patch changes the effect and carries values; other
  // value ranges are not checked here.
  if (patch.fields.contains(ProfileField::effect) && patch.values &&
      !model.effect(patch.values->effect)) {
    char code[8];
    // A byte-sized code prints as e.g. 0x0A, five characters with the terminator; snprintf
    // truncates rather than overflows the 8-byte buffer.
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(patch.values->effect));
    throw OrvaneError::unsupportedSetting(model.name + " 不支持灯效值 " + code);
  }
}

void KeyboardConfigurator::validateProfile(int index, const KeyboardModel& model) {
  // Example: profileCount 4 accepts 0 to 3 and rejects -1 and 4.
  if (index < 0 || index >= model.profileCount) {
    throw OrvaneError::unsupportedSetting(model.name + " 只有 " +
                                          std::to_string(model.profileCount) + " 个配置档");
  }
}

KeyboardConfiguration KeyboardConfigurator::apply(const ConfigurationIntent& intent,
                                                  const KeyboardSummary& keyboard) const {
  const KeyboardModel& model = keyboard.requiredModel();
  // Checks run in order (each patch's index and fields, then activePatch, then activeProfile), and
  // the first failure is thrown before any trace or channel exists.
  for (const auto& [index, patch] : intent.patches) {
    validateProfile(index, model);
    validatePatch(patch, model);
  }
  if (intent.activePatch) validatePatch(*intent.activePatch, model);
  if (intent.activeProfile) validateProfile(*intent.activeProfile, model);

  // Example: an intent with activeProfile 2 and no patches is a pure switch and is traced as
  // profileActivate.
  const bool onlySwitches = intent.patches.empty() && !intent.activePatch && intent.activeProfile;
  const auto operation =
      onlySwitches ? DiagnosticOperation::profileActivate : DiagnosticOperation::configurationWrite;
  // The origin is taken once so the outer trace and the read-back trace record the same one.
  const auto origin = currentDiagnosticOriginOrBackground();

  Applied applied = diagnostics_.trace(
      operation, origin, DiagnosticMetrics{},
      [](const Applied& result) { return writtenOutcome(result.written); },
      [&]() -> Applied {
        // The current task's stop token is handed to the provider, so a stop can interrupt opening
        // the channel.
        OpenedChannel channel(channels_->openChannel(keyboard.id, model.vendorUsagePage,
                                                     model.vendorReportID,
                                                     TaskContext::current().stopToken));
        const VendorSession session(channel.get(), model.vendorReportID, replyTimeout,
                                    diagnostics_);

        const KeyboardConfiguration current = session.readConfiguration(model.profileCount);
        // The resolved intent depends on the profile active on the device, so it can only be built
        // after this read; expected is what the device should hold once the writes land.
        const ConfigurationIntent resolved = intent.resolved(current.activeProfile);
        const KeyboardConfiguration expected = resolved.applied(current);

        std::vector<WriteItem> plan;
        for (const auto& [index, patch] : resolved.patches) {
          const auto before = current.profile(index);
          const auto after = expected.profile(index);
          // A profile missing from either configuration contributes no writes.
          if (!before || !after) continue;
          // Changed stretches separated by at most changeGap unchanged bytes merge. Example: if
          // only bytes 3 and 6 of profile 1 change, one item carries bytes 3 to 6 at offset
          // kProfileBlockLength + 3.
          for (const ByteRange& range : before->changedRanges(after->raw, changeGap)) {
            plan.push_back(
                WriteItem{std::vector<std::uint8_t>(after->raw.begin() + range.lowerBound,
                                                    after->raw.begin() + range.upperBound),
                          index * VendorSession::kProfileBlockLength + range.lowerBound});
          }
        }
        const bool switches = expected.activeProfile != current.activeProfile;
        // Nothing differs and no switch is needed: no configure is sent, and written false makes
        // the trace end noChange.
        if (plan.empty() && !switches) return Applied{current, false};
        // Validation bounds the index by profileCount; this guards the narrowing cast below
        // against a model whose count exceeds a byte.
        if (switches && (expected.activeProfile < 0 || expected.activeProfile > 0xFF)) {
          throw std::logic_error("an active profile that does not fit a byte passed validation");
        }

        // All writes go through one configure call, which brackets them with beginConfig and
        // endConfig; the switch byte is written after the profile writes.
        session.configure([&] {
          for (const WriteItem& item : plan) session.write(item.bytes, item.offset);
          if (switches) {
            const std::uint8_t byte = static_cast<std::uint8_t>(expected.activeProfile);
            session.write(std::span<const std::uint8_t>(&byte, 1), 0);
          }
        });

        // The read-back gets its own configurationReadBack trace nested in the write trace.
        const KeyboardConfiguration readBack =
            diagnostics_.trace(DiagnosticOperation::configurationReadBack, origin,
                               [&] { return session.readConfiguration(model.profileCount); });

        // The active profile is verified only when the intent asked for one.
        if (resolved.activeProfile && readBack.activeProfile != expected.activeProfile) {
          throw OrvaneError::writeNotApplied("键盘未切换到指定配置档");
        }
        for (const auto& [index, patch] : resolved.patches) {
          const auto got = readBack.profile(index);
          const auto wanted = expected.profile(index);
          if (!got || !wanted) throw OrvaneError::writeNotApplied(kReadBackMismatch);
          // Only the patched fields must match. Example: if a patch sets one field and the
          // read-back differs only in another field, the write still counts as applied.
          if (anyOf(got->settings().changedFields(wanted->settings()), patch.fields)) {
            throw OrvaneError::writeNotApplied(kReadBackMismatch);
          }
        }
        return Applied{readBack, true};
      });
  // Moves the configuration out of the trace result instead of copying it.
  return std::move(applied.configuration);
}

KeyboardConfiguration KeyboardConfigurator::activateProfile(int index,
                                                            const KeyboardSummary& keyboard) const {
  const auto origin = currentDiagnosticOriginOrBackground();
  return diagnostics_.trace(
      DiagnosticOperation::profileActivate, origin, DiagnosticMetrics{.profile = index}, [&] {
        const KeyboardModel& model = keyboard.requiredModel();
        validateProfile(index, model);
        OpenedChannel channel(channels_->openChannel(keyboard.id, model.vendorUsagePage,
                                                     model.vendorReportID,
                                                     TaskContext::current().stopToken));
        const VendorSession session(channel.get(), model.vendorReportID, replyTimeout,
                                    diagnostics_);
        session.activateProfile(index);
        KeyboardConfiguration readBack =
            diagnostics_.trace(DiagnosticOperation::configurationReadBack, origin,
                               [&] { return session.readConfiguration(model.profileCount); });
        if (readBack.activeProfile != index) {
          // The stuck profile is reported one-based, so profile index 0 appears as 1.
          throw OrvaneError::writeNotApplied("键盘仍停留在配置 " +
                                             std::to_string(readBack.activeProfile + 1));
        }
        // The index equals readBack.activeProfile at this point; only the profiles are moved out
        // of the read-back.
        return KeyboardConfiguration{index, std::move(readBack.profiles)};
      });
}

ProfileUpdate KeyboardConfigurator::writeProfile(int index, const ProfilePatch& patch,
                                                 const KeyboardSummary& keyboard) const {
  const auto origin = currentDiagnosticOriginOrBackground();
  return diagnostics_.trace(
      DiagnosticOperation::configurationWrite, origin, DiagnosticMetrics{.profile = index},
      [](const ProfileUpdate& result) { return writtenOutcome(result.written); },
      [&]() -> ProfileUpdate {
        const KeyboardModel& model = keyboard.requiredModel();
        validateProfile(index, model);
        validatePatch(patch, model);
        OpenedChannel channel(channels_->openChannel(keyboard.id, model.vendorUsagePage,
                                                     model.vendorReportID,
                                                     TaskContext::current().stopToken));
        const VendorSession session(channel.get(), model.vendorReportID, replyTimeout,
                                    diagnostics_);
        // A patch without fields writes nothing; the stop token is checked before the plain read,
        // and written false makes the trace end noChange.
        if (patch.fields.empty()) {
          checkCancellation(TaskContext::current().stopToken);
          return ProfileUpdate{session.readProfile(index), false};
        }
        // The session writes the patch and returns the block as read back.
        ProfileUpdate update = session.update(index, patch);
        const ProfileSettings stored = update.config.settings();
        // Applying the patch to the stored settings must change none of the patched fields.
        // Example: a patch setting a field to 5 against a stored 3 shows that field as changed,
        // and the write is rejected.
        if (anyOf(patch.applied(stored).changedFields(stored), patch.fields)) {
          throw OrvaneError::writeNotApplied(kReadBackMismatch);
        }
        return update;
      });
}

}  // namespace orvane
