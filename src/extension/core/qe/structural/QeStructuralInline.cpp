// The structural engine's inlining of definitions: equalities that a
// conjunction asserts are substituted by the expression inliner before the
// quantifiers are eliminated, so that a quantified variable with a
// definition disappears instead of reaching a core engine.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/SexpInliner.h"
#include "extension/core/qe/structural/QeStructural.h"
#include "kit/Owned.h"

namespace {

ExprMgr_ptr inline_em_of(StructuralContext_ptr ctx) {
  return MarvoEnv_get_expr_mgr(StructuralContext_get_environment(ctx));
}

// Every name that occurs in a quantifier inside e. The inliner walks into
// quantifiers as into any other node: a definition it learnt of a name a
// quantifier binds would rewrite the quantifier's list and the body where
// the name is another variable, and one of a name free there could bring
// in a name the quantifier captures. These names are never learnt, so
// nothing inside a quantifier changes.
void quantified_names(node_ptr e, bool inside, std::unordered_set<node_ptr>* out) {
  if (e == Nil) return;
  if (node_is_terminal(e)) {
    const int kind = node_get_type(e);
    const bool name = kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT || kind == NEXT || kind == ATTIME;
    if (inside && name) out->insert(e);
    return;
  }
  inside = inside || node_get_type(e) == EXIST;
  quantified_names(car(e), inside, out);
  quantified_names(cdr(e), inside, out);
}

// One inlining of e with an inliner of its own, whose blacklist holds the
// names of e's quantifiers.
class Inlining {
 public:
  Inlining(StructuralContext_ptr ctx, node_ptr e) {
    const int limit = StructuralContext_get_opts(ctx).inlining_value;
    teld::Owned<SexpInliner_destroy> inliner(
        SexpInliner_create(StructuralContext_get_symb_table(ctx), static_cast<uint64_t>(limit > 0 ? limit : 0)));
    std::unordered_set<node_ptr> names;
    quantified_names(e, false, &names);
    for (node_ptr name : names) SexpInliner_blacklist_name(inliner.get(), name);
    res_.reset(SexpInliner_inline(inliner.get(), e, nullptr));
  }
  InlineRes_ptr get() const { return res_.get(); }

 private:
  teld::Owned<InlineRes_destroy> res_;
};

// The definitions of one quantifier's body that the inlining used, each by
// the variable it defines, and the choice of those to keep beside the
// inlined body.
class Definitions {
 public:
  Definitions(StructuralContext_ptr ctx, Set_t equivalences) : ctx_(ctx) {
    SymbTable_ptr st = StructuralContext_get_symb_table(ctx);
    Set_Iterator_t it;
    SET_FOREACH(equivalences, it) {
      node_ptr eq = static_cast<node_ptr>(Set_GetMember(equivalences, it));
      node_ptr v = car(eq);
      auto found = defs_.find(v);
      if (found == defs_.end()) {
        order_.push_back(v);
        found = defs_.emplace(v, Def{}).first;
      }
      found->second.simplified.push_back(ExprMgr_simplify(inline_em_of(ctx), st, eq));
      found->second.value = cdr(eq);
    }
  }

  // The conjunction of the definitions kept: those of the variables that
  // q does not bind, then, as long as any is added, those of the
  // variables it reads. A definition of a bound variable is left out only
  // when leaving it out is sound: ∃v.(v = r ∧ φ) is φ when v occurs
  // nowhere else, has that one definition, can hold every value of r, and
  // r reads no other left-out variable that reads v in its turn.
  node_ptr kept(Set_t q, node_ptr inlined, node_ptr invariants) {
    for (node_ptr v : order_) {
      if (!Set_IsMember(q, v)) stack_.push_back(v);
    }
    close();
    while (true) {
      std::vector<node_ptr> out;
      for (node_ptr v : order_) {
        if (done_.count(v) == 0) out.push_back(v);
      }
      if (out.empty()) break;
      Set_t read = reads(ExprMgr_and(inline_em_of(ctx_), inlined, ExprMgr_and(inline_em_of(ctx_), invariants, conj_)));
      for (node_ptr v : out) {
        const Def& d = defs_.at(v);
        if (d.simplified.size() > 1 || Set_IsMember(read, v) || !Structural_same_domain(ctx_, v, d.value)) {
          stack_.push_back(v);
        }
      }
      Set_ReleaseSet(read);
      if (stack_.empty()) cycles(out);
      if (stack_.empty()) break;
      close();
    }
    return conj_;
  }

