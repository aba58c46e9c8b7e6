// Contract tightening: the refinement's formulas guarded at their weakening
// or strengthening points by fresh parameters, the region of parameter
// values under which every refinement step still holds, and one tightened
// version of the contracts per minimal set of parameters kept; and the
// command scripts that run the tightening and re-check its results.
#include "tool/core/checks/TeldTightenContractRefinem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"
#include "sat/Solver.h"
#include "tool/core/checks/TeldTightenParams.h"
#include "tool/core/checks/TeldPartialOps.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/translate/TeldRefinement.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldOutputs.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

// One refining member of the tightened refinement, in the parent's context.
struct LocalContract {
  node_ptr member;            // inst.D as the refinement names it
  node_ptr instance;          // inst
  node_ptr name;              // D
  TeldComponent_ptr type;     // the type of inst
  node_ptr tightened;         // the guarded guarantee (top-down) or assumption (bottom-up)
  TeldContract_ptr contract;  // (inst.D, A, A -> G) with the guarded part in it; owned
};

using LocalContracts = std::vector<LocalContract>;

struct LocalsHeld {
  LocalContracts list;
  ~LocalsHeld() {
    for (LocalContract& l : list) TeldContract_destroy(l.contract);
  }
};

node_ptr tc_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

node_ptr tc_or_true(MarvoEnv_ptr env, node_ptr e) { return e != Nil ? e : ExprMgr_true(MarvoEnv_get_expr_mgr(env)); }

Logger_ptr tc_logger(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, TELD_LOGGER_KEY)) return TeldEnv_get_logger(env);
  return MarvoEnv_get_logger(env);
}
bool tc_verbose(MarvoEnv_ptr env, int level) { return get_verbose_level(MarvoEnv_get_opts_handler(env)) >= level; }

// The guards of one subcontract: one set per type and contract, whatever
// the number of instances. The instances share the parameters, so that
// every solution gives the type a single tightened contract, the one the
// written specification holds.
struct GuardedSub {
  TeldComponent_ptr type;
  node_ptr name;
  teld::Owned<Olist_destroy> params;  // the parameters of its guards, in the order they were made
};

// The local contract of one member, its guarantee weakened (top-down) or
// its assumption strengthened (bottom-up) when params is given. In an
// asynchronous comp both are first read at the steps where the member's
// instance moves. own, when given, stands for the subcontract's guarantee
// (top-down) or assumption (bottom-up), as a solution tightened it.
LocalContract tc_local_contract(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr member, int approach,
                                SymbTable_ptr st, Olist_ptr params, std::vector<std::unique_ptr<GuardedSub>>* subs,
                                node_ptr own = Nil) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  node_ptr path;
  node_ptr name;
  TeldSpec_split_refinement_member(spec, member, &path, &name);
  TeldComponent_ptr sub = nullptr;
  TeldContract_ptr sc = TeldSpec_get_refinement_member(spec, comp, member, &sub);
  if (sub == nullptr) ErrorMgr_rpterr_node(errors, path, "Error: sub component not defined: ");
  if (sc == nullptr) ErrorMgr_rpterr_node(errors, member, "Error: sub contract not defined: ");
  SymbTable_ptr comp_st = TeldComponent_get_symb_table(comp);
  const bool top_down = approach == TELD_TIGHTEN_TOP_DOWN;
  node_ptr assumption = TeldContract_get_assumption(sc);
  node_ptr guarantee = TeldContract_get_guarantee(sc);
  if (own != Nil) (top_down ? guarantee : assumption) = own;
  if (TeldComponent_is_async(comp)) {
    MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
    Logger_ptr logger = tc_logger(env);
    assumption = TeldAsync_rewrite_with_stuttering(sub, assumption);
    guarantee = TeldAsync_rewrite_with_stuttering(sub, guarantee);
    if (tc_verbose(env, 3)) {
      Logger_log(logger, "%s: ", "weaken_strengthen_contracts");
      Logger_nlog(logger, printer, "Stuttered A->G:\n%N\n",
                  ExprMgr_implies(MarvoEnv_get_expr_mgr(env), assumption, guarantee));
      Logger_log(logger, "%s: ", "weaken_strengthen_contracts");
      Logger_nlog(logger, printer, "Stuttered A:\n%N\n", assumption);
    }
  }
  assumption = TeldComponent_prefix_comp_vars(assumption, comp, path, comp_st);
  guarantee = TeldComponent_prefix_comp_vars(guarantee, comp, path, comp_st);
  node_ptr tightened = Nil;
  if (params != nullptr) {
    node_ptr& part = top_down ? guarantee : assumption;
    GuardedSub* twin = nullptr;
    for (const auto& g : *subs) {
      if (g->type == sub && g->name == name) twin = g.get();
    }
    if (twin != nullptr) {
      part = top_down ? fweaken_again(env, st, part, params, twin->params.get())
                      : fstrengthen_again(env, st, part, params, twin->params.get());
    } else {
      const int before = Olist_get_size(params);
      part = top_down ? fweaken(env, st, part, params) : fstrengthen(env, st, part, params);
      auto made = std::make_unique<GuardedSub>(GuardedSub{sub, name, teld::Owned<Olist_destroy>(Olist_create())});
      int i = 0;
      for (node_ptr p : Olist_range<node_ptr>(params)) {
        if (i++ >= before) Olist_append(made->params.get(), p);
      }
      subs->push_back(std::move(made));
    }
    tightened = part;
  }
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  TeldContract_ptr local = TeldContract_create(env);
  TeldContract_set_id(local, member);
  TeldContract_set_assumption(local, assumption);
  TeldContract_set_guarantee(local, ExprMgr_implies(exprs, assumption, guarantee));
  return LocalContract{member, path, name, sub, tightened, local};
}

Olist_ptr tc_contract_list(const LocalContracts& locals) {
  Olist_ptr list = Olist_create();
  for (const LocalContract& l : locals) Olist_append(list, l.contract);
  return list;
}

// The implementation obligation of parent over locals and one
// environment obligation per local contract that is not constant.
void tc_add_obligations(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr parent,
                        const LocalContracts& locals, std::vector<node_ptr>* obligations) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(TeldSpec_get_environment(spec));
  teld::Owned<Olist_destroy> list(tc_contract_list(locals));
  obligations->push_back(TeldRefinement_build_PO_implementation(spec, comp, parent, Nil, list.get()));
  for (const LocalContract& l : locals) {
    node_ptr po = TeldRefinement_build_PO_environment(spec, comp, parent, l.contract, Nil, list.get());
    if (ExprMgr_is_true(exprs, po) || ExprMgr_is_false(exprs, po)) continue;
    obligations->push_back(po);
  }
}

