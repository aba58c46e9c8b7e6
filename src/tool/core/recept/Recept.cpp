// The receptiveness engine: a problem over a scalar machine and its
// uncontrollable variables, the total machine with a sink state, the test
// property "assumption -> G !sink" checked with BDDs, and its dump as a
// model file.
#include "kit/Owned.h"
#include "tool/core/recept/Recept.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/checks/TeldEngine.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/qe/qe.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "extension/core/qe/zolt/QeZolt.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/walkers/TeldWalkers.h"
#include "tool/core/utils/TeldOutputs.h"

struct ReceptProblem_TAG {
  // The settled engine: bdd, the only one built.
  TeldEngine engine = TeldEngine::Bdd;
  SexpFsm_ptr fsm = nullptr;
  BddFsm_ptr bdd_fsm = nullptr;
  node_ptr sink = Nil;
  NodeList_ptr uncontrollables = nullptr;
  bdd_handle uncontrollable_cube = nullptr;
  bool exist_elim = false;
};

namespace {

OptsHandler_ptr rc_opts(MarvoEnv_ptr env) { return OptsHandler_get_instance(env); }

node_ptr rc_find(MarvoEnv_ptr env, int kind, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, left, right);
}

// An absent section stands for TRUE.
node_ptr rc_or_true(MarvoEnv_ptr env, node_ptr e) { return e != Nil ? e : ExprMgr_true(MarvoEnv_get_expr_mgr(env)); }

// One BDD reference, released on every way out.
class Bdd {
 public:
  Bdd(DDMgr_ptr dd, bdd_handle b) : dd_(dd), b_(b) {}
  ~Bdd() {
    if (b_ != nullptr) bdd_free(dd_, b_);
  }
  Bdd(const Bdd&) = delete;
  Bdd& operator=(const Bdd&) = delete;
  bdd_handle get() const { return b_; }

 private:
  DDMgr_ptr dd_;
  bdd_handle b_;
};

void rc_commit(MarvoEnv_ptr env, const char* key, const char* layer) {
  if (!MarvoEnv_has_value(env, key)) return;
  BaseEnc_ptr enc = BASE_ENC(MarvoEnv_get_value(env, key));
  if (!BaseEnc_layer_occurs(enc, layer)) BaseEnc_commit_layer(enc, layer);
}

