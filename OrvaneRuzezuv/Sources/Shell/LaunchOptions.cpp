#include "Shell/LaunchOptions.hpp"

#include "OrvaneFeatures/Dependencies/UserSettings.hpp"

namespace orvane {

LaunchOptions LaunchOptions::parse(const std::vector<std::string>& arguments) {
  LaunchOptions options;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument == "--background") {
      options.background = true;
    } else if (argument == "--action") {
      // Without a name the shortcut table says what is missing.
      options.action = index + 1 < arguments.size() ? arguments[++index] : std::string();
    }
  }
  return options;
}

bool LaunchOptions::showsMainWindowAtLaunch(bool simulating,
                                            const PreferencesStore& preferences) const {
  // A launch that runs a desktop action is as quiet as one in the background.
  const bool quiet = background || action.has_value();
  if (simulating) return !quiet;
  if (quiet) return false;
  const auto stored = preferences.value(UserSettings::kShowMainWindowAtLaunch.key);
  if (stored && stored->is_boolean()) return stored->get<bool>();
  return UserSettings::kShowMainWindowAtLaunch.defaultValue;
}

}  // namespace orvane
