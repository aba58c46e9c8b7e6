// Road "aig": random AIGER circuits with one safety property, proved by
// every engine of the AIG collection (bmc, ic3, itp, dar, avy, and the
// itps, ind and aic3 variants) through the flat interface, under a few
// preprocessing options the case turns; against an explicit search of the
// circuit's states (when they are few enough) and berkeley-abc's pdr, bmc3
// and int. Every counterexample is replayed on the circuit, bmc's must be a
// shortest one, and every invariant is checked over all states. Road
// "aig-live": small circuits with one justice property, by bmc's lasso
// search, ic3's k-liveness and liveness-to-safety over each safety engine,
// against an explicit search for the shortest fair lasso; every lasso is
// replayed.
#include <map>
#include <sstream>

#include "aig/aig_helpers.h"
#include "aig/diff/diff_harness.h"
#include "aig/front/brenlox.h"
#include "aig/graph/aiger.h"
#include "child.h"
#include "hunt.h"

namespace hunt {
namespace {

// The engines each case runs, in this order; bmc gets the case's bound.
const std::vector<std::string> kEngines{"bmc", "ic3", "itp", "dar", "avy", "itps", "ind", "aic3"};

// A circuit of the generic shape: up to 3 inputs, latches of every kind of
// reset (0, 1, none), random gates over everything, a bad state made of a
// few gates, and now and then an invariant constraint. Written in the
// numbering of binary AIGER (inputs, latches, gates with growing indices).
aiger* generic_circuit(std::mt19937_64& rng, bool large) {
  aiger* a = aiger_init();
  const unsigned ni = unsigned(uniform(rng, 0, 3));
  const unsigned nl = unsigned(large ? uniform(rng, 9, 20) : uniform(rng, 1, 9));
  std::vector<unsigned> pool{0};
  for (unsigned i = 1; i <= ni + nl; ++i) pool.push_back(2 * i);
  for (unsigned i = 1; i <= ni; ++i) aiger_add_input(a, 2 * i, nullptr);
  unsigned next = ni + nl + 1;
  // The literal before its sign, in statements of their own: the operands
  // of ^ are drawn in the compiler's order.
  auto any = [&]() {
    const unsigned l = pick(rng, pool);
    return l ^ unsigned(coin(rng));
  };
  auto land = [&](unsigned x, unsigned y) {
    aiger_add_and(a, 2 * next, x, y);
    pool.push_back(2 * next);
    return 2 * next++;
  };
  for (int k = uniform(rng, 3, large ? 40 : 20); k > 0; --k) {
    const unsigned x = any(), y = any();
    land(x, y);
  }
  for (unsigned l = 0; l < nl; ++l) {
    const unsigned lit = 2 * (ni + 1 + l);
    const int kind = uniform(rng, 0, 9);
    // A free start only in the small circuits: the explicit search decides
    // those whatever berkeley-abc makes of them.
    const unsigned reset = kind < 6 ? 0u : kind < 8 || large ? 1u : lit;
    aiger_add_latch(a, lit, any(), reset, nullptr);
  }
  unsigned bad = any();
  for (int k = uniform(rng, 0, 3); k > 0; --k) bad = land(bad, any());
  aiger_add_bad(a, bad, nullptr);
  if (coin(rng, 0.25)) aiger_add_constraint(a, any(), nullptr);
  return a;
}

typedef std::unique_ptr<aiger, void (*)(aiger*)> AigerPtr;

AigerPtr read_aag(const std::string& text) {
  AigerPtr a(aiger_init(), aiger_reset);
  if (aiger_read_from_string(a.get(), text) != nullptr) a.reset();
  return a;
}

// The explicit search: for each state and input, whether the constraints
// hold, the property fails and which state follows; then the fewest steps
// to a failing step along steps that keep the constraints. Only for
// circuits of at most kExplicitBits latches and inputs together.
constexpr std::size_t kExplicitBits = 16;

struct Explicit {
  std::size_t nl = 0, ni = 0;
  std::vector<char> ok, bad;   // per state * 2^ni + input
  std::vector<unsigned> next;  // per state * 2^ni + input
  std::vector<char> initial;   // per state
  int depth = -1;              // fewest steps to a failure, -1 when none
  std::vector<char> vars_of;   // the value of every variable, per state and input
  std::size_t width = 0;
  const aiger* a = nullptr;

