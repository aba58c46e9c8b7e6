// Bad input through the contract tool's commands: a seeded generator takes
// the shipped end-to-end cases teld_* (their QCT, DUZ and mapping files and
// their command scripts), breaks one thing in each mutant (a truncated or
// garbled file, a swapped identifier, a wrong type, a huge number, a missing
// file, a directory or an unreadable file where a file is named, a bad or
// repeated option) and runs the teld binary on it. Whatever the mutant, teld
// must stop with status 0 or 1, never with a signal, an internal-error stop
// (status 4), a sanitizer report or a hang.
//
// The fixed corpus is the first kBadInputDefaultMutants seeds, run in
// kBadInputShards shards so that each stays short and they run side by side;
// the environment variable TELD_BAD_INPUT_MUTANTS asks the first shard for
// that many instead (and TELD_BAD_INPUT_FIRST for where to start). A failing mutant leaves its
// directory behind and names it, with the script that ran.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "teld_test_tmpdir.h"

namespace bad_input {

namespace fs = std::filesystem;

constexpr long kBadInputDefaultMutants = 200;
constexpr long kBadInputShards = 4;
constexpr int kBadInputJobs = 3;
constexpr double kBadInputTimeout = 30.0;

struct ShippedCase {
  std::string name;
  fs::path files;                                // the case's files/ directory
  std::vector<std::string> args;                 // teld's command line
  std::vector<std::vector<std::string>> blocks;  // the script, split at "reset"
  std::vector<std::string> inputs;               // its text files, relative to files/
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

std::vector<ShippedCase> load_cases() {
  std::vector<ShippedCase> cases;
  const fs::path root = fs::path(TELD_SOURCE_DIR) / "tests/e2e/cases";
  std::vector<fs::path> dirs;
  for (const auto& e : fs::directory_iterator(root)) {
    const std::string n = e.path().filename().string();
    // A case that runs until it is interrupted has mutants that never end;
    // one that shows what a memory limit does runs for minutes and
    // gigabytes without it (mutants run without the limit, which the
    // sanitizer build cannot apply); and one marked no_mutants runs checks
    // that outlast a mutant's time limit in the sanitizer build.
    if (n.rfind("teld_", 0) == 0 && fs::is_directory(e.path() / "files") && fs::exists(e.path() / "stdin") &&
        !fs::exists(e.path() / "interrupt") && !fs::exists(e.path() / "ulimit_only") &&
        !fs::exists(e.path() / "no_mutants")) {
      dirs.push_back(e.path());
    }
  }
  std::sort(dirs.begin(), dirs.end());
  for (const fs::path& d : dirs) {
    ShippedCase c;
    c.name = d.filename().string();
    c.files = d / "files";
    if (fs::exists(d / "args")) c.args = lines_of(slurp(d / "args"));
    c.blocks.emplace_back();
    for (const std::string& line : lines_of(slurp(d / "stdin"))) {
      // Shell escapes run other programs on the results; leaving them out
      // keeps the runs quick and about teld alone.
      if (line.empty() || line[0] == '!' || line == "quit") continue;
      if (line == "reset") {
        if (!c.blocks.back().empty()) c.blocks.emplace_back();
        continue;
      }
      c.blocks.back().push_back(line);
    }
    if (c.blocks.back().empty()) c.blocks.pop_back();
    for (const auto& e : fs::recursive_directory_iterator(c.files)) {
      if (!e.is_regular_file()) continue;
      const std::string ext = e.path().extension().string();
      if (ext == ".qct" || ext == ".duz" || ext == ".txt" || ext == ".scr" || ext == ".smv") {
        c.inputs.push_back(fs::relative(e.path(), c.files).string());
      }
    }
    std::sort(c.inputs.begin(), c.inputs.end());
    if (!c.blocks.empty()) cases.push_back(std::move(c));
  }
  return cases;
}

// ---- The mutations ----------------------------------------------------------

struct Token {
  size_t begin, end;
};

std::vector<Token> tokens_of(const std::string& text) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_') {
      while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' || text[j] == '.'))
        ++j;
    }
    out.push_back({i, j});
    i = j;
  }
  return out;
}

