#include "Shell/Qt/PackagingResources.hpp"

#include <QtGlobal>

// Outside the namespace, where Q_INIT_RESOURCE's declaration must be.
static void initPackagingResources() { Q_INIT_RESOURCE(Packaging); }

namespace orvane {

void registerPackagingResources() {
  static const bool registered = (initPackagingResources(), true);
  (void)registered;
}

}  // namespace orvane
