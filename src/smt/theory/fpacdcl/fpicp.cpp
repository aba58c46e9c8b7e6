// The propagation engine: projection records per literal, their queue and
// the passes over it, unit narrowing of bounds clauses, and the interval
// accessors the projections (fpicp_proj.cpp) work through.

#include "smt/theory/fpacdcl/fpicp.h"

#include "kit/Assert.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"

#include <algorithm>
#include <new>
#include <type_traits>

namespace zolt::fp {

namespace {

// Packed order is the total order that all interval code here uses. NaN sits below minus infinity
// in it, so an interval admits NaN exactly when its low end is NaN.
bool plt(const IEEEFloat& a, const IEEEFloat& b) { return IEEEFloat::Packed(a) < IEEEFloat::Packed(b); }

// Status of one bounds element under an interval: l_True holds for every
// value, l_False for none, l_Undef for some.
lbool element_status(const FpBoundElement& e, const FpValueInterval& i) {
  // A lower element says "term >= value". Over [1, 4], value 5 gives l_False as 4 < 5, value 2
  // gives l_Undef as 1 < 2 <= 4, and value 1 gives l_True. Bounds are inclusive, so equality with
  // an end never makes the element false.
  if (e.is_lower()) {
    if (plt(i.high(), e.value)) {
      return l_False;
    }
    return plt(i.low(), e.value) ? l_Undef : l_True;
  }
  if (plt(e.value, i.low())) {
    return l_False;
  }
  return plt(e.value, i.high()) ? l_Undef : l_True;
}

}  // namespace

FpIcp::error::~error() = default;

// Orders direct records before inverse ones, then operations (with a term) before predicates, then
// by ascending id. The two inverse records of one operation compare equal, which is why the caller
// sorts stably: they keep the order in which they were made.
bool FpIcp::ProjConstr_lt::operator()(const ProjConstr* a, const ProjConstr* b) const {
  if (a->inverse != b->inverse) {
    return !a->inverse;
  }
  if ((a->data.term != nullptr) != (b->data.term != nullptr)) {
    return a->data.term != nullptr;
  }
  if (a->data.term) {
    return a->data.term->get_id() < b->data.term->get_id();
  }
  return a->data.x->get_id() < b->data.x->get_id();
}

// Nothing can be narrowed yet: base_values stays null until check_sat or run_projection points it
// at the caller's intervals. The limit of -1 turns chain detection off, since propagate tests for
// a limit above 0.
FpIcp::FpIcp(Logger* l, FpIntervalDomain& d, bool inverse, int unused)
    : stats_ptr(&own_stats),
      logger(l),
      interval_domain(d),
      mgr(d.mgr),
      build_inverse(inverse),
      unused_(unused),
      base_values(nullptr),
      constr_pool(1024, 1.0f, 0),
      single_prop_limit(-1),
      last_deduced(nullptr),
      chain_size(0) {
  (void)unused_;
  (void)interval_domain;
  struct Named {
    Projection p;
    const char* name;
  };
  static const Named names[] = {
      {&FpIcp::proj_neg_direct, "proj_neg_direct"},
      {&FpIcp::proj_neg_inv, "proj_neg_inv"},
      {&FpIcp::proj_add_direct, "proj_add_direct"},
      {&FpIcp::proj_add_inv1, "proj_add_inv1"},
      {&FpIcp::proj_add_inv2, "proj_add_inv2"},
      {&FpIcp::proj_sub_direct, "proj_sub_direct"},
      {&FpIcp::proj_sub_inv1, "proj_sub_inv1"},
      {&FpIcp::proj_sub_inv2, "proj_sub_inv2"},
      {&FpIcp::proj_mul_direct, "proj_mul_direct"},
      {&FpIcp::proj_mul_inv1, "proj_mul_inv1"},
      {&FpIcp::proj_mul_inv2, "proj_mul_inv2"},
      {&FpIcp::proj_div_direct, "proj_div_direct"},
      {&FpIcp::proj_div_inv1, "proj_div_inv1"},
      {&FpIcp::proj_div_inv2, "proj_div_inv2"},
      {&FpIcp::proj_cast_direct, "proj_cast_direct"},
      {&FpIcp::proj_cast_inv, "proj_cast_inv"},
      {&FpIcp::proj_eq_arg1, "proj_eq_arg1"},
      {&FpIcp::proj_eq_arg2, "proj_eq_arg2"},
      {&FpIcp::proj_eq_neg_arg1, "proj_eq_neg_arg1"},
      {&FpIcp::proj_eq_neg_arg2, "proj_eq_neg_arg2"},
      {&FpIcp::proj_fpeq_arg1, "proj_fpeq_arg1"},
      {&FpIcp::proj_fpeq_arg2, "proj_fpeq_arg2"},
      {&FpIcp::proj_fpeq_neg_arg1, "proj_fpeq_neg_arg1"},
      {&FpIcp::proj_fpeq_neg_arg2, "proj_fpeq_neg_arg2"},
      {&FpIcp::proj_lt_arg1, "proj_lt_arg1"},
      {&FpIcp::proj_lt_arg2, "proj_lt_arg2"},
      {&FpIcp::proj_lt_neg_arg1, "proj_lt_neg_arg1"},
      {&FpIcp::proj_lt_neg_arg2, "proj_lt_neg_arg2"},
      {&FpIcp::proj_le_arg1, "proj_le_arg1"},
      {&FpIcp::proj_le_arg2, "proj_le_arg2"},
      {&FpIcp::proj_le_neg_arg1, "proj_le_neg_arg1"},
      {&FpIcp::proj_le_neg_arg2, "proj_le_neg_arg2"},
  };
  for (const Named& n : names) {
    proj_names[n.p] = n.name;
  }
}

static_assert(std::is_trivially_destructible_v<FpIcp::ProjConstr>, "records die with the pool's chunks");

// The records are plain data: the pool frees them with its chunks.
FpIcp::~FpIcp() = default;

// The chain count is restarted with the limit, so deductions made under the old limit do not count
// towards the new one.
void FpIcp::set_single_propoagation_limit(int limit) {
  single_prop_limit = limit;
  last_deduced = nullptr;
  chain_size = 0;
}

// Consulted by get_rounding only for terms that are not rounding-mode constants; a constant's own
// mode wins over an entry here.
void FpIcp::set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode) { rounding_values[rm] = mode; }

