// Range reduction of flat models: the reduced language (support variables
// and DEFINEs over the extracted domains) and the reduced hierarchy
// (assignments of variables that became DEFINEs as constraints).
#include "extension/core/simp/range_red/RangeRed.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/simp/range_red/RRBound.h"
#include "extension/core/simp/range_red/RangeExtract.h"
#include "extension/core/simp/simp.h"
#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/EnvObject.h"
#include "kit/Assert.h"

// Re-declares the model's variables over narrower domains and builds the matching hierarchy and
// machine. RangeRed_build_language fills the range table and creates the reduced symbol table,
// where a narrowed integer or word becomes a DEFINE over a smaller support variable.
// RangeRed_build_hierarchy then needs that table and the set of defined variables, because an
// assignment to a DEFINE has to be restated as a constraint. RangeRed_build_reduced_fsm and
// RangeRed_write_reduced_model in turn need the hierarchy. The counter functions guess bounds of
// the form v <= K and keep those a check proves; the language step uses them to narrow domains
// further.
struct RangeRed_TAG {
  MarvoEnv_ptr env;              // the machine's environment
  SexpFsm_ptr fsm;               // the machine reduced (not owned)
  FlatHierarchy_ptr fh;          // its hierarchy (not owned)
  SymbTable_ptr st;              // its table (not owned)
  FsmBuilder_ptr builder;        // the environment's FSM builder
  FlatHierarchy_ptr reduced_fh;  // the reduced hierarchy (owned)
  SymbTable_ptr reduced_st;      // the reduced table (goes with the reduced model)
  hash_ptr ranges;               // variable -> extracted domain (owned)
  Set_t defined;                 // source variables that are DEFINEs now
  int fixpoint;                  // bound of the extraction's fixpoint
  bool detect_normal;            // extract ranges at all
  bool detect_counters;          // guess counter bounds
};

namespace {

// Working context of one build step. It borrows the environment's managers and owns none of them,
// so it can be built afresh by both RangeRed_build_language and RangeRed_build_hierarchy.
struct RedCtx {
  explicit RedCtx(RangeRed_ptr s)
      : self(s),
        env(s->env),
        nodes(MarvoEnv_get_node_mgr(env)),
        em(MarvoEnv_get_expr_mgr(env)),
        errmgr(MarvoEnv_get_error_mgr(env)),
        printer(MarvoEnv_get_wff_printer(env)) {}
  RangeRed_ptr self;
  // Must stay declared before the managers below: members are initialised in declaration order,
  // and the managers are looked up through env.
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr em;
  ErrorMgr_ptr errmgr;
  MasterPrinter_ptr printer;
  // Set by RangeRed_build_language only. The declaring helpers write through it, so they cannot be
  // called from a context where it is still null.
  SymbLayer_ptr layer = nullptr;  // "model" of the reduced table

  node_ptr mk(int k, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, k, l, r); }
  node_ptr number(long v) { return mk(NUMBER, NODE_FROM_INT(v)); }
  node_ptr failure() {
    return ErrorMgr_failure_make(errmgr, "Error in case", FAILURE_CASE_NOT_EXHAUSTIVE, marvo_yylineno);
  }
  std::string text(node_ptr n) {
    // The printed string belongs to the caller, hence the free once it is copied; a null result
    // reads as an empty name.
    char* s = sprint_node(printer, n);
    std::string out = s != nullptr ? s : "";
    std::free(s);
    return out;
  }
  // A case over (condition, value) branches, the last condition TRUE and
  // the failure behind it.
  node_ptr chain(const std::vector<std::pair<node_ptr, node_ptr>>& branches) {
    // Built from the back, so the first branch ends up outermost and is tested first. With
    // branches (c0, a), (c1, b) the result is: c0 gives a, TRUE gives b, then the failure.
    // Replacing the last condition by TRUE makes the case exhaustive; with no branches only the
    // failure is left.
    node_ptr e = failure();
    for (size_t i = branches.size(); i-- > 0;) {
      node_ptr cond = i + 1 == branches.size() ? ExprMgr_true(em) : branches[i].first;
      e = mk(CASE, mk(COLON, cond, branches[i].second), e);
    }
    return e;
  }
};

// Declares name in the reduced layer with the same kind (state, frozen or input) as source has in
// the source table. The type is handed over to the declaration, so callers pass a new one or a
// copy; it is destroyed here only when no kind matches.
void declare_like(RedCtx& c, node_ptr source, node_ptr name, SymbType_ptr type) {
  RangeRed_ptr s = c.self;
  if (SymbTable_is_symbol_state_var(s->st, source)) {
    SymbLayer_declare_state_var(c.layer, name, type);
  } else if (SymbTable_is_symbol_frozen_var(s->st, source)) {
    SymbLayer_declare_frozen_var(c.layer, name, type);
  } else if (SymbTable_is_symbol_input_var(s->st, source)) {
    SymbLayer_declare_input_var(c.layer, name, type);
  } else {
    SymbType_destroy(type);
    ErrorMgr_internal_error(c.errmgr, "range_red_declare_variable: unexpected variable kind");
  }
  // The old type's values are declared even if the new type dropped some, because expressions
  // copied unchanged from the source model may still name them. The check keeps a constant shared
  // by several variables from being declared twice.
  SymbType_ptr old = SymbTable_get_var_type(s->st, source);
  if (SymbType_is_enum(old)) {
    for (node_ptr l = SymbType_get_enum_type_values(old); l != Nil; l = cdr(l)) {
      node_ptr v = car(l);
      // A dotted value is declared under its resolved name, not as written in the type.
      if (node_get_type(v) == DOT) v = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(s->st, v, Nil));
      if (SymbLayer_can_declare_constant(c.layer, v)) SymbLayer_declare_constant(c.layer, v);
    }
  }
}

