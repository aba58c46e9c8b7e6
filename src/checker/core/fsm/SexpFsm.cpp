// The scalar machine: construction from a flat hierarchy (per-variable
// triples from assignments and recorded constraints, conjuncts met twice in
// a section kept once, optional inlining), copies, synchronous products and
// accessors.
#include "checker/core/fsm/SexpFsm_private.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/fsm_conjuncts.h"
#include "checker/core/fsm/fsm_private.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/SexpInliner.h"
#include "kit/Assert.h"

namespace {

MarvoEnv_ptr sexp_fsm_env(const SexpFsm_ptr self) { return SymbTable_get_environment(self->symb_table); }

// Duplicate removal over one construction: a conjunct already met in the
// same section (per variable or in the hierarchy's own section) becomes
// TRUE. The kind a node was last recorded with is the one that counts, so
// a conjunct shared by INIT and TRANS stays in both.
class SexpFsmSimplifier {
 public:
  explicit SexpFsmSimplifier(ExprMgr_ptr em) : em_(em) {}
  node_ptr simplify(node_ptr e, int kind) {
    return fsm_conjuncts::rebuild(
        em_, e,
        [&](node_ptr n, node_ptr* value) {
          if (n == Nil || seen(n, kind)) {
            *value = ExprMgr_true(em_);
            return true;
          }
          if (node_get_type(n) == AND) return false;
          record(n, kind);
          *value = n;
          return true;
        },
        [&](node_ptr n) { record(n, kind); });
  }
  // True once a node recorded with one kind has been recorded with another.
  bool kind_changed() const { return kind_changed_; }
  // Whether n was last recorded with kind: simplify(n, kind) is TRUE then,
  // and records nothing.
  bool seen(node_ptr n, int kind) const {
    const int* recorded = memo_.find(n);
    return recorded != nullptr && *recorded == kind;
  }
  // seen(c, kind) for the conjunct c filed at place of the table filed,
  // answered from the place once it was true there: a circuit's million
  // filed places name a few thousand conjuncts, each met before at all its
  // places but the first. A true answer stays true until a node changes its
  // kind (TRUE changes it silently, and is asked each time).
  bool seen_at(const FlatHierarchyPendingConjunct* filed, std::uint32_t place, int kind) {
    TELD_ASSERT(kind != 0);
    use_table(filed);
    if (!kind_changed_ && place < seen_places_.size() && seen_places_[place] == kind) return true;
    node_ptr c = filed[place].conjunct;
    if (c == Nil || !seen(c, kind)) return false;
    if (!kind_changed_ && node_get_type(c) != TRUE) {
      if (place >= seen_places_.size()) seen_places_.resize(std::size_t(place) + 1, 0);
      if (seen_places_[place] != 0) set_known(seen_places_[place], place, false);
      seen_places_[place] = kind;
      set_known(kind, place, true);
    }
    return true;
  }
  // fn(conjunct) for each of the parts' places, in increasing order, that
  // seen_at does not answer as seen. The places seen_at knows are left out
  // a word at a time, as seen_at would answer them at once.
  template <typename Fn>
  void for_each_unseen(const FlatHierarchyParts& parts, int kind, Fn fn) {
    use_table(parts.filed);
    for (std::size_t w = parts.from / 64; w < parts.words; ++w) {
      const std::uint64_t all =
          w == parts.from / 64 ? parts.places[w] & (~std::uint64_t(0) << (parts.from % 64)) : parts.places[w];
      std::uint64_t x = all;
      if (!kind_changed_) x &= ~known_word(kind, parts.base + w * 64);
      while (x != 0) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctzll(x));
        x &= x - 1;
        const auto place = static_cast<std::uint32_t>(parts.base + w * 64 + bit);
        if (seen_at(parts.filed, place, kind)) continue;
        const bool changed = kind_changed_;
        fn(parts.filed[place].conjunct);
        // Once a node changed its kind, what seen_at knew no longer
        // answers: the rest of the word is asked place by place.
        if (!changed && kind_changed_) x = bit == 63 ? 0 : all & (~std::uint64_t(0) << (bit + 1));
      }
    }
  }

 private:
  void record(node_ptr n, int kind) {
    if (int* recorded = memo_.find(n)) {
      // TRUE is its own value whatever its record says.
      kind_changed_ = kind_changed_ || (*recorded != kind && node_get_type(n) != TRUE);
      *recorded = kind;
      return;
    }
    memo_[n] = kind;
  }
  ExprMgr_ptr em_;
  // The kind each node met was last recorded with: a large model records
  // a million conjuncts and chain nodes, each looked up before it is
  // recorded.
  NodeSlotMap<int> memo_;
  bool kind_changed_ = false;
  void use_table(const FlatHierarchyPendingConjunct* filed) {
    if (filed == seen_filed_) return;
    seen_filed_ = filed;
    seen_places_.clear();
    known_.clear();
  }
  std::vector<std::uint64_t>& known_of(int kind) {
    for (auto& [k, bits] : known_) {
      if (k == kind) return bits;
    }
    known_.emplace_back(kind, std::vector<std::uint64_t>());
    return known_.back().second;
  }
  void set_known(int kind, std::uint32_t place, bool on) {
    std::vector<std::uint64_t>& bits = known_of(kind);
    if (bits.size() <= place / 64) bits.resize(place / 64 + 1, 0);
    const std::uint64_t bit = std::uint64_t(1) << (place % 64);
    bits[place / 64] = on ? bits[place / 64] | bit : bits[place / 64] & ~bit;
  }
  // The 64 bits of known places of kind from place `start` on.
  std::uint64_t known_word(int kind, std::size_t start) {
    const std::vector<std::uint64_t>& bits = known_of(kind);
    auto at = [&](std::size_t w) { return w < bits.size() ? bits[w] : 0; };
    const unsigned shift = start % 64;
    const std::uint64_t low = at(start / 64) >> shift;
    return shift == 0 ? low : low | at(start / 64 + 1) << (64 - shift);
  }
  // The table of filed conjuncts seen_at was last asked about, and by
  // place the kind its conjunct was seen with (0: not known), also as bits
  // by kind.
  const FlatHierarchyPendingConjunct* seen_filed_ = nullptr;
  std::vector<int> seen_places_;
  std::vector<std::pair<int, std::vector<std::uint64_t>>> known_;
};

