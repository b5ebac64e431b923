// Ping round trips through ControlClient and the control socket server as the
// application builds it (its keyboard stack over a simulated keyboard, the
// control service answering), beside a raw Unix-socket echo that moves
// messages of the same sizes (the request line one way, the response line
// back) with nothing else: the ratio of their median round-trip times is what
// the protocol's coding, threads and checks cost.
//
// The two cases run interleaved, one round trip of each in turn (the order
// swapped every round), so that a change of machine load falls on both alike.
// Each round gives one ratio of medians; the program prints the ratio of the
// medians over all rounds, and the smallest, median and largest round ratio.
//
//   control_ping [--rounds N] [--pairs N]   (defaults: 21 rounds of 500 pairs)

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlCoding.hpp"
#include "OrvaneControl/ControlRequest.hpp"
#include "OrvaneTestSupport/ApplicationStandIn.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::duration<double, std::micro>;

const std::string kRequestLine = ControlCoding::encode(ControlRequest(1, ControlMethod::ping));
const std::string kResponseLine = [] {
  ControlResult pong;
  pong.message = "pong";
  return ControlCoding::encode(ControlResponse::success(1, pong));
}();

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

// The application's control socket server, and a client connected to it.
class ControlCase {
 public:
  ControlCase() : client_(application_.connect()) {}

  void roundTrip() {
    if (!client_.request(ControlMethod::ping).ok) throw std::runtime_error("ping failed");
  }

 private:
  orvane::testing::ApplicationStandIn application_;
  ControlClient client_;
};

// An echo thread that answers every request line with the response line.
class RawCase {
 public:
  explicit RawCase(const std::string& path) : listener_(UnixSocket::openStreamSocket()) {
    const auto address = UnixSocket::address(path);
    if (!address ||
        ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address->address),
               address->length) != 0 ||
        ::listen(listener_.get(), 1) != 0) {
      throw std::runtime_error("listen failed");
    }
    echo_ = std::jthread([this] {
      FileDescriptor peer(::accept(listener_.get(), nullptr, nullptr));
      char buffer[4096];
      while (readLine(peer.get(), buffer, sizeof buffer)) {
        if (::send(peer.get(), kResponseLine.data(), kResponseLine.size(), MSG_NOSIGNAL) < 0) break;
      }
    });
    client_ = UnixSocket::openStreamSocket();
    if (::connect(client_.get(), reinterpret_cast<const sockaddr*>(&address->address),
                  address->length) != 0) {
      throw std::runtime_error("connect failed");
    }
  }
  ~RawCase() { client_.reset(); }  // ends the echo thread before it is joined

  void roundTrip() {
    char buffer[4096];
    if (::send(client_.get(), kRequestLine.data(), kRequestLine.size(), MSG_NOSIGNAL) < 0 ||
        !readLine(client_.get(), buffer, sizeof buffer)) {
      throw std::runtime_error("echo failed");
    }
  }

 private:
  FileDescriptor listener_;
  FileDescriptor client_;
  std::jthread echo_;
};

template <class Case>
double timed(Case& c) {
  const auto start = Clock::now();
  c.roundTrip();
  return Microseconds(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Spread {
  double min;
  double median;
  double max;
};

Spread spread(const std::vector<double>& values) {
  return {*std::min_element(values.begin(), values.end()), median(values),
          *std::max_element(values.begin(), values.end())};
}

int count(int argc, char** argv, std::string_view option, int fallback) {
  for (int index = 1; index + 1 < argc; ++index) {
    if (argv[index] == option) return std::max(1, std::atoi(argv[index + 1]));
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = count(argc, argv, "--rounds", 21);
  const int pairs = count(argc, argv, "--pairs", 500);
  const orvane::testing::TemporaryDirectory directory(
      orvane::testing::TemporaryDirectory::kSocketBase);
  {
    ControlCase control;
    RawCase raw(directory.file("echo.sock"));
    for (int warmUp = 0; warmUp < 1000; ++warmUp) {
      control.roundTrip();
      raw.roundTrip();
    }

    std::vector<double> controlAll;
    std::vector<double> rawAll;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
      std::vector<double> controlTimes;
      std::vector<double> rawTimes;
      for (int pair = 0; pair < pairs; ++pair) {
        if (round % 2 == 0) {
          controlTimes.push_back(timed(control));
          rawTimes.push_back(timed(raw));
        } else {
          rawTimes.push_back(timed(raw));
          controlTimes.push_back(timed(control));
        }
      }
      ratios.push_back(median(controlTimes) / median(rawTimes));
      controlAll.insert(controlAll.end(), controlTimes.begin(), controlTimes.end());
      rawAll.insert(rawAll.end(), rawTimes.begin(), rawTimes.end());
    }

    const Spread controlSpread = spread(controlAll);
    const Spread rawSpread = spread(rawAll);
    const Spread ratioSpread = spread(ratios);
    std::printf("%d rounds of %d interleaved round trips; messages of %zu+%zu bytes\n", rounds,
                pairs, kRequestLine.size(), kResponseLine.size());
    std::printf("control ping round trip (us): min %.1f, median %.1f, max %.1f\n",
                controlSpread.min, controlSpread.median, controlSpread.max);
    std::printf("raw echo round trip (us):     min %.1f, median %.1f, max %.1f\n", rawSpread.min,
                rawSpread.median, rawSpread.max);
    std::printf("ratio of medians control/raw: %.2f (per round: min %.2f, median %.2f, max %.2f)\n",
                controlSpread.median / rawSpread.median, ratioSpread.min, ratioSpread.median,
                ratioSpread.max);
  }
  return 0;
}
