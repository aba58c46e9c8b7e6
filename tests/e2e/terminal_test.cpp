// teld on a terminal: the interactive loop reads through readline from a
// pseudo-terminal, as a user at the keyboard sees it. ^D, ^C and SIGUSR1
// reach it the way they do from a real terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "teld_test_tmpdir.h"

namespace {

class Terminal : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_dir_.made());
    dir_ = tmp_dir_.str();
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (input_ >= 0) close(input_);
  }

  // Starts teld on a fresh terminal, in an empty directory that is also
  // its home, without banner and rc files.
  void start() {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    ASSERT_GE(pid_, 0) << std::strerror(errno);
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      setenv("HOME", dir_.c_str(), 1);
      setenv("TERM", "dumb", 1);
      unsetenv("INPUTRC");
      execl(TELD_BINARY, "teld", "-quiet", "-s", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Starts teld the same way, reading from a pipe and writing to another;
  // option, when given, goes on its command line.
  void start_piped(const char* option = nullptr) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0) << std::strerror(errno);
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      setenv("HOME", dir_.c_str(), 1);
      execl(TELD_BINARY, "teld", "-quiet", "-s", option, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    master_ = out[0];
  }

  // Reads what teld shows until text appears after everything matched so
  // far; false when teld stops writing (it ended, or 20 s passed without a
  // byte: a hang, not a slow machine).
  bool expect(const std::string& text) {
    for (;;) {
      const std::size_t at = screen_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) return false;
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      screen_.append(buf, static_cast<std::size_t>(n));
    }
  }

  void write_file(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }

  void type(const std::string& keys) {
    const int fd = input_ >= 0 ? input_ : master_;
    ASSERT_EQ(write(fd, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Waits for teld to end; its exit status, or -1 when it did not exit.
  int wait_exit() {
    // Drain the terminal so that teld never blocks writing to it; the
    // reads end when teld has closed it.
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      screen_.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    const pid_t done = waitpid(pid_, &status, 0);
    pid_ = -1;
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // What teld showed after the last match, for failure messages.
  std::string rest() const { return screen_.substr(seen_); }

  std::string dir_;
  TeldTempDir tmp_dir_{"teld-tty"};
  pid_t pid_ = -1;
  int master_ = -1;
  int input_ = -1;  // teld's input when it reads from a pipe
  std::string screen_;
  std::size_t seen_ = 0;
};

TEST_F(Terminal, EndOfInputOnlyBringsANewPrompt) {
  start();
  ASSERT_TRUE(expect("teld > "));
  type("\x04");  // ^D on an empty line
  ASSERT_TRUE(expect("teld > ")) << rest();
  type("echo still here\r");
  ASSERT_TRUE(expect("still here \r\n")) << rest();
  ASSERT_TRUE(expect("teld > ")) << rest();
  type("quit\r");
  EXPECT_EQ(wait_exit(), 0);
  // A terminal is never told to use "quit": that is for input that ended.
  EXPECT_EQ(screen_.find("Use \"quit\""), std::string::npos) << screen_;
}

TEST_F(Terminal, InterruptWhileReadingStartsTheLoopAgain) {
  start();
  ASSERT_TRUE(expect("teld > "));
  type("\x03");  // ^C at the prompt
  ASSERT_TRUE(expect("Interrupt\r\n")) << rest();
  ASSERT_TRUE(expect("teld > ")) << rest();
  type("echo after\r");
  ASSERT_TRUE(expect("after \r\n")) << rest();
  ASSERT_TRUE(expect("teld > ")) << rest();
  type("quit\r");
  EXPECT_EQ(wait_exit(), 0);
}

// An interrupted command fails with status 1: with on_failure_script_quits
// a failure ends the command phase and teld exits with 255.
TEST_F(Terminal, InterruptedCommandFails) {
  start();
  ASSERT_TRUE(expect("teld > "));
  type("set on_failure_script_quits\r");
  ASSERT_TRUE(expect("teld > ")) << rest();
  // A command that waits for input of its own; ^C counts once its prompt
  // shows (between commands it is ignored).
  type("source -p -\r");
  ASSERT_TRUE(expect("source -p -\r\n")) << rest();
  ASSERT_TRUE(expect("teld > ")) << rest();
  type("\x03");
  ASSERT_TRUE(expect("Interrupt\r\n")) << rest();
  EXPECT_EQ(wait_exit(), 255) << screen_;
}

TEST_F(Terminal, FlushRequestDoesNotDisturbReading) {
  start();
  ASSERT_TRUE(expect("teld > "));
  ASSERT_EQ(kill(pid_, SIGUSR1), 0);
  type("echo after flush\r");
  ASSERT_TRUE(expect("after flush \r\n")) << rest();
  ASSERT_TRUE(expect("teld > ")) << rest();
  type("quit\r");
  EXPECT_EQ(wait_exit(), 0);
}

// The same loop reading from a pipe: an interrupt while it waits for the
// next line ends that wait, and the lines after it run.
TEST_F(Terminal, InterruptWhileWaitingOnAPipe) {
  start_piped();
  ASSERT_TRUE(expect("teld > "));
  ASSERT_EQ(kill(pid_, SIGINT), 0);
  ASSERT_TRUE(expect("Interrupt\n")) << rest();
  ASSERT_TRUE(expect("teld > ")) << rest();
  type("echo after\nquit\n");
  ASSERT_TRUE(expect("after \n")) << rest();
  EXPECT_EQ(wait_exit(), 0);
}

}  // namespace

namespace {

// A line too long to run, typed into the loop from a pipe: it is skipped to
// its end, and the next line is a command of its own again.
TEST_F(Terminal, OverlongPipedLineIsSkippedWhole) {
  start_piped();
  ASSERT_TRUE(expect("teld > "));
  type("echo " + std::string(std::size_t{3} << 20, 'w') + "\necho after\nquit\n");
  ASSERT_TRUE(expect("A line longer than 1048576 characters is not executed\n")) << rest();
  ASSERT_TRUE(expect("teld > after \n")) << rest();
  EXPECT_EQ(wait_exit(), 0);
  EXPECT_EQ(screen_.find("www"), std::string::npos);
}

}  // namespace

namespace {

// A contract and an implementation whose state space takes 2^28 steps to
// explore: every engine works on it far longer than any test runs.
constexpr const char* kCounterSpec = R"(@requires discrete-time
COMPONENT plant system
INTERFACE
  INPUT PORT cmd : boolean;
  OUTPUT PORT out : boolean;
REFINEMENT
  SUB a : Leaf;
  CONNECTION a.x := cmd;
  CONNECTION out := a.y;

COMPONENT Leaf
INTERFACE
  INPUT PORT x : boolean;
  OUTPUT PORT y : boolean;
  CONTRACT c
    assume : TRUE;
    guarantee : G (x -> X y);
)";

constexpr const char* kCounterModel = R"(MODULE Leaf(x)
VAR
  r : boolean;
  n : unsigned word[28];
ASSIGN
  init(r) := FALSE;
  next(r) := x;
  init(n) := 0ud28_0;
  next(n) := n + 0ud28_1;
DEFINE
  y := r;

MODULE main
VAR
  x : boolean;
  Leaf : Leaf(x);
DEFINE
  y := Leaf.y;
)";

// Ctrl-C while a check runs ends that check at its next step, with the
// interrupt message, and the shell goes on with the next command.
class InterruptedCheck : public Terminal, public testing::WithParamInterface<const char*> {};

TEST_P(InterruptedCheck, EndsSoonAndTheShellGoesOn) {
  write_file("sys.qct", kCounterSpec);
  write_file("Leaf.duz", kCounterModel);
  start_piped("-teld-discrete-time");
  ASSERT_TRUE(expect("teld > "));
  type(std::string("teld_check_implementation -i sys.qct -I Leaf.duz ") + GetParam() + "\n");
  ASSERT_TRUE(expect("Checking implementation of contract Leaf.c ...")) << rest();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_EQ(kill(pid_, SIGINT), 0);
  // expect() gives up after 20 s of silence: a check that ignores the
  // interrupt fails here instead of hanging.
  ASSERT_TRUE(expect("Interrupt\n")) << rest();
  ASSERT_TRUE(expect("teld > ")) << rest();
  type("echo alive\nquit\n");
  ASSERT_TRUE(expect("alive \n")) << rest();
  EXPECT_EQ(wait_exit(), 0);
  // No verdict: the check did not end on its own.
  EXPECT_EQ(screen_.find("OK]"), std::string::npos) << screen_;
}

INSTANTIATE_TEST_SUITE_P(Engines, InterruptedCheck, testing::Values("-a bdd", "-a bmc -k 100000"));

}  // namespace