// A variable's part before duplicate removal: its constraints, then, when
// it has one, the equality of its assignment. The constraints are read in
// parts (FlatHierarchy_lookup_constraints_parts) when `in_parts`, so that
// the conjunction nodes of a key with thousands of conjuncts are not made.
// The removal of the parts one by one gives what the removal over their
// conjunction gives as long as no node is recorded under two kinds: a
// conjunction met again was recorded with all its conjuncts, which are
// still recorded with its kind, so its parts give TRUE too. The caller
// checks that condition and else builds the triples again from whole
// conjunctions.
struct PartSource {
  node_ptr whole = Nil;      // the expression, when not read in parts
  FlatHierarchyParts parts;  // count 0 when not read in parts
  std::size_t num_rest = 0;  // the same count
  node_ptr equality = Nil;

  void read(ExprMgr_ptr em, FlatHierarchy_ptr fh, node_ptr key, bool in_parts) {
    if (in_parts) FlatHierarchy_lookup_constraints_parts(fh, key, &parts);
    num_rest = in_parts ? parts.count : 0;
    if (num_rest == 0) whole = ExprMgr_and_nil(em, ExprMgr_true(em), FlatHierarchy_lookup_constraints(fh, key));
  }
  // The equality's node is made at the caller's line in either case.
  void add_equality(ExprMgr_ptr em, node_ptr eq) {
    if (num_rest == 0) {
      whole = ExprMgr_and_nil(em, whole, eq);
    } else {
      equality = eq;
    }
  }
  node_ptr simplified(ExprMgr_ptr em, SexpFsmSimplifier& simplifier, int kind) const {
    if (num_rest == 0) return simplifier.simplify(whole, kind);
    node_ptr value = simplifier.simplify(parts.first, kind);
    // A conjunct met before adds TRUE, which leaves value (never null) as
    // it is: most of a circuit's million parts are such.
    simplifier.for_each_unseen(
        parts, kind, [&](node_ptr conjunct) { value = ExprMgr_and(em, value, simplifier.simplify(conjunct, kind)); });
    if (equality != Nil) value = ExprMgr_and(em, value, simplifier.simplify(equality, kind));
    return value;
  }
};

node_ptr or_true(ExprMgr_ptr em, node_ptr e) { return e != Nil ? e : ExprMgr_true(em); }