// The one way a variable becomes a DEFINE: the layer entry and the membership in defined must go
// together, since the hierarchy step looks only at defined to decide whether an assignment may
// stay an assignment.
void define(RedCtx& c, node_ptr v, node_ptr body) {
  SymbLayer_declare_define(c.layer, v, Nil, body);
  c.self->defined = Set_AddMember(c.self->defined, v);
}

// "_v" quoted, the printed name without its quotes.
node_ptr support_name(RedCtx& c, node_ptr v) {
  // For instance a variable printed as a."b" gives the atom "_a.b". Inner quotes are removed
  // because the whole name is quoted again.
  std::string t = c.text(v);
  std::string clean;
  for (char ch : t) {
    if (ch != '"') clean += ch;
  }
  const std::string q = "\"_" + clean + "\"";
  node_ptr atom =
      c.mk(ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(c.env), q.c_str())));
  return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(c.self->st, atom, Nil));
}

// One run of a domain. The bounds mean something only when literal is Nil; the integer and word
// reductions read the bounds alone, the enum reduction tests literal first.
struct RedPiece {
  RRBound low, high;  // the interval's bounds (equal for a literal number)
  node_ptr literal;   // a symbolic value, else Nil
};

// Flattens a domain into runs in the iterator's order. That order fixes which index of the support
// variable stands for which value.
std::vector<RedPiece> pieces_of(VarDomain_ptr d) {
  std::vector<RedPiece> out;
  VDIter it;
  for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
    RRInterval_ptr interval = nullptr;
    node_ptr literal = Nil;
    VDIter_interval(&it, &interval, &literal);
    RedPiece p{};
    p.literal = Nil;
    if (interval != nullptr) {
      rr_bound_read(RRInterval_get_low_bound(interval), &p.low);
      rr_bound_read(RRInterval_get_high_bound(interval), &p.high);
    } else if (rr_bound_read(literal, &p.low)) {
      p.high = p.low;
    } else {
      p.literal = literal;
    }
    out.push_back(p);
  }
  return out;
}

// Replaces v by u + offset, where u ranges over 0..n-1 for n values in the domain and the offset
// depends on the run u falls in. For {2..4, 7} u takes 0..3; the offsets are 2 for u <= 2 and 4
// otherwise, giving 2, 3, 4 and 7.
void reduce_integer(RedCtx& c, node_ptr v, VarDomain_ptr d) {
  // With no pieces the index range would be 0..-1 and the case would hold only the failure, so v
  // gets a fixed body instead. The name must still exist for expressions that mention it.
  if (VarDomain_is_empty(d)) {
    define(c, v, c.number(0));
    return;
  }
  std::vector<RedPiece> ps = pieces_of(d);
  long count = 0;
  std::vector<std::pair<node_ptr, node_ptr>> branches;
  node_ptr u = support_name(c, v);
  for (const RedPiece& p : ps) {
    const long l = static_cast<long>(p.low.value), h = static_cast<long>(p.high.value);
    // k is the last index of this run and h - k its offset, so index k maps exactly to h. In
    // {2..4, 7} the second run has count 3, hence k = 3 and offset 7 - 3 = 4.
    const long k = count + (h - l);
    // A test with <= is enough for a run because the earlier runs, with smaller indices, are
    // tested before it.
    node_ptr cond = h == l ? c.mk(EQUAL, u, c.number(k)) : c.mk(LE, u, c.number(k));
    branches.emplace_back(cond, c.number(h - k));
    count = k + 1;
  }
  // The indices serve as the values of the new enum type, so they also have to be known as
  // constants of the layer.
  node_ptr indices = CompileFlatten_expand_range(c.env, 0, static_cast<int>(count - 1));
  for (node_ptr l = indices; l != Nil; l = cdr(l)) {
    if (SymbLayer_can_declare_constant(c.layer, car(l))) SymbLayer_declare_constant(c.layer, car(l));
  }
  declare_like(c, v, u, SymbType_create(c.env, TAG_ENUM, indices));
  define(c, v, c.mk(PLUS, u, c.chain(branches)));
}