bool tc_same_member(MarvoEnv_ptr env, node_ptr a, node_ptr b) {
  return tc_normal(env, TeldNode_remove_nil_context_from_expr(env, a)) ==
         tc_normal(env, TeldNode_remove_nil_context_from_expr(env, b));
}

bool tc_set_has_member(MarvoEnv_ptr env, Set_t set, node_ptr member) {
  Set_Iterator_t it;
  SET_FOREACH(set, it) {
    if (tc_same_member(env, static_cast<node_ptr>(Set_GetMember(set, it)), member)) return true;
  }
  return false;
}

// With -s: the obligations of every other contract of comp that shares a
// refining member with contract, each over its own local contracts, where
// a member the tightened refinement has too reuses that guarded contract.
// Members are compared whole (instance and contract), never by the
// contract name alone: two instances of one type are different members.
void tc_add_shared_obligations(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract,
                               const LocalContracts& locals, std::vector<node_ptr>* obligations,
                               std::vector<TeldContract_ptr>* shared) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  Olist_ptr contracts = TeldComponent_get_contract_list(comp);
  if (Olist_get_size(contracts) <= 1) return;
  Set_t mine = TeldComponent_get_contract_refinement(comp, contract);
  for (TeldContract_ptr other : Olist_range<TeldContract_ptr>(contracts)) {
    if (other == contract || !TeldComponent_is_contract_refined(comp, other)) continue;
    Set_t theirs = TeldComponent_get_contract_refinement(comp, other);
    bool shares = false;
    Set_Iterator_t it;
    SET_FOREACH(theirs, it) {
      if (tc_set_has_member(env, mine, static_cast<node_ptr>(Set_GetMember(theirs, it)))) shares = true;
    }
    if (!shares) continue;
    shared->push_back(other);
    LocalsHeld own;
    LocalContracts mixed;
    SET_FOREACH(theirs, it) {
      node_ptr m = static_cast<node_ptr>(Set_GetMember(theirs, it));
      const LocalContract* reused = nullptr;
      for (const LocalContract& l : locals) {
        if (tc_same_member(env, l.member, m)) reused = &l;
      }
      if (reused != nullptr) {
        mixed.push_back(*reused);
      } else {
        own.list.push_back(tc_local_contract(spec, comp, m, TELD_TIGHTEN_TOP_DOWN, nullptr, nullptr, nullptr));
        mixed.push_back(own.list.back());
      }
    }
    tc_add_obligations(spec, comp, other, mixed, obligations);
  }
}

// Replaces the forms the parameters took in a rewrite by the parameters.
node_ptr tc_restore_params(NodeMgr_ptr nodes, node_ptr f, const std::vector<std::pair<node_ptr, node_ptr>>& map) {
  if (f == Nil || map.empty()) return f;
  for (const auto& [moved, param] : map) {
    if (f == moved) return param;
  }
  if (node_is_leaf(f) || Node_is_symbol(f)) return f;
  return NodeMgr_find_node(nodes, node_get_type(f), tc_restore_params(nodes, car(f), map),
                           tc_restore_params(nodes, cdr(f), map));
}

// The parameters a minimal set makes true: the positive literals of its
// conjunction (a negated one stays false).
void tc_positive_literals(MarvoEnv_ptr env, node_ptr f, Olist_ptr out) {
  if (f == Nil) return;
  if (Node_is_symbol(f)) {
    Olist_append(out, f);
    return;
  }
  if (node_get_type(f) == AND) {
    tc_positive_literals(env, car(f), out);
    tc_positive_literals(env, cdr(f), out);
  }
}

bool tc_same_names(MarvoEnv_ptr env, Olist_ptr a, Olist_ptr b) {
  if (Olist_get_size(a) != Olist_get_size(b)) return false;
  for (node_ptr p : Olist_range<node_ptr>(a)) {
    bool found = false;
    for (node_ptr q : Olist_range<node_ptr>(b)) found = found || sym_names_are_equal(env, p, q);
    if (!found) return false;
  }
  return true;
}

bool tc_in(MarvoEnv_ptr env, Olist_ptr list, node_ptr n) {
  for (node_ptr p : Olist_range<node_ptr>(list)) {
    if (sym_names_are_equal(env, p, n)) return true;
  }
  return false;
}

// A guarded formula under one valuation of its parameters (the kept ones
// true, every other false), with the constants folded away: exactly the
// formula the region vouches for at that valuation. The removal of guards
// by their shapes reads a dropped piece as neutral for its parent, which
// under a negation or a disjunction is not what the guard means; the
// tightened contracts are the ones the region was computed for.
struct Valuation {
  MarvoEnv_ptr env;
  ExprMgr_ptr exprs;
  NodeMgr_ptr nodes;
  Olist_ptr kept;
  Olist_ptr all;

  // What run gave each node met so far: the guarded formulas share their
  // pieces (a strengthened disjunction holds each operand twice), so that
  // a walk without it is exponential in their depth.
  std::unordered_map<node_ptr, node_ptr> done;

  bool is_true(node_ptr f) const { return ExprMgr_is_true(exprs, f); }
  bool is_false(node_ptr f) const { return ExprMgr_is_false(exprs, f); }
  bool constant(node_ptr f) const { return is_true(f) || is_false(f); }

  node_ptr run(node_ptr f) {
    if (f == Nil) return Nil;
    auto found = done.find(f);
    if (found != done.end()) return found->second;
    node_ptr r = fold(f);
    done.emplace(f, r);
    return r;
  }

  node_ptr fold(node_ptr f) {
    if (Node_is_symbol(f) && tc_in(env, all, f)) {
      return tc_in(env, kept, f) ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
    }
    if (node_is_leaf(f) || Node_is_symbol(f)) return f;
    const int kind = node_get_type(f);
    node_ptr a = run(car(f));
    node_ptr b = run(cdr(f));
    switch (kind) {
      case AND:
        return ExprMgr_and(exprs, a, b);
      case OR:
        return ExprMgr_or(exprs, a, b);
      case NOT:
        return ExprMgr_not(exprs, a);
      case IMPLIES:
        return ExprMgr_implies(exprs, a, b);
      case IFF:
        return ExprMgr_iff(exprs, a, b);
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_NEXT:
        // Of a constant, the same at every step; a bounded G or F keeps its
        // interval.
        return constant(a) ? a : NodeMgr_find_node(nodes, kind, a, cdr(f));
      case UNTIL:
        if (constant(b)) return b;
        if (is_false(a)) return b;
        if (is_true(a)) return NodeMgr_find_node(nodes, OP_FUTURE, b, Nil);
        return NodeMgr_find_node(nodes, kind, a, b);
      case RELEASES:
        if (constant(b)) return b;
        if (is_true(a)) return b;
        if (is_false(a)) return NodeMgr_find_node(nodes, OP_GLOBAL, b, Nil);
        return NodeMgr_find_node(nodes, kind, a, b);
      default:
        return NodeMgr_find_node(nodes, kind, a, b);
    }
  }
};