// The environment's sink: declared once in each environment (the leaf
// checks each build and destroy one), in a layer of its own committed to
// the encodings, and shared by every later problem there.
node_ptr rc_environment_sink(MarvoEnv_ptr env) {
  auto* st = MarvoEnv_get_symb_table(env);
  if (MarvoEnv_has_value(env, RECEPT_SINK_KEY)) {
    auto sink = MarvoEnv_get_as<node_ptr>(env, RECEPT_SINK_KEY);
    // A reset gives the environment a new symbol table.
    if (SymbTable_is_symbol_state_var(st, sink)) return sink;
    MarvoEnv_remove_value(env, RECEPT_SINK_KEY);
  }
  node_ptr sink = SymbTable_get_fresh_symbol_name(st, "__recept_sink");
  SymbLayer_ptr layer = SymbTable_get_layer(st, RECEPT_SINK_LAYER);
  if (layer == nullptr) layer = SymbTable_create_layer(st, RECEPT_SINK_LAYER, SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(layer, sink, SymbType_create(env, TAG_BOOLEAN, Nil));
  rc_commit(env, ENV_BOOL_ENCODER, RECEPT_SINK_LAYER);
  rc_commit(env, ENV_BDD_ENCODER, RECEPT_SINK_LAYER);
  rc_commit(env, ENV_ZOLT_ENCODER, RECEPT_SINK_LAYER);
  MarvoEnv_set_value(env, RECEPT_SINK_KEY, sink);
  return sink;
}

Set_t rc_uncontrollable_set(ReceptProblem_ptr self) {
  Set_t set = Set_MakeEmpty();
  for (ListIter it = NodeList_get_first_iter(self->uncontrollables); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    set = Set_AddMember(set, NodeList_get_elem_at(self->uncontrollables, it));
  }
  return set;
}

// The cube of the encoding's variables of the kinds in mask, less the
// uncontrollables (given as a cube of the same kinds).
bdd_handle rc_cube_without(DDMgr_ptr dd, bdd_handle all, bdd_handle minus) { return bdd_cube_diff(dd, all, minus); }

// The expression of "no initial state for these values of the
// uncontrollables": the initial states with the controllable state and
// frozen variables quantified away, negated.
node_ptr rc_blocking_init(MarvoEnv_ptr env, ReceptProblem_ptr self) {
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  Bdd init(dd, BddFsm_get_init(self->bdd_fsm));
  Bdd invar(dd, BddFsm_get_state_constraints(self->bdd_fsm));
  Bdd start(dd, bdd_and(dd, init.get(), invar.get()));
  Bdd state_frozen(dd, BddEnc_get_state_frozen_vars_cube(enc));
  Bdd c0(dd, rc_cube_without(dd, state_frozen.get(), self->uncontrollable_cube));
  Bdd some(dd, bdd_forsome(dd, start.get(), c0.get()));
  Bdd blocking(dd, bdd_not(dd, some.get()));
  return BddEnc_bdd_to_expr(enc, blocking.get());
}

// The expression of "no successor for these next values of the
// uncontrollables": the constrained relation with the controllable next
// state, input and frozen variables quantified away, negated.
node_ptr rc_blocking_trans(MarvoEnv_ptr env, ReceptProblem_ptr self, Set_t uncontrollables) {
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  Bdd trans(dd, BddFsm_get_monolithic_trans_bdd(self->bdd_fsm));
  Bdd invar(dd, BddFsm_get_state_constraints(self->bdd_fsm));
  Bdd next_invar(dd, BddEnc_state_var_to_next_state_var(enc, invar.get()));
  Bdd input(dd, BddFsm_get_input_constraints(self->bdd_fsm));
  Bdd r1(dd, bdd_and(dd, trans.get(), invar.get()));
  Bdd r2(dd, bdd_and(dd, r1.get(), next_invar.get()));
  Bdd relation(dd, bdd_and(dd, r2.get(), input.get()));

  Bdd next_all(dd, BddEnc_get_next_state_vars_cube(enc));
  Bdd next_unc(dd, BddEnc_get_vars_cube(enc, uncontrollables, BDD_ENC_NEXT_STATE));
  Bdd next_ctrl(dd, rc_cube_without(dd, next_all.get(), next_unc.get()));
  Bdd inputs(dd, BddEnc_get_input_vars_cube(enc));
  Bdd frozen(dd, BddEnc_get_frozen_vars_cube(enc));
  Bdd input_frozen(dd, bdd_and(dd, inputs.get(), frozen.get()));
  Bdd unc_input_frozen(dd, BddEnc_get_vars_cube(enc, uncontrollables, BDD_ENC_INPUT | BDD_ENC_FROZEN));
  Bdd input_frozen_ctrl(dd, rc_cube_without(dd, input_frozen.get(), unc_input_frozen.get()));
  Bdd c1(dd, bdd_and(dd, next_ctrl.get(), input_frozen_ctrl.get()));

  Bdd some(dd, bdd_forsome(dd, relation.get(), c1.get()));
  Bdd blocking(dd, bdd_not(dd, some.get()));
  return BddEnc_bdd_to_expr(enc, blocking.get());
}

// x := e becomes x = e and init(x) becomes x, so that the sections can be
// written where assignments are not allowed.
node_ptr rc_remove_eqdef(MarvoEnv_ptr env, node_ptr e) {
  if (e == Nil) return Nil;
  switch (node_get_type(e)) {
    case EQDEF:
      return rc_find(env, EQUAL, rc_remove_eqdef(env, car(e)), rc_remove_eqdef(env, cdr(e)));
    case SMALLINIT:
      return rc_remove_eqdef(env, car(e));
    case ATOM:
    case DOT:
    case BIT:
      return e;
    default:
      break;
  }
  if (node_is_leaf(e)) return e;
  return rc_find(env, node_get_type(e), rc_remove_eqdef(env, car(e)), rc_remove_eqdef(env, cdr(e)));
}

// The layers committed to the boolean encoding join the QE layer class for
// one elimination and leave it again on every path.
class QeLayersScope {
 public:
  explicit QeLayersScope(MarvoEnv_ptr env) : st_(MarvoEnv_get_symb_table(env)) {
    if (!SymbTable_layer_class_exists(st_, QE_LAYER_CLASS)) SymbTable_create_layer_class(st_, QE_LAYER_CLASS);
    const std::vector<std::string>* in_class = SymbTable_get_class_layer_names(st_, QE_LAYER_CLASS);
    const std::vector<std::string>* names = BaseEnc_get_committed_layer_names(BASE_ENC(MarvoEnv_get_bool_enc(env)));
    for (const std::string& n : *names) {
      bool present = false;
      if (in_class != nullptr) {
        for (const std::string& c : *in_class) present = present || c == n;
      }
      if (present) continue;
      SymbTable_layer_add_to_class(st_, n.c_str(), QE_LAYER_CLASS);
      added_.push_back(n);
    }
  }
  ~QeLayersScope() {
    for (const std::string& n : added_) SymbTable_layer_remove_from_class(st_, n.c_str(), QE_LAYER_CLASS);
  }
  QeLayersScope(const QeLayersScope&) = delete;
  QeLayersScope& operator=(const QeLayersScope&) = delete;

 private:
  SymbTable_ptr st_;
  std::vector<std::string> added_;
};

// exists W . phi without its quantifier, W restricted to what phi speaks of.
node_ptr rc_run_qe(MarvoEnv_ptr env, bool exist_elim, node_ptr phi, Set_t w) {
  // The eliminations read next(x) of a variable as a leaf of its own: a
  // next() around a whole constraint (next(INVAR)) is pushed onto the
  // variables it reads, or the next values W names would not be seen in it.
  phi = ExprMgr_move_next_to_leaves(MarvoEnv_get_expr_mgr(env), MarvoEnv_get_symb_table(env), phi);
  Set_t vars = qe_get_variables(env, phi);
  teld::Owned<Set_ReleaseSet> vars_held(vars);
  node_ptr list = Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    if (Set_IsMember(w, v)) list = NodeMgr_cons(nodes, v, list);
  }
  if (list == Nil) return phi;
  list = reverse_ns(nodes, list);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  if (exist_elim) {
    StreamMgr_print_output(streams, "QE using zoltexistelim...\n");
    for (node_ptr l = list; l != Nil; l = cdr(l)) {
      node_ptr v = node_get_type(car(l)) == NEXT ? car(car(l)) : car(l);
      SymbType_ptr type = SymbTable_get_var_type(st, v);
      // The solver's elimination knows no enumerations: the model is
      // outside what it takes, which is the user's to know.
      if (type != nullptr && SymbType_is_enum(type) && !SymbType_is_boolean(type)) {
        ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env),
                        "ZOLT Quantifier Elimination does not support enum in the model\n");
      }
    }
    ZoltEnc_ptr enc = zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(env));
    struct EncHeld {
      ZoltEnc_ptr e;
      ~EncHeld() { ZoltEnc_destroy(e); }
    } enc_held{enc};
    const QeZoltOpts vts{QE_ZOLT_LW, true, true, false};
    return Qe_Zolt_quantifier_elimination_extended(vts, env, enc, NodeMgr_find_node(nodes, EXIST, list, phi));
  }
  StreamMgr_print_output(streams, "QE using qe...\n");
  node_ptr formula =
      MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), NodeMgr_find_node(nodes, EXIST, list, phi));
  QeLayersScope layers(env);
  QeOpts opts{};
  Qe_get_default(&opts, MarvoEnv_get_opts_handler(env));
  opts.engine = QE_ENGINE_STRUCTURAL;
  Qe_Structural_read_opts(&opts.structural, "ACEGLP");
  return Qe_quantifier_elimination(env, formula, opts);
}