// The line of each assignment of the hierarchy, by what it assigns
// (init(x), next(x), x): the assignments as flattened keep their lines,
// where the value kept for a key may be a shared constant of any line.
std::unordered_map<node_ptr, int> assignment_lines(FlatHierarchy_ptr fh) {
  std::unordered_map<node_ptr, int> lines;
  std::vector<node_ptr> todo;
  for (node_ptr l = FlatHierarchy_get_assign(fh); l != Nil; l = cdr(l)) {
    if (car(l) != Nil) todo.push_back(cdr(car(l)));
  }
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil) continue;
    switch (node_get_type(e)) {
      case AND:
      case CONS:
        todo.push_back(car(e));
        todo.push_back(cdr(e));
        break;
      case CONTEXT:
        todo.push_back(cdr(e));
        break;
      case EQDEF:
        if (node_get_lineno(e) > 0) lines.emplace(car(e), node_get_lineno(e));
        break;
      default:
        break;
    }
  }
  return lines;
}

// Returns true when a constraint was read in parts.
bool sexp_fsm_build_triples(SexpFsm_ptr self, SexpFsmSimplifier& simplifier, bool in_parts) {
  bool parts_read = false;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(sexp_fsm_env(self));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(sexp_fsm_env(self));
  FlatHierarchy_ptr fh = self->hierarchy;
  const std::unordered_map<node_ptr, int> lines = assignment_lines(fh);
  auto line_of = [&](node_ptr key, node_ptr value) {
    auto found = lines.find(key);
    return found != lines.end() ? found->second : node_get_lineno(value);
  };
  Set_Iterator_t it;
  SET_FOREACH(self->vars, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(self->vars, it));
    node_ptr init_key = NodeMgr_find_node(nodes, SMALLINIT, v, Nil);
    node_ptr next_key = ExprMgr_next(em, v, self->symb_table);
    node_ptr init_a = FlatHierarchy_lookup_assign(fh, init_key);
    node_ptr invar_a = FlatHierarchy_lookup_assign(fh, v);
    node_ptr next_a = FlatHierarchy_lookup_assign(fh, next_key);

    // The assignments' equalities carry the assignments' lines.
    FsmLineGuard line;
    PartSource init_src, invar_src, trans_src;
    init_src.read(em, fh, init_key, in_parts);
    if (init_a != Nil) {
      marvo_yylineno = line_of(init_key, init_a);
      // The one initial assignment of the variable: a node made before
      // (by the checks of the hierarchy) takes its line.
      node_ptr equality = NodeMgr_find_node(nodes, EQDEF, init_key, init_a);
      if (marvo_yylineno > 0) node_set_lineno(equality, marvo_yylineno);
      init_src.add_equality(em, equality);
    }
    invar_src.read(em, fh, v, in_parts);
    if (invar_a != Nil) {
      marvo_yylineno = line_of(v, invar_a);
      invar_src.add_equality(em, NodeMgr_new_node(nodes, EQDEF, v, invar_a));
    }
    trans_src.read(em, fh, next_key, in_parts);
    if (next_a != Nil) {
      marvo_yylineno = line_of(next_key, next_a);
      trans_src.add_equality(em, NodeMgr_new_node(nodes, EQDEF, next_key, next_a));
    }
    parts_read = parts_read || init_src.num_rest + invar_src.num_rest + trans_src.num_rest > 0;
    node_ptr init = init_src.simplified(em, simplifier, INIT);
    node_ptr invar = invar_src.simplified(em, simplifier, INVAR);
    node_ptr trans = trans_src.simplified(em, simplifier, TRANS);
    self->var_triples[v] = std::make_shared<const SexpFsmTriple>(SexpFsmTriple{init, invar, trans});
  }

  node_ptr c_invar = or_true(em, FlatHierarchy_lookup_constant_constraints(fh, INVAR));
  node_ptr c_trans = or_true(em, FlatHierarchy_lookup_constant_constraints(fh, TRANS));
  node_ptr c_init = or_true(em, FlatHierarchy_lookup_constant_constraints(fh, INIT));
  c_invar = simplifier.simplify(c_invar, INVAR);
  c_init = simplifier.simplify(c_init, INIT);
  c_trans = simplifier.simplify(c_trans, TRANS);
  self->general = SexpFsmTriple{c_init, c_invar, c_trans};
  return parts_read;
}

