// Ping round trips per second through ControlClient and ControlSocketServer,
// beside a raw Unix-socket echo that moves messages of the same sizes (the
// request line one way, the response line back) with nothing else: the ratio
// is what the protocol's coding, threads and checks cost per round trip.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlCoding.hpp"
#include "OrvaneControl/ControlRequest.hpp"
#include "OrvaneControl/ControlSocketServer.hpp"

namespace {

using namespace orvane;

std::string temporaryDirectory() {
  char pattern[] = "/tmp/orvane-bench-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

const std::string kRequestLine = ControlCoding::encode(ControlRequest(1, ControlMethod::ping));
const std::string kResponseLine =
    ControlCoding::encode(ControlResponse::success(1, ControlResult{}));

void controlPing(benchmark::State& state) {
  const std::string directory = temporaryDirectory();
  const std::string path = directory + "/control.sock";
  {
    ControlSocketServer server(
        path,
        [](const ControlRequest& request, const ControlSocketServer::Respond& respond,
           std::stop_token) { respond(ControlResponse::success(request.id, ControlResult{})); });
    server.start();
    ControlClient client(path, std::chrono::seconds(5), std::string(ControlClientKind::cli));
    for (auto _ : state) {
      auto response = client.request(ControlMethod::ping);
      if (!response.ok) state.SkipWithError("ping failed");
      benchmark::DoNotOptimize(response);
    }
    state.SetItemsProcessed(state.iterations());
  }
  std::filesystem::remove_all(directory);
}

// Reads until a newline has arrived; false when the peer closed.
bool readLine(int fd, char* buffer, std::size_t size) {
  std::size_t used = 0;
  for (;;) {
    ssize_t count = ::recv(fd, buffer + used, size - used, 0);
    if (count <= 0) return false;
    used += static_cast<std::size_t>(count);
    if (buffer[used - 1] == '\n') return true;
    if (used == size) return false;
  }
}

void rawEcho(benchmark::State& state) {
  const std::string directory = temporaryDirectory();
  const std::string path = directory + "/echo.sock";
  {
    FileDescriptor listener = UnixSocket::openStreamSocket();
    auto address = UnixSocket::address(path);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address->address),
               address->length) != 0 ||
        ::listen(listener.get(), 1) != 0) {
      state.SkipWithError("listen failed");
      return;
    }
    std::jthread echo([&listener] {
      FileDescriptor peer(::accept(listener.get(), nullptr, nullptr));
      char buffer[4096];
      while (readLine(peer.get(), buffer, sizeof buffer)) {
        if (::send(peer.get(), kResponseLine.data(), kResponseLine.size(), MSG_NOSIGNAL) < 0) break;
      }
    });
    FileDescriptor client = UnixSocket::openStreamSocket();
    if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&address->address),
                  address->length) != 0) {
      state.SkipWithError("connect failed");
      return;
    }
    char buffer[4096];
    for (auto _ : state) {
      if (::send(client.get(), kRequestLine.data(), kRequestLine.size(), MSG_NOSIGNAL) < 0 ||
          !readLine(client.get(), buffer, sizeof buffer)) {
        state.SkipWithError("echo failed");
        break;
      }
      benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
    client.reset();  // ends the echo thread
  }
  std::filesystem::remove_all(directory);
}

BENCHMARK(controlPing)->UseRealTime();
BENCHMARK(rawEcho)->UseRealTime();

// Keeps each benchmark's round trips per second for the closing ratio.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred || run.real_accumulated_time <= 0) continue;
      rates[run.run_name.function_name] =
          static_cast<double>(run.iterations) / run.real_accumulated_time;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto control = reporter.rates.find("controlPing");
  auto raw = reporter.rates.find("rawEcho");
  if (control != reporter.rates.end() && raw != reporter.rates.end() && raw->second > 0) {
    std::printf(
        "control ping: %.0f round trips/s; raw echo (%zu+%zu bytes): %.0f round trips/s; "
        "ratio control/raw: %.3f\n",
        control->second, kRequestLine.size(), kResponseLine.size(), raw->second,
        control->second / raw->second);
  }
  return 0;
}
