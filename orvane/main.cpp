/*
 * Passes arguments after the program name to runOrvane; when argc is 0 the list is empty.
 */
#include <vector>

#include "Root/Orvane.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return orvane::runOrvane(arguments, orvane::ToolContext::process());
}
