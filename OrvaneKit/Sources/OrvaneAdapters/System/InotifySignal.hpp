#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "OrvaneCore/Automation/CrossProcessSignalPort.hpp"

namespace orvane {

// The cross-process signals of the application and the tool (the role of the
// original platform's Darwin notifications), built on files and inotify so
// that it works for the Qt-free tool and without a session bus.
//
// Each signal is one file, "<namespace>.<signal>", in a per-user directory
// (created 0700 when missing). Posting replaces the file atomically with the
// sender's process ID as its content; observers watch the directory with
// inotify, re-read the file on each replacement and skip their own process ID.
// Like the original, a signal carries nothing but "something changed": when
// two processes post at once, a receiver reads whichever ID is current.
//
// One watcher thread per instance serves every observation; it starts with
// the first observe and is joined by the destructor, which also ends every
// open stream.
class InotifySignal final : public CrossProcessSignalPort {
 public:
  // `directory`: where the signal files live (the runtime directory's
  // "signals" folder, chosen by the caller). `signalNamespace`: the prefix
  // that separates pairs of programs (a simulated pair from the real one);
  // it must be a plain file-name component. Touches nothing on disk.
  InotifySignal(std::filesystem::path directory, std::string signalNamespace);
  ~InotifySignal() override;

  InotifySignal(const InotifySignal&) = delete;
  InotifySignal& operator=(const InotifySignal&) = delete;

  // Never fails visibly: a signal that cannot be written is not posted.
  void post(CrossProcessSignal signal) override;
  // A stream that keeps at most one pending element, so that a burst of
  // posts is seen as one. It ends at once when the directory cannot be
  // created or watched, and when the directory is removed or moved.
  AsyncStream<Element> observe(CrossProcessSignal signal) override;

  // "<namespace>.configurationChanged" and so on, in the directory.
  std::filesystem::path signalFile(CrossProcessSignal signal) const;

 private:
  struct Watcher;

  std::filesystem::path directory_;
  std::string namespace_;
  std::shared_ptr<Watcher> watcher_;
};

}  // namespace orvane
