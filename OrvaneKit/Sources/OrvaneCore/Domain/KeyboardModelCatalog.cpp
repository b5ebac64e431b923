// The supported-model catalog and its lighting-effect lists, compiled in.

#include <algorithm>
#include <mutex>

#include "OrvaneCore/Domain/KeyboardModel.hpp"

namespace orvane {

// MARK: Effect lists

const std::vector<LightingEffect>& LightingEffect::rgbEffects() {
  // Each entry is raw code, name and English name. Every copy keeps this order, so effectNamed and
  // allKnown see effects in it; codes are not sorted, with Static (3) and Custom (8) last.
  static const std::vector<LightingEffect> list{
      {0, "波纹", "Wave"},       {1, "光谱", "Spectrum"}, {2, "呼吸", "Breathing"},
      {10, "霓虹", "Rolling"},   {12, "曲线", "Curve"},   {15, "折返", "Scan"},
      {18, "放射", "Radiation"}, {19, "扩散", "Ripples"}, {21, "单点亮", "Single Key"},
      {3, "常亮", "Static"},     {8, "自定义", "Custom"}};
  return list;
}

// A subset of the RGB list with the same codes (Wave 0, Breathing 2, Radiation 18, Single Key 21,
// Static 3, Custom 8), given to every single-colour row through effectsFor.
const std::vector<LightingEffect>& LightingEffect::singleColorEffects() {
  static const std::vector<LightingEffect> list{
      {0, "波纹", "Wave"},          {2, "呼吸", "Breathing"}, {18, "放射", "Radiation"},
      {21, "单点亮", "Single Key"}, {3, "常亮", "Static"},    {8, "自定义", "Custom"}};
  return list;
}

// A second numbering of much the same effects plus Rainbow Rain. Wave is 6 here but 0 in
// rgbEffects, and code 8 means Breathing here but Custom there, so a code only has meaning against
// the list of the model it came from.
const std::vector<LightingEffect>& LightingEffect::rgbEffectsV2() {
  static const std::vector<LightingEffect> list{
      {6, "波纹", "Wave"},         {7, "光谱", "Spectrum"},       {8, "呼吸", "Breathing"},
      {9, "霓虹", "Rolling"},      {5, "彩虹雨", "Rainbow Rain"}, {10, "曲线", "Curve"},
      {11, "折返", "Scan"},        {0, "放射", "Radiation"},      {1, "扩散", "Ripples"},
      {2, "单点亮", "Single Key"}, {3, "常亮", "Static"},         {4, "自定义", "Custom"}};
  return list;
}

// Built from rgbEffectsV2 on first use by dropping only code 5, so it keeps that list's order and
// has 11 entries instead of 12.
const std::vector<LightingEffect>& LightingEffect::rgbEffectsV2WithoutRainbowRain() {
  static const std::vector<LightingEffect> list = [] {
    std::vector<LightingEffect> result;
    for (const auto& effect : rgbEffectsV2()) {
      if (effect.rawValue != 5) result.push_back(effect);
    }
    return result;
  }();
  return list;
}

// Single extra effects that plus appends to one model's base list; each is a static, so every row
// that uses one copies the same values.
const LightingEffect& LightingEffect::rgbStatic() {
  static const LightingEffect effect{22, "RGB常亮", "RGB Static"};
  return effect;
}
const LightingEffect& LightingEffect::lightning() {
  static const LightingEffect effect{23, "闪电", "Lightning"};
  return effect;
}
const LightingEffect& LightingEffect::flame() {
  static const LightingEffect effect{24, "火焰", "Flame"};
  return effect;
}
// Battle shares code 23 with Lightning, but no single model's list holds both; allKnown keeps both
// because it dedupes by English name, not by code.
const LightingEffect& LightingEffect::battle() {
  static const LightingEffect effect{23, "对战", "Battle"};
  return effect;
}

// Walks the whole catalog in row order and keeps the first effect seen for each English name. The
// first wired row is RGB, so names present in both numberings keep their rgbEffects code, for
// example Wave with 0. Because it builds all() first, it must not be reached while the catalog
// itself is being built.
const std::vector<LightingEffect>& LightingEffect::allKnown() {
  static const std::vector<LightingEffect> list = [] {
    std::vector<LightingEffect> result;
    for (const auto& model : KeyboardModel::all()) {
      for (const auto& effect : model.lightingEffects) {
        bool seen = std::any_of(result.begin(), result.end(), [&](const LightingEffect& kept) {
          return kept.englishName == effect.englishName;
        });
        if (!seen) result.push_back(effect);
      }
    }
    return result;
  }();
  return list;
}

// MARK: Rows

namespace {

using Family = KeyboardModel::FirmwareFamily;
using Lighting = KeyboardModel::Lighting;
using Kind = KeyboardModel::Kind;
using Verification = KeyboardModel::Verification;

// Every row, whether wired, wireless or receiver, uses this vendor usage page, report ID and
// profile count; no row sets them individually.
constexpr std::uint16_t kVendorUsagePage = 0xFF1C;
constexpr std::uint8_t kVendorReportID = 4;
constexpr int kProfileCount = 3;

// Copies the list and appends one effect: the 11 rgbEffects plus battle() give 12, with Battle
// last.
std::vector<LightingEffect> plus(const std::vector<LightingEffect>& list,
                                 const LightingEffect& effect) {
  std::vector<LightingEffect> result = list;
  result.push_back(effect);
  return result;
}

// Wired rows take their effects from the lighting kind alone; the final return is reached only for
// a value outside the enumerators.
std::vector<LightingEffect> effectsFor(Lighting lighting) {
  switch (lighting) {
    case Lighting::none:
      return {};
    case Lighting::singleColor:
      return LightingEffect::singleColorEffects();
    case Lighting::rgb:
      return LightingEffect::rgbEffects();
  }
  return {};
}

// Wired rows never carry an OTA interface or sleep settings and are always driver-verified, so
// supportsFirmwareUpdate is false for them and supportedFields never includes the sleep fields.
KeyboardModel wired(std::string name, std::uint16_t productID, int deviceIndex,
                    std::optional<std::string> catalogName, Family family,
                    const KeyboardLayout& layout, Lighting lighting) {
  return KeyboardModel(std::move(name), KeyboardModel::makerVendorID, productID, deviceIndex,
                       Kind::keyboard, false, std::move(catalogName), kVendorUsagePage,
                       kVendorReportID, std::nullopt, family, layout, kProfileCount, lighting,
                       effectsFor(lighting), false, Verification::driver);
}

// Unlike wired rows, wireless keyboards get their effect list passed in, so extras can be
// appended; ota and verification default to none and driver.
KeyboardModel wireless(std::string name, std::uint16_t productID, int deviceIndex,
                       std::optional<std::string> catalogName, Family family,
                       const KeyboardLayout& layout, Lighting lighting,
                       std::vector<LightingEffect> effects, bool sleep,
                       std::optional<KeyboardModel::OTAInterface> ota = std::nullopt,
                       Verification verification = Verification::driver) {
  return KeyboardModel(std::move(name), KeyboardModel::makerVendorID, productID, deviceIndex,
                       Kind::keyboard, true, std::move(catalogName), kVendorUsagePage,
                       kVendorReportID, ota, family, layout, kProfileCount, lighting,
                       std::move(effects), sleep, verification);
}

// A receiver takes its keyboard's name, index, layout and lighting.
KeyboardModel receiver(const KeyboardModel& keyboard, std::uint16_t productID,
                       std::optional<std::string> catalogName, Family family, bool sleep) {
  // Copies the keyboard's effect list as it stands, extras included, along with its profile count,
  // but takes its own sleep flag. That flag can differ: a keyboard with sleep settings may have a
  // receiver without them. A receiver never has an OTA interface, so it never supports firmware
  // update.
  return KeyboardModel(keyboard.name + " Receiver", KeyboardModel::makerVendorID, productID,
                       keyboard.deviceIndex, Kind::receiver, true, std::move(catalogName),
                       kVendorUsagePage, kVendorReportID, std::nullopt, family, keyboard.layout,
                       keyboard.profileCount, keyboard.lighting, keyboard.lightingEffects, sleep,
                       Verification::driver);
}

using L = KeyboardLayout;

// The 27 wired rows in catalog order. Layouts are not unique per row: qvBoard20SFLNBL() serves
// both product 0x00CE and product 0xC0CE.
std::vector<KeyboardModel> wiredRows() {
  return {
      wired("QV BOARD 8.0 TKL RGB", 0x00B7, 0, "QV_BOARD_8.0_TKL_RGB", Family::sonixISP,
            L::qvBoard80TKLRGB(), Lighting::rgb),
      wired("DU VADIR 3.0I VE VID", 0x0077, 3, "QV_BOARD_3.0S_FL_NBL", Family::sonixISP,
            L::qvBoard30SFLNBL(), Lighting::none),
      wired("QV BOARD 1.0 TKL BL", 0x00B4, 4, std::nullopt, Family::unpublished,
            L::qvBoard10TKLBL(), Lighting::singleColor),
      wired("VE DARUV 3.0I RE ZOV", 0x0079, 6, "QV_BOARD_3.0S_FL_RGB", Family::sonixISP,
            L::qvBoard30SFLRGB(), Lighting::rgb),
      wired("QV BOARD 10.0 FL RGB", 0x00BB, 7, "QV_BOARD_10.0_FL_RGB", Family::sonixISP,
            L::qvBoard100FLRGB(), Lighting::rgb),
      wired("R45-3000S TKL NBL", 0x00C3, 8, "R45_3000_TKL_NBL", Family::sonixISP,
            L::r453000STKLNBL(), Lighting::none),
      wired("VE DARUV 3.0I RE ZOV KR", 0x0083, 10, std::nullopt, Family::unpublished,
            L::qvBoard30SFLRGBKR(), Lighting::rgb),
      wired("R45-3000S TKL NBL KR", 0x00CD, 11, "R45_3000S_TKL_NBL_KR", Family::sonixISP,
            L::r453000STKLNBLKR(), Lighting::none),
      wired("R45-3000S TKL RGB", 0x00C5, 12, "R45_3000_TKL_RGB", Family::sonixISP,
            L::r453000STKLRGB(), Lighting::rgb),
      wired("QV BOARD 1.0 TKL BL (CCF)", 0x00CA, 13, "CCF_QV_1.0_TKL_BL", Family::sonixISP,
            L::qvBoard10TKLBLCCF(), Lighting::singleColor),
      wired("QV BOARD 8.0 TKL BL (CCF)", 0x00C9, 14, "CCF_QV_8.0_TKL_BL", Family::sonixISP,
            L::qvBoard80TKLBLCCF(), Lighting::singleColor),
      wired("QV BOARD 2.0S FL RGB", 0x00C4, 15, "QV_BOARD_2.0S_FL_RGB", Family::sonixISP,
            L::qvBoard20SFLRGB(), Lighting::rgb),
      wired("QV BOARD 1.0 TKL NBL (CCF)", 0x00CB, 16, std::nullopt, Family::unpublished,
            L::qvBoard10TKLNBLCCF(), Lighting::none),
      wired("QV BOARD 1.0 FL RGB", 0x00D3, 17, "QV_1.0_FL_RGB", Family::sonixISP,
            L::qvBoard10FLRGB(), Lighting::rgb),
      wired("QV BOARD 1.0 FL NBL", 0x00D2, 18, std::nullopt, Family::unpublished,
            L::qvBoard10FLNBL(), Lighting::none),
      wired("QV BOARD 1.0 FL BL", 0x00AB, 19, std::nullopt, Family::unpublished, L::qvBoard10FLBL(),
            Lighting::singleColor),
      wired("QV BOARD 1.0 TKL RGB", 0x00AC, 20, "QV_BOARD_1.0_TKL_RGB", Family::sonixISP,
            L::qvBoard10TKLRGB(), Lighting::rgb),
      wired("QW BOARD 3.0 FL RGB", 0x00C7, 21, "QW_3.0_FL_RGB", Family::sonixISP,
            L::qwBoard30FLRGB(), Lighting::rgb),
      wired("QV BOARD 2.0S FL NBL", 0x00CE, 22, "QV_BOARD_2.0S_FL_NBL", Family::sonixISP,
            L::qvBoard20SFLNBL(), Lighting::none),
      wired("R45-3000S FS RGB", 0x00E9, 26, "R45_3000N_FL_RGB", Family::sonixISP,
            L::r453000SFSRGB(), Lighting::rgb),
      wired("QV BOARD 3.0S TKL RGB", 0x01B0, 36, "QV_BOARD_3.0S_TKL_RGB", Family::sonixISP,
            L::qvBoard30STKLRGB(), Lighting::rgb),
      wired("QV BOARD 3.0S TKL NBL", 0x01AF, 37, "QV_BOARD_3.0S_TKL_NBL", Family::sonixISP,
            L::qvBoard30STKLNBL(), Lighting::none),
      wired("QV BOARD 2.0S FL RGB2", 0x01BA, 38, "QV_BOARD_2.0S_FL_RGB2", Family::sonixISP,
            L::qvBoard20SFLRGB2(), Lighting::rgb),
      wired("QV BOARD 1.1 TKL NBL", 0x01BB, 43, std::nullopt, Family::unpublished,
            L::qvBoard11TKLNBL(), Lighting::none),
      wired("QV BOARD 1.1 TKL RGB", 0x01BC, 45, std::nullopt, Family::unpublished,
            L::qvBoard11TKLRGB(), Lighting::rgb),
      wired("QV BOARD 3.1 FL RGB", 0x01D7, 48, "QV_BOARD_3.1_FL_RGB", Family::sonixISP,
            L::qvBoard31FLRGB(), Lighting::rgb),
      wired("QV BOARD 2.0S FL NBL (new)", 0xC0CE, 57, std::nullopt, Family::unpublished,
            L::qvBoard20SFLNBL(), Lighting::none),
  };
}

// The wireless keyboard rows also exist as statics of their own; the
// catalog copies them.
const KeyboardModel& tarok75Row() {
  // The only row in the catalog built with Verification::hardware. With OTAInterface::standard()
  // and telinkUSBOTA it supports firmware update. As a function-local static it is built once, and
  // all() holds a copy of it.
  static const KeyboardModel row =
      wireless("QV TAROK 75", 0x01E2, 51, "QV_TAROK75_WIRELESS", Family::telinkUSBOTA, L::tarok75(),
               Lighting::rgb, LightingEffect::rgbEffects(), true,
               KeyboardModel::OTAInterface::standard(), Verification::hardware);
  return row;
}

// The second standalone row: fireWare2 with no OTA interface, so supportsFirmwareUpdate is false
// for it.
const KeyboardModel& tarok98Row() {
  static const KeyboardModel row =
      wireless("QV TAROK 98", 0x01E6, 54, "QV_TAROK98_WIRELESS", Family::fireWare2, L::tarok98(),
               Lighting::rgb, LightingEffect::rgbEffectsV2(), true);
  return row;
}

// Only the receiver-specific fields of a pair; everything else comes from the paired keyboard
// through receiver().
struct ReceiverRow {
  std::uint16_t productID;
  std::optional<std::string> catalogName;
  Family family;
  bool sleep;
};

// The 17 keyboard and receiver pairs. Only two keyboards pass an OTA interface, both telinkUSBOTA,
// so they are the only catalog rows where supportsFirmwareUpdate holds. The two standalone statics
// are copied in at their place in this order.
std::vector<KeyboardModel> wirelessRows() {
  const std::vector<std::pair<KeyboardModel, ReceiverRow>> pairs{
      {tarok75Row(), {0x01E4, std::nullopt, Family::unpublished, true}},
      {wireless("QV TAROK 75 Critter", 0x01F7, 53, "QV_TAROK75_CRITTER_WIRELESS",
                Family::telinkUSBOTA, L::tarok75Critter(), Lighting::rgb,
                plus(LightingEffect::rgbEffects(), LightingEffect::battle()), true,
                KeyboardModel::OTAInterface::standard()),
       {0x01F9, std::nullopt, Family::unpublished, true}},
      {wireless("VE DARUV 3.0I RE ZOV Wireless", 0x00E3, 23, "QV_BOARD_3.0S_FL_RGB_WIRELESS",
                Family::downloadResource, L::qvBoard30SFLRGBWireless(), Lighting::rgb,
                LightingEffect::rgbEffects(), true),
       {0x00EA, "QV_BOARD_3.0S_FL_RGB_WIRELESS_DONGLE", Family::downloadResource, true}},
      {wireless("QV BOARD 8.2 TKL RGB Wireless", 0x00E5, 34, "QV_BOARD_8.2_TKL_RGB_WIRELESS",
                Family::downloadResource, L::qvBoard82TKLRGBWireless(), Lighting::rgb,
                LightingEffect::rgbEffects(), true),
       {0x00EC, "QV_BOARD_8.2_TKL_RGB_WIRELESS_DONGLE", Family::downloadResource, true}},
      {wireless("QV BOARD 2.0 FL NBL Wireless", 0x01AB, 35, "QV_BOARD_2.0_FL_NBL_WIRELESS",
                Family::downloadResource, L::qvBoard20FLNBLWireless(), Lighting::none, {}, false),
       {0x01AC, "QV_BOARD_2.0_FL_NBL_WIRELESS_DONGLE", Family::downloadResource, false}},
      {wireless("QV-LP 2.1 Compact Wireless", 0x01B2, 41, "QV_LP_2.1_COMPACT_WIRELESS",
                Family::downloadResource, L::qvLP21CompactWireless(), Lighting::rgb,
                LightingEffect::rgbEffects(), true),
       {0x01B7, "QV_LP_2.1_COMPACT_WIRELESS_DONGLE", Family::downloadResource, true}},
      {wireless("QV-LP 6.1 Compact Wireless", 0x01B1, 42, "QV_LP_6.1_COMPACT_WIRELESS",
                Family::downloadResource, L::qvLP61CompactWireless(), Lighting::rgb,
                LightingEffect::rgbEffects(), true),
       {0x01B4, std::nullopt, Family::unpublished, true}},
      {wireless("QV BOARD 8.2 Lume TKL RGB Wireless", 0x01C2, 44,
                "QV_BOARD_8.2_Lume_TKL_RGB_WIRELESS", Family::downloadResource,
                L::qvBoard82LumeTKLRGBWireless(), Lighting::rgb,
                plus(LightingEffect::rgbEffects(), LightingEffect::rgbStatic()), true),
       {0x01C3, "QV_BOARD_8.2_Lume_TKL_RGB_WIRELESS_DONGLE", Family::downloadResource, true}},
      {wireless("QV BOARD 3.0S Wireless Critter", 0x01CE, 47,
                "QV_BOARD_3.0S_FL_RGB_WIRELESS_CRITTER", Family::downloadResource,
                L::qvBoard30SWirelessCritter(), Lighting::rgb,
                plus(LightingEffect::rgbEffects(), LightingEffect::lightning()), false),
       {0x01CF, std::nullopt, Family::unpublished, false}},
      {wireless("QV BOARD 2.0 FL NBL Wireless (TLK)", 0x01DE, 49,
                "QV_BOARD_2.0_FL_NBL_WIRELESS_TLK", Family::evisionTelink,
                L::qvBoard20FLNBLWireless(), Lighting::none, {}, true),
       {0x01E0, std::nullopt, Family::unpublished, false}},
      {wireless("QV BOARD 3.0S Wireless Emberwing", 0x01F3, 50, std::nullopt, Family::unpublished,
                L::qvBoard30SWirelessEmberwing(), Lighting::rgb,
                plus(LightingEffect::rgbEffects(), LightingEffect::flame()), true),
       {0x01F5, std::nullopt, Family::unpublished, false}},
      {wireless("ORVANE VELKO QV 8.3 TKL Wireless", 0x01DA, 52, "QV_BOARD_8.3_TKL_RGB_Wireless",
                Family::fireWare2, L::qv83TKLWireless(), Lighting::rgb,
                LightingEffect::rgbEffectsV2(), true),
       {0x01DB, "QV_BOARD_8.3_Dongle_Wireless_RGB", Family::fireWare2, true}},
      {tarok98Row(), {0x01E8, std::nullopt, Family::unpublished, true}},
      {wireless("ORVANE VELKO QV 10.1 Wireless", 0x01EF, 55, "QV_BOARD_10.1_FL_RGB_Wireless",
                Family::fireWare2, L::qv101Wireless(), Lighting::rgb,
                LightingEffect::rgbEffectsV2WithoutRainbowRain(), true),
       {0x01F1, "QV_BOARD_10.1_FL_RGB_Wireless_DONGLE", Family::fireWare2, true}},
      {wireless("QV TAROK 99", 0x01FB, 56, "QV_TAROK99_WIRELESS", Family::nordicDFU, L::tarok99(),
                Lighting::rgb, LightingEffect::rgbEffects(), true),
       {0x01FD, "QV_TAROK99_WIRELESS_DONGLE", Family::nordicDFU, false}},
      {wireless("ORVANE VELKO T63W Pro", 0x0142, 59, "QV_T6_WIRELESS", Family::downloadResource,
                L::t63wPro(), Lighting::rgb, LightingEffect::rgbEffects(), true),
       {0x0144, "QV_T6_WIRELESS_DONGLE", Family::downloadResource, false}},
      {wireless("ORVANE VELKO QV 8.3 Pro TKL Wireless", 0x014C, 60, std::nullopt,
                Family::unpublished, L::qv83ProTKLWireless(), Lighting::rgb,
                LightingEffect::rgbEffectsV2(), true),
       {0x014E, std::nullopt, Family::unpublished, true}},
  };
  // Two rows per pair, so the 34 pushes never reallocate.
  std::vector<KeyboardModel> rows;
  rows.reserve(pairs.size() * 2);
  // Each keyboard is pushed directly before its receiver, giving the pairwise order that all()
  // promises.
  for (const auto& [keyboard, dongle] : pairs) {
    rows.push_back(keyboard);
    rows.push_back(
        receiver(keyboard, dongle.productID, dongle.catalogName, dongle.family, dongle.sleep));
  }
  return rows;
}

}  // namespace

// Initialised once, thread-safely, by the first caller: the 27 wired rows, then the 34 wireless
// rows, 61 in all. Rows never change afterwards, so pointers returned by findRow stay valid.
const std::vector<KeyboardModel>& KeyboardModel::all() {
  static const std::vector<KeyboardModel> catalog = [] {
    std::vector<KeyboardModel> rows = wiredRows();
    std::vector<KeyboardModel> wirelessPart = wirelessRows();
    rows.insert(rows.end(), wirelessPart.begin(), wirelessPart.end());
    return rows;
  }();
  return catalog;
}

// These return the standalone statics, not the copies inside all(). They compare equal to the
// catalog row but have a different address from the one findRow returns.
const KeyboardModel& KeyboardModel::tarok75() { return tarok75Row(); }
const KeyboardModel& KeyboardModel::tarok98() { return tarok98Row(); }

}  // namespace orvane
