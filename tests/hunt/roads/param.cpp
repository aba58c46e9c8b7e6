// Road "param": parametric architectures (an array of n leaves in a chain or
// a bank, over boolean or integer ports; a bank may read a quorum m, a
// parameter used only in a connection, or an enumeration parameter mode
// that picks how it combines; n may be 0) checked by
// teld_check_param_refinement with every engine (bdd, SAT or SMT bmc, ic3,
// auto) and assignment bound, against brute force over the parameters: each
// admissible assignment is instantiated and its refinement decided by the
// hunts' tableau (boolean ports) and by a plain check of the instance
// written (which must load); every value the report names must be named
// rightly, and no value may be left out. At n = 0 the refinement has no
// member: the instantiation must refuse to write an instance without the
// claim, and the tableau alone decides. The shape "sub" puts the
// parameter one level down: two instances of Mid, each with its own m
// sizing a chain of leaves, under a system with no parameter of its own
// (or one that only an assumption reads), Mid's contract read at its
// instance's m; both the system's regions (over s[0].m and s[1].m) and
// Mid's (over m) are checked, against the tableau and the plain check of
// every instance. A case over boolean ports without past or bounded
// operators and with n from 1 may be checked in timed time instead (ic3,
// bmc, auto): there each instance's plain check in timed time is the
// truth (the tableau reads discrete runs), and a counterexample is read
// back for its parameter values and its connections.
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <tuple>

#include "contracts.h"
#include "hunt.h"
#include "ltl.h"
#include "ltl_read.h"
#include "readback.h"

namespace hunt {
namespace {

// A region teld prints, a condition over the parameter n, evaluated at a
// value of n; false when the text cannot be read.
class Region {
 public:
  // The names a region may read: the parameters with their values, and the
  // values of the enumeration parameter as numbers.
  using Names = std::map<std::string, long>;
  static bool eval(const std::string& text, long n, bool& value) { return eval(text, Names{{"n", n}}, value); }
  static bool eval(const std::string& text, const Names& names, bool& value) {
    Region r(text, names);
    if (!r.implies(value)) return false;
    r.skip();
    return r.at_ == r.text_.size();
  }

 private:
  Region(const std::string& t, const Names& names) : text_(t), names_(names) {}
  void skip() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool eat(const std::string& s) {
    skip();
    if (text_.compare(at_, s.size(), s) != 0) return false;
    at_ += s.size();
    return true;
  }
  bool implies(bool& v) {
    if (!disjunction(v)) return false;
    if (eat("->")) {
      bool w = false;
      if (!implies(w)) return false;
      v = !v || w;
    }
    return true;
  }
  bool disjunction(bool& v) {
    if (!conjunction(v)) return false;
    while (eat("|")) {
      bool w = false;
      if (!conjunction(w)) return false;
      v = v || w;
    }
    return true;
  }
  bool conjunction(bool& v) {
    if (!negation(v)) return false;
    while (eat("&")) {
      bool w = false;
      if (!negation(w)) return false;
      v = v && w;
    }
    return true;
  }
  bool negation(bool& v) {
    if (eat("!")) {
      if (!negation(v)) return false;
      v = !v;
      return true;
    }
    if (eat("TRUE")) return v = true, true;
    if (eat("FALSE")) return v = false, true;
    skip();
    // A parenthesis opens a condition or an arithmetic term: try the first.
    const std::size_t start = at_;
    if (eat("(")) {
      if (implies(v) && eat(")")) return true;
      at_ = start;
    }
    long a = 0, b = 0;
    if (!term(a)) return false;
    static const std::vector<std::string> ops{"!=", "<=", ">=", "=", "<", ">"};
    for (const std::string& op : ops) {
      if (!eat(op)) continue;
      if (!term(b)) return false;
      v = op == "!="   ? a != b
          : op == "<=" ? a <= b
          : op == ">=" ? a >= b
          : op == "="  ? a == b
          : op == "<"  ? a < b
                       : a > b;
      return true;
    }
    return false;
  }
  bool term(long& v) {
    if (!factor(v)) return false;
    for (;;) {
      long w = 0;
      if (eat("+")) {
        if (!factor(w)) return false;
        v += w;
      } else if (eat("-")) {
        if (!factor(w)) return false;
        v -= w;
      } else {
        return true;
      }
    }
  }
  bool factor(long& v) {
    skip();
    if (eat("(")) return term(v) && eat(")");
    if (eat("-")) {
      if (!factor(v)) return false;
      v = -v;
      return true;
    }
    if (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      v = 0;
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
        v = v * 10 + (text_[at_++] - '0');
      return true;
    }
    std::size_t end = at_;
    // A name may be a parameter of a sub-instance: s[0].m.
    auto in_name = [&](char ch) {
      return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' || ch == '[' || ch == ']';
    };
    while (end < text_.size() && in_name(text_[end])) ++end;
    if (end == at_) return false;
    auto found = names_.find(text_.substr(at_, end - at_));
    if (found == names_.end()) return false;
    at_ = end;
    v = found->second;
    return true;
  }

