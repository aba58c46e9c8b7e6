// The SMT SBMC encoding against its SAT twin on finite models: for random
// harness models (with an input added) and booleanised LTL formulas with
// past operators, both encodings are built side by side on one
// environment, and step by step their LTL information, state vectors,
// InLoop chains, simple paths, k-invariant constraints (future and past
// parts, strengthened or not), base constraints and k-dependent
// constraints must agree, the SMT side's expressions read as BEs over the
// twin's variables.
#include <map>

#include "checker/core/bmc/sbmc/sbmcStructs.h"
#include "checker/core/bmc/sbmc/sbmcTableauInc.h"
#include "checker/core/bmc/sbmc/sbmcTableauIncLTLformula.h"
#include "checker/core/bmc/sbmc/sbmc_fixture.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/mc/model_harness.h"
#include "checker/core/wff/wff.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauInc.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauIncLTLformula.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"
#include "teld_test_seeds.h"

namespace {

using harness::FormulaPtr;

// The twin's own layer is named SBMC_INC_LAYER_NAME, so both encodings can stand in one symbol
// table at once. drop() finds the two layers again by these names.
const char* const kTwinLayer = "zolt sbmc twin";

// A test calls start() once per model, then encode() and compare_up_to() for each formula on it.
// encode() begins with drop(), which removes the previous pair of encodings but keeps the SMT
// encoder, so several formulas can share one environment.
class ZoltSbmcTwinTest : public ExecTest, public testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    // drop() takes layers out of zenc, so it must run before the encoder is destroyed, and both
    // before the base class tears down the environment.
    drop();
    if (zenc != nullptr) ZoltEnc_destroy(zenc);
    zenc = nullptr;
    ExecTest::TearDown();
  }
  // The model with an input of its own, its SMT encoder and its BE
  // machine.
  bool start(const harness::Model& m) {
    // The same order as in TearDown(), and ahead of restart(), because the layers, maps and
    // encoder belong to the environment in use until then.
    drop();
    if (zenc != nullptr) ZoltEnc_destroy(zenc);
    zenc = nullptr;
    restart();
    // The declaration is appended to the model's text, so it lands in the last module of that
    // text. The test later finds the variable with qualified("in0").
    if (!setup(m.text({}) + "IVAR in0 : boolean;\n")) return false;
    zenc = ZoltEnc_create(enc, true);
    // The encoder can use a layer's variables only once that layer is committed to it. encode()
    // does the same later for the layer of the translation variables.
    BaseEnc_commit_layer(BASE_ENC(zenc), "model");
    be = BeEnc_get_be_manager(be_enc);
    em = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    return true;
  }
  // Flattening resolves the atom's names to the nodes the symbol table holds, so both encodings
  // see the same variables.
  node_ptr compiled(const std::string& text) {
    node_ptr e = Compile_compile_nextwff_from_string(env, st, text.c_str());
    return Compile_FlattenSexp(st, e, Nil);
  }
  // Translates the harness formula bottom up. Unary operators return from the switch, and binary
  // ones leave through default to the chain below. That chain takes whatever is left as SINCE, so
  // a new harness operator needs a case of its own.
  node_ptr formula_of(const FormulaPtr& f) {
    switch (f->op) {
      case harness::kAtom:
        return compiled(f->atom.text);
      case harness::kNot:
        return op(NOT, formula_of(f->a));
      case harness::kX:
        return op(OP_NEXT, formula_of(f->a));
      case harness::kG:
        return op(OP_GLOBAL, formula_of(f->a));
      case harness::kF:
        return op(OP_FUTURE, formula_of(f->a));
      case harness::kY:
        return op(OP_PREC, formula_of(f->a));
      case harness::kZ:
        return op(OP_NOTPRECNOT, formula_of(f->a));
      case harness::kH:
        return op(OP_HISTORICAL, formula_of(f->a));
      case harness::kO:
        return op(OP_ONCE, formula_of(f->a));
      default:
        break;
    }
    const int kind = f->op == harness::kAnd       ? AND
                     : f->op == harness::kOr      ? OR
                     : f->op == harness::kImplies ? IMPLIES
                     : f->op == harness::kU       ? UNTIL
                                                  : SINCE;
    // The left operand is built in a statement of its own. C++ leaves the evaluation order of
    // arguments open, and this way nodes are created in the same order with any compiler.
    node_ptr a = formula_of(f->a);
    return op(kind, a, formula_of(f->b));
  }

  // Both encodings of g: the twin's layer as its driver makes it, ours in
  // a layer of its own, its names kept apart by a later identifier.
  void encode(node_ptr g, bool past_depth) {
    // Layer names are fixed, so the layers of an earlier formula must be gone before new ones are
    // created under the same names.
    drop();
    formula = g;
    twin_vars = sbmc_state_vars_create(env);
    ASSERT_TRUE(guarded([&] {
      twin_map = sbmc_bmc_inc_setup_layer(env, be_fsm, enc, twin_vars, g, past_depth, &twin_sp);
      sbmc_find_relevant_vars(twin_vars, be_fsm, g);
    }));
    while (zolt_sbmc_get_unique_id(env) < 1000) zolt_sbmc_increment_unique_id(env);
    // Creating the record raises the identifier once more. The first encoding in an environment
    // therefore names its variables with 1001_, the next with 1002_, since the loop above then has
    // nothing left to do.
    vars = zolt_sbmc_state_vars_create(env);
    ASSERT_TRUE(guarded([&] {
      layer = SymbTable_create_layer(st, kTwinLayer, SYMB_LAYER_POS_BOTTOM);
      zolt_sbmc_state_vars_set_l_var(vars, zolt_sbmc_add_new_state_variable(env, layer, "#LTL_l"));
      zolt_sbmc_state_vars_set_LoopExists_var(vars, zolt_sbmc_add_new_state_variable(env, layer, "#LTL_LoopExists"));
      zolt_sbmc_state_vars_set_LastState_var(vars, zolt_sbmc_add_new_state_variable(env, layer, "#LTL_LastState"));
      // Declares the translation variables in the layer, files them in the three lists of vars and
      // returns the map from formula node to record that the rest of the test walks.
      map = zolt_sbmc_init_LTL_info(env, layer, g, zolt_sbmc_state_vars_get_translation_vars_pd0(vars),
                                    zolt_sbmc_state_vars_get_translation_vars_pdx(vars),
                                    zolt_sbmc_state_vars_get_translation_vars_aux(vars), false, past_depth);
      // The commits wait until the last variable is declared, so that the encodings take in the
      // complete layer. The boolean encoding gets it before the SMT encoder, and drop() removes it
      // the other way round.
      BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(zenc))), kTwinLayer);
      BaseEnc_commit_layer(BASE_ENC(zenc), kTwinLayer);
    }));
    // The simple paths compare the twin's variables on both sides.
    lsGen gen;
    lsGeneric data;
    // The variables are shared nodes, not copies. be_of() does not find them in to_twin and so
    // reads them under their own names, which is right for model variables.
    lsForEachItem(sbmc_state_vars_get_simple_path_system_vars(twin_vars), gen, data) {
      NodeList_append(zolt_sbmc_state_vars_get_simple_path_system_vars(vars), data);
    }
    // Our variables read as the twin's: the records must match node by
    // node.
    to_twin.clear();
    to_twin[zolt_sbmc_state_vars_get_l_var(vars)] = sbmc_state_vars_get_l_var(twin_vars);
    to_twin[zolt_sbmc_state_vars_get_LoopExists_var(vars)] = sbmc_state_vars_get_LoopExists_var(twin_vars);
    to_twin[zolt_sbmc_state_vars_get_LastState_var(vars)] = sbmc_state_vars_get_LastState_var(twin_vars);
    // Both maps are keyed by the same formula nodes, so a record's counterpart is found by n
    // itself. This loop shows that each of our nodes has one, and the size check after it rules
    // out extra nodes on the twin's side.
    for (const auto& [n, mine] : assoc_entries<node_ptr, SbmcNodeInfo>(map)) {
      SbmcNodeInfo theirs = sbmc_node_info_assoc_find(twin_map, n);
      ASSERT_NE(theirs, nullptr) << text_of(n);
      // Equal depths matter beyond the check itself: compare_up_to() runs d up to our record's
      // depth and reads the twin's vectors with the same index.
      ASSERT_EQ(sbmc_node_info_get_past_depth(mine), sbmc_node_info_get_past_depth(theirs)) << text_of(n);
      array_t* a = sbmc_node_info_get_trans_vars(mine);
      array_t* b = sbmc_node_info_get_trans_vars(theirs);
      // A node may have no translation variables, but then it must have none on both sides.
      // Otherwise the loop below pairs them by depth, entry d of ours with entry d of the twin's.
      ASSERT_EQ(a == nullptr, b == nullptr) << text_of(n);
      for (int d = 0; a != nullptr && d < array_n(a); ++d)
        to_twin[array_fetch(node_ptr, a, d)] = array_fetch(node_ptr, b, d);
      // An auxiliary variable present on one side only would stay unpaired. be_of() would then
      // look it up in be_enc under our name, where encode() does not commit our layer.
      ASSERT_EQ(sbmc_node_info_get_aux_F_node(mine) == Nil, sbmc_node_info_get_aux_F_node(theirs) == Nil);
      ASSERT_EQ(sbmc_node_info_get_aux_G_node(mine) == Nil, sbmc_node_info_get_aux_G_node(theirs) == Nil);
      if (sbmc_node_info_get_aux_F_node(mine) != Nil) {
        to_twin[sbmc_node_info_get_aux_F_node(mine)] = sbmc_node_info_get_aux_F_node(theirs);
      }
      if (sbmc_node_info_get_aux_G_node(mine) != Nil) {
        to_twin[sbmc_node_info_get_aux_G_node(mine)] = sbmc_node_info_get_aux_G_node(theirs);
      }
    }
    ASSERT_EQ(static_cast<int>(assoc_entries<node_ptr, SbmcNodeInfo>(twin_map).size()),
              static_cast<int>(assoc_entries<node_ptr, SbmcNodeInfo>(map).size()));
    // LoopExists is taken at time 0 on both sides, and this one expression is handed to the
    // constraints of each step, whatever their own time.
    loop_exists = ExprMgr_attime(em, zolt_sbmc_state_vars_get_LoopExists_var(vars), 0, nullptr);
    twin_loop_exists = BeEnc_name_to_timed(be_enc, sbmc_state_vars_get_LoopExists_var(twin_vars), 0);
    // The arrays start empty, the 1 being only room reserved. compare_up_to() has build_InLoop_i
    // fill entry i before it reads that entry.
    inloop = array_alloc(node_ptr, 1);
    twin_inloop = array_alloc(be_ptr, 1);
  }
  // Undoes encode() and may be called at any stage, also twice in a row or after an encode() that
  // stopped halfway: members are tested before use and set back to null.
  void drop() {
    if (map != nullptr) {
      // The table does not own its records, so they are freed through the callback first and the
      // table itself afterwards.
      clear_assoc_and_free_entries(map, sbmc_node_info_free_func);
      free_assoc(map);
    }
    map = nullptr;
    if (twin_map != nullptr) sbmc_node_info_assoc_free(&twin_map);
    for (array_t** a : {&inloop, &twin_inloop}) {
      if (*a != nullptr) array_free(*a);
      *a = nullptr;
    }
    // Without an encoder there is no boolean encoding to ask for, and the null makes the loop
    // below skip both layers.
    BoolEnc_ptr bool_enc = zenc != nullptr ? BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(zenc)) : nullptr;
    for (const char* name : {kTwinLayer, SBMC_INC_LAYER_NAME}) {
      if (bool_enc == nullptr || SymbTable_get_layer(st, name) == nullptr) continue;
      // A layer must leave the encodings before the symbol table destroys it, or they would keep a
      // dangling pointer. The boolean encoding comes last because the others build on it. The
      // occurrence test is needed since a layer need not be committed to each of them.
      for (BaseEnc_ptr e : {BASE_ENC(zenc), BASE_ENC(enc), BASE_ENC(be_enc), BASE_ENC(bool_enc)}) {
        if (e != nullptr && BaseEnc_layer_occurs(e, name)) BaseEnc_remove_layer(e, name);
      }
      SymbTable_remove_layer(st, SymbTable_get_layer(st, name));
    }
    layer = nullptr;
    // Our destroy function accepts null, so this call needs no test of its own.
    zolt_sbmc_state_vars_destroy(vars);
    vars = nullptr;
    if (twin_vars != nullptr) sbmc_state_vars_destroy(twin_vars);
    twin_vars = nullptr;
  }

  // Our expression as a BE over the twin's variables.
  be_ptr be_of(node_ptr e) {
    // Expressions share subterms, and without this table a shared node would be translated again
    // on each path to it. Entries depend on to_twin and on the BE manager, so the test clears the
    // table before each encode().
    auto hit = bes.find(e);
    if (hit != bes.end()) return hit->second;
    be_ptr r = nullptr;
    switch (node_get_type(e)) {
      case TRUE:
        r = Be_Truth(be);
        break;
      case FALSE:
        r = Be_Falsity(be);
        break;
      case NOT:
        r = Be_Not(be, be_of(car(e)));
        break;
      case AND:
        r = Be_And(be, be_of(car(e)), be_of(cdr(e)));
        break;
      case OR:
        r = Be_Or(be, be_of(car(e)), be_of(cdr(e)));
        break;
      case IMPLIES:
        r = Be_Implies(be, be_of(car(e)), be_of(cdr(e)));
        break;
      case IFF:
      case XNOR:
        r = Be_Iff(be, be_of(car(e)), be_of(cdr(e)));
        break;
      case XOR:
        r = Be_Xor(be, be_of(car(e)), be_of(cdr(e)));
        break;
      case CASE:
      case IFTHENELSE:
        // The node has the shape ((condition, then), else): the inner pair holds the condition and
        // the value chosen when it is true, and the right child holds the other value.
        r = Be_Ite(be, be_of(car(car(e))), be_of(cdr(car(e))), be_of(cdr(e)));
        break;
      case ATTIME: {
        auto twin = to_twin.find(car(e));
        // Only the name is exchanged, the time stays: our l at time 5 becomes the twin's l at time
        // 5. Names missing from to_twin are model variables, which both sides share.
        r = BeEnc_name_to_timed(be_enc, twin != to_twin.end() ? twin->second : car(e), node_get_int(cdr(e)));
        break;
      }
      default:
        // Records a failure but still returns a BE, so the walk ends normally and the message
        // shows which expression had no translation.
        ADD_FAILURE() << "no BE for " << text_of(e);
        r = Be_Falsity(be);
    }
    bes[e] = r;
    return r;
  }
  bool same(node_ptr mine, be_ptr theirs) {
    be_ptr b = be_of(mine);
    // BEs are shared, so equal pointers settle most of the simple cases cheaply. Different
    // pointers may still mean the same function, which the equivalence check decides.
    return b == theirs || sbmctest::equivalent(env, be_enc, b, theirs);
  }
  // Consumes the list, so a caller that needs its length must read it first. An empty list gives
  // truth, which lets a step without constraints match one whose constraints are trivial.
  be_ptr conjunction(NodeList_ptr list) {
    be_ptr r = Be_Truth(be);
    ListIter it;
    NODE_LIST_FOREACH(list, it) r = Be_And(be, r, be_of(static_cast<node_ptr>(NodeList_get_elem_at(list, it))));
    NodeList_destroy(list);
    return r;
  }
  be_ptr conjunction(lsList list) {
    be_ptr r = Be_Truth(be);
    lsGen gen;
    lsGeneric data;
    lsForEachItem(list, gen, data) r = Be_And(be, r, static_cast<be_ptr>(data));
    // The null callback frees the list cells only, because the BEs in them belong to the manager.
    lsDestroy(list, nullptr);
    return r;
  }

  // Both encodings through bound k, compared step by step; the number of
  // comparisons made.
  int compare_up_to(int k) {
    int compared = 0;
    node_ptr last_var = zolt_sbmc_state_vars_get_LastState_var(vars);
    node_ptr twin_last = sbmc_state_vars_get_LastState_var(twin_vars);
    EXPECT_TRUE(guarded([&] {
      // Runs one step past the bound, so the vectors of step k + 1 exist before the constraints of
      // step k are built. With k = 3 the last t is real_k(4) = 6, which makes seven vectors: L, E
      // and the states 0 to 4.
      for (int t = 0; t <= zolt_sbmc_real_k(k + 1); ++t) {
        zolt_sbmc_init_state_vector(zenc, formula, map, t, last_var, loop_exists);
        sbmc_init_state_vector(be_enc, formula, twin_map, t, twin_last, twin_loop_exists);
        for (const auto& [n, mine] : assoc_entries<node_ptr, SbmcNodeInfo>(map)) {
          SbmcNodeInfo theirs = sbmc_node_info_assoc_find(twin_map, n);
          for (unsigned d = 0; d <= sbmc_node_info_get_past_depth(mine); ++d) {
            // trans_bes is indexed by time and then by past depth. The two encodings use the same
            // record type but store different things in it, expressions here and BEs in the
            // twin's, hence the different element types.
            node_ptr a = array_fetch(node_ptr, array_fetch(array_t*, sbmc_node_info_get_trans_bes(mine), t),
                                     static_cast<int>(d));
            be_ptr b = array_fetch(be_ptr, array_fetch(array_t*, sbmc_node_info_get_trans_bes(theirs), t),
                                   static_cast<int>(d));
            EXPECT_TRUE(same(a, b)) << "[[" << text_of(n) << "]](" << t << ", " << d << ")";
            ++compared;
          }
        }
      }
      for (int i = 0; i <= k; ++i) {
        node_ptr c = zolt_sbmc_build_InLoop_i(zenc, vars, inloop, i);
        be_ptr tc = sbmc_build_InLoop_i(be_enc, twin_vars, twin_inloop, i);
        // A step may yield no constraint, shown as Nil on our side and as null on the twin's. They
        // must agree on that before the constraints can be compared.
        EXPECT_EQ(c == Nil, tc == nullptr);
        if (c != Nil) {
          EXPECT_TRUE(same(c, tc)) << "InLoop constraint " << i;
        }
        EXPECT_TRUE(same(array_fetch(node_ptr, inloop, i), array_fetch(be_ptr, twin_inloop, i))) << "InLoop " << i;
        compared += 2;
        NodeList_ptr paths = zolt_sbmc_SimplePaths(zenc, vars, inloop, i);
        lsList twin_paths = sbmc_SimplePaths(be_enc, twin_vars, twin_inloop, i);
        // The lengths are read here because formula_and() and conjunction() destroy the lists in
        // the next statement.
        EXPECT_EQ(NodeList_get_length(paths), lsLength(twin_paths));
        EXPECT_TRUE(same(formula_and(paths), conjunction(twin_paths))) << "SimplePaths " << i;
        // Step i lives at time real_k(i), two later than i because L and E come first: for i = 3
        // both l and LastState are read at time 5.
        node_ptr l_i = ExprMgr_attime(em, zolt_sbmc_state_vars_get_l_var(vars), zolt_sbmc_real_k(i), nullptr);
        node_ptr last_i = ExprMgr_attime(em, last_var, zolt_sbmc_real_k(i), nullptr);
        be_ptr twin_l_i = BeEnc_name_to_timed(be_enc, sbmc_state_vars_get_l_var(twin_vars), zolt_sbmc_real_k(i));
        be_ptr twin_last_i = BeEnc_name_to_timed(be_enc, twin_last, zolt_sbmc_real_k(i));
        node_ptr in_i = array_fetch(node_ptr, inloop, i);
        be_ptr twin_in_i = array_fetch(be_ptr, twin_inloop, i);
        for (bool strengthen : {true, false}) {
          be_ptr fut = conjunction(
              zolt_sbmc_unroll_invariant_f(zenc, formula, i, map, in_i, l_i, last_i, loop_exists, strengthen));
          be_ptr twin_fut =
              conjunction(sbmc_unroll_invariant_f(be_enc, formula, static_cast<unsigned>(i), twin_map, twin_in_i,
                                                  twin_l_i, twin_last_i, twin_loop_exists, strengthen ? 1 : 0));
          EXPECT_TRUE(fut == twin_fut || sbmctest::equivalent(env, be_enc, fut, twin_fut))
              << "future part of step " << i << (strengthen ? "" : " unstrengthened");
          // The argument order differs between the two functions: ours takes l before InLoop, the
          // twin takes InLoop before l. Swapping them would still compile, since both have the
          // same type.
          be_ptr pas = conjunction(zolt_sbmc_unroll_invariant_p(zenc, formula, i, map, l_i, in_i, strengthen));
          be_ptr twin_pas = conjunction(sbmc_unroll_invariant_p(be_enc, formula, static_cast<unsigned>(i), twin_map,
                                                                twin_in_i, twin_l_i, strengthen ? 1 : 0));
          EXPECT_TRUE(pas == twin_pas || sbmctest::equivalent(env, be_enc, pas, twin_pas))
              << "past part of step " << i << (strengthen ? "" : " unstrengthened");
          compared += 2;
        }
        // Receives the whole InLoop array rather than one entry, so it must follow the
        // build_InLoop_i call that fills entry i.
        be_ptr dep = conjunction(zolt_sbmc_dependent(zenc, formula, i, vars, inloop, loop_exists, map));
        be_ptr twin_dep =
            conjunction(sbmc_dependent(be_enc, formula, i, twin_vars, twin_inloop, twin_loop_exists, twin_map));
        EXPECT_TRUE(dep == twin_dep || sbmctest::equivalent(env, be_enc, dep, twin_dep))
            << "k-dependent constraints of bound " << i;
        ++compared;
      }
      // The base constraints take no bound, so they are compared once, outside the loop over the
      // steps.
      for (bool strengthen : {true, false}) {
        be_ptr mine = conjunction(zolt_sbmc_unroll_base(zenc, formula, map, loop_exists, strengthen));
        be_ptr theirs = conjunction(sbmc_unroll_base(be_enc, formula, twin_map, twin_loop_exists, strengthen ? 1 : 0));
        EXPECT_TRUE(mine == theirs || sbmctest::equivalent(env, be_enc, mine, theirs))
            << "base constraints" << (strengthen ? "" : " unstrengthened");
        ++compared;
      }
    }));
    return compared;
  }
  // The conjunction of a list of ours, as an expression.
  node_ptr formula_and(NodeList_ptr list) {
    // Differs from conjunction() in staying on the expression side, because same() wants an
    // expression of ours and translates it itself. It destroys the list too.
    node_ptr r = ExprMgr_true(em);
    ListIter it;
    NODE_LIST_FOREACH(list, it) r = ExprMgr_and(em, r, static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
    NodeList_destroy(list);
    return r;
  }

  // Survives drop() and lives until the next start() or TearDown(), unlike the members filled by
  // encode().
  ZoltEnc_ptr zenc = nullptr;
  Be_Manager_ptr be = nullptr;
  ExprMgr_ptr em = nullptr;
  node_ptr formula = Nil;
  zolt_sbmc_state_vars vars = nullptr;
  SbmcStateVars twin_vars = nullptr;
  // Owned by the symbol table. drop() removes the layer by its name and only clears this pointer.
  SymbLayer_ptr layer = nullptr;
  hash_ptr map = nullptr;
  SbmcNodeInfoMap twin_map = nullptr;
  node_ptr twin_sp = Nil;
  array_t* inloop = nullptr;
  array_t* twin_inloop = nullptr;
  node_ptr loop_exists = Nil;
  be_ptr twin_loop_exists = nullptr;
  // Our translation variables to the twin's, without times. encode() rebuilds it for each formula.
  std::map<node_ptr, node_ptr> to_twin;
  std::map<node_ptr, be_ptr> bes;
};