// Null when nothing was recorded under the literal. The list of a positive literal may hold
// operation records although only its negation was propagated, because both polarities share the
// atom's operations.
const std::vector<FpIcp::ProjConstr*>* FpIcp::constraints_of(TheoryLit l) const {
  auto it = lit_constraints.find(l);
  return it == lit_constraints.end() ? nullptr : &it->second;
}

// Null for a projection that has no entry in the constructor's name table, so callers must handle
// that case.
const std::string* FpIcp::name_of(Projection p) const {
  auto it = proj_names.find(p);
  return it == proj_names.end() ? nullptr : &it->second;
}

// Also serves as the type check: a term of any other type throws here, and some callers drop the
// result and want only the throw.
IEEEFloat::format FpIcp::format_of(const Term_* t) const {
  std::size_t e = 0, m = 0;
  if (!mgr->is_fp_type(t->get_symbol()->get_output_type(), &e, &m)) {
    throw error("interval of " + t->to_str() + ", which is not a floating-point term");
  }
  return IEEEFloat::format(e, m);
}

// The format check comes first so that a term of the wrong type throws before operator[] adds an
// entry for it to the caller's map.
void FpIcp::ensure_base(const Term_* t) {
  format_of(t);
  FpValueInterval& b = (*base_values)[t];
  if (!b.initialized()) {
    b.init(mgr, t);
  }
}

// Reads the narrowed copy if this check has made one, else the caller's interval. A base interval
// not yet set up is initialised on demand, so a read may add an entry to the caller's map, but it
// never narrows one.
const FpValueInterval& FpIcp::domain(const Term_* t) {
  auto it = local_values.find(t);
  if (it != local_values.end()) {
    return it->second;
  }
  TELD_ASSERT(base_values);
  FpValueInterval& b = (*base_values)[t];
  if (!b.initialized()) {
    format_of(t);
    b.init(mgr, t);
  }
  return b;
}

