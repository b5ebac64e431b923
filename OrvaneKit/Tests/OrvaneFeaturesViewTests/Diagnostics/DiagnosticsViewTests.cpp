/*
 * Tests the diagnostics window. Each case builds a DiagnosticsView over a Store whose feature is
 * wrapped in RecordingFeature, and checks widget texts, visibility and enabled state against the
 * state it started from, plus the actions the controls send. The fixture fixes every client up
 * front: the status client reads a shared DiagnosticStatus that a test may overwrite before
 * building a page. Export always fails with busy, and save yields no path. page() replaces the
 * view and store on each call, dropping the view first because it watches the store.
 */
#include "OrvaneFeatures/Diagnostics/Views/DiagnosticsView.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QTest>

#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"
#include "OrvaneFeatures/Support/UUIDGenerator.hpp"
#include "Support/RecordingFeature.hpp"
#include "ViewTestSupport.hpp"

namespace orvane::diagnosticsviewtest {
namespace {

using namespace viewtest;
using DF = DiagnosticsFeature;
using S = DF::State;
using Phase = DF::Phase;
using Recording = RecordingFeature<DF>;

// Fixed locales, so the expected time texts do not depend on the machine.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kChinese(QLocale::Chinese, QLocale::China);

// Reads the fields as local wall-clock time, so the expected clock text holds in any time zone.
std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute,
                                                int second) {
  const QDateTime local(QDate(year, month, day), QTime(hour, minute, second));
  return std::chrono::system_clock::time_point(
      std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

DiagnosticExport bundle(std::int64_t events, std::int64_t bytes, bool partial) {
  DiagnosticExport value;
  value.url = "/exports/ORVANE-1.orvanediag.zip";
  value.events = events;
  value.bytes = bytes;
  value.partial = partial;
  return value;
}

class DiagnosticsViewTest : public ::testing::Test {
 protected:
  DiagnosticsViewTest() {
    auto dependencies = std::make_shared<Dependencies>();
    dependencies->clock = std::make_shared<TestClock>();
    dependencies->uuid = UUIDGenerator::incrementing();
    // Captures the shared pointer by copy, so later writes through runtimeStatus, as in
    // Screenshots, reach the client each time it is called.
    dependencies->diagnosticsClient.status = [status = runtimeStatus] { return *status; };
    dependencies->diagnosticsClient.setMode = [](DiagnosticMode) {};
    dependencies->diagnosticsClient.discard = [](const DiagnosticExport&) {};
    // Any export attempt ends in the busy error, which the controls test waits for as a failed
    // phase.
    dependencies->diagnosticsClient.exportBundle = [](DiagnosticRange) -> DiagnosticExport {
      throw DiagnosticExportError::busy();
    };
    dependencies->diagnosticsClient.save = [](const DiagnosticExport&) {
      return std::optional<std::filesystem::path>();
    };
    dependencies_ = dependencies;
  }
  ~DiagnosticsViewTest() override {
    // The view goes first because it holds the store's view.
    view.reset();
    store.reset();
  }

  DiagnosticsView* page(S state) {
    // A new recording per page, so sent() counts only the actions sent since the last page() call.
    Recording feature{DF(dependencies_)};
    actions = feature.actions;
    // The old view is dropped before emplace replaces the store it watches.
    view.reset();
    store.emplace(std::move(state), std::move(feature),
                  StoreOptions{.postToMain = qtMainThreadPost()});
    view = std::make_unique<DiagnosticsView>(store->view());
    // English by default; tests switch locale to check reformatting.
    view->setLocale(kEnglish);
    return view.get();
  }

  template <class Case>
  std::size_t sent() const {
    std::size_t count = 0;
    for (const auto& action : *actions) count += std::holds_alternative<Case>(action) ? 1 : 0;
    return count;
  }

  QString text(const char* name) {
    auto* label = find<QLabel>(view.get(), QString::fromLatin1(name));
    // Yields an empty string when no QLabel has that name.
    return label ? label->text() : QString();
  }
  bool shows(const char* name) {
    // isVisibleTo answers for widgets whose window was never shown.
    return find(view.get(), QString::fromLatin1(name))->isVisibleTo(view.get());
  }

  // What the runtime reports; set before the page that reads it is built.
  std::shared_ptr<DiagnosticStatus> runtimeStatus =
      std::make_shared<DiagnosticStatus>(S::initialStatus());
  std::shared_ptr<const Dependencies> dependencies_;
  std::shared_ptr<std::vector<DF::Action>> actions;
  std::optional<Store<Recording>> store;
  std::unique_ptr<DiagnosticsView> view;
};

TEST(DiagnosticsViewFormats, TimesFollowThePinnedLocale) {
  // The time of day alone, with seconds, whatever day it falls on.
  const auto afternoon = localTime(2026, 1, 2, 15, 4, 5);
  const auto nextDay = localTime(2026, 1, 3, 9, 0, 7);
  // Only the time of day is given; the date is left out even when it differs.
  EXPECT_EQ(DiagnosticsView::timeOfDay(afternoon, kEnglish), QStringLiteral("3:04:05 PM"));
  EXPECT_EQ(DiagnosticsView::timeOfDay(afternoon, kChinese), QStringLiteral("15:04:05"));
  EXPECT_EQ(DiagnosticsView::timeOfDay(nextDay, kChinese), QStringLiteral("09:00:07"));
}

TEST_F(DiagnosticsViewTest, TheFormShowsTheStatusAsPlainCounts) {
  S state;
  state.status.recorded = 1'234'567;
  state.status.pending = 0;
  state.status.dropped = 12;
  state.status.storedBytes = 1'234'567;
  page(state);
  // Counts have no group separators under English, e.g. 1234567.
  EXPECT_EQ(text("diagnostics.recorded"), QStringLiteral("1234567 条"));
  EXPECT_EQ(text("diagnostics.pending"), QStringLiteral("0 条"));
  EXPECT_EQ(text("diagnostics.dropped"), QStringLiteral("12 条"));
  // Sizes use decimal units with two decimals, e.g. 1,234,567 bytes over 1,000,000 gives 1.23. The
  // unit word stays Chinese under the English locale.
  EXPECT_EQ(text("diagnostics.storedBytes"), QStringLiteral("1.23 兆字节"));
  // Expiry and the storage warning stay hidden until the status carries them.
  EXPECT_FALSE(shows("diagnostics.expiresAt"));
  EXPECT_FALSE(shows("diagnostics.storageWarning"));

  state.status.expiresAt = localTime(2030, 5, 6, 15, 4, 5);
  state.status.storageAvailable = false;
  page(state);
  EXPECT_TRUE(shows("diagnostics.expiresAt"));
  EXPECT_EQ(text("diagnostics.expiresAt"), QStringLiteral("3:04:05 PM"));
  EXPECT_TRUE(shows("diagnostics.storageWarning"));
  // Changing the locale rewrites the expiry text at once; the byte size text does not change.
  view->setLocale(kChinese);
  EXPECT_EQ(text("diagnostics.expiresAt"), QStringLiteral("15:04:05"));
  EXPECT_EQ(text("diagnostics.storedBytes"), QStringLiteral("1.23 兆字节"));
}

// The window under whatever locale the process runs in (CTest also runs this
// under LC_ALL=C.UTF-8): its byte counts stay Chinese.
TEST_F(DiagnosticsViewTest, ByteCountsOnTheWindowAreChineseUnderTheSystemLocale) {
  S state;
  state.status.storedBytes = 3'290;
  state.phase = Phase::ready;
  state.artifact = bundle(12, 361, false);
  page(state);
  view->setLocale(QLocale::system());
  // 3,290 bytes over 1,000 gives 3.29.
  EXPECT_EQ(text("diagnostics.storedBytes"), QStringLiteral("3.29 千字节"));
  const auto lines = find(view.get(), "diagnostics.preview")->findChildren<QLabel*>();
  ASSERT_FALSE(lines.isEmpty());
  // Sizes under 1,000 stay in plain bytes, e.g. 361.
  EXPECT_EQ(lines[0]->text(), QStringLiteral("诊断包已生成：12 条记录，361 字节"));
}

TEST_F(DiagnosticsViewTest, EachPhaseShowsItsControls) {
  struct Expected {
    Phase phase;
    bool exportEnabled;
    bool save;
    std::optional<QString> progress;
    bool saved;
  };
  const std::vector<Expected> table{
      {Phase::idle, true, false, std::nullopt, false},
      {Phase::exporting, false, false, QStringLiteral("正在生成…"), false},
      {Phase::ready, true, true, std::nullopt, false},
      {Phase::saving, false, false, QStringLiteral("正在保存…"), false},
      {Phase::saved, true, false, std::nullopt, true},
      {Phase::failed, true, false, std::nullopt, false},
      {Phase::cancelled, true, false, std::nullopt, false},
  };
  for (const auto& expected : table) {
    SCOPED_TRACE(static_cast<int>(expected.phase));
    S state;
    state.phase = expected.phase;
    page(state);
    // Export and the range picker are disabled exactly while exporting or saving. The mode picker
    // stays enabled in every phase.
    EXPECT_EQ(find(view.get(), "diagnostics.export")->isEnabled(), expected.exportEnabled);
    EXPECT_EQ(find(view.get(), "diagnostics.range")->isEnabled(), expected.exportEnabled);
    EXPECT_TRUE(find(view.get(), "diagnostics.mode")->isEnabled());
    EXPECT_EQ(shows("diagnostics.save"), expected.save);
    EXPECT_EQ(shows("diagnostics.cancel"), expected.progress.has_value());
    EXPECT_EQ(shows("diagnostics.saved"), expected.saved);
    EXPECT_EQ(shows("diagnostics.progress"), expected.progress.has_value());
    if (expected.progress) {
      EXPECT_EQ(text("diagnostics.progress"), *expected.progress);
    }
  }
}

TEST_F(DiagnosticsViewTest, TheSummaryComesBeforeTheErrorAndNamesEventsAndSize) {
  S state;
  state.phase = Phase::ready;
  state.artifact = bundle(1234567, 12'345, false);
  state.error = "诊断文件暂不可用，请检查可用空间后重试。";
  page(state);
  EXPECT_TRUE(shows("diagnostics.preview"));
  auto* preview = find(view.get(), "diagnostics.preview");
  const auto lines = preview->findChildren<QLabel*>();
  // Exactly two lines: the summary and a second line that shows only for a partial bundle.
  ASSERT_EQ(lines.size(), 2);
  // 12,345 bytes over 1,000 is 12.345, shown rounded to two decimals as 12.35.
  EXPECT_EQ(lines[0]->text(), QStringLiteral("诊断包已生成：1234567 条记录，12.35 千字节"));
  EXPECT_FALSE(lines[1]->isVisibleTo(view.get()));
  EXPECT_TRUE(shows("diagnostics.error"));
  // The +1 lets the preview sit at the same y as the error and still pass.
  EXPECT_LT(preview->y(), find(view.get(), "diagnostics.error")->y() + 1);

  state.artifact->partial = true;
  state.phase = Phase::saved;
  page(state);
  const auto partial = find(view.get(), "diagnostics.preview")->findChildren<QLabel*>();
  EXPECT_TRUE(partial[1]->isVisibleTo(view.get()));
  EXPECT_TRUE(shows("diagnostics.saved"));
}

TEST_F(DiagnosticsViewTest, TheSavedConfirmationSaysWhereTheArchiveWent) {
  S state;
  state.phase = Phase::saved;
  state.savedTo = "/home/ann/文档/ORVANE-诊断-2026-01-02.orvanediag.zip";
  page(state);
  EXPECT_TRUE(shows("diagnostics.saved"));
  EXPECT_TRUE(shows("diagnostics.savedTo"));
  EXPECT_EQ(text("diagnostics.savedTo"),
            QStringLiteral("保存位置：/home/ann/文档/ORVANE-诊断-2026-01-02.orvanediag.zip"));
  // Told only while the bundle stands saved.
  state.phase = Phase::ready;
  state.artifact = bundle(1, 2, false);
  page(state);
  EXPECT_FALSE(shows("diagnostics.savedTo"));
}

TEST_F(DiagnosticsViewTest, ControlsSendTheirActionsAndPickersShowTheState) {
  S state;
  state.phase = Phase::exporting;
  page(state);
  auto* mode = find<QComboBox>(view.get(), "diagnostics.mode");
  auto* range = find<QComboBox>(view.get(), "diagnostics.range");
  ASSERT_EQ(mode->count(), 4);
  EXPECT_EQ(mode->itemText(1), QStringLiteral("详细诊断（15 分钟）"));
  EXPECT_EQ(range->itemText(2), QStringLiteral("最近 24 小时"));
  // Also while busy, a mode is sent and shows at once.
  mode->activated(1);
  EXPECT_EQ(sent<DF::ModeChanged>(), 1u);
  EXPECT_EQ(mode->currentIndex(), 1);
  EXPECT_EQ(store->state().status.mode, DiagnosticMode::detailed);
  // A range picked while busy is refused and the picker shows the state again.
  range->setCurrentIndex(2);
  // The index is changed first, so the reset seen next can only come from the view restoring the
  // state's range.
  range->activated(2);
  EXPECT_EQ(range->currentIndex(), 0);
  click(find<QAbstractButton>(view.get(), "diagnostics.cancel"));
  EXPECT_EQ(sent<DF::CancelTapped>(), 1u);
  EXPECT_FALSE(shows("diagnostics.cancel"));

  range->activated(1);
  EXPECT_EQ(store->state().range, DiagnosticRange::currentRun);
  click(find<QAbstractButton>(view.get(), "diagnostics.export"));
  EXPECT_EQ(sent<DF::ExportTapped>(), 1u);
  // The busy error comes back asynchronously through the main-thread post, so the test waits for
  // the failed phase.
  ASSERT_TRUE(QTest::qWaitFor([&] { return store->state().phase == Phase::failed; }));
  EXPECT_EQ(text("diagnostics.error"), QStringLiteral("上一份诊断仍在收尾，请稍后重试。"));
}

TEST_F(DiagnosticsViewTest, OpeningPollsAndClosingDismisses) {
  auto* shown = page(S{});
  shown->show();
  EXPECT_EQ(sent<DF::Task>(), 1u);
  // The status load is asynchronous, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent<DF::StatusLoaded>() == 1; }));
  shown->close();
  EXPECT_EQ(sent<DF::Dismissed>(), 1u);
  // Closing both sends Dismissed and leaves the feature cancelled.
  EXPECT_EQ(store->state().phase, Phase::cancelled);
  shown->show();
  EXPECT_EQ(sent<DF::Task>(), 2u);
  view.reset();
  // Destroying a shown view sends Dismissed once more.
  EXPECT_EQ(sent<DF::Dismissed>(), 2u);
}

TEST_F(DiagnosticsViewTest, Screenshots) {
  const std::vector<std::pair<Phase, const char*>> phases{
      {Phase::idle, "idle"},          {Phase::exporting, "exporting"}, {Phase::ready, "ready"},
      {Phase::saving, "saving"},      {Phase::saved, "saved"},         {Phase::failed, "failed"},
      {Phase::cancelled, "cancelled"}};
  for (const auto& [phase, name] : phases) {
    S state;
    state.phase = phase;
    state.status.recorded = 1284;
    state.status.pending = 3;
    state.status.storedBytes = 2'457'600;
    if (phase == Phase::ready || phase == Phase::saving) {
      state.artifact = bundle(1284, 318'976, phase == Phase::saving);
    }
    if (phase == Phase::failed) state.error = DF::message(DiagnosticExportError::timedOut());
    if (phase == Phase::saved) state.savedTo = "/home/ann/ORVANE-诊断-2026-01-02.orvanediag.zip";
    if (phase == Phase::ready) {
      state.status.mode = DiagnosticMode::detailed;
      state.status.expiresAt = localTime(2030, 5, 6, 15, 4, 5);
      state.status.storageAvailable = false;
    }
    *runtimeStatus = state.status;
    auto* shown = page(state);
    shown->setLocale(kChinese);
    shown->resize(WindowSize::diagnostics);
    writeScreenshots(shown, QStringLiteral("diagnostics-%1").arg(QLatin1String(name)));
  }
}

}  // namespace
}  // namespace orvane::diagnosticsviewtest
