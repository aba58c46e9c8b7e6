// The atom map of the lazy bit-vector solver: registration, removal and the
// restore of a backtrack point.

#include "smt/theory/bv/atommap.h"

#include <algorithm>
#include <string>

namespace zolt::bv::lazy {

void AtomMap::add_atom(const Term_* atom, BvLit lit) {
  auto it = atoms_.find(atom);
  if (it != atoms_.end()) {
    if (it->second != lit && logger_) {
      (*logger_)("BV") << loglevel(1) << "Atom : " << atom->to_shallow_str()
                       << ": already seen with a different clausification" << endlog;
    }
    return;
  }
  const int32_t v = lit.var();
  auto owner = vars_.find(v);
  if (owner != vars_.end()) {
    // Two atoms on one variable would make a conflict over that variable
    // name the wrong atom: the solver ties a fresh variable first.
    throw error("BV atom map: inner variable " + std::to_string(v) + " of " + atom->to_shallow_str() +
                " already stands for " + owner->second->to_shallow_str());
  }
  atoms_[atom] = lit;
  vars_[v] = atom;
  top_var_ = std::max(top_var_, v);
}

void AtomMap::remove_atom(const Term_* atom) {
  auto it = atoms_.find(atom);
  if (it == atoms_.end()) {
    return;
  }
  vars_.erase(it->second.var());
  atoms_.erase(atom);
}

void AtomMap::pop_backtrack_point() {
  if (stack_.empty()) {
    throw error("BV atom map: no backtrack point to pop");
  }
  top_var_ = stack_.back();
  stack_.pop_back();
  // The inner engine hands out variables in increasing order and takes
  // back those made since the push: exactly the atoms above the saved top.
  std::vector<int32_t> gone;
  for (const auto& entry : vars_) {
    if (entry.first > top_var_) {
      gone.push_back(entry.first);
    }
  }
  for (int32_t v : gone) {
    atoms_.erase(vars_.find(v)->second);
    vars_.erase(v);
  }
}

}  // namespace zolt::bv::lazy
