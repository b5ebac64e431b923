/*
 * Tests InotifySignal, a cross-process port: post writes a per-signal file in a shared directory,
 * and observe returns a stream that yields when another process posts. A peer process posts on
 * single-character commands and answers 'k' after each, so the test knows the post has been made
 * before it checks anything. Delivery is asynchronous, so each test then posts a marker signal
 * through the peer and waits for it on its own stream. Once the marker has arrived, earlier posts
 * have been handled, and a missing element really means nothing was delivered. Further tests cover
 * the file's path and modes, failed setup, destruction ending streams, and namespace validation.
 */
#include "OrvaneAdapters/System/InotifySignal.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "System/SystemTestSupport.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::PeerProcess;
using testing::TemporaryDirectory;

constexpr const char* kNamespace = "com.orvane.OrvaneRuzezuv";
// The other namespace begins with the first one, so the isolation test also covers names that
// share a prefix.
constexpr const char* kOtherNamespace = "com.orvane.OrvaneRuzezuv.simulation.0123456789abcdef";

using Stream = AsyncStream<CrossProcessSignalPort::Element>;

// Another process that posts on command and answers 'k' after each:
// 'c' configurationChanged, 'a' automationActivityChanged, 'b' a burst of
// twenty configurationChanged, 'n' configurationChanged in the other
// namespace; anything else ends it.
PeerProcess poster(const std::filesystem::path& directory) {
  return PeerProcess([directory](PeerProcess& self) {
    // The peer builds its own ports inside the child process, so its posts come from another
    // process and the parent hears them.
    InotifySignal signals(directory, kNamespace);
    InotifySignal other(directory, kOtherNamespace);
    for (;;) {
      switch (self.receive()) {
        case 'c':
          signals.post(CrossProcessSignal::configurationChanged);
          break;
        case 'a':
          signals.post(CrossProcessSignal::automationActivityChanged);
          break;
        case 'b':
          for (int i = 0; i < 20; ++i) signals.post(CrossProcessSignal::configurationChanged);
          break;
        case 'n':
          other.post(CrossProcessSignal::configurationChanged);
          break;
        default:
          return 0;
      }
      self.send('k');
    }
  });
}

void command(PeerProcess& peer, char what) {
  peer.send(what);
  // A fatal assertion inside a void helper returns only from the helper, so callers continue after
  // a missed acknowledgement.
  ASSERT_EQ(peer.receive(), 'k');
}

// Waits for one element; the ten seconds only guard against a hung test.
bool receivesOne(Stream& stream) {
  auto result = stream.nextUntil(Deadline::after(10s));
  return result.value.has_value();
}

// Whether an element is already waiting, without waiting for one.
bool hasPending(Stream& stream) { return stream.nextUntil(Deadline::after(0s)).value.has_value(); }

// The watcher handles events in the order they happen, so once the marker
// posted after them has arrived, every earlier post has been delivered.
void syncOn(PeerProcess& peer, Stream& marker) {
  command(peer, 'a');
  ASSERT_TRUE(receivesOne(marker));
}

TEST(InotifySignalAcrossProcesses, ForeignPostReachesEveryObserverOfThatSignalOnce) {
  TemporaryDirectory temporary;
  auto peer = poster(temporary / "signals");
  InotifySignal signals(temporary / "signals", kNamespace);
  auto first = signals.observe(CrossProcessSignal::configurationChanged);
  auto second = signals.observe(CrossProcessSignal::configurationChanged);
  auto marker = signals.observe(CrossProcessSignal::automationActivityChanged);
  command(peer, 'c');
  syncOn(peer, marker);
  // Each observer gets its own element, and the second read on each shows there was exactly one.
  EXPECT_TRUE(hasPending(first));
  EXPECT_TRUE(hasPending(second));
  EXPECT_FALSE(hasPending(first));
  EXPECT_FALSE(hasPending(second));
  EXPECT_FALSE(hasPending(marker)) << "a post of one signal reaches no other";
}

TEST(InotifySignalAcrossProcesses, OwnPostsAreNotHeard) {
  TemporaryDirectory temporary;
  auto peer = poster(temporary / "signals");
  InotifySignal signals(temporary / "signals", kNamespace);
  auto changes = signals.observe(CrossProcessSignal::configurationChanged);
  auto marker = signals.observe(CrossProcessSignal::automationActivityChanged);
  // Both posts come from this process, the second through a separate port on the same directory.
  // Neither may reach changes.
  signals.post(CrossProcessSignal::configurationChanged);
  InotifySignal sameProcess(temporary / "signals", kNamespace);
  sameProcess.post(CrossProcessSignal::configurationChanged);
  syncOn(peer, marker);
  EXPECT_FALSE(hasPending(changes));
}

