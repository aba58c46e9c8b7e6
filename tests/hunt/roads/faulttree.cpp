// Road "faulttree": teld_compute_fault_tree on random small architectures
// (leaves in series, in parallel, behind a 2-of-3 voter, or a middle
// component refined in turn) against the road's own analysis: each
// refinement's weakened obligations decided by the hunts' tableau for every
// assignment of their failure events, the tree's top event evaluated over
// every assignment of the basic faults, and the gate, event and XML files
// read back and evaluated on every assignment too.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <regex>
#include <set>

#include "hunt.h"
#include "ltl.h"

namespace hunt {
namespace {

using ltl::Op;

// A contract over a component's ports: variable 0 its input, 1 its output.
struct Contract {
  int assume, guarantee;
};

// A boolean formula over named events, as teld prints conditions and as
// the road reads the tree files back: a name, a constant, or an operator.
struct Bool {
  enum class Kind { Const, Name, Not, And, Or, Implies, Iff } kind = Kind::Const;
  bool value = false;
  std::string name;
  std::vector<Bool> kids;

  bool eval(const std::function<bool(const std::string&)>& at) const {
    switch (kind) {
      case Kind::Const:
        return value;
      case Kind::Name:
        return at(name);
      case Kind::Not:
        return !kids[0].eval(at);
      case Kind::And:
        return std::all_of(kids.begin(), kids.end(), [&](const Bool& k) { return k.eval(at); });
      case Kind::Or:
        return std::any_of(kids.begin(), kids.end(), [&](const Bool& k) { return k.eval(at); });
      case Kind::Implies:
        return !kids[0].eval(at) || kids[1].eval(at);
      case Kind::Iff:
        return kids[0].eval(at) == kids[1].eval(at);
    }
    return false;
  }
  void names(std::set<std::string>& out) const {
    if (kind == Kind::Name) out.insert(name);
    for (const Bool& k : kids) k.names(out);
  }
};

// Reads a condition as teld prints it: names of events (which hold '-' and
// '.'), TRUE, FALSE, !, &, |, ->, <-> and parentheses. False on anything
// else.
class BoolReader {
 public:
  explicit BoolReader(std::string text) : t_(std::move(text)) {}
  bool read(Bool& out) {
    if (!iff(out)) return false;
    skip();
    return at_ == t_.size();
  }