void sexp_fsm_inline_sections(SexpFsm_ptr self) {
  FlatHierarchy_ptr fh = self->hierarchy;
  struct Owned {
    SexpInliner_ptr inliner = nullptr;
    InlineRes_ptr invar = nullptr, init = nullptr, trans = nullptr;
    ~Owned() {
      for (InlineRes_ptr r : {invar, init, trans}) {
        if (r != nullptr) InlineRes_destroy(r);
      }
      if (inliner != nullptr) SexpInliner_destroy(inliner);
    }
  } o;
  o.inliner = SexpInliner_create(self->symb_table, 0);
  o.invar = SexpInliner_inline(o.inliner, FlatHierarchy_get_invar(fh), nullptr);
  o.init = SexpInliner_inline(o.inliner, FlatHierarchy_get_init(fh), nullptr);
  // What INVAR asserts holds in every state, so TRANS may use it too.
  SexpInliner_clear_equivalences(o.inliner);
  SexpInliner_clear_invariants(o.inliner);
  SexpInliner_force_equivalences(o.inliner, InlineRes_get_equivalences(o.invar));
  SexpInliner_force_invariants(o.inliner, InlineRes_get_invariants(o.invar));
  o.trans = SexpInliner_inline(o.inliner, FlatHierarchy_get_trans(fh), nullptr);
  FlatHierarchy_set_invar(fh, InlineRes_get_result(o.invar));
  FlatHierarchy_set_init(fh, InlineRes_get_result(o.init));
  FlatHierarchy_set_trans(fh, InlineRes_get_result(o.trans));
}

void sexp_fsm_finalize(Object_ptr object, void*) {
  SexpFsm_ptr self = SEXP_FSM(object);
  sexp_fsm_deinit(self);
  delete self;
}

Object_ptr sexp_fsm_copy(const Object_ptr object) {
  SexpFsm_ptr copy = new SexpFsm_TAG();
  sexp_fsm_copy_aux(SEXP_FSM(object), copy);
  return OBJECT(copy);
}

// Fresh cells over the part-wise conjunction; an absent side leaves the
// other's parts, both absent give TRUE.
SexpFsmTriple triple_product(ExprMgr_ptr em, const SexpFsmTriple* a, const SexpFsmTriple* b) {
  if (a == nullptr && b == nullptr) {
    node_ptr t = ExprMgr_true(em);
    return SexpFsmTriple{t, t, t};
  }
  if (a == nullptr) return *b;
  if (b == nullptr) return *a;
  return SexpFsmTriple{ExprMgr_and_nil(em, a->init, b->init), ExprMgr_and_nil(em, a->invar, b->invar),
                       ExprMgr_and_nil(em, a->trans, b->trans)};
}

const SexpFsmTriple* triple_of(const SexpFsm_ptr self, node_ptr var) {
  auto it = self->var_triples.find(var);
  return it != self->var_triples.end() ? it->second.get() : nullptr;
}

// Destroys a machine under construction when a report ends the
// construction.
struct SexpFsmBuildGuard {
  SexpFsm_ptr fsm;
  ~SexpFsmBuildGuard() {
    if (fsm != nullptr) Object_destroy(OBJECT(fsm), nullptr);
  }
};

}  // namespace

void sexp_fsm_init(SexpFsm_ptr self, FlatHierarchy_ptr hierarchy, Set_t vars) {
  object_init(OBJECT(self));
  OBJECT(self)->finalize = sexp_fsm_finalize;
  OBJECT(self)->copy = sexp_fsm_copy;
  self->symb_table = FlatHierarchy_get_symb_table(hierarchy);
  self->hierarchy = FlatHierarchy_copy(hierarchy);
  self->vars = Set_Copy(vars);
  self->symbols = nullptr;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(sexp_fsm_env(self));
  self->general = SexpFsmTriple{ExprMgr_true(em), ExprMgr_true(em), ExprMgr_true(em)};
  self->inlining = opt_symb_inlining(OptsHandler_get_instance(sexp_fsm_env(self)));
  self->is_boolean = false;
}