// Copy on first write: the base interval is copied into local_values and narrowing happens there,
// leaving the caller's values as they were. The reference b points into the base map, so inserting
// into local_values cannot invalidate it.
FpValueInterval& FpIcp::get_domain(const Term_* t) {
  auto it = local_values.find(t);
  if (it != local_values.end()) {
    return it->second;
  }
  const FpValueInterval& b = domain(t);
  FpValueInterval& l = local_values[t];
  l.init(mgr, t);
  l.lows.back() = b.low();
  l.highs.back() = b.high();
  return l;
}

// Overwrites the bound without comparing. The caller must have checked that the new value narrows
// the interval, or it would be widened.
void FpIcp::set_lower(const Term_* t, const IEEEFloat& v) { get_domain(t).lows.back() = v; }

void FpIcp::set_upper(const Term_* t, const IEEEFloat& v) { get_domain(t).highs.back() = v; }

void FpIcp::set_nan(const Term_* t, bool nan) {
  const IEEEFloat::format f = format_of(t);
  FpValueInterval& i = get_domain(t);
  if (nan) {
    // Only NaN stays; an interval that admits no NaN has nothing left. The
    // bounds never move outward.
    if (!i.low().is_nan()) {
      set_empty(t);
      return;
    }
    // With NaN lowest in the order, copying the low end to the high end leaves the single point
    // NaN.
    i.highs.back() = i.low();
    return;
  }
  // Dropping NaN raises the low end one class, to minus infinity. If the interval was NaN alone,
  // its high end is still NaN and now lies below the low end, which reads as empty.
  if (i.low().is_nan()) {
    IEEEFloat minf(f, IEEEFloat::ROUND_EVEN);
    minf.self_inf(true);
    i.lows.back() = minf;
  }
}

// Emptiness has no flag of its own: it is a low end above the high end, the test made by propagate
// and check_sat. Zero and its packed successor are the pair used here.
void FpIcp::set_empty(const Term_* t) {
  const IEEEFloat::format f = format_of(t);
  FpValueInterval& i = get_domain(t);
  IEEEFloat zero(f, IEEEFloat::ROUND_EVEN);
  IEEEFloat above = zero;
  above.packed_next(true);
  i.highs.back() = zero;
  i.lows.back() = above;
}

// A known mode applies to both ends. When the mode is null or undetermined, the low end is rounded
// down and the high end up, so the interval encloses the result under each of the modes. For 1/3
// that gives the two floats on either side of it.
IEEEFloat::rounding_mode FpIcp::get_rounding(const Term_* rm, bool lower) const {
  const Symbol* s = rm ? rm->get_symbol() : nullptr;
  if (s) {
    if (mgr->is_fprounding_even(s)) {
      return IEEEFloat::ROUND_EVEN;
    }
    if (mgr->is_fprounding_zero(s)) {
      return IEEEFloat::ROUND_ZERO;
    }
    if (mgr->is_fprounding_plus_inf(s)) {
      return IEEEFloat::ROUND_PLUS_INF;
    }
    if (mgr->is_fprounding_minus_inf(s)) {
      return IEEEFloat::ROUND_MINUS_INF;
    }
    auto it = rounding_values.find(rm);
    if (it != rounding_values.end()) {
      return it->second;
    }
  }
  return lower ? IEEEFloat::ROUND_MINUS_INF : IEEEFloat::ROUND_PLUS_INF;
}

// Built by placement new in pool memory and never destroyed one by one, so ProjConstr must stay
// trivially destructible. The pointers remain valid as long as the pool does.
FpIcp::ProjConstr* FpIcp::new_record(Projection p, const ProjData& d, TheoryLit lit, bool inverse) {
  ProjConstr* r = ::new (constr_pool.alloc()) ProjConstr();
  r->proj = p;
  r->data = d;
  r->lit = lit;
  r->inverse = inverse;
  return r;
}

