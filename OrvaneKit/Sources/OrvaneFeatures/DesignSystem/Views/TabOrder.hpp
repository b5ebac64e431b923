#pragma once

class QWidget;

namespace orvane {

// Puts the stops of Tab within `area` in the order its layouts show them
// (each box from its start, a grid row by row), one after the other where
// `area` stands in its window's chain. Qt adds a widget to that chain when
// it joins the window: a control a page makes once its content arrives
// would otherwise come after everything else, wherever it shows.
//
// A control that takes Tab is one stop, with what it holds; widgets placed
// outside any layout come after the laid-out ones of their parent.
void orderTabStopsAsLaidOut(QWidget& area);

// Keeps the stops of Tab within `area` as orderTabStopsAsLaidOut puts them
// from now on: again each time `area` is shown or its layout changes (a
// control made or shown anywhere within it changes it), once the events at
// hand are handled, so that one ordering serves all they bring.
void keepTabStopsAsLaidOut(QWidget& area);

}  // namespace orvane
