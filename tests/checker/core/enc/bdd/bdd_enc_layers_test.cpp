// Commit and removal of layers: placement of the BDD variables, reuse of
// freed indices through the gap list, reshuffling, commit on demand and
// the suspension of dynamic reordering.
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "checker/core/enc/bdd/bdd_enc_fixture.h"

namespace {

class BddEncLayersTest : public BddEncTest {
 protected:
  SymbLayer_ptr layer(const char* name) { return SymbTable_create_layer(st, name, SYMB_LAYER_POS_DEFAULT); }
  std::set<int> indices_of(const std::vector<node_ptr>& names) {
    std::set<int> out;
    for (node_ptr n : names) out.insert(index_of(n));
    return out;
  }
};

TEST_F(BddEncLayersTest, InputsGoAfterTheHighestLevelAndStateVariablesTakeTwoAdjacentLevels) {
  node_ptr x = var("x"), y = var("y"), i = var("i");
  SymbLayer_declare_state_var(model, x, boolean());
  SymbLayer_declare_state_var(model, y, boolean());
  SymbLayer_declare_input_var(model, i, boolean());
  commit();
  int highest = 0;
  for (node_ptr v : {x, y}) {
    EXPECT_EQ(dd_get_level_at_index(dd, index_of(next(v))), level_of(v) + 1) << "current first, next right after";
    highest = std::max(highest, level_of(next(v)));
  }
  highest = std::max(highest, level_of(i));
  EXPECT_EQ(enc->max_used_level, highest);

  SymbLayer_ptr inputs = layer("inputs");
  std::vector<node_ptr> in = {var("a"), var("b"), var("c")};
  for (node_ptr v : in) SymbLayer_declare_input_var(inputs, v, boolean());
  commit("inputs");
  for (size_t k = 0; k < in.size(); ++k) EXPECT_EQ(level_of(in[k]), highest + 1 + static_cast<int>(k));
  EXPECT_EQ(enc->num_input_vars, 4);
  EXPECT_EQ(enc->num_state_vars, 4);
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, index_of(in[1])), in[1]);
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, index_of(next(x))), next(x));
  EXPECT_EQ(array_fetch(int, enc->current2next, index_of(x)), index_of(next(x)));
  EXPECT_EQ(array_fetch(int, enc->next2current, index_of(next(x))), index_of(x));
  EXPECT_EQ(array_fetch(int, enc->current2next, index_of(in[0])), index_of(in[0]));
}

// A temporary layer committed and removed again and again reuses the same
// indices: the number of BDD variables stays put. (With an interleaving
// order type the new bits are reshuffled among the old ones, and the freed
// indices no longer sit on adjacent levels; the topological order keeps
// them together.)
TEST_F(BddEncLayersTest, RemovedIndicesAreReusedExactly) {
  set_vars_order_type(opts, VARS_ORD_TOPOLOGICAL);
  SymbLayer_declare_state_var(model, var("x"), boolean());
  SymbLayer_declare_input_var(model, var("i"), enumeration(values(3)));
  for (node_ptr v : values(3)) SymbLayer_declare_constant(model, v);
  commit();

  std::set<int> first;
  int size = -1;
  for (int round = 0; round < 4; ++round) {
    const std::string name = "tmp" + std::to_string(round);
    SymbLayer_ptr tmp = layer(name.c_str());
    std::vector<node_ptr> vars = {var(("t" + std::to_string(round)).c_str()),
                                  var(("u" + std::to_string(round)).c_str()),
                                  var(("w" + std::to_string(round)).c_str())};
    SymbLayer_declare_state_var(tmp, vars[0], boolean());
    SymbLayer_declare_input_var(tmp, vars[1], boolean());
    SymbLayer_declare_frozen_var(tmp, vars[2], word(2));
    if (round > 0) set_verbose_level(opts, 5);
    log();
    commit(name.c_str());
    set_verbose_level(opts, 0);
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, vars[2]);
    std::vector<node_ptr> names = {vars[0], next(vars[0]), vars[1]};
    for (node_ptr b : items(bits)) names.push_back(b);
    NodeList_destroy(bits);
    const std::set<int> used = indices_of(names);
    if (round == 0) {
      first = used;
      size = dd_get_size(dd);
    } else {
      EXPECT_EQ(used, first) << "round " << round;
      EXPECT_EQ(dd_get_size(dd), size) << "round " << round;
      EXPECT_NE(log().find("BddEnc: removing gaps for reusing of"), std::string::npos);
    }
    remove(name.c_str());
    EXPECT_EQ(enc->num_state_vars, 2);
    EXPECT_EQ(enc->num_frozen_vars, 0);
    EXPECT_EQ(enc->num_input_vars, 2);
    EXPECT_EQ(enc->state_frozen_input_vars.size(), 3u) << "x and the two bits of i";
    EXPECT_EQ(BddEnc_get_var_name_from_index(enc, *first.begin()), Nil);
  }
}