node_ptr tc_kept(MarvoEnv_ptr env, node_ptr guarded, Olist_ptr kept, Olist_ptr params) {
  Valuation v{env, MarvoEnv_get_expr_mgr(env), MarvoEnv_get_node_mgr(env), kept, params, {}};
  return v.run(guarded);
}

}  // namespace

namespace {

// The specification of one solution, staged under "<spec_base>N.qct"; a
// refused name fails the command.
void tc_write_spec(TeldSpec_ptr spec, const TeldTightenOutput& output, int solution) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const std::string path = std::string(output.spec_base) + std::to_string(solution) + ".qct";
  teld::OutputOpen why;
  std::FILE* file = TeldOutputs_open_in(env, *output.batch, path.c_str(), teld::OutputMode::kReplace, &why);
  if (file == nullptr) Teld_warning_or_error_message(env, false, "%s", TeldOutputs_refusal(path.c_str(), why).c_str());
  TeldSpec_print(spec, file);
}

// One tightening under way: the request, the refinement problem's table,
// the guarded local contracts and parent, and the table the parameters
// are declared in. Its members are released in the reverse order of
// their declaration, the order the steps made them in.
struct Tightening {
  TeldSpec_ptr spec;
  TeldContract_ptr contract;    // C, the refined contract
  TeldComponent_ptr component;  // K, where C is refined
  int approach;
  bool same_level;  // -s: the contracts sharing C's members are steps of the region too
  TightenContractRefinemDumper_ptr dumper;
  const TeldTightenOutput* output;  // where each solution's specification goes, when given
  MarvoEnv_ptr env;
  StreamMgr_ptr streams;
  MasterPrinter_ptr printer;
  ExprMgr_ptr exprs;
  bool top_down;
  const char* label;  // "Top-down" or "Bottom-up"

  Tightening(TeldSpec_ptr s, TeldContract_ptr c, TeldComponent_ptr k, int a, bool same,
             TightenContractRefinemDumper_ptr d, const TeldTightenOutput* out)
      : spec(s),
        contract(c),
        component(k),
        approach(a),
        same_level(same),
        dumper(d),
        output(out),
        env(TeldSpec_get_environment(s)),
        streams(MarvoEnv_get_stream_mgr(env)),
        printer(MarvoEnv_get_wff_printer(env)),
        exprs(MarvoEnv_get_expr_mgr(env)),
        top_down(a == TELD_TIGHTEN_TOP_DOWN),
        label(top_down ? "Top-down" : "Bottom-up") {}

  // The refinement problem's table: its names are the ones the obligations
  // are flattened over, and the parameters are fresh in it.
  struct Problem {
    FlatHierarchy_ptr fh = nullptr;
    SymbTable_ptr st = nullptr;
    ~Problem() {
      if (fh != nullptr) FlatHierarchy_destroy(fh);
      if (st != nullptr) TeldSymbTable_destroy(st);
    }
  } problem;

  teld::Owned<Olist_destroy> params;  // every guard's parameter, in the order they were made
  // Whether a region search of this tightening was shown up to the bound
  // only; the searches set it as they run, on a tightening otherwise read.
  mutable bool bounded = false;
  LocalsHeld locals;  // one per member of C's refinement, in set order
  std::vector<std::unique_ptr<GuardedSub>> guarded_subs;
  teld::Owned<TeldContract_destroy> tightened;  // C', C with its guarded part
  node_ptr parent_guarded = Nil;                // C''s guarded assumption (top-down) or guarantee (bottom-up)
  bool async = false;                           // K is asynchronous
  teld::Owned<SymbTable_destroy> table;         // the problem's table with the parameters declared
  node_ptr context = Nil;                       // K's context, the obligations are flattened in
};

// The tightened contracts of one solution: one per subcontract type, its
// instances sharing their guards.
struct Own {
  const LocalContract* local;
  node_ptr formula;
};

// Opens the refinement problem whose table the parameters are fresh in.
void tc_open_problem(Tightening& t) {
  StreamMgr_reset_indent_size(t.streams);
  t.problem.fh = Teld2Hrc_flatten_problem(t.spec, t.component, Teld2Hrc_build_refinement_problem_hrc);
  t.problem.st = FlatHierarchy_get_symb_table(t.problem.fh);
}

// The local contract of every member of the refinement, guarded.
void tc_guard_locals(Tightening& t) {
  t.params.reset(Olist_create());
  Set_t members = TeldComponent_get_contract_refinement(t.component, t.contract);
  Set_Iterator_t it;
  SET_FOREACH(members, it) {
    t.locals.list.push_back(tc_local_contract(t.spec, t.component, static_cast<node_ptr>(Set_GetMember(members, it)),
                                              t.approach, t.problem.st, t.params.get(), &t.guarded_subs));
  }
}

// C', a copy of the contract with its assumption weakened (top-down) or its
// guarantee strengthened (bottom-up).
void tc_guard_parent(Tightening& t) {
  t.tightened.reset(TeldContract_copy(t.contract));
  if (t.top_down) {
    t.parent_guarded = fweaken(t.env, t.problem.st, TeldContract_get_assumption(t.contract), t.params.get());
    TeldContract_set_assumption(t.tightened.get(), t.parent_guarded);
  } else {
    t.parent_guarded = fstrengthen(t.env, t.problem.st, TeldContract_get_guarantee(t.contract), t.params.get());
    TeldContract_set_guarantee(t.tightened.get(), t.parent_guarded);
  }
}

// Nothing to tighten: the specification stays as it is, and the scripts
// check it so.
void tc_nothing_to_tighten(const Tightening& t, bool fails) {
  if (fails) {
    // With -s the refinements of the contracts sharing the members are
    // steps of the region too.
    StreamMgr_nprint_output(t.streams, t.printer,
                            t.same_level ? "\nThe contract refinement of '%N' defined in '%N', or of a contract "
                                           "sharing its subcontracts (-s), does not hold, so there is nothing to "
                                           "tighten (teld_check_refinement shows why)\n"
                                         : "\nThe contract refinement of '%N' defined in '%N' does not hold, so "
                                           "there is nothing to tighten (teld_check_refinement shows why)\n",
                            TeldContract_get_id(t.contract), TeldComponent_get_name(t.component));
  } else {
    StreamMgr_nprint_output(t.streams, t.printer,
                            "\nThere is nothing to tighten for the contract refinement of '%N' defined in '%N'\n",
                            TeldContract_get_id(t.contract), TeldComponent_get_name(t.component));
  }
  if (t.output != nullptr && t.output->spec_base != nullptr) tc_write_spec(t.spec, *t.output, 1);
}