// The values of var whose encoding sets bit: walked down the encoding's
// tree, a value counts where the path to it takes the bit's then-branch.
void rc_values_with_bit(node_ptr tree, node_ptr bit, bool set, std::vector<node_ptr>* out) {
  if (tree == Nil) return;
  if (node_get_type(tree) != IFTHENELSE) {
    if (set) out->push_back(tree);
    return;
  }
  node_ptr cond = car(car(tree));
  rc_values_with_bit(cdr(car(tree)), bit, set || cond == bit, out);
  rc_values_with_bit(cdr(tree), bit, set && cond != bit, out);
}

// The meaning of one bit of the boolean encoding over its variable: a
// digit of a word, or the values of an enumeration whose encoding sets it.
// A bit the path to a value does not test reads as false there; whatever
// was built over the bits by the encoding does not depend on it.
node_ptr rc_bit_meaning(MarvoEnv_ptr env, BoolEnc_ptr enc, node_ptr bit) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  node_ptr var = BoolEnc_get_scalar_var_from_bit(enc, bit);
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  if (type != nullptr && SymbType_is_word(type)) {
    node_ptr k = ExprMgr_number(em, BoolEnc_get_index_from_bit(enc, bit));
    return ExprMgr_word1_to_bool(em, ExprMgr_word_bit_select(em, var, rc_find(env, COLON, k, k)));
  }
  std::vector<node_ptr> values;
  rc_values_with_bit(BoolEnc_get_var_encoding(enc, var), bit, false, &values);
  node_ptr meaning = ExprMgr_false(em);
  for (node_ptr v : values) meaning = ExprMgr_or(em, meaning, ExprMgr_equal(em, var, v, st));
  return meaning;
}

