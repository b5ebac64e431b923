/*
 * Builds the updates tab as three grouped sections of a SettingsForm: an identity row (icon,
 * version, status, check button), the two automatic-update toggles, and the update source with a
 * release-notes link. Each control sends a feature action through the store. Every change the
 * store reports, and every send, re-renders all controls from one UpdatesPresentation made from
 * the state's update part. The last presentation is kept so that the link can open its address
 * later.
 */
#include "OrvaneFeatures/Settings/Views/UpdateSettings.hpp"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ApplicationIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/GroupedRows.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsForm.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsToggleRow.hpp"

namespace orvane {

UpdateSettings::UpdateSettings(SettingsStore store, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      version_(new ThemeLabel(QString(), TextStyle::headline)),
      status_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary())),
      checkNow_(new ThemeButton("立即检查")),
      autoCheck_(new SettingsToggleRow("自动检查更新", std::string("每天在后台检查一次"),
                                       "settings.autoCheck")),
      autoDownload_(new SettingsToggleRow("自动下载并安装",
                                          std::string("下次退出时安装；更新包经过签名校验"),
                                          "settings.autoDownload")),
      footnote_(new SymbolLabel("", "lock.shield", TextStyle::caption, ViewColor::secondary())),
      releaseNotes_(new ThemeButton("查看更新日志", ThemeButton::Style::link)) {
  // The form fills the whole tab: a zero-margin vertical layout holds it alone, so the sections'
  // own spacing is all the spacing there is.
  auto* form = new SettingsForm(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);

  // Object names give each control a stable identifier, and the version line is selectable so that
  // it can be copied.
  version_->setObjectName(QStringLiteral("settings.version"));
  version_->setSelectable(true);
  status_->setObjectName(QStringLiteral("settings.updateStatus"));
  checkNow_->setObjectName(QStringLiteral("settings.checkNow"));
  footnote_->setObjectName(QStringLiteral("settings.updateSource"));
  footnote_->textLabel()->setWordWrap(true);
  releaseNotes_->setObjectName(QStringLiteral("settings.releaseNotes"));
  releaseNotes_->setControlSize(ThemeButton::Size::small);

  auto* identity = new QHBoxLayout;
  identity->setSpacing(14);
  // A 52-pixel application icon sits centred beside the two text lines, which take all the stretch
  // so that the check button lands at the right edge.
  auto* icon = applicationIcon(52);
  identity->addWidget(icon, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(version_);
  texts->addWidget(status_);
  identity->addLayout(texts, 1);
  identity->addWidget(checkNow_, 0, Qt::AlignVCenter);
  // Each addSection call starts a new grouped section; the identity row gets 4 pixels of extra
  // margin above and below.
  auto* identityRow = SettingsForm::row(identity);
  identityRow->setContentsMargins(0, 4, 0, 4);
  form->addSection().rows->addRow(identityRow);

  auto automatic = form->addSection();
  automatic.rows->addRow(autoCheck_);
  automatic.rows->addRow(autoDownload_);

  auto* source = new QVBoxLayout;
  source->setSpacing(6);
  source->addWidget(footnote_);
  source->addWidget(releaseNotes_, 0, Qt::AlignLeft);
  form->addSection().rows->addRow(SettingsForm::row(source));

  // Every control goes through this. The action reaches the store only while it is present, and
  // render runs either way. Render then re-applies the state, so a toggle whose change the state
  // did not take shows the state's value again.
  const auto send = [this](SettingsFeature::Action action) {
    if (store_->isPresent()) store_->send(std::move(action));
    render();
  };
  connect(checkNow_, &QAbstractButton::clicked, this,
          [send] { send(SettingsFeature::CheckForUpdatesTapped{}); });
  connect(autoCheck_, &SettingsToggleRow::requested, this,
          [send](bool on) { send(SettingsFeature::AutomaticallyChecksChanged{on}); });
  connect(autoDownload_, &SettingsToggleRow::requested, this,
          [send](bool on) { send(SettingsFeature::AutomaticallyDownloadsChanged{on}); });
  // The link opens the address of the presentation last rendered, kept in shown_, rather than one
  // computed at click time; before any render nothing opens.
  connect(releaseNotes_, &QAbstractButton::clicked, this, [this] {
    // Only an https address reaches the presentation.
    if (shown_ && shown_->releaseNotes) {
      QDesktopServices::openUrl(QUrl(qText(*shown_->releaseNotes)));
    }
  });

  // Each change the store reports re-renders the tab. The direct call after it fills the controls
  // at once instead of waiting for the first change.
  observation_ = store_->observe([this] { render(); });
  render();
}

void UpdateSettings::render() {
  // Without a present store, the controls keep whatever they last showed and shown_ is left
  // unchanged.
  if (!store_->isPresent()) return;
  // Every displayed value comes from this one presentation. It is stored before use so that the
  // link handler sees the same one.
  const UpdatesPresentation presentation = UpdatesPresentation::make(store_->state().update);
  shown_ = presentation;
  version_->setText(presentation.versionLine);
  status_->setText(presentation.statusLine);
  checkNow_->setEnabled(presentation.canCheckNow);
  autoCheck_->setOn(presentation.automaticallyChecks);
  autoCheck_->setSwitchEnabled(presentation.isAutoCheckEnabled);
  autoDownload_->setOn(presentation.automaticallyDownloads);
  autoDownload_->setSwitchEnabled(presentation.isAutoDownloadEnabled);
  footnote_->setText(presentation.footnote);
  // A link that could never open is no link: it shows once the feed names a
  // changelog.
  releaseNotes_->setVisible(presentation.releaseNotes.has_value());
}

}  // namespace orvane

#include "moc_UpdateSettings.cpp"
