/*
 * Turns a std::type_info into a readable name. It demangles the name through the C++ ABI when that
 * succeeds, falls back to the raw name otherwise, and then strips every anonymous-namespace and
 * orvane:: qualifier, including those inside template arguments.
 */
#include "OrvaneFeatures/Support/ActionDescription.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace orvane {
namespace {

void eraseAll(std::string& text, std::string_view part) {
  // Searching again from the erase point catches an occurrence that begins right where the removed
  // one ended.
  for (auto found = text.find(part); found != std::string::npos; found = text.find(part, found)) {
    text.erase(found, part.size());
  }
}

}  // namespace

std::string readableTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  eraseAll(name, "(anonymous namespace)::");
  eraseAll(name, "orvane::");
  return name;
}

}  // namespace orvane
