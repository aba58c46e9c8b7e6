#ifndef ZOLT_BV_ATOMMAP_H
#define ZOLT_BV_ATOMMAP_H

// The atom map of the lazy bit-vector solver: which inner-engine literal
// stands for each bit-blasted atom and which atom each inner variable
// stands for, with backtrack points that forget the atoms registered since
// the matching push.

#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/theory/bv/bvlit.h"

#include <cstdint>
#include <vector>

namespace zolt::bv::lazy {

class AtomMap {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  using AtomTable = hsh::HashMap<const Term_*, BvLit>;
  using VarTable = hsh::HashMap<int32_t, const Term_*>;

  void set_logger(Logger* l) { logger_ = l; }
  // Registers atom with lit; a registered atom keeps its first literal. A
  // variable that stands for another atom already is the caller's fault
  // and raises.
  void add_atom(const Term_* atom, BvLit lit);
  void remove_atom(const Term_* atom);
  void push_backtrack_point() { stack_.push_back(top_var_); }
  void pop_backtrack_point();

  bool has_atom(const Term_* atom) const { return atoms_.count(atom) != 0; }
  bool has_var(int32_t v) const { return vars_.count(v) != 0; }
  // Only for registered keys.
  BvLit get_lit(const Term_* atom) const { return atoms_.find(atom)->second; }
  const Term_* get_atom(int32_t v) const { return vars_.find(v)->second; }

  bool empty() const { return atoms_.empty(); }
  std::size_t size() const { return atoms_.size(); }
  int32_t get_top_var() const { return top_var_; }

 private:
  AtomTable atoms_;
  VarTable vars_;
  std::vector<int32_t> stack_;
  int32_t top_var_ = 0;
  Logger* logger_ = nullptr;
};

}  // namespace zolt::bv::lazy

#endif
