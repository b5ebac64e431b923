#pragma once

class QLayout;

namespace orvane {

// Empties `layout` for a view that rebuilds part of itself from the state:
// every widget in it leaves the widget tree at once (so that its identifier
// is gone) and is deleted once the event being handled is done (a click that
// led to the rebuild may still be running in one of them).
void clearLayout(QLayout& layout);

}  // namespace orvane