// Records are made on the way down only, so the second call for a term adds nothing. Here lit is
// the positive literal of the atom, under which the operations are filed for both polarities.
int FpIcp::ProjVisitor::visit(const Term_* t, bool preorder) {
  if (!preorder) {
    return 2;
  }
  if (t->get_arity() == 0 || is_leaf(icp->mgr, t)) {
    return 1;
  }
  const Symbol* s = t->get_symbol();
  std::vector<ProjConstr*>& out = icp->lit_constraints[lit];
  ProjData d;
  d.term = t;
  Projection direct = nullptr, inv1 = nullptr, inv2 = nullptr;
  switch (icp->mgr->get_tag(s)) {
    case SymbolTag::FP_NEG:
      d.x = t->get_child(0);
      direct = &FpIcp::proj_neg_direct;
      inv1 = &FpIcp::proj_neg_inv;
      break;
    case SymbolTag::FP_ADD:
      direct = &FpIcp::proj_add_direct;
      inv1 = &FpIcp::proj_add_inv1;
      inv2 = &FpIcp::proj_add_inv2;
      break;
    case SymbolTag::FP_SUB:
      direct = &FpIcp::proj_sub_direct;
      inv1 = &FpIcp::proj_sub_inv1;
      inv2 = &FpIcp::proj_sub_inv2;
      break;
    case SymbolTag::FP_MUL:
      direct = &FpIcp::proj_mul_direct;
      inv1 = &FpIcp::proj_mul_inv1;
      inv2 = &FpIcp::proj_mul_inv2;
      break;
    case SymbolTag::FP_DIV:
      direct = &FpIcp::proj_div_direct;
      inv1 = &FpIcp::proj_div_inv1;
      inv2 = &FpIcp::proj_div_inv2;
      break;
    case SymbolTag::FP_CAST:
      d.rm = t->get_child(0);
      d.x = t->get_child(1);
      direct = &FpIcp::proj_cast_direct;
      inv1 = &FpIcp::proj_cast_inv;
      break;
    // The atom's own predicate ends up here too; init_propagation makes its records separately,
    // because they depend on the polarity.
    default:
      return 2;
  }
  // Only the binary arithmetic operations set inv2, and they share one layout: rounding mode, then
  // two operands. Negation and cast have filled in their operands above.
  if (inv2) {
    d.rm = t->get_child(0);
    d.x = t->get_child(1);
    d.y = t->get_child(2);
  }
  out.push_back(icp->new_record(direct, d, lit, false));
  if (build_inverse) {
    out.push_back(icp->new_record(inv1, d, lit, true));
    if (inv2) {
      out.push_back(icp->new_record(inv2, d, lit, true));
    }
  }
  icp->ensure_base(t);
  icp->ensure_base(d.x);
  if (d.y) {
    icp->ensure_base(d.y);
  }
  return 2;
}