bool is_identifier(const std::string& s) {
  return !s.empty() && (std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_');
}

const char* const kBadInputTypes[] = {"boolean",
                                      "integer",
                                      "real",
                                      "0..3",
                                      "-5..99999999999",
                                      "word[0]",
                                      "unsigned word[200]",
                                      "{a, b}",
                                      "continuous",
                                      "event",
                                      "array 0..2 of boolean"};
const char* const kBadInputNumbers[] = {"99999999999999999999999999",
                                        "-99999999999999999999",
                                        "2147483648",
                                        "-2147483649",
                                        "0",
                                        "-1",
                                        "1e400",
                                        "0.000000000000000000001",
                                        "0x"};
const char* const kBadInputGarbage[] = {
    ";",         ":",        ":=",        "(",    ")",         "{",           "}",      "[",   "]",       ",",
    "\"",        "--",       "@",         "\x01", "\xff\xfe",  "\t\t",        "\n\n",   ".",   "..",      "->",
    "<->",       "CONTRACT", "COMPONENT", "SUB",  "INTERFACE", "REFINEMENT",  "MODULE", "VAR", "LTLSPEC", "next(",
    "next(x) &", "X",        "G",         "U",    "der(",      "time_until(", "@F~("};

std::string mutate_text(const std::string& text, std::mt19937& rng, std::string& what) {
  std::vector<Token> toks = tokens_of(text);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  if (toks.empty()) {
    what = "empty file filled";
    return std::string(kBadInputGarbage[pick(std::size(kBadInputGarbage))]);
  }
  const Token t = toks[pick(toks.size())];
  const std::string tok = text.substr(t.begin, t.end - t.begin);
  switch (pick(12)) {
    case 10: {
      // A burst of byte edits: what a damaged copy looks like.
      std::string out = text;
      const size_t edits = 3 + pick(18);
      for (size_t e = 0; e < edits && !out.empty(); ++e) {
        const size_t at = pick(out.size());
        const char c = static_cast<char>(pick(3) == 0 ? pick(256) : 32 + pick(95));
        switch (pick(3)) {
          case 0:
            out.erase(at, 1);
            break;
          case 1:
            out.insert(at, 1, c);
            break;
          default:
            out[at] = c;
            break;
        }
      }
      what = std::to_string(edits) + " bytes edited";
      return out;
    }
    case 11: {
      const std::string filler = pick(2) == 0 ? std::string(1, '\0') : std::string(70000, 'z');
      what = filler.size() == 1 ? "NUL inserted before '" + tok + "'"
                                : "overlong identifier inserted before '" + tok + "'";
      return text.substr(0, t.begin) + filler + text.substr(t.begin);
    }
    case 0: {
      const size_t at = pick(text.size() + 1);
      what = "truncated at " + std::to_string(at);
      return text.substr(0, at);
    }
    case 1:
      what = "token '" + tok + "' deleted";
      return text.substr(0, t.begin) + text.substr(t.end);
    case 2:
      what = "token '" + tok + "' duplicated";
      return text.substr(0, t.end) + " " + tok + text.substr(t.end);
    case 3: {
      std::vector<Token> ids;
      for (const Token& u : toks) {
        if (is_identifier(text.substr(u.begin, u.end - u.begin))) ids.push_back(u);
      }
      if (ids.size() < 2) break;
      Token a = ids[pick(ids.size())], b = ids[pick(ids.size())];
      if (a.begin > b.begin) std::swap(a, b);
      if (a.begin == b.begin) break;
      const std::string sa = text.substr(a.begin, a.end - a.begin), sb = text.substr(b.begin, b.end - b.begin);
      what = "identifiers '" + sa + "' and '" + sb + "' swapped";
      return text.substr(0, a.begin) + sb + text.substr(a.end, b.begin - a.end) + sa + text.substr(b.end);
    }
    case 4: {
      // A type where a type is: after the first ':' that follows a
      // declaration keyword, else at the token.
      const std::string ty = kBadInputTypes[pick(std::size(kBadInputTypes))];
      const size_t colon = text.find(':', t.begin);
      if (colon != std::string::npos) {
        const size_t semi = text.find_first_of(";\n", colon);
        if (semi != std::string::npos) {
          what = "type at " + std::to_string(colon) + " made " + ty;
          return text.substr(0, colon + 1) + " " + ty + text.substr(semi);
        }
      }
      what = "token '" + tok + "' made type " + ty;
      return text.substr(0, t.begin) + ty + text.substr(t.end);
    }
    case 5: {
      const std::string num = kBadInputNumbers[pick(std::size(kBadInputNumbers))];
      for (const Token& u : toks) {
        if (u.begin >= t.begin && std::isdigit(static_cast<unsigned char>(text[u.begin]))) {
          what = "number at " + std::to_string(u.begin) + " made " + num;
          return text.substr(0, u.begin) + num + text.substr(u.end);
        }
      }
      what = "token '" + tok + "' made " + num;
      return text.substr(0, t.begin) + num + text.substr(t.end);
    }
    case 6: {
      const std::string g = kBadInputGarbage[pick(std::size(kBadInputGarbage))];
      what = "'" + g + "' inserted before '" + tok + "'";
      return text.substr(0, t.begin) + g + " " + text.substr(t.begin);
    }
    case 7: {
      std::vector<std::string> ls = lines_of(text);
      const size_t i = pick(ls.size());
      what = "line " + std::to_string(i + 1) + " deleted";
      ls.erase(ls.begin() + static_cast<long>(i));
      std::string out;
      for (const std::string& l : ls) out += l + "\n";
      return out;
    }
    case 8: {
      std::vector<std::string> ls = lines_of(text);
      const size_t i = pick(ls.size());
      what = "line " + std::to_string(i + 1) + " duplicated";
      ls.insert(ls.begin() + static_cast<long>(i), ls[i]);
      std::string out;
      for (const std::string& l : ls) out += l + "\n";
      return out;
    }
    default:
      break;
  }
  what = "emptied";
  return "";
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

const char* const kBadInputValues[] = {
    "-1", "0", "99999999999999999999", "abc", "", "\"\"", ".", "/", "/nonexistent/x", "-", "ALL", "1.5", "--"};
const char* const kBadInputOptions[] = {"-i", "-I", "-m", "-o", "-k", "-a", "-c", "-C", "-p", "-f",
                                        "-t", "-s", "-S", "-T", "-r", "-P", "-M", "-R", "-F", "-L",
                                        "-w", "-O", "-j", "-Q", "-h", "-x", "-Z", "-u"};

// Breaks one command line of the script: an option's value, an option
// repeated or dropped, an option nobody knows, a stray argument.
std::string mutate_command(const std::string& line, std::mt19937& rng, std::string& what) {
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  std::vector<std::string> w = words_of(line);
  if (w.empty()) return line;
  switch (pick(6)) {
    case 0:
      if (w.size() > 1) {
        const size_t i = 1 + pick(w.size() - 1);
        const std::string v = kBadInputValues[pick(std::size(kBadInputValues))];
        what = "word '" + w[i] + "' made '" + v + "'";
        w[i] = v.empty() ? std::string("\"\"") : v;
        break;
      }
      [[fallthrough]];
    case 1: {
      const std::string o = kBadInputOptions[pick(std::size(kBadInputOptions))];
      const std::string v = kBadInputValues[pick(std::size(kBadInputValues))];
      what = "option " + o + " " + v + " added";
      w.push_back(o);
      if (!v.empty()) w.push_back(v);
      break;
    }
    case 2:
      if (w.size() > 1) {
        // The last option with its value, once more.
        size_t i = w.size() - 1;
        while (i > 1 && w[i][0] != '-') --i;
        what = "words from '" + w[i] + "' repeated";
        const std::vector<std::string> tail(w.begin() + static_cast<long>(i), w.end());
        w.insert(w.end(), tail.begin(), tail.end());
        break;
      }
      [[fallthrough]];
    case 3:
      if (w.size() > 1) {
        what = "last word '" + w.back() + "' dropped";
        w.pop_back();
        break;
      }
      [[fallthrough]];
    case 4: {
      const std::string o = kBadInputOptions[pick(std::size(kBadInputOptions))];
      what = "option " + o + " added without value";
      w.push_back(o);
      break;
    }
    default:
      what = "stray argument added";
      w.push_back("stray");
      break;
  }
  std::string out;
  for (const std::string& s : w) out += (out.empty() ? "" : " ") + s;
  return out;
}

struct Mutant {
  long seed;
  const ShippedCase* c;
  std::vector<std::string> script;
  std::string what;
  fs::path dir;
  bool script_gone = false;  // a file named on teld's command line is gone
};

// Builds mutant seed in dir: a copy of the case's files with one thing
// broken, or a script with one command line broken.
Mutant make_mutant(long seed, const std::vector<ShippedCase>& cases, const fs::path& dir) {
  std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  Mutant m;
  m.seed = seed;
  m.c = &cases[pick(cases.size())];
  m.dir = dir;
  m.script = m.c->blocks[pick(m.c->blocks.size())];
  fs::create_directories(dir);
  fs::copy(m.c->files, dir, fs::copy_options::recursive);
  // Most mutants break one thing; some break a few, in the files and the
  // script alike.
  const size_t rounds = pick(4) == 0 ? 2 + pick(3) : 1;
  for (size_t round = 0; round < rounds; ++round) {
    if (!m.what.empty()) m.what += "; ";
    const size_t kind = pick(13);
    if (kind < 6 && !m.c->inputs.empty()) {
      const std::string f = m.c->inputs[pick(m.c->inputs.size())];
      if (!fs::is_regular_file(dir / f)) continue;
      std::string what;
      const std::string text = mutate_text(slurp(dir / f), rng, what);
      std::ofstream(dir / f, std::ios::binary | std::ios::trunc) << text;
      m.what += f + ": " + what;
    } else if (kind < 7 && !m.c->inputs.empty()) {
      // A file of another case, of another kind most of the time, in its
      // place: a model where a contract is expected, a mapping for a model.
      const ShippedCase& other = cases[pick(cases.size())];
      // A case made large on purpose makes any check of it slow: it gives
      // no file to others.
      if (other.inputs.empty() || other.name.find("large") != std::string::npos) continue;
      const std::string f = m.c->inputs[pick(m.c->inputs.size())];
      const std::string g = other.inputs[pick(other.inputs.size())];
      if (!fs::is_regular_file(dir / f)) continue;
      std::ofstream(dir / f, std::ios::binary | std::ios::trunc) << slurp(other.files / g);
      m.what += f + " replaced by " + other.name + "/" + g;
    } else if (kind < 8 && !m.c->inputs.empty()) {
      const std::string f = m.c->inputs[pick(m.c->inputs.size())];
      if (!fs::is_regular_file(dir / f)) continue;
      if (std::find(m.c->args.begin(), m.c->args.end(), f) != m.c->args.end()) m.script_gone = true;
      switch (pick(3)) {
        case 0:
          fs::remove(dir / f);
          m.what += f + " removed";
          break;
        case 1:
          fs::remove(dir / f);
          fs::create_directory(dir / f);
          m.what += f + " made a directory";
          break;
        default:
          // Unreadable to an ordinary user; root reads it all the same.
          fs::permissions(dir / f, fs::perms::none);
          m.what += f + " made unreadable";
          break;
      }
    } else if (kind < 9) {
      // A command of the tool with options and values drawn at random,
      // after the script.
      static const char* const commands[] = {"go_teld",
                                             "teld_check_syntax",
                                             "teld_check_refinement",
                                             "teld_print_proof_obligations",
                                             "teld_check_consistency",
                                             "teld_check_implementation",
                                             "teld_check_receptiveness",
                                             "teld_print_implementation_template",
                                             "teld_print_system_implementation",
                                             "teld_check_composite_impl",
                                             "teld_check_validation_prop",
                                             "teld_write_anonymized_models",
                                             "teld_check_ltlspec_on_trace",
                                             "teld_debug_property",
                                             "teld_show_property",
                                             "teld_show_traces",
                                             "_teld_split_contracts",
                                             "_teld_generate_miter",
                                             "_teld_generate_tighten_script",
                                             "teld_tighten_contract_refinement",
                                             "_teld_print_info",
                                             "_teld_validate_xml",
                                             "teld_instantiate_parametric_arch",
                                             "teld_get_required_arch_params",
                                             "teld_instantiate_automatically_arch",
                                             "teld_check_param_refinement",
                                             "teld_compute_fault_tree"};
      std::string line = commands[pick(std::size(commands))];
      const size_t options = pick(5);
      for (size_t o = 0; o < options; ++o) {
        line += std::string(" ") + kBadInputOptions[pick(std::size(kBadInputOptions))];
        if (pick(3) == 0) continue;
        if (line.back() == 'p' && pick(2) == 0) {
          // A formula over the ports the shipped cases name most.
          static const char* const formulas[] = {
              "\"next(req)\"",           "\"G (cmd -> next(out))\"", "\"G (\"",
              "\"X X X ack\"",           "\"F[2,1] req\"",           "\"req U[0,99999999999] ack\"",
              "\"time_until(req) > 1\"", "\"der(x) = 1\"",           "\"G nosuch\""};
          line += std::string(" ") + formulas[pick(std::size(formulas))];
        } else if (pick(2) == 0 && !m.c->inputs.empty()) {
          line += " " + m.c->inputs[pick(m.c->inputs.size())];
        } else {
          const std::string v = kBadInputValues[pick(std::size(kBadInputValues))];
          line += " " + (v.empty() ? std::string("\"\"") : v);
        }
      }
      m.script.push_back(line);
      m.what += "command '" + line + "' added";
    } else {
      const size_t i = pick(m.script.size());
      std::string what;
      m.script[i] = mutate_command(m.script[i], rng, what);
      m.what += "line '" + m.script[i] + "': " + what;
    }
  }
  return m;
}

// ---- Running teld -----------------------------------------------------------

struct Running {
  Mutant m;
  pid_t pid = -1;
  timespec start{};
};

double seconds_since(const timespec& t) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - t.tv_sec) + static_cast<double>(now.tv_nsec - t.tv_nsec) * 1e-9;
}

