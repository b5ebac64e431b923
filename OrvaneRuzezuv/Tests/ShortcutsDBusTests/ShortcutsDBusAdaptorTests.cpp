#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusPendingCall>
#include <QStringList>
#include <QtGlobal>

#include "OrvaneTestSupport/Eventually.hpp"
#include "ShortcutBusFixture.hpp"
#include "Shortcuts/DBus/AppShortcutForwarding.hpp"

namespace orvane {
namespace {

using testing::ShortcutBusTest;

QString expectReply(const QDBusMessage& reply) {
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
      << reply.errorName().toStdString() << ": " << reply.errorMessage().toStdString();
  return reply.arguments().value(0).toString();
}

void expectError(const QDBusMessage& reply, const QString& name, const QString& message) {
  EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(reply.errorName().toStdString(), name.toStdString());
  EXPECT_EQ(reply.errorMessage().toStdString(), message.toStdString());
}

const QString kKeyboard =
    QString::fromStdString(SimulatedKeyboardHub::primaryKeyboardID.description());
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

TEST_F(ShortcutBusTest, InterfaceDescribesEveryMethod) {
  serve();
  QDBusMessage introspect = QDBusMessage::createMethodCall(
      ShortcutsBusNames::service, ShortcutsBusNames::objectPath,
      QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
  const QString xml = expectReply(client.call(introspect, QDBus::BlockWithGui, 20'000));
  for (const char* method :
       {"GetKeyboardStatus", "GetBattery", "SwitchProfile", "SetLightingEffect", "SetBrightness",
        "TurnOffBacklight", "SetLightingSpeed", "SetLightingColor", "SetSleepTimers", "ApplyPreset",
        "Keyboards", "KeyboardsWithIdentifiers", "Presets", "PresetsWithIdentifiers",
        "SearchPresets", "OptionTables", "Actions", "AppShortcuts", "RunAppShortcut"}) {
    EXPECT_TRUE(xml.contains(QStringLiteral("<method name=\"%1\">").arg(method))) << method;
  }
  EXPECT_TRUE(xml.contains(R"(<arg name="status" type="a{sv}" direction="out"/>)"));
  EXPECT_TRUE(xml.contains(R"(<arg name="percent" type="i" direction="out"/>)"));
  EXPECT_FALSE(xml.contains("runAppShortcut"));
  // The one signal of the interface is declared; the shell's own is not.
  EXPECT_TRUE(xml.contains(R"(<signal name="PresetsChanged">)") ||
              xml.contains(R"(<signal name="PresetsChanged"/>)"))
      << xml.toStdString();
  EXPECT_FALSE(xml.contains("appShortcutFinished"));
}

TEST_F(ShortcutBusTest, ActionsChangeTheKeyboard) {
  serve();
  EXPECT_TRUE(expectReply(call("SwitchProfile", {"1", ""})).startsWith("已切换到配置 1（"));
  EXPECT_EQ(stack.configuration().activeProfile, 0);

  EXPECT_EQ(expectReply(call("SetLightingEffect", {"Breathing", "", ""})),
            "已更新配置 1：灯效 呼吸");
  EXPECT_EQ(stack.profile(0).effect, 2);

  EXPECT_EQ(expectReply(call("SetBrightness", {"full", "2", kKeyboard})),
            "已更新配置 2：亮度 全亮");
  EXPECT_EQ(stack.profile(1).brightness, 4);

  EXPECT_EQ(expectReply(call("TurnOffBacklight", {"", ""})), "已更新配置 1：亮度 灭");
  EXPECT_EQ(stack.profile(0).brightness, 0);

  EXPECT_EQ(expectReply(call("SetLightingSpeed", {"5", "", ""})), "已更新配置 1：速度 5 / 5");
  EXPECT_EQ(stack.profile(0).speed, 4);

  EXPECT_EQ(expectReply(call("SetLightingColor", {"custom", " ff7200 ", "3", ""})),
            "已更新配置 3：颜色 #FF7200");
  EXPECT_EQ(stack.profile(2).color, (LEDColor{255, 114, 0}));

  EXPECT_EQ(expectReply(call("SetSleepTimers", {"0", "15", "", ""})),
            "已更新配置 1：休眠 不休眠，深度休眠 15 分钟");
  EXPECT_EQ(stack.profile(0).deepSleepMinutes, 15);

  ProfileSettings bright = stack.profile(0);
  bright.brightness = 3;
  const auto preset = stack.addPreset("夜间", std::nullopt, bright);
  EXPECT_EQ(
      expectReply(call("ApplyPreset", {QString::fromStdString(preset.id.description()), "2", ""}))
          .toStdString(),
      "已把预设「夜间」载入配置 2（呼吸 · 亮度 高）");
  EXPECT_EQ(stack.profile(1).brightness, 3);
}

TEST_F(ShortcutBusTest, ReadsAnswerTextAndValues) {
  serve();
  const QDBusMessage status = call("GetKeyboardStatus", {""});
  const QString summary = expectReply(status);
  const auto record = qdbus_cast<QVariantMap>(status.arguments().value(1));
  EXPECT_EQ(record.value("summary").toString(), summary);
  EXPECT_EQ(record.value("activeProfile").toInt(), 2);
  EXPECT_EQ(record.value("batteryPercent").toInt(), 95);
  EXPECT_EQ(record.value("isCharging").toBool(), true);
  EXPECT_EQ(record.value("firmware").toString(), "0.1.1.7");
  EXPECT_TRUE(record.contains("color"));

  const QDBusMessage battery = call("GetBattery", {kKeyboard});
  EXPECT_TRUE(expectReply(battery).endsWith(" 电量 95%（充电中）"));
  EXPECT_EQ(battery.arguments().value(1).toInt(), 95);
}

TEST_F(ShortcutBusTest, Listings) {
  serve();
  const auto keyboards = records(call("Keyboards").arguments().value(0));
  ASSERT_EQ(keyboards.size(), 1);
  EXPECT_EQ(keyboards[0].value("id").toString(), kKeyboard);
  EXPECT_EQ(keyboards[0].value("detail").toString(), "USB · 03100000");

  const auto found =
      records(call("KeyboardsWithIdentifiers", {QStringList{"junk", "046A:0999@00000001"}})
                  .arguments()
                  .value(0));
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].value("name").toString(), "ORVANE 键盘（未连接）");

  const auto night = stack.addPreset("夜间", KeyboardModel::tarok75().productID);
  stack.addPreset("Café", std::nullopt);
  const auto presets = records(call("Presets").arguments().value(0));
  ASSERT_EQ(presets.size(), 2);
  EXPECT_EQ(presets[0].value("modelName").toString().toStdString(), KeyboardModel::tarok75().name);
  EXPECT_FALSE(presets[1].contains("modelName"));
  EXPECT_EQ(presets[1].value("subtitle").toString(), "适用于任何型号");
  const auto byID = records(
      call("PresetsWithIdentifiers", {QStringList{QString::fromStdString(night.id.description())}})
          .arguments()
          .value(0));
  ASSERT_EQ(byID.size(), 1);
  EXPECT_EQ(byID[0].value("name").toString(), "夜间");
  const auto searched = records(call("SearchPresets", {"cafe"}).arguments().value(0));
  ASSERT_EQ(searched.size(), 1);
  EXPECT_EQ(searched[0].value("name").toString(), "Café");

  const auto tables = records(call("OptionTables").arguments().value(0));
  ASSERT_EQ(tables.size(), 5);
  EXPECT_EQ(tables[3].value("enumeration").toString(), "LightingEffectOption");
  const auto effects = records(tables[3].value("cases"));
  ASSERT_EQ(effects.size(), 16);
  EXPECT_EQ(effects[8].value("rawValue").toString(), "Single Key");
  EXPECT_EQ(effects[8].value("title").toString(), "单点亮");
  const auto colours = records(tables[4].value("cases"));
  ASSERT_EQ(colours.size(), 12);
  EXPECT_EQ(colours[1].value("subtitle").toString(), "#FF0000");
  EXPECT_EQ(qdbus_cast<QStringList>(colours[5].value("synonyms")), (QStringList{"天蓝色", "浅蓝"}));

  const auto actions = records(call("Actions").arguments().value(0));
  ASSERT_EQ(actions.size(), 10);
  EXPECT_EQ(actions[8].value("method").toString(), "SetSleepTimers");
  const auto sleep = records(actions[8].value("parameters"));
  EXPECT_EQ(sleep[0].value("maximum").toInt(), 300);

  const auto shortcuts = records(call("AppShortcuts").arguments().value(0));
  ASSERT_EQ(shortcuts.size(), 9);
  EXPECT_EQ(shortcuts[5].value("name").toString(), "backlight-off");
  EXPECT_EQ(shortcuts[5].value("method").toString(), "TurnOffBacklight");
  EXPECT_TRUE(shortcuts[5].value("runsWithoutValues").toBool());
  EXPECT_EQ(qdbus_cast<QStringList>(shortcuts[5].value("phrases")).value(0),
            "用ORVANE Ruzezuv关闭背光");
}

TEST_F(ShortcutBusTest, RefusalsTravelAsErrorsAndWriteNothing) {
  serve();
  expectError(call("SetBrightness", {"Off", "", ""}), kInvalidArgs,
              "亮度「Off」不是可选的值，可选：off、low、medium、high、full");
  expectError(call("SwitchProfile", {"0", ""}), kInvalidArgs,
              "配置档「0」不是可选的值，可选：1、2、3");
  expectError(call("TurnOffBacklight", {"", "keyboard"}), kInvalidArgs,
              "键盘「keyboard」不是键盘标识，格式为 VVVV:PPPP@LLLLLLLL（十六进制）");
  expectError(call("SetSleepTimers", {"10", "", "", ""}), ShortcutsBusNames::failedError,
              "休眠时间须为 0（不休眠）或 30–300 秒，收到 10");
  expectError(call("SetLightingColor", {"custom", "#FFF", "", ""}), ShortcutsBusNames::failedError,
              "颜色「#FFF」格式不对，请用 #RRGGBB，例如 #FF7200");
  expectError(call("SetLightingColor", {"custom", " \t", "", ""}),
              ShortcutsBusNames::needsValueError, "请输入颜色，例如 #FF7200");
  expectError(call("RunAppShortcut", {"load-preset"}), kInvalidArgs,
              "快捷指令「载入预设」需要先填写参数，不能直接运行");
  // Wrong argument types never reach the adaptor.
  EXPECT_EQ(call("SetBrightness", {4, "", ""}).type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(stack.hub->writeCount(), 0);
}

TEST_F(ShortcutBusTest, RefusalsQuoteTheCallersInputStrippedAndShort) {
  serve();
  // Bidirectional overrides and line breaks would reorder or split the
  // line that shows the message; a long text would fill the screen.
  const QString tail(20'000, QLatin1Char('b'));
  expectError(call("SetBrightness", {QStringLiteral("a\u202Eb\nc\u2028d") + tail, "", ""}),
              kInvalidArgs,
              QStringLiteral("亮度「abcd") + QString(60, QLatin1Char('b')) +
                  QStringLiteral("…」不是可选的值，可选：off、low、medium、high、full"));
  expectError(call("TurnOffBacklight", {"", QStringLiteral("\x1b[2J") + tail}), kInvalidArgs,
              QStringLiteral("键盘「[2J") + QString(61, QLatin1Char('b')) +
                  QStringLiteral("…」不是键盘标识，格式为 VVVV:PPPP@LLLLLLLL（十六进制）"));
  // What keyboard automation quotes is kept to one line of bounded length.
  const QDBusMessage colour =
      call("SetLightingColor", {"custom", QStringLiteral("#\n") + tail, "", ""});
  EXPECT_EQ(colour.errorName(), ShortcutsBusNames::failedError);
  EXPECT_FALSE(colour.errorMessage().contains(QLatin1Char('\n')));
  EXPECT_LE(colour.errorMessage().size(),
            static_cast<qsizetype>(ShortcutsDBusAdaptor::kMaxErrorCharacters) + 1);
  EXPECT_EQ(stack.hub->writeCount(), 0);
}

// Calls of 4 MiB, many at once, and one of 64 MiB: the caller's user is
// never asked of the bus on the thread that serves the calls, so that
// nothing waits behind them; each is refused as too large, and the service
// answers the next call.
TEST_F(ShortcutBusTest, CallsTooLargeToServeAreRefusedAndTheServiceGoesOnAnswering) {
  serve();
  QStringList warnings;
  static QStringList* captured = nullptr;
  captured = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { captured->append(text); });

  const auto largeCall = [&](const QString& text) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        ShortcutsBusNames::service, ShortcutsBusNames::objectPath, ShortcutsBusNames::interface,
        QStringLiteral("SearchPresets"));
    message << text;
    return client.asyncCall(message, 120'000);
  };
  const QString fourMebibytes(4 << 20, QLatin1Char('x'));
  std::vector<QDBusPendingCall> calls;
  for (int i = 0; i < 24; ++i) calls.push_back(largeCall(fourMebibytes));
  calls.push_back(largeCall(QString(64 << 20, QLatin1Char('y'))));
  const bool allAnswered = testing::eventually(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return std::all_of(calls.begin(), calls.end(),
                           [](const QDBusPendingCall& pending) { return pending.isFinished(); });
      },
      std::chrono::seconds(120));
  qInstallMessageHandler(previous);
  ASSERT_TRUE(allAnswered);
  for (const QDBusPendingCall& pending : calls) {
    EXPECT_EQ(pending.error().name(), ShortcutsBusNames::tooLargeError)
        << pending.error().name().toStdString() << ": " << pending.error().message().toStdString();
  }
  EXPECT_EQ(calls.front().error().message(),
            QStringLiteral("参数太大（合计最多 65536 字节），没有执行"));
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

  EXPECT_EQ(expectReply(call("SearchPresets", {"night"})), QString());
  EXPECT_EQ(records(call("Keyboards").arguments().value(0)).size(), 1);
  EXPECT_EQ(adaptor->callsInProgress(), 0);
}

TEST_F(ShortcutBusTest, CallersOfAnotherUserAreRefused) {
  std::vector<uid_t> asked;
  // As if the calling process belonged to someone else.
  serve([&](uid_t caller) {
    asked.push_back(caller);
    return caller == ::getuid() + 1;
  });
  const QString denied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
  expectError(call("TurnOffBacklight", {"", ""}), denied, "只接受本用户的程序调用");
  expectError(call("Keyboards"), denied, "只接受本用户的程序调用");
  expectError(call("RunAppShortcut", {"backlight-off"}), denied, "只接受本用户的程序调用");
  EXPECT_EQ(stack.hub->writeCount(), 0);
  EXPECT_EQ(asked, (std::vector<uid_t>{::getuid(), ::getuid(), ::getuid()}));
}

TEST_F(ShortcutBusTest, SecondInstanceFindsTheNameTaken) {
  serve();
  QDBusConnection other = testing::sessionBus().connect(clientName + "-other");
  EXPECT_EQ(ApplicationBusName::claim(other), ApplicationBusName::Claim::heldByAnotherInstance);
  QDBusConnection::disconnectFromBus(clientName + "-other");
  EXPECT_EQ(ApplicationBusName::claim(QDBusConnection(QStringLiteral("never-connected"))),
            ApplicationBusName::Claim::failed);
}

TEST_F(ShortcutBusTest, DesktopActionIsForwardedToTheRunningInstance) {
  serve();
  std::vector<std::pair<QString, QString>> shown;
  QObject::connect(adaptor.get(), &ShortcutsDBusAdaptor::appShortcutFinished,
                   [&](const QString& name, bool succeeded, const QString& text) {
                     EXPECT_TRUE(succeeded);
                     shown.emplace_back(name, text);
                   });
  const auto forwarded = offMainThread([&] { return forwardAppShortcut("backlight-off", client); });
  EXPECT_EQ(forwarded.outcome, ForwardedAppShortcut::Outcome::succeeded);
  EXPECT_EQ(forwarded.text, "已更新配置 2：亮度 灭");
  EXPECT_EQ(stack.profile(1).brightness, 0);
  // The instance shows the outcome itself; the forwarding process may only print it.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (std::pair<QString, QString>{"backlight-off", "已更新配置 2：亮度 灭"}));

  const auto refused = offMainThread([&] { return forwardAppShortcut("switch-profile", client); });
  EXPECT_EQ(refused.outcome, ForwardedAppShortcut::Outcome::unknownShortcut);
  EXPECT_EQ(refused.text, "快捷指令「切换配置档」需要先填写参数，不能直接运行");
}

TEST_F(ShortcutBusTest, WithoutARunningInstanceTheShellRunsTheShortcutItself) {
  const auto forwarded =
      offMainThread([&] { return forwardAppShortcut("keyboard-battery", client); });
  EXPECT_EQ(forwarded.outcome, ForwardedAppShortcut::Outcome::noRunningInstance);

  // The first instance runs it locally and reports it like a forwarded one.
  serve();
  QEventLoop loop;
  QString text;
  QObject::connect(adaptor.get(), &ShortcutsDBusAdaptor::appShortcutFinished,
                   [&](const QString&, bool succeeded, const QString& shownText) {
                     EXPECT_TRUE(succeeded);
                     text = shownText;
                     loop.quit();
                   });
  adaptor->runAppShortcut("keyboard-battery");
  loop.exec();
  EXPECT_TRUE(text.endsWith(" 电量 95%（充电中）")) << text.toStdString();
}

TEST_F(ShortcutBusTest, FailuresOfAForwardedShortcutReachTheCaller) {
  testing::ShortcutTestStack none(testing::noKeyboard());
  stack.dependencies->add(none.automation);
  serve();
  const auto forwarded =
      offMainThread([&] { return forwardAppShortcut("keyboard-status", client); });
  EXPECT_EQ(forwarded.outcome, ForwardedAppShortcut::Outcome::failed);
  EXPECT_EQ(forwarded.text, "没有连接受支持的 ORVANE 键盘");
}

}  // namespace
}  // namespace orvane
