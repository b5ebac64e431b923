#pragma once

#include <QDBusConnection>

namespace orvane {

// The application's well-known name on the session bus
// (com.orvane.OrvaneRuzezuv), which also keeps the program to one instance:
// whoever holds the name is the first instance, and a later launch hands its
// request (an `--action`, a plain start) to it.
namespace ApplicationBusName {

enum class Claim {
  claimed,                // this process is the first instance
  heldByAnotherInstance,  // another process holds it: forward and quit
  failed,                 // no usable bus: run on without the bus side
};

// Asks the bus for the name without queueing and without letting a later
// process take it over. Export the objects first, so that nobody calls the
// name before they exist.
Claim claim(QDBusConnection bus);

}  // namespace ApplicationBusName

}  // namespace orvane
