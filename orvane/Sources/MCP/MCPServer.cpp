/*
 * Runs a JSON-RPC session over an MCPTransport: a reader thread pulls lines in readLoop,
 * handleLine parses them and splits batches, and handleMessage validates each message. Requests
 * are answered inline, except tools/call, which runs on the worker pool. Every answer reaches
 * deliver through a Respond callback, and for a batch through a shared BatchReply. mutex_ guards
 * transport_, the completed and stopped flags, and calls_, which maps a request key to the stop
 * source of its running tool call.
 */
#include "MCP/MCPServer.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Support/Joined.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

// A batch is answered with one array once every member has its answer
// (notifications and cancelled calls contribute none).
class BatchReply {
 public:
  // Called once per member, possibly from pool threads. Example: a batch of three holding one
  // notification counts down 3, 2, 1, 0 and sends an array of two answers; a batch of
  // notifications only sends nothing.
  BatchReply(std::size_t members, std::function<void(const std::string&)> send)
      : remaining_(members), send_(std::move(send)) {}

  // The last completion joins the collected answers, and the send runs outside the lock so a slow
  // write does not hold up other members' completions.
  void complete(std::optional<std::string> response) {
    std::string batch;
    {
      std::lock_guard lock(mutex_);
      if (response) responses_.push_back(std::move(*response));
      if (--remaining_ > 0 || responses_.empty()) return;
      batch = "[" + joined(responses_, ",") + "]";
    }
    send_(batch);
  }

 private:
  std::mutex mutex_;
  std::size_t remaining_;
  std::vector<std::string> responses_;
  std::function<void(const std::string&)> send_;
};

}  // namespace

std::string mcpResult(const MCPRequestID& id, const Json& result) {
  return mcpResponseLine(id, "result", result);
}

std::string mcpErrorResponse(const MCPRequestID& id, const MCPError& error) {
  return mcpResponseLine(id, "error", error.errorObject());
}

// pool_ is built by an immediately called lambda in the member list; maxThreads caps how many tool
// calls run at once.
MCPServer::MCPServer(MCPServerIdentity identity, MCPToolHandlers handlers, std::size_t maxCalls)
    : identity_(std::move(identity)), handlers_(std::move(handlers)), pool_([maxCalls] {
        WorkerPool::Options options;
        options.label = mcpLabel(".mcp.call");
        options.maxThreads = maxCalls;
        return options;
      }()) {}

MCPServer::~MCPServer() { stop(); }

void MCPServer::start(MCPTransport& transport) {
  transport.connect();
  std::lock_guard lock(mutex_);
  transport_ = &transport;
  reader_ = std::jthread([this](std::stop_token stop) { readLoop(std::move(stop)); });
}

void MCPServer::waitUntilCompleted() {
  std::unique_lock lock(mutex_);
  condition_.wait(lock, [&] { return completed_ || !transport_; });
}

// Order matters: joining the reader first stops new calls from starting, each running call is
// signalled before the pool shuts down, and the transport is disconnected last. stopped_ makes
// repeat calls return at once.
void MCPServer::stop() {
  MCPTransport* transport = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    transport = transport_;
  }
  if (reader_.joinable()) {
    reader_.request_stop();
    reader_.join();
  }
  {
    std::lock_guard lock(mutex_);
    for (auto& [key, call] : calls_) call->stop.request_stop();
  }
  pool_.shutdown();
  if (transport) transport->disconnect();
  {
    std::lock_guard lock(mutex_);
    completed_ = true;
  }
  condition_.notify_all();
}

// End of input, stop() and a transport error all end the loop and mark completed_, which releases
// waitUntilCompleted().
void MCPServer::readLoop(std::stop_token stop) {
  try {
    while (auto line = transport_->receive().next(stop)) handleLine(*line);
  } catch (const CancellationError&) {
    // stop() ended the session.
  } catch (const MCPTransportError&) {
    // A failed read ends the session like the end of input.
  }
  {
    std::lock_guard lock(mutex_);
    completed_ = true;
  }
  condition_.notify_all();
}

