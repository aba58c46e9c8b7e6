// The PSL check by prime implicants of the boolean abstraction: round by
// round, each prime implicant's concrete formula is asked for a fair path
// of the model, by BDD LTL checking with a tableau module written by a
// SONF writer, or by incremental SBMC on the product of the model with
// that module, the bound growing from round to round.
#include <climits>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/sbmc/sbmcBmcInc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/dd/dd.h"
#include "checker/core/fsm/bdd/bdd.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/CpuBudget.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/Slist.h"
#include "kit/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/bapsl/BaPslBaPrivate.h"
#include "extension/core/bapsl/bapsl.h"

namespace {

// The tableau writers as translators of the LTL checker: kind 0
// monolithic, 1 not_l, 2 not_nol, 3 t_nol.
template <int Kind, bool Addon>
node_ptr translator(SymbTable_ptr st, unsigned n, node_ptr formula) {
  // The checker takes a plain function pointer with no room for extra arguments, so the kind and
  // the add-on choice are fixed by the template, and the environment is fetched from the symbol
  // table.
  return bapsl_sugar_psl2duz(SymbTable_get_environment(st), Kind, Addon, n, formula);
}

// The kind indexes the arrays unchecked and must lie in 0 to 3, as writer_kind delivers it. The
// order of the entries has to match the switch in bapsl_sugar_psl2duz.
Ltl2duzTranslator pick_translator(int kind, bool addon) {
  static const Ltl2duzTranslator plain[] = {translator<0, false>, translator<1, false>, translator<2, false>,
                                            translator<3, false>};
  static const Ltl2duzTranslator core[] = {translator<0, true>, translator<1, true>, translator<2, true>,
                                           translator<3, true>};
  return addon ? core[kind] : plain[kind];
}

// The writer of the table: the DATE layout, else the LTL part in the
// module, else the negated-formula or the monolithic layout.
int writer_kind(bool date_translation, bool negated_variant, bool ltl_in_sonf) {
  // The DATE layout wins over the other flags. ltl_in_sonf counts only together with
  // negated_variant: alone it still gives kind 0.
  if (date_translation) return 3;
  if (ltl_in_sonf && negated_variant) return 1;
  return negated_variant ? 2 : 0;
}

// The environment's counter of the tableau modules of the LTL checker.
constexpr const char* kTableauCounter = "ltl_spec_counter";

bool tableau_name_free(MarvoEnv_ptr env, unsigned n) {
  node_ptr atom = sym_intern(env, ("ltl_spec_" + std::to_string(n)).c_str());
  // Both places matter: a registered module would clash when the tableau is added, a declared
  // symbol when its name is used.
  return lookup_module_hash(env, atom) == Nil && !SymbTable_is_symbol_declared(MarvoEnv_get_symb_table(env), atom);
}

// The first of count consecutive numbers of the LTL checker's tableau
// counter whose modules "ltl_spec_" and the number are neither registered
// nor names of the model, the counter moved up to it (stored as the
// checker stores it: the number plus 2). The tableau modules of both
// engines and of the LTL checker take their numbers from this counter, so
// no two of them, and none of them and a module of the user, share a name.
unsigned reserve_tableau_numbers(MarvoEnv_ptr env, unsigned count) {
  unsigned n = MarvoEnv_has_value(env, kTableauCounter)
                   ? static_cast<unsigned>(reinterpret_cast<long>(MarvoEnv_get_value(env, kTableauCounter)) - 2)
                   : 0;
  for (;; ++n) {
    bool free = true;
    // The whole run from n must be free. With count 2, the counter at 0 and ltl_spec_1 taken, n =
    // 0 fails on its second name and n = 1 on its first; n = 2 is chosen if 2 and 3 are free, and
    // 4 is stored.
    for (unsigned i = 0; i < count && free; ++i) free = tableau_name_free(env, n + i);
    if (free) break;
  }
  // The counter is left at the first number, not past the run: whoever uses the numbers has to
  // move it on.
  MarvoEnv_set_value(env, kTableauCounter, reinterpret_cast<void*>(static_cast<long>(n) + 2));
  return n;
}

void print_formula(OStream_ptr out, void* arg) {
  // The argument is a pair of environment and formula owned by the caller, which must outlive the
  // check that prints it.
  auto* p = static_cast<std::pair<MarvoEnv_ptr, node_ptr>*>(arg);
  OStream_nprintf(out, MarvoEnv_get_wff_printer(p->first), "PSL specification %N ", p->second);
}

// Options a check changes, put back on every way out.
struct OptionGuard {
  OptsHandler_ptr opts;
  bool coi;
  bool traces;
  // The values are read at construction, so the guard must exist before the options are changed.
  explicit OptionGuard(OptsHandler_ptr o) : opts(o), coi(opt_cone_of_influence(o)), traces(opt_counter_examples(o)) {}
  ~OptionGuard() {
    if (coi) {
      set_cone_of_influence(opts);
    } else {
      unset_cone_of_influence(opts);
    }
    if (traces) {
      set_counter_examples(opts);
    } else {
      unset_counter_examples(opts);
    }
  }
};

// Sets the options of the forward emptiness algorithm for the length of a check. It acts only for
// a BDD check with a flat hierarchy that has no compassion constraints and with that algorithm
// selected; otherwise saved stays null and the destructor does nothing.
struct ElFwdGuard {
  MarvoEnv_ptr env;
  Bdd_elfwd_opt_values_ptr saved = nullptr;
  ElFwdGuard(MarvoEnv_ptr e, bool use_bdd) : env(e) {
    OptsHandler_ptr opts = OptsHandler_get_instance(env);
    FlatHierarchy_ptr fh = MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY) ? MarvoEnv_get_flat_hierarchy(env) : nullptr;
    if (use_bdd && fh != nullptr && FlatHierarchy_get_compassion(fh) == Nil &&
        get_oreg_justice_emptiness_bdd_algorithm(opts) == BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD) {
      saved = Bdd_elfwd_check_set_and_save_options(env, 15);
    }
  }
  ~ElFwdGuard() {
    // The selector has to be the same as in the constructor, so that what was saved is what is
    // restored.
    if (saved != nullptr) Bdd_elfwd_restore_options(env, 15, saved);
  }
};

