#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"
#include "OrvaneFeatures/Settings/SettingsFeature.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

namespace orvane {

// What the settings window's views hold: the settings feature's store,
// scoped from the root store.
using SettingsStore = std::shared_ptr<ViewStore<SettingsFeature::State, SettingsFeature::Action>>;

// Calls `render` on `owner`'s thread after every change of a shared setting,
// which may change on any thread and without an action of the feature. The
// call is dropped once `owner` is gone.
inline SharedSetting::Observation followSetting(const SharedSetting& setting, QObject* owner,
                                                std::function<void()> render) {
  return setting.observe([owner, render = std::move(render)](bool) {
    QMetaObject::invokeMethod(owner, render, Qt::QueuedConnection);
  });
}

}  // namespace orvane
