/*
 * Builds the automation tab from a settings store and keeps it in step with that store's state.
 * The constructor lays out four sections in a scrolling form and connects each control so that it
 * sends a SettingsFeature action. Every change to the state re-renders the tab. render turns the
 * state into an AutomationPresentation and keeps it in shown_, which the copy buttons read later.
 * The command-line and MCP sections stay hidden until the presentation has entries, and the
 * outcome section stays hidden until it has a notice.
 */
#include "OrvaneFeatures/Settings/Views/AutomationSettings.hpp"

#include <chrono>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/GroupedRows.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Settings/AutomationStatusText.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsForm.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsToggleRow.hpp"

namespace orvane {

namespace {

using SF = SettingsFeature;

// A secondary-coloured, word-wrapped label that starts empty. render fills its text; the object
// name gives tests a handle to find it.
ThemeLabel* statusText(const char* id, TextStyle style = TextStyle::caption) {
  auto* label = new ThemeLabel(QString(), style, ViewColor::secondary());
  label->setObjectName(QString::fromUtf8(id));
  label->setWordWrap(true);
  return label;
}

// A small themed button with an object name that tests can look up.
ThemeButton* button(const char* title, const char* id) {
  auto* button = new ThemeButton(title);
  button->setObjectName(QString::fromUtf8(id));
  button->setControlSize(ThemeButton::Size::small);
  return button;
}

// A label at the leading edge, its status in the middle, a button after it.
QWidget* clientRow(const char* name, ThemeLabel* status, ThemeButton* action) {
  auto* layout = new QHBoxLayout;
  layout->setSpacing(10);
  layout->addWidget(new ThemeLabel(QString::fromUtf8(name), TextStyle::body), 0);
  status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(status, 1);
  layout->addWidget(action, 0, Qt::AlignVCenter);
  return SettingsForm::row(layout);
}

}  // namespace

// The member initialisers create every widget that render updates later. The layout below only
// places them, so creation and placement are kept apart.
AutomationSettings::AutomationSettings(SettingsStore store, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      commandLine_(new SettingsToggleRow(
          "允许命令行控制",
          std::string("终端和脚本里的 orvane 命令。ORVANE Ruzezuv 没在运行时，orvane 直接连接键盘，"
                      "需要 udev 规则 70-orvane-ruzezuv.rules 允许当前用户读写键盘"),
          "settings.automation.commandLine")),
      toolStatus_(statusText("settings.automation.commandLine.tool", TextStyle::body)),
      install_(button("安装 orvane 命令…", "settings.automation.commandLine.install")),
      uninstall_(button("移除", "settings.automation.commandLine.uninstall")),
      commandLineActivity_(statusText("settings.automation.commandLine.activity")),
      endpoint_(statusText("settings.automation.endpoint")),
      mcp_(new SettingsToggleRow("允许 MCP 控制",
                                 std::string("AI 客户端通过 orvane mcp 读取和设置键盘"),
                                 "settings.automation.mcp")),
      mcpActivity_(statusText("settings.automation.mcp.activity")),
      claudeDesktop_(statusText("settings.automation.claudeDesktop", TextStyle::body)),
      register_(button("添加", "settings.automation.claudeDesktop.add")),
      claudeCode_(statusText("settings.automation.claudeCode", TextStyle::body)),
      copyCommand_(button("复制注册命令", "settings.automation.claudeCode.copy")),
      copyJSON_(button("复制 JSON 配置（其他 MCP 客户端）", "settings.automation.mcp.copyJSON")),
      notice_(new SymbolLabel("", "checkmark.circle", TextStyle::body, ViewColor::secondary())) {
  // The form sits in a frameless scroll area that only scrolls vertically and fills this widget.
  // This is how the fixed 600 height hint and the wrapped text can coexist.
  auto* form = new SettingsForm;
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(form);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Keeps a control that gains keyboard focus scrolled into view inside the area.
  scrollKeyboardFocusIntoView(*scroll);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);

  // The command line.
  auto commandLine = form->addSection(std::string("命令行 orvane"));
  // The section's container is kept so that render can hide the whole section until the entries
  // are loaded.
  commandLineSection_ = commandLine.container;
  commandLine.rows->addRow(commandLine_);
  auto* tool = new QHBoxLayout;
  tool->setSpacing(10);
  tool->addWidget(new ThemeLabel(QStringLiteral("orvane 命令"), TextStyle::body), 0, Qt::AlignTop);
  toolStatus_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  toolStatus_->setSelectable(true);
  tool->addWidget(toolStatus_, 1);
  commandLine.rows->addRow(SettingsForm::row(tool));
  // The link directory can be any path: a long one is shortened in the
  // middle rather than pushing the row past the window.
  install_->setTitleElision(Qt::ElideMiddle);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(install_);
  buttons->addWidget(uninstall_);
  buttons->addStretch(1);
  commandLine.rows->addRow(SettingsForm::row(buttons));
  commandLine.rows->addRow(SettingsForm::row(commandLineActivity_));
  endpoint_->setSelectable(true);
  commandLine.rows->addRow(SettingsForm::row(endpoint_));

  // MCP.
  auto mcp = form->addSection(std::string("MCP（Claude 等 AI 客户端）"));
  mcpSection_ = mcp.container;
  mcp.rows->addRow(mcp_);
  mcp.rows->addRow(SettingsForm::row(mcpActivity_));
  mcp.rows->addRow(clientRow("Claude Desktop", claudeDesktop_, register_));
  mcp.rows->addRow(clientRow("Claude Code", claudeCode_, copyCommand_));
  auto* json = new QHBoxLayout;
  json->addWidget(copyJSON_);
  json->addStretch(1);
  mcp.rows->addRow(SettingsForm::row(json));

  // The desktop's counterpart of the system shortcut actions: the same ten
  // actions on the session bus, with a call to try.
  auto shortcuts = form->addSection(std::string("快捷操作（D-Bus）"));
  auto* explanation = new ThemeLabel(
      QStringLiteral("10 个动作在会话总线上提供（服务 com.orvane.OrvaneRuzezuv，接口 "
                     "com.orvane.OrvaneRuzezuv.Shortcuts），脚本和桌面的快捷键设置都能调用；"
                     "应用启动器里的「键盘状态」「键盘电量」「关闭背光」可以直接运行。"
                     "例如查看键盘状态："),
      TextStyle::callout, ViewColor::secondary());
  explanation->setWordWrap(true);
  // The example call is fetched once. The label shows it and the copy button's lambda captures the
  // same string, so what is shown and what is copied always match.
  const std::string example = AutomationStatusText::shortcutsExampleCall();
  auto* call = new ThemeLabel(qText(example), TextStyle::caption);
  call->setObjectName(QStringLiteral("settings.automation.shortcutsExample"));
  call->setWordWrap(true);
  call->setSelectable(true);
  // The example is set in a monospace family, with a style hint as a fallback when no font of that
  // name exists.
  QFont mono = call->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  call->setFont(mono);
  auto* copyExample = button("复制示例命令", "settings.automation.shortcutsExample.copy");
  auto* shortcutsColumn = new QVBoxLayout;
  shortcutsColumn->setSpacing(8);
  shortcutsColumn->addWidget(explanation);
  shortcutsColumn->addWidget(call);
  shortcutsColumn->addWidget(copyExample, 0, Qt::AlignLeft);
  shortcuts.rows->addRow(SettingsForm::row(shortcutsColumn));

  // The outcome line.
  auto notice = form->addSection();
  // The outcome section has no title; render shows it only while a notice exists.
  noticeSection_ = notice.container;
  notice_->setObjectName(QStringLiteral("settings.automation.notice"));
  notice_->textLabel()->setWordWrap(true);
  notice.rows->addRow(SettingsForm::row(notice_));

  // Every control sends through this lambda. If the store is absent, the action is dropped. It
  // re-renders straight after sending, so a switch or button the state did not follow is reset to
  // what the state holds rather than keeping the user's click.
  const auto send = [this](SF::Action action) {
    if (store_->isPresent()) store_->send(std::move(action));
    render();
  };
  connect(commandLine_, &SettingsToggleRow::requested, this, [send](bool on) {
    send(SF::AutomationEntryToggled{AutomationEntry::commandLine, on});
  });
  connect(mcp_, &SettingsToggleRow::requested, this, [send](bool on) {
    send(SF::AutomationEntryToggled{AutomationEntry::mcp, on});
  });
  connect(install_, &QAbstractButton::clicked, this,
          [send] { send(SF::InstallCommandLineToolTapped{}); });
  connect(uninstall_, &QAbstractButton::clicked, this,
          [send] { send(SF::UninstallCommandLineToolTapped{}); });
  connect(register_, &QAbstractButton::clicked, this,
          [send] { send(SF::RegisterMCPTapped{MCPClient::claudeDesktop}); });
  // Copying needs a rendered presentation with entries. copy itself does nothing when the command
  // is absent, matching the disabled button.
  connect(copyCommand_, &QAbstractButton::clicked, this, [this] {
    if (shown_ && shown_->entries) copy(shown_->entries->claudeCodeCommand, "注册命令");
  });
  connect(copyJSON_, &QAbstractButton::clicked, this, [this] {
    if (shown_ && shown_->entries) copy(shown_->entries->claudeDesktopSnippet, "JSON 配置");
  });
  // example is captured by value and becomes an engaged optional, so this copy always goes
  // through.
  connect(copyExample, &QAbstractButton::clicked, this,
          [this, example] { copy(example, "示例命令"); });

  // The observation lives as long as this widget; each state change re-renders the tab.
  observation_ = store_->observe([this] { render(); });
  render();
}

// Nothing is put on the clipboard and nothing is reported when text is empty. The AutomationCopied
// action goes out only after the clipboard holds the text, and only when the store is present.
void AutomationSettings::copy(const std::optional<std::string>& text, const char* label) {
  if (!text) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(qText(*text));
  if (store_->isPresent()) store_->send(SF::AutomationCopied{label});
}

// Does nothing without a store, which leaves the widgets and shown_ as they were. Otherwise it
// derives the presentation from the state, the current time and the user's home path, then stores
// it for the copy handlers.
void AutomationSettings::render() {
  if (!store_->isPresent()) return;
  const auto presentation = AutomationPresentation::make(
      store_->state(), std::chrono::system_clock::now(), QDir::homePath().toStdString());
  shown_ = presentation;

  // Both entry-point sections share one condition. While the entries are absent the fields below
  // are not touched, so hidden widgets keep their last values until the entries return.
  commandLineSection_->setVisible(presentation.entries.has_value());
  mcpSection_->setVisible(presentation.entries.has_value());
  if (const auto& entries = presentation.entries) {
    commandLine_->setOn(entries->commandLineEnabled);
    toolStatus_->setText(entries->toolStatus);
    install_->setTitle(entries->installTitle);
    install_->setEnabled(entries->canInstall);
    uninstall_->setEnabled(entries->canUninstall);
    commandLineActivity_->setText(entries->commandLineActivity);
    endpoint_->setText(entries->endpoint);
    mcp_->setOn(entries->mcpEnabled);
    mcpActivity_->setText(entries->mcpActivity);
    claudeDesktop_->setText(entries->claudeDesktopStatus);
    register_->setEnabled(entries->canRegisterClaudeDesktop);
    claudeCode_->setText(entries->claudeCodeStatus);
    copyCommand_->setEnabled(entries->claudeCodeCommand.has_value());
    copyJSON_->setEnabled(entries->claudeDesktopSnippet.has_value());
  }

  // The symbol and colour follow isError: a warning triangle in the warning colour, or a check
  // mark in the secondary colour.
  noticeSection_->setVisible(presentation.notice.has_value());
  if (const auto& notice = presentation.notice) {
    notice_->setText(notice->text);
    notice_->setSymbol(notice->isError ? "exclamationmark.triangle" : "checkmark.circle");
    notice_->setColor(notice->isError ? ViewColor(Theme::warning) : ViewColor::secondary());
  }
}

}  // namespace orvane

#include "moc_AutomationSettings.cpp"
