#pragma once

#include <string>
#include <utility>

#include "OrvaneFeatures/Support/Loadable.hpp"

namespace orvane {

// What assistive technology reads for a value shown through LoadableView:
// "—" while nothing was read, "读取中" while a read runs, the failure's
// message, and `loadedText(value)` once read.
template <class T, class LoadedText>
std::string loadableSummary(const Loadable<T>& loadable, LoadedText&& loadedText) {
  if (const T* value = loadable.value()) return std::forward<LoadedText>(loadedText)(*value);
  if (loadable.isLoading()) return "读取中";
  if (const std::string* message = loadable.failureMessage()) return *message;
  return "—";
}

}  // namespace orvane