// Every command that succeeds is followed by kBadInputOk on the output
// (the shell's autoexec line): a command without it failed, and must have
// said something.
constexpr const char* kBadInputOk = "@OK@";

pid_t start_teld(const Mutant& m) {
  std::ofstream(m.dir / ".script") << [&] {
    std::string s = std::string("set autoexec \"echo ").append(kBadInputOk).append("\"\n");
    for (const std::string& l : m.script) s += l + "\n";
    return s + "quit\n";
  }();
  std::vector<std::string> args{TELD_BINARY};
  args.insert(args.end(), m.c->args.begin(), m.c->args.end());
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(m.dir.c_str()) != 0) _exit(127);
  const int in = open(".script", O_RDONLY);
  // One file for both streams: what a command printed, on either, lies
  // between its prompt and the next (the error stream is unbuffered, the
  // output is flushed with each prompt).
  const int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  if (in < 0 || out < 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  setenv("HOME", m.dir.c_str(), 1);
  setenv("LC_ALL", "C", 1);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Empty when the run is sound, else what went wrong.
std::string judge(const Mutant& m, int wstatus, bool timed_out) {
  if (timed_out) return "no end within the time limit";
  if (WIFSIGNALED(wstatus)) return "killed by signal " + std::to_string(WTERMSIG(wstatus));
  const int status = WEXITSTATUS(wstatus);
  const std::string err = slurp(m.dir / ".out");
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"}) {
    if (err.find(report) != std::string::npos) return std::string("sanitizer report (").append(report).append(")");
  }
  // A script named on the command line that cannot be read ends the
  // start-up with its own status.
  if (status == 255 && m.script_gone) return "";
  if (status != 0 && status != 1) return "exit status " + std::to_string(status);
  if (status == 1 && err.empty()) return "status 1 with nothing printed";
  // The text after the n-th prompt is what line n of the script printed
  // (line 0 sets autoexec up).
  // A specification read from standard input takes the script's next
  // lines: from there on the prompts no longer match the lines.
  const std::string said_all = err.substr(0, err.find("from standard input"));
  const std::string prompt = "teld > ";
  size_t at = said_all.find(prompt);
  for (size_t line = 0; at != std::string::npos && line <= m.script.size(); ++line) {
    const size_t from = at + prompt.size();
    at = said_all.find(prompt, from);
    if (at == std::string::npos) break;  // the last line's text may be cut
    const std::string said = said_all.substr(from, at - from);
    if (line == 0 || said.find(kBadInputOk) != std::string::npos) continue;
    if (said.find_first_not_of(" \n\t") == std::string::npos) {
      return "'" + m.script[line - 1] + "' failed without a word";
    }
  }
  return "";
}