 private:
  void skip() {
    while (at_ < t_.size() && t_[at_] == ' ') ++at_;
  }
  bool eat(const char* s) {
    skip();
    const std::size_t n = std::char_traits<char>::length(s);
    if (t_.compare(at_, n, s) != 0) return false;
    at_ += n;
    return true;
  }
  static Bool node(Bool::Kind k, Bool a, Bool b) {
    Bool n;
    n.kind = k;
    n.kids = {std::move(a), std::move(b)};
    return n;
  }
  bool iff(Bool& out) {
    if (!implies(out)) return false;
    while (eat("<->")) {
      Bool r;
      if (!implies(r)) return false;
      out = node(Bool::Kind::Iff, out, r);
    }
    return true;
  }
  bool implies(Bool& out) {
    if (!disj(out)) return false;
    if (eat("->")) {
      Bool r;
      if (!implies(r)) return false;
      out = node(Bool::Kind::Implies, out, r);
    }
    return true;
  }
  bool disj(Bool& out) {
    if (!conj(out)) return false;
    while (eat("|")) {
      Bool r;
      if (!conj(r)) return false;
      out = node(Bool::Kind::Or, out, r);
    }
    return true;
  }
  bool conj(Bool& out) {
    if (!unary(out)) return false;
    while (eat("&")) {
      Bool r;
      if (!unary(r)) return false;
      out = node(Bool::Kind::And, out, r);
    }
    return true;
  }
  bool unary(Bool& out) {
    if (eat("!")) {
      Bool k;
      if (!unary(k)) return false;
      out = Bool{Bool::Kind::Not, false, "", {k}};
      return true;
    }
    if (eat("(")) return iff(out) && eat(")");
    skip();
    const std::size_t start = at_;
    // A name: letters, digits, '_', '.', and the '-' before FAILURE_.
    while (at_ < t_.size()) {
      const char ch = t_[at_];
      if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.') {
        ++at_;
      } else if (ch == '-' && t_.compare(at_, 9, "-FAILURE_") == 0) {
        at_ += 9;
      } else {
        break;
      }
    }
    if (at_ == start) return false;
    const std::string w = t_.substr(start, at_ - start);
    if (w == "TRUE" || w == "FALSE") {
      out = Bool{Bool::Kind::Const, w == "TRUE", "", {}};
    } else {
      out = Bool{Bool::Kind::Name, false, w, {}};
    }
    return true;
  }
  std::string t_;
  std::size_t at_ = 0;
};

// One refinement of the architecture: the parent's contract over its ports
// and the members refining it, their inputs bound to formulas over the
// refinement's free variables (0: the parent's input, 1+m: member m's
// output) and the parent's output bound to one more.
struct Refinement {
  std::string path;      // instance path of the parent, "Sys" or "Sys.u0"
  std::string contract;  // the parent's contract name
  std::string type;      // the parent's component type
  Contract parent;
  struct Member {
    std::string instance, type, contract;
    Contract c;
    int input;  // formula over the free variables
  };
  std::vector<Member> members;
  int output;  // formula over the free variables
  std::vector<std::string> names() const {
    std::vector<std::string> n{path == "Sys" ? "x" : "i"};
    for (const Member& m : members) n.push_back(m.instance + ".o");
    return n;
  }
  std::string out_event(std::size_t m) const {
    return path + "." + members[m].instance + "." + members[m].contract + "-FAILURE_O";
  }
  std::string in_event(std::size_t m) const {
    return path + "." + members[m].instance + "." + members[m].contract + "-FAILURE_I";
  }
  std::string parent_in() const { return path + "." + contract + "-FAILURE_I"; }
  std::string parent_out() const { return path + "." + contract + "-FAILURE_O"; }
};

struct Architecture {
  ltl::Pool pool;
  std::vector<Refinement> refinements;                   // the system's first
  std::vector<std::pair<std::string, Contract>> leaves;  // leaf types and their contracts ("d")
  std::string shape;

