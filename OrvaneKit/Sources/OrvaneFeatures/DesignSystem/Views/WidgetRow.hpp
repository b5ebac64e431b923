#pragma once

#include <initializer_list>

class QWidget;

namespace orvane {

// A widget that lines `children` up from the left, `spacing` apart and
// centred vertically, the rest of its width left empty.
QWidget* widgetRow(int spacing, std::initializer_list<QWidget*> children);

}  // namespace orvane