// e with every bit of the boolean encoding put back as the expression over
// its variable that it stands for. The structural elimination works on the
// bits of finite variables, so its results speak of them; a model file
// declares the variables only, and a bit written there would read back as
// a variable of its own, free of the one it encodes.
node_ptr rc_bits_to_scalars(MarvoEnv_ptr env, node_ptr e, std::unordered_map<node_ptr, node_ptr>* memo) {
  if (e == Nil || node_is_leaf(e)) return e;
  auto hit = memo->find(e);
  if (hit != memo->end()) return hit->second;
  node_ptr out = e;
  BoolEnc_ptr enc = MarvoEnv_has_value(env, ENV_BOOL_ENCODER) ? MarvoEnv_get_bool_enc(env) : nullptr;
  const int kind = node_get_type(e);
  if (kind == BIT && enc != nullptr && BoolEnc_is_var_bit(enc, e)) {
    out = rc_bit_meaning(env, enc, e);
  } else if (kind != ATOM && kind != DOT && kind != BIT && kind != NUMBER) {
    node_ptr l = rc_bits_to_scalars(env, car(e), memo);
    node_ptr r = rc_bits_to_scalars(env, cdr(e), memo);
    if (l != car(e) || r != cdr(e)) out = rc_find(env, kind, l, r);
  }
  memo->emplace(e, out);
  return out;
}

Set_t rc_fsm_vars_without(SexpFsm_ptr fsm, Set_t unc, bool next_of_state) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(SymbTable_get_environment(st));
  Set_t out = Set_MakeEmpty();
  Set_t vars = SexpFsm_get_vars(fsm);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    if (Set_IsMember(unc, v)) continue;
    const bool stays = SymbTable_is_symbol_input_var(st, v) || SymbTable_is_symbol_frozen_var(st, v);
    out = Set_AddMember(out, next_of_state && !stays ? NodeMgr_find_node(nodes, NEXT, v, Nil) : v);
  }
  return out;
}