// Builds the records for a literal once, then refills the queue on every call. Predicate records
// are kept per literal, since a negated predicate needs other projections, while operation records
// are kept per atom. Throws on a predicate without projections or on arguments that are not
// floats.
void FpIcp::init_propagation(TheoryLit lit) {
  const Term_* a = tlit_atom(lit);
  const TheoryLit atom = mk_tlit(a);
  const bool neg = tlit_negated(lit);
  if (!predicates_made.count(lit)) {
    Projection p1 = nullptr, p2 = nullptr;
    const SymbolTag::tag tag = mgr->get_tag(a->get_symbol());
    switch (tag) {
      case SymbolTag::EQ:
        p1 = neg ? &FpIcp::proj_eq_neg_arg1 : &FpIcp::proj_eq_arg1;
        p2 = neg ? &FpIcp::proj_eq_neg_arg2 : &FpIcp::proj_eq_arg2;
        break;
      case SymbolTag::FP_EQ:
        p1 = neg ? &FpIcp::proj_fpeq_neg_arg1 : &FpIcp::proj_fpeq_arg1;
        p2 = neg ? &FpIcp::proj_fpeq_neg_arg2 : &FpIcp::proj_fpeq_arg2;
        break;
      case SymbolTag::FP_LT:
        p1 = neg ? &FpIcp::proj_lt_neg_arg1 : &FpIcp::proj_lt_arg1;
        p2 = neg ? &FpIcp::proj_lt_neg_arg2 : &FpIcp::proj_lt_arg2;
        break;
      case SymbolTag::FP_LE:
        p1 = neg ? &FpIcp::proj_le_neg_arg1 : &FpIcp::proj_le_arg1;
        p2 = neg ? &FpIcp::proj_le_neg_arg2 : &FpIcp::proj_le_arg2;
        break;
      case SymbolTag::FP_ISNAN:
        p1 = neg ? &FpIcp::proj_isnan_neg : &FpIcp::proj_isnan;
        break;
      case SymbolTag::FP_ISINF:
        p1 = neg ? &FpIcp::proj_isinf_neg : &FpIcp::proj_isinf;
        break;
      case SymbolTag::FP_ISZERO:
        p1 = neg ? &FpIcp::proj_iszero_neg : &FpIcp::proj_iszero;
        break;
      case SymbolTag::FP_ISSUBNORMAL:
        p1 = neg ? &FpIcp::proj_issubnormal_neg : &FpIcp::proj_issubnormal;
        break;
      case SymbolTag::FP_ISNORMAL:
        p1 = neg ? &FpIcp::proj_isnormal_neg : &FpIcp::proj_isnormal;
        break;
      default: {
        const error e("unsupported operation: " + std::to_string(static_cast<int>(tag)));
        throw Exception(e);
      }
    }
    // Every argument must be a float before anything is recorded.
    const Term_* x = a->get_child(0);
    // The class tests such as FP_ISNAN have one argument and leave p2 null, so y is null and no
    // second record is made.
    const Term_* y = p2 ? a->get_child(1) : nullptr;
    ensure_base(x);
    if (y) {
      ensure_base(y);
    }
    if (tag == SymbolTag::EQ && format_of(x) != format_of(y)) {
      throw error("equality of two formats: " + a->to_str());
    }
    ProjData d;
    d.x = x;
    d.y = y;
    std::vector<ProjConstr*>& v = lit_constraints[lit];
    v.reserve(v.size() + 2);
    v.push_back(new_record(p1, d, lit, false));
    if (p2) {
      v.push_back(new_record(p2, d, lit, false));
    }
    // Marked only after the checks have passed and the records exist, so a literal that threw is
    // examined afresh next time instead of being taken as done.
    predicates_made.insert(lit);
  }
  if (!visited_atoms.count(atom)) {
    ProjVisitor cb{this, atom, build_inverse};
    TermVisitor<ProjVisitor> walk(&cb, true);
    walk.visit(a, true);
    std::vector<ProjConstr*>& ops = lit_constraints[atom];
    std::stable_sort(ops.begin(), ops.end(), ProjConstr_lt());
    visited_atoms.insert(atom);
  }
  // The queue runs operations forwards, then the predicate, then operations backwards. For x + y <
  // z that is add_direct, lt_arg1, lt_arg2, add_inv1, add_inv2: the sum's interval is known before
  // the comparison cuts it, and the cut then reaches x and y in the same pass. For a positive
  // literal both kinds share one list, hence the filters on data.term and inverse.
  queue.clear();
  const std::vector<ProjConstr*>& ops = lit_constraints[atom];
  for (ProjConstr* r : ops) {
    if (!r->inverse && r->data.term) {
      queue.push_back(r);
    }
  }
  for (ProjConstr* r : lit_constraints[lit]) {
    if (!r->data.term) {
      queue.push_back(r);
    }
  }
  for (ProjConstr* r : ops) {
    if (r->inverse) {
      queue.push_back(r);
    }
  }
}

// Returns false only when an interval became empty. True means no conflict was found, not that the
// literal is satisfiable. The narrowed intervals are left in local_values. With single set, it
// stops at the first leaf narrowed.
bool FpIcp::propagate(int max_passes, bool single) {
  if (logger) {
    (*logger)("FPACDCL") << loglevel(3) << "------------------ BEGIN PROPAGATION -------------" << endlog;
  }
  // Zero asks for a fixpoint, still capped because narrowing can creep on in tiny steps. Stopping
  // early merely leaves the intervals wider than they could be.
  const int limit = max_passes == 0 ? fixpoint_pass_cap : max_passes;
  for (int pass = 0; pass < limit; ++pass) {
    if (queue.empty()) {
      return true;
    }
    bool changed = false;
    for (ProjConstr* r : queue) {
      ++stats_ptr->attempts;
      // A projection returns the term it narrowed, or null when it changed nothing.
      const Term_* n = (this->*(r->proj))(r->data);
      if (!n) {
        continue;
      }
      ++stats_ptr->propagations;
      const FpValueInterval& i = domain(n);
      // Tested before the single-deduction exit, so an emptied leaf is reported as a conflict and
      // not as a deduction.
      if (i.initialized() && plt(i.high(), i.low())) {
        last_deduced = nullptr;
        chain_size = 0;
        return false;
      }
      if (single && is_leaf(mgr, n)) {
        // last_deduced and chain_size outlive the call and so count repeated deductions of one
        // leaf across calls. With a limit of 3, the first deduction of x sets the count to 0, the
        // next three return with 1, 2 and 3, and the fifth reaches 4 and is refused.
        if (n != last_deduced) {
          last_deduced = n;
          chain_size = 0;
          return true;
        }
        ++chain_size;
        if (single_prop_limit > 0 && chain_size > single_prop_limit) {
          if (logger) {
            (*logger)("FPACDCL") << loglevel(3) << "Not deducing " << n->to_shallow_str()
                                 << " because detected chain of size " << chain_size << " (limit is "
                                 << single_prop_limit << ")" << endlog;
          }
          // Discards the leaf's whole local copy, so it reads as its base interval again. The
          // reference i may point at the erased entry and must not be used after this.
          local_values.erase(n);
          changed = true;
          continue;
        }
        return true;
      }
      changed = true;
    }
    if (!changed) {
      return true;
    }
  }
  if (max_passes == 0 && logger) {
    (*logger)("FPACDCL") << loglevel(3) << "propagation stopped after " << limit << " passes" << endlog;
  }
  return true;
}

