// Events recorded per second through the diagnostics runtime with the
// journal writing to disk, and the memory of a long run, which the journal's
// rings and the process's log ring keep bounded.
//
// Goal: at least one million recorded point events per second on the
// caller's thread, every event accounted for (written, dropped when the rings
// overflow, or still pending). After the run it prints the rate's minimum,
// median and maximum over the repetitions against that goal.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "OrvaneAdapters/Diagnostics/DiagnosticsRuntime.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace {

using namespace orvane;

struct NullLog : SystemLog {
  void write(std::string_view, SystemLogLevel, std::string_view) noexcept override {}
};

class Runtime {
 public:
  Runtime() {
    // The system log is left out: the figures are the runtime's own, and a
    // benchmark must not flood the machine's journal.
    runtime_ = std::make_unique<DiagnosticsRuntime>(
        folder_ / "Diagnostics", DiagnosticEnvironment::current("1.0", "1", false),
        DiagnosticMode::standard, DiagnosticPolicyConfiguration{}, &std::chrono::system_clock::now,
        DiagnosticsRuntime::Options{std::make_shared<NullLog>(), nullptr, nullptr, nullptr});
  }
  ~Runtime() {
    runtime_->flush();
    runtime_.reset();
  }
  DiagnosticsRuntime& operator*() { return *runtime_; }

 private:
  orvane::testing::TemporaryDirectory folder_;
  std::unique_ptr<DiagnosticsRuntime> runtime_;
};

long peakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A recorded span: two records (began, finished), two log lines.
void recordedSpans(benchmark::State& state) {
  Runtime runtime;
  auto port = (*runtime).diagnostics();
  for (auto _ : state) {
    port.begin(DiagnosticOperation::configurationWrite, std::nullopt, DiagnosticOrigin::app)
        ->end(DiagnosticOutcome::success);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(recordedSpans)->Unit(benchmark::kMicrosecond);

// A point event of an unsampled operation: one record. The writer cannot
// keep up at this rate, so the rings overflow: "unaccounted" (events neither
// written, dropped nor pending) must stay 0.
void recordedPointEvents(benchmark::State& state) {
  Runtime runtime;
  auto port = (*runtime).diagnostics();
  for (auto _ : state) {
    port.emit(DiagnosticOperation::refresh, std::nullopt, DiagnosticOrigin::app, std::nullopt,
              {.count = 1});
  }
  state.SetItemsProcessed(state.iterations());
  (*runtime).flush();
  const auto status = (*runtime).status();
  const auto accounted =
      status.recorded + status.dropped + static_cast<std::uint64_t>(status.pending);
  state.counters["dropped"] = static_cast<double>(status.dropped);
  state.counters["unaccounted"] = static_cast<double>(
      static_cast<std::int64_t>(state.iterations()) - static_cast<std::int64_t>(accounted));
}
BENCHMARK(recordedPointEvents)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// A high-frequency span in standard mode: aggregated, recorded once a second.
void aggregatedSpans(benchmark::State& state) {
  Runtime runtime;
  auto port = (*runtime).diagnostics();
  for (auto _ : state) {
    port.begin(DiagnosticOperation::hidSend, std::nullopt, DiagnosticOrigin::app)
        ->end(DiagnosticOutcome::success);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(aggregatedSpans)->Unit(benchmark::kMicrosecond);

// Two million recorded events in one run: the peak resident size grows by
// what the rings hold, not with the number of events.
void longRunMemory(benchmark::State& state) {
  constexpr int kEvents = 2'000'000;
  for (auto _ : state) {
    Runtime runtime;
    auto port = (*runtime).diagnostics();
    for (int index = 0; index < 50'000; ++index) {
      port.emit(DiagnosticOperation::refresh, std::nullopt, DiagnosticOrigin::app);
    }
    const long warm = peakResidentKilobytes();
    for (int index = 0; index < kEvents; ++index) {
      port.emit(DiagnosticOperation::refresh, std::nullopt, DiagnosticOrigin::app);
    }
    const long peak = peakResidentKilobytes();
    auto status = (*runtime).status();
    state.counters["events"] = kEvents;
    state.counters["peak_rss_kb"] = static_cast<double>(peak);
    state.counters["growth_after_warmup_kb"] = static_cast<double>(peak - warm);
    state.counters["recorded"] = static_cast<double>(status.recorded);
    state.counters["dropped"] = static_cast<double>(status.dropped);
    state.counters["pending"] = static_cast<double>(status.pending);
    state.counters["process_log_lines"] = static_cast<double>((*runtime).processLog->size());
  }
}
BENCHMARK(longRunMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps the point-event rates of every repetition for the summary.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration ||
          run.run_name.function_name != "recordedPointEvents") {
        continue;
      }
      if (auto rate = run.counters.find("items_per_second"); rate != run.counters.end()) {
        rates.push_back(rate->second.value);
      }
      if (auto lost = run.counters.find("unaccounted"); lost != run.counters.end()) {
        unaccounted += lost->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::vector<double> rates;
  double unaccounted = 0;
};

constexpr double kGoalEventsPerSecond = 1'000'000;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.rates.empty()) return 0;
  auto rates = reporter.rates;
  std::sort(rates.begin(), rates.end());
  const double median = rates.size() % 2 == 1
                            ? rates[rates.size() / 2]
                            : (rates[rates.size() / 2 - 1] + rates[rates.size() / 2]) / 2;
  std::printf(
      "recorded point events per second over %zu repetitions: min %.0f  median %.0f  max %.0f\n"
      "goal >= %.0f: %s (median %.2f times the goal); unaccounted events: %.0f\n",
      rates.size(), rates.front(), median, rates.back(), kGoalEventsPerSecond,
      median >= kGoalEventsPerSecond ? "met" : "NOT met", median / kGoalEventsPerSecond,
      reporter.unaccounted);
  return 0;
}