// Giving indices back: an index that closes the hole between two gaps
// joins the one before it; the two stay separate entries.
TEST_F(BddEncLayersTest, GapListJoinsTheGapBefore) {
  const char* names[] = {"la", "lb", "lc", "ld"};
  std::vector<int> idx;
  for (int k = 0; k < 4; ++k) {
    SymbLayer_ptr l = layer(names[k]);
    node_ptr v = var(names[k] + 1);
    SymbLayer_declare_input_var(l, v, boolean());
    commit(names[k]);
    idx.push_back(index_of(v));
  }
  for (int k = 1; k < 4; ++k) ASSERT_EQ(idx[k], idx[k - 1] + 1);
  remove("la");
  remove("lc");
  EXPECT_EQ(enc->gaps, (std::vector<std::pair<int, int>>{{idx[0], 1}, {idx[2], 1}}));
  remove("lb");
  EXPECT_EQ(enc->gaps, (std::vector<std::pair<int, int>>{{idx[0], 2}, {idx[2], 1}}));
  remove("ld");
  EXPECT_EQ(enc->gaps, (std::vector<std::pair<int, int>>{{idx[0], 2}, {idx[2], 2}}));

  // A state variable needs two adjacent levels: it takes the first gap
  // that holds two.
  SymbLayer_ptr l = layer("le");
  node_ptr s = var("s");
  SymbLayer_declare_state_var(l, s, boolean());
  commit("le");
  EXPECT_EQ(index_of(s), idx[0]);
  EXPECT_EQ(index_of(next(s)), idx[1]);
  EXPECT_EQ(enc->gaps, (std::vector<std::pair<int, int>>{{idx[2], 2}}));
}

TEST_F(BddEncLayersTest, AskingTheIndexOfAnUncommittedLayersVariableCommitsIt) {
  SymbLayer_declare_state_var(model, var("x"), boolean());
  commit();
  SymbLayer_ptr late = layer("late");
  node_ptr v = var("v");
  SymbLayer_declare_input_var(late, v, boolean());
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "late");
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), "late"));
  const int index = index_of(v);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), "late"));
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, index), v);
}

// New variables that the ordering groups put before committed ones are
// moved there by a reshuffle, unless dynamic reordering has run since the
// count was reset; new variables after all old ones move nothing.
TEST_F(BddEncLayersTest, NewVariablesBeforeOldOnesAreReshuffledUnlessReorderingRan) {
  const std::vector<std::string> names = {"n1", "o1", "n2", "o2"};
  OrdGroups_ptr groups = OrdGroups_create();
  std::map<std::string, node_ptr> v;
  for (const std::string& n : names) {
    v[n] = var(n.c_str());
    OrdGroups_add_variable(groups, v[n], OrdGroups_create_group(groups));
  }
  for (const std::string& n : names) SymbLayer_declare_input_var(layer(("l" + n).c_str()), v[n], boolean());

  commit("lo1", groups);
  commit("ln1");
  EXPECT_LT(level_of(v["n1"]), level_of(v["o1"])) << "reshuffled";
  // Bits interleaved across layers (the default order type): after the
  // reshuffle each variable stands in a block of its own.
  for (const char* n : {"n1", "o1"}) {
    const auto& held = enc->layer2groups.at(SymbTable_get_layer(st, ("l" + std::string(n)).c_str()));
    ASSERT_EQ(held.size(), 1u) << n;
    EXPECT_EQ(GroupInfo_get_first_level(held[0]), level_of(v[n])) << n;
    EXPECT_EQ(GroupInfo_get_last_level(held[0]), level_of(v[n])) << n;
  }
  const int order_size = static_cast<int>(enc->level2index.size());
  EXPECT_GT(order_size, 0);

  commit("lo2");
  EXPECT_GT(level_of(v["o2"]), level_of(v["o1"]));

  dd_reorder(dd, StringConvertToDynOrderType("sift"), 0);
  ASSERT_GT(BddEnc_get_reordering_count(enc), 0);
  set_verbose_level(opts, 1);
  log();
  commit("ln2");
  set_verbose_level(opts, 0);
  EXPECT_GT(level_of(v["n2"]), level_of(v["o2"])) << "left where it was placed";
  EXPECT_NE(log().find("BddEnc: Warning:\nSkipping reshuffle as dynamic reordering occurred.\n"), std::string::npos);
  BddEnc_reset_reordering_count(enc);
  EXPECT_EQ(BddEnc_get_reordering_count(enc), 0);
}