// Recodes a word as a case over a narrower unsigned index u. Few values are listed one by one;
// long runs use an offset as in reduce_integer, with constants of the right width and sign.
void reduce_word(RedCtx& c, node_ptr v, SymbType_ptr type, VarDomain_ptr d) {
  RangeRed_ptr s = c.self;
  const int w = SymbType_get_word_width(type);
  const bool is_signed = SymbType_is_signed_word(type);
  const int b = VarDomain_compute_width(d);
  // When the index would need the full width nothing is gained, and a negative width means there
  // is none to use; both keep the variable with its own type.
  if (b == w || b < 0) {
    declare_like(c, v, v, SymbType_copy(type));
    return;
  }
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(c.env);
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_ptr logger = MarvoEnv_get_logger(c.env);
    Logger_nlog(logger, c.printer, "Variable: %N of type ", v);
    char* t = SymbType_sprint(type, c.printer);
    Logger_log(logger, "%s\nRecoded as: ", t != nullptr ? t : "");
    std::free(t);
    VarDomain_print(d, Logger_get_stream(logger));
    Logger_log(logger, "\n");
  }
  // Carries only v's kind and width; the value is passed separately to rr_bound_node. Built this
  // way, the constants in v's definition have v's type.
  const RRBound zero_w{is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, w, 0};
  if (VarDomain_is_empty(d)) {
    define(c, v, rr_bound_node(c.env, zero_w, 0));
    return;
  }
  std::vector<RedPiece> ps = pieces_of(d);
  // A single value needs no index, so no support variable is declared and v becomes a constant.
  if (VarDomain_is_singleton(d)) {
    define(c, v, rr_bound_node(c.env, zero_w, ps[0].low.value));
    return;
  }
  bool intervals = false;
  for (const RedPiece& p : ps) {
    // A difference of 32 means at least 33 values in one run, too many for a branch each. Words of
    // up to 5 bits have at most 32 values in all and are always listed.
    if (w > 5 && p.high.value - p.low.value >= 32) intervals = true;
  }
  // The index is unsigned even when v is signed, as it counts positions in the domain and not
  // values.
  const RRBound ub{NUMBER_UNSIGNED_WORD, b, 0};
  node_ptr u = support_name(c, v);
  declare_like(c, v, u, SymbType_create(c.env, TAG_UNSIGNED_WORD, c.number(b)));
  std::vector<std::pair<node_ptr, node_ptr>> branches;
  if (!intervals) {
    std::vector<RRValue> values;
    for (const RedPiece& p : ps) {
      for (RRValue x = p.low.value; x <= p.high.value; ++x) values.push_back(x);
    }
    // Position i in the list is the value of u that selects values[i]. For a domain {3, 10} u = 0
    // gives 3 and the closing TRUE branch gives 10.
    for (size_t i = 0; i < values.size(); ++i) {
      branches.emplace_back(c.mk(EQUAL, u, rr_bound_node(c.env, ub, static_cast<RRValue>(i))),
                            rr_bound_node(c.env, zero_w, values[i]));
    }
    // If b bits can hold more indices than there are values, the surplus ones fall into the TRUE
    // branch and repeat the last value.
    define(c, v, c.chain(branches));
  } else {
    RRValue count = 0;
    for (const RedPiece& p : ps) {
      // Same arithmetic as for integers. For 100..139 followed by 200 in 8 bits, the first run has
      // k = 39 and offset 100, the second k = 40 and offset 160, so u = 39 gives 139 and u = 40
      // gives 200.
      const RRValue k = count + (p.high.value - p.low.value);
      node_ptr idx = rr_bound_node(c.env, ub, k);
      node_ptr cond = p.high.value == p.low.value ? c.mk(EQUAL, u, idx) : c.mk(LE, u, idx);
      branches.emplace_back(cond, rr_bound_node(c.env, zero_w, p.high.value - k));
      count = k + 1;
    }
    // u widened to w bits by zeros in front, signed when v is.
    node_ptr wide = c.mk(CONCATENATION, rr_bound_node(c.env, RRBound{NUMBER_UNSIGNED_WORD, w - b, 0}, 0), u);
    // The offsets are constants of v's kind, so for a signed v the widened index must be signed
    // too before the two are added. The zeros in front keep the cast from making it negative.
    if (is_signed) wide = c.mk(CAST_SIGNED, wide);
    define(c, v, c.mk(PLUS, wide, c.chain(branches)));
  }
  (void)s;
}

// Narrows a symbolic or mixed enum by listing only the values kept. Unlike the integer and word
// cases v remains a variable under its own name, so its assignments stay assignments, unless at
// most one value is left.
void reduce_enum(RedCtx& c, node_ptr v, SymbType_ptr type, VarDomain_ptr d) {
  node_ptr values = SymbType_get_enum_type_values(type);
  if (VarDomain_is_empty(d) || VarDomain_is_singleton(d)) {
    // This path does not go through declare_like, so the type's constants are declared here.
    for (node_ptr l = values; l != Nil; l = cdr(l)) {
      if (SymbLayer_can_declare_constant(c.layer, car(l))) SymbLayer_declare_constant(c.layer, car(l));
    }
    // An empty domain falls back on the first value of the type, so that the DEFINE has a body of
    // the right type.
    node_ptr value = car(values);
    if (!VarDomain_is_empty(d)) {
      std::vector<RedPiece> ps = pieces_of(d);
      value = ps[0].literal != Nil ? ps[0].literal : rr_bound_node(c.env, ps[0].low, ps[0].low.value);
    }
    define(c, v, value);
    return;
  }
  node_ptr list = Nil;
  std::vector<node_ptr> kept;
  for (const RedPiece& p : pieces_of(d)) {
    if (p.literal != Nil) {
      kept.push_back(p.literal);
      continue;
    }
    // Numeric runs inside a mixed enum are spelled out. A domain of a and 3..5 becomes the list a,
    // 3, 4, 5.
    for (RRValue x = p.low.value; x <= p.high.value; ++x) kept.push_back(rr_bound_node(c.env, p.low, x));
  }
  // Consing from the back keeps the values in the order of the domain.
  for (size_t i = kept.size(); i-- > 0;) list = NodeMgr_cons(c.nodes, kept[i], list);
  declare_like(c, v, v, SymbType_create(c.env, TAG_ENUM, list));
}