namespace {

// Ctrl-C during the consistency check of a guarantee with 1,000 nested X
// operators (minutes of BDD work, most of it inside single conjunctions,
// abstractions and the reorderings they start) ends the check, not teld.
TEST_F(Terminal, InterruptedConsistencyOfDeepNextChain) {
  std::string next_chain;
  for (int i = 0; i < 1000; ++i) next_chain += "X ";
  write_file("deep.qct",
             "COMPONENT Sys system\nINTERFACE\n  INPUT PORT req : boolean;\n"
             "  OUTPUT PORT ack : boolean;\n  CONTRACT c\n    assume : TRUE;\n"
             "    guarantee : G (req -> " +
                 next_chain + "ack);\n");
  start_piped("-teld-discrete-time");
  ASSERT_TRUE(expect("teld > "));
  type("teld_check_consistency -i deep.qct\n");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_EQ(kill(pid_, SIGINT), 0);
  ASSERT_TRUE(expect("Interrupt\n")) << rest();
  ASSERT_TRUE(expect("teld > ")) << rest();
  type("echo alive\nquit\n");
  ASSERT_TRUE(expect("alive \n")) << rest();
  EXPECT_EQ(wait_exit(), 0);
  EXPECT_EQ(screen_.find("Success"), std::string::npos) << screen_;
}

}  // namespace

