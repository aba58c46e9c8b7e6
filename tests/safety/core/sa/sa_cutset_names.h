// A cut-set formula as the sets of the names of its failure variables, to
// compare the results of two roads (or environments) and to print them.
#ifndef TELD_TESTS_SAFETY_CORE_SA_SA_CUTSET_NAMES_H
#define TELD_TESTS_SAFETY_CORE_SA_SA_CUTSET_NAMES_H

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"

using SaCutSets = std::set<std::set<std::string>>;

// FALSE is no set, TRUE the empty one; a literal is v or TRUE = v.
inline void sa_collect_cutsets(node_ptr f, const std::function<std::string(node_ptr)>& name, SaCutSets* out) {
  if (node_get_type(f) == FALSE) return;
  if (node_get_type(f) == OR) {
    sa_collect_cutsets(car(f), name, out);
    sa_collect_cutsets(cdr(f), name, out);
    return;
  }
  std::set<std::string> set;
  std::vector<node_ptr> work{f};
  while (!work.empty()) {
    node_ptr n = work.back();
    work.pop_back();
    if (node_get_type(n) == AND) {
      work.push_back(car(n));
      work.push_back(cdr(n));
    } else if (node_get_type(n) == EQUAL) {
      set.insert(name(cdr(n)));
    } else if (node_get_type(n) != TRUE) {
      set.insert(name(n));
    }
  }
  out->insert(set);
}

inline std::string sa_show_cutsets(const SaCutSets& sets) {
  std::string s = "{";
  for (const auto& set : sets) {
    s += " {";
    for (const std::string& v : set) s += " " + v;
    s += " }";
  }
  return s + " }";
}

#endif
