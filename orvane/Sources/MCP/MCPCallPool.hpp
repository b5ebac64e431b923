#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane {

// A fixed number of worker threads that run submitted work in order of
// submission, several at a time. The tool calls of the MCP server block on
// sockets and keyboards for seconds, so they run here, off the thread that
// reads the client, and no more of them run at once than there are workers.
//
// shutdown() (also on destruction) drops work that has not started and waits
// for the running items to end; those are bounded by their own time-outs.
class MCPCallPool {
 public:
  MCPCallPool(std::size_t workers, std::string label);
  ~MCPCallPool();
  MCPCallPool(const MCPCallPool&) = delete;
  MCPCallPool& operator=(const MCPCallPool&) = delete;

  // Queues `work`; false (and `work` is not kept) once shut down. Exceptions
  // must not escape `work`.
  bool submit(std::function<void()> work);
  void shutdown();

 private:
  void work();

  const std::string label_;
  std::mutex mutex_;
  std::condition_variable condition_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace orvane
