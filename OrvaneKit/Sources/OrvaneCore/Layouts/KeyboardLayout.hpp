#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/HIDUsage.hpp"
#include "OrvaneCore/Layouts/KeyCap.hpp"

namespace orvane {

// The drawing of one keyboard model: a name and its keys. Immutable. The key list is held by a
// shared pointer, so copies of a layout, and layouts of models that share a key set, share one
// list instead of copying it.
//
// The built-in layouts are static functions returning one process-wide value each, built on first
// use (thread-safe) and read-only afterwards.
class KeyboardLayout {
 public:
  using KeyList = std::shared_ptr<const std::vector<KeyCap>>;

  KeyboardLayout(std::string name, std::vector<KeyCap> keys);
  // A null list is taken as an empty one.
  KeyboardLayout(std::string name, KeyList keys);

  const std::string& name() const { return name_; }
  const std::vector<KeyCap>& keys() const { return *keys_; }
  // The shared list itself, for callers that want to keep it without copying.
  const KeyList& sharedKeys() const { return keys_; }

  // The extent: the largest x + width and y + height over the keys; 0 without keys. Consumers
  // scale the drawing uniformly by it.
  double width() const { return width_; }
  double height() const { return height_; }

  // The keys that send a usage, in list order: the keys the key tester can test.
  std::vector<KeyCap> usageKeys() const;

  // The first key in list order whose usage is present and equal to `usage`. A key without usage
  // is never returned.
  std::optional<KeyCap> key(const HIDUsage& usage) const;

  // The key with this key number, if the layout has it.
  std::optional<KeyCap> keyNumbered(std::int64_t id) const;

  // Equal names and equal key lists, compared position by position.
  friend bool operator==(const KeyboardLayout& lhs, const KeyboardLayout& rhs);

  // Built-in layouts, one per constant; layouts that share a key set share its list.
  static const KeyboardLayout& qvBoard80TKLRGB();
  static const KeyboardLayout& qvBoard80TKLBLCCF();
  static const KeyboardLayout& qvBoard30SFLNBL();
  static const KeyboardLayout& qvBoard30SFLRGB();
  static const KeyboardLayout& qvBoard30SFLRGBKR();
  static const KeyboardLayout& qvBoard10TKLBL();
  static const KeyboardLayout& qvBoard10TKLBLCCF();
  static const KeyboardLayout& qvBoard10TKLNBLCCF();
  static const KeyboardLayout& qvBoard10TKLRGB();
  static const KeyboardLayout& qvBoard100FLRGB();
  static const KeyboardLayout& r453000STKLNBL();
  static const KeyboardLayout& r453000STKLNBLKR();
  static const KeyboardLayout& r453000STKLRGB();
  static const KeyboardLayout& qvBoard20SFLRGB();
  static const KeyboardLayout& qvBoard10FLRGB();
  static const KeyboardLayout& qvBoard10FLNBL();
  static const KeyboardLayout& qvBoard10FLBL();
  static const KeyboardLayout& qwBoard30FLRGB();
  static const KeyboardLayout& qvBoard30SFLRGBWireless();
  static const KeyboardLayout& qvBoard30SWirelessCritter();
  static const KeyboardLayout& qvBoard30SWirelessEmberwing();
  static const KeyboardLayout& r453000SFSRGB();
  static const KeyboardLayout& qvBoard82TKLRGBWireless();
  static const KeyboardLayout& qvBoard82LumeTKLRGBWireless();
  static const KeyboardLayout& qvBoard30STKLRGB();
  static const KeyboardLayout& qvBoard30STKLNBL();
  static const KeyboardLayout& qvBoard20SFLRGB2();
  static const KeyboardLayout& qvLP21CompactWireless();
  static const KeyboardLayout& qvLP61CompactWireless();
  static const KeyboardLayout& qvBoard11TKLNBL();
  static const KeyboardLayout& qvBoard11TKLRGB();
  static const KeyboardLayout& qvBoard31FLRGB();
  static const KeyboardLayout& qvBoard20FLNBLWireless();
  static const KeyboardLayout& qv83TKLWireless();
  static const KeyboardLayout& qv83ProTKLWireless();
  static const KeyboardLayout& tarok75Critter();
  static const KeyboardLayout& tarok75();
  static const KeyboardLayout& tarok98();
  static const KeyboardLayout& qv101Wireless();
  static const KeyboardLayout& tarok99();
  static const KeyboardLayout& qvBoard20SFLNBL();
  static const KeyboardLayout& t63wPro();

 private:
  std::string name_;
  KeyList keys_;
  double width_ = 0;
  double height_ = 0;
};

}  // namespace orvane
