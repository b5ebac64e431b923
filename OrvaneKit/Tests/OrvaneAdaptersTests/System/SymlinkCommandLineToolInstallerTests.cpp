/*
 * Tests SymlinkCommandLineToolInstaller against a throwaway directory tree. World builds the
 * bundled tool, an install directory and a second search directory under kAwkwardName. It gives
 * the installer a privileged runner that records each argument vector and returns `answer`, plus a
 * writability check with a fixed reply. Most tests read status() before and after install() and
 * uninstall(), so they check both what lands on disk and what the installer reports. Privileged
 * changes are checked only through the recorded argument vectors. The pkexecRunner tests instead
 * run a small shell script named pkexec.
 */
#include "OrvaneAdapters/System/SymlinkCommandLineToolInstaller.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Support/ShellQuoted.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"
#include "System/SystemTestSupport.hpp"

namespace orvane {
namespace {

using testing::TemporaryDirectory;
using testing::thrownError;
using Installer = SymlinkCommandLineToolInstaller;
using Status = CommandLineToolStatus;

// Creates the parent directories first, so a tool can be placed at any depth. Mode 0755 on a file
// the test user owns gives an executable that isProtectedFromUser reports as not protected (see
// the second test).
void makeExecutable(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  testing::writeFile(file, "#!/bin/sh\n");
  std::filesystem::permissions(file, std::filesystem::perms(0755));
}

// A temporary world: the application's tool, an install directory and a
// second search directory, all under a name a shell would split and expand.
// Privileged runs are recorded and answered with `answer`.
struct World {
  // Members are initialized in declaration order before this body runs, so tool, bin and local are
  // already set here. The body only makes them exist on disk.
  World() {
    makeExecutable(tool);
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(local);
  }

  // The runner lambda captures `this` and reads `answer` at each call. The World must therefore
  // outlive the installer and stay where it is. `writable` is captured by value, so every
  // writability check of this installer gets the same reply.
  Installer installer(std::optional<std::string> bundled, bool writable = true,
                      bool allowsAuthorization = true) {
    return Installer(
        std::move(bundled), bin, {local}, allowsAuthorization,
        [this](const std::vector<std::string>& argv) {
          runs.push_back(argv);
          return answer;
        },
        [writable](const std::filesystem::path&) { return writable; });
  }
  // The usual setup: the World's own tool is the bundled tool, the install directory is writable
  // and authorization is allowed.
  Installer installer() { return installer(tool.string()); }

