#include "OrvaneFeatures/DesignSystem/Views/FilePanel.hpp"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvanePresentation/ByteCountText.hpp"

namespace orvane {
namespace {

// The folder of the file last chosen; empty until one is. Touched on the
// application's thread only.
QString& lastFolder() {
  static QString folder;
  return folder;
}

// The columns of the file list as the file system model has them: size,
// kind and modification date, which it writes in the system's locale and in
// English kinds ("Folder") that Qt's translations leave out.
class ChineseFileColumns final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr || index.column() == 0) {
      return QIdentityProxyModel::data(index, role);
    }
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    switch (index.column()) {
      case 1:
        return info.isDir() ? QString() : qText(byteCountText(info.size()));
      case 2:
        if (info.isDir()) return QStringLiteral("文件夹");
        if (info.suffix().isEmpty()) return QStringLiteral("文件");
        return info.suffix() + QStringLiteral(" 文件");
      case 3: {
        static const QLocale chinese(QLocale::Chinese, QLocale::China);
        return chinese.toString(info.lastModified(), QLocale::ShortFormat);
      }
      default:
        return QIdentityProxyModel::data(index, role);
    }
  }
};

}  // namespace

FilePanel::FilePanel(QWidget* parent, const QString& title, AcceptMode mode)
    : QFileDialog(parent, title, startFolder()) {
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(mode);
  setLabelText(QFileDialog::LookIn, QStringLiteral("位置："));
  setLabelText(QFileDialog::FileName, QStringLiteral("文件名："));
  setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
  setLabelText(QFileDialog::Accept,
               mode == AcceptSave ? QStringLiteral("保存") : QStringLiteral("打开"));
  setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
  setProxyModel(new ChineseFileColumns(this));
  connect(this, &QFileDialog::fileSelected, this, [](const QString& file) {
    if (!file.isEmpty()) lastFolder() = QFileInfo(file).absolutePath();
  });
}

QString FilePanel::startFolder() {
  const QString& last = lastFolder();
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  return QDir::homePath();
}

}  // namespace orvane

#include "moc_FilePanel.cpp"
