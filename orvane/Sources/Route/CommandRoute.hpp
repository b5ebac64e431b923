#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "Direct/LocalControl.hpp"
#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlMethod.hpp"
#include "OrvaneControl/ControlParams.hpp"
#include "OrvaneControl/ControlResult.hpp"

namespace orvane {

// The way one command's requests travel: through the running application's
// socket (the route owns the connection and closes it when destroyed) or to
// the in-process stack of the direct route (shared with the process's cache).
struct CommandRoute {
  using Target = std::variant<std::unique_ptr<ControlClient>, std::shared_ptr<LocalControl>>;

  Target target;
  // The client kind its requests carry ("cli" for the subcommands).
  std::optional<std::string> client;

  bool isDirect() const { return std::holds_alternative<std::shared_ptr<LocalControl>>(target); }
  ControlClient* app() const;
  const std::shared_ptr<LocalControl>& direct() const;

  // Performs one request and returns its result. Throws CLIError: the
  // client's failure, or `rejected` with the service's failure (or
  // "internalError" "ORVANE Ruzezuv 没有返回结果" when an answer has neither);
  // CancellationError when `stop` is requested while it waits for the answer
  // (the request may still take effect).
  ControlResult perform(ControlMethod method,
                        const std::optional<ControlParams>& params = std::nullopt,
                        std::stop_token stop = {}) const;
};

}  // namespace orvane