namespace {

// A product over 8-bit ranges: its 16-bit result makes encoding the
// refinement obligation minutes of decision-diagram arithmetic (Mul
// writes the product the other way round: the same formula would clash
// with the negated guarantee before any encoding). Pair is a small
// refinement of the same specification, one of its obligations failing.
constexpr const char* kProductSpec = R"(COMPONENT System system
INTERFACE
  INPUT PORT a : 0..255;
  INPUT PORT b : 0..255;
  OUTPUT PORT o : 0..65025;
  CONTRACT c
    assume : TRUE;
    guarantee : G (o = a * b);
REFINEMENT
  SUB m : Mul;
  SUB p : Pair;
  CONNECTION m.a := a;
  CONNECTION m.b := b;
  CONNECTION o := m.o;
  CONNECTION p.i := a = 0;
  CONTRACT c REFINEDBY m.d;

COMPONENT Mul
INTERFACE
  INPUT PORT a : 0..255;
  INPUT PORT b : 0..255;
  OUTPUT PORT o : 0..65025;
  CONTRACT d
    assume : TRUE;
    guarantee : G (o = b * a);

COMPONENT Pair
INTERFACE
  INPUT PORT i : boolean;
  OUTPUT PORT o : boolean;
  CONTRACT two
    assume : TRUE;
    guarantee : G (i -> X X o);
  CONTRACT one
    assume : TRUE;
    guarantee : G (i -> X o);
REFINEMENT
  SUB s : Stage;
  SUB t : Stage;
  CONNECTION s.i := i;
  CONNECTION t.i := s.o;
  CONNECTION o := t.o;
  CONTRACT two REFINEDBY s.f, t.f;
  CONTRACT one REFINEDBY s.f, t.f;

COMPONENT Stage
INTERFACE
  INPUT PORT i : boolean;
  OUTPUT PORT o : boolean;
  CONTRACT f
    assume : TRUE;
    guarantee : G (i -> X o);
)";

constexpr const char* kPairCheck = "teld_check_refinement -i product.qct -a bdd -c Pair\nteld_show_traces -a\nquit\n";

// What a check of Pair shows from its command on, in the given run.
std::string from_pair_check(const std::string& screen) {
  const std::size_t at = screen.find("Checking refinement of component: Pair");
  return at == std::string::npos ? std::string() : screen.substr(at);
}

// Ctrl-C while the product is being encoded ends the check within a
// second or two; the half-built encoding is gone, and the next check of
// the same specification shows what it shows in a fresh process.
TEST_F(Terminal, InterruptWhileEncodingLeavesNothingBehind) {
  write_file("product.qct", kProductSpec);
  start_piped("-teld-discrete-time");
  ASSERT_TRUE(expect("teld > "));
  type(kPairCheck);
  ASSERT_EQ(wait_exit(), 0);
  const std::string fresh = from_pair_check(screen_);
  ASSERT_NE(fresh.find("[NOT OK, and trace 1 is a ctx]"), std::string::npos) << screen_;

  screen_.clear();
  seen_ = 0;
  start_piped("-teld-discrete-time");
  ASSERT_TRUE(expect("teld > "));
  type("teld_check_refinement -i product.qct -a bdd\n");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(pid_, SIGINT), 0);
  ASSERT_TRUE(expect("Interrupt\n")) << rest();
  type("echo alive\n");
  ASSERT_TRUE(expect("alive \n")) << rest();
  // A generous bound: the interrupt is taken within some thousand
  // diagram steps, far less than a second even in a sanitizer build.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
  EXPECT_EQ(screen_.find("OK]"), std::string::npos) << screen_;
  type(kPairCheck);
  ASSERT_EQ(wait_exit(), 0);
  EXPECT_EQ(from_pair_check(screen_), fresh);
}

}  // namespace
