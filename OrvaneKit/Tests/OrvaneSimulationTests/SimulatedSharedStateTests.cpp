/*
 * Tests the shared-state option: when a scenario's sharedState names a file, the hub keeps its
 * 512-byte configuration space there and creates a ".lock" file beside it. The cases cover
 * adopting or replacing the file at construction, leaving non-regular paths and lock symlinks
 * alone, keeping the file's mode, sharing between two hubs, between the dual keyboards and between
 * two processes, and keeping battery and firmware per hub. Changes go through vendor requests:
 * 0x05 reads, and 0x06 writes, which succeed when byte 7 of the reply echoes the 0x55 marker.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "OrvaneCore/Protocol/KeyboardConfigurator.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "SimulationTestSupport.hpp"

namespace orvane {
namespace {

using namespace orvane::testing;

// Parses the keyword as usual, then points the scenario at the given file.
SimulatedKeyboardScenario sharing(const std::filesystem::path& file,
                                  std::string_view keyword = "") {
  auto scenario = parseSimulationScenario(keyword);
  scenario.sharedState = file;
  return scenario;
}

// The tarok75 initial space, built once. Its byte 0 is the active profile, 0x01.
const Bytes& initial() {
  static const Bytes value = SimulatedKeyboardHub::initialConfiguration(KeyboardModel::tarok75());
  return value;
}

TEST(SimulatedSharedState, ConstructionAdoptsOrReplacesTheFile) {
  Bytes stored = initial();
  // Changing byte 0 makes an adopted file distinguishable from a freshly written initial space.
  stored[0] = 0x02;
  struct Case {
    std::string name;
    std::optional<Bytes> content;  // none: no file
    Bytes expected;
  };
  // Only a file of exactly 512 bytes is adopted. A missing, empty, 511-byte or 513-byte file is
  // overwritten with the initial space.
  const Case cases[] = {
      {"missing", std::nullopt, initial()},
      {"empty", Bytes{}, initial()},
      {"511 bytes", Bytes(511, 0x07), initial()},
      {"513 bytes", Bytes(513, 0x07), initial()},
      {"512 bytes", stored, stored},
  };
  for (const auto& c : cases) {
    TemporaryDirectory directory;
    const auto file = directory.path() / "simulated-keyboard.bin";
    if (c.content) writeBytes(file, *c.content);
    auto hub = makeHub(sharing(file));
    EXPECT_EQ(hub->configurationBytes(), c.expected) << c.name;
    EXPECT_EQ(readBytes(file), c.expected) << c.name;
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "simulated-keyboard.bin.lock"))
        << c.name;
  }
}

TEST(SimulatedSharedState, ANonRegularFileIsNeitherReadNorReplaced) {
  TemporaryDirectory directory;
  const auto file = directory.path() / "state";
  // With a directory at the state path, the hub starts from the initial space, and writes still
  // apply in memory while the directory stays in place.
  std::filesystem::create_directory(file);
  auto hub = makeHub(sharing(file));
  EXPECT_EQ(hub->configurationBytes(), initial());
  auto channel = openVendor(*hub);
  EXPECT_EQ(roundTrip(*channel, vendorRequest(0x06, 1, 0, 0x55, {0x02}))[7], 0x55);
  EXPECT_EQ(hub->configurationBytes()[0], 0x02);
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST(SimulatedSharedState, ALinkAtTheLockPathIsNotFollowed) {
  TemporaryDirectory directory;
  const auto file = directory.path() / "state";
  const auto target = directory.path() / "target";
  // The lock path is a dangling symlink. The hub must neither create its target nor replace the
  // link.
  std::filesystem::create_symlink(target, directory.path() / "state.lock");  // dangling
  auto hub = makeHub(sharing(file));
  auto channel = openVendor(*hub);
  EXPECT_EQ(roundTrip(*channel, vendorRequest(0x06, 1, 0, 0x55, {0x02}))[7], 0x55);
  EXPECT_EQ(readFile(file)[0], 0x02) << "the state is shared all the same, without the lock";
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_symlink(directory.path() / "state.lock"));
}

TEST(SimulatedSharedState, WritesKeepTheFilesMode) {
  TemporaryDirectory directory;
  const auto file = directory.path() / "state";
  writeBytes(file, initial());
  ::chmod(file.c_str(), 0640);
  auto hub = makeHub(sharing(file));
  auto channel = openVendor(*hub);
  roundTrip(*channel, vendorRequest(0x06, 1, 0, 0x55, {0x02}));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(readBytes(file)[0], 0x02);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(SimulatedSharedState, TwoHubsShareWritesAndReloadBeforeReads) {
  TemporaryDirectory directory;
  const auto file = directory.path() / "state";
  auto first = makeHub(sharing(file));
  auto second = makeHub(sharing(file, "wireless"));
  auto a = openVendor(*first);
  auto b = openVendor(*second);
  // Two bytes written at offset 130 through the first hub are read by the second. This shows that
  // a hub reloads the file before answering a read.
  EXPECT_EQ(roundTrip(*a, vendorRequest(0x06, 2, 130, 0x55, {0x11, 0x22}))[7], 0x55);
  EXPECT_EQ(slice(roundTrip(*b, vendorRequest(0x05, 2, 130)), 8, 2), (Bytes{0x11, 0x22}));
  // A refused write rewrites the file too, with the space as it stands.
  writeBytes(file, Bytes(512, 0x00));
  EXPECT_EQ(roundTrip(*a, vendorRequest(0x06, 1, 0, 0x00, {0x09}))[7], 0xFF);
  EXPECT_EQ(readBytes(file), Bytes(512, 0x00));
  // Battery and firmware stay per process.
  EXPECT_EQ(roundTrip(*a, vendorRequest(0x1A, 6, 0))[8], 95);
  EXPECT_EQ(roundTrip(*b, vendorRequest(0x1A, 6, 0))[8], 15);
}

TEST(SimulatedSharedState, DualKeyboardsShareTheFile) {
  TemporaryDirectory directory;
  const auto file = directory.path() / "state";
  auto hub = makeHub(sharing(file, "dual"));
  auto first = openVendor(*hub);
  // The second keyboard of a "dual" scenario lives on the same hub and reads the file the first
  // one wrote.
  auto second = openVendor(*hub, SimulatedKeyboardHub::secondaryKeyboardID);
  roundTrip(*first, vendorRequest(0x06, 1, 0, 0x55, {0x02}));
  EXPECT_EQ(roundTrip(*second, vendorRequest(0x05, 1, 0))[8], 0x02);
}

// Two processes: a profile switched through the keyboard services in a child
// process is read back in this one, and the other way round.
TEST(SimulatedSharedState, TwoProcessesShareOneKeyboard) {
  TemporaryDirectory directory;
  const auto file = directory.path() / "simulated-keyboard.bin";
  auto hub = makeHub(sharing(file));
  const auto summary = hub->keyboards().at(0);

  // The child builds its own hub on the same file and switches to profile 2 through
  // KeyboardConfigurator. It exits 0 on success and 2 otherwise.
  PeerProcess child([&](PeerProcess&) {
    auto own = makeHub(sharing(file));
    KeyboardConfigurator configurator(own, Diagnostics::disabled());
    const auto configuration = configurator.activateProfile(2, own->keyboards().at(0));
    return configuration.activeProfile == 2 ? 0 : 2;
  });
  ASSERT_EQ(child.wait(), 0);

  auto channel = openVendor(*hub);
  // Byte 0 of the space is the active profile, now 2 as set by the child.
  EXPECT_EQ(roundTrip(*channel, vendorRequest(0x05, 1, 0))[8], 0x02);
  channel->close();

  KeyboardConfigurator configurator(hub, Diagnostics::disabled());
  // The reverse direction: this process switches back to profile 0, and a second child reads 0
  // from its own hub.
  configurator.activateProfile(0, summary);
  PeerProcess reader([&](PeerProcess&) {
    auto own = makeHub(sharing(file));
    auto ownChannel = openVendor(*own);
    return roundTrip(*ownChannel, vendorRequest(0x05, 1, 0))[8] == 0x00 ? 0 : 2;
  });
  EXPECT_EQ(reader.wait(), 0);
}

}  // namespace
}  // namespace orvane
