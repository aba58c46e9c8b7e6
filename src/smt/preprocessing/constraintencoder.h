#ifndef ZOLT_PREPROCESSING_CONSTRAINTENCODER_H
#define ZOLT_PREPROCESSING_CONSTRAINTENCODER_H

// The constraint encoder, the last rewriting stage before clause conversion:
// constructs the theory solvers do not reason about (term if-then-else,
// congruences, floor, division, conversions, transcendental functions and,
// by configuration, bit-vector division and some floating-point operations)
// are defined by side constraints over fresh constants or functions, one
// encoder per operator tag.

#include "smt/itp/classifier.h"
#include "smt/terms/freshsymbols.h"
#include "smt/rewriting/rewritestack.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termidmap.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/termination.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zolt {

class TermIteEncoder;

class ConstraintEncoder {
 public:
  struct config {
    // Replace every construct whose encoder asks for it by a fresh constant.
    bool eliminate_encoded = true;
    bool ite_simplification = true;
    bool ite_minimization = false;
    // 0: unlimited.
    int64_t ite_minimization_call_limit = 0;
    bool bv_div_by_zero_uf = false;
    bool fp_minmax_zero_uf = false;
    bool times_zero_line = false;
    // Division by zero is an unspecified function of the dividend rather
    // than 0.
    bool na_div_by_zero_uf = true;
    bool fp_to_bv_overflow_uf = true;
  };

  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // The encoder of one construct.
  class enc_fun {
   public:
    virtual ~enc_fun();
    virtual SymbolTag::tag get_tag() const = 0;
    // t is an application of the encoder's operator and out is null on
    // entry. Appends the constraints that define t to side, may set out to
    // a term that replaces t, inserts every fresh constant it makes into
    // added, and answers whether t itself should be replaced by a fresh
    // constant.
    virtual bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, std::vector<const Term_*>& side,
                            hsh::HashSet<const Term_*>& added) = 0;
  };

  // Several encoders of one operator, applied in order to the term as the
  // previous one left it; mode 0 stops at the first that answers true.
  class chain_enc : public enc_fun {
   public:
    chain_enc(SymbolTag::tag tag, int mode) : tag_(tag), mode_(mode) {}
    ~chain_enc() override;
    chain_enc(const chain_enc&) = delete;
    chain_enc& operator=(const chain_enc&) = delete;
    // Takes ownership.
    void add(enc_fun* e);
    SymbolTag::tag get_tag() const override { return tag_; }
    bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, std::vector<const Term_*>& side,
                    hsh::HashSet<const Term_*>& added) override;

   private:
    SymbolTag::tag tag_;
    int mode_;
    std::vector<enc_fun*> encoders_;
  };

  ConstraintEncoder(TermManager* mgr, config cfg, RewriteStack* stack);
  ~ConstraintEncoder();
  ConstraintEncoder(const ConstraintEncoder&) = delete;
  ConstraintEncoder& operator=(const ConstraintEncoder&) = delete;

  // The encoded formula with its side constraints conjoined.
  const Term_* operator()(const Term_* formula);
  // The encoded formula; its side constraints go to the end of *side.
  const Term_* encode(const Term_* formula, std::vector<const Term_*>* side);

  void reset();
  // reset() for a pop of the instance's backtrack point: the
  // if-then-else encoder keeps its simplifications, which are functions
  // of the terms alone and so outlive the definitions the pop removes.
  void pop_backtrack_point();
  void set_classifier(itp::AtomClassifier* c) { classifier_ = c; }
  void set_termination_test(const TerminationTest* t);
  const hsh::HashSet<const Term_*>& get_added_constants() const { return added_; }

  // The fresh constant that stands for t: ".constr<id>", with "@<group>"
  // when a classifier is set.
  const Term_* make_constr_const(const Term_* t);

  int visit(const Term_* t, bool pre);

 private:
  void register_encoder(enc_fun* e);
  void walk(const Term_* formula, std::vector<bool>& marks);
  // Replaces the named terms by their constants in each of terms.
  void eliminate_named(std::vector<const Term_*>& terms);

  TermManager* mgr_;
  config cfg_;
  RewriteStack* stack_;
  const TerminationTest* termination_ = nullptr;
  std::vector<const Term_*> side_;
  hsh::HashMap<const Term_*, const Term_*> replacements_;
  hsh::HashMap<int, enc_fun*> encoders_;
  TermIteEncoder* ite_encoder_ = nullptr;
  itp::AtomClassifier* classifier_ = nullptr;
  hsh::HashSet<const Term_*> added_;
  std::vector<bool> encode_marks_;
  std::vector<const Term_*> named_;
  // Marks of the walk and the substitutions of operator(): term building
  // inside the walk may use the manager's shared marks.
  std::vector<bool> marks_;
  // By term id: no encoder takes the term or any of its subterms, so a
  // walk has nothing to do below it, in this call or a later one.
  TermIdMap<bool> plain_;
  FreshSymbols fresh_;
};

// A construct replaced by the term that now stands for it.
class ConstrElimRewriteStep : public RewriteStep {
 public:
  ConstrElimRewriteStep(const Term_* src, const Term_* dst) : src_(src), dst_(dst) {}
  void undo() override {}
  const Term_* src() const override { return src_; }
  const Term_* dst() const override { return dst_; }
  RewriteStep* new_copy() const override { return new ConstrElimRewriteStep(src_, dst_); }
  void destroy() override { delete this; }
  bool is_adhoc() const override { return false; }

 private:
  const Term_* src_;
  const Term_* dst_;
};

}  // namespace zolt

#endif