node_ptr rc_test_formula(MarvoEnv_ptr env, ReceptProblem_ptr self, node_ptr assumption) {
  node_ptr never_sink = rc_find(env, OP_GLOBAL, rc_find(env, NOT, self->sink, Nil), Nil);
  return rc_find(env, IMPLIES, rc_or_true(env, assumption), never_sink);
}

}  // namespace

void Recept_init(MarvoEnv_ptr env) { (void)env; }
void Recept_quit(MarvoEnv_ptr env) { (void)env; }

ReceptProblem_ptr Recept_problem_create(MarvoEnv_ptr env, TeldEngine engine, SexpFsm_ptr fsm, node_ptr sink,
                                        NodeList_ptr uncontrollables) {
  if (fsm == nullptr) {
    Teld_warning_or_error_message(env, false, "Error: the model must be built before the receptiveness check\n");
  }
  if (engine == TeldEngine::Auto) engine = TeldEngine_decide(env, nullptr, fsm, {}).row->engine;
  if (sink == Nil) sink = rc_environment_sink(env);

  auto* self = new ReceptProblem_TAG;
  self->engine = engine;
  self->fsm = fsm;
  self->sink = sink;
  self->uncontrollables = uncontrollables;
  // The SMT engine quantifies by elimination: no BDD machine.
  if (engine != TeldEngine::Bdd) return self;
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  self->bdd_fsm =
      FsmBuilder_create_bdd_fsm(MarvoEnv_get_fsm_builder(env), enc, fsm, get_partition_method(rc_opts(env)));
  Set_t unc = rc_uncontrollable_set(self);
  self->uncontrollable_cube = BddEnc_get_vars_cube(enc, unc, BDD_ENC_CURRENT_STATE | BDD_ENC_INPUT | BDD_ENC_FROZEN);
  Set_ReleaseSet(unc);
  return self;
}

void Recept_problem_destroy(MarvoEnv_ptr env, ReceptProblem_ptr self) {
  if (self == nullptr) return;
  if (self->uncontrollable_cube != nullptr)
    bdd_free(BddEnc_get_dd_manager(MarvoEnv_get_bdd_enc(env)), self->uncontrollable_cube);
  if (self->bdd_fsm != nullptr) BddFsm_destroy(self->bdd_fsm);
  delete self;
}

void Recept_problem_set_exist_elim(ReceptProblem_ptr self, bool value) { self->exist_elim = value; }
node_ptr Recept_problem_get_sink(ReceptProblem_ptr self) { return self->sink; }
TeldEngine Recept_problem_get_engine(ReceptProblem_ptr self) { return self->engine; }