  bool lit(std::size_t si, unsigned l) const { return (vars_of[si * width + l / 2] != 0) != ((l & 1) != 0); }

  explicit Explicit(const aiger* c) : nl(c->latches.size()), ni(c->inputs.size()), width(c->maxvar + 1), a(c) {
    const std::size_t S = std::size_t(1) << nl, I = std::size_t(1) << ni;
    ok.assign(S * I, 0);
    bad.assign(S * I, 0);
    next.assign(S * I, 0);
    initial.assign(S, 1);
    vars_of.assign(S * I * width, 0);
    for (std::size_t s = 0; s < S; ++s) {
      for (std::size_t k = 0; k < nl; ++k) {
        const aiger_symbol& l = c->latches[k];
        if (l.reset != l.lit && ((s >> k) & 1) != l.reset) initial[s] = 0;
      }
      for (std::size_t i = 0; i < I; ++i) {
        const std::size_t si = s * I + i;
        char* v = &vars_of[si * width];
        for (std::size_t k = 0; k < nl; ++k) v[c->latches[k].lit / 2] = char((s >> k) & 1);
        for (std::size_t k = 0; k < ni; ++k) v[c->inputs[k].lit / 2] = char((i >> k) & 1);
        for (const aiger_and& g : c->ands) v[g.lhs / 2] = char(lit(si, g.rhs0) && lit(si, g.rhs1));
        bool keep = true;
        for (const aiger_symbol& k : c->constraints) keep = keep && lit(si, k.lit);
        ok[si] = keep;
        bad[si] = keep && lit(si, aig_diff::bad_literal(c));
        unsigned n = 0;
        for (std::size_t k = 0; k < nl; ++k) n |= unsigned(lit(si, c->latches[k].next)) << k;
        next[si] = n;
      }
    }
    // Breadth first from the initial states, over steps that keep the
    // constraints.
    std::vector<int> dist(S, -1);
    std::vector<std::size_t> queue;
    for (std::size_t s = 0; s < S; ++s) {
      if (initial[s]) {
        dist[s] = 0;
        queue.push_back(s);
      }
    }
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const std::size_t s = queue[q];
      for (std::size_t i = 0; i < I; ++i) {
        if (bad[s * I + i]) {
          depth = dist[s];
          return;
        }
      }
      for (std::size_t i = 0; i < I; ++i) {
        const std::size_t si = s * I + i;
        if (ok[si] && dist[next[si]] < 0) {
          dist[next[si]] = dist[s] + 1;
          queue.push_back(next[si]);
        }
      }
    }
  }

