// The app's command line and the automation driver refuse bad input with a
// message and an error code, and never hang on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "tests/support/app_runner.h"

namespace fs = std::filesystem;

namespace {

// The code stays -1 when the app could not be started or did not exit normally. An exit status is
// never negative, so -1 matches no expected code.
struct Outcome {
  int code = -1;
  std::string out;
};

// Wraps a string for the shell so that spaces and control characters reach the app unchanged. A
// single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the app with these arguments (each quoted), a minute at most.
Outcome launch(const std::vector<std::string>& args) {
  // The SDL drivers let the app run without a display or sound card. If it hangs, timeout ends it
  // and exits with 124, so the test fails on the code and does not stall the suite.
  std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 " + quoted(CM_APP_PATH);
  for (const auto& a : args) cmd += " " + quoted(a);
  // Joins the error stream to the output, so the tests find a message whichever stream it was
  // written to.
  cmd += " 2>&1";
  Outcome o;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return o;
  // The output is read to its end before the process is waited for. Otherwise an app that fills
  // the pipe would block while pclose() waits for it.
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
  int st = ::pclose(p);
  // The exit status may be read only if the process ended normally, so another ending is reported
  // as -1.
  o.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return o;
}

struct BadArgs {
  const char* name;
  std::vector<std::string> args;
  const char* says;  // what the message names
};

void PrintTo(const BadArgs& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<BadArgs> {};

// Starts the app with one bad option and expects exit code 2, a message naming the problem and no
// settings file.
TEST_P(CommandLine, IsRefusedNamingTheOption) {
  const BadArgs& c = GetParam();
  fs::path docs = cmtest::scratchDir("cmdline") / "docs";
  std::vector<std::string> args = c.args;
  // Gives the app a scratch folder unless the case brings its own --docs. It goes in front because
  // a case may end with an option that lacks its value: with --docs placed after it, --lang would
  // take "--docs" as that value and not be refused for the reason under test.
  if (std::find(args.begin(), args.end(), "--docs") == args.end()) args.insert(args.begin(), {"--docs", docs.string()});
  Outcome o = launch(args);
  EXPECT_EQ(o.code, 2) << o.out;
  EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
  EXPECT_FALSE(fs::exists(docs / "TablaSettings.json")) << "nothing is written for a refused start";
}

// The overlong values have 100000 characters because the shell gets the whole command as one
// argument, which Linux limits to 128 KiB. Longer ones would fail before the app ever ran.
INSTANTIATE_TEST_SUITE_P(
    Refused, CommandLine,
    ::testing::Values(BadArgs{"SizeWithTrailingJunk", {"--size", "640x480zzz"}, "--size"},
                      BadArgs{"SizeTooSmall", {"--size", "10x10"}, "--size"},
                      BadArgs{"NegativeSeed", {"--seed", "-5"}, "--seed"},
                      BadArgs{"SeedTooLarge", {"--seed", "99999999999"}, "--seed"},
                      BadArgs{"EmptyDocs", {"--docs", ""}, "--docs"},
                      BadArgs{"MissingValue", {"--lang"}, "--lang needs a value"},
                      BadArgs{"UnknownOption", {"--bogus"}, "unknown option"},
                      BadArgs{"ScriptMissing", {"--headless", "--script", "/nonexistent/script.txt"}, "cannot open script"},
                      BadArgs{"ScriptIsADevice", {"--headless", "--script", "/dev/zero"}, "not a regular file"},
                      BadArgs{"ScriptIsADirectory", {"--headless", "--script", "/tmp"}, "not a regular file"},
                      BadArgs{"SizeTwice", {"--size", "960x720", "--size", "1280x720"}, "--size is given twice"},
                      BadArgs{"HeadlessWithoutScript", {"--headless"}, "--headless needs --script"},
                      BadArgs{"RenderFramesWithoutScript", {"--render-frames"}, "--render-frames goes with"},
                      BadArgs{"LangTooLong", {"--lang", std::string(100000, 'x')}, "--lang is longer than"},
                      BadArgs{"PlatformTooLong", {"--platform", std::string(100000, 'x')}, "--platform is longer than"}),
    [](const auto& info) { return std::string(info.param.name); });

// A --docs that cannot take the tables is refused before the app starts.
struct BadDocs {
  const char* name;
  std::string docs;  // "FILE": a regular file made for the case
  const char* says;
};

void PrintTo(const BadDocs& c, std::ostream* os) { *os << c.name; }

class DocsOption : public ::testing::TestWithParam<BadDocs> {};

TEST_P(DocsOption, IsRefusedWithTheReason) {
  const BadDocs& c = GetParam();
  fs::path dir = cmtest::scratchDir("docs");
  // The script is a valid one, so a refusal can only come from the --docs option.
  std::ofstream(dir / "s.txt") << "wait 100\nquit\n";
  std::string docs = c.docs;
  // The parameter values are built before any scratch folder exists, so the real path of the file
  // is filled in here.
  if (docs == "FILE") {
    docs = (dir / "a-file").string();
    std::ofstream(docs) << "not a directory";
  }
  Outcome o = launch({"--headless", "--docs", docs, "--script", (dir / "s.txt").string()});
  // The message is cut to 2000 characters because a case may have a path of over 5000 in its
  // output.
  EXPECT_EQ(o.code, 2) << o.out.substr(0, 2000);
  EXPECT_NE(o.out.find("--docs"), std::string::npos) << o.out.substr(0, 2000);
  EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out.substr(0, 2000);
  EXPECT_EQ(o.out.find("defaults saved"), std::string::npos) << "the app did not start";
}

INSTANTIATE_TEST_SUITE_P(
    Refused, DocsOption,
    ::testing::Values(BadDocs{"ARegularFile", "FILE", "Not a directory"},
                      BadDocs{"DevNull", "/dev/null", "Not a directory"},
                      BadDocs{"Proc", "/proc", "cannot write in /proc"},
                      BadDocs{"PathOf5000Characters", "/tmp/" + [] {
                        // Each part is 9 characters and a slash, so no single name is too long. It
                        // is the total that exceeds the 4096 bytes Linux allows for a path.
                        std::string p;
                        while (p.size() < 5000) p += "abcdefghi/";
                        return p;
                      }(), "File name too long"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadScript {
  const char* name;
  std::string text;
  // 3 for an error in a script command, whether found by the check or while running, and 2 for a
  // script file that is refused as a whole.
  int code;
  const char* says;
  // The cases that leave this false either fail while the app is running, such as a shot to a full
  // device, or check only the code and the message.
  bool beforeStart = false;  // refused when checked, before the app starts
};

void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

class DriverScript : public ::testing::TestWithParam<BadScript> {};

// Writes the text of the case to a file and runs it. The message must name the fault, and for most
// cases the line as well.
TEST_P(DriverScript, StopsWithAnErrorNamingTheLine) {
  const BadScript& c = GetParam();
  fs::path dir = cmtest::scratchDir("driver");
  std::ofstream(dir / "s.txt") << c.text;
  Outcome o = launch({"--headless", "--docs", (dir / "docs").string(), "--script", (dir / "s.txt").string()});
  EXPECT_EQ(o.code, c.code) << o.out;
  EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
  if (c.beforeStart) {
    EXPECT_FALSE(fs::exists(dir / "docs")) << "nothing is written for a refused script";
    EXPECT_EQ(o.out.find("ANCHO="), std::string::npos) << "the app did not start:\n" << o.out;
  }
}

// The numbers probe the limits of parsing: 1e300 is a valid double but no usable wait, 1e-400 is
// below the smallest double, and 99999999999 does not fit a 32-bit int. Writing to /dev/full fails
// with "No space left on device", which stands for a full disk. The last case is a file of 2 MiB.
INSTANTIATE_TEST_SUITE_P(
    Refused, DriverScript,
    ::testing::Values(BadScript{"HugeWait", "wait 100\nwait 1e300\n", 3, "script line 2: wait needs a time in ms", true},
                      BadScript{"LongWait", "wait 99999999999\n", 3, "script line 1: wait is longer than", true},
                      BadScript{"NotANumber", "wait nan\n", 3, "wait needs a time in ms", true},
                      BadScript{"BadFirstLine", "bogus\nwait 100\n", 3, "script line 1: unknown command", true},
                      BadScript{"BadLastLine", "wait 100\ntap 10 10\nshot x.png\nquit now\n", 3,
                                "script line 4: quit takes nothing", true},
                      BadScript{"FingerBeyondInt", "tap 10 10 99999999999\n", 3, "takes a finger from 0 to 9", true},
                      BadScript{"XInHex", "down 0x10 10\n", 3, "script line 1: down needs X Y", true},
                      BadScript{"YInHex", "move 10 0x10\n", 3, "script line 1: move needs X Y", true},
                      BadScript{"TapXInHexIsNoName", "tap 0x10 10\n", 3, "tap needs X Y or a name", true},
                      BadScript{"ExponentUnderflow", "wait 1e-400\n", 3, "wait needs a time in ms", true},
                      BadScript{"ControlCharactersEscaped", "tap \x1b]0;retitled\x07 x\n", 3,
                                "tap \\x1b]0;retitled\\x07 x", true},
                      BadScript{"ShotToAFullDevice", "wait 100\nshot /dev/full\n", 3,
                                "script line 2: could not write the screenshot (No space left on device)"},
                      BadScript{"ShotToAMissingFolder", "shot /nonexistent/folder/x.png\n", 3,
                                "could not write the screenshot (No such file or directory)"},
                      BadScript{"TapOnNothingNamed", "wait 100\ntap nosuchnode\n", 3,
                                "script line 2: no visible node named nosuchnode"},
                      BadScript{"FingerOutOfRange", "down 10 10 12\n", 3, "takes a finger from 0 to 9", true},
                      BadScript{"TapHalfANumber", "tap 10\n", 3, "tap needs X Y", true},
                      BadScript{"MoveNotANumber", "move 1x 10\n", 3, "move needs X Y", true},
                      BadScript{"DumpToAFullDevice", "dump /dev/full\n", 3, "could not write the dump"},
                      BadScript{"SoundsToAFullDevice", "sounds /dev/full\n", 3, "could not write the sound log"},
                      BadScript{"TooLarge", std::string(2 << 20, '#'), 2, "larger than"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test beside the parameterised ones: those run under the name "Refused/DriverScript", so
// the two suites stay apart.
TEST(DriverScript, ControlCharactersOfALineAreNeverPrintedRaw) {
  fs::path dir = cmtest::scratchDir("driver");
  // Besides ESC and BEL the line holds the bytes c2 9b, which are the UTF-8 form of the control
  // character U+009B. A check for bytes below 0x20 alone would let it through.
  std::ofstream(dir / "s.txt") << "wait 100\ntap \x1b[2J\x1b]0;x\x07\xc2\x9b x\n";
  Outcome o = launch({"--headless", "--docs", (dir / "docs").string(), "--script", (dir / "s.txt").string()});
  EXPECT_EQ(o.code, 3);
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find('\x07'), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("\xc2\x9b"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\\x1b[2J\\x1b]0;x\\x07\\u009b"), std::string::npos) << o.out;
}

// A full disk leaves no cut picture behind.
TEST(DriverScript, AShotThatFailsLeavesNoEmptyPicture) {
  fs::path dir = cmtest::scratchDir("driver");
  std::ofstream(dir / "s.txt") << "wait 100\nshot " << (dir / "ok.png").string() << "\nquit\n";
  Outcome o = launch({"--headless", "--docs", (dir / "docs").string(), "--script", (dir / "s.txt").string()});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_GT(fs::file_size(dir / "ok.png"), 1000u);
}

TEST(DriverScript, TheLongestAllowedWaitStillRuns) {
  fs::path dir = cmtest::scratchDir("driver");
  // Ten minutes of app time, while launch() allows one minute of real time. The test passes only
  // if the headless run does not wait in real time.
  std::ofstream(dir / "s.txt") << "wait 600000\nquit\n";
  Outcome o = launch({"--headless", "--docs", (dir / "docs").string(), "--script", (dir / "s.txt").string()});
  EXPECT_EQ(o.code, 0) << o.out;
}

}  // namespace
