#include "imaging/ShellEscape.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What `argv` prints on standard output, run without a shell between.
std::string OutputOf(std::vector<std::string> argv) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return text;
}

// Names of every sort: each byte between two letters, the characters sh treats specially
// only in some places, apostrophes, escapes side by side, UTF-8 that shows and that does not.
std::vector<std::string> AwkwardNames() {
  std::vector<std::string> names = {"photo.jpg",
                                    "-x",
                                    "a b",
                                    "it's",
                                    "a'b$c",
                                    "a'\"b",
                                    "#a",
                                    "a#b",
                                    "~a",
                                    "a~",
                                    "{",
                                    "a{",
                                    "}",
                                    "=a",
                                    "a=b",
                                    "it's#",
                                    "#it's",
                                    "it's~",
                                    "it's@",
                                    "it's{",
                                    "it's\xe5\x9b\xbe",
                                    "\n",
                                    "a\n",
                                    "a\nb",
                                    "a\n\tb",
                                    "it's\x01"
                                    "a",
                                    "\xff",
                                    "a\xff"
                                    "b",
                                    "\xe5\x9b\xbe.png",
                                    "\xc2\x85",
                                    "\xe2\x80\xa8",
                                    "\xe2\x80\x8b",
                                    "\xef\xbb\xbf",
                                    "\xee\x80\x80",
                                    "\xe5\x9b",
                                    "\xc0\xaf",
                                    "\xed\xa0\x80",
                                    "\xf4\x90\x80\x80",
                                    "\xef\xbf\xbe"};
  for (int byte = 1; byte < 256; ++byte)
    if (byte != '/') names.push_back(std::string("x") + char(byte) + "y");
  return names;
}

// GNU ls is the reference. It is not followed where it is wrong: a name with an apostrophe
// that ends in an escape (ls 9.1 gives '\001''it'\''s'$'\001' for "\1it's\1").
TEST(ShellEscape, QuotesAsGnuLsDoes) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dipdesk-quote-" + std::to_string(getpid()));
  std::filesystem::create_directory(folder);
  std::vector<std::string> ls = {
      "env", "LC_ALL=C.UTF-8", "ls", "-1dU", "--quoting-style=shell-escape-always", "--"};
  std::string expected;
  for (const std::string& name : AwkwardNames()) {
    std::ofstream(folder / name).put('x');
    ls.push_back(name);
    expected += ShellEscaped(name) + "\n";
  }
  std::filesystem::current_path(folder);
  const std::string shown = OutputOf(ls);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  EXPECT_EQ(shown, expected);
}

// What is shown, given to bash, is the name's bytes again; and it is one line.
TEST(ShellEscape, GivesTheBytesBackInBash) {
  std::vector<std::string> names = AwkwardNames();
  names.insert(names.end(), {"", "\x01it's\x01", "it's\n", "'", "''", "\n'\n"});
  std::string script = "printf '%s\\0'", expected;
  for (const std::string& name : names) {
    EXPECT_EQ(ShellEscaped(name).find('\n'), std::string::npos) << ShellEscaped(name);
    script += ' ';
    script += ShellEscaped(name);
    expected += name + '\0';
  }
  EXPECT_EQ(OutputOf({"bash", "-c", script}), expected);
}

}  // namespace
