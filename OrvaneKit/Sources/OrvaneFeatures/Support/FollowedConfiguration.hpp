#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"
#include "OrvaneCore/Domain/ConfigurationChange.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneFeatures/Support/Loadable.hpp"
#include "OrvaneFeatures/Support/Result.hpp"

namespace orvane {

// A change of a keyboard's configuration made elsewhere: saved in the
// editor, written from the tray panel, or seen on the configuration change
// feed. The root hands it to each feature that shows that keyboard's
// configuration (never back to where it came from).
struct ConfigurationSynchronized {
  KeyboardID keyboard;
  ConfigurationChange change;
};

// What a feature shows of a keyboard's configuration while it follows the
// changes made to it elsewhere: the editor the configuration
// (T = KeyboardConfiguration), the tray panel and the overview the last
// vendor read (T = VendorSnapshot). One rule for all three:
//
// - A read that starts leaves a shown value on screen; with nothing shown the
//   value is loading. Its result carries the revision and generation of its
//   start.
// - A change applies to a shown value at once and outruns every read under
//   way. While the first read loads, the change is kept and folded into the
//   read's result, a whole configuration in place of everything kept before
//   it, a profile block in place of the kept block of its profile; a whole
//   configuration that is the whole value (the editor's) is shown at once
//   instead. With nothing read, a change has nothing to apply to. Every
//   change counts the revision. A read that fails leaves the kept changes for
//   the next read, which drops them (editor, overview) or folds them in too
//   (tray panel).
// - A result is dropped when another read started since, or the keyboard went
//   (its generation differs), and when a change was applied to the shown
//   value since its read started (its revision differs and a value is
//   shown).
//
// A Loadable with that bookkeeping: assigning a Loadable sets what is shown
// and keeps the bookkeeping.
template <class T>
struct FollowedConfiguration : Loadable<T> {
  static_assert(std::is_same_v<T, KeyboardConfiguration> || std::is_same_v<T, VendorSnapshot>);

  // Counts the changes applied other than by a read.
  std::uint64_t revision = 0;
  // Counts the reads started and the times every read under way was
  // abandoned.
  std::uint64_t generation = 0;
  // The changes kept for the first read, oldest first.
  std::vector<ConfigurationChange> pending;

  using Loadable<T>::operator=;

  // What a read carries back.
  struct Read {
    std::uint64_t revision = 0;
    std::uint64_t generation = 0;
  };
  // A read's result, with the revision and generation of its start. A result
  // that carries none (a test's) passes that check.
  struct Loaded {
    Result<T> result;
    std::optional<std::uint64_t> revision;
    std::optional<std::uint64_t> generation;
  };

  enum class Verdict {
    current,
    // Another read started since, or the keyboard went.
    abandoned,
    // A change was applied to the shown value since the read started.
    outrun,
  };

  // What becomes of the changes kept for a read that failed when the next
  // read starts: the editor and the overview start afresh, the tray panel
  // folds them into whichever read succeeds.
  enum class KeptAfterFailure { dropped, kept };

  Read startRead(KeptAfterFailure afterFailure = KeptAfterFailure::dropped) {
    if (this->value() == nullptr) {
      // A read already loading keeps the changes kept for it.
      if (!this->isLoading() && afterFailure == KeptAfterFailure::dropped) pending.clear();
      *this = Loadable<T>::loading();
    }
    return {revision, ++generation};
  }

  // A result that carries no revision or generation passes that check.
  Verdict judge(std::optional<std::uint64_t> readRevision,
                std::optional<std::uint64_t> readGeneration) const {
    if (readGeneration && *readGeneration != generation) return Verdict::abandoned;
    if (readRevision && *readRevision != revision && this->value() != nullptr) {
      return Verdict::outrun;
    }
    return Verdict::current;
  }

  // A current read: shown with the kept changes folded in.
  void take(T read) {
    for (const ConfigurationChange& change : pending) read = applied(change, std::move(read));
    pending.clear();
    *this = Loadable<T>::loaded(std::move(read));
  }

  // A current read failed: failed, unless a value is shown, which stays.
  void fail(std::string message) {
    if (this->value() == nullptr) *this = Loadable<T>::failed(std::move(message));
  }

  // Follows a change made elsewhere, or written by the feature itself; true
  // when the shown value changed (a read under way is outrun).
  bool follow(const ConfigurationChange& change) {
    ++revision;
    if (T* shown = this->value()) {
      *shown = applied(change, std::move(*shown));
      return true;
    }
    if (!this->isLoading()) return false;
    if (const auto* whole = change.as<ConfigurationChange::Configuration>()) {
      pending.clear();
      if constexpr (std::is_same_v<T, KeyboardConfiguration>) {
        *this = Loadable<T>::loaded(whole->configuration);
        return true;
      }
    } else {
      const int profile = change.as<ConfigurationChange::Profile>()->block.profile;
      std::erase_if(pending, [&](const ConfigurationChange& kept) {
        const auto* block = kept.as<ConfigurationChange::Profile>();
        return block != nullptr && block->block.profile == profile;
      });
    }
    pending.push_back(change);
    return false;
  }

  // A whole value the feature wrote: shown at once, whatever was shown.
  void replace(T value) {
    ++revision;
    pending.clear();
    *this = Loadable<T>::loaded(std::move(value));
  }

  // What is shown changed otherwise (the tray's queued changes laid over
  // it): every read under way is outrun.
  void touch() { ++revision; }

  // The keyboard went, or another took its place: every read under way is
  // abandoned with the changes kept for it, and both counters move. What is
  // shown stays.
  void abandon() {
    ++revision;
    ++generation;
    pending.clear();
  }

  friend bool operator==(const FollowedConfiguration&, const FollowedConfiguration&) = default;

 private:
  static KeyboardConfiguration applied(const ConfigurationChange& change,
                                       KeyboardConfiguration held) {
    return change.applied(held);
  }
  static VendorSnapshot applied(const ConfigurationChange& change, VendorSnapshot held) {
    return held.replacing(change.applied(held.configuration));
  }
};

}  // namespace orvane
