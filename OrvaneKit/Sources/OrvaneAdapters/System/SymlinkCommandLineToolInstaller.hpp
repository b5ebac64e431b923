#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Automation/CommandLineToolInstallerPort.hpp"

namespace orvane {

// Puts the tool that ships beside the application on the user's search path
// as a symbolic link "orvane" in the install directory, reports what stands
// at the link locations, and removes the link again. A standalone "orvane",
// or a link to anything but a copy of this application's tool, is reported
// and left alone.
//
// Where the install directory is not writable by the user, the change runs
// through pkexec as a fixed program with an argument vector (never shell
// text), which shows the system's password prompt. The link goes to
// /usr/local/bin only when the tool it points to cannot be replaced by this
// user (defaultInstallDirectory); otherwise to ~/.local/bin without
// privilege, so that no other user runs a binary this user can replace.
//
// The installer keeps no state: every operation looks at the file system
// afresh. Errors are AutomationSetupError.
class SymlinkCommandLineToolInstaller final : public CommandLineToolInstallerPort {
 public:
  static constexpr std::string_view kLinkName = "orvane";
  static constexpr std::string_view kSystemDirectory = "/usr/local/bin";

  // What a privileged run ended with.
  struct PrivilegedOutcome {
    int exitStatus = 0;       // the program's, or pkexec's own 126/127
    std::string errorOutput;  // its standard error, decoded as UTF-8
  };
  // Runs `argv` (argv[0] an absolute program path) with administrator
  // rights and waits for it. Throws AutomationSetupError::io when it cannot
  // be started, CancellationError when the task's stop token is requested
  // (the child is terminated).
  using PrivilegedRunner = std::function<PrivilegedOutcome(const std::vector<std::string>& argv)>;
  // Whether this user may create entries in a directory: the first existing
  // one of it and its parents is writable (isWritableByUser).
  using WritableTest = std::function<bool(const std::filesystem::path& directory)>;

  // `searchDirectories` becomes `installDirectory` followed by the given
  // ones that differ from it once normalised. Without `runner` privileged
  // work goes through pkexecRunner(); without `writable`, isWritableByUser
  // decides. Touches nothing on disk.
  SymlinkCommandLineToolInstaller(std::optional<std::string> bundledTool,
                                  std::filesystem::path installDirectory,
                                  std::vector<std::filesystem::path> searchDirectories,
                                  bool allowsAuthorization, PrivilegedRunner runner = {},
                                  WritableTest writable = {});

  // "/usr/local/bin", then "<home>/.local/bin".
  static std::vector<std::filesystem::path> defaultSearchDirectories(
      const std::filesystem::path& home);
  // "/usr/local/bin" when `bundledTool` is protected from the user (below),
  // otherwise "<home>/.local/bin".
  static std::filesystem::path defaultInstallDirectory(
      const std::optional<std::string>& bundledTool, const std::filesystem::path& home);
  // True when the file, with links resolved, and every directory above it
  // are owned by root and writable by neither group nor others: nobody but
  // root can replace what the link would run.
  static bool isProtectedFromUser(const std::filesystem::path& tool);
  // The runner that starts `pkexec` (an absolute path) with the argument
  // vector, standard output on /dev/null and standard error captured.
  static PrivilegedRunner pkexecRunner(std::filesystem::path pkexec = "/usr/bin/pkexec");
  // Walks from `directory` up to the first path that exists and answers
  // whether the user may write there; false when nothing up to the root exists.
  static bool isWritableByUser(const std::filesystem::path& directory);
  // Whether a link target is the tool of some copy of this application
  // ("…/orvane-ruzezuv/orvane", the install layout's tool).
  static bool isCopyOfThisApplicationsTool(const std::filesystem::path& target);
  // Whether a link target is a tool inside some application's private
  // directory ("…/lib/<application>/<tool>" or "…/libexec/<application>/<tool>").
  static bool isInsideApplication(const std::filesystem::path& target);

  std::optional<std::string> bundledTool() const override { return bundledTool_; }
  // The install directory, without a trailing "/".
  std::optional<std::string> linkDirectory() const override;
  // The first of the search directories whose "orvane" is there, classified.
  CommandLineToolStatus status() override;
  // Links "orvane" in the install directory to the bundled tool; nothing
  // happens when it already does. Throws noCommandLineTool,
  // standaloneToolInstalled, foreignTool, io, authorizationCancelled.
  void install() override;
  // Removes the install directory's link to this application's tool (or to a
  // copy of it); nothing happens when none is there. Other search
  // directories are not touched.
  void uninstall() override;

  // What stands at `link`: not there, a link to the bundled tool, a
  // standalone tool, or a link to something else (with its resolved target).
  CommandLineToolStatus classify(const std::filesystem::path& link) const;

  const std::filesystem::path& installDirectory() const { return installDirectory_; }
  const std::vector<std::filesystem::path>& searchDirectories() const { return searchDirectories_; }
  bool allowsAuthorization() const { return allowsAuthorization_; }

 private:
  std::filesystem::path linkPath() const { return installDirectory_ / kLinkName; }
  void runWithAuthorization(const std::vector<std::string>& argv) const;
  // Refuses to touch what stands at the link when it is not this
  // application's tool: a standalone tool, or a link to anything else.
  static void refuseForeign(const CommandLineToolStatus& found);

  std::optional<std::string> bundledTool_;
  std::filesystem::path installDirectory_;
  std::vector<std::filesystem::path> searchDirectories_;
  bool allowsAuthorization_ = false;
  PrivilegedRunner runner_;
  WritableTest writable_;
};

}  // namespace orvane
