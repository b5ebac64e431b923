#include "MCP/DrainingTransport.hpp"

#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

constexpr std::string_view kMissingToolNameMessage = "Invalid params: tools/call 缺少工具名 name";

std::optional<Json> parsed(std::string_view line) {
  try {
    return parseJson(line);
  } catch (const JsonDecodingError&) {
    return std::nullopt;
  }
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

DrainingTransport::DrainTimer DrainingTransport::sleepingTimer() {
  return [](std::chrono::nanoseconds limit, std::stop_token stop) {
    try {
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
  if (pump_.joinable() || disconnected_) return;
  pump_ = std::jthread([this](std::stop_token stop) { pump(std::move(stop)); });
}

void DrainingTransport::disconnect() {
  {
    std::lock_guard lock(mutex_);
    disconnected_ = true;
    resumeDrainWaiters();
    pump_.request_stop();
  }
  continuation_.finish();
  inner_.disconnect();
}

void DrainingTransport::send(std::string_view message) {
  inner_.send(message);
  std::vector<std::string> answered;
  for (const Json& object : jsonMessages(message)) {
    // A request or notification of the server itself is no answer.
    if (member(object, "method")) continue;
    if (const Json* id = member(object, "id")) {
      if (auto key = requestKey(*id)) answered.push_back(std::move(*key));
    }
  }
  removeKeys(answered);
}

void DrainingTransport::waitForResponses() {
  std::unique_lock lock(mutex_);
  if (inFlight_.empty() || disconnected_) return;
  const std::uint64_t generation = resumeGeneration_;
  std::jthread timer([this](std::stop_token stop) {
    timer_(drainLimit_, stop);
    std::lock_guard timerLock(mutex_);
    resumeDrainWaiters();
  });
  condition_.wait(lock, [&] { return resumeGeneration_ != generation; });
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
      if (!line->overlong) {
        if (auto reply = missingToolNameReply(line->data)) {
          try {
            inner_.send(*reply);
          } catch (const MCPTransportError&) {
            // The request is dropped either way; the client's output is gone.
          }
          continue;
        }
        std::vector<std::string> requests;
        std::vector<std::string> cancelled;
        for (const Json& object : jsonMessages(line->data)) {
          const Json* method = member(object, "method");
          if (!method) continue;
          if (const Json* id = member(object, "id")) {
            if (auto key = requestKey(*id)) requests.push_back(std::move(*key));
          }
          if (*method == "notifications/cancelled") {
            const Json* params = member(object, "params");
            const Json* requestId = params ? member(*params, "requestId") : nullptr;
            if (requestId) {
              if (auto key = requestKey(*requestId)) cancelled.push_back(std::move(*key));
            }
          }
        }
        if (!requests.empty()) {
          std::lock_guard lock(mutex_);
          inFlight_.insert(requests.begin(), requests.end());
        }
        removeKeys(cancelled);
      }
      continuation_.yield(std::move(*line));
    }
  } catch (const CancellationError&) {
    return;  // disconnect() has ended the stream already
  } catch (const MCPTransportError&) {
    continuation_.finish(std::current_exception());
    return;
  }
  waitForResponses();
  continuation_.finish();
}

void DrainingTransport::removeKeys(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  std::lock_guard lock(mutex_);
  for (const std::string& key : keys) inFlight_.erase(key);
  if (inFlight_.empty()) resumeDrainWaiters();
}

void DrainingTransport::resumeDrainWaiters() {
  ++resumeGeneration_;
  condition_.notify_all();
}

std::optional<std::string> DrainingTransport::requestKey(const Json& id) {
  if (id.is_string()) return "s:" + id.get<std::string>();
  if (id.is_number()) return "n:" + id.dump();
  return std::nullopt;
}

std::vector<Json> DrainingTransport::jsonMessages(std::string_view line) {
  std::vector<Json> objects;
  std::optional<Json> value = parsed(line);
  if (!value) return objects;
  if (value->is_object()) {
    objects.push_back(std::move(*value));
  } else if (value->is_array()) {
    for (Json& element : *value) {
      if (element.is_object()) objects.push_back(std::move(element));
    }
  }
  return objects;
}

std::optional<std::string> DrainingTransport::missingToolNameReply(std::string_view line) {
  std::optional<Json> value = parsed(line);
  if (!value || !value->is_object()) return std::nullopt;
  const Json* method = member(*value, "method");
  if (!method || *method != "tools/call") return std::nullopt;
  const Json* id = member(*value, "id");
  if (!id || !requestKey(*id)) return std::nullopt;
  const Json* params = member(*value, "params");
  const Json* name = params ? member(*params, "name") : nullptr;
  if (name && name->is_string()) return std::nullopt;
  const Json reply = {
      {"jsonrpc", "2.0"},
      {"id", *id},
      {"error", {{"code", -32602}, {"message", kMissingToolNameMessage}}},
  };
  return writeJson(reply, JsonStyle::compact, JsonSlashes::plain);
}

}  // namespace orvane
