#ifndef ZOLT_FPACDCL_FPICP_H
#define ZOLT_FPACDCL_FPICP_H

// Interval constraint propagation over floating-point terms: every operation
// below an atom and every predicate of a literal becomes projections that
// narrow one interval from the others; a check runs them over local copies
// of the intervals, or narrows one term of a bounds clause by unit
// propagation.

#include "smt/dpll/theorysolver.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/memory.h"
#include "smt/terms/utils/ieeefloat.h"
#include "smt/theory/fpacdcl/fpicdomain.h"
#include "smt/theory/fpacdcl/fpictrail.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace zolt::fp {

class FpIcp {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
    error(const error&) = default;
    ~error() override;
  };

  struct ProjData {
    const Term_* term = nullptr;
    const Term_* x = nullptr;
    const Term_* y = nullptr;
    const Term_* rm = nullptr;
  };

  using Projection = const Term_* (FpIcp::*)(const ProjData&);

  // Plain data, so that the pool may free records with its chunks.
  struct ProjConstr {
    Projection proj = nullptr;
    ProjData data;
    TheoryLit lit = tlit_Undef;
    bool inverse = false;
  };

  // Direct records before inverse ones; records of operations by the id of
  // their term (arguments before the applications on them), then predicate
  // records by the id of their first argument.
  struct ProjConstr_lt {
    bool operator()(const ProjConstr* a, const ProjConstr* b) const;
  };

  struct Hasher {
    uint64_t operator()(Projection p) const {
      uint64_t h = 0;
      std::memcpy(&h, &p, sizeof(h) < sizeof(p) ? sizeof(h) : sizeof(p));
      return h;
    }
  };

  struct stats {
    uint64_t calls = 0;
    uint64_t attempts = 0;
    uint64_t propagations = 0;
  };

  enum operation { OP_ADD = 0, OP_SUB = 1, OP_MUL = 2, OP_DIV = 3 };
  enum specialval {
    SPECIAL_NAN = 0,
    SPECIAL_PLUS_INF = 1,
    SPECIAL_MINUS_INF = 2,
    SPECIAL_PLUS_ZERO = 3,
    SPECIAL_MINUS_ZERO = 4
  };

  // A fixpoint run (max_passes 0) stops after this many passes: bounds can
  // creep one ulp per pass, and a format has astronomically many ulps.
  static constexpr int fixpoint_pass_cap = 256;

  FpIcp(Logger* logger, FpIntervalDomain& domain, bool build_inverse, int unused);
  ~FpIcp();
  FpIcp(const FpIcp&) = delete;
  FpIcp& operator=(const FpIcp&) = delete;

  // The name keeps the spelling callers know.
  void set_single_propoagation_limit(int limit);
  void set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode);

  // False when c cannot hold under the intervals of values; local_values
  // then holds what this check narrowed. values only gains entries, each
  // the full range of its term (a numeral's single value).
  bool check_sat(FpValueElement& values, const FpConstraint* c, int max_passes, bool single);
  bool is_unit(FpValueElement& values, const FpConstraint* c);

  // Intervals for the projections: domain reads (the local copy if any),
  // get_domain writes (making the local copy).
  const FpValueInterval& domain(const Term_* t);
  FpValueInterval& get_domain(const Term_* t);
  void set_lower(const Term_* t, const IEEEFloat& v);
  void set_upper(const Term_* t, const IEEEFloat& v);
  void set_nan(const Term_* t, bool nan);
  void set_empty(const Term_* t);
  IEEEFloat::rounding_mode get_rounding(const Term_* rm, bool lower) const;

  // The projections.
  const Term_* proj_neg_direct(const ProjData& d);
  const Term_* proj_neg_inv(const ProjData& d);
  const Term_* proj_add_direct(const ProjData& d);
  const Term_* proj_add_inv1(const ProjData& d);
  const Term_* proj_add_inv2(const ProjData& d);
  const Term_* proj_sub_direct(const ProjData& d);
  const Term_* proj_sub_inv1(const ProjData& d);
  const Term_* proj_sub_inv2(const ProjData& d);
  const Term_* proj_mul_direct(const ProjData& d);
  const Term_* proj_mul_inv1(const ProjData& d);
  const Term_* proj_mul_inv2(const ProjData& d);
  const Term_* proj_div_direct(const ProjData& d);
  const Term_* proj_div_inv1(const ProjData& d);
  const Term_* proj_div_inv2(const ProjData& d);
  const Term_* proj_cast_direct(const ProjData& d);
  const Term_* proj_cast_inv(const ProjData& d);

  const Term_* proj_eq_arg1(const ProjData& d);
  const Term_* proj_eq_arg2(const ProjData& d);
  const Term_* proj_eq_neg_arg1(const ProjData& d);
  const Term_* proj_eq_neg_arg2(const ProjData& d);
  const Term_* proj_fpeq_arg1(const ProjData& d);
  const Term_* proj_fpeq_arg2(const ProjData& d);
  const Term_* proj_fpeq_neg_arg1(const ProjData& d);
  const Term_* proj_fpeq_neg_arg2(const ProjData& d);
  const Term_* proj_lt_arg1(const ProjData& d);
  const Term_* proj_lt_arg2(const ProjData& d);
  const Term_* proj_lt_neg_arg1(const ProjData& d);
  const Term_* proj_lt_neg_arg2(const ProjData& d);
  const Term_* proj_le_arg1(const ProjData& d);
  const Term_* proj_le_arg2(const ProjData& d);
  const Term_* proj_le_neg_arg1(const ProjData& d);
  const Term_* proj_le_neg_arg2(const ProjData& d);
  const Term_* proj_isnan(const ProjData& d);
  const Term_* proj_isnan_neg(const ProjData& d);
  const Term_* proj_isinf(const ProjData& d);
  const Term_* proj_isinf_neg(const ProjData& d);
  const Term_* proj_iszero(const ProjData& d);
  const Term_* proj_iszero_neg(const ProjData& d);
  const Term_* proj_issubnormal(const ProjData& d);
  const Term_* proj_issubnormal_neg(const ProjData& d);
  const Term_* proj_isnormal(const ProjData& d);
  const Term_* proj_isnormal_neg(const ProjData& d);

  // Helpers of the projections.
  const Term_* check_set_special(const Term_* t, specialval s);
  const Term_* check_op_conflict(operation op, const Term_* target, const ProjData& d, bool fix);
  const Term_* check_cast_conflict(const Term_* target, const ProjData& d, bool fix);
  const Term_* check_neg_conflict(const Term_* target, const ProjData& d, bool fix);
  IEEEFloat theta_round(operation op, bool lo_side, const IEEEFloat& a, const IEEEFloat& b, bool first);

  static bool contains_zero(const IEEEFloat& a, const IEEEFloat& b);
  static IEEEFloat get_min(const IEEEFloat& a, const IEEEFloat& b);
  static IEEEFloat get_max(const IEEEFloat& a, const IEEEFloat& b);
  static lbool is_nan(const FpValueInterval& i);
  static lbool get_sign(const FpValueInterval& i);
  static lbool is_inf(const FpValueInterval& i);

  // Applies one projection alone over values (local_values emptied first);
  // the narrowed intervals are read back through domain.
  const Term_* run_projection(Projection p, FpValueElement& values, const ProjData& d);

  // The records of a literal; exposed for inspection.
  const std::vector<ProjConstr*>* constraints_of(TheoryLit l) const;
  const std::deque<ProjConstr*>& get_queue() const { return queue; }
  const std::string* name_of(Projection p) const;

  stats* stats_ptr;
  hsh::HashMap<const Term_*, FpValueInterval> local_values;

 private:
  struct ProjVisitor {
    FpIcp* icp;
    TheoryLit lit;
    bool build_inverse;
    int visit(const Term_* t, bool preorder);
  };

  void init_propagation(TheoryLit lit);
  bool propagate(int max_passes, bool single);
  ProjConstr* new_record(Projection p, const ProjData& d, TheoryLit lit, bool inverse);
  void ensure_base(const Term_* t);
  IEEEFloat::format format_of(const Term_* t) const;
  const Term_* add_sub_direct(const ProjData& d, bool sub);
  const Term_* add_sub_mul_div_inv(operation op, const Term_* target, const ProjData& d, const IEEEFloat& lower,
                                   const IEEEFloat& upper);
  const Term_* neg_narrow(const Term_* target, const Term_* source, const ProjData& d, bool direct);
  const Term_* eq_neg_worker(const ProjData& d, bool fp);
  const Term_* lt_narrow_x(const ProjData& d, bool drop);
  const Term_* lt_narrow_y(const ProjData& d, bool drop);
  const Term_* le_narrow_x(const ProjData& d, bool drop);
  const Term_* le_narrow_y(const ProjData& d, bool drop);

  Logger* logger;
  FpIntervalDomain& interval_domain;
  TermManager* mgr;
  bool build_inverse;
  int unused_;
  FpValueElement* base_values;
  hsh::HashMap<TheoryLit, std::vector<ProjConstr*>> lit_constraints;
  std::deque<ProjConstr*> queue;
  hsh::HashSet<TheoryLit> visited_atoms;
  ObjectPool<ProjConstr> constr_pool;
  hsh::HashSet<TheoryLit> predicates_made;
  hsh::HashMap<Projection, std::string, Hasher> proj_names;
  hsh::HashMap<const Term_*, IEEEFloat::rounding_mode> rounding_values;
  int single_prop_limit;
  const Term_* last_deduced;
  int chain_size;
  stats own_stats;
};

}  // namespace zolt::fp

#endif