// Picks the recoding by type. The tests are ordered: pure integer enums must be caught before the
// general enum test, because only they can be written as index plus offset.
void declare_variable(RedCtx& c, node_ptr v) {
  RangeRed_ptr s = c.self;
  SymbType_ptr type = SymbTable_get_var_type(s->st, v);
  VarDomain_ptr d = Simp_RangeRed_get_var_range(s->ranges, v);
  // No domain, an undefined one or a boolean leaves the variable as it was. With range detection
  // switched off and no proved counter, the table is empty and all variables take this path.
  if (d == nullptr || VarDomain_is_undef(d) || SymbType_is_boolean(type)) {
    declare_like(c, v, v, SymbType_copy(type));
  } else if (SymbType_is_word(type)) {
    reduce_word(c, v, type, d);
  } else if (SymbType_is_pure_int_enum(type)) {
    reduce_integer(c, v, d);
  } else if (SymbType_is_enum(type)) {
    reduce_enum(c, v, type, d);
  } else {
    // Integers and reals have no narrower declaration here.
    declare_like(c, v, v, SymbType_copy(type));
  }
}

// Turns assignments among the top-level conjuncts into TRUE, since rewrite_assigns carries them
// over separately. Only AND is descended, so other conjuncts are returned as they are; Nil stays
// Nil to mark an absent section.
node_ptr without_assignments(ExprMgr_ptr em, node_ptr e) {
  if (e == Nil) return Nil;
  if (node_get_type(e) == EQDEF) return ExprMgr_true(em);
  if (node_get_type(e) == AND) return ExprMgr_and(em, without_assignments(em, car(e)), without_assignments(em, cdr(e)));
  return e;
}

// Strips next(v) or init(v) down to v; a plain left side is already the variable.
node_ptr assigned_var(node_ptr left) {
  const int k = node_get_type(left);
  return (k == NEXT || k == SMALLINIT) ? car(left) : left;
}

// Collects, by section, the constraints that replace assignments to DEFINEs. Nil means none so
// far, which ExprMgr_and_nil accepts as a neutral operand.
struct Pending {
  node_ptr init = Nil, trans = Nil, invar = Nil;
  bool processes = false;  // next assignments are per process: gathered apart
};

// Returns the assignment tree with assignments to DEFINEs replaced by TRUE and added to p, and
// records the remaining ones in the reduced hierarchy as it goes. It therefore has side effects
// and must run once per entry.
node_ptr rewrite_assigns(RedCtx& c, node_ptr a, Pending& p) {
  RangeRed_ptr s = c.self;
  if (a == Nil) return Nil;
  if (node_get_type(a) == AND) {
    node_ptr l = rewrite_assigns(c, car(a), p);
    node_ptr r = rewrite_assigns(c, cdr(a), p);
    return ExprMgr_simplify(c.em, s->reduced_st, ExprMgr_and_nil(c.em, l, r));
  }
  if (node_get_type(a) != EQDEF) return a;
  node_ptr left = car(a);
  node_ptr v = assigned_var(left);
  // One process's next value is not the whole next value of v, so it is neither recorded nor
  // turned into a constraint here; RangeRed_build_hierarchy does so from the combined case.
  if (p.processes && node_get_type(left) == NEXT) return a;
  if (Set_IsMember(s->defined, v)) {
    SymbType_ptr t = SymbTable_get_var_type(s->st, v);
    // Words are constrained by equality. Other types use set membership, since their right side
    // may be a set of choices: next(v) := {1, 2} becomes next(v) in {1, 2}.
    node_ptr con = SymbType_is_word(t) ? ExprMgr_equal(c.em, left == v ? v : left, cdr(a), s->reduced_st)
                                       : ExprMgr_setin(c.em, left, cdr(a), s->reduced_st);
    if (node_get_type(left) == SMALLINIT) {
      // The constraint goes into the initial-state section, which already speaks of the first
      // state, so it is stated on v and not on init(v).
      con = SymbType_is_word(t) ? ExprMgr_equal(c.em, v, cdr(a), s->reduced_st)
                                : ExprMgr_setin(c.em, v, cdr(a), s->reduced_st);
      p.init = ExprMgr_and_nil(c.em, con, p.init);
    } else if (node_get_type(left) == NEXT) {
      p.trans = ExprMgr_and_nil(c.em, con, p.trans);
    } else {
      p.invar = ExprMgr_and_nil(c.em, con, p.invar);
    }
    return ExprMgr_true(c.em);
  }
  FlatHierarchy_insert_assign(s->reduced_fh, MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(c.env), left),
                              cdr(a));
  return a;
}

}  // namespace

// Everything taken from the machine is borrowed, so fsm must outlive the result. By default ranges
// are extracted with a fixpoint bound of 20 and counters are not guessed.
RangeRed_ptr RangeRed_create(SexpFsm_ptr fsm) {
  RangeRed_ptr self = new RangeRed_TAG();
  self->fsm = fsm;
  self->fh = SexpFsm_get_hierarchy(fsm);
  self->st = SexpFsm_get_symb_table(fsm);
  self->env = SymbTable_get_environment(self->st);
  self->builder = MarvoEnv_get_fsm_builder(self->env);
  self->reduced_fh = nullptr;
  self->reduced_st = nullptr;
  self->ranges = nullptr;
  self->defined = Set_MakeEmpty();
  self->fixpoint = 20;
  self->detect_normal = true;
  self->detect_counters = false;
  return self;
}

