/*
 * Sends one control request over whichever target a CommandRoute holds and turns the answer into a
 * ControlResult or a CLIError.
 */
#include "Route/CommandRoute.hpp"

#include "Output/CLIError.hpp"

namespace orvane {

namespace {

ControlResult resultOf(const ControlResponse& answer) {
  // Success needs both ok and a result. Otherwise the response's failure is thrown, or an
  // internalError when it carries none.
  if (answer.ok && answer.result) return *answer.result;
  throw CLIError::fromFailure(
      answer.error.value_or(ControlFailure("internalError", "ORVANE Ruzezuv 没有返回结果")));
}

}  // namespace

ControlClient* CommandRoute::app() const {
  const auto* client = std::get_if<std::unique_ptr<ControlClient>>(&target);
  return client ? client->get() : nullptr;
}

const std::shared_ptr<LocalControl>& CommandRoute::direct() const {
  return std::get<std::shared_ptr<LocalControl>>(target);
}

ControlResult CommandRoute::perform(ControlMethod method,
                                    const std::optional<ControlParams>& params,
                                    std::stop_token stop) const {
  if (isDirect()) {
    // The direct route answers in-process, so every request carries the fixed id 1.
    return resultOf(direct()->perform(ControlRequest(1, method, params, client), std::move(stop)));
  }
  // app() is null only for the direct variant, which the branch above has already handled.
  ControlClient& connection = *app();
  try {
    const std::int64_t id = connection.send(method, params);
    while (true) {
      // Answers with other ids are skipped and the loop reads again until the matching one
      // arrives.
      ControlResponse response = connection.readResponse(stop);
      // id 0 with ok false is the server's answer to a line it could not read.
      if (response.id == id || (response.id == 0 && !response.ok)) return resultOf(response);
    }
  } catch (const ControlClientError& error) {
    throw CLIError::fromClientError(error);
  }
}

}  // namespace orvane
