// The hunt driver: runs the seeded cases of one road (or all) until the time
// or the number of cases is spent, prints one line per road, and writes each
// disagreement as a reproducer directory; also replays reproducers.
//
//   teld_hunt --list
//   teld_hunt ROAD|all [--seconds N] [--cases N] [--seed S] [--out DIR] [--teld PATH]
//   teld_hunt --replay DIR...       (a reproducer, or a folder of them)
//   teld_hunt --regression ROAD [--part I/N]  (the road's fixed cases of the test suite)
//   teld_hunt --self-test           (the LTL oracle against brute force, and
//                                    each road's oracle on cases worked by hand)
//
// Exit status: 0 when no case disagreed, 1 when one did, 2 for a usage error.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "hunt.h"
#include "hunt_paths.h"
#include "ltl.h"

namespace fs = std::filesystem;

namespace hunt {

// ---- Answers and cases ----------------------------------------------------------

const char* kind_name(Answer::Kind k) {
  switch (k) {
    case Answer::Kind::Holds:
      return "holds";
    case Answer::Kind::Fails:
      return "fails";
    case Answer::Kind::Bounded:
      return "bounded";
    case Answer::Kind::Unknown:
      return "unknown";
    case Answer::Kind::Error:
      return "error";
  }
  return "?";
}

std::string to_text(const Answer& a) {
  std::string s = kind_name(a.kind);
  if (!a.detail.empty()) s += " [" + a.detail + "]";
  if (!a.why.empty()) s += " (" + a.why + ")";
  return s;
}

int Case::int_param(const std::string& key, int fallback) const {
  auto it = params.find(key);
  return it == params.end() ? fallback : std::atoi(it->second.c_str());
}

Road::Outcome Road::compare(const Case& c, const Answer& t, const Answer& o, std::string& why) {
  using K = Answer::Kind;
  (void)c;
  if (t.kind == K::Error) {
    why = "teld failed: " + t.why;
    return Outcome::Disagreed;
  }
  if (o.kind == K::Unknown || o.kind == K::Error) {
    why = "oracle undecided: " + o.why;
    return Outcome::Unknown;
  }
  // A bounded or unknown answer is a wrong answer when the oracle found a
  // violation within the bound (the oracle says Fails only within it).
  if ((t.kind == K::Bounded || t.kind == K::Unknown) && o.kind == K::Fails) {
    why = std::string("teld says ") + kind_name(t.kind) + " where a violation exists within the bound";
    return Outcome::Disagreed;
  }
  if (t.kind == K::Unknown) {
    why = "teld undecided: " + t.why;
    return Outcome::Unknown;
  }
  if (t.kind == K::Bounded) return o.kind == K::Holds || o.kind == K::Bounded ? Outcome::Agreed : Outcome::Disagreed;
  if (o.kind == K::Bounded) {
    // The oracle saw no violation up to the bound: teld's Fails would have
    // to lie beyond it, which the oracle cannot confirm.
    if (t.kind == K::Holds) return Outcome::Agreed;
    why = "oracle bounded, teld fails beyond its reach";
    return Outcome::Unknown;
  }
  if (t.kind != o.kind) {
    why = std::string("teld ") + kind_name(t.kind) + ", oracle " + kind_name(o.kind);
    return Outcome::Disagreed;
  }
  if (t.detail != o.detail) {
    why = "details differ";
    return Outcome::Disagreed;
  }
  return Outcome::Agreed;
}

// ---- Registry and paths ---------------------------------------------------------

namespace {
std::vector<std::unique_ptr<Road>>& registry() {
  static std::vector<std::unique_ptr<Road>> r;
  return r;
}
Paths& mutable_paths() {
  static Paths p;
  return p;
}
}  // namespace

void register_road(std::unique_ptr<Road> road) { registry().push_back(std::move(road)); }
const std::vector<std::unique_ptr<Road>>& roads() { return registry(); }
const Paths& paths() { return mutable_paths(); }

// ---- Helpers ----------------------------------------------------------------------

int uniform(std::mt19937_64& rng, int lo, int hi) {
  // Not std::uniform_int_distribution: its results differ between standard
  // libraries, and a seed must name the same case everywhere.
  if (hi <= lo) return lo;
  const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
  return lo + static_cast<int>(rng() % span);
}

bool coin(std::mt19937_64& rng, double p) { return static_cast<double>(rng() % 1000000) < p * 1000000.0; }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::vector<Answer> teld_verdicts(const Workspace::Run& run) {
  if (run.stopped) return {Answer::error("stopped at its time or memory limit")};
  if (run.status >= 128) return {Answer::error("ended by signal " + std::to_string(run.status - 128))};
  for (const char* fatal : {"internal error", "AddressSanitizer", "runtime error:", "LeakSanitizer", "invariant failed",
                            "reached invalid code"}) {
    if (contains(run.text, fatal)) return {Answer::error(std::string("output says \"") + fatal + "\"")};
  }
  static const std::regex verdict(R"(\[(OK|NOT OK[^\]]*|BOUND OK|BOUNDED OK|UNKNOWN|INCONSISTENT)\])");
  std::vector<Answer> out;
  for (const std::string& l : lines(run.text)) {
    std::smatch m;
    if (!std::regex_search(l, m, verdict)) continue;
    const std::string v = m[1].str();
    if (v == "OK") {
      out.push_back(Answer::holds());
    } else if (v.rfind("NOT OK", 0) == 0) {
      out.push_back(Answer::fails());
    } else if (v == "BOUND OK" || v == "BOUNDED OK") {
      out.push_back(Answer::bounded());
    } else if (v == "INCONSISTENT") {
      out.push_back(Answer::fails("inconsistent"));
    } else {
      out.push_back(Answer::unknown("teld says UNKNOWN"));
    }
  }
  return out;
}

// ---- Running commands --------------------------------------------------------------

Workspace::Run Workspace::run(const std::string& command_line, double seconds, long megabytes) {
  commands_.push_back(command_line);
  Run r;
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) {
    r.text = "pipe failed";
    return r;
  }
  const std::string line = "cd '" + dir_ + "' && exec " + command_line + " 2>&1";
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(pipefd[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    // A sanitizer build reserves far more address space than it uses, so
    // memory is watched by its resident size below, not capped here.
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipefd[1]);
  if (pid < 0) {
    close(pipefd[0]);
    r.text = "fork failed";
    return r;
  }
  setpgid(pid, pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char buf[8192];
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      r.stopped = true;
      break;
    }
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    if (statm >> pages >> resident && resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024 > megabytes) {
      r.stopped = true;
      break;
    }
    struct pollfd p = {pipefd[0], POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    if (ready <= 0) continue;
    const ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.text.append(buf, static_cast<std::size_t>(n));
  }
  if (r.stopped) kill(-pid, SIGKILL);
  close(pipefd[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!r.stopped) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outputs_.push_back(r.text +
                     (r.stopped ? "\n[stopped at its limit]\n" : "\n[exit status " + std::to_string(r.status) + "]\n"));
  return r;
}

void Workspace::write(const std::string& name, const std::string& text) {
  std::ofstream(path(name)) << text;
  written_[name] = text;
}

Workspace::Run Workspace::teld(const std::string& flags, const std::string& script, const std::string& script_name,
                               double seconds) {
  write(script_name, script);
  return run("'" + paths().teld + "' -quiet -s " + flags + " -source " + script_name, seconds);
}

// ---- The driver ---------------------------------------------------------------------

namespace {

struct Tally {
  long cases = 0, agreed = 0, disagreed = 0, unknown = 0;
  double seconds = 0;
};

std::string temp_dir(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

void write_files(const Case& c, const std::string& dir) {
  for (const auto& [name, text] : c.files) {
    const fs::path p = fs::path(dir) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
}

// A reproducer: the case's files and the scripts the road wrote, its
// parameters (case.txt, one "key=value" a line, with the road's name), the
// commands that were run (run.sh, to be run from the reproducer's
// directory), what each printed (output-N.txt) and both answers
// (answers.txt).
void write_reproducer(const Road& road, const Case& c, const Workspace& ws, const Answer& t, const Answer& o,
                      const std::string& why, const std::string& dir) {
  fs::create_directories(dir);
  write_files(c, dir);
  for (const auto& [name, text] : ws.written()) std::ofstream(dir + "/" + name) << text;
  for (std::size_t i = 0; i < ws.outputs().size(); ++i)
    std::ofstream(dir + "/output-" + std::to_string(i + 1) + ".txt") << ws.outputs()[i];
  {
    std::ofstream f(dir + "/case.txt");
    f << "road=" << road.name() << "\n";
    for (const auto& [k, v] : c.params) f << k << "=" << v << "\n";
  }
  {
    std::ofstream f(dir + "/run.sh");
    f << "#!/bin/sh\n# What the hunt ran, from this directory (teld as built: " << paths().teld
      << ").\n# Replayed whole by: teld_hunt --replay " << dir << "\n";
    for (const std::string& cmd : ws.commands()) {
      // The workspace's path becomes "."; built by appending, which GCC 12's
      // -Wrestrict does not misread as replace() in a loop.
      const std::string from = ws.dir();
      std::string line;
      std::size_t pos = 0;
      for (std::size_t at; (at = cmd.find(from, pos)) != std::string::npos; pos = at + from.size()) {
        line.append(cmd, pos, at - pos);
        line += '.';
      }
      line.append(cmd, pos, std::string::npos);
      f << line << "\n";
    }
  }
  std::ofstream(dir + "/answers.txt") << "teld:   " << to_text(t) << "\noracle: " << to_text(o) << "\nwhy:    " << why
                                      << "\n";
}

bool read_case(const std::string& dir, std::string& road, Case& c) {
  std::ifstream f(dir + "/case.txt");
  if (!f) return false;
  std::string l;
  while (std::getline(f, l)) {
    const std::size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = l.substr(0, eq), v = l.substr(eq + 1);
    if (k == "road")
      road = v;
    else
      c.params[k] = v;
  }
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), dir).string();
    // What the reproducer says of the case, not the case itself.
    if (rel == "case.txt" || rel == "run.sh" || rel == "answers.txt" || rel.rfind("output-", 0) == 0) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    c.files[rel] = s.str();
  }
  return true;
}

Road* find_road(const std::string& name) {
  for (const auto& r : roads())
    if (name == r->name()) return r.get();
  return nullptr;
}

// Runs one case in a fresh directory; on a disagreement writes the
// reproducer under out (when set) and prints what differed.
Road::Outcome run_case(Road& road, const Case& c, const std::string& out, const std::string& label) {
  const std::string dir = temp_dir("teld_hunt");
  Workspace ws(dir);
  write_files(c, dir);
  Answer t = road.under_test(c, ws);
  Answer o = road.oracle(c, ws);
  std::string why;
  const Road::Outcome res = road.compare(c, t, o, why);
  if (res == Road::Outcome::Disagreed) {
    std::string where;
    if (!out.empty()) {
      where = out + "/" + road.name() + "-" + label;
      write_reproducer(road, c, ws, t, o, why, where);
    }
    std::printf("  %s %s: DISAGREED: teld %s, oracle %s: %s%s%s\n", road.name(), label.c_str(), to_text(t).c_str(),
                to_text(o).c_str(), why.c_str(), where.empty() ? "" : "; reproducer in ", where.c_str());
    std::fflush(stdout);
  } else if (res == Road::Outcome::Unknown && std::getenv("TELD_HUNT_VERBOSE")) {
    std::printf("  %s %s: unknown: %s\n", road.name(), label.c_str(), why.c_str());
  }
  std::error_code ec;
  if (!std::getenv("TELD_HUNT_KEEP")) fs::remove_all(dir, ec);
  return res;
}

// Runs the cases of the seeds from `seed` on, or of the given seeds when
// there are any, until `max_cases` (0: no limit) or `seconds` (0: no limit).
Tally hunt_road(Road& road, double seconds, long max_cases, std::uint64_t seed, const std::string& out,
                const std::vector<std::uint64_t>& seeds = {}) {
  Tally t;
  const auto start = std::chrono::steady_clock::now();
  for (std::uint64_t i = 0;; ++i) {
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if ((max_cases > 0 && t.cases >= max_cases) || (seconds > 0 && spent >= seconds)) break;
    if (!seeds.empty() && i >= seeds.size()) break;
    const std::uint64_t s = seeds.empty() ? seed + i : seeds[i];
    std::mt19937_64 rng(s * 0x9E3779B97F4A7C15ULL + std::hash<std::string>{}(road.name()) % 1000003);
    Case c = road.generate(rng);
    c.params["seed"] = std::to_string(s);
    switch (run_case(road, c, out, "seed" + std::to_string(s))) {
      case Road::Outcome::Agreed:
        ++t.agreed;
        break;
      case Road::Outcome::Disagreed:
        ++t.disagreed;
        break;
      case Road::Outcome::Unknown:
        ++t.unknown;
        break;
    }
    ++t.cases;
  }
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return t;
}

void print_tally(const char* name, const Tally& t) {
  std::printf("%-12s cases %ld, agreed %ld, disagreed %ld, unknown %ld, time %.1f s\n", name, t.cases, t.agreed,
              t.disagreed, t.unknown, t.seconds);
  std::fflush(stdout);
}

// The oracle checked against brute force: on random formulas over two
// variables, every witness of the tableau satisfies its formula, and no
// lasso of up to four steps satisfies a formula it finds unsatisfiable;
// then each road's own self-test.
int self_test(int formulas) {
  int faults = 0, sat = 0, unsat = 0;
  for (int seed = 1; seed <= formulas; ++seed) {
    ltl::Pool p;
    std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
    ltl::GenOptions o;
    o.past = seed % 2 == 1;
    o.bounded = seed % 3 == 0;
    o.weak_previous = seed % 4 == 1;
    const int f = ltl::random_formula(p, rng, 2, 3, o);
    const ltl::Sat r = ltl::satisfiable(p, f, 2);
    const std::string text = p.text(f, {"a", "b"});
    if (r.result == ltl::Sat::Result::Sat) {
      ++sat;
      if (!ltl::holds(p, f, r.witness)) {
        std::printf("  oracle fault: the witness of %s does not satisfy it\n", text.c_str());
        ++faults;
      }
      continue;
    }
    ++unsat;
    for (int n = 1; n <= 4; ++n)
      for (int code = 0; code < (1 << (2 * n)); ++code)
        for (int loop = 0; loop < n; ++loop) {
          ltl::Lasso l;
          l.loop = loop;
          for (int i = 0; i < n; ++i)
            l.values.push_back({((code >> (2 * i)) & 1) != 0, ((code >> (2 * i + 1)) & 1) != 0});
          if (ltl::holds(p, f, l)) {
            std::printf("  oracle fault: %s found unsatisfiable, but a lasso of %d steps satisfies it\n", text.c_str(),
                        n);
            ++faults;
            n = 5;
            code = 1 << 10;
            break;
          }
        }
  }
  std::printf("%-12s formulas %d, satisfiable %d, unsatisfiable %d, faults %d\n", "oracle", formulas, sat, unsat,
              faults);
  for (const auto& r : roads()) faults += r->self_test();
  return faults == 0 ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: teld_hunt --list\n"
               "       teld_hunt ROAD|all [--seconds N] [--cases N] [--seed S] [--out DIR] [--teld PATH]\n"
               "       teld_hunt --regression ROAD [--part I/N] [--teld PATH]\n"
               "       teld_hunt --replay DIR... [--teld PATH]\n"
               "       teld_hunt --self-test\n");
  return 2;
}

}  // namespace
}  // namespace hunt

