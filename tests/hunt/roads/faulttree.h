// The road "faulttree" (roads/faulttree.cpp): the architectures it draws,
// the conditions it reads back and its road class, shared by its units.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hunt.h"
#include "ltl.h"

namespace hunt::faulttree {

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

  Case generate(std::mt19937_64& rng) override;
  Answer under_test(const Case& c, Workspace& ws) override;
  Answer oracle(const Case& c, Workspace& ws) override;
  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override;

 private:
  static Architecture make(const Case& c);
  static std::string assignment(const std::vector<std::string>& events, std::size_t v);
  void decide(ltl::Pool& p, const Refinement& r);
  static void close_upwards(Table& t);
  static char sat(ltl::Pool& p, int f, int vars);
  void collect_basic(const std::string& event, std::set<std::string>& basic, std::string& negated);
  int happens(const std::string& event, const std::set<std::string>& on, std::set<std::string>& open);
  static bool read_xml(const std::string& path, Bool& out, std::string& why);
  static bool read_tables(const std::string& gates_path, const std::string& events_path, Bool& out, std::string& why);
  static std::string gate_row(const std::map<std::string, std::string>& types, const std::string& name);
  static bool read_file(const std::string& path, std::string& out);
  static std::string unescape(std::string s);

  std::map<std::string, Table> tables_;
  std::map<std::string, std::optional<Bool>> results_;
  std::set<std::set<std::string>> cut_sets_;
  std::map<std::string, Bool> files_;
  bool tree_unknown_ = false;
  bool sets_printed_ = false;
};

}  // namespace hunt::faulttree
