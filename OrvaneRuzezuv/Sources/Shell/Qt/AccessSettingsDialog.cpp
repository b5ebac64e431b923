/*
 * Builds the access dialog from an AccessGuidance and keeps a single instance of it open on
 * request. guidance reads the rule carried in the Qt resources and checks for the installed file.
 * present queues the work onto the application object's thread and reuses a dialog still open. The
 * constructor lays out the explanation, the rule and the commands as monospace blocks, with a copy
 * button and a done button.
 */
#include "Shell/Qt/AccessSettingsDialog.hpp"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "Shell/Qt/PackagingResources.hpp"

namespace orvane {
namespace {

// Makes a read-only, unwrapped monospace block whose size is derived from its own lines.
QPlainTextEdit* codeBlock(const std::string& text, const char* id, QWidget* parent) {
  auto* block = new QPlainTextEdit(QString::fromStdString(text), parent);
  block->setObjectName(QString::fromLatin1(id));
  block->setReadOnly(true);
  block->setLineWrapMode(QPlainTextEdit::NoWrap);
  block->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // As large as its text, so that nothing scrolls: the lines are commands
  // the user reads whole before running them.
  const QFontMetrics metrics = block->fontMetrics();
  int width = 0;
  QString shown = block->toPlainText();
  // Without the chop, a trailing newline would split into an empty last line and add a line of
  // height: "a\nb\n" counts as two lines, not three.
  if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
  const QStringList lines = shown.split(QLatin1Char('\n'));
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  // Frame and document margin lie on both sides, hence twice.
  const int frame =
      2 * (block->frameWidth() + static_cast<int>(block->document()->documentMargin()));
  block->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  block->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A minimum, not a fixed width: the block may grow with the dialog but never narrows below its
  // longest line.
  block->setMinimumWidth(width + frame + 4);
  // The height is fixed at lines × lineSpacing plus frame: 3 lines at 17 px and a frame of 10 give
  // 61 px.
  block->setFixedHeight(metrics.lineSpacing() * static_cast<int>(lines.size()) + frame);
  return block;
}

// Word-wrapped themed label; body style in the primary colour unless a caller passes others.
ThemeLabel* paragraph(const char* text, QWidget* parent, TextStyle style = TextStyle::body,
                      ViewColor color = ViewColor::primary()) {
  auto* label = new ThemeLabel(QString::fromUtf8(text), style, color, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

AccessSettingsDialog::AccessSettingsDialog(const AccessGuidance& guidance, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("accessSettings"));
  setWindowTitle(QStringLiteral("允许访问 ORVANE 键盘"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setSpacing(10);
  auto* title = new ThemeLabel(QStringLiteral("允许访问 ORVANE 键盘"), TextStyle::title3);
  title->setTextStyle(TextStyle::title3, QFont::DemiBold);
  layout->addWidget(title);
  layout->addWidget(paragraph(
      "Linux 默认只让 root 读写键盘的 hidraw 设备节点。ORVANE Ruzezuv 附带一条 udev 规则，"
      "把 ORVANE 键盘（USB 厂商 ID 046A）的节点交给当前在这台电脑前登录的用户，其他设备一概不动。",
      this));
  layout->addWidget(paragraph("规则", this, TextStyle::headline));
  layout->addWidget(codeBlock(guidance.rule, "accessSettings.rule", this));
  layout->addWidget(paragraph(
      "它只给座位上的登录用户一个访问这些节点的授权，不放宽任何文件权限：能读取键盘 hidraw "
      "节点的人，就能读到在这把键盘上输入的一切。通过 SSH "
      "登录或以其他用户身份运行时，它不授予任何权限。",
      this, TextStyle::callout, ViewColor::secondary()));

  // An installed rule only needs reloading, so the heading says so; otherwise the commands also
  // install it.
  layout->addWidget(paragraph(
      guidance.installed ? "规则已随程序安装。在终端中运行以下命令让它生效，或重新插拔键盘："
                         : "在终端中运行以下命令安装规则，然后重新插拔键盘：",
      this, TextStyle::headline));
  QPlainTextEdit* commands = codeBlock(guidance.commands, "accessSettings.commands", this);
  layout->addWidget(commands);

  auto* buttons = new QHBoxLayout();
  auto* copy = new ThemeButton("复制命令", ThemeButton::Style::bordered, this);
  copy->setObjectName(QStringLiteral("accessSettings.copy"));
  copy->setSymbol(std::string("plus.square.on.square"));
  auto* done = new ThemeButton("完成", ThemeButton::Style::prominent, this);
  done->setObjectName(QStringLiteral("accessSettings.done"));
  done->setDefault(true);
  buttons->addWidget(copy);
  buttons->addStretch(1);
  buttons->addWidget(done);
  layout->addSpacing(4);
  layout->addLayout(buttons);
  // The commands are captured by value as a QString, so the button does not depend on `guidance`
  // outliving the constructor.
  connect(copy, &QPushButton::clicked, this, [text = QString::fromStdString(guidance.commands)] {
    QGuiApplication::clipboard()->setText(text);
  });
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

AccessGuidance AccessSettingsDialog::guidance(const std::filesystem::path& executableDirectory) {
  registerPackagingResources();
  QFile carried(QStringLiteral(":/packaging/70-orvane-ruzezuv.rules"));
  std::string rule;
  // If the resource cannot be opened, the rule stays empty and make builds its commands around
  // that empty text.
  if (carried.open(QIODevice::ReadOnly)) rule = carried.readAll().toStdString();
  std::error_code error;
  const auto installed = AccessGuidance::installedRulePath(executableDirectory);
  // With an error_code, is_regular_file reports false instead of throwing, so an unreadable path
  // counts as not installed.
  return AccessGuidance::make(rule, std::filesystem::is_regular_file(installed, error)
                                        ? std::optional<std::filesystem::path>(installed)
                                        : std::nullopt);
}

void AccessSettingsDialog::present(const std::filesystem::path& executableDirectory) {
  QCoreApplication* application = QCoreApplication::instance();
  // Without an application object there is nothing to queue onto, so nothing happens.
  if (!application) return;
  // Queued on the application object, so the dialog is made on that object's thread whichever
  // thread calls present.
  QMetaObject::invokeMethod(
      application,
      [executableDirectory] {
        // QPointer turns null once WA_DeleteOnClose deletes the dialog, so the next call builds a
        // fresh one; while one exists it is only raised and activated.
        static QPointer<AccessSettingsDialog> shown;
        if (!shown) {
          shown =
              new AccessSettingsDialog(guidance(executableDirectory), QApplication::activeWindow());
          shown->setAttribute(Qt::WA_DeleteOnClose);
          // open() shows it window-modal and returns at once, so the queued call does not block.
          shown->open();
        }
        shown->raise();
        shown->activateWindow();
      },
      Qt::QueuedConnection);
}

}  // namespace orvane

#include "moc_AccessSettingsDialog.cpp"