// An overlong line, non-JSON text and an empty batch are answered with a null id. Each batch
// member's callback holds the BatchReply, so it lives until the last answer, which may come from a
// pool thread.
void MCPServer::handleLine(const MCPInboundLine& line) {
  const MCPRequestID noId = MCPRequestID::none();
  if (line.overlong) {
    deliver(mcpErrorResponse(noId, MCPError(MCPError::invalidRequest, "message line too long")));
    return;
  }
  const std::optional<MCPMessageLine> parsed = MCPMessageLine::parse(line.data);
  if (!parsed) {
    deliver(mcpErrorResponse(noId, MCPError(MCPError::parseError)));
    return;
  }
  const Json& message = parsed->value();
  if (message.is_array()) {
    if (message.empty()) {
      deliver(mcpErrorResponse(noId, MCPError(MCPError::invalidRequest, "empty batch")));
      return;
    }
    auto batch = std::make_shared<BatchReply>(message.size(),
                                              [this](const std::string& reply) { deliver(reply); });
    for (const Json& element : message) {
      handleMessage(*parsed, element, [batch](std::optional<std::string> response) {
        batch->complete(std::move(response));
      });
    }
    return;
  }
  handleMessage(*parsed, message, [this](std::optional<std::string> response) {
    if (response) deliver(*response);
  });
}

// An id member whose value is not a string or number still counts as present, so
// {"jsonrpc":"2.0","method":"ping","id":null} gets invalidRequest with a null id rather than being
// taken for a notification. A message without a method is a client response, dropped when it has
// an id and a result or error.
void MCPServer::handleMessage(const MCPMessageLine& line, const Json& message,
                              const Respond& respond) {
  const MCPRequestID noId = MCPRequestID::none();
  if (!message.is_object()) {
    respond(mcpErrorResponse(noId, MCPError(MCPError::invalidRequest)));
    return;
  }
  const bool hasIdMember = messageMember(message, "id") != nullptr;
  const std::optional<MCPRequestID> id = line.id(message, "id");
  const MCPRequestID& replyId = id ? *id : noId;
  const Json* method = messageMember(message, "method");
  const Json* version = messageMember(message, "jsonrpc");
  if (!method) {
    // A response of the client: the server asks nothing, so it is ignored.
    if (id && (message.contains("result") || message.contains("error"))) {
      respond(std::nullopt);
    } else {
      respond(mcpErrorResponse(replyId, MCPError(MCPError::invalidRequest)));
    }
    return;
  }
  if (!version || *version != "2.0" || !method->is_string() || (hasIdMember && !id)) {
    respond(mcpErrorResponse(replyId, MCPError(MCPError::invalidRequest)));
    return;
  }
  static const Json kNoParams = Json::object();
  const Json* params = messageMember(message, "params");
  if (params && !params->is_object() && !params->is_array()) {
    respond(mcpErrorResponse(replyId, MCPError(MCPError::invalidRequest)));
    return;
  }
  const std::string& name = method->get_ref<const std::string&>();
  // A notification never gets an answer, but respond(nullopt) still counts it toward a batch.
  if (!id) {
    handleNotification(line, name, params ? *params : kNoParams);
    respond(std::nullopt);
    return;
  }
  handleRequest(*id, name, params ? *params : kNoParams, respond);
}

// tools/call answers later from the pool, so it stays outside the try. Here an MCPError becomes
// its own error, and any other exception becomes internalError.
void MCPServer::handleRequest(const MCPRequestID& id, const std::string& method, const Json& params,
                              const Respond& respond) {
  if (method == "tools/call") {
    startToolCall(id, params, respond);
    return;
  }
  try {
    if (method == "initialize") {
      respond(mcpResult(id, initializeResult(params)));
    } else if (method == "ping") {
      respond(mcpResult(id, Json::object()));
    } else if (method == "tools/list" && handlers_.listTools) {
      respond(mcpResult(id, handlers_.listTools(params)));
    } else {
      respond(mcpErrorResponse(id, MCPError(MCPError::methodNotFound, method)));
    }
  } catch (const MCPError& error) {
    respond(mcpErrorResponse(id, error));
  } catch (const std::exception& error) {
    respond(mcpErrorResponse(id, MCPError(MCPError::internalError, error.what())));
  }
}