// A layer of state, input and frozen variables wished above the model's,
// committed while a BDD over the model's variables is alive: the order
// reached is the fixed one below (the reshuffle's), and every cube holds
// exactly its variables.
TEST_F(BddEncLayersTest, AReshuffledLayerReachesItsOrderWithItsCubes) {
  OrdGroups_ptr groups = OrdGroups_create();
  std::map<std::string, node_ptr> v;
  for (const char* n : {"n1", "o1", "n2", "o2", "n3", "o3", "n4"}) {
    v[n] = var(n);
    OrdGroups_add_variable(groups, v[n], OrdGroups_create_group(groups));
  }
  SymbLayer_ptr old_vars = layer("lo");
  for (const char* n : {"o1", "o2", "o3"}) SymbLayer_declare_state_var(old_vars, v[n], boolean());
  commit("lo", groups);
  bdd_handle held = BddEnc_expr_to_bdd(enc, op(AND, v["o1"], op(OR, v["o2"], op(NOT, v["o3"], Nil))), Nil);
  SymbLayer_ptr new_vars = layer("ln");
  SymbLayer_declare_state_var(new_vars, v["n1"], boolean());
  SymbLayer_declare_state_var(new_vars, v["n4"], boolean());
  SymbLayer_declare_input_var(new_vars, v["n2"], boolean());
  SymbLayer_declare_frozen_var(new_vars, v["n3"], boolean());
  commit("ln");

  std::map<node_ptr, std::string> label;
  for (const auto& [n, name] : v) {
    label[name] = n;
    label[next(name)] = "X" + n;
  }
  std::string order;
  for (int level = 0; level < dd_get_size(dd); ++level) {
    auto found = label.find(BddEnc_get_var_name_from_index(enc, dd_get_index_at_level(dd, level)));
    if (found != label.end()) order += found->second + " ";
  }
  EXPECT_EQ(order, "n1 Xn1 o1 Xo1 n2 o2 Xo2 n3 o3 Xo3 n4 Xn4 ");

  auto conj = [&](std::vector<node_ptr> names) {
    bdd_handle r = bdd_true(dd);
    for (node_ptr n : names) {
      bdd_handle b = BddEnc_expr_to_bdd(enc, n, Nil);
      bdd_and_accumulate(dd, &r, b);
      bdd_free(dd, b);
    }
    return r;
  };
  struct Kind {
    const char* what;
    bdd_handle cube;
    std::vector<node_ptr> vars;
  };
  const Kind kinds[] = {
      {"state", BddEnc_get_state_vars_cube(enc), {v["o1"], v["o2"], v["o3"], v["n1"], v["n4"]}},
      {"next",
       BddEnc_get_next_state_vars_cube(enc),
       {next(v["o1"]), next(v["o2"]), next(v["o3"]), next(v["n1"]), next(v["n4"])}},
      {"input", BddEnc_get_input_vars_cube(enc), {v["n2"]}},
      {"frozen", BddEnc_get_frozen_vars_cube(enc), {v["n3"]}},
  };
  for (const Kind& k : kinds) {
    bdd_handle expected = conj(k.vars);
    EXPECT_EQ(k.cube, expected) << k.what;
    bdd_free(dd, expected);
    bdd_free(dd, k.cube);
  }
  bdd_handle again = BddEnc_expr_to_bdd(enc, op(AND, v["o1"], op(OR, v["o2"], op(NOT, v["o3"], Nil))), Nil);
  EXPECT_EQ(held, again);
  bdd_free(dd, again);
  bdd_free(dd, held);
}

TEST_F(BddEncLayersTest, ReorderingIsSuspendedNestedAndRestoredAtTheOutermostEnd) {
  commit();
  const int sift = StringConvertToDynOrderType("sift");
  dd_autodyn_enable(dd, sift);
  int method = 0;
  bdd_enc_lock_reordering(enc);
  EXPECT_EQ(dd_reordering_status(dd, &method), 0);
  bdd_enc_lock_reordering(enc);
  bdd_enc_unlock_reordering(enc);
  EXPECT_EQ(dd_reordering_status(dd, &method), 0) << "still inside the outer suspension";
  bdd_enc_unlock_reordering(enc);
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, sift);
  dd_autodyn_disable(dd);
}

}  // namespace

