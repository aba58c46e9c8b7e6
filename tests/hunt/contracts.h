// What the contract roads share: random component hierarchies with LTL
// contracts over boolean ports, their refinement obligations built apart
// from teld (as the refinement check defines them: the subcontracts'
// normalised guarantees against the parent's, connections substituted), and
// the reading of teld's refinement report and of its counterexample traces.
#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

#include "hunt.h"
#include "ltl.h"

namespace hunt::contracts {

// A contract over a component's two ports (variables 0: its input, 1: its
// output).
struct Contract {
  int assume;
  int guarantee;
};

// A hierarchy: System (x in, y out) refined by one or two instances s0, s1,
// each a Leaf, or a Mid refined by two Leaf instances a and b in series.
// Every component has one contract: System's "c", the others' "d".
struct Hierarchy {
  ltl::Pool pool;
  Contract system, mid, leaf;
  int subs = 1;  // instances under System
  bool three_levels = false;
  bool s1_from_x = true;  // s1.i := x, else s1.i := s0.o
  bool async = false;

  std::string qct() const;
};

Hierarchy random_hierarchy(std::mt19937_64& rng, const ltl::GenOptions& options);

// One refinement obligation: which component and check it is, and the
// formula (over the component's free variables after the connections are
// substituted) whose satisfiability refutes that step.
struct Obligation {
  std::string component;  // "System" or "Mid"
  std::string check;      // "implementation of c", "environment of s0.d", ...
  int formula;
  std::vector<std::string> names;  // trace names of the formula's variables, e.g. "System.s0.o"
};
std::vector<Obligation> obligations(Hierarchy& h);

// One verdict line of the refinement report, with its counterexample's
// number (0 for none).
struct Verdict {
  std::string component;
  Answer answer;
  int trace = 0;
};
std::vector<Verdict> refinement_verdicts(const std::string& output);

// The counterexamples teld printed (teld_show_traces -a), by number: each a
// lasso over the named variables. A trace with no loop has loop -1.
struct Trace {
  std::vector<std::map<std::string, bool>> steps;
  int loop = -1;
};
std::map<int, Trace> read_traces(const std::string& output);

// The trace as a run over the obligation's variables: a lasso, or a finite
// prefix (loop -1) when the trace has no loop; false when a value is
// missing.
bool to_lasso(const Trace& t, const std::vector<std::string>& names, ltl::Lasso& out, std::string& why);

// Whether the run shows f: a lasso satisfies it, a finite prefix satisfies
// it on every continuation (no run that starts with the prefix violates
// it, by the tableau); `why` says what failed.
bool shows(ltl::Pool& pool, int f, int vars, const ltl::Lasso& run, std::string& why);

}  // namespace hunt::contracts