TEST_P(ZoltSbmcTwinTest, TheEncodingsAgreeStepByStepOnFiniteModels) {
  int compared = 0;
  std::vector<unsigned> defaults;
  // Parameter 0 gives the seeds 100, 101 and 102, parameter 3 gives 109, 110 and 111, so the
  // instances do not repeat each other's defaults.
  for (int s = 0; s < 3; ++s) defaults.push_back(static_cast<unsigned>(100 + 3 * GetParam() + s));
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_ZOLT_SBMC_TWIN_SEEDS", defaults)) {
    harness::Model m(seed);
    m.generate();
    SCOPED_TRACE(m.text({}));
    ASSERT_TRUE(start(m)) << problems;
    node_ptr in0 = qualified("in0");
    for (bool past_depth : {true, false}) {
      FormulaPtr f = m.ltl(3);
      SCOPED_TRACE(harness::text_of(f) + (past_depth ? "" : " without depths"));
      // The input joins as an atom under a negation and as the operand of
      // X, where both encodings guard it at the last step.
      node_ptr g = op(AND, formula_of(f), op(OP_GLOBAL, op(OR, op(NOT, in0), op(OP_NEXT, in0))));
      node_ptr checked = Nil;
      // Scalar atoms are turned into boolean ones before the normal form is made, which then
      // drives the negation down to the atoms. The input's part becomes F (in0 & X !in0), so the
      // input is met both plain and negated.
      ASSERT_TRUE(guarded([&] { checked = Wff2Nnf(env, Compile_detexpr2bexpr(enc, Wff_make_not(nodes, g))); }));
      bes.clear();
      encode(checked, past_depth);
      // A failed ASSERT inside encode() returns from encode() only. Without this test the
      // comparison would run on half-built encodings.
      if (HasFatalFailure()) return;
      compared += compare_up_to(3);
    }
  }
  // Guards against loops that compare nothing. One run with k = 3 makes 4 * 7 + 2 = 30 comparisons
  // besides the state vectors, so six runs over three seeds give 180, and passing 200 takes the
  // vectors as well.
  EXPECT_GT(compared, 200);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ZoltSbmcTwinTest, testing::Range(0, 4));

}  // namespace