namespace {

// A copy over copied tables shares the manager and the blocks: every
// variable keeps its indices and expressions evaluate to the same ADDs.
TEST_F(BddEncLayersTest, ACopySharesTheVariablesOfItsSource) {
  node_ptr x = var("x"), s = var("s"), i = var("i");
  SymbLayer_declare_state_var(model, x, boolean());
  SymbLayer_declare_state_var(model, s, enumeration(values(3)));
  SymbLayer_declare_input_var(model, i, word(2));
  for (node_ptr v : values(3)) SymbLayer_declare_constant(model, v);
  OrdGroups_ptr groups = OrdGroups_create();
  OrdGroups_add_variable(groups, x, OrdGroups_create_group(groups));
  commit("model", groups);
  const int size = dd_get_size(dd);

  BddEnc_ptr copy = BddEnc_copy(enc);
  SymbTable_ptr table = BaseEnc_get_symb_table(BASE_ENC(copy));
  EXPECT_NE(table, st);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(copy), "model"));
  EXPECT_EQ(OrdGroups_get_var_group(BddEnc_get_ord_groups(copy), x), 0);
  EXPECT_NE(BddEnc_get_ord_groups(copy), BddEnc_get_ord_groups(enc));
  EXPECT_EQ(BddEnc_get_dd_manager(copy), dd);
  EXPECT_EQ(dd_get_size(dd), size) << "no new variables";
  for (node_ptr v : {x, next(x)}) EXPECT_EQ(BddEnc_get_var_index_from_name(copy, v), index_of(v));
  node_ptr e = op(AND, op(OR, x, op(EQUAL, s, atom("v2"))), op(EQUAL, i, uword(1, 2)));
  add_handle mine = BddEnc_expr_to_add(enc, e, Nil);
  add_handle theirs = BddEnc_expr_to_add(copy, e, Nil);
  EXPECT_EQ(mine, theirs);
  add_free(dd, mine);
  add_free(dd, theirs);

  BoolEnc_ptr copied_bool = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(copy));
  BddEnc_destroy(copy);
  BoolEnc_destroy(copied_bool);
  SymbTable_destroy(table);
  // The source goes on as before.
  bdd_handle b = BddEnc_expr_to_bdd(enc, x, Nil);
  EXPECT_EQ(bdd_index(dd, b), index_of(x));
  bdd_free(dd, b);
}

// An encoding destroyed gives back the blocks of every layer it holds,
// whatever their order, and leaves the blocks of the handler's other
// users: one nested in a block of the encoding's, which then holds its
// levels together alone, and one after them.
TEST_F(BddEncLayersTest, DestroyingTheEncodingLeavesOtherUsersBlocks) {
  std::vector<node_ptr> vars = {var("a"), var("b"), var("c"), var("d")};
  OrdGroups_ptr groups = OrdGroups_create();
  const int group = OrdGroups_create_group(groups);
  for (node_ptr v : vars) {
    SymbLayer_declare_state_var(model, v, boolean());
    OrdGroups_add_variable(groups, v, group);
  }
  commit("model", groups);
  SymbLayer_ptr inputs = layer("inputs");
  for (const char* n : {"i", "j"}) SymbLayer_declare_input_var(inputs, var(n), boolean());
  commit("inputs");
  const int end = enc->max_used_level + 1;
  // The blocks in the handler, each line without its users (their numbers
  // are the handler's).
  auto blocks = [&] {
    std::string out;
    std::istringstream lines(teld_written_text([&](std::FILE* f) { VarsHandler_print(handler, f); }));
    for (std::string line; std::getline(lines, line);) out += line.substr(0, line.find(" (")) + "\n";
    return out;
  };
  const std::string model_block = blocks().substr(0, blocks().find('\n'));
  ASSERT_EQ(model_block.rfind("P ", 0), 0u) << blocks();
  const int model_first = std::stoi(model_block.substr(2));
  int first = -1;
  // Shared, inside the model's block, on the levels of its second variable.
  GroupInfo_ptr inner = VarsHandler_reserve_group(handler, model_first + 2, 2, 2, true, &first);
  ASSERT_EQ(first, model_first + 2) << blocks();
  GroupInfo_ptr after = VarsHandler_reserve_group(handler, -1, 2, 1, false, &first);
  ASSERT_EQ(first, end) << blocks();
  EXPECT_NE(blocks().find("  L " + std::to_string(model_first + 2)), std::string::npos) << blocks();
  BddEnc_destroy(enc);
  enc = nullptr;
  auto block = [&](int level, int chunk) {
    return "P " + std::to_string(level) + "-" + std::to_string(level + 1) +
           " idx:" + std::to_string(dd_get_index_at_level(dd, level)) + " chunk:" + std::to_string(chunk) + "\n";
  };
  EXPECT_EQ(blocks(), block(model_first + 2, 2) + block(end, 1));
  VarsHandler_release_group(handler, inner);
  VarsHandler_release_group(handler, after);
  EXPECT_EQ(blocks(), "");
}

}  // namespace