void tc_print_heading(const Tightening& t) {
  StreamMgr_nprint_output(t.streams, t.printer,
                          "\n%s tightening contract refinement of '%N' defined in component '%N'\n\n", t.label,
                          TeldContract_get_id(t.contract), TeldComponent_get_name(t.component));
}

// The obligations of parent's refinement by list (with -s, also those of
// the contracts sharing its members).
std::vector<node_ptr> tc_obligations(const Tightening& t, TeldContract_ptr parent, const LocalContracts& list) {
  std::vector<node_ptr> obligations;
  std::vector<TeldContract_ptr> shared;
  tc_add_obligations(t.spec, t.component, parent, list, &obligations);
  if (t.same_level) tc_add_shared_obligations(t.spec, t.component, t.contract, list, &obligations, &shared);
  return obligations;
}

// The goal with its shared pieces named. The guards hold some pieces more
// than once (a strengthened disjunction or until keeps its operands in two
// places, an equivalence is unfolded into two implications), so that a
// chain of them is a graph whose unfolding is exponential in its depth;
// flattening and every engine below walk the unfolding. Each piece that
// is met more than once and is no atom gets a fresh boolean name x, and
// the goal becomes (G (x <-> piece) & ...) -> goal with the names in place:
// valid exactly when the goal is, since x is free on every path and the
// piece is read at steps from the first one on only. Goals whose
// unfolding is small stay as they are.
struct SharedPieces {
  ExprMgr_ptr exprs;
  NodeMgr_ptr nodes;
  SymbTable_ptr table;                               // where the names are declared
  SymbLayer_ptr layer;                               // the parameters' layer, the names join it
  std::unordered_map<node_ptr, double> unfolded;     // the size of each connective's unfolding
  std::unordered_map<node_ptr, int> uses;            // the connectives each piece is an operand of
  std::unordered_map<node_ptr, node_ptr> rewritten;  // each connective with its shared pieces named
  std::vector<node_ptr> definitions;                 // G (x <-> piece), one per name
  std::vector<node_ptr> names;                       // the names made, in order

  // The kinds walked through: the boolean connectives and the temporal
  // operators whose operands are formulas read at some step. Everything
  // else (an atom, a comparison, a context) is one opaque piece.
  static bool connective(node_ptr f) {
    if (f == Nil) return false;
    switch (node_get_type(f)) {
      case AND:
      case OR:
      case NOT:
      case IMPLIES:
      case IFF:
      case XOR:
      case XNOR:
      case UNTIL:
      case RELEASES:
      case SINCE:
      case TRIGGERED:
      case OP_NEXT:
      case OP_PREC:
      case OP_NOTPRECNOT:
        return true;
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_HISTORICAL:
      case OP_ONCE:
        // A bounded one keeps its interval in the right child.
        return true;
      default:
        return false;
    }
  }
  static bool binary(node_ptr f) {
    switch (node_get_type(f)) {
      case AND:
      case OR:
      case IMPLIES:
      case IFF:
      case XOR:
      case XNOR:
      case UNTIL:
      case RELEASES:
      case SINCE:
      case TRIGGERED:
        return true;
      default:
        return false;
    }
  }

  // The size of f's unfolding, counting each opaque piece as one; capped
  // far above any size that matters so that it cannot overflow.
  double size(node_ptr f) {
    if (!connective(f)) return 1;
    auto found = unfolded.find(f);
    if (found != unfolded.end()) return found->second;
    double n = 1 + size(car(f)) + (binary(f) ? size(cdr(f)) : 0);
    n = std::min(n, 1e18);
    unfolded.emplace(f, n);
    return n;
  }

  void count(node_ptr f) {
    if (!connective(f)) return;
    if (uses[f]++ > 0) return;
    count(car(f));
    if (binary(f)) count(cdr(f));
  }

  node_ptr rewrite(node_ptr f) {
    if (!connective(f)) return f;
    auto found = rewritten.find(f);
    if (found != rewritten.end()) return found->second;
    node_ptr a = rewrite(car(f));
    node_ptr b = binary(f) ? rewrite(cdr(f)) : cdr(f);
    node_ptr r = NodeMgr_find_node(nodes, node_get_type(f), a, b);
    // A piece of a few nodes costs less copied than named.
    if (uses[f] > 1 && size(f) > 3) {
      node_ptr x = SymbTable_get_fresh_symbol_name(table, "__tighten_shared_");
      SymbLayer_declare_state_var(layer, x, SymbTablePkg_boolean_type(SymbTable_get_environment(table)));
      names.push_back(x);
      definitions.push_back(NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, IFF, x, r), Nil));
      r = x;
    }
    rewritten.emplace(f, r);
    return r;
  }
};

// Unfoldings up to this many nodes are flattened as they are.
constexpr double kTcSmallUnfolding = 2000;

node_ptr tc_name_shared_pieces(const Tightening& t, node_ptr goal, std::vector<node_ptr>* names) {
  SharedPieces s{t.exprs,
                 MarvoEnv_get_node_mgr(t.env),
                 t.table.get(),
                 SymbTable_get_layer(t.table.get(), "_tighten_param_layer_"),
                 {},
                 {},
                 {},
                 {},
                 {}};
  if (s.layer == nullptr || s.size(goal) <= kTcSmallUnfolding) return goal;
  s.count(goal);
  if (s.size(goal) <= 4.0 * static_cast<double>(s.uses.size())) return goal;
  node_ptr body = s.rewrite(goal);
  node_ptr defined = ExprMgr_true(t.exprs);
  for (node_ptr d : s.definitions) defined = ExprMgr_and(t.exprs, defined, d);
  *names = s.names;
  return ExprMgr_implies(t.exprs, defined, body);
}

// Every step holds when each obligation is unsatisfiable: the goal is the
// conjunction of their negations, flattened. Validity of a conjunction is
// that of each conjunct, so the obligations may share their variables;
// the parameters are what ties them together. In an asynchronous
// component the steps hold on the paths of the problem's model, where
// every sub-component moves infinitely often, as the refinement check
// reads them.
node_ptr tc_goal(const Tightening& t, const std::vector<node_ptr>& obligations) {
  node_ptr goal = ExprMgr_true(t.exprs);
  for (node_ptr po : obligations) {
    if (t.async) po = TeldAsync_add_gf_not_stutter(t.component, po);
    goal = ExprMgr_and(t.exprs, goal, ExprMgr_not(t.exprs, po));
  }
  // The model of an asynchronous component is built over its own
  // variables: the names of shared pieces are not among them.
  std::vector<node_ptr> names;
  if (!t.async) goal = tc_name_shared_pieces(t, goal, &names);
  node_ptr flat = Compile_FlattenSexp(t.table.get(), goal, t.context);
  {
    // The parameters and the names of shared pieces are no names of the
    // component: their flattened forms go back to the names declared.
    std::vector<std::pair<node_ptr, node_ptr>> map;
    for (node_ptr p : Olist_range<node_ptr>(t.params.get())) {
      node_ptr f = Compile_FlattenSexp(t.table.get(), p, t.context);
      if (f != p) map.emplace_back(f, p);
    }
    for (node_ptr p : names) {
      node_ptr f = Compile_FlattenSexp(t.table.get(), p, t.context);
      if (f != p) map.emplace_back(f, p);
    }
    flat = tc_restore_params(MarvoEnv_get_node_mgr(t.env), flat, map);
  }
  return flat;
}

