#pragma once

#include <QFileDialog>
#include <QString>

namespace orvane {

// A file panel of the program: Qt's own dialog rather than the desktop's
// (whose language follows the system's locale, not the program's), in
// Chinese throughout: its labels and buttons, and its list's types, sizes
// and dates. It opens in the folder where a file was last chosen in any of
// the program's panels during this session, else in the home folder; never
// in the working directory the program happened to be started from.
//
// Opened with open(), like every dialog of the program.
class FilePanel : public QFileDialog {
  Q_OBJECT

 public:
  FilePanel(QWidget* parent, const QString& title, AcceptMode mode);

  // Where the next panel opens.
  static QString startFolder();
};

}  // namespace orvane