void sexp_fsm_construct(SexpFsm_ptr self) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(sexp_fsm_env(self));
  FlatHierarchy_ptr fh = self->hierarchy;
  node_ptr init = Nil, invar = Nil, trans = Nil;
  // Read in parts first; built again from whole conjunctions when a node
  // met both kinds, where the parts might keep a conjunct the whole drops.
  for (const bool in_parts : {true, false}) {
    SexpFsmSimplifier simplifier(em);
    const bool parts_read = sexp_fsm_build_triples(self, simplifier, in_parts);
    init = simplifier.simplify(FlatHierarchy_get_init(fh), INIT);
    invar = simplifier.simplify(FlatHierarchy_get_invar(fh), INVAR);
    trans = simplifier.simplify(FlatHierarchy_get_trans(fh), TRANS);
    if (!parts_read || !simplifier.kind_changed()) break;
  }
  init = ExprMgr_and_nil(em, init, self->general.init);
  invar = ExprMgr_and_nil(em, invar, self->general.invar);
  trans = ExprMgr_and_nil(em, trans, self->general.trans);
  Set_Iterator_t it;
  SET_FOREACH(self->vars, it) {
    const SexpFsmTriple* t = triple_of(self, static_cast<node_ptr>(Set_GetMember(self->vars, it)));
    if (t == nullptr) continue;
    init = ExprMgr_and_nil(em, init, t->init);
    invar = ExprMgr_and_nil(em, invar, t->invar);
    trans = ExprMgr_and_nil(em, trans, t->trans);
  }
  FlatHierarchy_set_init(fh, init);
  FlatHierarchy_set_invar(fh, invar);
  FlatHierarchy_set_trans(fh, trans);
  if (self->inlining) sexp_fsm_inline_sections(self);
}

void sexp_fsm_deinit(SexpFsm_ptr self) {
  if (self->symbols != nullptr) NodeList_destroy(self->symbols);
  self->symbols = nullptr;
  self->var_triples.clear();
  if (self->hierarchy != nullptr) FlatHierarchy_destroy(self->hierarchy);
  self->hierarchy = nullptr;
  Set_ReleaseSet(self->vars);
  self->vars = nullptr;
  object_deinit(OBJECT(self));
}

void sexp_fsm_copy_aux(const SexpFsm_ptr self, SexpFsm_ptr copy) {
  object_copy_aux(OBJECT(self), OBJECT(copy));
  copy->symb_table = self->symb_table;
  copy->hierarchy = FlatHierarchy_copy(self->hierarchy);
  copy->vars = Set_Copy(self->vars);
  copy->symbols = nullptr;
  copy->var_triples = self->var_triples;
  copy->general = self->general;
  copy->inlining = self->inlining;
  copy->is_boolean = self->is_boolean;
}

SexpFsm_ptr SexpFsm_create(FlatHierarchy_ptr hierarchy, Set_t vars) {
  SexpFsmBuildGuard guard{new SexpFsm_TAG()};
  sexp_fsm_init(guard.fsm, hierarchy, vars);
  sexp_fsm_construct(guard.fsm);
  SexpFsm_ptr self = guard.fsm;
  guard.fsm = nullptr;
  return self;
}

SexpFsm_ptr SexpFsm_copy(const SexpFsm_ptr self) { return SEXP_FSM(Object_copy(OBJECT(self))); }

void SexpFsm_destroy(SexpFsm_ptr self) { Object_destroy(OBJECT(self), nullptr); }

SexpFsm_ptr SexpFsm_create_predicate_normalised_copy(const SexpFsm_ptr self,
                                                     MasterCompilePredicateNormaliser_ptr normaliser) {
  SexpFsmBuildGuard guard{SexpFsm_copy(self)};
  FlatHierarchy_ptr fh = guard.fsm->hierarchy;
  auto normalised = [&](node_ptr e) {
    return e == Nil ? Nil : MasterCompilePredicateNormaliser_normalise_expr(normaliser, e, true);
  };
  FlatHierarchy_set_init(fh, normalised(FlatHierarchy_get_init(fh)));
  FlatHierarchy_set_invar(fh, normalised(FlatHierarchy_get_invar(fh)));
  FlatHierarchy_set_trans(fh, normalised(FlatHierarchy_get_trans(fh)));
  FlatHierarchy_set_input(fh, normalised(FlatHierarchy_get_input(fh)));
  FlatHierarchy_set_justice(fh, normalised(FlatHierarchy_get_justice(fh)));
  FlatHierarchy_set_compassion(fh, normalised(FlatHierarchy_get_compassion(fh)));
  SexpFsm_ptr copy = guard.fsm;
  guard.fsm = nullptr;
  return copy;
}

void SexpFsm_apply_synchronous_product(SexpFsm_ptr self, const SexpFsm_ptr other) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(sexp_fsm_env(self));
  Set_t other_vars = Set_Copy(other->vars);
  self->vars = Set_Union(self->vars, other_vars);
  Set_ReleaseSet(other_vars);
  if (self->symbols != nullptr) {
    NodeList_destroy(self->symbols);
    self->symbols = nullptr;
  }
  self->general = triple_product(em, &self->general, &other->general);
  // Each variable gets a triple of its own: triples still shared with
  // copies stay as they are for them.
  Set_Iterator_t it;
  SET_FOREACH(self->vars, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(self->vars, it));
    const SexpFsmTriple t = triple_product(em, triple_of(self, v), triple_of(other, v));
    self->var_triples[v] = std::make_shared<const SexpFsmTriple>(t);
  }
  FlatHierarchy_mergeinto(self->hierarchy, other->hierarchy);
}

