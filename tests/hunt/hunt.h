// The differential hunts: a road is a generator of random cases, the teld
// commands or library calls under test, an independent oracle and a
// comparison of their answers. The driver (hunt_main.cpp) runs seeded cases
// of a road until its time or case budget is spent, counts agreements,
// disagreements and cases the oracle or teld could not decide, and writes
// each disagreement as a self-contained reproducer: the case's files, the
// command lines that show it, and both answers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hunt {

// One answer to a case, from teld or from the oracle. `kind` is the verdict;
// `detail` is a canonical text that two answers of the same kind must share
// to agree (a sorted list of cut sets, a region, a model's value), empty when
// the kind says everything; `why` explains an unknown or an error.
struct Answer {
  enum class Kind {
    Holds,    // proved: the property, refinement or formula holds (unsat for a solver)
    Fails,    // refuted, with a counterexample shown valid (sat for a solver)
    Bounded,  // no counterexample up to the case's bound, nothing more shown
    Unknown,  // the road cannot decide the case, and says why
    Error,    // the road failed: a crash, an internal error, output it cannot read
  };
  Kind kind = Kind::Unknown;
  std::string detail;
  std::string why;

  static Answer holds(std::string detail = "") { return {Kind::Holds, std::move(detail), ""}; }
  static Answer fails(std::string detail = "") { return {Kind::Fails, std::move(detail), ""}; }
  static Answer bounded(std::string detail = "") { return {Kind::Bounded, std::move(detail), ""}; }
  static Answer unknown(std::string why) { return {Kind::Unknown, "", std::move(why)}; }
  static Answer error(std::string why) { return {Kind::Error, "", std::move(why)}; }
};

const char* kind_name(Answer::Kind k);
std::string to_text(const Answer& a);

// A case: the files it is made of (name to contents, written into the case's
// working directory before anything runs) and named parameters (the bound,
// the engine, the seed that made it). A case read back from a reproducer
// holds the same, so every road runs a replayed case as it ran the original.
struct Case {
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> params;

  std::string param(const std::string& key, const std::string& fallback = "") const {
    auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
  }
  int int_param(const std::string& key, int fallback) const;
};

// Where a case runs: a fresh directory holding the case's files, and the
// command lines run there, kept for the reproducer.
class Workspace {
 public:
  explicit Workspace(std::string dir) : dir_(std::move(dir)) {}
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs a shell command line in the directory with a wall-clock limit in
  // seconds (the whole process group is killed at the limit) and a cap on
  // its memory; returns its standard output and error together. The line is
  // recorded for the reproducer. `stopped` tells a run ended by a limit.
  struct Run {
    std::string text;
    int status = -1;  // exit status, or 128 + signal
    bool stopped = false;
  };
  Run run(const std::string& command_line, double seconds = 60.0, long megabytes = 4096);

  // teld on a script of commands (written to `script_name` in the
  // directory) with the given command-line flags, e.g. "-teld-discrete-time".
  Run teld(const std::string& flags, const std::string& script, const std::string& script_name = "run.teld",
           double seconds = 60.0);

  // Writes a file the commands read (a script, a generated input), kept for
  // the reproducer.
  void write(const std::string& name, const std::string& text);

  const std::vector<std::string>& commands() const { return commands_; }
  const std::map<std::string, std::string>& written() const { return written_; }
  const std::vector<std::string>& outputs() const { return outputs_; }
  void note(const std::string& line) { commands_.push_back("# " + line); }

 private:
  std::string dir_;
  std::vector<std::string> commands_;
  std::map<std::string, std::string> written_;
  std::vector<std::string> outputs_;  // what each command printed
};

// A road. `generate` makes the case of one seed (it must depend on the
// random generator only, so that a seed names its case); `under_test` runs
// teld on it, `oracle` answers it independently of the code under test, and
// `compare` decides whether the two answers agree. The default comparison:
// an unknown or an error of the oracle is unknown; an error of teld is a
// disagreement; teld's unknown is unknown unless the oracle found a
// violation within the case's bound, where it is a wrong answer; otherwise
// the kinds and details must match, and a bounded answer agrees with an
// oracle that holds or that fails only beyond the bound.
class Road {
 public:
  virtual ~Road() = default;
  virtual const char* name() const = 0;
  virtual const char* summary() const = 0;
  virtual Case generate(std::mt19937_64& rng) = 0;
  virtual Answer under_test(const Case& c, Workspace& ws) = 0;
  virtual Answer oracle(const Case& c, Workspace& ws) = 0;
  // The seeds of the cases a road runs in the test suite, a few seconds'
  // worth in the sanitizer build: seeds 1 to regression_cases(), unless a
  // road picks its own.
  virtual int regression_cases() const { return 10; }
  virtual std::vector<std::uint64_t> regression_seeds() const {
    std::vector<std::uint64_t> s;
    for (int i = 1; i <= regression_cases(); ++i) s.push_back(static_cast<std::uint64_t>(i));
    return s;
  }

  enum class Outcome { Agreed, Disagreed, Unknown };
  virtual Outcome compare(const Case& c, const Answer& teld, const Answer& oracle, std::string& why);

  // The road's oracle checked on cases worked out by hand (teld_hunt
  // --self-test): prints a line for each fault and one that counts them,
  // and returns their number; a road without one prints nothing.
  virtual int self_test() const { return 0; }
};

// What keeps a comparison from deciding its case: unknown once called, with
// the first reason it was given.
struct Undecided {
  bool unknown = false;
  std::string why;
  void operator()(const std::string& what) {
    if (!unknown) why = what;
    unknown = true;
  }
};

// The road registry: each road's file registers one instance with a static
// HUNT_ROAD(Type) at namespace scope.
void register_road(std::unique_ptr<Road> road);
const std::vector<std::unique_ptr<Road>>& roads();

template <typename T>
struct Registration {
  Registration() { register_road(std::make_unique<T>()); }
};
#define HUNT_CONCAT2(a, b) a##b
#define HUNT_CONCAT(a, b) HUNT_CONCAT2(a, b)
#define HUNT_ROAD(T) static ::hunt::Registration<T> HUNT_CONCAT(hunt_registration_, __LINE__)

// Paths the roads need: the teld binary, the source tree (for shipped
// examples), the SAT solver's driver. Set by the driver from its command line or from the build.
struct Paths {
  std::string teld;
  std::string source_dir;
  std::string tinsat;  // the stand-alone SAT solver on DIMACS files
};
const Paths& paths();

// Small helpers for generators and for reading teld's output.
int uniform(std::mt19937_64& rng, int lo, int hi);  // lo..hi inclusive
bool coin(std::mt19937_64& rng, double p = 0.5);
template <typename T>
const T& pick(std::mt19937_64& rng, const std::vector<T>& v) {
  return v[static_cast<std::size_t>(uniform(rng, 0, static_cast<int>(v.size()) - 1))];
}
std::vector<std::string> lines(const std::string& text);
bool contains(const std::string& text, const std::string& what);

// The verdict of each check line teld prints ("... [OK]", "[NOT OK...",
// "[BOUND OK]", "[BOUNDED OK]", "[UNKNOWN]"), in the order printed, as the
// answer kinds; an internal error, a crash or a timeout gives one Error.
std::vector<Answer> teld_verdicts(const Workspace::Run& run);

}  // namespace hunt
