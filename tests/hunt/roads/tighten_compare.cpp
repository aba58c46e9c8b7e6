// Road "tighten": teld's tightenings against the brute force, and the
// matching of solutions shared with the cores (the road is in tighten.cpp).
#include <algorithm>
#include <regex>
#include <string>

#include "ltl_read.h"
#include "tighten.h"

namespace hunt::tighten {
namespace {

bool equivalent(Pool& pool, int a, int b, int vars, bool& unknown) {
  const ltl::Sat s = ltl::satisfiable(pool, pool.mk_not(pool.binary(Op::Iff, a, b)), vars);
  if (s.result == ltl::Sat::Result::Unknown) unknown = true;
  return s.result == ltl::Sat::Result::Unsat;
}

}  // namespace

Road::Outcome TightenRoad::compare(const Case& c, const Answer& t, const Answer& o, std::string& why) {
  if (t.kind == Answer::Kind::Error) {
    why = "teld failed: " + t.why;
    return Outcome::Disagreed;
  }
  if (o.kind != Answer::Kind::Holds) {
    why = "oracle: " + o.why;
    return Outcome::Unknown;
  }
  if (t.kind == Answer::Kind::Unknown) {
    why = t.why;
    return Outcome::Unknown;
  }
  if (c.param("mode") == "arch") return compare_arch(why);
  return c.param("mode") == "core" ? compare_cores(why) : compare_tightening(why);
}

// Matches teld's solutions with the expected ones, each to an equivalent
// one (equivalence is an equivalence, so a first match is as good as any).
Road::Outcome TightenRoad::match(std::vector<Solution> printed, std::vector<Solution> expected, std::string& why) {
  if (printed.size() != expected.size()) {
    why = "teld printed " + std::to_string(printed.size()) + " solutions, the brute force gives " +
          std::to_string(expected.size());
    return Outcome::Disagreed;
  }
  bool unknown = false;
  std::vector<bool> used(expected.size(), false);
  for (std::size_t i = 0; i < printed.size(); ++i) {
    bool found = false;
    for (std::size_t j = 0; j < expected.size() && !found; ++j) {
      if (used[j] || printed[i].size() != expected[j].size()) continue;
      bool all = true;
      for (const auto& [name, f] : expected[j]) {
        auto it = printed[i].find(name);
        if (it == printed[i].end() || !equivalent(problem_.pool, it->second, f, problem_.vars, unknown)) {
          all = false;
          break;
        }
      }
      if (all) used[j] = found = true;
    }
    if (!found) {
      if (unknown) {
        why = "the tableau did not decide an equivalence";
        return Outcome::Unknown;
      }
      why = "teld's solution " + std::to_string(i + 1) + " is none the brute force gives: " + show(expected);
      return Outcome::Disagreed;
    }
  }
  return Outcome::Agreed;
}

// The expected solutions, for the reproducer's explanation.
std::string TightenRoad::show(const std::vector<Solution>& solutions) const {
  const std::vector<std::string> names = problem_.mode == "core" ? std::vector<std::string>{"System.a", "System.b"}
                                                                 : std::vector<std::string>{"in", "out"};
  std::string t;
  for (const Solution& s : solutions) {
    t += "{";
    for (const auto& [name, f] : s) t += " " + name + ": " + problem_.pool.text(f, names) + ";";
    t += " }";
  }
  return t;
}

Road::Outcome TightenRoad::compare_tightening(std::string& why) {
  Problem& p = problem_;
  // teld's solutions: a parent result, then one per subcomponent type.
  static const std::regex parent(R"(^-Tighten Result N '(\d+)' for .* of Parent Contract 'c')");
  static const std::regex sub(R"(^Tighten Result for .* of Subcontract 'd' in Subcomponent '(\w+)')");
  const std::map<std::string, int> parent_names{{"x", 0}, {"y", 1}};
  const std::map<std::string, int> sub_names{{"i", 0}, {"o", 1}};
  std::vector<Solution> printed;
  const std::vector<std::string> ls = lines(output_);
  for (std::size_t i = 0; i < ls.size(); ++i) {
    std::smatch m;
    const bool is_parent = std::regex_search(ls[i], m, parent);
    if (!is_parent && !std::regex_search(ls[i], m, sub)) continue;
    if (i + 1 >= ls.size() || (!is_parent && printed.empty())) {
      why = "a tightening result without its formula";
      return Outcome::Disagreed;
    }
    if (is_parent) printed.emplace_back();
    const std::string key = is_parent ? "parent" : m[1].str();
    const int f = ltl::read(p.pool, ls[i + 1], is_parent ? parent_names : sub_names);
    if (f < 0) {
      why = "cannot read the formula '" + ls[i + 1] + "'";
      return Outcome::Disagreed;
    }
    if (printed.back().count(key) != 0) {
      why = "solution " + std::to_string(printed.size()) + " tightens " + key + " twice";
      return Outcome::Disagreed;
    }
    printed.back()[key] = f;
  }
  std::vector<Solution> expected;
  const bool region_empty = std::none_of(region_.begin(), region_.end(), [](bool b) { return b; });
  if (!region_empty) {
    for (const std::set<int>& k : kept_lists()) {
      // The tightened contracts are those the region vouches for: the
      // kept parameters true, every other false.
      Solution s;
      unsigned v = 0;
      for (int i : k) v |= 1U << i;
      auto kept = [&](int t) { return assign(p.pool, t, p.params, v); };
      s["parent"] = kept(p.parent_template);
      for (std::size_t i = 0; i < p.templates.size(); ++i) s[p.types[i]] = kept(p.templates[i]);
      expected.push_back(s);
    }
  }
  // Sub formulas are over the ports 0 and 1 of their own component, as
  // the parent's are: the equivalence checks run over the same variables.
  problem_.vars = 2;
  // teld says there is nothing to tighten where its only solution keeps
  // every guard: right when the brute force's solutions all say what the
  // contracts say with every guard kept.
  if (output_.find("There is nothing to tighten for the contract refinement") != std::string::npos) {
    if (!printed.empty()) {
      why = "teld says there is nothing to tighten and prints a solution";
      return Outcome::Disagreed;
    }
    if (region_empty) {
      why = "teld says there is nothing to tighten where the refinement does not hold";
      return Outcome::Disagreed;
    }
    Solution whole;
    const unsigned every = p.params >= 32 ? ~0U : (1U << p.params) - 1;
    whole["parent"] = assign(p.pool, p.parent_template, p.params, every);
    for (std::size_t i = 0; i < p.templates.size(); ++i) {
      whole[p.types[i]] = assign(p.pool, p.templates[i], p.params, every);
    }
    return match_distinct({whole}, expected, why);
  }
  return match_distinct(printed, expected, why);
}

// As match, for tightenings: teld reports equal solutions once (two kept
// lists, or two copies of a repeated operand, that make the same
// contracts), so the brute force's solutions are matched as a set: each
// printed one is equivalent to one of them and each of them to a printed
// one, and no solution is printed twice (the pool is hash-consed: equal
// formulas are equal indexes).
Road::Outcome TightenRoad::match_distinct(const std::vector<Solution>& printed, const std::vector<Solution>& expected,
                                          std::string& why) {
  for (std::size_t i = 0; i < printed.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (printed[i] == printed[j]) {
        why = "teld's solutions " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + " are the same";
        return Outcome::Disagreed;
      }
    }
  }
  bool unknown = false;
  auto same = [&](const Solution& a, const Solution& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [name, f] : b) {
      auto it = a.find(name);
      if (it == a.end() || !equivalent(problem_.pool, it->second, f, problem_.vars, unknown)) return false;
    }
    return true;
  };
  auto covered = [&](const Solution& s, const std::vector<Solution>& by) {
    return std::any_of(by.begin(), by.end(), [&](const Solution& t) { return same(t, s); });
  };
  for (std::size_t i = 0; i < printed.size(); ++i) {
    if (covered(printed[i], expected)) continue;
    why = unknown ? "the tableau did not decide an equivalence"
                  : "teld's solution " + std::to_string(i + 1) + " is none the brute force gives: " + show(expected);
    return unknown ? Outcome::Unknown : Outcome::Disagreed;
  }
  for (std::size_t j = 0; j < expected.size(); ++j) {
    if (covered(expected[j], printed)) continue;
    why = unknown ? "the tableau did not decide an equivalence"
                  : "the brute force's solution " + std::to_string(j + 1) + " is none teld printed: " + show(expected);
    return unknown ? Outcome::Unknown : Outcome::Disagreed;
  }
  return Outcome::Agreed;
}

}  // namespace hunt::tighten