// Accepts null. Frees the hierarchy and the ranges but not the reduced table, which a machine
// built from it still uses; whoever keeps that machine has to deal with the table.
void RangeRed_destroy(RangeRed_ptr self) {
  if (self == nullptr) return;
  Set_ReleaseSet(self->defined);
  if (self->reduced_fh != nullptr) FlatHierarchy_destroy(self->reduced_fh);
  if (self->ranges != nullptr) Simp_RangeRed_free_var_ranges(self->ranges);
  delete self;
}

int RangeRed_get_fixpoint(RangeRed_ptr self) { return self->fixpoint; }
void RangeRed_set_fixpoint(RangeRed_ptr self, int bound) { self->fixpoint = bound; }
void RangeRed_enable_detect_normal_ranges(RangeRed_ptr self) { self->detect_normal = true; }
void RangeRed_disable_detect_normal_ranges(RangeRed_ptr self) { self->detect_normal = false; }
void RangeRed_enable_detect_counters(RangeRed_ptr self) { self->detect_counters = true; }
void RangeRed_disable_detect_counters(RangeRed_ptr self) { self->detect_counters = false; }
bool RangeRed_detect_counters_enabled(RangeRed_ptr self) { return self->detect_counters; }
// Null until RangeRed_build_language has run.
SymbTable_ptr RangeRed_get_reduced_symb_table(RangeRed_ptr self) { return self->reduced_st; }
// Null until RangeRed_build_hierarchy has run; it is freed with self, so the pointer must not be
// used after RangeRed_destroy.
FlatHierarchy_ptr RangeRed_get_reduced_hierarchy(RangeRed_ptr self) { return self->reduced_fh; }

// First build step. The ranges have to be final, counter bounds included, before any variable is
// declared, because each declaration reads its domain once and fixes the encoding.
int RangeRed_build_language(RangeRed_ptr self) {
  RedCtx c(self);
  self->ranges =
      self->detect_normal ? Simp_RangeRed_extract_var_ranges(self->env, self->fsm, self->fixpoint) : new_assoc();
  if (self->detect_counters) {
    // Guessed bounds are no facts: a reduction over an unproved one could
    // drop reachable values, so only proved ones narrow the domains.
    struct Holder {
      EnvObject_ptr h;
      ~Holder() { EnvObject_destroy(h); }
    } holder{EnvObject_create(self->env)};
    // The holder is passed as the argument from which the check recovers the environment. What
    // comes back are nodes v <= K.
    Set_t proved = Simp_RangeRed_detect_and_check_counter_invariants(self->env, self->fh, nullptr, nullptr, nullptr,
                                                                     holder.h, Simp_RangeRed_detect_cnt_check_invar);
    if (!Set_IsEmpty(proved)) {
      Set_t pairs = Set_MakeEmpty();
      Set_Iterator_t it;
      SET_FOREACH(proved, it) {
        node_ptr inv = static_cast<node_ptr>(Set_GetMember(proved, it));
        // Repacks v <= K as the (variable . bound) pair the extraction expects; with K = 100 it
        // yields the values from the type's smallest up to 100.
        pairs = Set_AddMember(pairs, c.mk(CONS, car(inv), cdr(inv)));
      }
      hash_ptr bounds = Simp_RangeRed_extract_var_ranges_from_preds(self->env, self->st, pairs);
      SET_FOREACH(proved, it) {
        node_ptr v = car(static_cast<node_ptr>(Set_GetMember(proved, it)));
        VarDomain_ptr bound = Simp_RangeRed_get_var_range(bounds, v);
        if (bound == nullptr) continue;
        VarDomain_ptr have = Simp_RangeRed_get_var_range(self->ranges, v);
        if (have != nullptr) {
          // Narrows the table's own domain in place, so nothing has to be stored back.
          VarDomain_intersection(have, bound);
        } else {
          // The bounds table is freed below, so the range table needs its own copy.
          Simp_range_set_var_range(self->ranges, v, VarDomain_copy(bound));
        }
      }
      Simp_RangeRed_free_var_ranges(bounds);
      Set_ReleaseSet(pairs);
    }
    Set_ReleaseSet(proved);
  }
  self->reduced_st = TavoxSymbTable_create(self->env);
  c.layer = SymbTable_create_layer(self->reduced_st, "model", SYMB_LAYER_POS_DEFAULT);
  SymbTable_create_layer_class(self->reduced_st, "Model Class");
  SymbTable_layer_add_to_class(self->reduced_st, "model", "Model Class");
  SymbTable_set_default_layers_class_name(self->reduced_st, "Model Class");
  SymbLayer_ptr old = SymbTable_get_layer(self->st, "model");
  // Without a "model" layer in the source there is nothing to translate, and the reduced layer
  // stays empty.
  if (old == nullptr) return 0;
  std::vector<node_ptr> symbols;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(old, &iter, STT_ALL); !SymbLayer_iter_is_end(old, &iter); SymbLayer_iter_next(old, &iter)) {
    symbols.push_back(SymbLayer_iter_get_symbol(old, &iter));
  }
  SymbTable_ptr st = self->st;
  // Names are kept: a variable reappears either as a variable or as a DEFINE of the same name.
  // That is why bodies of DEFINEs, parameters and functions can be copied without rewriting.
  for (node_ptr sym : symbols) {
    if (SymbTable_is_symbol_constant(st, sym)) {
      if (SymbLayer_can_declare_constant(c.layer, sym)) SymbLayer_declare_constant(c.layer, sym);
    } else if (SymbTable_is_symbol_var(st, sym)) {
      declare_variable(c, sym);
    } else if (SymbTable_is_symbol_define(st, sym)) {
      SymbLayer_declare_define(c.layer, sym, SymbTable_get_define_context(st, sym), SymbTable_get_define_body(st, sym));
    } else if (SymbTable_is_symbol_array_define(st, sym)) {
      SymbLayer_declare_array_define(c.layer, sym, SymbTable_get_array_define_context(st, sym),
                                     SymbTable_get_array_define_body(st, sym));
    } else if (SymbTable_is_symbol_parameter(st, sym)) {
      SymbLayer_declare_parameter(c.layer, sym, SymbTable_get_actual_parameter_context(st, sym),
                                  SymbTable_get_actual_parameter(st, sym));
    } else if (SymbTable_is_symbol_variable_array(st, sym)) {
      // The type is copied so that the two tables do not share one object.
      SymbLayer_declare_variable_array(c.layer, sym, SymbType_copy(SymbTable_get_variable_array_type(st, sym)));
    } else if (SymbTable_is_symbol_function(st, sym)) {
      SymbLayer_declare_function(c.layer, sym, SymbTable_get_function_context(st, sym),
                                 SymbType_copy(SymbTable_get_function_type(st, sym)));
    } else {
      // A symbol of a kind this reduction does not know: the model is
      // refused, the process goes on.
      ErrorMgr_rpterr(c.errmgr, "Symbol %s not handled\n", c.text(sym).c_str());
    }
  }
  return 0;
}