  std::string qct() const {
    std::string t;
    auto contract = [&](const std::string& name, const Contract& c, const std::vector<std::string>& ports) {
      return "  CONTRACT " + name + "\n    assume : " + pool.text(c.assume, ports) +
             ";\n    guarantee : " + pool.text(c.guarantee, ports) + ";\n";
    };
    std::set<std::string> written;
    for (const Refinement& r : refinements) {
      if (!written.insert(r.type).second) continue;
      const bool sys = r.path == "Sys";
      const std::string in = sys ? "x" : "i", out = sys ? "y" : "o";
      t += "COMPONENT " + r.type + (sys ? " system" : "") + "\nINTERFACE\n  INPUT PORT " + in +
           " : boolean;\n  OUTPUT PORT " + out + " : boolean;\n";
      t += contract(r.contract, r.parent, {in, out});
      t += "REFINEMENT\n";
      for (const auto& m : r.members) t += "  SUB " + m.instance + " : " + m.type + ";\n";
      const std::vector<std::string> names = r.names();
      for (const auto& m : r.members) t += "  CONNECTION " + m.instance + ".i := " + pool.text(m.input, names) + ";\n";
      t += "  CONNECTION " + out + " := " + pool.text(r.output, names) + ";\n";
      t += "  CONTRACT " + r.contract + " REFINEDBY ";
      for (std::size_t m = 0; m < r.members.size(); ++m)
        t += (m ? ", " : "") + r.members[m].instance + "." + r.members[m].contract;
      t += ";\n\n";
    }
    for (const auto& [type, c] : leaves) {
      t += "COMPONENT " + type + "\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n" +
           contract("d", c, {"i", "o"}) + "\n";
    }
    return t;
  }
};

// Contracts over (i, o). In a family, the guarantees of an architecture
// fit together, so that its trees have cut sets worth reading: responses
// `delay` steps later (family 0), some time later (1), or in the same step
// (2); now and then one contract leaves its family. Family -1: the shapes
// of contracts at random, or random formulas.
Contract random_contract(ltl::Pool& p, std::mt19937_64& rng, int family, int delay) {
  const int i = p.var(0), o = p.var(1);
  Contract c;
  const std::vector<int> assumes{p.constant(true), p.unary(Op::Globally, p.unary(Op::Future, i)),
                                 p.unary(Op::Globally, p.unary(Op::Future, p.mk_not(i))), p.unary(Op::Future, i)};
  ltl::GenOptions go;
  go.bounded = false;
  go.past = coin(rng, 0.3);
  c.assume = coin(rng, 0.85) ? pick(rng, assumes) : ltl::random_formula(p, rng, 2, 2, go);
  if (family >= 0 && coin(rng, 0.9)) {
    int later = o;
    for (int k = 0; k < delay; ++k) later = p.unary(Op::Next, later);
    const int then = family == 0 ? later : family == 1 ? p.unary(Op::Future, o) : o;
    c.guarantee = p.unary(Op::Globally, p.mk_implies(i, then));
    return c;
  }
  const int response = p.unary(Op::Globally, p.mk_implies(i, p.unary(Op::Next, o)));
  const std::vector<int> guarantees{response, p.unary(Op::Globally, p.mk_implies(i, p.unary(Op::Future, o))),
                                    p.unary(Op::Globally, p.mk_implies(i, o)),
                                    p.mk_and(response, p.unary(Op::Globally, p.unary(Op::Future, o))),
                                    p.unary(Op::Globally, p.mk_implies(o, p.unary(Op::Yesterday, i)))};
  c.guarantee = coin(rng, 0.8) ? pick(rng, guarantees) : ltl::random_formula(p, rng, 2, 2, go);
  return c;
}

Architecture random_architecture(std::mt19937_64& rng) {
  Architecture a;
  ltl::Pool& p = a.pool;
  static const std::vector<std::string> shapes{"series", "or", "and", "voter", "two-levels"};
  a.shape = pick(rng, shapes);
  const int family = coin(rng, 0.7) ? uniform(rng, 0, 2) : -1;
  int leaf_types = 0;
  auto new_leaf = [&]() {
    const std::string type = "L" + std::to_string(leaf_types++);
    a.leaves.emplace_back(type, random_contract(p, rng, family, 1));
    return std::make_pair(type, a.leaves.back().second);
  };
  // Members of one refinement, bound in the shape: each a new leaf type,
  // or all instances of one (whose obligations teld may share). The
  // steps the shape takes from its input to its output.
  auto fill = [&](Refinement& r, const std::string& shape, int n) {
    const bool same = coin(rng, 0.35);
    for (int m = 0; m < n; ++m) {
      auto [type, c] = same && m > 0 ? a.leaves.back() : new_leaf();
      r.members.push_back({(r.path == "Sys" ? "u" : "v") + std::to_string(m), type, "d", c, p.var(0)});
    }
    if (shape == "series") {
      for (int m = 1; m < n; ++m) r.members[static_cast<std::size_t>(m)].input = p.var(m);
      r.output = p.var(n);
      return n;
    }
    if (shape == "or" || shape == "and") {
      r.output = p.var(1);
      for (int m = 2; m <= n; ++m)
        r.output = shape == "or" ? p.mk_or(r.output, p.var(m)) : p.mk_and(r.output, p.var(m));
    } else {  // voter: 2 of 3
      r.output =
          p.mk_or(p.mk_or(p.mk_and(p.var(1), p.var(2)), p.mk_and(p.var(1), p.var(3))), p.mk_and(p.var(2), p.var(3)));
    }
    return 1;
  };
  Refinement sys;
  sys.path = "Sys";
  sys.contract = "c";
  sys.type = "Sys";
  if (a.shape == "two-levels") {
    // u0 a middle component refined by two leaves; u1 a leaf or a second
    // middle one, in series after u0 or in parallel with it.
    Refinement mid;
    mid.path = "Sys.u0";
    mid.contract = "m";
    mid.type = "Mid";
    const int mid_steps = fill(mid, coin(rng) ? "series" : "or", 2);
    mid.parent = random_contract(p, rng, family, mid_steps);
    const bool series = coin(rng);
    const bool two_mids = coin(rng, 0.4);
    sys.members.push_back({"u0", "Mid", "m", mid.parent, p.var(0)});
    if (two_mids) {
      sys.members.push_back({"u1", "Mid", "m", mid.parent, series ? p.var(1) : p.var(0)});
    } else {
      auto [type, c] = new_leaf();
      sys.members.push_back({"u1", type, "d", c, series ? p.var(1) : p.var(0)});
    }
    sys.output = series ? p.var(2) : p.mk_or(p.var(1), p.var(2));
    sys.parent = random_contract(p, rng, family, series ? mid_steps + (two_mids ? mid_steps : 1) : mid_steps);
    a.refinements.push_back(sys);
    a.refinements.push_back(mid);
    if (two_mids) {
      mid.path = "Sys.u1";
      a.refinements.push_back(mid);
    }
  } else {
    const int steps = fill(sys, a.shape, a.shape == "voter" ? 3 : uniform(rng, 2, 3));
    sys.parent = random_contract(p, rng, family, steps);
    a.refinements.push_back(sys);
  }
  return a;
}

// A boolean function over named events, by its truth table over `events`
// (bit k of an index: events[k]).
struct Table {
  std::vector<std::string> events;
  std::vector<char> value;  // 1 true, 0 false, 2 undecided
};

class FaultTreeRoad : public Road {
 public:
  const char* name() const override { return "faulttree"; }
  const char* summary() const override {
    return "fault trees and minimal cut sets (bdd, bmc, ic3, auto) against brute force; files read back";
  }
  std::vector<std::uint64_t> regression_seeds() const override { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    c.params["shape"] = std::to_string(rng());
    c.files["spec.qct"] = make(c).qct();
    static const std::vector<std::string> engines{"", "bdd", "bmc", "ic3", "auto"};
    c.params["engine"] = pick(rng, engines);
    c.params["xml"] = coin(rng, 0.4) ? "1" : "0";
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    std::string cmd = "set verbose_level 1\nteld_compute_fault_tree -i spec.qct";
    if (!c.param("engine").empty()) cmd += " -a " + c.param("engine");
    const bool xml = c.param("xml") == "1";
    if (xml) cmd += " -f xml -o tree.xml";
    const Workspace::Run run = ws.teld("-teld-discrete-time", cmd + "\n");
    if (run.stopped) return Answer::unknown("teld did not end in its time");
    if (run.status != 0 || contains(run.text, "nternal error")) {
      return Answer::error("teld exited with status " + std::to_string(run.status));
    }
    results_.clear();
    cut_sets_.clear();
    files_.clear();
    sets_printed_ = false;
    tree_unknown_ = contains(run.text, "The fault tree is UNKNOWN");
    static const std::regex result(R"(Result: (\S+) := (.*)$)");
    bool in_sets = false;
    for (const std::string& l : lines(run.text)) {
      std::smatch m;
      if (std::regex_search(l, m, result)) {
        if (m[2].str() == "UNKNOWN") {
          results_[m[1].str()] = std::nullopt;
          continue;
        }
        Bool b;
        if (!BoolReader(m[2].str()).read(b)) return Answer::error("cannot read the condition \"" + m[2].str() + "\"");
        results_[m[1].str()] = b;
        continue;
      }
      if (l.rfind("Minimal cut sets of ", 0) == 0) {
        if (contains(l, "not listed")) return Answer::unknown("more cut sets than listed");
        in_sets = !contains(l, "none");
        sets_printed_ = true;
        continue;
      }
      if (in_sets && l.rfind("  {", 0) == 0) {
        std::set<std::string> s;
        const std::string body = l.substr(3, l.size() - 4);
        std::size_t at = 0;
        while (at < body.size()) {
          std::size_t comma = body.find(", ", at);
          if (comma == std::string::npos) comma = body.size();
          s.insert(body.substr(at, comma - at));
          at = comma + 2;
        }
        cut_sets_.insert(s);
        continue;
      }
      in_sets = false;
    }
    if (!tree_unknown_ && !sets_printed_) return Answer::error("no minimal cut sets printed");
    if (tree_unknown_) return Answer::holds();
    // The tree as each file says it.
    if (xml) {
      Bool b;
      std::string why;
      if (!read_xml(ws.path("tree.xml"), b, why)) return Answer::error("tree.xml: " + why);
      files_["tree.xml"] = b;
    } else {
      Bool b;
      std::string why;
      const std::string top = "Sys.c-FAILURE_O";
      if (!read_xml(ws.path(top + "-ft.xml"), b, why)) return Answer::error(top + "-ft.xml: " + why);
      files_[top + "-ft.xml"] = b;
      if (!read_tables(ws.path(top + "-gates.txt"), ws.path(top + "-events.txt"), b, why)) {
        return Answer::error(top + "-gates.txt: " + why);
      }
      files_[top + "-gates.txt"] = b;
    }
    return Answer::holds();
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    Architecture a = make(c);
    tables_.clear();
    for (const Refinement& r : a.refinements) decide(a.pool, r);
    return Answer::holds();
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    (void)o;
    if (t.kind == Answer::Kind::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    if (t.kind == Answer::Kind::Unknown) {
      why = t.why;
      return Outcome::Unknown;
    }
    const bool bounded = c.param("engine") == "bmc";
    bool unknown = false;
    auto undecided = [&](const std::string& w) {
      if (!unknown) why = w;
      unknown = true;
    };
    // Each condition teld found against the brute force of its obligation.
    for (const auto& [event, table] : tables_) {
      auto it = results_.find(event);
      if (it == results_.end()) continue;  // an obligation teld settled without a search
      if (!it->second) {
        undecided(event + ": teld's condition is unknown");
        continue;
      }
      for (std::size_t v = 0; v < table.value.size(); ++v) {
        auto at = [&](const std::string& n) {
          for (std::size_t k = 0; k < table.events.size(); ++k)
            if (table.events[k] == n) return ((v >> k) & 1) != 0;
          return false;
        };
        const bool says = it->second->eval(at);
        const char truth = table.value[v];
        if (truth == 2) {
          undecided(event + ": an obligation the tableau did not decide");
          continue;
        }
        if (says == (truth == 1)) continue;
        const std::string where = event + " under {" + assignment(table.events, v) + "}: teld says " +
                                  (says ? "it happens" : "it does not happen") + ", the brute force " +
                                  (truth == 1 ? "shows a run" : "finds none");
        // BMC finds only runs within its bound: a miss is not a fault.
        if (bounded && truth == 1 && !says) {
          undecided(where + " (beyond the bound?)");
          continue;
        }
        why = where;
        return Outcome::Disagreed;
      }
    }
    if (tree_unknown_) {
      undecided("teld's tree is unknown");
    } else {
      // The top event over every assignment of the basic faults, from the
      // brute-force conditions; an event reached again through its own
      // definition adds nothing.
      std::set<std::string> basic;
      std::string negated;
      collect_basic("Sys.c-FAILURE_O", basic, negated);
      for (const auto& s : cut_sets_)
        for (const std::string& e : s)
          if (e[0] == '!' || !basic.count(e)) negated = e;
      if (!negated.empty()) {
        undecided("the tree reads " + negated + " negated or as a fault, which the brute force does not weigh");
      } else if (basic.size() > 12) {
        undecided("too many basic faults");
      } else {
        const std::vector<std::string> b(basic.begin(), basic.end());
        std::vector<std::set<std::string>> minimal;
        std::vector<char> top(std::size_t{1} << b.size());
        for (std::size_t v = 0; v < top.size(); ++v) {
          std::set<std::string> on;
          for (std::size_t k = 0; k < b.size(); ++k)
            if ((v >> k) & 1) on.insert(b[k]);
          std::set<std::string> open;
          const int value = happens("Sys.c-FAILURE_O", on, open);
          if (value == 2) {
            undecided("an undecided obligation under the top event");
            top.clear();
            break;
          }
          top[v] = static_cast<char>(value);
          bool by_sets = false;
          for (const auto& s : cut_sets_) by_sets = by_sets || std::includes(on.begin(), on.end(), s.begin(), s.end());
          if (by_sets != (value == 1)) {
            const std::string where = "top event under {" + assignment(b, v) + "}: the cut sets say " +
                                      (by_sets ? "it happens" : "it does not happen");
            if (bounded && value == 1) {
              undecided(where);
              continue;
            }
            why = where;
            return Outcome::Disagreed;
          }
          for (const auto& [file, tree] : files_) {
            if (tree.eval([&](const std::string& n) { return on.count(n) != 0; }) != by_sets) {
              why = file + " under {" + assignment(b, v) + "} disagrees with the cut sets";
              return Outcome::Disagreed;
            }
          }
        }
        // Every printed cut set minimal: no set without one of its faults
        // makes the top event happen.
        for (const auto& s : cut_sets_) {
          for (const std::string& e : s) {
            std::set<std::string> smaller = s;
            smaller.erase(e);
            for (const auto& t2 : cut_sets_) {
              if (std::includes(smaller.begin(), smaller.end(), t2.begin(), t2.end())) {
                why = "the cut set without " + e + " holds another cut set: not minimal";
                return Outcome::Disagreed;
              }
            }
          }
        }
      }
    }
    if (unknown) return Outcome::Unknown;
    return Outcome::Agreed;
  }

 private:
  static Architecture make(const Case& c) {
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
    return random_architecture(rng);
  }

  static std::string assignment(const std::vector<std::string>& events, std::size_t v) {
    std::string s;
    for (std::size_t k = 0; k < events.size(); ++k) {
      if (!s.empty()) s += ", ";
      s += std::string((v >> k) & 1 ? "" : "!") + events[k];
    }
    return s;
  }

  // The conditions of one refinement: for its parent's output failure and
  // for each member's input failure, the obligation weakened by every
  // assignment of its failure events, decided by the tableau.
  void decide(ltl::Pool& p, const Refinement& r) {
    const int n = static_cast<int>(r.members.size());
    std::vector<int> ma, mg;
    for (const auto& m : r.members) {
      const std::map<int, int> bind{{0, m.input}, {1, p.var(1 + static_cast<int>(&m - &r.members[0]))}};
      ma.push_back(p.substitute(m.c.assume, bind));
      mg.push_back(p.substitute(m.c.guarantee, bind));
    }
    const std::map<int, int> pbind{{0, p.var(0)}, {1, r.output}};
    const int pa = p.substitute(r.parent.assume, pbind);
    const int pg = p.substitute(r.parent.guarantee, pbind);
    const int vars = n + 1;
    {
      Table t;
      t.events.push_back(r.parent_in());
      for (int m = 0; m < n; ++m) t.events.push_back(r.out_event(static_cast<std::size_t>(m)));
      for (std::size_t v = 0; v < (std::size_t{1} << t.events.size()); ++v) {
        int f = (v & 1) ? p.constant(true) : pa;
        for (int m = 0; m < n; ++m) {
          const int g = ((v >> (m + 1)) & 1) ? p.constant(true) : mg[static_cast<std::size_t>(m)];
          f = p.mk_and(f, p.mk_implies(ma[static_cast<std::size_t>(m)], g));
        }
        f = p.mk_and(f, p.mk_not(pg));
        t.value.push_back(sat(p, f, vars));
      }
      close_upwards(t);
      tables_[r.parent_out()] = t;
    }
    for (int j = 0; j < n; ++j) {
      Table t;
      t.events.push_back(r.parent_in());
      std::vector<int> others;
      for (int i = 0; i < n; ++i) {
        if (i == j) continue;
        others.push_back(i);
        t.events.push_back(r.in_event(static_cast<std::size_t>(i)));
        t.events.push_back(r.out_event(static_cast<std::size_t>(i)));
      }
      for (std::size_t v = 0; v < (std::size_t{1} << t.events.size()); ++v) {
        int f = (v & 1) ? p.constant(true) : pa;
        for (std::size_t k = 0; k < others.size(); ++k) {
          const auto i = static_cast<std::size_t>(others[k]);
          const int a = ((v >> (1 + 2 * k)) & 1) ? p.constant(true) : ma[i];
          const int g = ((v >> (2 + 2 * k)) & 1) ? p.constant(true) : mg[i];
          f = p.mk_and(f, p.mk_implies(a, g));
        }
        f = p.mk_and(f, p.mk_not(ma[static_cast<std::size_t>(j)]));
        t.value.push_back(sat(p, f, vars));
      }
      close_upwards(t);
      tables_[r.in_event(static_cast<std::size_t>(j))] = t;
    }
  }

  // A failure event says that the contract may fail, not that it must: a
  // condition holds under an assignment when it holds under one that fails
  // fewer contracts. The weakening by an output failure is monotone on its
  // own; that by a sibling's input failure is not (it drops the premise of
  // the sibling's guarantee), which the closure mends.
  static void close_upwards(Table& t) {
    for (std::size_t k = 0; k < t.events.size(); ++k) {
      for (std::size_t v = 0; v < t.value.size(); ++v) {
        if (!((v >> k) & 1)) continue;
        const char lo = t.value[v ^ (std::size_t{1} << k)];
        char& hi = t.value[v];
        if (lo == 1 || (lo == 2 && hi == 0)) hi = lo;
      }
    }
  }

  static char sat(ltl::Pool& p, int f, int vars) {
    const ltl::Sat s = ltl::satisfiable(p, p.expand(f), vars);
    if (s.result == ltl::Sat::Result::Unknown) return 2;
    return s.result == ltl::Sat::Result::Sat ? 1 : 0;
  }

  // The basic faults the top event reaches, and an event read negated in a
  // condition of the road's own (the brute force weighs only faults that
  // add to a failure).
  void collect_basic(const std::string& event, std::set<std::string>& basic, std::string& negated) {
    std::set<std::string> seen;
    std::vector<std::string> work{event};
    while (!work.empty()) {
      const std::string e = work.back();
      work.pop_back();
      if (!seen.insert(e).second) continue;
      auto it = tables_.find(e);
      if (it == tables_.end()) {
        basic.insert(e);
        continue;
      }
      const Table& t = it->second;
      for (std::size_t k = 0; k < t.events.size(); ++k) {
        // Whether the event depends on this one, and whether anywhere the
        // more failures the fewer runs.
        bool depends = false;
        for (std::size_t v = 0; v < t.value.size(); ++v) {
          if ((v >> k) & 1) continue;
          const char lo = t.value[v], hi = t.value[v | (std::size_t{1} << k)];
          if (lo == hi || lo == 2 || hi == 2) continue;
          depends = true;
          if (lo == 1 && hi == 0 && tables_.count(t.events[k])) negated = t.events[k];
        }
        if (depends) work.push_back(t.events[k]);
      }
    }
  }

  // Whether the event happens under the basic faults `on`: 1, 0, or 2
  // (undecided). An event already being expanded counts as not happening.
  int happens(const std::string& event, const std::set<std::string>& on, std::set<std::string>& open) {
    auto it = tables_.find(event);
    if (it == tables_.end()) return on.count(event) ? 1 : 0;
    if (!open.insert(event).second) return 0;
    const Table& t = it->second;
    std::size_t v = 0;
    bool undecided = false;
    for (std::size_t k = 0; k < t.events.size(); ++k) {
      const int h = happens(t.events[k], on, open);
      if (h == 2) undecided = true;
      if (h == 1) v |= std::size_t{1} << k;
    }
    open.erase(event);
    if (undecided) return 2;
    return t.value[v];
  }

  // The XML tree: <gate type="AND|OR|NULL" ...> over gates and
  // <event description="..."/>, each event's description its fault.
  static bool read_xml(const std::string& path, Bool& out, std::string& why) {
    std::string text;
    if (!read_file(path, text)) {
      why = "not written";
      return false;
    }
    static const std::regex tag(R"(<(/?)(fault-tree|gate|event)\b([^>]*?)(/?)>)");
    static const std::regex attr(R"x((\w+)="([^"]*)")x");
    std::vector<Bool> stack;
    std::vector<Bool> roots;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      const std::string kind = m[2].str();
      if (kind == "fault-tree") continue;
      std::map<std::string, std::string> at;
      const std::string attrs = m[3].str();
      for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attr); a != std::sregex_iterator(); ++a)
        at[(*a)[1].str()] = unescape((*a)[2].str());
      if (m[1].str() == "/") {
        if (stack.empty()) {
          why = "a gate closed that is not open";
          return false;
        }
        Bool done = stack.back();
        stack.pop_back();
        (stack.empty() ? roots : stack.back().kids).push_back(done);
        continue;
      }
      Bool b;
      if (kind == "event") {
        if (!BoolReader(at["description"]).read(b)) {
          why = "event description \"" + at["description"] + "\"";
          return false;
        }
        (stack.empty() ? roots : stack.back().kids).push_back(b);
        continue;
      }
      const std::string type = at["type"];
      b.kind = type == "AND" ? Bool::Kind::And : Bool::Kind::Or;
      if (type != "AND" && type != "OR" && type != "NULL") {
        why = "gate type " + type;
        return false;
      }
      if (m[4].str() == "/") {
        (stack.empty() ? roots : stack.back().kids).push_back(b);
      } else {
        stack.push_back(b);
      }
    }
    if (!stack.empty() || roots.size() != 1) {
      why = "not one tree";
      return false;
    }
    out = roots[0];
    return true;
  }