// The BDD of a boolean combination of atoms and constants.
bdd_handle ba_bdd(BaPsl_Ba_ptr self, node_ptr n) {
  // The result is a handle the caller must free. Operands are held by BddHeld, so an error raised
  // inside the recursion does not leak them.
  DDMgr_ptr dd = self->dd;
  switch (node_get_type(n)) {
    case NOT:
    case PSL_TILDE: {
      bdd_handle a = ba_bdd(self, car(n));
      bdd_handle r = bdd_not(dd, a);
      bdd_free(dd, a);
      return r;
    }
    case AND:
    case OR:
    case PSL_OR:
    case IMPLIES:
    case IFF:
    case XOR:
    case PSL_CARET: {
      BddHeld a(dd, ba_bdd(self, car(n)));
      BddHeld b(dd, ba_bdd(self, cdr(n)));
      const int k = node_get_type(n);
      if (k == AND) return bdd_and(dd, a.get(), b.get());
      BddHeld na(dd, bdd_not(dd, a.get()));
      if (k == OR || k == PSL_OR) return bdd_or(dd, a.get(), b.get());
      if (k == IMPLIES) return bdd_or(dd, na.get(), b.get());
      BddHeld x(dd, bdd_xor(dd, a.get(), b.get()));
      // The exclusive or is released when x goes out of scope, so XOR returns a handle of its own;
      // IFF is its negation.
      return k == IFF ? bdd_not(dd, x.get()) : bdd_dup(x.get());
    }
    case ATOM:
      // Only atoms made by the abstraction are resolved in the formula's context; another ATOM is
      // treated like a constant below.
      if (self->atom_expr.count(n) != 0) {
        return BddEnc_expr_to_bdd(self->bdd_enc, CompileFlatten_concat_contexts(self->env, car(self->formula), n), Nil);
      }
      [[fallthrough]];
    default:
      // A constant left in place by the abstraction.
      return BddEnc_expr_to_bdd(self->bdd_enc, PslNode_convert_psl_to_core(self->env, n), Nil);
  }
}

// Runs a step under the active budget; false when the budget ran out
// before it ended (the step's own guards have undone what it built). A
// step that ended keeps its answer, however late.
template <typename Step>
bool within_budget(BaPsl_Ba_ptr self, Step&& step) {
  // The alarm gets what is left of the budget, not its full length, so work done since the budget
  // was activated counts against it.
  CpuBudgetAlarm alarm(bapsl_budget_left(self));
  try {
    step();
  } catch (const ErrorMgrInterrupt&) {
    // The same exception carries ordinary errors. If the alarm did not fire, the interrupt belongs
    // to someone else and must go on to the caller.
    if (!alarm.fired()) throw;
    return false;
  }
  return true;
}

// The number of variables over which the minterms of the abstraction are counted.
int atom_count(BaPsl_Ba_ptr self) { return lsLength(self->sat_atoms) + lsLength(self->theory_atoms); }

// A layer made by a fair-state computation, gone again from the
// encodings and the symbol table on every way out.
struct LayerGuard {
  BaPsl_Ba_ptr ba;
  SymbLayer_ptr layer;
  std::string name;
  ~LayerGuard() {
    // Encoders are cleared before the symbol table, which still has to know the variables while
    // their encodings go. The check for the layer covers a computation that stopped before the
    // commit.
    if (layer == nullptr) return;
    for (void* enc : {ba->be_enc, static_cast<void*>(ba->bdd_enc), ba->bool_enc}) {
      if (enc != nullptr && BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str())) {
        BaseEnc_remove_layer(BASE_ENC(enc), name.c_str());
      }
    }
    SymbTable_remove_layer(ba->symb_table, layer);
  }
};

