// Road "tighten": the unsat cores teld prints, of a property and in the
// contexts of an architecture, against the brute force (the road is in
// tighten.cpp).
#include <regex>

#include "ltl_read.h"
#include "tighten.h"

namespace hunt::tighten {

// Parses the text teld printed into formulas of the pool and holds its verdicts and cores against
// the brute-forced regions. Both comparisons need under_test to have filled output_ and oracle to
// have filled problem_ and the regions first. compare_cores handles one property through region_,
// while compare_arch repeats the steps for each context through regions_. Each checks the verdict,
// then that no printed core is satisfiable, and last passes the printed and expected cores to
// match.
Road::Outcome TightenRoad::compare_cores(std::string& why) {
  Problem& p = problem_;
  static const std::regex verdict(R"(^(Consistency|Entailment|Possibility) p: (OK|NOT OK))");
  static const std::regex core(R"(^Unsat core (\d+): (.*)$)");
  static const std::regex subformula(R"(^Subformula of '([^']*)'( \((Possibility|Assertion)\))?: (.*)$)");
  const std::map<std::string, int> names{{"System.a", 0}, {"System.b", 1}};
  std::string said;
  std::vector<Solution> printed;
  for (const std::string& l : lines(output_)) {
    std::smatch m;
    if (std::regex_search(l, m, verdict)) {
      said = m[2].str();
    } else if (std::regex_search(l, m, core)) {
      // A core line opens a new solution, and the subformula lines after it go into that one. A
      // subformula before the first core is ignored.
      printed.emplace_back();
      const int f = ltl::read(p.pool, m[2].str(), names);
      if (f < 0) {
        why = "cannot read the core '" + m[2].str() + "'";
        return Outcome::Disagreed;
      }
      printed.back()["core"] = f;
    } else if (std::regex_search(l, m, subformula) && !printed.empty()) {
      const int f = ltl::read(p.pool, m[4].str(), names);
      if (f < 0) {
        why = "cannot read the subformula '" + m[4].str() + "'";
        return Outcome::Disagreed;
      }
      // A subformula marked (Possibility) or (Assertion) is filed under "assertion" whatever its
      // quoted name, any other under that name.
      printed.back()[m[2].matched ? "assertion" : m[1].str()] = f;
    }
  }
  // The verdict: the formulas (with the assertion's part) unsatisfiable
  // together is what the cores explain.
  const bool unsat = region_[region_.size() - 1];
  // The kinds read oppositely: an entailment is OK when the formulas are unsatisfiable together,
  // while consistency and possibility are then NOT OK.
  const bool explained = p.kind == "Entailment" ? said == "OK" : said == "NOT OK";
  if (said.empty()) {
    why = "teld printed no verdict for the property";
    return Outcome::Disagreed;
  }
  if (explained != unsat) {
    why = p.kind + " answered " + said + ", but the formulas are " + (unsat ? "" : "not ") + "unsatisfiable together";
    return Outcome::Disagreed;
  }
  // Every core printed is unsatisfiable on its own.
  for (std::size_t i = 0; i < printed.size(); ++i) {
    // Only a definite Sat is a disagreement; an undecided core passes here.
    const ltl::Sat s = ltl::satisfiable(p.pool, printed[i]["core"], p.vars);
    if (s.result == ltl::Sat::Result::Sat) {
      why = "unsat core " + std::to_string(i + 1) + " is satisfiable";
      return Outcome::Disagreed;
    }
  }
  std::vector<Solution> expected;
  if (unsat) {
    // Each k holds the parameters one prime implicant names: a care mask of 101 in binary gives
    // {0, 2}.
    for (const std::set<int>& k : core_lists(region_)) {
      Solution s;
      int all = -1;
      for (std::size_t i = 0; i < p.guarded.size(); ++i) {
        const int r = remove_guards(p.pool, p.guarded[i], k);
        if (r < 0) continue;
        s[p.ids[i]] = r;
        // -1 means no formula yet, so the first one left starts the conjunction and later ones are
        // joined to it.
        all = all < 0 ? r : p.pool.mk_and(all, r);
      }
      if (all < 0) continue;  // nothing left: no core
      s["core"] = all;
      expected.push_back(s);
    }
  }
  // With a satisfiable region, expected is empty here, so match still sees any core teld printed.
  return match(printed, expected, why);
}

// The cores in the architecture: per instance of Leaf, its verdict and
// its cores, over the formulas as the instance's wiring makes them.
Road::Outcome TightenRoad::compare_arch(std::string& why) {
  Problem& p = problem_;
  static const std::regex verdict(R"(^Consistency Input_validation_prop IN System\.(\w+): (OK|NOT OK))");
  static const std::regex heading(R"(^Unsat cores for context 'System\.(\w+)':)");
  static const std::regex core(R"(^Unsat core (\d+): (.*)$)");
  static const std::regex subformula(R"(^Subformula of '(\w+)\.([^']*)': (.*)$)");
  std::map<std::string, std::string> said;
  std::map<std::string, std::vector<Solution>> printed;
  std::string context;
  for (const std::string& l : lines(output_)) {
    std::smatch m;
    // Rebuilt for each line because the output port's name carries the context last announced by a
    // heading.
    const std::map<std::string, int> names{{"System." + context + ".o", 1}, {"x", 0}};
    if (std::regex_search(l, m, verdict)) {
      said[m[1].str()] = m[2].str();
    } else if (std::regex_search(l, m, heading)) {
      context = m[1].str();
      // Indexing alone creates the entry, so a heading with no cores after it leaves an empty
      // list.
      printed[context];
    } else if (std::regex_search(l, m, core) && !context.empty()) {
      const int f = ltl::read(p.pool, m[2].str(), names);
      if (f < 0) {
        why = "cannot read the core '" + m[2].str() + "'";
        return Outcome::Disagreed;
      }
      printed[context].emplace_back();
      printed[context].back()["core"] = f;
    } else if (std::regex_search(l, m, subformula) && !printed[context].empty()) {
      const int f = ltl::read(p.pool, m[3].str(), names);
      // The instance named in the subformula must be that of the heading above it, or the line
      // counts as unreadable.
      if (f < 0 || m[1].str() != context) {
        why = "cannot read the subformula '" + l + "'";
        return Outcome::Disagreed;
      }
      printed[context].back()[m[2].str()] = f;
    }
  }
  for (std::size_t k = 0; k < p.contexts.size(); ++k) {
    const std::string& name = p.contexts[k].first;
    // The oracle's loop leaves p.context one past the last context, so it is set again before
    // in_context is called below.
    p.context = static_cast<int>(k);
    // The oracle pushed one region per context in the order of p.contexts, so k indexes both.
    const std::vector<bool>& region = regions_[k];
    // The last index has every parameter bit set: with 3 parameters it is 7, all true. With none,
    // the region still has its entry 0.
    const bool unsat = region[region.size() - 1];
    if (said.count(name) == 0) {
      why = "teld printed no verdict in the context of " + name;
      return Outcome::Disagreed;
    }
    if ((said[name] == "NOT OK") != unsat) {
      why = name + ": consistency " + said[name] + ", but the formulas are " + (unsat ? "" : "not ") +
            "unsatisfiable together there";
      return Outcome::Disagreed;
    }
    std::vector<Solution> expected;
    if (unsat) {
      for (const std::set<int>& kept : core_lists(region)) {
        Solution s;
        int all = -1;
        for (std::size_t i = 0; i < p.guarded.size(); ++i) {
          const int r = remove_guards(p.pool, p.guarded[i], kept);
          if (r < 0) continue;
          // Guards are removed first and the result is then put in the context; the core below
          // joins these contextual forms, not the bare ones.
          s[p.ids[i]] = p.in_context(r);
          all = all < 0 ? s[p.ids[i]] : p.pool.mk_and(all, s[p.ids[i]]);
        }
        if (all < 0) continue;
        s["core"] = all;
        expected.push_back(s);
      }
    }
    for (const Solution& sol : printed[name]) {
      const ltl::Sat sat = ltl::satisfiable(p.pool, sol.at("core"), p.vars);
      if (sat.result == ltl::Sat::Result::Sat) {
        why = name + ": an unsat core is satisfiable";
        return Outcome::Disagreed;
      }
    }
    const Outcome o = match(printed[name], expected, why);
    if (o != Outcome::Agreed) {
      // The instance's name is put before the reason match gave, since the first context that does
      // not agree ends the comparison.
      why = name + ": " + why;
      return o;
    }
  }
  return Outcome::Agreed;
}

}  // namespace hunt::tighten