  // The tables: each gate line "name, type, "event", inputs G:gate or
  // E:event"; each event line "name, type, description".
  static bool read_tables(const std::string& gates_path, const std::string& events_path, Bool& out, std::string& why) {
    std::string gt, et;
    if (!read_file(gates_path, gt) || !read_file(events_path, et)) {
      why = "not written";
      return false;
    }
    auto split = [](std::string l) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      std::vector<std::string> f;
      std::size_t at = 0;
      for (;;) {
        const std::size_t tab = l.find('\t', at);
        f.push_back(l.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
      return f;
    };
    std::map<std::string, Bool> events;
    for (const std::string& l : lines(et)) {
      const auto f = split(l);
      if (f.size() < 3 || f[0] == "Name") continue;
      Bool b;
      if (!BoolReader(f[2]).read(b)) {
        why = "event description \"" + f[2] + "\"";
        return false;
      }
      events[f[0]] = b;
    }
    std::map<std::string, std::vector<std::string>> gates;
    std::map<std::string, std::string> types;
    std::string first;
    for (const std::string& l : lines(gt)) {
      const auto f = split(l);
      if (f.size() < 3 || f[0] == "Name") continue;
      if (first.empty()) first = f[0];
      types[f[0]] = f[1];
      for (std::size_t k = 3; k < f.size(); ++k)
        if (f[k].size() > 2 && f[k][1] == ':') gates[f[0]].push_back(f[k]);
    }
    if (first.empty()) {
      why = "no gate";
      return false;
    }
    std::function<bool(const std::string&, Bool&, int)> build = [&](const std::string& g, Bool& b, int depth) {
      if (depth > 64 || !types.count(g)) {
        why = "gate " + g + " not listed, or gates in a cycle";
        return false;
      }
      b.kind = types[g] == "AND" ? Bool::Kind::And : Bool::Kind::Or;
      for (const std::string& in : gates[g]) {
        const std::string name = in.substr(2);
        Bool k;
        if (in[0] == 'E') {
          if (!events.count(name)) {
            why = "event " + name + " not listed";
            return false;
          }
          k = events[name];
        } else if (!build(gate_row(types, name), k, depth + 1)) {
          return false;
        }
        b.kids.push_back(k);
      }
      return true;
    };
    return build(first, out, 0);
  }

  // A gate input names a gate by its name, which the row may carry with a
  // suffix ("G1" in the row "G1_000").
  static std::string gate_row(const std::map<std::string, std::string>& types, const std::string& name) {
    if (types.count(name)) return name;
    for (const auto& [row, type] : types)
      if (row.rfind(name + "_", 0) == 0) return row;
    return name;
  }

  static bool read_file(const std::string& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return true;
  }

  static std::string unescape(std::string s) {
    const std::vector<std::pair<std::string, std::string>> entities{
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
      for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    return s;
  }

  std::map<std::string, Table> tables_;
  std::map<std::string, std::optional<Bool>> results_;
  std::set<std::set<std::string>> cut_sets_;
  std::map<std::string, Bool> files_;
  bool tree_unknown_ = false;
  bool sets_printed_ = false;
};

HUNT_ROAD(FaultTreeRoad);

}  // namespace
}  // namespace hunt