void commit(BaPsl_Ba_ptr self, const char* name) {
  // Same order as for the abstraction's own layer: the boolean encoder before the two that build
  // on it.
  for (void* enc : {self->bool_enc, static_cast<void*>(self->bdd_enc), self->be_enc}) {
    if (enc != nullptr) BaseEnc_commit_layer(BASE_ENC(enc), name);
  }
}

}  // namespace

int bapsl_ba_compute_fair_states_pi_bdds(BaPsl_Ba_ptr self, node_ptr formula, bdd_handle* fair, bool date_translation,
                                         bool negated_variant, bool ltl_in_sonf, bool automata_addon) {
  // Returns 0 with the fair set in *fair, a handle the caller frees, or 1 with *fair null when a
  // budget ran out.
  MarvoEnv_ptr env = self->env;
  BaPsl_Log_entryexit(env, __func__, 0, 1);
  *fair = nullptr;
  // Clears the deadline on every exit, errors included, so that a budget of this computation
  // cannot cut short a later one.
  struct Budget {
    BaPsl_Ba_ptr ba;
    ~Budget() { BaPsl_Ba_reset_timeout(ba); }
  } budget{self};
  BaPsl_Ba_reset_timer(self);
  BaPsl_Ba_activate_construction_timeout(self);
  if (!MarvoEnv_has_value(env, ENV_BDD_FSM) || !MarvoEnv_has_value(env, ENV_SEXP_FSM)) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s",
                    "A model must be built before. Use the \"build_model\" command.\n");
  }
  // Declared before the check and its guard, so it is still alive while the check is destroyed.
  std::pair<MarvoEnv_ptr, node_ptr> printing{env, formula};
  McSpec spec{};
  spec.formula = formula;
  spec.kind = "PSL";
  spec.print = print_formula;
  spec.print_arg = &printing;
  Ltl_StructCheckLtlSpec_ptr check =
      Ltl_StructCheckLtlSpec_create_on(env, MarvoEnv_get_bdd_fsm(env), MarvoEnv_get_sexp_fsm(env), &spec);
  struct CheckGuard {
    Ltl_StructCheckLtlSpec_ptr c;
    ~CheckGuard() { Ltl_StructCheckLtlSpec_destroy(c); }
  } guard{check};
  const int kind = writer_kind(date_translation, negated_variant, ltl_in_sonf);
  // The checker numbers the tableau module and the one of the LTL part.
  reserve_tableau_numbers(env, 2);
  Ltl_StructCheckLtlSpec_set_oreg2duz(check, pick_translator(kind, automata_addon));
  // Kind 1 writes the LTL part into the tableau module itself, so the checker is given no separate
  // translator for it.
  if (kind != 1) Ltl_StructCheckLtlSpec_set_ltl2duz(check, ltl2duz);
  // The formula handed in already describes the paths searched for, with its negation in place
  // when the property is universal. Negating or rewriting it here would change the question or the
  // layout the writer expects.
  Ltl_StructCheckLtlSpec_set_negate_formula(check, false);
  Ltl_StructCheckLtlSpec_set_do_rewriting(check, false);
  // Building and searching have separate budgets. Running out in either gives code 1, and the
  // guards take down the unfinished check.
  if (!within_budget(self, [&] { Ltl_StructCheckLtlSpec_build(check, false); })) {
    BaPsl_Log_entryexit(env, __func__, 1, 1);
    return 1;
  }
  BaPsl_Log(env, 1, "Automaton construction completed in %.2f secs.\n\n\n", BaPsl_Ba_get_elapsed_time(self));
  BaPsl_Ba_reset_timer(self);
  // Replaces the construction deadline, or clears it when the search has no budget.
  BaPsl_Ba_activate_search_timeout(self);
  if (!within_budget(self, [&] { Ltl_StructCheckLtlSpec_check(check); })) {
    BaPsl_Log_entryexit(env, __func__, 1, 1);
    return 1;
  }
  Ltl_StructCheckLtlSpec_print_result(check);
  *fair = Ltl_StructCheckLtlSpec_get_clean_s0(check);
  BaPsl_Log(env, 1, "Search completed in %.2f secs.\n\n\n", BaPsl_Ba_get_elapsed_time(self));
  BaPsl_Log_entryexit(env, __func__, 1, 1);
  return 0;
}