// Declares the parameters in the problem's table, which the goals are
// flattened and the regions computed over.
void tc_declare_params(Tightening& t) {
  t.async = TeldComponent_is_async(t.component);
  t.table.reset(TeldParamUtil_declare_params(t.env, t.problem.st, t.params.get()));
  t.context = Teld2Hrc_component_context(t.spec, t.component);
}

// Whether f holds by its boolean connectives alone: every other piece (a
// temporal operator, a comparison, an atom) is read as a variable of its
// own, one per node, so that f valid under every value of those pieces is
// valid. A subcontract that repeats its parent's formula makes the
// obligations of this shape, which the searches below find hard to prove
// (they read the formula and its negation as two).
struct Skeleton {
  ExprMgr_ptr exprs;
  NodeMgr_ptr nodes;
  Tinsat::Solver solver;

  explicit Skeleton(MarvoEnv_ptr env) : exprs(MarvoEnv_get_expr_mgr(env)), nodes(MarvoEnv_get_node_mgr(env)) {}
  std::unordered_map<node_ptr, Tinsat::Lit> lits;  // the literal of each piece met, connective or not

  Tinsat::Lit fresh() { return Tinsat::mkLit(solver.newVar()); }

  // A literal equal to f, with the clauses that make it so.
  Tinsat::Lit lit(node_ptr f) {
    auto found = lits.find(f);
    if (found != lits.end()) return found->second;
    Tinsat::Lit r = encode(f);
    lits.emplace(f, r);
    return r;
  }

  Tinsat::Lit encode(node_ptr f) {
    if (f == Nil) return fresh();
    const int kind = node_get_type(f);
    if (kind == TRUE || kind == FALSE) {
      Tinsat::Lit t = fresh();
      solver.addClause(kind == TRUE ? t : ~t);
      return t;
    }
    if (kind == NOT) return ~lit(car(f));
    // G a is read as the !F !a it means (H a as !O !a), so that a formula
    // guarded as the latter meets its plain form as one piece.
    if ((kind == OP_GLOBAL || kind == OP_HISTORICAL) && cdr(f) == Nil) {
      const int dual = kind == OP_GLOBAL ? OP_FUTURE : OP_ONCE;
      return ~lit(NodeMgr_find_node(nodes, dual, ExprMgr_not(exprs, car(f)), Nil));
    }
    if (kind != AND && kind != OR && kind != IMPLIES && kind != IFF && kind != XOR && kind != XNOR) return fresh();
    Tinsat::Lit a = lit(car(f));
    Tinsat::Lit b = lit(cdr(f));
    if (kind == IMPLIES) a = ~a;
    Tinsat::Lit r = fresh();
    if (kind == AND) {
      solver.addClause(~r, a);
      solver.addClause(~r, b);
      solver.addClause(r, ~a, ~b);
    } else if (kind == OR || kind == IMPLIES) {
      solver.addClause(r, ~a);
      solver.addClause(r, ~b);
      solver.addClause(~r, a, b);
    } else {
      // r is a <-> b, and its negation a xor b.
      if (kind == XOR) r = ~r;
      solver.addClause(r, a, b);
      solver.addClause(r, ~a, ~b);
      solver.addClause(~r, a, ~b);
      solver.addClause(~r, ~a, b);
    }
    return r;
  }

  bool valid(node_ptr f) {
    solver.addClause(~lit(f));
    return !solver.solve();
  }
};

// Whether f holds by its connectives alone (above). The solver's lack of
// memory is the command's, which then ends as for any other.
bool tc_valid_by_connectives(MarvoEnv_ptr env, node_ptr f) {
  try {
    Skeleton skeleton(env);
    return skeleton.valid(f);
  } catch (const Tinsat::OutOfMemoryException&) {
    throw std::bad_alloc();
  }
}

// The goal read on runs that stay in one state, when that reading is exact.
// The machine the region is searched on has no constraints: every state
// can start a run and follow any other. Let V be the negation of the goal
// in negation normal form, built from state formulas (no temporal
// operator, no next, every name a variable), G and F of state formulas,
// conjunctions and disjunctions, and say that a state t of a run that
// satisfies V witnesses it when the run that stays in t for ever does too.
// A state formula over frozen variables and a G of a state formula are
// witnessed by every state of a run they hold on, any other state formula
// by the first, F a by the states where a holds; a disjunction by its
// holding side's witnesses, and a conjunction by the common ones, which
// exist when one side is witnessed everywhere. When V is built so, it is
// satisfiable exactly when its reading on one state (G a and F a are a
// there) is: the goal holds on every run exactly when the negation of that
// reading holds in every state, a question without steps.
struct OneState {
  SymbTable_ptr table;
  ExprMgr_ptr exprs;
  std::unordered_set<node_ptr> params;

  enum Reach : int {
    kFrozen,  // a state formula over constants and frozen variables: the same at every step
    kState,   // a state formula
    kOther,   // anything with a step in it, or a name that is no variable
  };
  enum Witness : int {
    kEvery,  // every state of a run V holds on witnesses it
    kSome,   // some state does
    kNone,   // outside the shapes above
  };
  struct Reading {
    Witness witness;
    node_ptr formula;  // the reading on one state
  };

  std::unordered_map<node_ptr, Reach> reach;
  std::map<std::pair<node_ptr, bool>, Reading> read;

  Reach reach_of(node_ptr f) {
    if (f == Nil) return kFrozen;
    auto found = reach.find(f);
    if (found != reach.end()) return found->second;
    Reach r = kOther;
    const int kind = node_get_type(f);
    if (Node_is_symbol(f)) {
      if (params.count(f) != 0 || SymbTable_is_symbol_frozen_var(table, f) || SymbTable_is_symbol_constant(table, f)) {
        r = kFrozen;
      } else if (SymbTable_is_symbol_var(table, f)) {
        r = kState;
      }
    } else if (kind == FAILURE) {
      r = kOther;
    } else if (node_is_leaf(f)) {
      r = kFrozen;
    } else if (!temporal(kind)) {
      r = std::max(reach_of(car(f)), reach_of(cdr(f)));
    }
    reach.emplace(f, r);
    return r;
  }

