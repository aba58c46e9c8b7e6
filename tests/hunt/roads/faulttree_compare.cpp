// Road "faulttree": teld's conditions, cut sets and files against the
// oracle's tables (the road is in faulttree.cpp).
#include "faulttree.h"

namespace hunt::faulttree {

Road::Outcome FaultTreeRoad::compare(const Case& c, const Answer& t, const Answer& o, std::string& why) {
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
      // clang 14 captures no structured binding: the table by an init-capture.
      auto at = [&, &table = table](const std::string& n) {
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

std::string FaultTreeRoad::assignment(const std::vector<std::string>& events, std::size_t v) {
  std::string s;
  for (std::size_t k = 0; k < events.size(); ++k) {
    if (!s.empty()) s += ", ";
    s += std::string((v >> k) & 1 ? "" : "!") + events[k];
  }
  return s;
}

// The basic faults the top event reaches, and an event read negated in a
// condition of the road's own (the brute force weighs only faults that
// add to a failure).
void FaultTreeRoad::collect_basic(const std::string& event, std::set<std::string>& basic, std::string& negated) {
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
int FaultTreeRoad::happens(const std::string& event, const std::set<std::string>& on, std::set<std::string>& open) {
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

}  // namespace hunt::faulttree
