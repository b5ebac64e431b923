/*
 * Checks the Chinese messages for custom-firmware errors and for the issues found in a firmware
 * definition. Each test is a table of a constructed error or issue and its exact expected text,
 * compared through message. Errors are also compared through userFacingMessage, so both paths give
 * the same words. The invalid-definition test builds its issue lists with the issues helper.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvanePresentation/CustomFirmwareText.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {
namespace {

using E = CustomFirmwareError;
using I = DefinitionIssue;

// Makes count noValues issues named o1, o2 and so on, one-based, so the expected texts can be
// written out in full.
std::vector<I> issues(std::size_t count) {
  std::vector<I> list;
  for (std::size_t index = 0; index < count; ++index) {
    list.push_back(I::noValues("o" + std::to_string(index + 1)));
  }
  return list;
}

TEST(CustomFirmwareText, InvalidDefinitionListsThreeIssuesThenCountsAll) {
  // Only the first three issues are listed, joined by "；". From four issues on, the total count is
  // appended, and with none the message ends at its colon.
  const struct {
    std::size_t count;
    std::string expected;
  } cases[] = {
      {0, "固件定义 a.orvanefw 无效："},
      {1, "固件定义 a.orvanefw 无效：选项 o1 没有可选值"},
      {3, "固件定义 a.orvanefw 无效：选项 o1 没有可选值；选项 o2 没有可选值；选项 o3 没有可选值"},
      {4,
       "固件定义 a.orvanefw 无效：选项 o1 没有可选值；选项 o2 没有可选值；选项 o3 没有可选值 等 4 "
       "项"},
      {5,
       "固件定义 a.orvanefw 无效：选项 o1 没有可选值；选项 o2 没有可选值；选项 o3 没有可选值 等 5 "
       "项"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message(E::invalidDefinition("a.orvanefw", issues(c.count))), c.expected)
        << c.count << " issues";
  }
}

TEST(CustomFirmwareText, EveryErrorCase) {
  // invalidVariant matches its reason exactly: only "name" gives the empty-name text, while a
  // change of case, a trailing space or any other reason gives the generic parse failure.
  // stockMismatch takes the expected CRC first, and verificationMismatch takes the written CRC
  // first. unknownSelections joins its entries with "、", and an empty list leaves nothing after
  // the colon.
  const struct {
    E error;
    std::string expected;
  } cases[] = {
      {E::definitionNotFound("tarok-0117"), "找不到固件定义 tarok-0117"},
      {E::invalidVariant("name"), "方案名称不能为空"},
      {E::invalidVariant("Name"), "方案文件无法解析"},
      {E::invalidVariant("name "), "方案文件无法解析"},
      {E::invalidVariant("missing key 'id'"), "方案文件无法解析"},
      {E::stockNotInCatalog("QV_TAROK75_0117"),
       "Orvane 官方目录中没有 QV_TAROK75_0117，可以改为选择本地升级包"},
      // The value read comes first, the expected one second; both keep eight digits.
      {E::stockMismatch(0x00ABCDEF, 0x12),
       "该升级包不是定义对应的原厂固件（CRC 0x00000012，应为 0x00ABCDEF）"},
      {E::unknownSelections({}), "方案包含当前定义不认识的选项："},
      {E::unknownSelections({"fn", "led=blue"}), "方案包含当前定义不认识的选项：fn、led=blue"},
      {E::variantDefinitionMismatch("夜间", "other-def"), "方案「夜间」属于另一个固件版本"},
      {E::verificationMismatch(0xDEADBEEF, 0x0000BEEF),
       "键盘读回的固件 CRC 为 0x0000BEEF，与写入的 0xDEADBEEF 不一致"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message(c.error), c.expected);
    // Every place that shows an error shows these texts.
    EXPECT_EQ(userFacingMessage(c.error), c.expected);
  }
}

TEST(CustomFirmwareText, EveryIssueCaseWithOffsetsPaddedToFiveDigits) {
  const struct {
    // Offsets are printed in upper-case hex padded to five digits, and longer values keep all
    // their digits, as 0x1ABCDE shows. A negative offset gets its sign before 0x with the
    // magnitude padded, so -4 becomes -0x00004. malformed drops the parser's detail text.
    I issue;
    std::string expected;
  } cases[] = {
      {I::malformed("line 3: unexpected token"), "格式错误"},
      {I::unsupportedSchema(2), "不支持的格式版本 2"},
      {I::invalidHex("firmware.crc"), "firmware.crc 不是有效的十六进制"},
      {I::duplicateID("fn-lock"), "ID fn-lock 重复"},
      {I::unknownGroup("fn", "keys"), "选项 fn 引用了不存在的分组 keys"},
      {I::unknownPalette("led", "colors"), "选项 led 引用了不存在的取值表 colors"},
      {I::noValues("fn"), "选项 fn 没有可选值"},
      {I::lengthMismatch("fn", "on"), "选项 fn 的取值 on 长度与原始字节不一致"},
      {I::outOfRange("fn", 0x1A2), "选项 fn 的偏移 0x001A2 超出镜像"},
      {I::outOfRange("fn", 0), "选项 fn 的偏移 0x00000 超出镜像"},
      {I::outOfRange("fn", 0x1ABCDE), "选项 fn 的偏移 0x1ABCDE 超出镜像"},
      {I::outOfRange("fn", -4), "选项 fn 的偏移 -0x00004 超出镜像"},
      {I::protectedRange("fn", 0x2F), "选项 fn 改动了镜像头或 CRC（偏移 0x0002F）"},
      {I::overlap("fn", "led", 0xABCDE), "选项 fn 与 led 在 0xABCDE 处重叠"},
      {I::originalMismatch("fn", 0x100), "选项 fn 在 0x00100 处的原始字节与原厂镜像不符"},
  };
  for (const auto& c : cases) EXPECT_EQ(message(c.issue), c.expected);
}

TEST(CustomFirmwareText, CrcTextKeepsEightUpperCaseDigits) {
  EXPECT_EQ(crcText(0), "0x00000000");
  EXPECT_EQ(crcText(0xabc), "0x00000ABC");
  EXPECT_EQ(crcText(0xFFFFFFFF), "0xFFFFFFFF");
}

}  // namespace
}  // namespace orvane