  static bool temporal(int kind) {
    switch (kind) {
      case OP_NEXT:
      case OP_PREC:
      case OP_NOTPRECNOT:
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_HISTORICAL:
      case OP_ONCE:
      case UNTIL:
      case RELEASES:
      case SINCE:
      case TRIGGERED:
      case BOUNDED_U:
      case BOUNDED_S:
      case NEXT:
      case ATTIME:
      case EX:
      case AX:
      case EF:
      case AF:
      case EG:
      case AG:
      case EU:
      case AU:
      case EBU:
      case ABU:
      case EBF:
      case EBG:
      case ABF:
      case ABG:
        return true;
      default:
        return false;
    }
  }

  // The reading of f (of !f when negated).
  Reading of(node_ptr f, bool negated) {
    auto key = std::make_pair(f, negated);
    auto found = read.find(key);
    if (found != read.end()) return found->second;
    Reading r = compute(f, negated);
    read.emplace(key, r);
    return r;
  }

  Reading compute(node_ptr f, bool negated) {
    const Reach here = reach_of(f);
    if (here != kOther) return {here == kFrozen ? kEvery : kSome, negated ? ExprMgr_not(exprs, f) : f};
    const int kind = node_get_type(f);
    switch (kind) {
      case NOT:
        return of(car(f), !negated);
      case AND:
      case OR:
      case IMPLIES: {
        // The connective V meets once the negation is pushed in.
        const bool conjunction = (kind == AND) != negated;
        Reading a = of(car(f), kind == IMPLIES ? !negated : negated);
        Reading b = of(cdr(f), negated);
        if (a.witness == kNone || b.witness == kNone) return {kNone, Nil};
        if (!conjunction) {
          const Witness w = a.witness == kEvery && b.witness == kEvery ? kEvery : kSome;
          return {w, ExprMgr_or(exprs, a.formula, b.formula)};
        }
        if (a.witness == kSome && b.witness == kSome) return {kNone, Nil};
        const Witness w = a.witness == kEvery && b.witness == kEvery ? kEvery : kSome;
        return {w, ExprMgr_and(exprs, a.formula, b.formula)};
      }
      case OP_GLOBAL:
      case OP_FUTURE: {
        if (cdr(f) != Nil || reach_of(car(f)) == kOther) return {kNone, Nil};
        // G a stays G, F a becomes G !a under a negation, and the other way.
        const bool always = (kind == OP_GLOBAL) != negated;
        node_ptr a = negated ? ExprMgr_not(exprs, car(f)) : car(f);
        return {always || reach_of(car(f)) == kFrozen ? kEvery : kSome, a};
      }
      default:
        return {kNone, Nil};
    }
  }
};

// The goal as a question on one state (above), or the goal itself when
// its negation has another shape.
node_ptr tc_one_state(const Tightening& t, node_ptr goal) {
  OneState s{t.table.get(), t.exprs, {}, {}, {}};
  for (node_ptr p : Olist_range<node_ptr>(t.params.get())) s.params.insert(p);
  OneState::Reading v = s.of(goal, true);
  if (v.witness == OneState::kNone) return goal;
  return ExprMgr_not(t.exprs, v.formula);
}

// Whether a parameter occurs in f.
bool tc_mentions(node_ptr f, const std::unordered_set<node_ptr>& params) {
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> todo{f};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || !seen.insert(n).second) continue;
    if (params.count(n) != 0) return true;
    if (node_is_leaf(n) || Node_is_symbol(n)) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

// The region of parameter values under which every step of parent's
// refinement by list holds.
node_ptr tc_region(const Tightening& t, TeldContract_ptr parent, const LocalContracts& list) {
  node_ptr flat = tc_goal(t, tc_obligations(t, parent, list));
  auto search = [&](node_ptr goal) {
    bool complete = false;
    node_ptr found = t.async
                         ? TeldParamUtil_compute_param_region_over(t.env, goal, t.params.get(), t.table.get(),
                                                                   t.problem.fh, &complete)
                         : TeldParamUtil_compute_param_region(t.env, goal, t.params.get(), t.table.get(), &complete);
    if (!complete) t.bounded = true;
    return found;
  };
  std::unordered_set<node_ptr> params;
  for (node_ptr p : Olist_range<node_ptr>(t.params.get())) params.insert(p);
  auto region = [&](node_ptr goal) {
    if (!t.async) goal = tc_one_state(t, goal);
    // Every guard false weakens (top-down) or strengthens (bottom-up), so
    // that the region is closed upwards: when the contracts as they stand
    // make every step hold, so does every valuation above that one, and
    // the goal may hold outright there. The search would otherwise prove
    // that valuation again at every bound of every pass, over the guarded
    // formulas, where the plain ones often show it by their connectives
    // alone (a subcontract that repeats its parent's formula gives the same
    // node twice). A goal without guards (the check of a written solution)
    // is searched as it is, and so is one whose plain form the connectives
    // do not show valid.
    if (tc_mentions(goal, params)) {
      node_ptr kept = tc_kept(t.env, goal, t.params.get(), t.params.get());
      if (ExprMgr_is_true(t.exprs, kept) || tc_valid_by_connectives(t.env, kept)) {
        node_ptr all = ExprMgr_true(t.exprs);
        for (node_ptr p : Olist_range<node_ptr>(t.params.get())) all = ExprMgr_and(t.exprs, all, p);
        goal = ExprMgr_or(t.exprs, goal, all);
      }
    }
    return search(goal);
  };
  // An operation that may lack a value (a division whose divisor may be 0,
  // a shift, an array access) has none there: the region is
  // the one where the steps surely hold when it is also the one where they
  // possibly do; where the two differ it depends on that value.
  TeldPartialReadings zero;
  if (!TeldPartialOps_readings(t.table.get(), flat, &zero)) return region(flat);
  node_ptr surely = region(zero.surely);
  if (region(zero.possibly) != surely) TeldPartialOps_refuse(t.spec, t.component, false, zero.operation);
  return surely;
}

void tc_print_input(const Tightening& t) {
  StreamMgr_reset_indent_size(t.streams);
  TightenContractRefinemDumper_print_input_contract(t.dumper, t.tightened.get(), t.component, t.label);
}

// The parameters kept true, one list per solution: a valid region needs
// none of them (every tightening holds).
std::vector<std::unique_ptr<Olist_TAG, decltype(&Olist_destroy)>> tc_minimal_sets(const Tightening& t,
                                                                                  node_ptr region) {
  std::vector<std::unique_ptr<Olist_TAG, decltype(&Olist_destroy)>> chosen;
  if (ExprMgr_is_true(t.exprs, region)) {
    chosen.emplace_back(Olist_create(), &Olist_destroy);
  } else {
    struct SetHeld {
      Set_t set;
      ~SetHeld() { Set_ReleaseSet(set); }
    } sets{TeldParamUtil_generate_minimal_params_set(t.env, region, t.table.get())};
    for (Set_Iterator_t s = Set_GetFirstIter(sets.set); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
      Olist_ptr list = Olist_create();
      tc_positive_literals(t.env, static_cast<node_ptr>(Set_GetMember(sets.set, s)), list);
      chosen.emplace_back(list, &Olist_destroy);
    }
  }
  return chosen;
}

