#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvaneAdapters/HID/HIDDiscoveryInventory.hpp"
#include "OrvaneAdapters/HID/HidrawEventLoop.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvanePosix/FileDescriptor.hpp"

struct udev;
struct udev_device;
struct udev_monitor;

namespace orvane {

// Opens a hidraw node for reading and writing without blocking; answers the
// descriptor, or the negated errno. Tests replace it to see refusals that a
// root test run never meets.
using HidrawOpener = std::function<int(const std::string& devnode)>;

// open(devnode, O_RDWR | O_CLOEXEC | O_NONBLOCK).
int openHidrawNode(const std::string& devnode);

// The hidraw service's state, touched only on the HID thread: the matched
// hidraw nodes of the maker's vendor ID with their discovery entries, the
// updates() subscribers, the interfaces that carry a report channel, and per
// interface its open count, descriptor, report sinks and removal observers.
// Discovery runs on libudev: an enumeration at start, then the udev monitor
// on the HID thread's epoll. Every member must be called on the HID thread.
class HidrawLoopState {
 public:
  using Token = std::uint64_t;
  using Bytes = std::vector<std::uint8_t>;
  using Sink = std::function<void(const Bytes& report)>;
  using Observer = std::function<void()>;
  using ListContinuation = AsyncStream<std::vector<KeyboardSummary>>::Continuation;

  // The kernel's largest HID report (HID_MAX_BUFFER_SIZE) and report
  // descriptor (HID_MAX_DESCRIPTOR_SIZE): what a descriptor declares is
  // bounded by these before anything is allocated from it.
  static constexpr std::size_t kMaxReportSize = 16384;
  static constexpr std::size_t kMaxDescriptorSize = 4096;
  // A read buffer is at least this large, so that a device whose reports
  // outgrow its descriptor is not cut short.
  static constexpr std::size_t kMinReadSize = 64;

  // One matched hidraw node.
  struct Interface {
    std::string syspath;
    std::string devnode;
    std::uint64_t registryID = 0;  // the node's device number, never 0
    KeyboardID keyboard;
    HIDInterfaceSummary summary;
    Bytes descriptor;
    std::size_t readSize = kMinReadSize;

    // Device access. The node is open exactly while openCount > 0.
    FileDescriptor fd;
    int openCount = 0;
    std::optional<HidrawEventLoop::WatchID> watch;
    std::map<Token, Sink> sinks;
    std::map<Token, Observer> observers;
  };

  HidrawLoopState(std::shared_ptr<HidrawEventLoop> loop, std::uint16_t vendorID,
                  HidrawOpener opener);
  ~HidrawLoopState();
  HidrawLoopState(const HidrawLoopState&) = delete;
  HidrawLoopState& operator=(const HidrawLoopState&) = delete;

  // Starts discovery: the udev monitor on the loop, then every present node.
  void start();
  // Ends everything: every interface goes away as if unplugged (observers
  // called, nodes closed), subscribers' streams finish, the monitor stops.
  void shutdown();

  HidrawEventLoop& loop() { return *loop_; }
  const std::shared_ptr<HidrawEventLoop>& sharedLoop() const { return loop_; }
  const Diagnostics& diagnostics() const { return diagnostics_; }
  Token newToken() { return ++lastToken_; }

  // Discovery.
  std::vector<KeyboardSummary> keyboards() const { return inventory_.keyboards(); }
  // Adds the subscriber and yields the current list to it.
  void subscribe(Token token, ListContinuation continuation);
  void unsubscribe(Token token);
  // The device nodes of every matched interface.
  std::vector<std::string> devnodes() const;
  // Whether the udev monitor reported a node of the vendor coming, changing
  // or going within the last `window`, the events still waiting on the
  // monitor included (they count as reported now).
  bool hotPlugWithin(std::chrono::nanoseconds window);

  // Device access.
  Interface* interface(std::uint64_t registryID);
  // The keyboard's interfaces, ascending by registry ID.
  std::vector<Interface*> devices(const KeyboardID& keyboard);
  // Counts one more user, opening the node for the first. Throws
  // OrvaneError::accessDenied (EACCES, EPERM) or openFailed(errno); a failed
  // open counts nothing.
  void openDevice(Interface& interface);
  // Drops one user, closing the node after the last; an interface that is
  // gone or not open is left alone.
  void closeDevice(std::uint64_t registryID);
  // Registers the token's sink for every input report of the interface, or
  // removes it when `sink` is empty.
  void setReportSink(std::uint64_t registryID, Token token, Sink sink);
  void deliverReport(std::uint64_t registryID, const Bytes& report);
  // The observer runs once when the interface goes away.
  void addRemovalObserver(std::uint64_t registryID, Token token, Observer observer);
  void removeRemovalObserver(std::uint64_t registryID, Token token);

  // Interfaces that carry an open report channel.
  std::set<std::uint64_t> busyInterfaces;

 private:
  void scan();
  void handleMonitor();
  // Both answer whether the node is one of the vendor's.
  bool interfaceMatched(udev_device* device);
  bool interfaceRemoved(std::string syspath);  // a copy: callers pass entries it erases
  void handleReadable(std::uint64_t registryID, std::uint32_t events);
  void publish();

  std::shared_ptr<HidrawEventLoop> loop_;
  Diagnostics diagnostics_;
  std::uint16_t vendorID_;
  HidrawOpener opener_;

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::optional<HidrawEventLoop::WatchID> monitorWatch_;
  bool stopped_ = false;
  // When the last hot-plug of a vendor node was seen (continuous clock, ns).
  std::optional<std::uint64_t> lastHotPlug_;

  std::map<std::uint64_t, std::unique_ptr<Interface>> interfaces_;
  HIDDiscoveryInventory<std::string> inventory_;
  std::map<Token, ListContinuation> subscribers_;
  Token lastToken_ = 0;
  Bytes readBuffer_;
};

}  // namespace orvane