bool SexpFsm_is_syntactically_universal(SexpFsm_ptr self) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(sexp_fsm_env(self));
  for (node_ptr e :
       {SexpFsm_get_init(self), SexpFsm_get_invar(self), SexpFsm_get_trans(self), SexpFsm_get_input(self)}) {
    if (e != Nil && !ExprMgr_is_true(em, e)) return false;
  }
  return SexpFsm_get_justice(self) == Nil && SexpFsm_get_compassion(self) == Nil;
}

void SexpFsm_self_check(const SexpFsm_ptr self) {
  FlatHierarchy_self_check(self->hierarchy);
  Set_t fh_vars = FlatHierarchy_get_vars(self->hierarchy);
  Set_Iterator_t it;
  SET_FOREACH(fh_vars, it) {
    if (!Set_IsMember(self->vars, Set_GetMember(fh_vars, it))) {
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(sexp_fsm_env(self)), "SexpFsm failed self-check.");
    }
  }
}

bool SexpFsm_is_boolean(const SexpFsm_ptr self) { return self->is_boolean; }
SymbTable_ptr SexpFsm_get_symb_table(const SexpFsm_ptr self) { return self->symb_table; }
FlatHierarchy_ptr SexpFsm_get_hierarchy(const SexpFsm_ptr self) { return self->hierarchy; }
node_ptr SexpFsm_get_init(const SexpFsm_ptr self) { return FlatHierarchy_get_init(self->hierarchy); }
node_ptr SexpFsm_get_invar(const SexpFsm_ptr self) { return FlatHierarchy_get_invar(self->hierarchy); }
node_ptr SexpFsm_get_trans(const SexpFsm_ptr self) { return FlatHierarchy_get_trans(self->hierarchy); }
node_ptr SexpFsm_get_urgent(const SexpFsm_ptr self) { return FlatHierarchy_get_urgent(self->hierarchy); }
node_ptr SexpFsm_get_input(const SexpFsm_ptr self) { return FlatHierarchy_get_input(self->hierarchy); }
node_ptr SexpFsm_get_justice(const SexpFsm_ptr self) { return FlatHierarchy_get_justice(self->hierarchy); }
node_ptr SexpFsm_get_compassion(const SexpFsm_ptr self) { return FlatHierarchy_get_compassion(self->hierarchy); }
Set_t SexpFsm_get_vars(const SexpFsm_ptr self) { return self->vars; }
NodeList_ptr SexpFsm_get_vars_list(const SexpFsm_ptr self) { return Set_Set2List(self->vars); }

node_ptr SexpFsm_get_var_init(const SexpFsm_ptr self, node_ptr var) {
  const SexpFsmTriple* t = triple_of(self, var);
  return t != nullptr ? t->init : Nil;
}
node_ptr SexpFsm_get_var_invar(const SexpFsm_ptr self, node_ptr var) {
  const SexpFsmTriple* t = triple_of(self, var);
  return t != nullptr ? t->invar : Nil;
}
node_ptr SexpFsm_get_var_trans(const SexpFsm_ptr self, node_ptr var) {
  const SexpFsmTriple* t = triple_of(self, var);
  return t != nullptr ? t->trans : Nil;
}
node_ptr SexpFsm_get_var_input(const SexpFsm_ptr self, node_ptr) {
  return ExprMgr_true(MarvoEnv_get_expr_mgr(sexp_fsm_env(self)));
}

NodeList_ptr SexpFsm_get_symbols_list(const SexpFsm_ptr self) {
  if (self->symbols != nullptr) return self->symbols;
  NodeList_ptr symbols = NodeList_create();
  Set_Iterator_t it;
  SET_FOREACH(self->vars, it) NodeList_append(symbols, Set_GetMember(self->vars, it));
  SymbTableIter iter;
  for (SymbTable_gen_iter(self->symb_table, &iter, STT_DEFINE); !SymbTable_iter_is_end(self->symb_table, &iter);
       SymbTable_iter_next(self->symb_table, &iter)) {
    NodeList_append(symbols, SymbTable_iter_get_symbol(self->symb_table, &iter));
  }
  self->symbols = symbols;
  return symbols;
}