// The parent's tightened formula under the kept parameters.
node_ptr tc_solution_parent(const Tightening& t, Olist_ptr kept) {
  return tc_kept(t.env, t.parent_guarded, kept, t.params.get());
}

// The subcontracts' tightened formulas under the kept parameters, one per
// subcontract type.
std::vector<Own> tc_solution_subcontracts(const Tightening& t, Olist_ptr kept) {
  std::vector<Own> owns;
  for (const LocalContract& l : t.locals.list) {
    bool done = false;
    for (const Own& o : owns) done = done || (o.local->type == l.type && o.local->name == l.name);
    if (done) continue;
    node_ptr own = remove_prefix_comp_vars(t.env, tc_kept(t.env, l.tightened, kept, t.params.get()), l.instance);
    // What the stuttering rewrite put in goes again: the subcontract is
    // written over its type's own ports.
    if (t.async) own = ExprMgr_simplify(t.exprs, nullptr, tc_or_true(t.env, remove_internal_symbols(t.env, own)));
    owns.push_back({&l, own});
  }
  return owns;
}

std::string tc_printed(MasterPrinter_ptr printer, node_ptr f) {
  char* text = f != Nil ? sprint_node(printer, f) : nullptr;
  std::string out = text != nullptr ? text : "";
  if (text != nullptr) MMfree(text);
  return out;
}

// The written subcontracts are read again with stuttering by every later
// check; the region vouched for the stuttered forms the guards were
// placed in. The solution is reported only when the refinement holds with
// what is written.
bool tc_holds_as_written(const Tightening& t, node_ptr parent, const std::vector<Own>& owns) {
  teld::Owned<TeldContract_destroy> check_parent(TeldContract_copy(t.tightened.get()));
  if (t.top_down) TeldContract_set_assumption(check_parent.get(), parent);
  if (!t.top_down) TeldContract_set_guarantee(check_parent.get(), parent);
  LocalsHeld check;
  for (const LocalContract& l : t.locals.list) {
    node_ptr own = Nil;
    for (const Own& o : owns) {
      if (o.local->type == l.type && o.local->name == l.name) own = o.formula;
    }
    check.list.push_back(
        tc_local_contract(t.spec, t.component, l.member, t.approach, t.problem.st, nullptr, nullptr, own));
  }
  if (!ExprMgr_is_true(t.exprs, tc_region(t, check_parent.get(), check.list))) {
    Teld_warning_or_error_message(t.env, true,
                                  "Warning: a tightening of the refinement of '%N' cannot be written without "
                                  "the stuttering of '%N': it is left out.\n",
                                  TeldContract_get_id(t.contract), TeldComponent_get_name(t.component));
    return false;
  }
  return true;
}

// Reports one solution, the parent first, and writes its specification
// when asked for.
void tc_report_solution(const Tightening& t, node_ptr parent, const std::vector<Own>& owns, int solution) {
  // The specification of this solution, written when asked for.
  teld::Owned<TeldSpec_destroy> written(t.output != nullptr && t.output->spec_base != nullptr ? TeldSpec_copy(t.spec)
                                                                                              : nullptr);
  TightenContractRefinemDumper_start_tighten_contracts(t.dumper);
  TightenContractRefinemDumper_print_tighten_contract(t.dumper, TeldContract_get_id(t.contract), nullptr, parent, false,
                                                      t.top_down);
  if (written) {
    TeldComponent_ptr c = TeldSpec_get_component(written.get(), TeldComponent_get_name(t.component));
    TeldContract_ptr k = c != nullptr ? TeldComponent_get_contract(c, TeldContract_get_id(t.contract)) : nullptr;
    if (k != nullptr && t.top_down) TeldContract_set_assumption(k, parent);
    if (k != nullptr && !t.top_down) TeldContract_set_guarantee(k, parent);
  }
  for (const Own& o : owns) {
    const LocalContract& l = *o.local;
    TightenContractRefinemDumper_print_tighten_contract(t.dumper, l.name, l.type, o.formula, true, !t.top_down);
    if (written) {
      TeldComponent_ptr c = TeldSpec_get_component(written.get(), TeldComponent_get_name(l.type));
      TeldContract_ptr k = c != nullptr ? TeldComponent_get_contract(c, l.name) : nullptr;
      if (k != nullptr && t.top_down) TeldContract_set_guarantee(k, o.formula);
      if (k != nullptr && !t.top_down) TeldContract_set_assumption(k, o.formula);
    }
  }
  TightenContractRefinemDumper_end_tighten_contracts(t.dumper);
  if (written) {
    tc_write_spec(written.get(), *t.output, solution);
  }
}

}  // namespace