// Second build step: needs the reduced table and the defined set. Assignments are rewritten first,
// since that fills the pending constraints joined to the three sections at the end.
int RangeRed_build_hierarchy(RangeRed_ptr self) {
  TELD_ASSERT(self->reduced_st != nullptr);
  RedCtx c(self);
  self->reduced_fh = FlatHierarchy_create(self->reduced_st);
  SymbLayer_ptr layer = SymbTable_get_layer(self->reduced_st, "model");
  SymbLayerIter iter;
  // Walks the new layer, so support variables are included and variables turned into DEFINEs are
  // not.
  for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    FlatHierarchy_add_var(self->reduced_fh, SymbLayer_iter_get_symbol(layer, &iter));
  }
  Pending p;
  node_ptr list = Nil;
  std::vector<node_ptr> entries;
  for (node_ptr l = FlatHierarchy_get_assign(self->fh); l != Nil; l = cdr(l)) entries.push_back(car(l));
  bool processes = false;
  // An entry is (process . assignments), with Nil as process when there is none. The flag must be
  // settled over all entries before the first rewrite, as it changes how next assignments are
  // treated.
  for (node_ptr e : entries) processes = processes || car(e) != Nil;
  p.processes = processes;
  for (node_ptr e : entries) {
    node_ptr kept = rewrite_assigns(c, cdr(e), p);
    list = NodeMgr_cons(c.nodes, NodeMgr_cons(c.nodes, car(e), kept), list);
  }
  if (processes) {
    // Each process's entry holds its own next value of a variable; the
    // source table holds the case over the processes' running flags,
    // which is the one recorded.
    Set_t vars = FlatHierarchy_get_vars(self->fh);
    Set_Iterator_t it;
    SET_FOREACH(vars, it) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
      node_ptr key = c.mk(NEXT, v);
      node_ptr all = FlatHierarchy_lookup_assign(self->fh, key);
      // The variable has no next assignment, so there is nothing to record or constrain.
      if (all == Nil) continue;
      if (Set_IsMember(self->defined, v)) {
        SymbType_ptr t = SymbTable_get_var_type(self->st, v);
        // Same choice between equality and membership as in rewrite_assigns, applied to the
        // combined case.
        node_ptr con = SymbType_is_word(t) ? ExprMgr_equal(c.em, key, all, self->reduced_st)
                                           : ExprMgr_setin(c.em, key, all, self->reduced_st);
        p.trans = ExprMgr_and_nil(c.em, con, p.trans);
      } else {
        FlatHierarchy_insert_assign(self->reduced_fh, key, all);
      }
    }
  }
  // The loop above consed the entries in front, so reversing restores the source order.
  FlatHierarchy_set_assign(self->reduced_fh, reverse(list));
  ExprMgr_ptr em = c.em;
  // The source section loses its assignments and gains the constraints that took the place of
  // those on DEFINEs. A section with neither stays Nil and is not passed to the simplifier.
  node_ptr init = ExprMgr_and_nil(em, p.init, without_assignments(em, FlatHierarchy_get_init(self->fh)));
  node_ptr trans = ExprMgr_and_nil(em, p.trans, without_assignments(em, FlatHierarchy_get_trans(self->fh)));
  node_ptr invar = ExprMgr_and_nil(em, p.invar, without_assignments(em, FlatHierarchy_get_invar(self->fh)));
  FlatHierarchy_set_init(self->reduced_fh, init != Nil ? ExprMgr_simplify(em, self->reduced_st, init) : Nil);
  FlatHierarchy_set_trans(self->reduced_fh, trans != Nil ? ExprMgr_simplify(em, self->reduced_st, trans) : Nil);
  FlatHierarchy_set_invar(self->reduced_fh, invar != Nil ? ExprMgr_simplify(em, self->reduced_st, invar) : Nil);
  // Fairness conditions and properties are taken over as they stand; their variables still resolve
  // in the reduced table, through DEFINEs where needed.
  FlatHierarchy_set_input(self->reduced_fh, FlatHierarchy_get_input(self->fh));
  FlatHierarchy_set_justice(self->reduced_fh, FlatHierarchy_get_justice(self->fh));
  FlatHierarchy_set_compassion(self->reduced_fh, FlatHierarchy_get_compassion(self->fh));
  FlatHierarchy_set_spec(self->reduced_fh, FlatHierarchy_get_spec(self->fh));
  FlatHierarchy_set_pslspec(self->reduced_fh, FlatHierarchy_get_pslspec(self->fh));
  FlatHierarchy_set_ltlspec(self->reduced_fh, FlatHierarchy_get_ltlspec(self->fh));
  FlatHierarchy_set_invarspec(self->reduced_fh, FlatHierarchy_get_invarspec(self->fh));
  FlatHierarchy_set_compute(self->reduced_fh, FlatHierarchy_get_compute(self->fh));
  return 0;
}

