/*
 * Checks how AccessGuidance turns a carried udev rule file and an optional installed rule path
 * into shell commands. make keeps only the rule's own lines, then chooses one of three command
 * sets. With nothing installed, it writes the rule with tee. With a copy udev does not read, it
 * copies that copy with install. With a copy udev already reads, it only reloads and triggers, and
 * only this case sets installed.
 */
#include <gtest/gtest.h>

#include <string>

#include "Shell/AccessGuidance.hpp"

namespace orvane {
namespace {

// Comment lines, indented or not, and blank lines must all be dropped, leaving just kRule.
constexpr const char* kRuleFile =
    "# ORVANE Ruzezuv: a comment\n"
    "  # an indented one\n"
    "\n"
    "SUBSYSTEM==\"hidraw\", KERNELS==\"*:046A:*\", TAG+=\"uaccess\"\n";

constexpr const char* kRule = "SUBSYSTEM==\"hidraw\", KERNELS==\"*:046A:*\", TAG+=\"uaccess\"\n";
constexpr const char* kReloadAndTrigger =
    "sudo udevadm control --reload\n"
    "sudo udevadm trigger --subsystem-match=hidraw\n";

TEST(AccessGuidance, KeepsOnlyTheRulesOwnLines) {
  EXPECT_EQ(AccessGuidance::make(kRuleFile, std::nullopt).rule, kRule);
}

TEST(AccessGuidance, WritesTheCarriedRuleWhenNoneWasInstalled) {
  const auto guidance = AccessGuidance::make(kRuleFile, std::nullopt);
  EXPECT_FALSE(guidance.installed);
  // The rule goes through a here-document whose delimiter is quoted, so the shell expands nothing
  // in it; the reload and trigger lines follow every write.
  EXPECT_EQ(guidance.commands, std::string("sudo tee '/etc/udev/rules.d/70-orvane-ruzezuv.rules' "
                                           "> /dev/null <<'RULE'\n") +
                                   kRule + "RULE\n" + kReloadAndTrigger);
}

TEST(AccessGuidance, CopiesAnInstalledRuleThatUdevDoesNotRead) {
  const auto guidance =
      AccessGuidance::make(kRuleFile, "/opt/it's here/lib/udev/rules.d/70-orvane-ruzezuv.rules");
  EXPECT_FALSE(guidance.installed);
  // A single quote in the path becomes '\'' (close the quote, an escaped quote, reopen), so the
  // path with its space stays one shell word.
  EXPECT_EQ(guidance.commands,
            std::string("sudo install -m 644 '/opt/it'\\''s here/lib/udev/rules.d/"
                        "70-orvane-ruzezuv.rules' '/etc/udev/rules.d/70-orvane-ruzezuv.rules'\n") +
                kReloadAndTrigger);
}

TEST(AccessGuidance, OnlyReloadsARuleInstalledWhereUdevReadsIt) {
  // Both paths count as read by udev, the second written with a ".." segment.
  for (const char* path :
       {"/usr/lib/udev/rules.d/70-orvane-ruzezuv.rules",
        "/usr/local/lib/orvane-ruzezuv/../udev/rules.d/70-orvane-ruzezuv.rules"}) {
    SCOPED_TRACE(path);
    const auto guidance = AccessGuidance::make(kRuleFile, std::filesystem::path(path));
    EXPECT_TRUE(guidance.installed);
    EXPECT_EQ(guidance.commands, kReloadAndTrigger);
  }
}

TEST(AccessGuidance, FindsTheRuleBesideAnInstalledProgram) {
  // From the program's directory /usr/local/lib/orvane-ruzezuv, the rule is looked for in its
  // parent's udev/rules.d.
  EXPECT_EQ(AccessGuidance::installedRulePath("/usr/local/lib/orvane-ruzezuv"),
            "/usr/local/lib/udev/rules.d/70-orvane-ruzezuv.rules");
  EXPECT_FALSE(AccessGuidance::isReadByUdev("/home/me/lib/udev/rules.d/x.rules"));
  EXPECT_TRUE(AccessGuidance::isReadByUdev("/etc/udev/rules.d/x.rules"));
}

}  // namespace
}  // namespace orvane