int TeldTightenContractRefinem_tighten_contract(TeldSpec_ptr spec, TeldContract_ptr contract,
                                                TeldComponent_ptr component, int approach, bool same_level,
                                                TightenContractRefinemDumper_ptr dumper,
                                                const TeldTightenOutput* output) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  if (approach != TELD_TIGHTEN_TOP_DOWN && approach != TELD_TIGHTEN_BOTTOM_UP) {
    ErrorMgr_internal_error(errors, "reached invalid code");
  }
  Tightening t(spec, contract, component, approach, same_level, dumper, output);
  tc_open_problem(t);
  tc_guard_locals(t);
  tc_guard_parent(t);
  if (Olist_is_empty(t.params.get())) {
    tc_nothing_to_tighten(t, false);
    return 0;
  }
  tc_print_heading(t);
  tc_declare_params(t);
  node_ptr region = tc_region(t, t.tightened.get(), t.locals.list);
  tc_print_input(t);
  // An empty region: not even the contracts as they stand (every parameter
  // kept) make every step hold, as with -s when a contract sharing the
  // members is not refined correctly. No solution is there to report.
  if (ExprMgr_is_false(t.exprs, region)) {
    tc_nothing_to_tighten(t, true);
    return 0;
  }
  auto chosen = tc_minimal_sets(t, region);
  // Every guard kept by every solution: the refinement needs each part of
  // the formulas as they are, and the only solution is the contracts
  // themselves.
  bool all_kept = !chosen.empty();
  for (auto& kept : chosen) all_kept = all_kept && tc_same_names(env, kept.get(), t.params.get());
  if (all_kept) {
    tc_nothing_to_tighten(t, false);
    return 0;
  }

  std::vector<Olist_ptr> handled;
  // The tightened contracts of each solution reported, as printed: two sets
  // of kept parameters can make the same contracts, reported once.
  std::set<std::string> reported;
  int solution = 0;
  for (auto& kept : chosen) {
    bool seen = false;
    for (Olist_ptr h : handled) seen = seen || tc_same_names(env, h, kept.get());
    if (seen) continue;
    handled.push_back(kept.get());
    node_ptr parent = tc_solution_parent(t, kept.get());
    const std::vector<Own> owns = tc_solution_subcontracts(t, kept.get());
    std::string key = tc_printed(t.printer, parent);
    for (const Own& o : owns) {
      key.push_back('\n');
      key.append(tc_printed(t.printer, o.formula));
    }
    if (!reported.insert(key).second) continue;
    if (t.async && !tc_holds_as_written(t, parent, owns)) continue;
    ++solution;
    tc_report_solution(t, parent, owns, solution);
  }
  // What a bounded search leaves out are violations deeper than its bound:
  // they could only shrink the region, so a reported solution may claim
  // too much, while an empty region and the contracts as they stand never
  // do. The solutions say how far they were shown.
  if (solution > 0 && t.bounded) {
    const int bound = get_bmc_pb_length(MarvoEnv_get_opts_handler(env));
    const std::string note = "The tightened contracts are shown to hold up to bound " + std::to_string(bound) +
                             " only\n  (" +
                             TeldSat_bound_note(env, CRR_VERDICT_BOUND_OK, false, bound,
                                                "that violates their refinement", "set bmc_length N") +
                             ")\n";
    TightenContractRefinemDumper_print_note(dumper, note.c_str());
  }
  return 0;
}

bool TeldTightenContractRefinem_can_quote(const std::string& word) { return word.find('\'') == std::string::npos; }

std::string TeldTightenContractRefinem_quote_word(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-' || c == '/';
    plain = plain && ok;
  }
  if (plain && word[0] != '-') return word;
  return "'" + word + "'";
}

namespace {

struct ScriptWriter {
  TeldSpec_ptr spec;
  MarvoEnv_ptr env;
  std::string file;  // the specification the scripts read, as given
  bool same_level;
  teld::OutputBatch batch;          // the scripts, moved into place together at the end
  std::vector<std::string> staged;  // their names, in the order written (a type met twice, twice)

  std::string name_of(node_ptr n) const { return TeldNode_sprint(env, n); }
  static std::string q(const std::string& w) { return TeldTightenContractRefinem_quote_word(w); }

  // One script; 0 when written.
  int write(TeldComponent_ptr comp, TeldContract_ptr contract, bool top_down) {
    const std::string c = name_of(TeldContract_get_id(contract));
    const std::string k = name_of(TeldComponent_get_name(comp));
    const std::string approach = top_down ? "_top_down_" : "_bottom_up_";
    if (!TeldTightenContractRefinem_can_quote(c) || !TeldTightenContractRefinem_can_quote(k)) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: the name '%s' cannot be written into a script\n",
                            (TeldTightenContractRefinem_can_quote(c) ? k : c).c_str());
      return 1;
    }
    const std::string path = "test_" + file + approach + c + "_at_" + k + ".cmd";
    const std::string base = file + approach + c + "_at_" + k;
    // A type instantiated twice gives the same script twice: it is written
    // once and named each time.
    for (const std::string& done : staged) {
      if (done == path) {
        staged.push_back(path);
        return 0;
      }
    }
    teld::OutputOpen why;
    std::FILE* out = TeldOutputs_open_in(env, batch, path.c_str(), teld::OutputMode::kReplace, &why);
    if (out == nullptr) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s", TeldOutputs_refusal(path.c_str(), why).c_str());
      return 1;
    }
    staged.push_back(path);
    std::string text = "set teld_discrete_time\nset on_failure_script_quits 1\nreset\n";
    text += "teld_check_refinement -C " + q(c) + " -c " + q(k) + " -i " + q(file) + " -a ic3 \n";
    text += "teld_tighten_contract_refinement -C " + q(c) + " -c " + q(k) + (top_down ? "" : " -g s") + " -f xml -o " +
            q(base + "_T") + (same_level ? " -s\n" : " \n");
    text += "reset\nteld_check_refinement -C " + q(c) + " -c " + q(k) + " -i " + q(base + "_T1.qct") + " -a ic3 \n";
    if (same_level) {
      Set_t mine = TeldComponent_get_contract_refinement(comp, contract);
      for (TeldContract_ptr other : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
        if (other == contract || !TeldComponent_is_contract_refined(comp, other)) continue;
        Set_t theirs = TeldComponent_get_contract_refinement(comp, other);
        bool shares = false;
        Set_Iterator_t it;
        SET_FOREACH(theirs, it) {
          shares = shares || tc_set_has_member(env, mine, static_cast<node_ptr>(Set_GetMember(theirs, it)));
        }
        if (!shares) continue;
        text += "reset\nteld_check_refinement -C " + q(name_of(TeldContract_get_id(other))) + " -c " + q(k) + " -i " +
                q(base + "_T1.qct") + " -a ic3 \n";
      }
    }
    text += "teld_check_validation_prop \nquit\n";
    // The batch tells a failed write when it closes the stream.
    std::fputs(text.c_str(), out);
    return 0;
  }

  // Moves the scripts into place (each one replacing an old script named)
  // and names them; 1 when one cannot be, with nothing of the user's lost.
  int finish() {
    if (!TeldOutputs_commit(env, batch, true)) return 1;
    for (const std::string& path : staged) {
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "\nA script called '%s' was generated successfully\n",
                             path.c_str());
    }
    return 0;
  }

  int component(TeldComponent_ptr comp) {
    bool refined = false;
    for (TeldContract_ptr contract : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
      if (!TeldComponent_is_contract_refined(comp, contract)) continue;
      refined = true;
      if (write(comp, contract, true) != 0 || write(comp, contract, false) != 0) return 1;
    }
    if (!refined) return 0;
    for (node_ptr element : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
      TeldComponent_ptr type = TeldSpec_get_component(spec, cdr(element));
      if (type != nullptr && component(type) != 0) return 1;
    }
    return 0;
  }
};

}  // namespace

int TeldTightenContractRefinem_generate_script(TeldSpec_ptr spec, const char* file_name, bool same_level) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  if (!TeldTightenContractRefinem_can_quote(file_name)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: the name '%s' cannot be written into a script\n",
                          file_name);
    return 1;
  }
  ScriptWriter writer{spec, env, file_name, same_level, {}, {}};
  TeldComponent_ptr system = TeldSpec_get_system_component(spec);
  if (system != nullptr && writer.component(system) != 0) return 1;
  return writer.finish();
}
