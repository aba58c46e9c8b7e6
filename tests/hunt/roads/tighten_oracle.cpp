// Road "tighten": teld run on a case, and the oracle's regions and the
// parameter lists of their prime implicants (the road is in tighten.cpp).
#include <algorithm>
#include <tuple>

#include "tighten.h"

namespace hunt::tighten {
namespace {

// A cube over the parameters: `care` the ones it names, `value` their values.
struct Cube {
  unsigned care, value;
  bool operator<(const Cube& o) const { return std::tie(care, value) < std::tie(o.care, o.value); }
};

// The prime implicants of the set of assignments `region` (a truth table
// over `params` parameters), by merging cubes that differ in one parameter
// until none merges.
std::set<Cube> primes(const std::vector<bool>& region, int params) {
  const unsigned all = params >= 32 ? ~0U : (1U << params) - 1;
  std::set<Cube> level, found;
  for (unsigned v = 0; v < region.size(); ++v)
    if (region[v]) level.insert({all, v});
  while (!level.empty()) {
    std::set<Cube> next, merged;
    for (const Cube& c : level) {
      for (int k = 0; k < params; ++k) {
        const unsigned bit = 1U << k;
        if ((c.care & bit) == 0) continue;
        const Cube partner{c.care, c.value ^ bit};
        if (level.count(partner) == 0) continue;
        merged.insert(c);
        next.insert({c.care & ~bit, c.value & ~bit});
      }
    }
    for (const Cube& c : level)
      if (merged.count(c) == 0) found.insert(c);
    level = std::move(next);
  }
  return found;
}

}  // namespace

Answer TightenRoad::under_test(const Case& c, Workspace& ws) {
  const std::string mode = c.param("mode");
  std::string cmd;
  if (mode == "core") {
    cmd = "teld_check_validation_prop -i spec.qct -P p -u\n";
  } else if (mode == "arch") {
    cmd = "teld_check_validation_prop -i spec.qct -w -T consistency -c Leaf -r " + c.param("formulas") + " -u\n";
  } else {
    cmd =
        "teld_tighten_contract_refinement -i spec.qct -C c -g " + mode + (c.param("shared") == "1" ? " -s" : "") + "\n";
  }
  const Workspace::Run run = ws.teld("-teld-discrete-time", cmd, "tighten.teld", 60.0);
  const std::vector<Answer> fatal = teld_verdicts(run);
  if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error) return fatal[0];
  if (run.stopped) return Answer::unknown("teld did not end in its time");
  output_ = run.text;
  return Answer::holds();
}

Answer TightenRoad::oracle(const Case& c, Workspace& ws) {
  (void)ws;
  problem_ = make(c);
  Problem& p = problem_;
  if (p.params > kMaxParams) return Answer::unknown("too many parameters to brute force");
  // The region (one per context of the architecture for "arch"): every
  // assignment of the parameters decided.
  regions_.clear();
  std::map<int, ltl::Sat::Result> memo;  // obligations met again under other assignments
  const int contexts = p.mode == "arch" ? static_cast<int>(p.contexts.size()) : 1;
  for (p.context = 0; p.context < contexts; ++p.context) {
    std::vector<bool> region(std::size_t{1} << p.params, false);
    for (unsigned v = 0; v < region.size(); ++v) {
      bool in = true;
      for (int f : p.goals(v)) {
        auto it = memo.find(f);
        if (it == memo.end()) it = memo.emplace(f, ltl::satisfiable(p.pool, f, p.vars).result).first;
        if (it->second == ltl::Sat::Result::Unknown) return Answer::unknown("the tableau did not decide an obligation");
        if (it->second == ltl::Sat::Result::Sat) {
          in = false;
          break;
        }
      }
      region[v] = in;
    }
    regions_.push_back(region);
  }
  region_ = regions_[0];
  return Answer::holds();
}

// The parameter lists a tightening keeps true, one per solution: none
// when the region is everything (every tightening holds), else the
// positive literals of each prime implicant, each list once.
std::vector<std::set<int>> TightenRoad::kept_lists() const {
  std::vector<std::set<int>> out;
  if (std::all_of(region_.begin(), region_.end(), [](bool b) { return b; })) return {std::set<int>{}};
  for (const Cube& c : primes(region_, problem_.params)) {
    std::set<int> k;
    for (int i = 0; i < problem_.params; ++i)
      if (((c.care & c.value) >> i) & 1U) k.insert(i);
    if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  }
  return out;
}

// The parameter lists of the cores, one per prime implicant: every
// parameter it names.
std::vector<std::set<int>> TightenRoad::core_lists(const std::vector<bool>& region) const {
  std::vector<std::set<int>> out;
  for (const Cube& c : primes(region, problem_.params)) {
    std::set<int> k;
    for (int i = 0; i < problem_.params; ++i)
      if ((c.care >> i) & 1U) k.insert(i);
    out.push_back(k);
  }
  return out;
}

}  // namespace hunt::tighten
