#pragma once

namespace orvane {

// Registers what the program carries of its packaging (the udev rule, the
// application's icon) under ":/packaging/". A static library's resources are
// registered only when something calls for them; idempotent.
void registerPackagingResources();

}  // namespace orvane
