#include "OrvaneAdapters/HID/HidrawLoopState.hpp"

#include <fcntl.h>
#include <libudev.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "OrvaneAdapters/HID/HidrawProperties.hpp"
#include "OrvaneCore/Concurrency/ContinuousClock.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

namespace {

// Reads one wake-up's worth of uevents or reports at most, so that a flood
// on one descriptor cannot starve the others or posted work.
constexpr int kMaxReadsPerWake = 64;

std::string text(const char* value) { return value ? std::string(value) : std::string(); }

// The report descriptor from sysfs, without opening the node. At most
// kMaxDescriptorSize bytes are kept: the kernel never exposes more.
HidrawLoopState::Bytes readDescriptor(const std::string& hidSyspath) {
  HidrawLoopState::Bytes bytes;
  FileDescriptor file(::open((hidSyspath + "/report_descriptor").c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return bytes;
  bytes.resize(HidrawLoopState::kMaxDescriptorSize);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

HidrawNodeProperties nodeProperties(udev_device* hid, udev_device* usbDevice) {
  HidrawNodeProperties properties;
  properties.hidID = text(udev_device_get_property_value(hid, "HID_ID"));
  properties.hidName = text(udev_device_get_property_value(hid, "HID_NAME"));
  properties.hidUniq = text(udev_device_get_property_value(hid, "HID_UNIQ"));
  properties.hidPhys = text(udev_device_get_property_value(hid, "HID_PHYS"));
  if (usbDevice) {
    properties.usbDeviceName = text(udev_device_get_sysname(usbDevice));
    properties.idVendor = text(udev_device_get_sysattr_value(usbDevice, "idVendor"));
    properties.idProduct = text(udev_device_get_sysattr_value(usbDevice, "idProduct"));
    properties.bcdDevice = text(udev_device_get_sysattr_value(usbDevice, "bcdDevice"));
    properties.serial = text(udev_device_get_sysattr_value(usbDevice, "serial"));
    properties.product = text(udev_device_get_sysattr_value(usbDevice, "product"));
    properties.manufacturer = text(udev_device_get_sysattr_value(usbDevice, "manufacturer"));
  }
  return properties;
}

}  // namespace

int openHidrawNode(const std::string& devnode) {
  const int fd = ::open(devnode.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  return fd >= 0 ? fd : -errno;
}

HidrawLoopState::HidrawLoopState(std::shared_ptr<HidrawEventLoop> loop, std::uint16_t vendorID,
                                 HidrawOpener opener)
    : loop_(std::move(loop)),
      diagnostics_(loop_->diagnostics()),
      vendorID_(vendorID),
      opener_(std::move(opener)),
      readBuffer_(kMaxReportSize) {}

HidrawLoopState::~HidrawLoopState() {
  // The owner shuts the state down on the HID thread first; what is left
  // here holds no watch any more.
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
}

void HidrawLoopState::start() {
  if (stopped_ || udev_) return;
  udev_ = udev_new();
  if (!udev_) return;
  // The monitor listens before the enumeration runs, so that no node can
  // come or go unseen in between; a node met twice is matched once.
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (monitor_ &&
      udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) == 0 &&
      udev_monitor_enable_receiving(monitor_) == 0) {
    try {
      monitorWatch_ = loop_->watch(udev_monitor_get_fd(monitor_), EPOLLIN,
                                   [this](std::uint32_t) { handleMonitor(); });
    } catch (const std::system_error&) {
      // Without hot-plug the present keyboards still work.
    }
  }
  scan();
}

void HidrawLoopState::scan() {
  udev_enumerate* enumerate = udev_enumerate_new(udev_);
  if (!enumerate) return;
  udev_enumerate_add_match_subsystem(enumerate, "hidraw");
  udev_enumerate_scan_devices(enumerate);
  std::vector<std::string> syspaths;
  for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumerate); entry;
       entry = udev_list_entry_get_next(entry)) {
    syspaths.push_back(text(udev_list_entry_get_name(entry)));
  }
  udev_enumerate_unref(enumerate);
  for (const auto& syspath : syspaths) {
    udev_device* device = udev_device_new_from_syspath(udev_, syspath.c_str());
    if (!device) continue;
    interfaceMatched(device);
    udev_device_unref(device);
  }
}

void HidrawLoopState::handleMonitor() {
  for (int i = 0; i < kMaxReadsPerWake && monitor_; ++i) {
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (!device) return;
    const std::string action = text(udev_device_get_action(device));
    bool vendorNode = false;
    if (action == "add" || action == "change") {
      vendorNode = interfaceMatched(device);
    } else if (action == "remove") {
      vendorNode = interfaceRemoved(text(udev_device_get_syspath(device)));
    }
    if (vendorNode) lastHotPlug_ = ContinuousClock::nowNanoseconds();
    udev_device_unref(device);
  }
}

bool HidrawLoopState::hotPlugWithin(std::chrono::nanoseconds window) {
  // Events already queued on the monitor count as seen now, not when the
  // loop next gets to them.
  if (!stopped_) handleMonitor();
  if (!lastHotPlug_) return false;
  const std::uint64_t now = ContinuousClock::nowNanoseconds();
  const std::uint64_t since = now >= *lastHotPlug_ ? now - *lastHotPlug_ : 0;
  return window.count() > 0 && since < static_cast<std::uint64_t>(window.count());
}

bool HidrawLoopState::interfaceMatched(udev_device* device) {
  if (stopped_) return false;
  const char* devnode = udev_device_get_devnode(device);
  const auto registryID = static_cast<std::uint64_t>(udev_device_get_devnum(device));
  udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
  if (!devnode || registryID == 0 || !hid) return false;
  udev_device* usbDevice =
      udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");

  auto entry = std::make_unique<Interface>();
  entry->syspath = text(udev_device_get_syspath(device));
  entry->devnode = devnode;
  entry->registryID = registryID;
  entry->descriptor = readDescriptor(text(udev_device_get_syspath(hid)));
  entry->summary = interfaceSummary(registryID, entry->descriptor);
  const KeyboardSummary summary = keyboardSummary(nodeProperties(hid, usbDevice), entry->summary);
  if (summary.id.vendorID != vendorID_) return false;
  entry->keyboard = summary.id;
  entry->readSize =
      std::clamp(static_cast<std::size_t>(std::max(0, entry->summary.maxInputReportSize)),
                 kMinReadSize, kMaxReportSize);

  // The same node announced again (the enumeration and the monitor both saw
  // it, or a change event): refresh what discovery shows, keep its users.
  if (auto* known = interface(registryID); known && known->syspath == entry->syspath) {
    known->keyboard = entry->keyboard;
    known->summary = entry->summary;
    known->descriptor = std::move(entry->descriptor);
    known->readSize = std::max(known->readSize, entry->readSize);
    inventory_.entries.insert_or_assign(entry->syspath, summary);
    publish();
    return true;
  }
  // A node whose removal was missed: its users hear it gone before the new
  // one takes its place (the number or the path may be reused).
  if (inventory_.entries.count(entry->syspath)) interfaceRemoved(entry->syspath);
  if (auto* stale = interface(registryID)) interfaceRemoved(stale->syspath);

  inventory_.entries.insert_or_assign(entry->syspath, summary);
  interfaces_.emplace(registryID, std::move(entry));
  publish();
  return true;
}

bool HidrawLoopState::interfaceRemoved(std::string syspath) {
  auto found = inventory_.entries.find(syspath);
  if (found == inventory_.entries.end()) return false;
  const bool hasInterface = !found->second.interfaces.empty();
  const std::uint64_t registryID = hasInterface ? found->second.interfaces.front().id : 0;
  inventory_.entries.erase(found);
  if (!hasInterface) return true;

  std::map<Token, Observer> observers;
  if (auto node = interfaces_.find(registryID); node != interfaces_.end()) {
    Interface& gone = *node->second;
    if (gone.watch) loop_->unwatch(*gone.watch);
    observers = std::move(gone.observers);
    // Not closed as a user would: the node no longer exists. Its descriptor
    // is released with the entry.
    interfaces_.erase(node);
  }
  busyInterfaces.erase(registryID);
  for (auto& [token, observer] : observers) observer();
  publish();
  return true;
}

void HidrawLoopState::shutdown() {
  if (stopped_) return;
  if (monitorWatch_) loop_->unwatch(*monitorWatch_);
  monitorWatch_.reset();
  std::vector<std::string> syspaths;
  for (const auto& [syspath, summary] : inventory_.entries) syspaths.push_back(syspath);
  for (const auto& syspath : syspaths) interfaceRemoved(syspath);
  stopped_ = true;
  auto subscribers = std::move(subscribers_);
  subscribers_.clear();
  for (auto& [token, continuation] : subscribers) continuation.finish();
}

void HidrawLoopState::subscribe(Token token, ListContinuation continuation) {
  if (stopped_) {
    continuation.finish();
    return;
  }
  continuation.yield(keyboards());
  subscribers_.insert_or_assign(token, std::move(continuation));
}

void HidrawLoopState::unsubscribe(Token token) { subscribers_.erase(token); }

std::vector<std::string> HidrawLoopState::devnodes() const {
  std::vector<std::string> nodes;
  for (const auto& [id, entry] : interfaces_) nodes.push_back(entry->devnode);
  return nodes;
}

void HidrawLoopState::publish() {
  const auto list = keyboards();
  std::uint64_t dropped = 0;
  for (const auto& [token, continuation] : subscribers_) {
    if (continuation.yield(list) == YieldResult::dropped) ++dropped;
  }
  if (diagnostics_.isEnabled()) {
    diagnostics_.emit(DiagnosticOperation::discovery, TraceContext::current(),
                      currentDiagnosticOriginOrBackground(), std::nullopt,
                      DiagnosticMetrics{.count = list.size(), .dropped = dropped});
  }
}

HidrawLoopState::Interface* HidrawLoopState::interface(std::uint64_t registryID) {
  auto found = interfaces_.find(registryID);
  return found == interfaces_.end() ? nullptr : found->second.get();
}

std::vector<HidrawLoopState::Interface*> HidrawLoopState::devices(const KeyboardID& keyboard) {
  std::vector<Interface*> result;
  for (auto& [id, entry] : interfaces_) {
    if (entry->keyboard == keyboard) result.push_back(entry.get());
  }
  return result;
}

void HidrawLoopState::openDevice(Interface& interface) {
  if (interface.openCount == 0) {
    const int fd = opener_(interface.devnode);
    if (fd < 0) {
      if (fd == -EACCES || fd == -EPERM) throw OrvaneError::accessDenied();
      throw OrvaneError::openFailed(-fd);
    }
    FileDescriptor owned(fd);
    const std::uint64_t registryID = interface.registryID;
    try {
      interface.watch = loop_->watch(fd, EPOLLIN, [this, registryID](std::uint32_t events) {
        handleReadable(registryID, events);
      });
    } catch (const std::system_error& error) {
      throw OrvaneError::openFailed(error.code().value());
    }
    interface.fd = std::move(owned);
  }
  ++interface.openCount;
}

void HidrawLoopState::closeDevice(std::uint64_t registryID) {
  Interface* entry = interface(registryID);
  if (!entry || entry->openCount == 0) return;
  if (entry->openCount > 1) {
    --entry->openCount;
    return;
  }
  entry->openCount = 0;
  if (entry->watch) loop_->unwatch(*entry->watch);
  entry->watch.reset();
  entry->fd.reset();
}

void HidrawLoopState::setReportSink(std::uint64_t registryID, Token token, Sink sink) {
  Interface* entry = interface(registryID);
  if (!entry) return;
  if (sink) {
    entry->sinks.insert_or_assign(token, std::move(sink));
  } else {
    entry->sinks.erase(token);
  }
}

void HidrawLoopState::deliverReport(std::uint64_t registryID, const Bytes& report) {
  Interface* entry = interface(registryID);
  if (!entry) return;
  // A sink may add or remove sinks (its own included): the change counts
  // from the next report on.
  std::vector<Sink> sinks;
  sinks.reserve(entry->sinks.size());
  for (const auto& [token, sink] : entry->sinks) sinks.push_back(sink);
  for (const auto& sink : sinks) sink(report);
}

void HidrawLoopState::addRemovalObserver(std::uint64_t registryID, Token token, Observer observer) {
  if (Interface* entry = interface(registryID)) {
    entry->observers.insert_or_assign(token, std::move(observer));
  }
}

void HidrawLoopState::removeRemovalObserver(std::uint64_t registryID, Token token) {
  if (Interface* entry = interface(registryID)) entry->observers.erase(token);
}

void HidrawLoopState::handleReadable(std::uint64_t registryID, std::uint32_t events) {
  bool gone = false;
  for (int i = 0; i < kMaxReadsPerWake && !gone; ++i) {
    // Looked up afresh each time: a sink may have closed the node, and a
    // removal may have dropped the interface.
    Interface* entry = interface(registryID);
    if (!entry || !entry->fd) return;
    const ssize_t count = ::read(entry->fd.get(), readBuffer_.data(), entry->readSize);
    if (count > 0) {
      // hidraw hands over one report per read, numbered ones with their ID
      // in front: nothing to add or strip.
      deliverReport(registryID, Bytes(readBuffer_.begin(), readBuffer_.begin() + count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Drained. A hang-up with nothing left to read means the node is gone.
      gone = i == 0 && (events & (EPOLLHUP | EPOLLERR)) != 0;
      if (!gone) return;
    } else {
      gone = true;  // end of file, ENODEV, EIO: the node is gone
    }
  }
  if (!gone) return;  // more to read: level-triggered epoll calls again
  // Gone before udev said so; the remove event that follows finds nothing.
  if (Interface* entry = interface(registryID)) interfaceRemoved(entry->syspath);
}

}  // namespace orvane
