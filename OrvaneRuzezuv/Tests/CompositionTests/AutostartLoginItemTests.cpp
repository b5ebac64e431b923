/*
 * Checks how AutostartLoginItem builds, writes, reads and removes a login autostart desktop entry
 * for an executable path. readExec parses an Exec value on its own, so each generated entry is
 * compared with an exact expected string and also parsed back to the path plus --background. The
 * other tests use an isolated user home. They cover the autostart folder, the file name and mode,
 * repeated enabling and disabling, entries the desktop marks as off, and the Storage error raised
 * when the folder cannot be made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Composition/AutostartLoginItem.hpp"
#include "CompositionTests/CompositionTestSupport.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneTestSupport/FileContents.hpp"

namespace orvane {
namespace {

using testing::composition::IsolatedUser;
namespace fs = std::filesystem;

// The arguments a desktop reads from an Exec value by freedesktop.org's
// Desktop Entry rules: first the escapes of a string value, then quoting,
// the escapes inside quotes and the doubled "%". Written from those rules,
// apart from the code under test.
std::vector<std::string> readExec(const std::string& value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      unescaped += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's':
        unescaped += ' ';
        break;
      case 'n':
        unescaped += '\n';
        break;
      case 't':
        unescaped += '\t';
        break;
      case 'r':
        unescaped += '\r';
        break;
      case '\\':
        unescaped += '\\';
        break;
      default:
        throw std::runtime_error("unknown string escape");
    }
  }
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  // Second pass: splits on spaces into arguments. inArgument records that an argument has begun,
  // so a quoted "" still gives an empty argument, while repeated spaces give none.
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (c == '"') {
      inArgument = true;
      for (++i; i < unescaped.size() && unescaped[i] != '"'; ++i) {
        if (unescaped[i] == '\\') {
          const char escaped = unescaped.at(++i);
          if (std::string_view("\"`$\\").find(escaped) == std::string_view::npos)
            throw std::runtime_error("invalid escape inside quotes");
          current += escaped;
        } else if (unescaped[i] == '%') {
          if (unescaped.at(++i) != '%') throw std::runtime_error("field code inside an argument");
          current += '%';
        } else {
          current += unescaped[i];
        }
      }
      if (i == unescaped.size()) throw std::runtime_error("unterminated quote");
    } else if (c == ' ') {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
    } else if (c == '%') {
      // An unquoted percent must be doubled too: /opt/100%%/x reads back as /opt/100%/x.
      if (unescaped.at(++i) != '%') throw std::runtime_error("field code");
      current += '%';
      inArgument = true;
    } else {
      // Reserved characters are refused outside quotes. This is why the expected values quote
      // paths that contain backticks, semicolons or parentheses.
      if (std::string_view("\t\n'\\><~|&;$*?#()`").find(c) != std::string_view::npos)
        throw std::runtime_error("reserved character outside quotes");
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(current);
  return arguments;
}

// Returns the value of the first Exec key that begins a line after the first line. The 6 skips the
// leading newline and "Exec=". With no later newline, end is npos and substr takes the rest.
// Returns empty when no such line exists.
std::string execLine(const std::string& entry) {
  const auto start = entry.find("\nExec=");
  if (start == std::string::npos) return {};
  const auto end = entry.find('\n', start + 1);
  return entry.substr(start + 6, end - start - 6);
}

TEST(AutostartLoginItemTest, TheExecLineNamesTheExecutableExactlyWhateverItsCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // path, Exec value
      {"/usr/lib/orvane-ruzezuv/OrvaneRuzezuv",
       "/usr/lib/orvane-ruzezuv/OrvaneRuzezuv --background"},
      {"/home/me/My Apps/OrvaneRuzezuv", "\"/home/me/My Apps/OrvaneRuzezuv\" --background"},
      {"/opt/a\"b/$HOME/c\\d/100%/OrvaneRuzezuv",
       R"("/opt/a\\"b/\\$HOME/c\\\\d/100%%/OrvaneRuzezuv" --background)"},
      {"/opt/100%/OrvaneRuzezuv", "/opt/100%%/OrvaneRuzezuv --background"},
      {"/opt/`x`;(y)/OrvaneRuzezuv", R"("/opt/\\`x\\`;(y)/OrvaneRuzezuv" --background)"},
      {"/opt/line\nbreak/OrvaneRuzezuv", R"("/opt/line\nbreak/OrvaneRuzezuv" --background)"},
      {"/opt/键盘 工具/OrvaneRuzezuv", "\"/opt/键盘 工具/OrvaneRuzezuv\" --background"},
  };
  for (const auto& [path, exec] : cases) {
    const std::string entry = AutostartLoginItem::desktopEntry(path);
    EXPECT_EQ(execLine(entry), exec) << path;
    EXPECT_EQ(readExec(execLine(entry)), (std::vector<std::string>{path, "--background"})) << path;
  }
  // What an entry cannot carry is refused before anything is written.
  EXPECT_THROW(AutostartLoginItem::execArgument("/opt/a\x01/OrvaneRuzezuv"), std::invalid_argument);
  // A control byte and a byte that is not valid UTF-8 both make execArgument throw
  // invalid_argument.
  EXPECT_THROW(AutostartLoginItem::execArgument("/opt/\xff/OrvaneRuzezuv"), std::invalid_argument);
}

TEST(AutostartLoginItemTest, EnablesDisablesAndReadsTheEntry) {
  IsolatedUser user;
  const fs::path directory = AutostartLoginItem::autostartDirectory(user.plain());
  // The folder is autostart under the isolated user's config location.
  EXPECT_EQ(directory, user / "config" / "autostart");
  const AutostartLoginItem item(directory, "/opt/my apps/OrvaneRuzezuv");
  EXPECT_EQ(item.file(), directory / "com.orvane.OrvaneRuzezuv.desktop");

  EXPECT_FALSE(item.isEnabled());
  item.setEnabled(false);  // nothing there: no error
  item.setEnabled(true);   // the folder is made
  EXPECT_TRUE(item.isEnabled());
  EXPECT_EQ(testing::readFile(item.file()), AutostartLoginItem::desktopEntry(item.executable()));
  EXPECT_EQ(testing::fileMode(item.file()), 0644u);
  item.setEnabled(true);
  EXPECT_TRUE(item.isEnabled());
  item.setEnabled(false);
  EXPECT_FALSE(item.isEnabled());
  // Disabling deletes the file rather than marking the entry hidden.
  EXPECT_FALSE(fs::exists(item.file()));
}

TEST(AutostartLoginItemTest, AnEntrySwitchedOffByTheDesktopCountsAsOff) {
  IsolatedUser user;
  const AutostartLoginItem item(user / "config" / "autostart", "/usr/bin/OrvaneRuzezuv");
  fs::create_directories(item.file().parent_path());
  // The entry counts as off only when its [Desktop Entry] group sets Hidden to true or the
  // Autostart-enabled key to false. Spaces around the equals sign and CRLF line ends are accepted.
  // The same key in another group, such as a Desktop Action, is ignored.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"[Desktop Entry]\nExec=x\n", true},
      {"[Desktop Entry]\nExec=x\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\r\nX-GNOME-Autostart-enabled=false\r\n", false},
      {"[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", true},
  };
  for (const auto& [text, enabled] : cases) {
    testing::writeFile(item.file(), text);
    EXPECT_EQ(item.isEnabled(), enabled) << text;
  }
  // Something that is no file is no entry.
  fs::remove(item.file());
  // The file is removed first because create_directory does not replace an existing file.
  fs::create_directory(item.file());
  EXPECT_FALSE(item.isEnabled());
}

TEST(AutostartLoginItemTest, AFolderThatCannotBeMadeFailsWithTheReason) {
  IsolatedUser user;
  // A plain file where the folder should be makes creating the folder fail.
  testing::writeFile(user / "config" / "autostart", "a file where the folder goes");
  const AutostartLoginItem item(user / "config" / "autostart", "/usr/bin/OrvaneRuzezuv");
  try {
    item.setEnabled(true);
    FAIL() << "no error";
  } catch (const OrvaneError& error) {
    // The error must be OrvaneError's Storage case, and its text must start with the fixed prefix
    // followed by the folder path.
    const auto* storage = error.as<OrvaneError::Storage>();
    ASSERT_NE(storage, nullptr) << error.what();
    EXPECT_TRUE(storage->text.starts_with("无法写入 " + (user / "config" / "autostart").string()))
        << storage->text;
  }
  const AutostartLoginItem odd(user / "config" / "other", "/usr/bin/a\x01");
  // The path with a control byte is refused before anything is written, so user/config/other must
  // still be absent afterwards.
  EXPECT_THROW(odd.setEnabled(true), OrvaneError);
  EXPECT_FALSE(fs::exists(user / "config" / "other"));
}

}  // namespace
}  // namespace orvane