// Starts from the given intervals with no local narrowing, and leaves its results in local_values.
// A literal goes through the projection queue; a bounds constraint is a disjunction and is handled
// by unit narrowing, where max_passes and single play no part.
bool FpIcp::check_sat(FpValueElement& values, const FpConstraint* c, int max_passes, bool single) {
  base_values = &values;
  local_values.clear();
  const auto* bc = dynamic_cast<const FpBoundsConstraint*>(c);
  if (!bc) {
    const auto* lc = dynamic_cast<const FpTLitConstraint*>(c);
    if (!lc) {
      throw error("a check needs a literal or a bounds constraint");
    }
    init_propagation(lc->lit);
    return propagate(max_passes, single);
  }
  // An empty disjunction holds nowhere, so it is a conflict.
  if (bc->empty()) {
    return false;
  }
  const FpBoundElement* unit = nullptr;
  for (const FpBoundElement& e : *bc) {
    auto it = values.find(e.get_term());
    // A term without an interval leaves its element undecided, so nothing can be deduced from the
    // clause.
    if (it == values.end() || !it->second.initialized()) {
      return true;
    }
    const lbool s = element_status(e, it->second);
    if (s == l_True) {
      return true;
    }
    if (s == l_Undef) {
      if (unit) {
        return true;
      }
      unit = &e;
    }
  }
  // Each element was false, so the clause is in conflict.
  if (!unit) {
    return false;
  }
  // One element is still open and the rest are false, so it must hold. With x in [0, 10] and y in
  // [5, 9], the clause "x <= 3 or y >= 20" has a false second element, and the high end of x drops
  // to 3.
  const Term_* t = unit->get_term();
  if (unit->is_lower()) {
    if (plt(domain(t).low(), unit->value)) {
      set_lower(t, unit->value);
    }
  } else if (plt(unit->value, domain(t).high())) {
    set_upper(t, unit->value);
  }
  const FpValueInterval& i = domain(t);
  return !(i.initialized() && plt(i.high(), i.low()));
}

// Runs one projection outside the queue and its counters, on fresh local intervals. The result is
// the term narrowed or null, with its new interval in local_values.
const Term_* FpIcp::run_projection(Projection p, FpValueElement& values, const ProjData& d) {
  base_values = &values;
  local_values.clear();
  return (this->*p)(d);
}

// True for a bounds clause with exactly one undecided element and the others false. A clause whose
// elements are all false, or that is empty, is a conflict and answers false. Anything that is not
// a bounds constraint counts as unit. Unlike check_sat, it touches no interval.
bool FpIcp::is_unit(FpValueElement& values, const FpConstraint* c) {
  const auto* bc = dynamic_cast<const FpBoundsConstraint*>(c);
  if (!bc) {
    return true;
  }
  bool undef = false;
  for (const FpBoundElement& e : *bc) {
    auto it = values.find(e.get_term());
    if (it == values.end() || !it->second.initialized()) {
      return false;
    }
    const lbool s = element_status(e, it->second);
    if (s == l_True) {
      return false;
    }
    if (s == l_Undef) {
      if (undef) {
        return false;
      }
      undef = true;
    }
  }
  return undef;
}

}  // namespace zolt::fp