  // Why the clauses (AIGER literals over any variable of the circuit, each
  // read in the step that holds it) are no inductive invariant proving the
  // property, or empty when they are one.
  std::string check_invariant(const std::vector<std::vector<int>>& inv) const {
    const std::size_t S = std::size_t(1) << nl, I = std::size_t(1) << ni;
    for (const auto& c : inv) {
      for (const int l : c) {
        if (l < 0 || unsigned(l) / 2 >= width) return "literal " + std::to_string(l) + " beyond the circuit";
      }
    }
    auto in_inv = [&](std::size_t si) {
      for (const auto& c : inv) {
        bool some = false;
        for (const int l : c) some = some || lit(si, unsigned(l));
        if (!some) return false;
      }
      return true;
    };
    for (std::size_t s = 0; s < S; ++s) {
      for (std::size_t i = 0; i < I; ++i) {
        const std::size_t si = s * I + i;
        if (!ok[si]) continue;
        const bool inside = in_inv(si);
        if (initial[s] && !inside) return "the initial state " + std::to_string(s) + " is outside the invariant";
        if (!inside) continue;
        if (bad[si]) return "the bad state " + std::to_string(s) + " is inside the invariant";
        const std::size_t n = next[si];
        for (std::size_t j = 0; j < I; ++j) {
          if (ok[n * I + j] && !in_inv(n * I + j)) {
            return "the invariant is not inductive: state " + std::to_string(s) + " steps to " + std::to_string(n);
          }
        }
      }
    }
    return "";
  }
};

// What one engine answered, as the child writes it: "R" the flat result,
// then "L" a lasso's loop, then one "W" line per list of the witness, or
// "E" and an error.
struct EngineAnswer {
  int result = -1;
  std::string error;
  bool stopped = false;  // ended by the child's time limit: it answered nothing
  bool has_witness = false;
  aig_diff::Witness witness;
};

std::string run_engine(const std::string& aag, const std::string& algorithm, int bound,
                       const std::vector<std::pair<std::string, std::string>>& options) {
  std::ostringstream out;
  AigerPtr a = read_aag(aag);
  if (!a) return "E the circuit does not read\n";
  brenlox_prover* h = brenlox_new();
  if (brenlox_init(h, a.get()) != 0) {
    brenlox_delete(h);
    return "E the circuit was not loaded\n";
  }
  bool set = brenlox_setopt(h, "-a", algorithm.c_str()) == 0;
  for (const auto& [name, value] : options) set = set && brenlox_setopt(h, name.c_str(), value.c_str()) == 0;
  if (bound > 0) set = set && brenlox_setopt(h, "-k", std::to_string(bound).c_str()) == 0;
  const int r = set ? brenlox_prove(h, 0) : -1;
  out << "R " << r << "\n";
  if (r == -1) {
    out << "E " << brenlox_last_error_message(h) << "\n";
  } else if (int* w = brenlox_witness(h)) {
    // A violated liveness property's witness is a lasso: its loop first.
    const aig_diff::Witness wit = aig_diff::parse_witness(w, r == 1 && !a->justice.empty());
    if (wit.loop >= 0) out << "L " << wit.loop << "\n";
    for (const auto& l : wit.lists) {
      out << "W";
      for (const int x : l) out << " " << x;
      out << "\n";
    }
    brenlox_free(w);
  }
  brenlox_delete(h);
  return out.str();
}

EngineAnswer read_answer(const ChildRun& run) {
  EngineAnswer e;
  if (!run.failed.empty()) {
    e.error = run.failed;
    e.stopped = run.stopped;
    return e;
  }
  for (const std::string& l : lines(run.text)) {
    if (l.empty()) continue;
    const std::string rest = l.size() > 2 ? l.substr(2) : "";
    if (l[0] == 'R') e.result = std::stoi(rest);
    if (l[0] == 'E') e.error = rest.empty() ? "an error without a message" : rest;
    if (l[0] == 'L') e.witness.loop = std::stoi(rest);
    if (l[0] == 'W') {
      e.has_witness = true;
      e.witness.lists.emplace_back();
      std::istringstream in(rest);
      for (int x; in >> x;) e.witness.lists.back().push_back(x);
    }
  }
  if (e.result == -1 && e.error.empty()) e.error = "no result";
  return e;
}

// One engine's answer in words: "holds", "violated in N steps" (the steps
// of its counterexample), "unknown", or why it gave none.
std::string in_words(const EngineAnswer& e) {
  if (e.result == -1) return (e.stopped ? "stopped: " : "failed: ") + e.error;
  if (e.result == 0) return "holds";
  if (e.result == 1) {
    if (!e.has_witness) return "violated";
    const std::size_t steps = e.witness.lists.empty() ? 0 : e.witness.lists.size() - 1;
    return "violated in " + std::to_string(steps) + " steps" + (e.witness.loop >= 0 ? " (a lasso)" : "");
  }
  return "unknown";
}

// What the engines of a case answered: each one's verdict in words, under
// the verdict they share (holds or fails when those that decided agree; an
// error when one failed or two contradict each other; unknown when none
// decided). The comparison reads the engines' answers themselves.
Answer engines_answer(const std::vector<std::string>& names, const std::vector<EngineAnswer>& answers) {
  std::string detail;
  bool holds = false, fails = false, failed = false;
  for (std::size_t k = 0; k < answers.size(); ++k) {
    const EngineAnswer& e = answers[k];
    detail += (k == 0 ? "" : ", ") + names[k] + " " + in_words(e);
    holds = holds || e.result == 0;
    fails = fails || e.result == 1;
    failed = failed || (e.result == -1 && !e.stopped);
  }
  if (failed) return Answer{Answer::Kind::Error, detail, "an engine failed"};
  if (holds && fails) return Answer{Answer::Kind::Error, detail, "the engines contradict each other"};
  if (holds) return Answer::holds(detail);
  if (fails) return Answer::fails(detail);
  return Answer{Answer::Kind::Unknown, detail, "no engine decided"};
}

std::vector<std::pair<std::string, std::string>> read_options(const Case& c) {
  std::vector<std::pair<std::string, std::string>> out;
  auto it = c.files.find("options.txt");
  if (it == c.files.end()) return out;
  for (const std::string& l : lines(it->second)) {
    const std::size_t sp = l.find(' ');
    if (sp != std::string::npos) out.push_back({l.substr(0, sp), l.substr(sp + 1)});
  }
  return out;
}

bool simplified(const Case& c) {
  for (const auto& [name, value] : read_options(c)) {
    if ((name == "-simpl" || name == "-simpl-td") && value != "0") return true;
  }
  return false;
}

class AigRoad : public Road {
 public:
  const char* name() const override { return "aig"; }
  const char* summary() const override {
    return "AIGER safety by bmc, ic3, itp, dar, avy, itps, ind, aic3 against explicit search and berkeley-abc";
  }
  int regression_cases() const override { return 8; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    const int shape = uniform(rng, 0, 9);
    aiger* a = shape < 4   ? aig_test::random_counter_circuit(rng, true)
               : shape < 8 ? generic_circuit(rng, false)
                           : generic_circuit(rng, true);
    std::string text;
    aiger_write_to_string(a, aiger_ascii_mode, text);
    aiger_reset(a);
    c.files["case.aag"] = text;
    c.params["bound"] = std::to_string(uniform(rng, 3, 40));
    // One choice of the pipeline's options for every engine of the case.
    std::string opts;
    if (coin(rng, 0.4)) opts += "-simpl " + std::to_string(uniform(rng, 1, 3)) + "\n";
    if (coin(rng, 0.2)) opts += "-simpl-td " + std::to_string(uniform(rng, 1, 3)) + "\n";
    if (coin(rng, 0.3)) opts += "-cnf-algo 1\n";
    if (coin(rng, 0.2)) opts += "-bmc-incr-unroll 0\n";
    if (coin(rng, 0.2)) opts += "-ic3-indgen-mic 1\n";
    if (coin(rng, 0.2)) opts += "-ic3-unroll " + std::to_string(uniform(rng, 0, 2)) + "\n";
    if (coin(rng, 0.2)) opts += "-sat-preproc 0\n";
    if (coin(rng, 0.2)) opts += "-seed " + std::to_string(uniform(rng, 1, 99)) + "\n";
    c.files["options.txt"] = opts;
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    answers_.clear();
    const std::string aag = c.files.at("case.aag");
    const auto options = read_options(c);
    for (const std::string& e : kEngines) {
      const int bound = e == "bmc" ? c.int_param("bound", 20) : 0;
      ws.note("engine " + e + (bound > 0 ? " -k " + std::to_string(bound) : "") +
              " on case.aag with options.txt, through the flat interface in teld_hunt");
      answers_.push_back(read_answer(in_child([&] { return run_engine(aag, e, bound, options); }, 20.0)));
    }
    return engines_answer(kEngines, answers_);
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    explicit_.reset();
    abc_ = aig_diff::AbcVerdict();
    circuit_ = read_aag(c.files.at("case.aag"));
    if (!circuit_) return Answer::error("the circuit does not read");
    const aiger* a = circuit_.get();
    if (a->latches.size() + a->inputs.size() <= kExplicitBits) explicit_ = std::make_unique<Explicit>(a);
    // berkeley-abc does not read a latch without a reset value as free:
    // such circuits are the explicit search's alone.
    bool free_latch = false;
    for (const aiger_symbol& l : a->latches) free_latch = free_latch || l.reset == l.lit;
    if (free_latch) {
      if (!explicit_) return Answer::unknown("a free latch in a circuit too large for the explicit search");
      truth_ = explicit_->depth >= 0 ? explicit_->depth : aig_diff::kHolds;
      exact_ = true;
      return truth_ == aig_diff::kHolds ? Answer::holds() : Answer::fails(std::to_string(truth_));
    }
    // berkeley-abc reads binary AIGER only.
    std::string bin;
    AigerPtr copy = read_aag(c.files.at("case.aag"));
    aiger_write_to_string(copy.get(), aiger_binary_mode, bin);
    ws.write("case.aig", bin);
    const std::string read = "read case.aig; fold; ";
    const std::string out = ws.run("berkeley-abc -c 'echo @P; " + read + "pdr; echo @B; " + read +
                                       "bmc3 -F 60; echo @I; " + read + "int; echo @E' 2>&1",
                                   60.0)
                                .text;
    auto section = [&](const char* from, const char* to) {
      const std::size_t cmd = out.find("ABC command line");
      const std::size_t start = cmd == std::string::npos ? 0 : out.find('\n', cmd);
      const std::size_t b = out.find(from, start);
      const std::size_t e = b == std::string::npos ? b : out.find(to, b);
      return b == std::string::npos || e == std::string::npos ? std::string() : out.substr(b, e - b);
    };
    abc_.pdr = aig_diff::abc_answer(section("@P", "@B"), false);
    abc_.bmc3 = aig_diff::abc_answer(section("@B", "@I"), true);
    abc_.itp = aig_diff::abc_answer(section("@I", "@E"), false);
    // The truth: the explicit search when it ran, else berkeley-abc's
    // answers; the two, and abc's engines among themselves, must not
    // contradict each other.
    exact_ = false;
    truth_ = aig_diff::kUnknown;
    const bool abc_holds =
        abc_.pdr == aig_diff::kHolds || abc_.itp == aig_diff::kHolds || abc_.bmc3 == aig_diff::kHolds;
    const bool abc_fails = abc_.pdr >= 0 || abc_.itp >= 0 || abc_.bmc3 >= 0;
    if (abc_holds && abc_fails) return Answer::error("berkeley-abc's engines contradict each other");
    if (explicit_) {
      truth_ = explicit_->depth >= 0 ? explicit_->depth : aig_diff::kHolds;
      exact_ = true;
      if ((truth_ >= 0 && abc_holds) || (truth_ < 0 && abc_fails) || (abc_.bmc3 >= 0 && abc_.bmc3 != truth_)) {
        return Answer::error("the explicit search says " + std::to_string(truth_) + ", berkeley-abc pdr " +
                             std::to_string(abc_.pdr) + " bmc3 " + std::to_string(abc_.bmc3) + " int " +
                             std::to_string(abc_.itp));
      }
    } else if (abc_.bmc3 >= 0) {
      // bmc3's failure is a shortest one.
      truth_ = abc_.bmc3;
      exact_ = true;
    } else if (abc_holds) {
      truth_ = aig_diff::kHolds;
    } else if (abc_fails) {
      // Found by pdr or int beyond bmc3's frames: at no known depth.
      truth_ = 0;
    } else {
      return Answer::unknown("berkeley-abc did not decide");
    }
    return truth_ == aig_diff::kHolds ? Answer::holds() : Answer::fails(std::to_string(truth_));
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    (void)t;
    if (o.kind == Answer::Kind::Error || o.kind == Answer::Kind::Unknown) {
      why = "oracle: " + o.why;
      return Outcome::Unknown;
    }
    const bool fails = truth_ != aig_diff::kHolds;
    bool unknown = false;
    for (std::size_t k = 0; k < kEngines.size(); ++k) {
      const std::string& e = kEngines[k];
      const EngineAnswer& r = answers_[k];
      const std::string at = e + ": ";
      // An engine out of time on a loaded machine has shown nothing wrong;
      // a crash or an error of its own has.
      if (r.result == -1 && r.stopped) {
        unknown = true;
        why = at + "unknown: " + r.error;
        continue;
      }
      if (r.result == -1) {
        why = at + "failed: " + r.error;
        return Outcome::Disagreed;
      }
      if (r.result == 1) {
        if (!fails) {
          why = at + "violated, but the property holds";
          return Outcome::Disagreed;
        }
        if (!r.has_witness) {
          why = at + "violated without a counterexample";
          return Outcome::Disagreed;
        }
        const std::string bad = aig_diff::replay(circuit_.get(), r.witness);
        if (!bad.empty()) {
          why = at + "its counterexample does not replay: " + bad;
          return Outcome::Disagreed;
        }
        const int depth = int(r.witness.lists.size()) - 1;
        if (exact_ && depth < truth_) {
          why = at + "a counterexample of depth " + std::to_string(depth) + " below the fewest, " +
                std::to_string(truth_);
          return Outcome::Disagreed;
        }
        if (e == "bmc" && exact_ && depth != truth_) {
          why = at + "a counterexample of depth " + std::to_string(depth) + ", not the shortest " +
                std::to_string(truth_);
          return Outcome::Disagreed;
        }
      } else if (r.result == 0) {
        if (fails) {
          why = at + "holds, but the property fails" + (exact_ ? " at depth " + std::to_string(truth_) : "");
          return Outcome::Disagreed;
        }
        if (e == "bmc") {
          why = at + "bmc proved a property";
          return Outcome::Disagreed;
        }
        // A simplified model's invariant is the engine's over that model,
        // not over the circuit: only a run on the circuit itself is checked.
        if (r.has_witness && explicit_ && !simplified(c)) {
          const std::string bad = explicit_->check_invariant(r.witness.lists);
          if (!bad.empty()) {
            why = at + "its invariant is wrong: " + bad;
            return Outcome::Disagreed;
          }
        }
      } else {
        // Unknown: bmc within its bound only where no failure lies within
        // it; the unbounded engines may give up, which decides nothing.
        const int bound = c.int_param("bound", 20);
        if (e == "bmc" && exact_ && fails && truth_ <= bound) {
          why = at + "unknown although a failure lies at depth " + std::to_string(truth_) + " within its bound " +
                std::to_string(bound);
          return Outcome::Disagreed;
        }
        // Avy declines initial states that depend on inputs, which the
        // constraints bring in: a refusal it documents, not a verdict.
        if (e != "bmc" && !(e == "avy" && !circuit_->constraints.empty())) {
          unknown = true;
          why = at + "unknown";
        }
      }
    }
    return unknown ? Outcome::Unknown : Outcome::Agreed;
  }