TEST(InotifySignalAcrossProcesses, BurstIsCoalescedIntoOnePendingElement) {
  TemporaryDirectory temporary;
  auto peer = poster(temporary / "signals");
  InotifySignal signals(temporary / "signals", kNamespace);
  auto changes = signals.observe(CrossProcessSignal::configurationChanged);
  auto marker = signals.observe(CrossProcessSignal::automationActivityChanged);
  // Twenty posts made before the sync leave exactly one pending element, not twenty.
  command(peer, 'b');
  syncOn(peer, marker);
  EXPECT_TRUE(hasPending(changes));
  EXPECT_FALSE(hasPending(changes));
}

TEST(InotifySignalAcrossProcesses, NamespacesAreIsolated) {
  TemporaryDirectory temporary;
  auto peer = poster(temporary / "signals");
  InotifySignal signals(temporary / "signals", kNamespace);
  InotifySignal other(temporary / "signals", kOtherNamespace);
  auto changes = signals.observe(CrossProcessSignal::configurationChanged);
  auto otherChanges = other.observe(CrossProcessSignal::configurationChanged);
  auto marker = signals.observe(CrossProcessSignal::automationActivityChanged);
  command(peer, 'n');
  // Waiting on the other namespace's stream first proves the post was delivered somewhere before
  // checking that changes stayed empty.
  ASSERT_TRUE(receivesOne(otherChanges));
  syncOn(peer, marker);
  EXPECT_FALSE(hasPending(changes));
}

TEST(InotifySignalAcrossProcesses, EndedObservationHearsNothingFurther) {
  TemporaryDirectory temporary;
  auto peer = poster(temporary / "signals");
  InotifySignal signals(temporary / "signals", kNamespace);
  auto ended = signals.observe(CrossProcessSignal::configurationChanged);
  auto marker = signals.observe(CrossProcessSignal::automationActivityChanged);
  // After cancel, next returns no value even though a matching post follows.
  ended.cancel();
  command(peer, 'c');
  syncOn(peer, marker);
  EXPECT_FALSE(ended.next().has_value());
}

TEST(InotifySignal, PostLeavesTheSendersProcessIDInAPrivateDirectory) {
  TemporaryDirectory temporary;
  const auto directory = temporary / "runtime" / "OrvaneRuzezuv" / "signals";
  InotifySignal signals(directory, kNamespace);
  signals.post(CrossProcessSignal::automationActivityChanged);
  const auto file = directory / "com.orvane.OrvaneRuzezuv.automationActivityChanged";
  // The signal file is the namespace and the signal name joined by a dot, inside the directory. It
  // holds the poster's process id as text.
  EXPECT_EQ(signals.signalFile(CrossProcessSignal::automationActivityChanged), file);
  EXPECT_EQ(testing::readFile(file), std::to_string(::getpid()));
  EXPECT_EQ(testing::fileMode(directory), 0700u);
  EXPECT_EQ(testing::fileMode(file), 0600u);
}

TEST(InotifySignal, ObservationThatCannotBeSetUpEndsAtOnce) {
  TemporaryDirectory temporary;
  testing::writeFile(temporary / "file", "");
  // The directory cannot be created below a regular file, so observe gives an already ended stream
  // and post does nothing instead of throwing.
  InotifySignal signals(temporary / "file" / "signals", kNamespace);
  auto stream = signals.observe(CrossProcessSignal::configurationChanged);
  EXPECT_FALSE(stream.next().has_value());
  signals.post(CrossProcessSignal::configurationChanged);  // silently nothing
}

TEST(InotifySignal, DestroyingThePortEndsOpenStreams) {
  TemporaryDirectory temporary;
  // The stream is assigned inside the scope and outlives the port, so ending it must happen when
  // the port is destroyed.
  Stream stream;
  {
    InotifySignal signals(temporary.path(), kNamespace);
    stream = signals.observe(CrossProcessSignal::configurationChanged);
  }
  EXPECT_FALSE(stream.next().has_value());
}

TEST(InotifySignal, NamespaceMustBeAPlainFileName) {
  // An empty name, ".", ".." and a name with a slash are each rejected with invalid_argument.
  for (const char* name : {"", ".", "..", "a/b"}) {
    EXPECT_THROW(InotifySignal("/tmp", name), std::invalid_argument) << name;
  }
}

}  // namespace
}  // namespace orvane