SexpFsm_ptr Recept_build_total_fsm(MarvoEnv_ptr env, ReceptProblem_ptr self) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(self->fsm);
  node_ptr s = self->sink;
  node_ptr not_s = ExprMgr_not(em, s);
  node_ptr next_s = rc_find(env, NEXT, s, Nil);
  node_ptr not_next_s = ExprMgr_not(em, next_s);

  Set_t unc = rc_uncontrollable_set(self);
  teld::Owned<Set_ReleaseSet> unc_held(unc);

  node_ptr init = rc_or_true(env, SexpFsm_get_init(self->fsm));
  node_ptr invar = rc_or_true(env, SexpFsm_get_invar(self->fsm));
  node_ptr trans = rc_or_true(env, SexpFsm_get_trans(self->fsm));
  node_ptr input = rc_or_true(env, SexpFsm_get_input(self->fsm));

  const bool smt = self->engine != TeldEngine::Bdd;
  node_ptr g = Nil;
  if (smt) {
    Set_t w = rc_fsm_vars_without(self->fsm, unc, false);
    teld::Owned<Set_ReleaseSet> w_held(w);
    g = ExprMgr_not(em, rc_run_qe(env, self->exist_elim, rc_remove_eqdef(env, ExprMgr_and(em, init, invar)), w));
  } else {
    g = rc_blocking_init(env, self);
  }
  node_ptr total_init = ExprMgr_or(em, ExprMgr_and(em, ExprMgr_and(em, init, invar), not_s), ExprMgr_and(em, g, s));

  node_ptr next_invar = rc_find(env, NEXT, invar, Nil);
  if (ExprMgr_is_true(em, invar)) next_invar = invar;
  node_ptr u = Nil;
  if (smt) {
    Set_t w = rc_fsm_vars_without(self->fsm, unc, true);
    teld::Owned<Set_ReleaseSet> w_held(w);
    node_ptr relation = rc_remove_eqdef(env, ExprMgr_and(em, ExprMgr_and(em, trans, invar), next_invar));
    u = ExprMgr_not(em, rc_run_qe(env, self->exist_elim, relation, w));
  } else {
    u = rc_blocking_trans(env, self, unc);
  }
  node_ptr moving = ExprMgr_and(em, ExprMgr_and(em, ExprMgr_and(em, ExprMgr_and(em, trans, invar), next_invar), input),
                                ExprMgr_and(em, not_s, not_next_s));
  node_ptr total_trans = ExprMgr_or(em, ExprMgr_or(em, moving, ExprMgr_and(em, s, next_s)),
                                    ExprMgr_and(em, u, ExprMgr_and(em, not_s, next_s)));

  FlatHierarchy_ptr source = SexpFsm_get_hierarchy(self->fsm);
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  teld::Owned<FlatHierarchy_destroy> fh_held(fh);
  FlatHierarchy_set_init(fh, total_init);
  FlatHierarchy_set_trans(fh, total_trans);
  FlatHierarchy_set_justice(fh, SexpFsm_get_justice(self->fsm));
  FlatHierarchy_set_compassion(fh, SexpFsm_get_compassion(self->fsm));
  Set_t vars = FlatHierarchy_get_vars(source);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(fh, static_cast<node_ptr>(Set_GetMember(vars, it)));
  }
  // The sink is a variable of the total machine as well.
  if (!Set_IsMember(FlatHierarchy_get_vars(fh), s)) FlatHierarchy_add_var(fh, s);
  return SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
}

Prop_ptr Recept_build_receptiveness_test(MarvoEnv_ptr env, ReceptProblem_ptr self, SexpFsm_ptr total,
                                         node_ptr assumption) {
  SexpFsm_ptr built = nullptr;
  if (total == nullptr) total = built = Recept_build_total_fsm(env, self);
  teld::Owned<SexpFsm_destroy> total_held(built);
  Prop_ptr prop = Prop_create_partial(env, rc_test_formula(env, self, assumption), Prop_Ltl);
  Prop_set_scalar_sexp_fsm(prop, total);
  if (self->engine == TeldEngine::Bdd) {
    BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(MarvoEnv_get_fsm_builder(env), MarvoEnv_get_bdd_enc(env), total,
                                               get_partition_method(rc_opts(env)));
    Prop_set_bdd_fsm(prop, bdd);
    BddFsm_destroy(bdd);
  }
  return prop;
}