  // Declared first because the initializers below build on its path.
  TemporaryDirectory temporary;
  std::filesystem::path root = temporary / testing::kAwkwardName;
  // The `lib/orvane-ruzezuv/orvane` tail is the shape that isCopyOfThisApplicationsTool accepts
  // (see the ApplicationToolTargets cases).
  std::filesystem::path tool = root / "app" / "lib" / "orvane-ruzezuv" / "orvane";
  std::filesystem::path bin = root / "bin";
  std::filesystem::path local = root / "home" / ".local" / "bin";
  std::vector<std::vector<std::string>> runs;
  // Exit status 0 with no error output, which install() takes as success.
  Installer::PrivilegedOutcome answer{0, ""};
};

// Trace: "/usr/local/bin" and "/usr/local/./bin" name the install directory again and are dropped.
// The repeated "/home/a/.local/bin" stays twice, so only copies of the install directory are
// removed. The install directory keeps its trailing slash in the list, while linkDirectory() gives
// it without one.
TEST(SymlinkCommandLineToolInstaller, SearchDirectoriesBeginWithTheInstallDirectoryOnce) {
  Installer installer(
      std::nullopt, "/usr/local/bin/",
      {"/usr/local/bin", "/home/a/.local/bin", "/usr/local/./bin", "/home/a/.local/bin"}, false);
  EXPECT_EQ(installer.searchDirectories(),
            (std::vector<std::filesystem::path>{"/usr/local/bin/", "/home/a/.local/bin",
                                                "/home/a/.local/bin"}));
  EXPECT_EQ(installer.linkDirectory(), "/usr/local/bin");
  EXPECT_EQ(Installer::defaultSearchDirectories("/home/a"),
            (std::vector<std::filesystem::path>{"/usr/local/bin", "/home/a/.local/bin"}));
}

// /bin/sh is expected to be root-owned and unwritable by the user. A user's file and a missing
// file both count as not protected. Only a protected tool sends the default install directory to
// /usr/local/bin; otherwise, or with no bundled tool, it goes to ~/.local/bin.
TEST(SymlinkCommandLineToolInstaller,
     LinkGoesToTheSystemDirectoryOnlyForAToolNobodyElseCanReplace) {
  TemporaryDirectory temporary;
  makeExecutable(temporary / "orvane");
  EXPECT_TRUE(Installer::isProtectedFromUser("/bin/sh"));
  EXPECT_FALSE(Installer::isProtectedFromUser(temporary / "orvane"));
  EXPECT_FALSE(Installer::isProtectedFromUser(temporary / "missing"));
  EXPECT_EQ(Installer::defaultInstallDirectory("/bin/sh", "/home/a"), "/usr/local/bin");
  EXPECT_EQ(Installer::defaultInstallDirectory((temporary / "orvane").string(), "/home/a"),
            "/home/a/.local/bin");
  EXPECT_EQ(Installer::defaultInstallDirectory(std::nullopt, "/home/a"), "/home/a/.local/bin");
}

// The expected values: any prefix before `lib/orvane-ruzezuv/orvane` still counts as this
// application's tool. A tool in a lib or libexec directory counts as inside an application.
// /usr/bin and a build tree count as neither.
TEST(SymlinkCommandLineToolInstaller, ApplicationToolTargets) {
  struct Case {
    const char* target;
    bool copyOfOurs;
    bool insideApplication;
  };
  const Case cases[] = {
      {"/usr/lib/orvane-ruzezuv/orvane", true, true},
      {"/opt/old/lib/orvane-ruzezuv/orvane", true, true},
      {"/usr/lib/other-app/orvane", false, true},
      {"/usr/libexec/other-app/orvane", false, true},
      {"/usr/bin/orvane", false, false},
      {"/home/a/src/orvane/build/orvane", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Installer::isCopyOfThisApplicationsTool(c.target), c.copyOfOurs) << c.target;
    EXPECT_EQ(Installer::isInsideApplication(c.target), c.insideApplication) << c.target;
  }
}

TEST(SymlinkCommandLineToolInstaller, InstallIntoAWritableDirectoryLinksTheToolVerbatim) {
  World world;
  auto installer = world.installer();
  EXPECT_EQ(installer.status(), Status::notInstalled());
  installer.install();
  const auto link = world.bin / "orvane";
  // The link holds the tool path exactly as given, absolute and unresolved, not a path relative to
  // bin.
  EXPECT_EQ(std::filesystem::read_symlink(link), world.tool);
  EXPECT_EQ(installer.status(), Status::linkedToBundledTool(link.string()));
  // A writable directory needs no privileged run.
  EXPECT_TRUE(world.runs.empty());
  installer.install();  // already linked: nothing changes, nobody is asked
  EXPECT_TRUE(world.runs.empty());
  installer.uninstall();
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(installer.status(), Status::notInstalled());
}

// Only bin is removed; its parent stays writable, and install() must recreate bin before linking.
TEST(SymlinkCommandLineToolInstaller, MissingInstallDirectoryUnderAWritableParentIsCreated) {
  World world;
  std::filesystem::remove(world.bin);
  world.installer().install();
  EXPECT_TRUE(std::filesystem::is_symlink(world.bin / "orvane"));
}

// A link in a later search directory is reported until bin holds one. After install() the bin link
// is reported instead, and uninstall() touches only the link in bin.
TEST(SymlinkCommandLineToolInstaller, LinkInAnotherSearchDirectoryIsReportedButLeftAlone) {
  World world;
  std::filesystem::create_symlink(world.tool, world.local / "orvane");
  auto installer = world.installer();
  EXPECT_EQ(installer.status(), Status::linkedToBundledTool((world.local / "orvane").string()));
  installer.install();
  EXPECT_EQ(installer.status(), Status::linkedToBundledTool((world.bin / "orvane").string()));
  installer.uninstall();
  EXPECT_TRUE(std::filesystem::is_symlink(world.local / "orvane"));
}

// Each case runs twice on fresh Worlds, once for install() and once for uninstall(), since either
// call changes the link. Errors are compared by caseName() alone, so the paths inside them can be
// left empty here. ErrorsNameThePathOfWhatStandsThere checks the path.
TEST(SymlinkCommandLineToolInstaller, WhatStandsAtTheLinkDecidesInstallAndUninstall) {
  struct Case {
    const char* name;
    bool bundled;
    // Sets up "orvane" in the install directory; returns the status expected.
    std::function<Status(World&)> arrange;
    std::optional<AutomationSetupError> installError;    // none: install replaces it
    std::optional<AutomationSetupError> uninstallError;  // none: uninstall removes it
  };
  auto link = [](World& w) { return w.bin / "orvane"; };
  const Case cases[] = {
      {"standalone executable", true,
       [&](World& w) {
         makeExecutable(link(w));
         return Status::standalone(link(w).string());
       },
       AutomationSetupError::standaloneToolInstalled(""),
       AutomationSetupError::standaloneToolInstalled("")},
      {"link to an executable installed otherwise", true,
       [&](World& w) {
         // The link target is outside any application, so the link counts as standalone, like a
         // plain file.
         makeExecutable(w.root / "opt" / "orvane");
         std::filesystem::create_symlink(w.root / "opt" / "orvane", link(w));
         return Status::standalone(link(w).string());
       },
       AutomationSetupError::standaloneToolInstalled(""),
       AutomationSetupError::standaloneToolInstalled("")},
      {"link to another application's tool", true,
       [&](World& w) {
         const auto other = w.root / "usr" / "lib" / "other-app" / "orvane";
         makeExecutable(other);
         std::filesystem::create_symlink(other, link(w));
         return Status::other(link(w).string(), other.string());
       },
       AutomationSetupError::foreignTool(""), AutomationSetupError::foreignTool("")},
      {"link to another copy of this application", true,
       [&](World& w) {
         // Another copy of this same application: install() replaces the link and uninstall()
         // removes it without error.
         const auto copy = w.root / "old" / "lib" / "orvane-ruzezuv" / "orvane";
         makeExecutable(copy);
         std::filesystem::create_symlink(copy, link(w));
         return Status::other(link(w).string(), copy.string());
       },
       std::nullopt, std::nullopt},
      {"dangling link to a deleted copy of this application", true,
       [&](World& w) {
         // The target does not exist, yet its path still has this application's shape, so it is
         // handled like a live copy.
         const auto gone = w.root / "gone" / "lib" / "orvane-ruzezuv" / "orvane";
         std::filesystem::create_symlink(gone, link(w));
         return Status::other(link(w).string(), gone.string());
       },
       std::nullopt, std::nullopt},
      {"dangling link elsewhere", true,
       [&](World& w) {
         // A missing target with no recognised shape counts as a foreign tool and is refused.
         std::filesystem::create_symlink(w.root / "nowhere" / "orvane", link(w));
         return Status::other(link(w).string(), (w.root / "nowhere" / "orvane").string());
       },
       AutomationSetupError::foreignTool(""), AutomationSetupError::foreignTool("")},
      {"relative link to the bundled tool", true,
       [&](World& w) {
         // The relative target resolves against bin: bin/../app/lib/orvane-ruzezuv/orvane is
         // world.tool, so the status reports the bundled tool.
         std::filesystem::create_symlink("../app/lib/orvane-ruzezuv/orvane", link(w));
         return Status::linkedToBundledTool(link(w).string());
       },
       std::nullopt, std::nullopt},
      {"no bundled tool, link into this application", false,
       [&](World& w) {
         // With no bundled tool, install() fails with noCommandLineTool. uninstall() still removes
         // a link into this application.
         std::filesystem::create_symlink(w.tool, link(w));
         return Status::other(link(w).string(), w.tool.string());
       },
       AutomationSetupError::noCommandLineTool(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      World world;
      auto installer = c.bundled ? world.installer() : world.installer(std::nullopt);
      const auto expected = c.arrange(world);
      EXPECT_EQ(installer.status(), expected);
      if (c.installError) {
        const auto error = thrownError<AutomationSetupError>([&] { installer.install(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->caseName(), c.installError->caseName());
        // A refused install must leave what stands at the link unchanged, so the status matches
        // the arranged one.
        EXPECT_EQ(installer.status(), expected) << "left alone";
      } else {
        installer.install();
        EXPECT_EQ(installer.status(), Status::linkedToBundledTool(link(world).string()));
      }
    }
    World world;
    auto installer = c.bundled ? world.installer() : world.installer(std::nullopt);
    const auto expected = c.arrange(world);
    if (c.uninstallError) {
      const auto error = thrownError<AutomationSetupError>([&] { installer.uninstall(); });
      ASSERT_TRUE(error);
      EXPECT_EQ(error->caseName(), c.uninstallError->caseName());
      EXPECT_EQ(installer.status(), expected) << "left alone";
    } else {
      installer.uninstall();
      EXPECT_EQ(installer.status(), Status::notInstalled());
    }
  }
}

TEST(SymlinkCommandLineToolInstaller, ErrorsNameThePathOfWhatStandsThere) {
  World world;
  makeExecutable(world.bin / "orvane");
  auto installer = world.installer();
  // The full error is compared, so the path of the executable found in bin must be carried in it.
  EXPECT_EQ(thrownError<AutomationSetupError>([&] { installer.install(); }),
            AutomationSetupError::standaloneToolInstalled((world.bin / "orvane").string()));
}

// With the directory unwritable and authorization disallowed, both install() and uninstall() fail
// with the same io error naming bin. The runner is never called.
TEST(SymlinkCommandLineToolInstaller, UnwritableDirectoryWithoutAuthorizationFailsAtOnce) {
  World world;
  auto installer = world.installer(world.tool.string(), false, false);
  const auto expected = AutomationSetupError::io("没有写入 " + world.bin.string() + " 的权限");
  EXPECT_EQ(thrownError<AutomationSetupError>([&] { installer.install(); }), expected);
  std::filesystem::create_symlink(world.tool, world.bin / "orvane");
  EXPECT_EQ(thrownError<AutomationSetupError>([&] { installer.uninstall(); }), expected);
  EXPECT_TRUE(world.runs.empty());
}

// Authorization is allowed, but world.tool is a user-owned file. The installer still refuses, with
// the same io error as in the test above, and never calls the runner.
TEST(SymlinkCommandLineToolInstaller, PrivilegedLinkIsRefusedForAToolTheUserCanReplace) {
  World world;
  auto installer = world.installer(world.tool.string(), false, true);
  EXPECT_EQ(thrownError<AutomationSetupError>([&] { installer.install(); }),
            AutomationSetupError::io("没有写入 " + world.bin.string() + " 的权限"));
  EXPECT_TRUE(world.runs.empty());
}

// With bin missing, install() runs mkdir -p and then ln -sfT. Each command is a fixed absolute
// program with "--" before the paths, and each path is one argument even with the awkward name.
// The runner only records, so the test creates bin and the link itself before checking that
// uninstall() runs rm -f.
TEST(SymlinkCommandLineToolInstaller, PrivilegedChangesRunFixedProgramsWithPathsAsWords) {
  World world;
  std::filesystem::remove(world.bin);
  const std::string tool = "/bin/sh";  // owned by root and writable by nobody else
  auto installer = world.installer(tool, false, true);
  installer.install();
  const auto link = (world.bin / "orvane").string();
  EXPECT_EQ(world.runs,
            (std::vector<std::vector<std::string>>{{"/bin/mkdir", "-p", "--", world.bin.string()},
                                                   {"/bin/ln", "-sfT", "--", tool, link}}));
  world.runs.clear();
  std::filesystem::create_directories(world.bin);
  std::filesystem::create_symlink(tool, link);
  installer.uninstall();
  EXPECT_EQ(world.runs, (std::vector<std::vector<std::string>>{{"/bin/rm", "-f", "--", link}}));
}

// Exit 0 counts as success and its error output is ignored. 126 means authorization was cancelled.
// Any other non-zero status becomes an io error with the error output trimmed of surrounding
// blanks, tabs, CR and LF, e.g. "  Not authorized\n" becomes "Not authorized".
TEST(SymlinkCommandLineToolInstaller, PrivilegedRunOutcomes) {
  struct Case {
    Installer::PrivilegedOutcome outcome;
    std::optional<AutomationSetupError> error;
  };
  const Case cases[] = {
      {{0, "ignored"}, std::nullopt},
      {{126, ""}, AutomationSetupError::authorizationCancelled()},
      {{127, "  Not authorized\n"}, AutomationSetupError::io("Not authorized")},
      {{1, "\tln: failed to create symbolic link\r\n"},
       AutomationSetupError::io("ln: failed to create symbolic link")},
  };
  for (const auto& c : cases) {
    World world;
    world.answer = c.outcome;
    auto installer = world.installer("/bin/sh", false, true);
    if (c.error) {
      EXPECT_EQ(thrownError<AutomationSetupError>([&] { installer.install(); }), *c.error);
    } else {
      // The recording runner creates nothing, so install() must not look for the link afterwards.
      installer.install();  // the outcome is not checked on disk
    }
  }
}

// The script writes each argument it receives on its own line, prints " refused " to standard
// error and exits 3. The runner returns the exit status and the raw error output untrimmed. The
// literal "$(touch pwned)" arriving as written, with no pwned file in either place, shows the
// arguments never pass through a shell.
TEST(SymlinkCommandLineToolInstaller, PkexecRunnerPassesTheArgumentVectorUntouched) {
  TemporaryDirectory temporary;
  const auto directory = temporary / testing::kAwkwardName;
  std::filesystem::create_directories(directory);
  const auto arguments = directory / "arguments";
  const auto pkexec = directory / "pkexec";
  // The script text is itself a shell program, and the arguments path holds the awkward name, so
  // it must be quoted.
  testing::writeFile(pkexec, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                 shellQuoted(arguments.string()) +
                                 "\necho ' refused ' >&2\nexit 3\n");
  std::filesystem::permissions(pkexec, std::filesystem::perms(0755));
  const std::string awkward = (directory / "orvane").string();
  const auto outcome =
      Installer::pkexecRunner(pkexec)({"/bin/ln", "-sfT", "--", awkward, "$(touch pwned)"});
  EXPECT_EQ(outcome.exitStatus, 3);
  EXPECT_EQ(outcome.errorOutput, " refused \n");
  EXPECT_EQ(testing::readFile(arguments), "/bin/ln\n-sfT\n--\n" + awkward + "\n$(touch pwned)\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(directory / "pwned"));
}

// A pkexec that does not exist raises an Io error. A pkexec that sleeps 30 seconds is run with a
// stop already requested, and the call must end with CancellationError instead of waiting.
TEST(SymlinkCommandLineToolInstaller, PkexecRunnerFailures) {
  const auto missing = thrownError<AutomationSetupError>(
      [] { Installer::pkexecRunner("/nonexistent/pkexec")({"/bin/true"}); });
  EXPECT_TRUE(missing && missing->is<AutomationSetupError::Io>());
  TemporaryDirectory temporary;
  const auto pkexec = temporary / "pkexec";
  testing::writeFile(pkexec, "#!/bin/sh\nexec sleep 30\n");
  std::filesystem::permissions(pkexec, std::filesystem::perms(0755));
  std::stop_source stop;
  stop.request_stop();
  TaskContext context;
  context.stopToken = stop.get_token();
  TaskContext::Scope scope(context);
  EXPECT_THROW(Installer::pkexecRunner(pkexec)({"/bin/true"}), CancellationError);
}

}  // namespace
}  // namespace orvane