SexpFsm_ptr RangeRed_build_reduced_fsm(RangeRed_ptr self) {
  TELD_ASSERT(self->reduced_fh != nullptr);
  return FsmBuilder_create_scalar_sexp_fsm(self->builder, self->reduced_fh, FlatHierarchy_get_vars(self->reduced_fh));
}

// Writes the model to file, which stays open and owned by the caller. The layer list is a
// null-terminated array of pointers into the table's own strings, so it is valid only while these
// are unchanged.
int RangeRed_write_reduced_model(RangeRed_ptr self, std::FILE* file) {
  TELD_ASSERT(self->reduced_fh != nullptr);
  std::vector<const char*> layers;
  const std::vector<std::string>* names = SymbTable_get_class_layer_names(self->reduced_st, nullptr);
  if (names != nullptr) {
    for (const std::string& n : *names) layers.push_back(n.c_str());
  }
  layers.push_back(nullptr);
  Compile_WriteFlattenModel(self->env, file, self->reduced_st, layers.data(), "MODULE main", self->reduced_fh, true);
  std::fflush(file);
  return 0;
}

// Guesses v <= K for unsigned words that look like counters. A cluster qualifies if v is its only
// variable and constants appear in an init assignment, in a next assignment and in a comparison.
// With init 0, reset to 0 and v < 100, K is 100. This is a heuristic: the result proves nothing
// until checked.
Set_t Simp_RangeRed_detect_counter_invariants(MarvoEnv_ptr env, FlatHierarchy_ptr fh) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  Set_t out = Set_MakeEmpty();
  Set_t clusters = Simp_Abs_get_clusters_and_predicates(env, fh);
  Set_Iterator_t it;
  SET_FOREACH(clusters, it) {
    node_ptr cell = static_cast<node_ptr>(Set_GetMember(clusters, it));
    Set_t vars = reinterpret_cast<Set_t>(car(cell));
    Set_t preds = reinterpret_cast<Set_t>(cdr(cell));
    SymbType_ptr t = nullptr;
    node_ptr v = Nil;
    if (Set_GiveCardinality(vars) == 1) {
      v = static_cast<node_ptr>(Set_GetMember(vars, Set_GetFirstIter(vars)));
      t = SymbTable_get_var_type(st, v);
    }
    if (t != nullptr && SymbType_is_unsigned_word(t) && SymbType_get_word_width(t) <= RR_WIDEST_WORD) {
      const int w = SymbType_get_word_width(t);
      RRBound m{NUMBER_UNSIGNED_WORD, w, 0};
      bool init = false, next = false, relation = false;
      // Each constant seen, cut to v's width, raises the bound.
      auto raise = [&](node_ptr k) {
        RRBound b;
        if (k == Nil || node_get_type(k) != NUMBER_UNSIGNED_WORD || !rr_bound_read(k, &b)) return false;
        // Keeps the low w bits so that the bound fits v: for w = 8 a constant 300 counts as 300 &
        // 255 = 44.
        const RRValue cut = b.value & ((static_cast<RRValue>(1) << w) - 1);
        if (cut > m.value) m.value = cut;
        return true;
      };
      Set_Iterator_t p;
      SET_FOREACH(preds, p) {
        node_ptr e = static_cast<node_ptr>(Set_GetMember(preds, p));
        const int k = node_get_type(e);
        if (k == EQDEF) {
          node_ptr left = car(e);
          // The order of the tests matters: raise changes the bound, so it runs only once the left
          // side is known to be v's.
          if (node_get_type(left) == SMALLINIT && car(left) == v && raise(cdr(e))) init = true;
          if (node_get_type(left) == NEXT && car(left) == v && raise(cdr(e))) next = true;
        } else if (k == EQUAL || k == NOTEQUAL || k == LT || k == GT || k == LE || k == GE) {
          // The left side may be any expression over v alone, but the constant must be on the
          // right. Its value is taken as is for each operator, so v < 100 and v <= 100 both raise
          // the bound to 100.
          Set_t deps = Formula_GetDependencies(st, e, Nil);
          const bool only_v = Set_GiveCardinality(deps) == 1 && Set_IsMember(deps, v);
          Set_ReleaseSet(deps);
          if (only_v && raise(cdr(e))) relation = true;
        }
      }
      if (init && next && relation)
        out = Set_AddMember(out, NodeMgr_find_node(nodes, LE, v, rr_bound_node(env, m, m.value)));
    }
    // The clusters are handed over to this function, so both sets and the pair holding them are
    // released for each one, whether or not it gave a guess.
    Set_ReleaseSet(vars);
    Set_ReleaseSet(preds);
    NodeMgr_free_node(nodes, cell);
  }
  Set_ReleaseSet(clusters);
  return out;
}