int Recept_test_receptiveness(MarvoEnv_ptr env, ReceptProblem_ptr self, SexpFsm_ptr total, node_ptr assumption) {
  SexpFsm_ptr built = nullptr;
  if (total == nullptr) total = built = Recept_build_total_fsm(env, self);
  teld::Owned<SexpFsm_destroy> total_held(built);
  Prop_ptr prop = Recept_build_receptiveness_test(env, self, total, assumption);
  teld::Owned<Prop_destroy> held(prop);
  if (self->engine == TeldEngine::Bdd) {
    Ltl_CheckLtlSpec(env, prop);
    return Prop_get_status(prop);
  }
  Ic3ZoltIc3Opts options;
  Ic3_zoltic3_opts_init_ltl(&options, env);
  // Outside the theories IC3 takes, bounded model checking to bound 10
  // over every loop-back.
  if (!Ic3_smt_check_theory_fsm_constraints(env, total, &options, false)) {
    Zoltrix_bmc_check_ltl(env, prop, 10, Bmc_Utils_GetAllLoopbacks(), 0, false, BMC_DUMP_NONE, nullptr);
  } else {
    Ic3_smt_check_ltl_property(env, prop, &options, nullptr, nullptr);
  }
  return Prop_get_status(prop);
}

void Recept_dump_receptiveness_duz(MarvoEnv_ptr env, ReceptProblem_ptr self, SexpFsm_ptr total, node_ptr assumption,
                                   const char* file_name) {
  SexpFsm_ptr built = nullptr;
  if (total == nullptr) total = built = Recept_build_total_fsm(env, self);
  teld::Owned<SexpFsm_destroy> total_held(built);
  Prop_ptr prop = Recept_build_receptiveness_test(env, self, total, assumption);
  teld::Owned<Prop_destroy> prop_held(prop);

  teld::OutputOpen why;
  std::FILE* file = TeldOutputs_open(env, file_name, teld::OutputMode::kReplace, &why);
  if (file == nullptr) {
    TeldOutputs_tell_refusal(env, file_name, why);
    Teld_warning_or_error_message(env, false, "Error: cannot open file %s for writing\n", file_name);
  }
  struct FileHeld {
    std::FILE* file;
    ~FileHeld() { std::fclose(file); }
  } file_held{file};

  // Shared subexpressions would be written as defines of their own.
  OptsHandler_ptr opts = rc_opts(env);
  struct DagHeld {
    OptsHandler_ptr opts;
    bool on;
    ~DagHeld() {
      if (on) opt_enable_daggifier(opts);
    }
  } dag{opts, opt_is_daggifier_enabled(opts)};
  if (dag.on) opt_disable_daggifier(opts);

  // The model's own layers: the bits of the boolean encoding are no
  // variables of the model, and the sections speak of the variables they
  // encode instead.
  SymbTable_ptr st = SexpFsm_get_symb_table(total);
  std::vector<const char*> layers;
  NodeList_ptr all = SymbTable_get_layers(st);
  for (ListIter it = NodeList_get_first_iter(all); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    const char* name = SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(all, it)));
    if (!BoolEnc_is_bool_layer(name)) layers.push_back(name);
  }
  layers.push_back(nullptr);
  std::unordered_map<node_ptr, node_ptr> memo;
  auto section = [&](node_ptr e) { return rc_bits_to_scalars(env, rc_remove_eqdef(env, e), &memo); };

  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  teld::Owned<FlatHierarchy_destroy> fh_held(fh);
  FlatHierarchy_set_init(fh, section(SexpFsm_get_init(total)));
  FlatHierarchy_set_invar(fh, section(SexpFsm_get_invar(total)));
  FlatHierarchy_set_trans(fh, section(SexpFsm_get_trans(total)));
  FlatHierarchy_set_justice(fh, section(SexpFsm_get_justice(total)));
  FlatHierarchy_set_compassion(fh, section(SexpFsm_get_compassion(total)));
  node_ptr spec = rc_find(env, LTLSPEC, section(Prop_get_expr_core(prop)), Prop_get_name(prop));
  FlatHierarchy_set_ltlspec(fh, NodeMgr_cons(MarvoEnv_get_node_mgr(env), spec, Nil));
  const TeldModelTextScope model_text(env);
  Compile_WriteFlattenModel(env, file, st, layers.data(), "MODULE main", fh, false);
}
