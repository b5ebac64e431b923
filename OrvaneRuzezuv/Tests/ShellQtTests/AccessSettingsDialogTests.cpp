/*
 * Checks the access settings dialog built from the guidance for a program path with no rule
 * installed beside it. The guidance carries a rule and the commands that install it; the dialog
 * shows both in text fields, the rule read-only; and its copy button puts the commands on the
 * clipboard.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "Shell/Qt/AccessSettingsDialog.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using viewtest::find;

TEST(AccessSettingsDialog, ShowsTheCarriedRuleAndCopiesTheCommandsThatInstallIt) {
  // A build tree: no rule was installed beside the program.
  const AccessGuidance guidance = AccessSettingsDialog::guidance("/nonexistent/lib/orvane-ruzezuv");
  EXPECT_FALSE(guidance.installed);
  EXPECT_NE(guidance.rule.find("TAG+=\"uaccess\""), std::string::npos);
  EXPECT_NE(guidance.rule.find("046A"), std::string::npos);
  // No '#' anywhere, so the carried rule holds no comment lines.
  EXPECT_EQ(guidance.rule.find('#'), std::string::npos);

  AccessSettingsDialog dialog(guidance);
  auto* rule = find<QPlainTextEdit>(&dialog, "accessSettings.rule");
  auto* commands = find<QPlainTextEdit>(&dialog, "accessSettings.commands");
  ASSERT_TRUE(rule && commands);
  EXPECT_TRUE(rule->isReadOnly());
  EXPECT_EQ(rule->toPlainText().toStdString(), guidance.rule);
  EXPECT_EQ(commands->toPlainText().toStdString(), guidance.commands);

  viewtest::click(find<ThemeButton>(&dialog, "accessSettings.copy"));
  // The clipboard must hold the commands, not the rule.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), guidance.commands);
  viewtest::writeScreenshots(&dialog, QStringLiteral("access-settings"));
}

}  // namespace
}  // namespace orvane