  const std::string& text_;
  const Names& names_;
  std::size_t at_ = 0;
};

// The values of the enumeration parameter mode, and what they make of the
// bank's outputs.
const std::vector<std::string> kModes{"all", "any"};

// One step of a refinement report: "implementation" or "environment", and
// what teld said: the verdict, with the regions that follow it.
struct Step {
  std::string component;  // the component whose refinement the step checks
  std::string kind;
  std::string verdict;  // OK, BOUND OK, NOT OK, UNKNOWN
  std::string ok, not_ok, unknown;
  bool has_ok = false, has_not_ok = false, has_unknown = false;
  bool ok_bounded = false;  // the region that holds is printed "BOUND OK"
  // The counterexamples the report names for the step: the trace's number
  // and the region of the values it stands for.
  std::vector<std::pair<int, std::string>> traces;
};

std::vector<Step> read_steps(const std::string& output) {
  static const std::regex head(R"re(Checking the correct (implementation|environment) of "[^"]*"\.\.\. \[([A-Z ]+))re");
  static const std::regex region(R"re(^\s*\[(OK|BOUND OK|NOT OK|UNKNOWN) with the following assumption '([^']*)')re");
  static const std::regex trace(R"re(^\s*\[trace (\d+) is a ctx for '([^']*)'\])re");
  static const std::regex component(R"re(^Checking refinement of component: (\S+))re");
  std::vector<Step> out;
  std::string current;
  for (const std::string& l : lines(output)) {
    std::smatch m;
    if (std::regex_search(l, m, component)) {
      current = m[1].str();
    } else if (std::regex_search(l, m, head)) {
      Step s;
      s.component = current;
      s.kind = m[1].str();
      s.verdict = m[2].str();
      out.push_back(s);
    } else if (!out.empty() && std::regex_search(l, m, trace)) {
      out.back().traces.emplace_back(std::stoi(m[1].str()), m[2].str());
    } else if (!out.empty() && std::regex_search(l, m, region)) {
      Step& s = out.back();
      const std::string which = m[1].str();
      if (which == "OK" || which == "BOUND OK") s.ok = m[2].str(), s.has_ok = true, s.ok_bounded = which != "OK";
      if (which == "NOT OK") s.not_ok = m[2].str(), s.has_not_ok = true;
      if (which == "UNKNOWN") s.unknown = m[2].str(), s.has_unknown = true;
    }
  }
  return out;
}

// The names of the atoms of kAtoms over two integer ports, in their order.
std::vector<std::string> atom_names(const std::string& in, const std::string& out) {
  std::vector<std::string> names;
  for (const contracts::AtomKind& k : contracts::kAtoms) {
    std::string t = k.text;
    for (std::size_t at; (at = t.find("%i")) != std::string::npos;) t.replace(at, 2, in);
    for (std::size_t at; (at = t.find("%o")) != std::string::npos;) t.replace(at, 2, out);
    names.push_back("(" + t + ")");
  }
  return names;
}

class ParamRoad : public Road {
 private:
  struct Value {
    int n;
    int m;     // the quorum, -1 where the instance keeps it (or has none)
    int mode;  // the index of the enumeration's value in kModes, or -1
    bool implementation = true, environment = true;
    // Under bmc: whether plain bmc at the case's bound shows the step fail.
    bool implementation_in_bound = false, environment_in_bound = false;

    std::string text() const {
      std::string t = "n = " + std::to_string(n);
      if (m >= 0) t += ", m = " + std::to_string(m);
      if (mode >= 0) t += ", mode = " + kModes[static_cast<std::size_t>(mode)];
      return t;
    }
    std::string file() const {
      std::string t = std::to_string(n);
      if (m >= 0) t += "_m" + std::to_string(m);
      if (mode >= 0) t += "_" + kModes[static_cast<std::size_t>(mode)];
      return t;
    }
    // What a region of the report may read at this assignment.
    Region::Names names() const {
      Region::Names out{{"n", n}};
      if (m >= 0) out["m"] = m;
      if (mode >= 0) {
        out["mode"] = mode;
        for (std::size_t k = 0; k < kModes.size(); ++k) out[kModes[k]] = static_cast<long>(k);
      }
      return out;
    }
  };

  // What one assignment's instance says of a component's two steps, with
  // the names a region of the report reads at it.
  struct Truth {
    std::string text;
    Region::Names names;
    bool implementation = true, environment = true;
    // Under bmc: whether plain bmc at the case's bound shows the step fail.
    bool implementation_in_bound = false, environment_in_bound = false;
  };

  // How a system's output y is made of its members' outputs o: the last
  // of a chain, any of them, all of them, at least a quorum of them.
  enum class Join { Chain, Any, All, Quorum };

  // The contracts of the shape "sub", read back from the case: System's c
  // over x and y, Mid's d (its guarantee d1 at m = 1, d2 above) and Leaf's
  // e over i and o (each formula's two ports variables 0 and 1), and how
  // System's y is made of its members' outputs.
  struct SubContracts {
    int ca = -1, cg = -1, da = -1, d1 = -1, d2 = -1, ea = -1, eg = -1;
    Join join = Join::Chain;
    int d_at(long m) const { return m == 1 ? d1 : d2; }
  };

  static bool read_sub(const Case& c, ltl::Pool& pool, SubContracts& out) {
    const std::map<std::string, int> xy{{"x", 0}, {"y", 1}}, io{{"i", 0}, {"o", 1}};
    out.ca = ltl::read(pool, c.param("ca"), xy), out.cg = ltl::read(pool, c.param("cg"), xy);
    out.da = ltl::read(pool, c.param("da"), io), out.d1 = ltl::read(pool, c.param("d1"), io);
    out.d2 = ltl::read(pool, c.param("d2"), io), out.ea = ltl::read(pool, c.param("ea"), io);
    out.eg = ltl::read(pool, c.param("eg"), io);
    const std::string join = c.param("join");
    out.join = join == "chain" ? Join::Chain : join == "or" ? Join::Any : Join::All;
    for (int f : {out.ca, out.cg, out.da, out.d1, out.d2, out.ea, out.eg})
      if (f < 0) return false;
    return true;
  }

 public:
  const char* name() const override { return "param"; }
  const char* summary() const override {
    return "parametric refinement (bdd, SAT/SMT bmc, ic3, auto; -b; discrete and timed time) against each instance by "
           "tableau and plain check";
  }
  // 11 and 22: counterexamples found for values their own parameters do
  // not take.
  std::vector<std::uint64_t> regression_seeds() const override { return {1, 2, 3, 4, 5, 6, 11, 22}; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    ltl::Pool pool;
    ltl::GenOptions o;
    o.past = coin(rng, 0.3);
    o.bounded = coin(rng, 0.2);
    const int hi = uniform(rng, 2, 4);
    static const std::vector<std::string> shapes{"chain", "or", "and", "quorum", "mode", "sub"};
    const std::string drawn_shape = pick(rng, shapes);
    // A bank may be empty: at n = 0 its refinement has no member.
    const int lo = drawn_shape != "chain" && coin(rng, 0.3) ? 0 : 1;
    std::string assumption;
    if (coin(rng, 0.4)) {
      const int k = uniform(rng, 1, hi);
      static const std::vector<std::string> ops{">=", "<=", "!="};
      assumption = "n " + pick(rng, ops) + " " + std::to_string(k);
    }
    // Integer ports (the SMT engines answer those) carry contracts over
    // the comparisons of kAtoms, and can only be chained.
    const bool integers = coin(rng, 0.35);
    if (integers) o.bounded = false;
    const int vars = integers ? static_cast<int>(contracts::kAtoms.size()) : 2;
    auto assumption_formula = [&] {
      return coin(rng) ? pool.constant(true) : ltl::random_formula(pool, rng, vars, 2, o);
    };
    auto guarantee_formula = [&] {
      if (!coin(rng)) return ltl::random_formula(pool, rng, vars, 2, o);
      // The consequent drawn first, in a statement of its own: as arguments
      // of one call the draws would take the compiler's order.
      const int then = ltl::random_formula(pool, rng, vars, 1, o);
      return pool.unary(ltl::Op::Globally,
                        pool.mk_implies(ltl::random_formula(pool, rng, vars, 1, o), pool.unary(ltl::Op::Next, then)));
    };
    auto contract = [&](const std::vector<std::string>& ports) {
      std::vector<std::string> names = ports;
      if (integers) names = atom_names(ports[0], ports[1]);
      const int a = assumption_formula();
      const int g = guarantee_formula();
      return "    assume : " + pool.text(a, names) + ";\n    guarantee : " + pool.text(g, names) + ";\n";
    };
    const std::string type = integers ? "integer" : "boolean";
    const std::string shape = integers ? "chain" : drawn_shape;
    if (shape == "sub") {
      generate_sub(
          rng, c,
          [&](const char* in, const char* out) {
            const int f = guarantee_formula();
            return pool.text(f, {in, out});
          },
          [&](const char* in, const char* out) {
            const int f = assumption_formula();
            return pool.text(f, {in, out});
          });
      return c;
    }
    // The quorum m is read by a connection only: an ordinary parameter,
    // which the instance keeps, unless an assumption makes it one of the
    // architecture's, which the instance gets the value of.
    const bool m_arch = shape == "quorum" && coin(rng);
    std::string t = "COMPONENT System system\nINTERFACE\n  PARAMETER n : " + std::to_string(integers ? 1 : lo) + ".." +
                    std::to_string(hi) + ";\n";
    if (shape == "quorum") t += "  PARAMETER m : 1.." + std::to_string(hi) + ";\n";
    if (shape == "mode") t += "  PARAMETER mode : {" + kModes[0] + ", " + kModes[1] + "};\n";
    if (!assumption.empty()) t += "  PARAMETER ASSUMPTIONS " + assumption + ";\n";
    if (m_arch) t += "  PARAMETER ASSUMPTIONS m >= 1;\n";
    t += "  INPUT PORT x : " + type + ";\n  OUTPUT PORT y : " + type + ";\n  CONTRACT c\n" + contract({"x", "y"});
    t += "REFINEMENT\n  SUB s : array (n) of Leaf;\n";
    if (shape == "chain") {
      t += "  CONNECTION s[0].i := x;\n  CONNECTION s[k].i := s[k - 1].o for 1 <= k < n;\n"
           "  CONNECTION y := s[n - 1].o;\n";
    } else {
      t += "  CONNECTION s[k].i := x for 0 <= k < n;\n";
      if (shape == "quorum") {
        t += "  CONNECTION y := count(for 0 <= k < n, s[k].o) >= m;\n";
      } else if (shape == "mode") {
        t += "  CONNECTION y := big_and(for 0 <= k < n, s[k].o) if mode = " + kModes[0] + ";\n" +
             "  CONNECTION y := big_or(for 0 <= k < n, s[k].o) if mode = " + kModes[1] + ";\n";
      } else {
        t += "  CONNECTION y := big_" + shape + "(for 0 <= k < n, s[k].o);\n";
      }
    }
    t += "  CONTRACT c REFINEDBY s[k].d for 0 <= k < n;\n\n";
    t += "COMPONENT Leaf\nINTERFACE\n  INPUT PORT i : " + type + ";\n  OUTPUT PORT o : " + type + ";\n  CONTRACT d\n" +
         contract({"i", "o"});
    c.files["spec.qct"] = t;
    c.params["high"] = std::to_string(hi);
    c.params["low"] = std::to_string(integers ? 1 : lo);
    c.params["shape"] = shape;
    c.params["m_arch"] = m_arch ? "1" : "0";
    c.params["assumption"] = assumption;
    static const std::vector<std::string> engines{"bdd", "bmc", "ic3", "auto"};
    static const std::vector<std::string> smt_engines{"bmc", "ic3", "auto"};
    c.params["engine"] = pick(rng, integers ? smt_engines : engines);
    c.params["ports"] = type;
    c.params["bound"] = std::to_string(uniform(rng, 4, 12));
    c.params["assignments"] = std::to_string(coin(rng, 0.5) ? 0 : uniform(rng, 1, hi));
    // Drawn last, so that the cases of the discrete draws stay as they were.
    if (!integers && !o.past && !o.bounded && lo >= 1 && coin(rng, 0.5)) {
      c.params["time"] = "timed";
      static const std::vector<std::string> timed_engines{"bmc", "ic3", "auto"};
      c.params["engine"] = pick(rng, timed_engines);
    }
    return c;
  }

  // The shape "sub": a system of two instances of Mid, whose parameter m
  // sizes a chain of leaves and picks Mid's guarantee; the system has no
  // parameter, or one that only an assumption reads. guarantee and
  // assumption draw a formula's text over two ports.
  template <typename Guarantee, typename Assumption>
  static void generate_sub(std::mt19937_64& rng, Case& c, Guarantee guarantee, Assumption assumption) {
    const int hi = uniform(rng, 2, 3);
    std::string m_assumption;
    if (coin(rng, 0.4)) {
      static const std::vector<std::string> assumptions{"m >= 2", "m <= 2", "m != 2"};
      m_assumption = pick(rng, assumptions);
    }
    const bool own = coin(rng, 0.3);
    static const std::vector<std::string> joins{"chain", "or", "and"};
    const std::string join = pick(rng, joins);
    // Each drawn in a statement of its own, in this order.
    const std::string ca = assumption("x", "y");
    const std::string cg = guarantee("x", "y");
    const std::string da = assumption("i", "o");
    const std::string d1 = guarantee("i", "o");
    const std::string d2 = guarantee("i", "o");
    const std::string ea = assumption("i", "o");
    const std::string eg = guarantee("i", "o");
    std::string t = "COMPONENT System system\nINTERFACE\n";
    if (own) t += "  PARAMETER k : 1..2;\n  PARAMETER ASSUMPTIONS k >= 1;\n";
    t += "  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n  CONTRACT c\n    assume : " + ca +
         ";\n    guarantee : " + cg + ";\nREFINEMENT\n  SUB s : array (2) of Mid;\n";
    if (join == "chain") {
      t += "  CONNECTION s[0].i := x;\n  CONNECTION s[1].i := s[0].o;\n  CONNECTION y := s[1].o;\n";
    } else {
      t += "  CONNECTION s[j].i := x for 0 <= j < 2;\n  CONNECTION y := big_" + join + "(for 0 <= j < 2, s[j].o);\n";
    }
    t += "  CONTRACT c REFINEDBY s[j].d for 0 <= j < 2;\n\nCOMPONENT Mid\nINTERFACE\n  PARAMETER m : 1.." +
         std::to_string(hi) + ";\n";
    if (!m_assumption.empty()) t += "  PARAMETER ASSUMPTIONS " + m_assumption + ";\n";
    t += "  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n  CONTRACT d\n    assume : " + da +
         ";\n    guarantee : ((m = 1) -> (" + d1 + ")) & ((m != 1) -> (" + d2 +
         "));\nREFINEMENT\n  SUB r : array (m) of Leaf;\n  CONNECTION r[0].i := i;\n"
         "  CONNECTION r[j].i := r[j - 1].o for 1 <= j < m;\n  CONNECTION o := r[m - 1].o;\n"
         "  CONTRACT d REFINEDBY r[j].e for 0 <= j < m;\n\nCOMPONENT Leaf\nINTERFACE\n  INPUT PORT i : boolean;\n"
         "  OUTPUT PORT o : boolean;\n  CONTRACT e\n    assume : " +
         ea + ";\n    guarantee : " + eg + ";\n";
    c.files["spec.qct"] = t;
    c.params["shape"] = "sub";
    c.params["high_m"] = std::to_string(hi);
    c.params["m_assumption"] = m_assumption;
    c.params["own"] = own ? "1" : "0";
    c.params["join"] = join;
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"ca", ca}, {"cg", cg}, {"da", da}, {"d1", d1}, {"d2", d2}, {"ea", ea}, {"eg", eg}}) {
      c.params[key] = text;
    }
    static const std::vector<std::string> engines{"bdd", "bmc", "ic3", "auto"};
    c.params["engine"] = pick(rng, engines);
    c.params["ports"] = "boolean";
    c.params["bound"] = std::to_string(uniform(rng, 4, 12));
    c.params["assignments"] = std::to_string(coin(rng, 0.5) ? 0 : uniform(rng, 1, 4));
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    const std::string engine = c.param("engine");
    std::string cmd = "teld_check_param_refinement -i spec.qct -a " + engine;
    if (engine == "bmc") cmd += " -k " + c.param("bound");
    if (c.int_param("assignments", 0) > 0) cmd += " -b " + c.param("assignments");
    const Workspace::Run run =
        ws.teld(time_flag(c), readback::with_xml(cmd) + "\n" + readback::script(kMostTraces), "param.teld", 30.0);
    // ic3 over integer ports need not end: no answer is no wrong answer.
    if (run.stopped) return Answer::unknown("teld did not end in its time");
    const std::vector<Answer> fatal = teld_verdicts(run);
    if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error) return fatal[0];
    steps_ = read_steps(readback::before_traces(run.text));
    // Every counterexample the report names, read back by its number.
    const readback::Traces back = readback::read(run.text, ws.dir());
    traces_ = back.shown;
    std::vector<int> named;
    for (const Step& s : steps_)
      for (const auto& [number, region] : s.traces) named.push_back(number);
    if (std::string why; !readback::agree(back, named, why)) return Answer::error("traces read back: " + why);
    return Answer::holds();
  }