// The key tells a string "7" from a number 7, so a cancellation matches only a call whose id was
// written the same way.
void MCPServer::handleNotification(const MCPMessageLine& line, const std::string& method,
                                   const Json& params) {
  if (method != "notifications/cancelled") return;
  const auto requestId = line.id(params, "requestId");
  if (!requestId) return;
  std::lock_guard lock(mutex_);
  if (auto found = calls_.find(requestId->key()); found != calls_.end()) {
    found->second->stop.request_stop();
  }
}

// The stopped_ check and the insertion share one lock with stop()'s loop over calls_, so every
// registered call receives stop's request. The job copies id and params because the parsed line is
// destroyed when handleLine returns.
void MCPServer::startToolCall(const MCPRequestID& id, const Json& params, const Respond& respond) {
  if (!handlers_.callTool) {
    respond(mcpErrorResponse(id, MCPError(MCPError::methodNotFound, "tools/call")));
    return;
  }
  const std::string key = id.key();
  auto call = std::make_shared<Call>();
  {
    std::lock_guard lock(mutex_);
    if (stopped_) {
      respond(std::nullopt);
      return;
    }
    // A second call under an id still running takes over cancellation by that id.
    calls_[key] = call;
  }
  auto run = [this, id, params, respond, key, call](std::stop_token stop) {
    std::optional<std::string> response;
    if (!stop.stop_requested()) {
      try {
        response = mcpResult(id, handlers_.callTool(params, stop));
      } catch (const MCPError& error) {
        response = mcpErrorResponse(id, error);
      } catch (const CancellationError&) {
        response.reset();
      } catch (const std::exception& error) {
        response = mcpErrorResponse(id, MCPError(MCPError::internalError, error.what()));
      }
    }
    {
      std::lock_guard lock(mutex_);
      // The entry is removed only if it still belongs to this call, so a newer call under the same
      // id keeps its entry.
      if (auto found = calls_.find(key); found != calls_.end() && found->second == call) {
        calls_.erase(found);
      }
    }
    // The client cancelled it: it expects no answer, whatever the call did.
    if (stop.stop_requested()) response.reset();
    respond(std::move(response));
  };
  // A job the pool refuses has its entry removed again.
  if (!pool_.submit(std::move(run), call->stop)) {
    std::lock_guard lock(mutex_);
    calls_.erase(key);
  }
}

// Example: a requested "2025-03-26" is echoed back, while "2030-01-01" gets
// kProtocolVersions.front(), "2025-06-18". A missing or non-text version throws, and handleRequest
// sends that as invalidParams.
Json MCPServer::initializeResult(const Json& params) const {
  const Json* requested = params.is_object() ? messageMember(params, "protocolVersion") : nullptr;
  if (!requested || !requested->is_string()) {
    throw MCPError(MCPError::invalidParams, "initialize needs a protocolVersion text");
  }
  const std::string& wanted = requested->get_ref<const std::string&>();
  const bool supported = std::find(kProtocolVersions.begin(), kProtocolVersions.end(), wanted) !=
                         kProtocolVersions.end();
  Json serverInfo = {{"name", identity_.name}, {"version", identity_.version}};
  if (!identity_.title.empty()) serverInfo["title"] = identity_.title;
  Json result = {
      {"protocolVersion", supported ? wanted : std::string(kProtocolVersions.front())},
      {"capabilities", {{"tools", {{"listChanged", false}}}}},
      {"serverInfo", std::move(serverInfo)},
  };
  if (!identity_.instructions.empty()) result["instructions"] = identity_.instructions;
  return result;
}

// The pointer is copied under the lock and the write is done outside it, so a slow client does not
// block call bookkeeping or other threads.
void MCPServer::deliver(const std::string& line) {
  MCPTransport* transport = nullptr;
  {
    std::lock_guard lock(mutex_);
    transport = transport_;
  }
  if (!transport) return;
  try {
    transport->send(line);
  } catch (const MCPTransportError& error) {
    // Nobody reads the answers any more: end the session. Other write
    // failures lose this answer only; later ones try again.
    if (error.code == EPIPE) transport->disconnect();
  }
}

}  // namespace orvane
