// What the contract roads share: random component hierarchies with LTL
// contracts over boolean ports, their refinement obligations built apart
// from teld (as the refinement check defines them: the subcontracts'
// normalised guarantees against the parent's, connections substituted), and
// the reading of teld's refinement report and of its counterexample traces.
#pragma once

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "hunt.h"
#include "ltl.h"

namespace hunt::contracts {

// A contract over a component's two ports (variables 0: its input, 1: its
// output); in a hierarchy of integer ports its variables are instead the
// atoms of kAtoms over those ports.
struct Contract {
  int assume;
  int guarantee;
};

// A hierarchy: System (x in, y out) refined by one or two instances s0, s1,
// each a Leaf, or a Mid refined by two Leaf instances a and b in series.
// Every component has one contract: System's "c", the others' "d".
// The atomic comparisons contracts over integer ports are made of, each over
// a component's input and output port; `text` names the ports %i and %o.
struct AtomKind {
  const char* text;
  bool (*holds)(long in, long out, long next_in, long next_out);
};
extern const std::vector<AtomKind> kAtoms;

// An atom of an obligation: a kind of kAtoms over two ports of the
// obligation (indices into Obligation::names).
struct Atom {
  int kind, in, out;
  bool operator<(const Atom& o) const { return std::tie(kind, in, out) < std::tie(o.kind, o.in, o.out); }
};

struct Hierarchy {
  ltl::Pool pool;
  bool integers = false;  // integer ports, contracts over kAtoms
  Contract system, mid, leaf;
  int subs = 1;  // instances under System
  bool three_levels = false;
  bool s1_from_x = true;  // s1.i := x, else s1.i := s0.o
  bool async = false;
  // Timed hierarchies: every component has a clock input port (System's t,
  // the others' k, all connected to t), and a contract's variables 2.. are
  // these comparisons over it, the port written %c (e.g. "%c >= 1"). Where
  // one of them names a second clock %d (e.g. "%c - %d < 1"), every
  // component has a second clock input port too (System's u, the others'
  // v, all connected to u).
  std::vector<std::string> clock_atoms;
  // Timed hierarchies may have event input ports too: `events` of them
  // (e, then f), of the same names in every component and connected
  // straight down. A contract's variables are then its input and output,
  // the event ports, the clock atoms and last the event atoms, texts over
  // the event ports' names (e.g. "time_until(e) <= 1").
  int events = 0;
  std::vector<std::string> event_atoms;