// Returns the guesses that check confirms. With a null check nothing counts as proved and the
// result is empty.
Set_t Simp_RangeRed_detect_and_check_counter_invariants(MarvoEnv_ptr env, FlatHierarchy_ptr fh, void* a, void* b,
                                                        void* c, void* d, RangeRedCounterCheck check) {
  Logger_ptr logger = MarvoEnv_get_logger(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Set_t guesses = Simp_RangeRed_detect_counter_invariants(env, fh);
  Set_t out = Set_MakeEmpty();
  Set_Iterator_t it;
  SET_FOREACH(guesses, it) {
    node_ptr inv = static_cast<node_ptr>(Set_GetMember(guesses, it));
    // The arguments are not passed in the order received: d comes third, ahead of b and c, where
    // the check expects it.
    if (check != nullptr && check(a, fh, d, b, c, inv)) {
      out = Set_AddMember(out, inv);
      // Proved guesses are reported from verbosity 2 on, unproved ones at any level, since for
      // them the range stays wider than it might be.
      if (opt_verbose_level_ge(opts, 2)) Logger_nlog(logger, printer, "Guessed Invariant '%N' Holds\n", inv);
    } else {
      Logger_nlog(logger, printer, "Guessed Invariant '%N'\nHas not been proved to hold. However it might hold.\n",
                  inv);
    }
  }
  Set_ReleaseSet(guesses);
  return out;
}

// Default check. The third argument must be an EnvObject; the other context arguments are ignored.
bool Simp_RangeRed_detect_cnt_check_invar(void*, FlatHierarchy_ptr, void* d, void*, void*, node_ptr invariant) {
  MarvoEnv_ptr env = EnvObject_get_environment(static_cast<EnvObject_ptr>(d));
  struct Owned {
    Prop_ptr p;
    ~Owned() { Prop_destroy(p); }
  } prop{Prop_create_partial(env, invariant, Prop_Invar)};
  Bmc_GenSolveInvarDual(env, prop.p, 3, 1);
  // Only a definite proof counts: a property left undecided by the solver is treated like a false
  // one.
  return Prop_get_status(prop.p) == Prop_True;
}

// Uses the ranges of RangeRed_build_language and works on the source machine, not on the reduced
// one.
int RangeRed_gen_and_add_invars(RangeRed_ptr self) {
  TELD_ASSERT(self->ranges != nullptr);
  return simp_range_add_invariants(self->env, self->fsm, self->ranges, false);
}

// Runs the three steps with default settings and returns the reduced machine only.
SexpFsm_ptr Simp_RangeRed_reduce_ranges(SexpFsm_ptr fsm) {
  struct Owned {
    RangeRed_ptr rr;
    bool kept = false;
    // If a step is left early, the reduced table has no other owner and is destroyed here. The
    // hierarchy built on it goes first, and its pointer is cleared so that RangeRed_destroy does
    // not free it again.
    ~Owned() {
      if (!kept && rr->reduced_st != nullptr) {
        if (rr->reduced_fh != nullptr) FlatHierarchy_destroy(rr->reduced_fh);
        rr->reduced_fh = nullptr;
        SymbTable_destroy(rr->reduced_st);
      }
      RangeRed_destroy(rr);
    }
  } o{RangeRed_create(fsm)};
  RangeRed_build_language(o.rr);
  RangeRed_build_hierarchy(o.rr);
  SexpFsm_ptr out = RangeRed_build_reduced_fsm(o.rr);
  // From here on the table must outlive this function, because the returned machine refers to it;
  // only the rest of the working state is freed.
  o.kept = true;
  return out;
}

// Variant with options that stops before building a machine and hands the whole state to the
// caller, who must call RangeRed_destroy. A fixpoint of -1 keeps the default bound, whereas 0 is
// passed on and means no bound.
RangeRed_ptr Simp_RangeRed_compute_reduced_model(void*, SexpFsm_ptr fsm, int fixpoint, bool detect_normal,
                                                 bool detect_counters, bool add_invariants) {
  RangeRed_ptr rr = RangeRed_create(fsm);
  if (fixpoint != -1) RangeRed_set_fixpoint(rr, fixpoint);
  if (!detect_normal) RangeRed_disable_detect_normal_ranges(rr);
  if (detect_counters) RangeRed_enable_detect_counters(rr);
  RangeRed_build_language(rr);
  RangeRed_build_hierarchy(rr);
  if (add_invariants) RangeRed_gen_and_add_invars(rr);
  return rr;
}
