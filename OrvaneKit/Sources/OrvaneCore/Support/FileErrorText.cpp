#include "OrvaneCore/Support/FileErrorText.hpp"

#include <cerrno>

namespace orvane {

std::string fileErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "文件或文件夹不存在";
    case EACCES:
      return "没有访问权限";
    case EPERM:
      return "操作不被允许";
    case EEXIST:
      return "文件已存在";
    case ENOTDIR:
      return "路径中有一项不是文件夹";
    case EISDIR:
      return "这是一个文件夹";
    // The readers of outside files refuse anything but a regular file with
    // EINVAL.
    case EINVAL:
      return "不是普通文件";
    case EFBIG:
    case EOVERFLOW:
      return "文件过大";
    case ENOSPC:
      return "磁盘空间不足";
    case EDQUOT:
      return "超出了磁盘配额";
    case EROFS:
      return "文件系统只读";
    case EIO:
      return "读写磁盘时出错";
    // What an open that does not follow links says of a link.
    case ELOOP:
      return "是符号链接，不会跟随它";
    case ENAMETOOLONG:
      return "文件名过长";
    case EMFILE:
    case ENFILE:
      return "打开的文件过多";
    case ENOMEM:
      return "内存不足";
    case EBUSY:
    case ETXTBSY:
      return "文件正被占用";
    case EXDEV:
      return "不能跨文件系统移动";
    case ENOTEMPTY:
      return "文件夹不是空的";
    case EAGAIN:
      return "暂时无法完成，请稍后再试";
    case EINTR:
      return "操作被中断";
    case ENXIO:
    case ENODEV:
      return "设备不存在";
    case ESTALE:
      return "文件已失效，请重新打开";
    default:
      return "系统错误（错误码 " + std::to_string(error) + "）";
  }
}

}  // namespace orvane
