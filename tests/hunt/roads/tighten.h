// The road "tighten" (roads/tighten.cpp): its constants, the guard
// rewrites its units share, and its road class.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "contracts.h"
#include "hunt.h"
#include "ltl.h"

namespace hunt::tighten {

using ltl::Op;
using ltl::Pool;

// Variables from this number on are parameters; those below are ports.
constexpr int kFirstParam = 16;
// More parameters than this and the brute force is not tried.
constexpr int kMaxParams = 10;

// The formula once the parts guarded by parameters outside `kept` are
// removed, by the removal rules; -1 when nothing remains.
int remove_guards(Pool& pool, int f, const std::set<int>& kept);
// The formula with every parameter of `values` replaced by its value.
int assign(Pool& pool, int f, int params, unsigned values);

// ---- The road -----------------------------------------------------------------------

// A case: the mode ("w" top-down, "s" bottom-up, "core" the cores of a
// validation property) and the number its formulas are drawn from (a
// reproducer keeps the number, so the oracle makes them again).
class TightenRoad : public Road {
 public:
  const char* name() const override { return "tighten"; }
  const char* summary() const override {
    return "tightening (top-down, bottom-up, -s) and unsat cores (own and architecture contexts) by brute force";
  }
  std::vector<std::uint64_t> regression_seeds() const override { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; }

  Case generate(std::mt19937_64& rng) override;
  Answer under_test(const Case& c, Workspace& ws) override;
  Answer oracle(const Case& c, Workspace& ws) override;
  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override;

 private:
  // One solution: the formulas teld printed (or the oracle expects), by
  // the name of what they tighten ("parent", a subcomponent type), or the
  // core and its subformulas by formula id.
  using Solution = std::map<std::string, int>;

  struct Problem {
    Pool pool;
    std::string mode, qct;
    int params = 0;
    int vars = 0;
    // Tightening: the templates (guarded formulas) of the parent and of each
    // subcontract, the contracts and members they stand in.
    contracts::Contract parent;
    int parent_template = -1;
    bool shared = false;  // -s: the second contract c2 shares the member
    contracts::Contract second;
    std::vector<contracts::Member> members;
    std::vector<std::string> types;
    std::vector<int> templates;
    // Cores: the formulas of the property (ids), the assertion's template
    // last for a possibility or an entailment.
    std::vector<std::string> ids;
    std::vector<int> guarded;
    std::string kind;  // Consistency, Entailment, Possibility
    // "arch": the instances of Leaf, each with what its input is wired to
    // (-1 System's free input x, 0 FALSE, 1 TRUE), and the one considered.
    std::vector<std::pair<std::string, int>> contexts;
    int context = 0;
    std::string formulas;  // the -r list

    // f, over Leaf's ports, as it reads in the current context.
    int in_context(int f) {
      const int wired = contexts[static_cast<std::size_t>(context)].second;
      return wired < 0 ? f : pool.substitute(f, {{0, pool.constant(wired == 1)}});
    }

    // The formulas that must all be unsatisfiable for assignment v to lie
    // in the region.
    std::vector<int> goals(unsigned v) {
      std::vector<int> out;
      if (mode == "core" || mode == "arch") {
        int all = pool.constant(true);
        for (int g : guarded) all = pool.mk_and(all, assign(pool, g, params, v));
        out.push_back(mode == "arch" ? in_context(all) : all);
        return out;
      }
      contracts::Contract top = parent;
      std::vector<contracts::Member> ms = members;
      if (mode == "w") {
        top.assume = assign(pool, parent_template, params, v);
        for (std::size_t i = 0; i < ms.size(); ++i) ms[i].contract.guarantee = assign(pool, templates[i], params, v);
      } else {
        top.guarantee = assign(pool, parent_template, params, v);
        for (std::size_t i = 0; i < ms.size(); ++i) ms[i].contract.assume = assign(pool, templates[i], params, v);
      }
      std::vector<contracts::Obligation> obs;
      contracts::refinement(pool, false, "System", "c", top, 0, members.back().output, ms, {}, obs);
      if (shared) contracts::refinement(pool, false, "System", "c2", second, 0, members.back().output, ms, {}, obs);
      for (const auto& ob : obs) out.push_back(ob.formula);
      return out;
    }
  };

  static bool holds_unguarded(Problem& p);
  static Problem make(const Case& c);
  std::vector<std::set<int>> kept_lists() const;
  std::vector<std::set<int>> core_lists(const std::vector<bool>& region) const;
  Outcome match(std::vector<Solution> printed, std::vector<Solution> expected, std::string& why);
  Outcome match_distinct(const std::vector<Solution>& printed, const std::vector<Solution>& expected, std::string& why);
  std::string show(const std::vector<Solution>& solutions) const;
  Outcome compare_tightening(std::string& why);
  Outcome compare_cores(std::string& why);
  Outcome compare_arch(std::string& why);

  Problem problem_;
  std::vector<std::vector<bool>> regions_;
  std::vector<bool> region_;
  std::string output_;
};

}  // namespace hunt::tighten