 private:
  struct Def {
    std::vector<node_ptr> simplified;  // the definitions of the variable, simplified
    node_ptr value = Nil;              // the right side of one of them
  };

  // The variables e reads, times kept (next(x) is a name of its own).
  Set_t reads(node_ptr e) {
    return Formula_GetDependenciesByType(StructuralContext_get_symb_table(ctx_), e, Nil, DEPENDENCY_FILTER_ALL_VARS,
                                         true);
  }

  // Keeps the definitions of the variables on the stack and of those they
  // read, transitively.
  void close() {
    while (!stack_.empty()) {
      node_ptr v = stack_.back();
      stack_.pop_back();
      auto found = defs_.find(v);
      if (found == defs_.end() || !done_.insert(v).second) continue;
      for (node_ptr d : found->second.simplified) {
        conj_ = ExprMgr_and(inline_em_of(ctx_), conj_, d);
        Set_t read = reads(d);
        Set_Iterator_t it;
        SET_FOREACH(read, it) {
          node_ptr w = static_cast<node_ptr>(Set_GetMember(read, it));
          if (done_.count(w) == 0) stack_.push_back(w);
        }
        Set_ReleaseSet(read);
      }
    }
  }

  // Left-out definitions that read each other in a circle constrain their
  // variables: they go on the stack (with those that read them).
  void cycles(const std::vector<node_ptr>& out) {
    std::unordered_set<node_ptr> left(out.begin(), out.end());
    std::unordered_map<node_ptr, std::vector<node_ptr>> readers;
    std::unordered_map<node_ptr, int> pending;
    for (node_ptr v : out) {
      pending[v] = 0;
      Set_t read = reads(defs_.at(v).value);
      Set_Iterator_t it;
      SET_FOREACH(read, it) {
        node_ptr w = static_cast<node_ptr>(Set_GetMember(read, it));
        if (w == v || left.count(w) != 0) {
          ++pending[v];
          readers[w].push_back(v);
        }
      }
      Set_ReleaseSet(read);
    }
    // Peel the definitions whose reads are all settled; what stays is on a
    // circle or reads one.
    std::vector<node_ptr> ready;
    for (node_ptr v : out) {
      if (pending[v] == 0) ready.push_back(v);
    }
    while (!ready.empty()) {
      node_ptr w = ready.back();
      ready.pop_back();
      left.erase(w);
      for (node_ptr v : readers[w]) {
        if (--pending[v] == 0) ready.push_back(v);
      }
    }
    for (node_ptr v : out) {
      if (left.count(v) != 0) stack_.push_back(v);
    }
  }

  StructuralContext_ptr ctx_;                         // the run: its symbol table and variables
  std::unordered_map<node_ptr, Def> defs_;            // each defined variable's definitions
  std::vector<node_ptr> order_;                       // the defined variables, in the order of their first definition
  std::vector<node_ptr> stack_;                       // variables whose definitions are to be kept
  std::unordered_set<node_ptr> done_;                 // variables whose definitions are kept already
  node_ptr conj_ = ExprMgr_true(inline_em_of(ctx_));  // the conjunction of the definitions kept
};

}  // namespace

node_ptr structural_ll_inline_recur(StructuralContext_ptr ctx, node_ptr e) {
  if (e == Nil) return Nil;
  ExprMgr_ptr em = inline_em_of(ctx);
  switch (node_get_type(e)) {
    case AND: {
      Inlining inlining(ctx, e);
      return InlineRes_get_result(inlining.get());
    }
    case OR:
      return ExprMgr_or(em, structural_ll_inline_recur(ctx, car(e)), structural_ll_inline_recur(ctx, cdr(e)));
    case EXIST:
      break;
    default:
      return e;
  }
  Inlining inlining(ctx, cdr(e));
  node_ptr inlined = InlineRes_get_inlined_expr(inlining.get());
  node_ptr invariants = InlineRes_get_invariant_expr(inlining.get());
  Definitions defs(ctx, InlineRes_get_equivalences(inlining.get()));
  node_ptr kept = defs.kept(StructuralContext_occurring(ctx, car(e)), inlined, invariants);
  node_ptr body = ExprMgr_and(em, inlined, ExprMgr_and(em, invariants, kept));
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(StructuralContext_get_environment(ctx)), EXIST, car(e), body);
}