int bapsl_ba_compute_fair_states_pi_sat(BaPsl_Ba_ptr self, node_ptr formula, bdd_handle* fair, bool add_atoms,
                                        node_ptr pairs, bool use_assumptions, bool date_translation,
                                        bool negated_variant, bool ltl_in_sonf, bool automata_addon, int k) {
  // Codes: 0 decided with *fair set, 1 no answer within the bound or the budget, 2 the bounded
  // model checker reported failure. When a path is found *fair is simply true; it says that one
  // exists, not from which states it starts.
  MarvoEnv_ptr env = self->env;
  BaPsl_Log_entryexit(env, __func__, 0, 1);
  *fair = nullptr;
  NodeMgr_ptr nm = self->nm;
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = self->symb_table;
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (self->be_enc == nullptr || !MarvoEnv_has_value(env, ENV_BOOL_FSM)) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s",
                    "The boolean model and the BMC set-up must be built before the SAT-based check.\n");
  }
  // No reordering while the tableau's variables come in.
  DdReorderingOff reorder(dd);
  struct Budget {
    BaPsl_Ba_ptr ba;
    ~Budget() { BaPsl_Ba_reset_timeout(ba); }
  } budget{self};
  OptionGuard options(opts);
  // The product is checked as it is: a cone of the formula would drop the
  // tableau's constraints, and no trace is wanted of it.
  unset_cone_of_influence(opts);
  unset_counter_examples(opts);

  // Declared first: the layers go after everything built over them.
  LayerGuard tableau_layer{self, SymbTable_create_layer(st, BAPSL_TABLEAU_LAYER, SYMB_LAYER_POS_BOTTOM),
                           BAPSL_TABLEAU_LAYER};
  // Holds the variables that making the tableau boolean may introduce, apart from those the module
  // declares. It is handed to BoolSexpFsm_create empty and committed afterwards.
  LayerGuard det_layer{self, SymbTable_create_layer(st, BAPSL_TABLEAU_DET_LAYER, SYMB_LAYER_POS_BOTTOM),
                       BAPSL_TABLEAU_DET_LAYER};
  BaPsl_Ba_reset_timer(self);
  BaPsl_Ba_activate_construction_timeout(self);
  const unsigned number = reserve_tableau_numbers(env, 1);
  // Moves the counter past the number just taken: for number 4 it stores 7, which is read back as
  // 5.
  MarvoEnv_set_value(env, kTableauCounter, reinterpret_cast<void*>(static_cast<long>(number) + 1 + 2));
  const std::string name = "ltl_spec_" + std::to_string(number);
  node_ptr ctx = car(formula);
  node_ptr module = Nil;
  if (!within_budget(self, [&] {
        // The writer gets the body alone; the context is applied later, when the module is
        // flattened.
        module = bapsl_sugar_psl2duz(env, writer_kind(date_translation, negated_variant, ltl_in_sonf), automata_addon,
                                     number, cdr(formula));
      })) {
    BaPsl_Log_entryexit(env, __func__, 1, 1);
    return 1;
  }
  BaPsl_Log(env, 1, "Automaton construction completed in %.2f secs.\n\n\n", BaPsl_Ba_get_elapsed_time(self));
  BaPsl_Ba_reset_timer(self);
  // From here the search budget runs. Flattening and the product are not interrupted by it, but
  // their time is missing from what the model checker gets.
  BaPsl_Ba_activate_search_timeout(self);
  // The module must be registered first, because the flattening below finds it by its name.
  CompileFlatten_hash_module(env, module);
  FlatHierarchy_ptr fh = Compile_FlattenHierarchy(env, st, tableau_layer.layer, sym_intern(env, name.c_str()), ctx, Nil,
                                                  false, false, nullptr);
  teld::Owned<FlatHierarchy_destroy> fh_guard(fh);
  // The tableau states its conditions as LTL specifications, joined here into one. The contexts
  // are stripped since the property gets an empty one of its own; a module without specifications
  // leaves TRUE.
  node_ptr conj = NodeMgr_find_node(nm, TRUE, Nil, Nil);
  for (node_ptr l = FlatHierarchy_get_ltlspec(fh); l != Nil; l = cdr(l)) {
    node_ptr body = car(car(l));
    if (body != Nil && node_get_type(body) == CONTEXT) body = cdr(body);
    conj = NodeMgr_find_node(nm, AND, conj, body);
  }
  // The variables need their encoding before the tableau is made boolean over them.
  commit(self, BAPSL_TABLEAU_LAYER);
  BoolSexpFsm_ptr model = MarvoEnv_get_bool_fsm(env);
  // A copy, because the set is extended below while the model's own set must stay as it is.
  Set_t vars = Set_Copy(SexpFsm_get_vars(SEXP_FSM(model)));
  // The atoms are not among the model's variables, yet an implicant in implication form mentions
  // them, and assumptions are stated over them.
  if (add_atoms) {
    for (node_ptr l = pairs; l != Nil; l = cdr(l)) {
      vars = Set_AddMember(vars, CompileFlatten_concat_contexts(env, ctx, car(car(l))));
    }
  }
  NodeList_ptr tableau_vars = SymbTable_get_layers_sf_i_vars(st, {BAPSL_TABLEAU_LAYER});
  vars = Set_AddMembersFromList(vars, tableau_vars);
  NodeList_destroy(tableau_vars);
  struct SetGuard {
    Set_t s;
    ~SetGuard() { Set_ReleaseSet(s); }
  } vars_guard{vars};
  BoolSexpFsm_ptr tableau = BoolSexpFsm_create(fh, vars, self->bdd_enc, det_layer.layer);
  teld::Owned<BoolSexpFsm_destroy> tableau_guard(tableau);
  commit(self, BAPSL_TABLEAU_DET_LAYER);
  // The product is applied in place, so it works on a copy and the environment's model stays free
  // of the tableau.
  BoolSexpFsm_ptr product = BoolSexpFsm_copy(model);
  teld::Owned<BoolSexpFsm_destroy> product_guard(product);
  SexpFsm_apply_synchronous_product(SEXP_FSM(product), SEXP_FSM(tableau));
  BeFsm_ptr be_fsm = BeFsm_create_from_sexp_fsm(BE_ENC(self->be_enc), product);
  teld::Owned<BeFsm_destroy> be_guard(be_fsm);
  // The guards run in reverse order of declaration: the property goes before the machines it
  // points to, those before the hierarchy, and the layers last.
  Prop_ptr prop = Prop_create_partial(env, NodeMgr_find_node(nm, CONTEXT, Nil, conj), Prop_Ltl);
  teld::Owned<Prop_destroy> prop_guard(prop);
  Prop_set_bool_sexp_fsm(prop, product);
  Prop_set_be_fsm(prop, be_fsm);
  // The status read after the search must come from that search.
  Prop_set_status(prop, Prop_Unchecked);
  Slist_ptr literals = nullptr;
  Slist_ptr conflict = nullptr;
  struct SlistGuard {
    Slist_ptr* l;
    ~SlistGuard() {
      if (*l != nullptr) Slist_destroy(*l);
    }
  } literals_guard{&literals}, conflict_guard{&conflict};
  int n = 0;
  // The pairs become literals, the atom itself for value 1 and its negation for 0. Passed as
  // assumptions rather than constraints, they let the solver name those that take part in a
  // contradiction.
  if (use_assumptions) {
    literals = Slist_create();
    for (node_ptr l = pairs; l != Nil; l = cdr(l), ++n) {
      node_ptr v = CompileFlatten_concat_contexts(env, ctx, car(car(l)));
      Slist_push(literals, node_get_int(cdr(car(l))) != 0 ? v : NodeMgr_find_node(nm, NOT, v, Nil));
    }
  }
  // Starts as undecided, which also covers a budget that ran out and a search that reached its
  // bound without a verdict.
  int code = 1;
  int rc = 0;
  if (within_budget(self, [&] {
        rc = use_assumptions ? Sbmc_zigzag_incr_assume(env, prop, k, 0, 1, literals, &conflict)
                             : Sbmc_zigzag_incr(env, prop, k, 0, 1);
      })) {
    if (rc != 0) {
      code = 2;
    } else if (Prop_get_status(prop) == Prop_True || Prop_get_status(prop) == Prop_False) {
      code = 0;
    }
  }
  // A specification found false comes with a counterexample, and that is the fair path wanted.
  if (code == 0 && Prop_get_status(prop) == Prop_False) {
    *fair = bdd_true(dd);
  } else if (code == 0 && !use_assumptions) {
    *fair = bdd_false(dd);
  } else if (code == 0) {
    // The conflict lists assumptions that cannot hold together, so its negation is what the atoms
    // may still be: SAT00000 and !THEORY00001 give !(SAT00000 & !THEORY00001). With no conflict
    // literals the result is false, since the refutation needed no assumption.
    node_ptr c = NodeMgr_find_node(nm, TRUE, Nil, Nil);
    int size = 0;
    if (conflict != nullptr) {
      for (Siter it = Slist_first(conflict); !Siter_is_end(it); it = Siter_next(it), ++size) {
        c = NodeMgr_find_node(nm, AND, c, static_cast<node_ptr>(Siter_element(it)));
      }
    }
    *fair = BddEnc_expr_to_bdd(self->bdd_enc, NodeMgr_find_node(nm, NOT, c, Nil), Nil);
    BaPsl_Log(env, 1, "\nThe conflict contains %d out of %d atoms.\n\n", size, n);
  }
  BaPsl_Log(env, 1, "Search completed in %.2f secs.\n\n\n", BaPsl_Ba_get_elapsed_time(self));
  BaPsl_Log_entryexit(env, __func__, 1, 1);
  return code;
}