  // Each admissible assignment instantiated and checked alone: per
  // assignment, whether the implementation step holds and whether every
  // environment step does.
  Answer oracle(const Case& c, Workspace& ws) override {
    values_.clear();
    conflict_.clear();
    if (c.param("shape") == "sub") return oracle_sub(c, ws);
    const int lo = c.int_param("low", 1);
    const int hi = c.int_param("high", 1);
    const std::string shape = c.param("shape");
    const bool m_arch = c.param("m_arch") == "1";
    // Over integer ports the instances are infinite-state: ic3 decides them
    // (or says it cannot), where BDDs decide the boolean ones.
    const bool integers = c.param("ports") == "integer";
    for (int v = lo; v <= hi; ++v) {
      if (!admissible(c, v)) continue;
      // The assignments of the other parameters instantiated with n = v.
      std::vector<Value> choices;
      if (shape == "quorum" && m_arch) {
        for (int w = 1; w <= hi; ++w) choices.push_back(Value{v, w, -1});
      } else if (shape == "mode") {
        for (int k = 0; k < static_cast<int>(kModes.size()); ++k) choices.push_back(Value{v, -1, k});
      } else {
        choices.push_back(Value{v, -1, -1});
      }
      for (Value value : choices) {
        const Answer a = decide(c, ws, value, integers);
        if (a.kind != Answer::Kind::Holds) return a;
        values_.push_back(value);
      }
    }
    return Answer::holds();
  }