int main(int argc, char** argv) {
  using namespace hunt;
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> positional;
  double seconds = 0;
  long cases = 0;
  std::uint64_t seed = 1;
  std::string out;
  bool list = false, replay = false, regression = false;
  // --part I/N: the regression's seeds at positions I, I + N, ... (from 1),
  // so that the test suite runs a road as N short tests.
  int part = 1, parts = 1;
  mutable_paths().teld = hunt_teld_binary;
  mutable_paths().source_dir = hunt_source_dir;
  mutable_paths().tinsat = hunt_tinsat_binary;
  if (const char* t = std::getenv("TELD_BINARY")) mutable_paths().teld = t;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "teld_hunt: %s needs a value\n", what);
        std::exit(2);
      }
      return args[++i];
    };
    if (a == "--list") {
      list = true;
    } else if (a == "--replay") {
      replay = true;
    } else if (a == "--self-test") {
      return self_test(400);
    } else if (a == "--regression") {
      regression = true;
    } else if (a == "--part") {
      const std::string v = value("--part");
      if (std::sscanf(v.c_str(), "%d/%d", &part, &parts) != 2 || parts < 1 || part < 1 || part > parts) {
        std::fprintf(stderr, "teld_hunt: --part wants I/N with 1 <= I <= N, not %s\n", v.c_str());
        return 2;
      }
    } else if (a == "--seconds") {
      seconds = std::atof(value("--seconds").c_str());
    } else if (a == "--cases") {
      cases = std::atol(value("--cases").c_str());
    } else if (a == "--seed") {
      seed = std::strtoull(value("--seed").c_str(), nullptr, 10);
    } else if (a == "--out") {
      out = value("--out");
    } else if (a == "--teld") {
      mutable_paths().teld = value("--teld");
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "teld_hunt: unknown option %s\n", a.c_str());
      return usage();
    } else {
      positional.push_back(a);
    }
  }
  // Cases run teld from their own directories: a relative path given here
  // is the caller's.
  mutable_paths().teld = fs::absolute(paths().teld).string();
  if (list) {
    for (const auto& r : roads()) std::printf("%-12s %s\n", r->name(), r->summary());
    return 0;
  }
  if (!out.empty()) fs::create_directories(out);
  if (replay) {
    if (positional.empty()) return usage();
    Tally t;
    std::vector<std::string> dirs;
    for (const std::string& p : positional) {
      if (fs::exists(fs::path(p) / "case.txt")) {
        dirs.push_back(p);
        continue;
      }
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(p, ec))
        if (fs::exists(e.path() / "case.txt")) dirs.push_back(e.path().string());
    }
    std::sort(dirs.begin(), dirs.end());
    for (const std::string& d : dirs) {
      std::string name;
      Case c;
      Road* road = read_case(d, name, c) ? find_road(name) : nullptr;
      if (road == nullptr) {
        std::printf("  %s: no road named \"%s\"\n", d.c_str(), name.c_str());
        ++t.disagreed;
        continue;
      }
      ++t.cases;
      switch (run_case(*road, c, out, fs::path(d).filename().string())) {
        case Road::Outcome::Agreed:
          ++t.agreed;
          break;
        case Road::Outcome::Disagreed:
          ++t.disagreed;
          break;
        case Road::Outcome::Unknown:
          ++t.unknown;
          break;
      }
    }
    print_tally("replayed", t);
    return t.disagreed == 0 ? 0 : 1;
  }
  if (positional.size() != 1) return usage();
  std::vector<Road*> chosen;
  if (positional[0] == "all") {
    for (const auto& r : roads()) chosen.push_back(r.get());
  } else if (Road* r = find_road(positional[0])) {
    chosen.push_back(r);
  } else {
    std::fprintf(stderr, "teld_hunt: no road named \"%s\" (--list names them)\n", positional[0].c_str());
    return 2;
  }
  long disagreed = 0;
  for (Road* r : chosen) {
    // The test suite's run: the road's own seeds, the same on every machine.
    std::vector<std::uint64_t> seeds;
    if (regression) {
      const std::vector<std::uint64_t> all = r->regression_seeds();
      for (std::size_t i = static_cast<std::size_t>(part - 1); i < all.size(); i += static_cast<std::size_t>(parts)) {
        seeds.push_back(all[i]);
      }
    }
    // A part with no seed of the road runs nothing (no seeds would mean
    // "from seed 1 on, for ever").
    const Tally t = regression
                        ? (seeds.empty() ? Tally{} : hunt_road(*r, 0, 0, 1, out, seeds))
                        : hunt_road(*r, (seconds > 0 || cases > 0 ? seconds : 60) / static_cast<double>(chosen.size()),
                                    cases, seed, out);
    print_tally(r->name(), t);
    disagreed += t.disagreed;
  }
  return disagreed == 0 ? 0 : 1;
}
