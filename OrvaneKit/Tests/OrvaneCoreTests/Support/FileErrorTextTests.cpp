#include "OrvaneCore/Support/FileErrorText.hpp"

#include <gtest/gtest.h>

#include <cerrno>

using namespace orvane;

TEST(FileErrorText, TheErrorsFileOperationsMeetReadInChinese) {
  struct Case {
    int error;
    const char* text;
  };
  const Case cases[] = {
      {ENOENT, "文件或文件夹不存在"},
      {EACCES, "没有访问权限"},
      {EPERM, "操作不被允许"},
      {EEXIST, "文件已存在"},
      {ENOTDIR, "路径中有一项不是文件夹"},
      {EISDIR, "这是一个文件夹"},
      {EINVAL, "不是普通文件"},  // what the bounded readers say of a FIFO or a folder
      {EFBIG, "文件过大"},
      {EOVERFLOW, "文件过大"},
      {ENOSPC, "磁盘空间不足"},
      {EDQUOT, "超出了磁盘配额"},
      {EROFS, "文件系统只读"},
      {EIO, "读写磁盘时出错"},
      {ELOOP, "是符号链接，不会跟随它"},
      {ENAMETOOLONG, "文件名过长"},
      {EMFILE, "打开的文件过多"},
      {ENFILE, "打开的文件过多"},
      {ENOMEM, "内存不足"},
      {EBUSY, "文件正被占用"},
      {ETXTBSY, "文件正被占用"},
      {EXDEV, "不能跨文件系统移动"},
      {ENOTEMPTY, "文件夹不是空的"},
      {EAGAIN, "暂时无法完成，请稍后再试"},
      {EINTR, "操作被中断"},
      {ENXIO, "设备不存在"},
      {ESTALE, "文件已失效，请重新打开"},
      // Anything else is named by its number, never by the C library's words.
      {EHOSTDOWN, "系统错误（错误码 112）"},
      {0, "系统错误（错误码 0）"},
      {-1, "系统错误（错误码 -1）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(fileErrorText(c.error), c.text);
  }
}
