#pragma once

// A umockdev test bed of hidraw keyboards: fake sysfs devices with udev
// properties and binary report descriptors, hot-plug through synthesised
// uevents, and /dev/hidrawN nodes backed by PTYs whose other end the test
// reads and writes. The code under test runs its real libudev and hidraw
// paths against it; the process must run under umockdev-wrapper.

#include <fcntl.h>
#include <poll.h>
#include <sys/sysmacros.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Domain/KeyboardID.hpp"

namespace orvane::testing {

class HidrawTestBed {
 public:
  using Bytes = std::vector<std::uint8_t>;
  static constexpr unsigned kHidrawMajor = 243;

  struct Node {
    std::string syspath;  // of the hidraw device
    std::string devnode;  // "/dev/hidrawN"
    std::uint64_t registryID = 0;
  };

  struct UsbKeyboard {
    std::string name = "1-2.3";  // the usb_device's kernel name: bus 1, ports 2.3
    std::uint16_t vendorID = 0x046A;
    std::uint16_t productID = 0x01E2;
    std::string product = "ORVANE QV80";
    std::string manufacturer = "ORVANE";
    std::string serial = "SN0001";
    std::string bcdDevice = "0105";
  };

  // Whether umockdev's preload library is in place (umockdev-wrapper);
  // without it the code under test would see the real /sys and /dev.
  static bool available() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload &&
           std::string_view(preload).find("libumockdev-preload") != std::string_view::npos;
  }

  HidrawTestBed() : bed_(umockdev_testbed_new()) {}
  ~HidrawTestBed() { g_object_unref(bed_); }
  HidrawTestBed(const HidrawTestBed&) = delete;
  HidrawTestBed& operator=(const HidrawTestBed&) = delete;

  // The usb_device of a keyboard; returns its sysfs path.
  std::string addUsbDevice(const UsbKeyboard& keyboard) {
    char vendor[8];
    char product[8];
    std::snprintf(vendor, sizeof vendor, "%04x", keyboard.vendorID);
    std::snprintf(product, sizeof product, "%04x", keyboard.productID);
    const auto dash = keyboard.name.find('-');
    const std::string busnum = keyboard.name.substr(0, dash);
    const std::string devpath = keyboard.name.substr(dash + 1);
    gchar* path = umockdev_testbed_add_device(
        bed_, "usb", keyboard.name.c_str(), nullptr, "idVendor", vendor, "idProduct", product,
        "bcdDevice", keyboard.bcdDevice.c_str(), "product", keyboard.product.c_str(),
        "manufacturer", keyboard.manufacturer.c_str(), "serial", keyboard.serial.c_str(), "busnum",
        busnum.c_str(), "devpath", devpath.c_str(), nullptr, "DEVTYPE", "usb_device", nullptr);
    return take(path);
  }

  // One HID interface of a USB keyboard (usb_interface → hid → hidraw) with
  // the given report descriptor and hidraw minor. `bus` is HID_ID's bus.
  Node addInterface(const std::string& usbDevice, const UsbKeyboard& keyboard, int number,
                    const Bytes& descriptor, unsigned minor, std::uint16_t bus = 0x0003) {
    const std::string interfaceName = keyboard.name + ":1." + std::to_string(number);
    gchar* interfacePath =
        umockdev_testbed_add_device(bed_, "usb", interfaceName.c_str(), usbDevice.c_str(), nullptr,
                                    "DEVTYPE", "usb_interface", nullptr);
    return addHidNode(take(interfacePath), bus, keyboard.vendorID, keyboard.productID,
                      keyboard.product, "", descriptor, minor);
  }

  // A HID device without a USB parent (a Bluetooth keyboard, say).
  Node addBareHidNode(std::uint16_t bus, std::uint16_t vendorID, std::uint16_t productID,
                      const std::string& name, const std::string& uniq, const Bytes& descriptor,
                      unsigned minor) {
    return addHidNode("", bus, vendorID, productID, name, uniq, descriptor, minor);
  }