namespace {

// The fair set of a concrete formula by the engine asked for; the code of
// the computation.
int fair_states(BaPsl_Ba_ptr self, bool use_bdd, node_ptr formula, bdd_handle* fair, bool add_atoms, node_ptr pairs,
                bool use_assumptions, bool date, bool negated, bool ltl_in_sonf, bool addon, int k) {
  // Records the search with a running number and its bound. The main loop replaces the number by
  // the round, while the search on the essentials, the first one, keeps 0.
  self->searches.emplace_back(static_cast<int>(self->searches.size()), k);
  // The BDD engine has no bound and takes no assumptions, so k, pairs and use_assumptions have no
  // effect on it.
  if (use_bdd) return bapsl_ba_compute_fair_states_pi_bdds(self, formula, fair, date, negated, ltl_in_sonf, addon);
  return bapsl_ba_compute_fair_states_pi_sat(self, formula, fair, add_atoms, pairs, use_assumptions, date, negated,
                                             ltl_in_sonf, addon, k);
}

// The verdict is about the formula searched: for a universal property, satisfiable means that a
// path violating it was found. The original number of implicants is printed at verbosity 3 and
// above, where it has been computed.
void verdict(MarvoEnv_ptr env, int result, int looked, int initial) {
  const int v = get_verbose_level(OptsHandler_get_instance(env));
  if (result < 0) {
    BaPsl_Log(env, 0, "The formula is undecided.\n\n\n");
  } else if (v >= 3) {
    BaPsl_Log(env, 3, "The formula is %s after looking at %d out of originally %d prime implicants.\n\n\n",
              result == 1 ? "satisfiable" : "unsatisfiable", looked, initial);
  } else if (v >= 1) {
    BaPsl_Log(env, 1, "The formula is %s after looking at %d prime implicants.\n\n\n",
              result == 1 ? "satisfiable" : "unsatisfiable", looked);
  } else {
    BaPsl_Log(env, 0, "The formula is %s.\n\n\n", result == 1 ? "satisfiable" : "unsatisfiable");
  }
}

void print_pairs(BaPsl_Ba_ptr self, node_ptr pairs) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(self->env);
  for (node_ptr l = pairs; l != Nil; l = cdr(l)) {
    // A minus marks an atom with value 0, as in "-THEORY00001, SAT00000, ".
    if (node_get_int(cdr(car(l))) == 0) StreamMgr_print_error(streams, "-");
    StreamMgr_nprint_error(streams, printer, "%N, ", car(car(l)));
  }
  StreamMgr_print_error(streams, "\n\n");
}

}  // namespace

