#ifndef ZOLT_PREPROCESSING_PREPARRAYRULES_H
#define ZOLT_PREPROCESSING_PREPARRAYRULES_H

// Array rules of the preprocessing set: reads pushed through writes and
// array if-then-else terms (recorded on the rewrite stack for the model),
// and write chains under equalities, if-then-else terms and uninterpreted
// applications cleared of writes that a later write to the same index
// hides. Also the check that every write of an array term has a numeral
// index.

#include "smt/rewriting/rewritestack.h"
#include "smt/rewriting/termnormalizer.h"

#include <vector>

namespace zolt {
namespace norm {

// The record of a read replaced by its expansion: the model gives the read
// the value of the expansion.
class ArrayReadRewrite : public RewriteStep {
 public:
  ArrayReadRewrite(const Term_* src, const Term_* dst) : src_(src), dst_(dst) {}
  void undo() override {}
  const Term_* src() const override { return src_; }
  const Term_* dst() const override { return dst_; }
  RewriteStep* new_copy() const override { return new ArrayReadRewrite(src_, dst_); }
  void destroy() override { delete this; }
  bool is_adhoc() const override { return false; }

 private:
  const Term_* src_;
  const Term_* dst_;
};

class RewriteRule_array : public TermNormalizer::norm_fun {
 public:
  std::string get_signature() override { return "(store (store a i v) ...) >> (store a i v)"; }

 protected:
  // Scratch lists of the write-chain normalisation, kept for their storage.
  mutable std::vector<const Term_*> indices_;
  mutable std::vector<const Term_*> chain_;
  const Term_* normalize(TermManager* mgr, const Term_* w) const;
};

class RewriteRule_array_write_eq : public RewriteRule_array {
 public:
  SymbolTag::tag get_applicant() override { return SymbolTag::EQ; }
  bool operator()(TermManager* mgr, const Term_* term, const Term_** out) const override;
  TermNormalizer::norm_group get_group() const override { return TermNormalizer::GROUP_ARRAY; }
};

class RewriteRule_array_write_ite : public RewriteRule_array {
 public:
  SymbolTag::tag get_applicant() override { return SymbolTag::ITE; }
  bool operator()(TermManager* mgr, const Term_* term, const Term_** out) const override;
};

class RewriteRule_array_write_uf : public RewriteRule_array {
 public:
  SymbolTag::tag get_applicant() override { return SymbolTag::UNKNOWN; }
  bool operator()(TermManager* mgr, const Term_* term, const Term_** out) const override;

 private:
  mutable std::vector<const Term_*> args_;
};

class RewriteRule_array_read : public RewriteRule_array {
 public:
  explicit RewriteRule_array_read(RewriteStack* stack) : stack_(stack) {}
  SymbolTag::tag get_applicant() override { return SymbolTag::ARRAY_READ; }
  std::string get_signature() override { return "(select (store a i v) ...) >> (select a i)"; }
  bool operator()(TermManager* mgr, const Term_* term, const Term_** out) const override;

  // The read of a at i pushed through writes and if-then-else terms; a
  // part whose writes do not all have numeral indices keeps its read.
  const Term_* eliminate_read(TermManager* mgr, const Term_* a, const Term_* i) const;
  // The expansion memoised for the read t in the current call, or null.
  const Term_* find_in_cache(const Term_* t) const;

 private:
  void record(const Term_* src, const Term_* dst) const;

  mutable hsh::HashMap<const Term_*, const Term_*> memo_;
  RewriteStack* stack_;
};

// Term-walk callback: all_const stays true while every array write reached
// through array-typed subterms has a numeral index.
struct ConstIndexVisitor {
  TermManager* tm;
  bool all_const = true;
  int visit(const Term_* t, bool preorder);
};

// True when every write of the array term t has a numeral index.
bool has_only_const_indices(TermManager* mgr, const Term_* t);

}  // namespace norm
}  // namespace zolt

#endif