long env_long(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

class BadInput : public ::testing::TestWithParam<long> {};

TEST_P(BadInput, ShippedContractCasesMutated) {
  const long shard = GetParam();
  const bool asked = std::getenv("TELD_BAD_INPUT_MUTANTS") != nullptr || std::getenv("TELD_BAD_INPUT_FIRST") != nullptr;
  if (asked && shard != 0) GTEST_SKIP() << "the asked seeds run in the first shard";
  const long per_shard = kBadInputDefaultMutants / kBadInputShards;
  const std::vector<ShippedCase> cases = load_cases();
  ASSERT_FALSE(cases.empty());
  TeldTempDir tmp("teld-bad-input");
  ASSERT_TRUE(tmp.made());
  const fs::path root = tmp.path();
  const long first = asked ? env_long("TELD_BAD_INPUT_FIRST", 0) : shard * per_shard;
  const long count = asked ? env_long("TELD_BAD_INPUT_MUTANTS", kBadInputDefaultMutants) : per_shard;
  std::vector<Running> running;
  long next = first;
  int failures = 0;
  auto finish = [&](Running& r, int wstatus, bool timed_out) {
    const std::string verdict = judge(r.m, wstatus, timed_out);
    if (verdict.empty()) {
      fs::permissions(r.m.dir, fs::perms::owner_all, fs::perm_options::add);
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(r.m.dir, ec)) {
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
      }
      fs::remove_all(r.m.dir, ec);
      return;
    }
    ++failures;
    std::string script;
    for (const std::string& l : r.m.script) script += "  " + l + "\n";
    ADD_FAILURE() << "mutant " << r.m.seed << " of " << r.m.c->name << " (" << r.m.what << "): " << verdict << "\n  in "
                  << r.m.dir.string() << "\n"
                  << script << "--- output:\n"
                  << slurp(r.m.dir / ".out").substr(0, 4000);
  };
  while (next < first + count || !running.empty()) {
    while (next < first + count && running.size() < static_cast<size_t>(kBadInputJobs)) {
      Running r;
      r.m = make_mutant(next, cases, root / std::to_string(next));
      ++next;
      r.pid = start_teld(r.m);
      ASSERT_GT(r.pid, 0);
      clock_gettime(CLOCK_MONOTONIC, &r.start);
      running.push_back(std::move(r));
    }
    bool reaped = false;
    for (size_t i = 0; i < running.size();) {
      int wstatus = 0;
      const pid_t done = waitpid(running[i].pid, &wstatus, WNOHANG);
      bool timed_out = false;
      if (done == 0 && seconds_since(running[i].start) > kBadInputTimeout) {
        kill(running[i].pid, SIGKILL);
        waitpid(running[i].pid, &wstatus, 0);
        timed_out = true;
      } else if (done == 0) {
        ++i;
        continue;
      }
      finish(running[i], wstatus, timed_out);
      running.erase(running.begin() + static_cast<long>(i));
      reaped = true;
    }
    if (!reaped) usleep(2000);
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, BadInput, ::testing::Range(0L, kBadInputShards));

}  // namespace bad_input