int BaPsl_Ba_check(BaPsl_Ba_ptr self, bool use_bdd, bool implication_pis, bool date_translation, bool negated_variant,
                   bool ltl_in_sonf, bool automata_addon) {
  MarvoEnv_ptr env = self->env;
  BaPsl_Log_entryexit(env, __func__, 0, 0);
  if (self->ba_formula == Nil) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "BaPsl_Ba_check: the abstraction is not built");
  }
  DDMgr_ptr dd = self->dd;
  NodeMgr_ptr nm = self->nm;
  const int verbosity = get_verbose_level(OptsHandler_get_instance(env));
  ElFwdGuard elfwd(env, use_bdd);
  // The results describe the latest check, so those of an earlier one are dropped.
  self->ba_pis.clear();
  self->psl_pis.clear();
  self->searches.clear();
  BddHeld ba(dd, ba_bdd(self, cdr(self->ba_formula)));
  // Used to quantify the model's variables away from a fair set, leaving a condition on the atoms.
  BddHeld model_cube(dd, BddEnc_get_layer_vars_cube(self->bdd_enc, SymbTable_get_layer(self->symb_table, "model"), 15));
  const int n_atoms = atom_count(self);
  int looked = -1;
  int initial = -1;
  // The full list of primes can be large and serves the log alone; the search computes its
  // implicants one at a time. The handles in the array are freed one by one before the array.
  if (verbosity >= 3) {
    array_t* primes = bdd_compute_primes(dd, ba.get());
    initial = array_n(primes);
    for (int i = 0; i < array_n(primes); ++i) bdd_free(dd, array_fetch(bdd_handle, primes, i));
    array_free(primes);
    BaPsl_Log(env, 3, "The Boolean abstraction is covered by %d prime implicant(s).\n\n", initial);
  }
  // Counted over the atoms: SAT00000 | SAT00001 with two atoms has 3 minterms.
  const double total = bdd_count_minterm(dd, ba.get(), n_atoms);
  double remaining = total;
  BaPsl_Log(env, 1, "The Boolean abstraction is covered by %f minterm(s).\n\n", total);
  int result = 0;
  bool decided = false;
  if (bdd_is_true(dd, ba.get())) {
    BaPsl_Log(env, 1, "The formula is equivalent to TRUE.\n\n\n");
    result = 1;
    looked = 0;
    decided = true;
  } else if (bdd_is_false(dd, ba.get())) {
    BaPsl_Log(env, 1, "The formula is equivalent to FALSE.\n\n\n");
    result = 0;
    looked = 0;
    decided = true;
  }
  // TRUE stands for no essentials and is what the loop below tests before it adds them to an
  // implicant.
  node_ptr essentials = NodeMgr_find_node(nm, CONTEXT, Nil, NodeMgr_find_node(nm, TRUE, Nil, Nil));
  bool undecided = false;
  if (!decided) {
    // Essentials are the literals shared by all implicants: SAT00000 in SAT00000 & (SAT00001 |
    // SAT00002). If they have no fair path, no implicant has one, and a single search settles the
    // formula.
    BddHeld ess(dd, bdd_compute_essentials(dd, ba.get()));
    if (!bdd_is_true(dd, ess.get())) {
      node_ptr pairs = bapsl_ba_convert_pi_bdd_to_listpairs(self, ess.get());
      essentials = bapsl_ba_convert_pi_listpairs_to_pslnode(self, pairs, false);
      bdd_handle f = nullptr;
      // Written without implications and searched without a bound, as this question is put once
      // and not repeated in later rounds.
      const int code = fair_states(self, use_bdd, essentials, &f, true, pairs, false, date_translation, negated_variant,
                                   ltl_in_sonf, automata_addon, INT_MAX);
      BddHeld fair(dd, f);
      if (code == 2) {
        ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s",
                        "BaPsl_Ba_check: the bounded model checker failed on the essentials");
      }
      if (code == 1) {
        // No answer for the essentials is no answer for the formula.
        BaPsl_Log(env, 2, "The essentials are undecided.\n\n\n");
        undecided = true;
        decided = true;
      } else if (bdd_is_false(dd, fair.get())) {
        BaPsl_Log(env, 2, "The essentials are unsatisfiable.\n\n\n");
        result = 0;
        looked = 0;
        decided = true;
      } else {
        BaPsl_Log(env, 2, "The essentials are satisfiable.\n\n\n");
        // The essentials' atoms are quantified out, so the example above leaves SAT00001 |
        // SAT00002. The essentials come back as a conjunct of each concrete formula, since being
        // satisfiable alone does not decide the whole.
        BddHeld support(dd, bdd_support(dd, ess.get()));
        ba.reset(bdd_forsome(dd, ba.get(), support.get()));
      }
    }
  }
  if (!decided) {
    // v holds the minterms not refuted so far and lasts over the rounds; x holds those still to be
    // looked at in the current round and starts as a copy of v.
    BddHeld v(dd, bdd_dup(ba.get()));
    int round = 0;
    int k = 5;
    while (!bdd_is_false(dd, v.get()) && !decided) {
      ++round;
      // The bounds run 11, 23, 47 and so on. The test before doubling keeps 2 * k + 1 within an
      // int: 1073741823 still gives exactly INT_MAX, and a larger k is set to it.
      k = k > (INT_MAX - 1) / 2 ? INT_MAX : 2 * k + 1;
      BddHeld x(dd, bdd_dup(v.get()));
      BaPsl_Log(env, 2, "\n\nEntering round %d with maximum k=%d.\n\n", round, k);
      int index = 0;
      bool stuck = false;
      while (!bdd_is_false(dd, x.get())) {
        ++index;
        // The implicant is a prime of ba, not of the shrunken v, so it keeps as few literals as ba
        // allows; x directs it to what is still open in this round.
        BddHeld pi(dd, bdd_compute_prime_low(dd, ba.get(), x.get()));
        node_ptr pairs = bapsl_ba_convert_pi_bdd_to_listpairs(self, pi.get());
        node_ptr c = bapsl_ba_convert_pi_listpairs_to_pslnode(self, pairs, implication_pis);
        if (node_get_type(cdr(essentials)) != TRUE) {
          c = NodeMgr_find_node(nm, CONTEXT, car(c), NodeMgr_find_node(nm, AND, cdr(essentials), cdr(c)));
        }
        // Both vectors grow together, so equal positions describe the same implicant and one count
        // serves both averages in the statistics.
        self->ba_pis.push_back(pairs);
        self->psl_pis.push_back(c);
        int bound = k;
        // If v has nothing outside this implicant, a bounded search without an answer would merely
        // be repeated with a larger bound, so the bound is lifted at once.
        if (!use_bdd) {
          BddHeld not_pi(dd, bdd_not(dd, pi.get()));
          BddHeld others(dd, bdd_and(dd, v.get(), not_pi.get()));
          if (bdd_is_false(dd, others.get())) {
            BaPsl_Log(env, 2, "\n\nOnly one prime implicant left. Setting maximum k=%d.\n\n", INT_MAX);
            bound = INT_MAX;
          }
        }
        if (verbosity >= 2) {
          BaPsl_Log(env, 2,
                    "Computing the set of fair states for abstract prime implicant %d in round %d with maximum "
                    "k=%d:\n\n",
                    index, round, bound);
          print_pairs(self, pairs);
          MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
          char* text = sprint_node(printer, c);
          BaPsl_Log(env, 2, "corresponding to concrete prime implicant:\n\n%s\n\n", text);
          MMfree(text);
          Set_t used = bapsl_ba_get_vars_pi(self, c);
          int model_vars = 0;
          for (Set_Iterator_t it = Set_GetFirstIter(used); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
            node_ptr var = static_cast<node_ptr>(Set_GetMember(used, it));
            // Implications mention the atoms themselves; those are left out so that the count
            // covers the model's variables.
            if (SymbTable_variable_get_layer(self->symb_table, var) != self->ba_layer) ++model_vars;
          }
          Set_ReleaseSet(used);
          BaPsl_Log(env, 2, "The number of model variables in the prime implicant is %d out of %d.\n\n", model_vars,
                    SymbTable_get_vars_num(self->symb_table) - n_atoms);
        }
        // The engines return a raw handle, passed to BddHeld right after the call so that it is
        // released on the error paths too.
        bdd_handle f = nullptr;
        const int code = fair_states(self, use_bdd, c, &f, true, pairs, implication_pis, date_translation,
                                     negated_variant, ltl_in_sonf, automata_addon, bound);
        self->searches.back().first = round;
        StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
        BddHeld fair(dd, f);
        if (code == 2) {
          ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "BaPsl_Ba_check: the bounded model checker failed");
        }
        BddHeld not_pi(dd, bdd_not(dd, pi.get()));
        if (code == 1) {
          BaPsl_Log(env, 2, "The prime implicant %d is undecided in round %d with maximum k=%d.\n\n\n", index, round,
                    bound);
          // A larger bound may decide it; without one it never will.
          if (use_bdd || bound == INT_MAX) stuck = true;
          // An undecided implicant leaves x but stays in v: this round moves on, and the next one
          // tries it again with a larger bound.
          x.reset(bdd_and(dd, x.get(), not_pi.get()));
          continue;
        }
        // In implication form a path may satisfy the formula by giving an atom the opposite value.
        // The fair set is therefore reduced to the atoms and intersected with the implicant; only
        // a common assignment counts as an answer. In the plain form the fair set answers
        // directly.
        if (implication_pis) fair.reset(bdd_forsome(dd, fair.get(), model_cube.get()));
        BddHeld l(dd, implication_pis ? bdd_and(dd, fair.get(), pi.get()) : bdd_dup(fair.get()));
        if (!bdd_is_false(dd, l.get())) {
          BaPsl_Log(env, 2, "The prime implicant %d is satisfiable in round %d with maximum k=%d.\n\n\n", index, round,
                    bound);
          result = 1;
          decided = true;
          break;
        }
        BaPsl_Log(env, 2, "The prime implicant %d is unsatisfiable in round %d with maximum k=%d.\n\n\n", index, round,
                  bound);
        // A refuted implicant leaves both sets, so neither this round nor a later one meets its
        // minterms again.
        x.reset(bdd_and(dd, x.get(), not_pi.get()));
        v.reset(bdd_and(dd, v.get(), not_pi.get()));
        // What the search learnt about the atoms prunes further implicants.
        if (!bdd_is_false(dd, v.get()) && implication_pis) {
          // A conflict on SAT00000 alone, for example, removes every minterm in which it is true,
          // including those of implicants not yet examined.
          x.reset(bdd_and(dd, x.get(), fair.get()));
          v.reset(bdd_and(dd, v.get(), fair.get()));
        }
        if (verbosity >= 2) remaining = std::min(remaining, bdd_count_minterm(dd, x.get(), n_atoms));
      }
      // Set in the first round and kept, so the verdict does not count implicants again when later
      // rounds repeat them.
      if (looked == -1) looked = index;
      BaPsl_Log(env, 2, "\n\nExiting round %d after looking at %d prime implicants.\n\n", round, index);
      // A further round would put the same question to the stuck implicant. The rest of the round
      // was still examined, as another implicant could have given a path.
      if (!decided && stuck) {
        undecided = true;
        break;
      }
    }
    // The loop ended because v became empty: every implicant is refuted, hence the formula has no
    // fair path.
    if (!decided && !undecided) result = 0;
  }
  if (looked == -1) looked = 0;
  BaPsl_Log(env, 1, "The search stopped with %f remaining minterm(s).\n", remaining);
  BaPsl_Log(env, 1, "The search covered %f minterm(s).\n", total - remaining);
  BaPsl_Log(env, 1, "The search covered %f %% of all minterm(s).\n\n",
            total > 0 ? 100.0 * (total - remaining) / total : 0.0);
  // Undecided overrides the result, which still holds its starting value 0 and would read as
  // unsatisfiable.
  if (undecided) result = -1;
  verdict(env, result, looked, initial);
  StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
  BaPsl_Log_entryexit(env, __func__, 1, 0);
  return result;
}

