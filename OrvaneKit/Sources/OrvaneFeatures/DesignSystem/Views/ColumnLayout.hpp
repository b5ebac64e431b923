#pragma once

#include <QMargins>

class QVBoxLayout;
class QWidget;

namespace orvane {

// Sets on `owner` a vertical layout whose items stand `spacing` apart, inset
// by `margins` (none unless given), and returns it.
QVBoxLayout* columnLayout(QWidget* owner, int spacing, QMargins margins = {});

}  // namespace orvane