  std::string qct() const;
  bool two_clocks() const;
};

Hierarchy random_hierarchy(std::mt19937_64& rng, const ltl::GenOptions& options, bool integers = false,
                           const std::vector<std::string>& clock_atoms = {}, int events = 0,
                           const std::vector<std::string>& event_atoms = {});
// The names of a timed hierarchy's event ports, in their order.
std::vector<std::string> event_names(int events);

// One refinement obligation: which component and check it is, and the
// formula (over the component's free variables after the connections are
// substituted) whose satisfiability refutes that step.
struct Obligation {
  std::string component;  // "System" or "Mid"
  std::string check;      // "implementation of c", "environment of s0.d", ...
  int formula;
  std::vector<std::string> names;  // trace names of the free ports, e.g. "System.s0.o"
  std::vector<Atom> atoms;         // the formula's variables over integer ports; empty: its variables are the ports
  // In a timed hierarchy, the trace name of the clock port (e.g.
  // "System.t"); the formula's variables names.size().. are then the
  // hierarchy's clock atoms over it, in their order.
  std::string clock;
  // Where the clock atoms compare two clocks, the trace name of the second
  // one (e.g. "System.u"); empty otherwise.
  std::string clock2;
  // The last `events` of names are event ports (e.g. "System.e"); the
  // clock atoms are followed by the hierarchy's event atoms over them.
  int events = 0;
  int variables() const { return static_cast<int>(atoms.empty() ? names.size() : atoms.size()); }
};
std::vector<Obligation> obligations(Hierarchy& h);

// A refining member of a refinement: its contract, over variables 0 (its
// input) and 1 (its output), and the obligation's variables these ports are
// bound to.
struct Member {
  std::string id;
  Contract contract;
  int input, output;
};
// The obligations of one refinement, appended to `out`: the implementation
// of parent contract p (its ports bound to parent_in and parent_out) by the
// members' normalised guarantees, then each member's environment; over the
// ports' atoms (kAtoms) when `integers`.
// Contract variables 2..events+1 become the last `events` of names (the
// event ports all components share), and the next clock_atoms (the clock
// and event atoms, over the one clock and the events all ports share) the
// obligation's variables names.size()..
void refinement(ltl::Pool& pool, bool integers, const std::string& component, const char* contract_id,
                const Contract& p, int parent_in, int parent_out, const std::vector<Member>& members,
                const std::vector<std::string>& names, std::vector<Obligation>& out, int clock_atoms = 0,
                int events = 0);

// One verdict line of the refinement report, with its counterexample's
// number (0 for none).
struct Verdict {
  std::string component;
  Answer answer;
  int trace = 0;
};
std::vector<Verdict> refinement_verdicts(const std::string& output);

// The counterexamples teld printed (teld_show_traces -a), by number: each a
// lasso over the named variables, the parameters its header gives
// ("-> Parameters: N <-") in every step. A trace with no loop has loop -1.
struct Trace {
  std::vector<std::map<std::string, std::string>> steps;  // each name's value as printed
  int loop = -1;
  // Per step, whether the transition into it was a time elapse (a timed
  // trace's "-- [ time elapse ... ] --"); false for the first step.
  std::vector<bool> timed;
  // Per step, the elapse's printed delta ("f'1/4"), empty where none.
  std::vector<std::string> deltas;
  // Per step, the values printed there, each as printed ("f'1/4"), or
  // "+" and the increase for a value printed as one of the step before
  // ("t = t + f'1/4" gives "+f'1/4", which `steps` leaves out).
  std::vector<std::map<std::string, std::string>> changes;
  // Per step, the inputs of the transition out of it (the events of a
  // timed trace), as the block printed before the next step gives them
  // ("-> Transition Events: N.M <-" or "-> Input: N.M <-"): that block
  // prints only the values that changed since the last such block, so a
  // name it leaves out keeps the value last printed; empty where the
  // transition printed no block (a time elapse, which takes no inputs)
  // and at the last step.
  std::vector<std::map<std::string, std::string>> inputs;
};
std::map<int, Trace> read_traces(const std::string& output);

// What one engine's teld_check_refinement of spec.qct printed: its verdicts
// and every trace, or that it was stopped at its time limit.
struct EngineRun {
  bool stopped = false;
  std::vector<Verdict> verdicts;
  std::map<int, Trace> traces;
};

// Checks the refinements of spec.qct once per engine ("bmc -k 4", "ic3"), in
// the time model of time_flag, with its XML report and every trace read
// back by its number (readback.h), each run in a script named after the
// engine's first word; a fatal error of teld, or a trace a verdict names
// that does not read back the same everywhere, is returned as its answer
// and ends the runs.
constexpr int kMostTraces = 40;
std::vector<EngineRun> run_engines(Workspace& ws, const std::string& time_flag, const std::vector<std::string>& engines,
                                   double seconds, Answer* fatal);
// The steps (from 0) each printed trace marks as a loop start, by number:
// a trace whose loop the engine does not name marks every state equal to
// its last one.
std::map<int, std::vector<int>> loop_marks(const std::string& output);

// The trace as a run over the obligation's variables: a lasso, or a finite
// prefix (loop -1) when the trace has no loop; false when a value is
// missing.
bool to_lasso(const Trace& t, const std::vector<std::string>& names, ltl::Lasso& out, std::string& why);
// The same for an obligation over atoms: the run of the atoms' values, each
// read from the ports' integers at its step and the next (a finite prefix
// leaves out the atoms of its last step that read the next one, which then
// count as free).
bool to_lasso(const Trace& t, const Obligation& ob, ltl::Lasso& out, std::vector<std::vector<bool>>& known,
              std::string& why);

// Whether the run shows f: a lasso satisfies it, a finite prefix is the
// start of a run that does (by the tableau). Given `known` (a run over
// atoms of integer ports), a finite prefix can only be refuted, never
// confirmed. `why` says what failed.
enum class Shown { Yes, No, Unsure };
Shown shows(ltl::Pool& pool, int f, int vars, const ltl::Lasso& run, std::string& why,
            const std::vector<std::vector<bool>>* known = nullptr);

}  // namespace hunt::contracts