// Puts the whole formula to one search and needs no abstraction to be built. The result is coded
// as in BaPsl_Ba_check: 1 satisfiable, 0 unsatisfiable, -1 undecided.
int BaPsl_Ba_check_noba(BaPsl_Ba_ptr self, bool use_bdd, bool date_translation, bool negated_variant, bool ltl_in_sonf,
                        bool automata_addon) {
  MarvoEnv_ptr env = self->env;
  BaPsl_Log_entryexit(env, __func__, 0, 0);
  ElFwdGuard elfwd(env, use_bdd);
  self->searches.clear();
  bdd_handle f = nullptr;
  // No atoms, pairs or assumptions are passed since the formula is concrete, and the bound is
  // lifted because no further round follows.
  const int code = fair_states(self, use_bdd, self->formula, &f, false, Nil, false, date_translation, negated_variant,
                               ltl_in_sonf, automata_addon, INT_MAX);
  BddHeld fair(self->dd, f);
  if (code == 2) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "BaPsl_Ba_check_noba: the bounded model checker failed");
  }
  // The code is tested first: without an answer the fair set is null and must not be examined.
  const int result = code != 0 ? -1 : (bdd_is_false(self->dd, fair.get()) ? 0 : 1);
  if (result < 0) {
    BaPsl_Log(env, 0, "The formula is undecided.\n\n\n");
  } else {
    BaPsl_Log(env, 0, "The formula is %s.\n\n\n", result == 1 ? "satisfiable" : "unsatisfiable");
  }
  StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
  BaPsl_Log_entryexit(env, __func__, 1, 0);
  return result;
}