  // Unplugs a node: a synthesised remove uevent, then its sysfs entries go.
  void unplug(const Node& node) {
    umockdev_testbed_uevent(bed_, node.syspath.c_str(), "remove");
    umockdev_testbed_remove_device(bed_, node.syspath.c_str());
  }

  // The test's end of a node.
  int deviceSide(const Node& node) const {
    const int fd = umockdev_testbed_get_dev_fd(bed_, node.devnode.c_str());
    if (fd < 0) throw std::runtime_error("no device side for " + node.devnode);
    return fd;
  }

  // The device sends one input report.
  void sendInput(const Node& node, const Bytes& report) const {
    const int fd = deviceSide(node);
    std::size_t done = 0;
    while (done < report.size()) {
      const ssize_t count = ::write(fd, report.data() + done, report.size() - done);
      if (count > 0) {
        done += static_cast<std::size_t>(count);
      } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd wait{fd, POLLOUT, 0};
        ::poll(&wait, 1, 100);
      } else {
        throw std::runtime_error("device side write failed");
      }
    }
  }

  // The next `size` bytes the host wrote to the node, or nothing when none
  // came within `timeout`.
  std::optional<Bytes> readOutput(const Node& node, std::size_t size,
                                  std::chrono::milliseconds timeout) const {
    const int fd = deviceSide(node);
    Bytes bytes(size);
    std::size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (done < size) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd wait{fd, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t count = ::read(fd, bytes.data() + done, size - done);
      if (count > 0) done += static_cast<std::size_t>(count);
    }
    return bytes;
  }

  UMockdevTestbed* raw() const { return bed_; }

 private:
  static std::string take(gchar* path) {
    std::string result(path ? path : "");
    g_free(path);
    return result;
  }

  Node addHidNode(const std::string& parent, std::uint16_t bus, std::uint16_t vendorID,
                  std::uint16_t productID, const std::string& name, const std::string& uniq,
                  const Bytes& descriptor, unsigned minor) {
    char hidName[32];
    char hidID[32];
    std::snprintf(hidName, sizeof hidName, "%04X:%04X:%04X.%04X", bus, vendorID, productID,
                  minor + 1);
    std::snprintf(hidID, sizeof hidID, "%04X:%08X:%08X", bus, vendorID, productID);
    gchar* hidPath =
        umockdev_testbed_add_device(bed_, "hid", hidName, parent.empty() ? nullptr : parent.c_str(),
                                    nullptr, "HID_ID", hidID, "HID_NAME", name.c_str(), "HID_UNIQ",
                                    uniq.c_str(), "HID_PHYS", "usb-0000:00:14.0-2.3", nullptr);
    const std::string hid = take(hidPath);
    Bytes bytes = descriptor;
    umockdev_testbed_set_attribute_binary(bed_, hid.c_str(), "report_descriptor", bytes.data(),
                                          static_cast<gint>(bytes.size()));

    const std::string node = "hidraw" + std::to_string(minor);
    const std::string syspath = hid + "/hidraw/" + node;
    // umockdev's descriptions take the path without the "/sys" prefix.
    const std::string description =
        "P: " + syspath.substr(4) + "\nN: " + node + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/" +
        node + "\nE: MAJOR=" + std::to_string(kHidrawMajor) +
        "\nE: MINOR=" + std::to_string(minor) + "\nA: dev=" + std::to_string(kHidrawMajor) + ":" +
        std::to_string(minor) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(bed_, description.c_str(), &error)) {
      std::string message = error ? error->message : "unknown";
      if (error) g_error_free(error);
      throw std::runtime_error("umockdev: " + message);
    }
    return Node{syspath, "/dev/" + node, static_cast<std::uint64_t>(makedev(kHidrawMajor, minor))};
  }

  UMockdevTestbed* bed_;
};

}  // namespace orvane::testing
