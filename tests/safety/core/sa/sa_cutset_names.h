// A cut-set formula as the sets of the names of its failure variables, to
// compare the results of two roads (or environments) and to print them.
#ifndef TELD_TESTS_SAFETY_CORE_SA_SA_CUTSET_NAMES_H
#define TELD_TESTS_SAFETY_CORE_SA_SA_CUTSET_NAMES_H

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"

using SaCutSets = std::set<std::set<std::string>>;

// The operands of a nest of one binary kind (f itself when it is of
// another kind).
inline std::vector<node_ptr> sa_operands_of(node_ptr f, int kind) {
  std::vector<node_ptr> out;
  std::vector<node_ptr> work{f};
  while (!work.empty()) {
    node_ptr n = work.back();
    work.pop_back();
    if (node_get_type(n) == kind) {
      work.push_back(car(n));
      work.push_back(cdr(n));
    } else {
      out.push_back(n);
    }
  }
  return out;
}

// The sets of a cut-set formula: FALSE is none, TRUE the empty one, else
// a disjunction of conjunctions of variables (TRUE = v counts as v).
inline SaCutSets sa_cutsets_of(node_ptr f, const std::function<std::string(node_ptr)>& name) {
  SaCutSets out;
  if (node_get_type(f) == FALSE) return out;
  for (node_ptr d : sa_operands_of(f, OR)) {
    std::set<std::string> set;
    for (node_ptr n : sa_operands_of(d, AND)) {
      switch (node_get_type(n)) {
        case TRUE:
          break;
        case EQUAL:
          EXPECT_EQ(node_get_type(car(n)), TRUE) << name(n);
          set.insert(name(cdr(n)));
          break;
        case DOT:
        case ATOM:
          set.insert(name(n));
          break;
        default:
          ADD_FAILURE() << "not a cut-set literal: " << name(n) << " in " << name(f);
      }
    }
    out.insert(set);
  }
  return out;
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
