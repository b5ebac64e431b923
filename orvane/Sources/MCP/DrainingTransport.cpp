/*
 * Sits between the MCP server and its real transport. A pump thread reads inbound lines, records
 * request ids as in flight, drops ids named by cancellation notifications, answers nameless
 * tools/call requests itself and forwards the rest into its own stream; send() removes ids as
 * responses go out. When the inner input ends, the pump waits in waitForResponses until nothing is
 * in flight, the drain limit passes or disconnect() runs, and only then finishes the stream the
 * server reads. Waiters are woken by bumping resumeGeneration_ under mutex_.
 */
#include "MCP/DrainingTransport.hpp"

#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

constexpr std::string_view kMissingToolNameMessage = "Invalid params: tools/call 缺少工具名 name";

}  // namespace

DrainingTransport::DrainTimer DrainingTransport::sleepingTimer() {
  return [](std::chrono::nanoseconds limit, std::stop_token stop) {
    try {
      // Either way the caller resumes the drain waiters afterwards, so an early stop needs no
      // special path.
      sleepFor(limit, stop);
    } catch (const CancellationError&) {
      // Stopped early: the drain has ended some other way.
    }
  };
}

DrainingTransport::DrainingTransport(MCPTransport& inner, std::shared_ptr<spdlog::logger> logger,
                                     std::chrono::nanoseconds drainLimit, DrainTimer timer)
    : inner_(inner),
      logger_(std::move(logger)),
      drainLimit_(drainLimit),
      timer_(timer ? std::move(timer) : sleepingTimer()) {
  // Unbounded, so the pump never blocks on a slow server reader.
  auto [stream, continuation] = AsyncStream<MCPInboundLine>::make(BufferingPolicy::unbounded());
  stream_ = std::move(stream);
  continuation_ = std::move(continuation);
}

DrainingTransport::~DrainingTransport() {
  disconnect();
  if (pump_.joinable()) pump_.join();
}

void DrainingTransport::connect() {
  inner_.connect();
  std::lock_guard lock(mutex_);
  // At most one pump runs, and none is started after disconnect().
  if (pump_.joinable() || disconnected_) return;
  pump_ = std::jthread([this](std::stop_token stop) { pump(std::move(stop)); });
}

void DrainingTransport::disconnect() {
  {
    std::lock_guard lock(mutex_);
    // Setting the flag under the lock makes a running drain return and any later waitForResponses
    // return at once; finish runs after the lock is released.
    disconnected_ = true;
    resumeDrainWaiters();
    pump_.request_stop();
  }
  continuation_.finish();
  inner_.disconnect();
}

void DrainingTransport::send(std::string_view message) {
  // Ids are removed only once the inner send returns; if it throws they stay in flight. A batch
  // response [{"id":1,…},{"id":2,…}] removes both keys.
  inner_.send(message);
  const auto parsed = MCPMessageLine::parse(message);
  if (!parsed) return;
  std::vector<std::string> answered;
  for (const Json* object : parsed->messages()) {
    // A request or notification of the server itself is no answer.
    if (messageMember(*object, "method")) continue;
    if (auto id = parsed->id(*object, "id")) answered.push_back(id->key());
  }
  removeKeys(answered);
}

void DrainingTransport::waitForResponses() {
  std::unique_lock lock(mutex_);
  if (inFlight_.empty() || disconnected_) return;
  // The wait ends on any resume after this point: the last key removed, the timer expiring, or
  // disconnect().
  const std::uint64_t generation = resumeGeneration_;
  std::jthread timer([this](std::stop_token stop) {
    timer_(drainLimit_, stop);
    std::lock_guard timerLock(mutex_);
    resumeDrainWaiters();
  });
  condition_.wait(lock, [&] { return resumeGeneration_ != generation; });
  // Unlocked before stopping the timer, since the timer thread takes mutex_ after its wait and its
  // jthread is joined when this returns.
  lock.unlock();
  timer.request_stop();
}

std::set<std::string> DrainingTransport::inFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

void DrainingTransport::pump(std::stop_token stop) {
  AsyncStream<MCPInboundLine>& inbound = inner_.receive();
  try {
    while (auto line = inbound.next(stop)) {
      // Over-long lines are not parsed; they are forwarded unchanged and tracked by nothing.
      const auto parsed = line->overlong ? std::nullopt : MCPMessageLine::parse(line->data);
      if (parsed) {
        if (auto reply = missingToolNameReply(*parsed)) {
          try {
            inner_.send(*reply);
          } catch (const MCPTransportError&) {
            // The request is dropped either way; the client's output is gone.
          }
          // The answered request is neither forwarded nor tracked.
          continue;
        }
        std::vector<std::string> requests;
        std::vector<std::string> cancelled;
        for (const Json* object : parsed->messages()) {
          const Json* method = messageMember(*object, "method");
          if (!method) continue;
          // Only messages with both a method and an id count as requests; id-less notifications
          // and client responses are not tracked.
          if (auto id = parsed->id(*object, "id")) requests.push_back(id->key());
          if (*method == "notifications/cancelled") {
            if (const Json* params = messageMember(*object, "params")) {
              if (auto id = parsed->id(*params, "requestId")) cancelled.push_back(id->key());
            }
          }
        }
        if (!requests.empty()) {
          std::lock_guard lock(mutex_);
          inFlight_.insert(requests.begin(), requests.end());
        }
        // Removed after the insert, so a cancel for a request in the same batch also clears it.
        removeKeys(cancelled);
      }
      // Every line reaches the server, cancellation notifications included.
      continuation_.yield(std::move(*line));
    }
  } catch (const CancellationError&) {
    return;  // disconnect() has ended the stream already
  } catch (const MCPTransportError&) {
    // The server's reader gets the transport error; no drain is attempted.
    continuation_.finish(std::current_exception());
    return;
  }
  // Normal end of input: hold the stream open until the drain ends.
  waitForResponses();
  continuation_.finish();
}

void DrainingTransport::removeKeys(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  std::lock_guard lock(mutex_);
  for (const std::string& key : keys) inFlight_.erase(key);
  // Emptying the set is what ends a drain early.
  if (inFlight_.empty()) resumeDrainWaiters();
}

void DrainingTransport::resumeDrainWaiters() {
  ++resumeGeneration_;
  condition_.notify_all();
}

std::optional<std::string> DrainingTransport::missingToolNameReply(std::string_view line) {
  const auto parsed = MCPMessageLine::parse(line);
  return parsed ? missingToolNameReply(*parsed) : std::nullopt;
}

std::optional<std::string> DrainingTransport::missingToolNameReply(const MCPMessageLine& line) {
  const Json& value = line.value();
  const Json* method = messageMember(value, "method");
  // Only the line's top-level value is checked, so an array batch never matches. Example:
  // {"id":7,"method":"tools/call","params":{}} gets a -32602 reply with id 7, as does a "name" of
  // 5.
  if (!method || *method != "tools/call") return std::nullopt;
  const auto id = line.id(value, "id");
  if (!id) return std::nullopt;
  const Json* params = messageMember(value, "params");
  const Json* name = params ? messageMember(*params, "name") : nullptr;
  if (name && name->is_string()) return std::nullopt;
  return mcpResponseLine(*id, "error",
                         Json{{"code", -32602}, {"message", kMissingToolNameMessage}});
}

}  // namespace orvane