  // Each component's two steps as the plain check of an instance says them:
  // component -> (implementation holds, every environment holds); false
  // (with why) when a step is neither OK nor NOT OK.
  static bool plain_steps(const std::string& text, std::map<std::string, std::pair<bool, bool>>& out,
                          std::string& why) {
    for (const Step& s : read_steps(text)) {
      if (s.verdict != "OK" && s.verdict.rfind("NOT OK", 0) != 0) return why = "answered " + s.verdict, false;
      auto& [imp, env] = out.try_emplace(s.component, true, true).first->second;
      (s.kind == "implementation" ? imp : env) &= s.verdict == "OK";
    }
    return true;
  }

  // The shape "sub": Mid's truth per value of m by the tableau (a chain of
  // m leaves), the system's per assignment of its instances' m (and of k)
  // by the tableau over Mid's contract at each instance's m; each
  // assignment's instance is written and checked alone, and must agree.
  Answer oracle_sub(const Case& c, Workspace& ws) {
    sub_system_.clear();
    sub_mid_.clear();
    ltl::Pool pool;
    SubContracts f;
    if (!read_sub(c, pool, f)) return Answer::error("a contract formula cannot be read");
    std::vector<int> ms;
    for (int m = 1; m <= c.int_param("high_m", 2); ++m) {
      bool ok = true;
      if (!c.param("m_assumption").empty() && !Region::eval(c.param("m_assumption"), Region::Names{{"m", m}}, ok))
        return Answer::error("the assumption of m cannot be read");
      if (ok) ms.push_back(m);
    }
    // A truth the tableau did not decide (a large instance) is the plain
    // check's, taken from the first instance that has it.
    std::map<int, Truth> mid;
    std::map<int, bool> mid_decided;
    std::string why;
    for (int m : ms) {
      Truth t{"m = " + std::to_string(m), {{"m", m}}};
      const std::vector<std::pair<int, int>> leaves(static_cast<std::size_t>(m), {f.ea, f.eg});
      mid_decided[m] = refinement(pool, f.da, f.d_at(m), leaves, Join::Chain, 0, t.implementation, t.environment, why);
      mid[m] = t;
    }
    const std::vector<int> ks = c.param("own") == "1" ? std::vector<int>{1, 2} : std::vector<int>{-1};
    const bool bmc = c.param("engine") == "bmc";
    for (int k : ks) {
      for (int a : ms) {
        for (int b : ms) {
          std::string assign = "s[0].m = " + std::to_string(a) + ", s[1].m = " + std::to_string(b);
          Truth t{assign, {{"s[0].m", a}, {"s[1].m", b}}};
          if (k > 0) {
            assign += ", k = " + std::to_string(k);
            t.text = assign;
            t.names["k"] = k;
          }
          const std::vector<std::pair<int, int>> members{{f.da, f.d_at(a)}, {f.da, f.d_at(b)}};
          bool decided = refinement(pool, f.ca, f.cg, members, f.join, 0, t.implementation, t.environment, why);
          const std::string file = std::to_string(a) + "_" + std::to_string(b) + (k > 0 ? "_" + std::to_string(k) : "");
          const std::string inst = "inst_" + file + ".qct";
          const Workspace::Run run = ws.teld("-teld-discrete-time",
                                             "teld_instantiate_parametric_arch -i spec.qct -p \"" + assign + "\" -o " +
                                                 inst + "\nreset\nteld_check_refinement -i " + inst + " -a bdd\n",
                                             "value_" + file + ".teld", 30.0);
          if (run.stopped) return Answer::unknown("the plain check of " + assign + " did not end");
          const std::vector<Answer> fatal = teld_verdicts(run);
          if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error)
            return Answer::error(assign + ": " + fatal[0].why);
          // The type each instance of Mid got, as the instance file says.
          std::map<std::string, int> typed;
          {
            std::ifstream in(ws.path(inst));
            const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            static const std::regex sub(R"re(SUB s\[([01])\]: (\w+);)re");
            for (std::sregex_iterator it(written.begin(), written.end(), sub), end; it != end; ++it)
              typed[(*it)[2].str()] = (*it)[1].str() == "0" ? a : b;
            if (typed.empty()) return Answer::error(assign + ": the instance places no instance of Mid");
          }
          std::map<std::string, std::pair<bool, bool>> plain;
          if (!plain_steps(run.text, plain, why)) return Answer::unknown("the plain check of " + assign + " " + why);
          auto agree = [&](const std::string& comp, Truth& truth, bool& by_tableau) {
            auto got = plain.find(comp);
            if (got == plain.end()) {
              conflict_ = assign + ": the plain check printed no step of " + comp;
              return;
            }
            if (!by_tableau) {
              std::tie(truth.implementation, truth.environment) = got->second;
              by_tableau = true;
              return;
            }
            if (got->second != std::make_pair(truth.implementation, truth.environment) && conflict_.empty()) {
              conflict_ = assign + ": the plain check of " + comp + " says implementation " +
                          (got->second.first ? "OK" : "NOT OK") + ", environment " +
                          (got->second.second ? "OK" : "NOT OK") + "; the tableau " +
                          (truth.implementation ? "OK" : "NOT OK") + ", " + (truth.environment ? "OK" : "NOT OK");
            }
          };
          agree("System", t, decided);
          for (const auto& [type, m] : typed) agree(type, mid[m], mid_decided[m]);
          // Under bmc, a value the report keeps but whose instance fails
          // must fail beyond the bound: plain bmc at the same bound finds
          // no violation of it.
          bool fails = !t.implementation || !t.environment;
          for (const auto& [type, m] : typed) fails = fails || !mid[m].implementation || !mid[m].environment;
          if (bmc && fails) {
            const Workspace::Run b = ws.teld(
                "-teld-discrete-time", "teld_check_refinement -i " + inst + " -a bmc -k " + c.param("bound") + "\n",
                "bmc_" + file + ".teld", 30.0);
            if (b.stopped) return Answer::unknown("plain bmc of " + assign + " did not end");
            for (const Step& s : read_steps(b.text)) {
              if (s.verdict.rfind("NOT OK", 0) != 0) continue;
              Truth* into = s.component == "System" ? &t : nullptr;
              if (auto found = typed.find(s.component); found != typed.end()) into = &mid[found->second];
              if (into != nullptr)
                (s.kind == "implementation" ? into->implementation_in_bound : into->environment_in_bound) = true;
            }
          }
          sub_system_.push_back(t);
        }
      }
    }
    for (const auto& [m, t] : mid) sub_mid_.push_back(t);
    return Answer::holds();
  }

  // The truth of one assignment, in value: by the plain check of its
  // instance and the tableau (which must agree), or, at n = 0, where no
  // instance is written, by the tableau alone.
  Answer decide(const Case& c, Workspace& ws, Value& value, bool integers) {
    const std::string tag = value.text();
    const std::string file = value.file();
    std::string assign = "n = " + std::to_string(value.n);
    if (value.m >= 0) assign += ", m = " + std::to_string(value.m);
    if (value.mode >= 0) assign += ", mode = " + kModes[static_cast<std::size_t>(value.mode)];
    const std::string inst = "inst_" + file + ".qct";
    const std::string instantiate =
        "teld_instantiate_parametric_arch -i spec.qct -p \"" + assign + "\" -o " + inst + "\n";
    if (value.n == 0) {
      const Workspace::Run run = ws.teld("-teld-discrete-time", instantiate, "value_" + file + ".teld", 30.0);
      if (run.stopped) return Answer::unknown("the instantiation of " + tag + " did not end");
      // No instance states a refinement by no contract: one written
      // without the claim would be a wrong answer waiting for its check.
      if (!contains(run.text, "has no member left") || contains(run.text, "successfull instantiated"))
        return Answer::error(tag + ": the instance of an empty refinement was not refused");
      bool imp_ok = true, env_ok = true;
      std::string why;
      if (integers || !tableau_over_quorum(c, value, imp_ok, env_ok, why))
        return Answer::unknown(tag + ": no instance, and the tableau did not decide");
      value.implementation = imp_ok;
      value.environment = env_ok;
      return Answer::holds();
    }
    // In timed time ic3 decides the instance (BDDs are not there).
    const bool timed = is_timed(c);
    const Workspace::Run run = ws.teld(
        time_flag(c),
        instantiate + "reset\nteld_check_refinement -i " + inst + " -a " + (integers || timed ? "ic3" : "bdd") + "\n",
        "value_" + file + ".teld", integers ? 20.0 : 30.0);
    if (run.stopped) return Answer::unknown("the plain check of " + tag + " did not end");
    const std::vector<Answer> fatal = teld_verdicts(run);
    if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error) return Answer::error(tag + ": " + fatal[0].why);
    const std::vector<Step> steps = read_steps(run.text);
    bool imp = false;
    for (const Step& s : steps) {
      if (s.verdict != "OK" && s.verdict.rfind("NOT OK", 0) != 0)
        return Answer::unknown("the plain check of " + tag + " answered " + s.verdict);
      const bool ok = s.verdict == "OK";
      if (s.kind == "implementation") {
        value.implementation = ok;
        imp = true;
      } else {
        value.environment = value.environment && ok;
      }
    }
    // An instance that does not load prints no step at all.
    if (!imp) return Answer::error("the plain check of " + tag + " printed no implementation step");
    // Under bmc, a value the report keeps but whose instance fails must
    // fail beyond the bound: plain bmc at the same bound finds no
    // violation of it (an engine the discrete roads check on its own).
    if (c.param("engine") == "bmc" && (!value.implementation || !value.environment)) {
      const Workspace::Run b =
          ws.teld(time_flag(c), "teld_check_refinement -i " + inst + " -a bmc -k " + c.param("bound") + "\n",
                  "bmc_" + file + ".teld", 30.0);
      if (b.stopped) return Answer::unknown("plain bmc of " + tag + " did not end");
      for (const Step& s : read_steps(b.text)) {
        if (s.verdict.rfind("NOT OK", 0) != 0) continue;
        (s.kind == "implementation" ? value.implementation_in_bound : value.environment_in_bound) = true;
      }
    }
    if (!integers && !timed) {
      // The tableau on the instance's own obligations, apart from teld:
      // its answer is the truth, and the plain check must agree with it.
      // When the tableau gives up (a large instance), the plain check
      // stands alone.
      bool imp_ok = true, env_ok = true;
      std::string why;
      if (!tableau_over_quorum(c, value, imp_ok, env_ok, why)) {
        imp_ok = value.implementation;
        env_ok = value.environment;
      } else if (imp_ok != value.implementation || env_ok != value.environment) {
        conflict_ = tag + ": the plain check says implementation " + (value.implementation ? "OK" : "NOT OK") +
                    ", environment " + (value.environment ? "OK" : "NOT OK") + "; the tableau " +
                    (imp_ok ? "OK" : "NOT OK") + ", " + (env_ok ? "OK" : "NOT OK");
      }
      value.implementation = imp_ok;
      value.environment = env_ok;
    }
    return Answer::holds();
  }

  // The tableau's answer for an assignment; over a quorum the instance
  // keeps as a parameter, the conjunction of its answers for every quorum.
  static bool tableau_over_quorum(const Case& c, const Value& value, bool& imp_ok, bool& env_ok, std::string& why) {
    if (c.param("shape") != "quorum" || value.m >= 0) return tableau(c, value, imp_ok, env_ok, why);
    imp_ok = env_ok = true;
    for (int w = 1; w <= c.int_param("high", 1); ++w) {
      Value one = value;
      one.m = w;
      bool i = true, e = true;
      if (!tableau(c, one, i, e, why)) return false;
      imp_ok = imp_ok && i;
      env_ok = env_ok && e;
    }
    return true;
  }

  // At least k of the variables first..last.
  static int at_least(ltl::Pool& pool, int k, int first, int last) {
    if (k <= 0) return pool.constant(true);
    if (first > last) return pool.constant(false);
    return pool.mk_or(pool.mk_and(pool.var(first), at_least(pool, k - 1, first + 1, last)),
                      at_least(pool, k, first + 1, last));
  }

  // The obligations of a system's refinement (contract a, g over x and y,
  // variables 0 and 1) by its members (each contract over i and o,
  // variables 0 and 1), the connections of the join substituted (x is
  // variable 0, member k's o variable k + 1): the implementation's, and one
  // environment obligation per member, each satisfiable exactly by the runs
  // that refute it.
  static void obligations(ltl::Pool& pool, int a, int g, const std::vector<std::pair<int, int>>& members, Join join,
                          int quorum, int& imp, std::vector<int>& envs) {
    const int v = static_cast<int>(members.size());
    const bool chain = join == Join::Chain;
    int y = -1;
    if (chain) {
      y = pool.var(v);
    } else if (join == Join::Quorum) {
      y = at_least(pool, quorum, 1, v);
    } else {
      // The empty disjunction is FALSE, the empty conjunction TRUE.
      const bool any = join == Join::Any;
      y = pool.constant(!any);
      for (int k = 1; k <= v; ++k)
        y = k == 1 ? pool.var(1) : any ? pool.mk_or(y, pool.var(k)) : pool.mk_and(y, pool.var(k));
    }
    const int pa = pool.substitute(a, {{0, pool.var(0)}, {1, y}});
    const int pg = pool.substitute(g, {{0, pool.var(0)}, {1, y}});
    std::vector<int> assumptions, normalised;
    for (int k = 0; k < v; ++k) {
      const std::map<int, int> bind{{0, pool.var(chain ? k : 0)}, {1, pool.var(k + 1)}};
      const auto& [la, lg] = members[static_cast<std::size_t>(k)];
      assumptions.push_back(pool.substitute(la, bind));
      normalised.push_back(pool.mk_implies(assumptions.back(), pool.substitute(lg, bind)));
    }
    imp = pool.mk_not(pool.mk_implies(pa, pg));
    for (int n : normalised) imp = pool.mk_and(n, imp);
    envs.clear();
    for (int j = 0; j < v; ++j) {
      int env = pool.mk_and(pa, pool.mk_not(assumptions[static_cast<std::size_t>(j)]));
      for (int i = 0; i < v; ++i)
        if (i != j) env = pool.mk_and(normalised[static_cast<std::size_t>(i)], env);
      envs.push_back(env);
    }
  }

  // The obligations over vars variables decided by the hunts' tableau:
  // whether the implementation step holds, and whether every environment
  // step does.
  static bool decide(ltl::Pool& pool, int imp, const std::vector<int>& envs, int vars, bool& imp_ok, bool& env_ok,
                     std::string& why) {
    auto unsat = [&](int f, bool& out) {
      const ltl::Sat s = ltl::satisfiable(pool, f, vars, 60000);
      if (s.result == ltl::Sat::Result::Unknown) return why = "the tableau did not decide", false;
      out = s.result == ltl::Sat::Result::Unsat;
      return true;
    };
    if (!unsat(imp, imp_ok)) return false;
    env_ok = true;
    for (std::size_t j = 0; j < envs.size() && env_ok; ++j) {
      if (!unsat(envs[j], env_ok)) return false;
    }
    return true;
  }

  // The refinement of a system by its members (as obligations() draws
  // them) decided by the hunts' tableau.
  static bool refinement(ltl::Pool& pool, int a, int g, const std::vector<std::pair<int, int>>& members, Join join,
                         int quorum, bool& imp_ok, bool& env_ok, std::string& why) {
    int imp = -1;
    std::vector<int> envs;
    obligations(pool, a, g, members, join, quorum, imp, envs);
    return decide(pool, imp, envs, static_cast<int>(members.size()) + 1, imp_ok, env_ok, why);
  }

  // The obligations of the instance of an assignment: the contracts read
  // back from the case's file, the connections of its shape substituted.
  static bool instance_obligations(const Case& c, const Value& value, ltl::Pool& pool, int& imp, std::vector<int>& envs,
                                   std::string& why) {
    auto file = c.files.find("spec.qct");
    if (file == c.files.end()) return why = "no specification", false;
    const std::string& text = file->second;
    static const std::regex formulas(R"(assume : (.*);\n    guarantee : (.*);)");
    std::vector<std::pair<std::string, std::string>> found;
    for (std::sregex_iterator it(text.begin(), text.end(), formulas), end; it != end; ++it)
      found.emplace_back((*it)[1].str(), (*it)[2].str());
    if (found.size() != 2) return why = "the contracts cannot be found in the specification", false;
    const int a = ltl::read(pool, found[0].first, {{"x", 0}, {"y", 1}});
    const int g = ltl::read(pool, found[0].second, {{"x", 0}, {"y", 1}});
    const int la = ltl::read(pool, found[1].first, {{"i", 0}, {"o", 1}});
    const int lg = ltl::read(pool, found[1].second, {{"i", 0}, {"o", 1}});
    if (a < 0 || g < 0 || la < 0 || lg < 0) return why = "a contract formula cannot be read", false;
    const std::string shape = c.param("shape");
    Join join = Join::All;
    if (shape == "chain") join = Join::Chain;
    if (shape == "quorum") join = Join::Quorum;
    if (shape == "or" || (shape == "mode" && kModes[static_cast<std::size_t>(value.mode)] == "any")) join = Join::Any;
    const std::vector<std::pair<int, int>> members(static_cast<std::size_t>(value.n), {la, lg});
    obligations(pool, a, g, members, join, value.m, imp, envs);
    return true;
  }

  // The refinement of the instance of an assignment decided by the hunts'
  // tableau.
  static bool tableau(const Case& c, const Value& value, bool& imp_ok, bool& env_ok, std::string& why) {
    ltl::Pool pool;
    int imp = -1;
    std::vector<int> envs;
    if (!instance_obligations(c, value, pool, imp, envs, why)) return false;
    return decide(pool, imp, envs, value.n + 1, imp_ok, env_ok, why);
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    if (t.kind == Answer::Kind::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    if (!conflict_.empty()) {
      why = conflict_;
      return Outcome::Disagreed;
    }
    if (o.kind == Answer::Kind::Error || o.kind == Answer::Kind::Unknown) {
      why = "oracle: " + o.why;
      return Outcome::Unknown;
    }
    if (t.kind == Answer::Kind::Unknown) {
      why = t.why;
      return Outcome::Unknown;
    }
    // Each component with a parametric refinement, and what its instances say.
    std::vector<std::pair<std::string, std::vector<Truth>>> components;
    if (c.param("shape") == "sub") {
      components = {{"System", sub_system_}, {"Mid", sub_mid_}};
    } else {
      std::vector<Truth> truths;
      for (const Value& v : values_) {
        truths.push_back(Truth{v.text(), v.names(), v.implementation, v.environment, v.implementation_in_bound,
                               v.environment_in_bound});
      }
      components = {{"System", truths}};
    }
    bool unknown = false;
    for (const auto& [component, truths] : components) {
      const Outcome outcome = compare_component(c, component, truths, unknown, why);
      if (outcome != Outcome::Agreed) return outcome;
    }
    if (unknown) {
      why = "a value left open, or failing past a bound";
      return Outcome::Unknown;
    }
    return Outcome::Agreed;
  }

  // The steps of one component's refinement, its implementation and one
  // parametric environment, against what each assignment's instance says:
  // every value in the region its truth belongs to (a bounded engine's
  // holding region holds up to the bound only); unknown set when a value
  // is left open or fails beyond a bound.
  Outcome compare_component(const Case& c, const std::string& component, const std::vector<Truth>& truths,
                            bool& unknown, std::string& why) const {
    std::vector<const Step*> mine;
    for (const Step& s : steps_)
      if (s.component == component) mine.push_back(&s);
    if (mine.size() != 2 || mine[0]->kind != "implementation" || mine[1]->kind != "environment") {
      why = component + ": teld printed " + std::to_string(mine.size()) +
            " steps, not an implementation and an environment";
      return Outcome::Disagreed;
    }
    const bool bounded = c.param("engine") == "bmc" || c.param("engine") == "ic3";
    // Every counterexample named is a run of the architecture at its own
    // values (the connections applied) that refutes its step at each value
    // of the region it is named for.
    for (int k = 0; k < 2; ++k) {
      for (const auto& [number, region] : mine[static_cast<std::size_t>(k)]->traces) {
        const std::string what =
            component + " " + mine[static_cast<std::size_t>(k)]->kind + " step: trace " + std::to_string(number) + ": ";
        const contracts::Shown shown = replayed(c, component, k == 0, number, region, why);
        if (shown == contracts::Shown::No) {
          why = what + why;
          return Outcome::Disagreed;
        }
        if (shown == contracts::Shown::Unsure) unknown = true;
      }
    }
    for (int k = 0; k < 2; ++k) {
      const Step& s = *mine[static_cast<std::size_t>(k)];
      const std::string what = component + " " + s.kind + " step: ";
      for (const Truth& v : truths) {
        const bool truth = k == 0 ? v.implementation : v.environment;
        const std::string at = what + v.text + " ";
        // Where the report puts the value: holds, fails, open.
        bool in_ok = false, in_bad = false, in_open = false;
        if (s.verdict == "OK" || s.verdict == "BOUND OK") {
          in_ok = true;
        } else if (s.verdict == "NOT OK" || s.verdict == "UNKNOWN") {
          const bool second = s.verdict == "NOT OK" ? s.has_ok : s.has_unknown;
          if (!s.has_not_ok || !second) {
            why = what + s.verdict + " without its two regions";
            return Outcome::Disagreed;
          }
          if (!Region::eval(s.not_ok, v.names, in_bad) ||
              !Region::eval(s.verdict == "NOT OK" ? s.ok : s.unknown, v.names,
                            s.verdict == "NOT OK" ? in_ok : in_open)) {
            why = what + "a region teld printed cannot be read: '" + s.not_ok + "', '" + s.ok + s.unknown + "'";
            return Outcome::Disagreed;
          }
        } else {
          why = what + "verdict " + s.verdict;
          return Outcome::Disagreed;
        }
        if (in_ok && in_bad) {
          why = at + "is both in the region that holds and in the one that fails";
          return Outcome::Disagreed;
        }
        if (!in_ok && !in_bad && !in_open) {
          why = at + "is in no region of the report";
          return Outcome::Disagreed;
        }
        if (in_bad && truth) {
          why = at + "is reported failing, but its instance holds";
          return Outcome::Disagreed;
        }
        if (in_ok && !truth) {
          // A bounded engine's region holds up to its bound only, and says
          // so: beside NOT OK it is printed "BOUND OK".
          if (bounded && s.verdict != "OK" && (s.verdict != "NOT OK" || s.ok_bounded)) {
            if (k == 0 ? v.implementation_in_bound : v.environment_in_bound) {
              why = at + "is reported holding (" + s.verdict + "), but plain bmc shows its instance failing within " +
                    "the bound " + c.param("bound");
              return Outcome::Disagreed;
            }
            unknown = true;
            continue;
          }
          why = at + "is reported holding (" + s.verdict + "), but its instance fails";
          return Outcome::Disagreed;
        }
        if (in_open) unknown = true;
      }
    }
    return Outcome::Agreed;
  }

 private:
  static bool is_timed(const Case& c) { return c.param("time") == "timed"; }
  static const char* time_flag(const Case& c) { return is_timed(c) ? "-teld-timed" : "-teld-discrete-time"; }

  static bool admissible(const Case& c, int v) {
    const std::string a = c.param("assumption");
    if (a.empty()) return true;
    bool value = false;
    return Region::eval(a, v, value) && value;
  }

  // Counterexample number of the trace, named for region on component's
  // implementation step (else its environment one), replayed as its shape
  // asks.
  contracts::Shown replayed(const Case& c, const std::string& component, bool implementation, int number,
                            const std::string& region, std::string& why) const {
    if (c.param("shape") == "sub") return replayed_sub(c, component, implementation, number, region, why);
    return replayed(c, implementation, number, region, why);
  }

  // The shape "sub": counterexample number, named for region on System's
  // or Mid's step, as a run of that component at its own values (a
  // parameter of a sub-instance x named as in the region, or as _x's), its
  // connections applied at each step, and at every value of region a run
  // that refutes the step.
  contracts::Shown replayed_sub(const Case& c, const std::string& component, bool implementation, int number,
                                const std::string& region, std::string& why) const {
    auto it = traces_.find(number);
    if (it == traces_.end() || it->second.steps.empty()) return why = "not shown", contracts::Shown::No;
    const contracts::Trace& t = it->second;
    const bool system = component == "System";
    const std::string top = component + ".";
    auto value_at = [&](std::size_t step, const std::string& name) {
      const std::map<std::string, std::string>& at = t.steps[step];
      auto v = at.find(top + name);
      if (v == at.end() && name.find('[') != std::string::npos) v = at.find(top + "_" + name);
      return v == at.end() ? std::string() : v->second;
    };
    // Its own values, as the names a region reads.
    Region::Names own;
    for (const char* p : system ? std::vector<const char*>{"s[0].m", "s[1].m", "k"} : std::vector<const char*>{"m"}) {
      const std::string v = value_at(0, p);
      if (v.empty()) {
        if (std::string(p) == "k" && c.param("own") != "1") continue;
        return why = std::string("the trace gives no value of ") + p, contracts::Shown::No;
      }
      own[p] = std::atol(v.c_str());
    }
    bool in = false;
    if (!Region::eval(region, own, in) || !in) {
      return why = "its own values are not in '" + region + "'", contracts::Shown::No;
    }
    ltl::Pool pool;
    SubContracts sc;
    if (!read_sub(c, pool, sc)) return why = "a contract formula cannot be read", contracts::Shown::Unsure;
    // At each step, each member's input as its connection gives it (x, or
    // the output of the member before it in a chain), and the output as
    // the members' outputs make it.
    const int members = system ? 2 : static_cast<int>(own["m"]);
    const std::string arr = system ? "s" : "r";
    const std::string in_port = system ? "x" : "i", out_port = system ? "y" : "o";
    auto member = [&](int k, const char* p) { return arr + "[" + std::to_string(k) + "]." + p; };
    const bool chain = !system || sc.join == Join::Chain;
    for (std::size_t step = 0; step < t.steps.size(); ++step) {
      const std::string where = "state " + std::to_string(step + 1) + ": ";
      for (int k = 0; k < members; ++k) {
        const std::string input = value_at(step, member(k, "i"));
        const std::string from = value_at(step, chain && k > 0 ? member(k - 1, "o") : in_port);
        if (!input.empty() && !from.empty() && input != from) {
          return why = where + member(k, "i") + " = " + input + ", but its connection gives " + from,
                 contracts::Shown::No;
        }
      }
      const std::string y = value_at(step, out_port);
      if (y.empty()) continue;
      std::string expected;
      if (chain) {
        expected = value_at(step, member(members - 1, "o"));
      } else {
        int count = 0;
        for (int k = 0; k < members; ++k) count += value_at(step, member(k, "o")) == "TRUE";
        expected = (sc.join == Join::Any ? count > 0 : count == members) ? "TRUE" : "FALSE";
      }
      if (!expected.empty() && y != expected) {
        return why = where + out_port + " = " + y + ", but its connection gives " + expected, contracts::Shown::No;
      }
    }
    contracts::Shown result = contracts::Shown::Yes;
    for (const Truth& v : system ? sub_system_ : sub_mid_) {
      bool covered = false;
      if (!Region::eval(region, v.names, covered)) return why = "its region cannot be read", contracts::Shown::No;
      if (!covered) continue;
      int a = sc.ca, g = sc.cg;
      std::vector<std::pair<int, int>> parts;
      Join how = Join::Chain;
      if (system) {
        parts = {{sc.da, sc.d_at(v.names.at("s[0].m"))}, {sc.da, sc.d_at(v.names.at("s[1].m"))}};
        how = sc.join;
      } else {
        a = sc.da, g = sc.d_at(v.names.at("m"));
        parts.assign(static_cast<std::size_t>(v.names.at("m")), {sc.ea, sc.eg});
      }
      int imp = -1;
      std::vector<int> envs;
      obligations(pool, a, g, parts, how, 0, imp, envs);
      int f = imp;
      if (!implementation) {
        f = pool.constant(false);
        for (int e : envs) f = pool.mk_or(f, e);
      }
      std::vector<std::string> names{top + in_port};
      for (std::size_t k = 0; k < parts.size(); ++k) names.push_back(top + member(static_cast<int>(k), "o"));
      ltl::Lasso run;
      std::string reason;
      if (!contracts::to_lasso(t, names, run, reason)) return why = reason, contracts::Shown::No;
      const contracts::Shown shown = contracts::shows(pool, f, static_cast<int>(parts.size()) + 1, run, reason);
      if (shown == contracts::Shown::No) return why = "at " + v.text + ": " + reason, contracts::Shown::No;
      if (shown == contracts::Shown::Unsure) result = contracts::Shown::Unsure;
    }
    return result;
  }

  // Counterexample number of the trace, named for region on the
  // implementation step (else the environment one), as a run: its own
  // parameter values in region, at each step the connected ports (the
  // members' inputs, the system's output) as the connections give them,
  // and, over boolean ports, at every admissible value of region a run
  // that refutes the step (Unsure where the tableau cannot tell).
  contracts::Shown replayed(const Case& c, bool implementation, int number, const std::string& region,
                            std::string& why) const {
    auto it = traces_.find(number);
    if (it == traces_.end() || it->second.steps.empty()) return why = "not shown", contracts::Shown::No;
    const contracts::Trace& t = it->second;
    const std::map<std::string, std::string>& first = t.steps[0];
    auto number_of = [&](const std::string& name, int fallback) {
      auto v = first.find("System." + name);
      return v == first.end() ? fallback : std::atoi(v->second.c_str());
    };
    Value own{number_of("n", -1), number_of("m", -1), -1};
    if (auto mode = first.find("System.mode"); mode != first.end()) {
      for (std::size_t k = 0; k < kModes.size(); ++k)
        if (kModes[k] == mode->second) own.mode = static_cast<int>(k);
    }
    if (own.n < 0) return why = "the trace gives no value of n", contracts::Shown::No;
    bool in = false;
    if (!Region::eval(region, own.names(), in) || !in) {
      return why = "its own values " + own.text() + " are not in '" + region + "'", contracts::Shown::No;
    }
    const bool integers = c.param("ports") == "integer";
    // Integer ports are only chained (a case written before shapes were
    // drawn names none).
    const std::string shape = integers ? "chain" : c.param("shape", "chain");
    auto port = [](int k, const char* p) { return "System.s[" + std::to_string(k) + "]." + p; };
    for (std::size_t step = 0; step < t.steps.size(); ++step) {
      const std::map<std::string, std::string>& at = t.steps[step];
      auto value = [&](const std::string& name) {
        auto v = at.find(name);
        return v == at.end() ? std::string() : v->second;
      };
      const std::string where = "state " + std::to_string(step + 1) + ": ";
      for (int k = 0; k < own.n; ++k) {
        // A member's input the model leaves to the connections is shown
        // under the name of the input it stands for.
        std::string input = value("System._s[" + std::to_string(k) + "].i");
        if (input.empty()) input = value(port(k, "i"));
        const std::string from = shape == "chain" && k > 0 ? value(port(k - 1, "o")) : value("System.x");
        if (!input.empty() && !from.empty() && input != from) {
          return why = where + "s[" + std::to_string(k) + "].i = " + input + ", but its connection gives " + from,
                 contracts::Shown::No;
        }
      }
      const std::string y = value("System.y");
      if (y.empty()) continue;
      std::string expected;
      if (shape == "chain") {
        expected = own.n > 0 ? value(port(own.n - 1, "o")) : "";
      } else {
        int count = 0;
        for (int k = 0; k < own.n; ++k) count += value(port(k, "o")) == "TRUE";
        const bool any =
            shape == "or" || (shape == "mode" && own.mode >= 0 && kModes[static_cast<std::size_t>(own.mode)] == "any");
        bool out = any ? count > 0 : count == own.n;
        if (shape == "quorum") {
          if (own.m < 0) continue;
          out = count >= own.m;
        }
        if (shape == "mode" && own.mode < 0) continue;
        expected = out ? "TRUE" : "FALSE";
      }
      if (!expected.empty() && y != expected) {
        return why = where + "y = " + y + ", but its connection gives " + expected, contracts::Shown::No;
      }
    }
    // A timed run is no run of the tableau's discrete steps.
    if (integers || is_timed(c)) return contracts::Shown::Yes;
    contracts::Shown result = contracts::Shown::Yes;
    for (const Value& v : values_) {
      bool covered = false;
      if (!Region::eval(region, v.names(), covered)) return why = "its region cannot be read", contracts::Shown::No;
      if (!covered) continue;
      Value at = v;
      if (at.m < 0) at.m = own.m;
      if (shape == "quorum" && at.m < 0) {
        result = contracts::Shown::Unsure;
        continue;
      }
      ltl::Pool pool;
      int imp = -1;
      std::vector<int> envs;
      std::string reason;
      if (!instance_obligations(c, at, pool, imp, envs, reason)) {
        result = contracts::Shown::Unsure;
        continue;
      }
      int f = imp;
      if (!implementation) {
        f = pool.constant(false);
        for (int e : envs) f = pool.mk_or(f, e);
      }
      std::vector<std::string> names{"System.x"};
      for (int k = 0; k < at.n; ++k) names.push_back(port(k, "o"));
      ltl::Lasso run;
      if (!contracts::to_lasso(t, names, run, reason)) return why = reason, contracts::Shown::No;
      const contracts::Shown shown = contracts::shows(pool, f, at.n + 1, run, reason);
      if (shown == contracts::Shown::No) return why = "at " + at.text() + ": " + reason, contracts::Shown::No;
      if (shown == contracts::Shown::Unsure) result = contracts::Shown::Unsure;
    }
    return result;
  }

  // The most counterexamples a check names: one per value left invalid.
  static constexpr int kMostTraces = 64;

  std::vector<Step> steps_;
  std::map<int, contracts::Trace> traces_;  // teld_show_traces N, by N
  std::vector<Value> values_;
  std::vector<Truth> sub_system_;  // the shape "sub": the system's steps per (s[0].m, s[1].m[, k])
  std::vector<Truth> sub_mid_;     // and Mid's per m
  std::string conflict_;           // the plain check of an instance against the tableau
};

HUNT_ROAD(ParamRoad);

}  // namespace
}  // namespace hunt