 private:
  std::vector<EngineAnswer> answers_;
  AigerPtr circuit_{nullptr, aiger_reset};
  std::unique_ptr<Explicit> explicit_;
  aig_diff::AbcVerdict abc_;
  int truth_ = aig_diff::kUnknown;  // the fewest steps to a failure, or kHolds
  bool exact_ = false;              // whether truth_ is the fewest steps, not just some failure
};

HUNT_ROAD(AigRoad);

// The liveness engines; bmc gets the case's bound.
const std::vector<std::string> kLiveEngines{"bmc", "ic3", "l2s-ic3", "l2s-itp", "l2s-dar", "l2s-itps", "l2s-aic3"};

class AigLiveRoad : public Road {
 public:
  const char* name() const override { return "aig-live"; }
  const char* summary() const override {
    return "AIGER liveness by bmc, ic3 and l2s over the safety engines against an explicit lasso search";
  }
  int regression_cases() const override { return 10; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    aiger* a = aig_diff::random_live_circuit(rng);
    std::string text;
    aiger_write_to_string(a, aiger_ascii_mode, text);
    aiger_reset(a);
    c.files["case.aag"] = text;
    c.params["bound"] = std::to_string(uniform(rng, 3, 30));
    std::string opts;
    if (coin(rng, 0.3)) opts += "-cnf-algo 1\n";
    if (coin(rng, 0.2)) opts += "-simpl " + std::to_string(uniform(rng, 1, 3)) + "\n";
    if (coin(rng, 0.2)) opts += "-simpl-live-extract " + std::to_string(uniform(rng, 1, 3)) + "\n";
    if (coin(rng, 0.2)) opts += "-l2s-kind " + std::to_string(uniform(rng, 0, 2)) + "\n";
    c.files["options.txt"] = opts;
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    answers_.clear();
    const std::string aag = c.files.at("case.aag");
    const auto options = read_options(c);
    for (const std::string& e : kLiveEngines) {
      const int bound = e == "bmc" ? c.int_param("bound", 20) : 0;
      ws.note("engine " + e + (bound > 0 ? " -k " + std::to_string(bound) : "") +
              " on case.aag with options.txt, through the flat interface in teld_hunt");
      answers_.push_back(read_answer(in_child([&] { return run_engine(aag, e, bound, options); }, 20.0)));
    }
    return engines_answer(kLiveEngines, answers_);
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    circuit_ = read_aag(c.files.at("case.aag"));
    if (!circuit_) return Answer::error("the circuit does not read");
    lasso_ = aig_diff::shortest_fair_lasso(circuit_.get());
    return lasso_ < 0 ? Answer::holds() : Answer::fails(std::to_string(lasso_));
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    (void)t;
    if (o.kind == Answer::Kind::Error) {
      why = "oracle: " + o.why;
      return Outcome::Unknown;
    }
    bool unknown = false;
    for (std::size_t k = 0; k < kLiveEngines.size(); ++k) {
      const std::string& e = kLiveEngines[k];
      const EngineAnswer& r = answers_[k];
      const std::string at = e + ": ";
      // An engine out of time on a loaded machine has shown nothing wrong;
      // a crash or an error of its own has.
      if (r.result == -1 && r.stopped) {
        unknown = true;
        why = at + "unknown: " + r.error;
        continue;
      }
      if (r.result == -1) {
        why = at + "failed: " + r.error;
        return Outcome::Disagreed;
      }
      if (r.result == 1) {
        if (lasso_ < 0) {
          why = at + "violated, but no fair lasso exists";
          return Outcome::Disagreed;
        }
        const std::string bad = r.has_witness ? aig_diff::replay(circuit_.get(), r.witness) : "no counterexample";
        if (!bad.empty()) {
          why = at + "its lasso does not replay: " + bad;
          return Outcome::Disagreed;
        }
        // A lasso encoding may need the loop's first state once more to
        // meet a condition there: bmc's lasso on the circuit itself is the
        // fewest steps or one more (a simplified or constrained model's
        // lasso, mapped back, may be longer).
        const int steps = int(r.witness.lists.size());
        const bool plain = !simplified(c) && !contains(c.files.at("options.txt"), "-simpl-live-extract");
        if (steps < lasso_ || (e == "bmc" && plain && steps > lasso_ + 1)) {
          why = at + "a lasso of " + std::to_string(steps) + " steps, the fewest are " + std::to_string(lasso_);
          return Outcome::Disagreed;
        }
      } else if (r.result == 0) {
        if (lasso_ >= 0) {
          why = at + "holds, but a fair lasso of " + std::to_string(lasso_) + " steps exists";
          return Outcome::Disagreed;
        }
        if (e == "bmc") {
          why = at + "bmc proved a property";
          return Outcome::Disagreed;
        }
      } else if (e == "bmc") {
        const int bound = c.int_param("bound", 20);
        if (lasso_ >= 0 && lasso_ < bound && contains(c.files.at("options.txt"), "-simpl-live-extract")) {
          // The bound counts the steps of the strengthened model, whose
          // stabilising constraints may ask a fair lasso for more steps.
          unknown = true;
          why = at + "unknown within its bound on the strengthened model";
        } else if (lasso_ >= 0 && lasso_ < bound) {
          why = at + "unknown although a fair lasso of " + std::to_string(lasso_) + " steps lies within its bound " +
                std::to_string(bound);
          return Outcome::Disagreed;
        }
      } else {
        unknown = true;
        why = at + "unknown";
      }
    }
    return unknown ? Outcome::Unknown : Outcome::Agreed;
  }

 private:
  std::vector<EngineAnswer> answers_;
  AigerPtr circuit_{nullptr, aiger_reset};
  int lasso_ = -1;
};

HUNT_ROAD(AigLiveRoad);

}  // namespace
}  // namespace hunt
