// Cubes by kind, renaming between current and next state, masks of the
// legal encodings, counting, picking, and the variables a cube mentions.
#include <cmath>

#include "checker/core/enc/bdd/bdd_enc_fixture.h"
#include "teld_test_capture.h"

namespace {

// Drives the BDD encoder over one small model and compares its cubes, masks, counts and picks with
// diagrams built by hand. A test declares variables in a layer, commits it, and only then asks the
// encoder for handles, because the names have no bits before the commit. Expected cubes come from
// conjoining the bits of the names, and equal functions share one canonical diagram, so handles
// are compared directly. Handles are owned by the test body, which releases each one, while the
// name nodes made in SetUp are shared by the helpers.
class BddEncCubesTest : public BddEncTest {
 protected:
  // x: boolean state, s: state of three values (two bits), f: frozen word
  // of two bits, i: boolean input.
  void declare_model() {
    // These calls only fill the layer, so a test may still declare something else before its
    // commit. The model has five state and frozen bits and one input bit, and the counts in the
    // tests rest on these sizes.
    SymbLayer_declare_state_var(model, x, boolean());
    SymbLayer_declare_state_var(model, s, enumeration(values(3)));
    SymbLayer_declare_frozen_var(model, f, word(2));
    SymbLayer_declare_input_var(model, i, boolean());
    for (node_ptr v : values(3)) SymbLayer_declare_constant(model, v);
  }
  bdd_handle bdd_of(node_ptr e) { return BddEnc_expr_to_bdd(enc, e, Nil); }
  // The conjunction of the BDDs of the names, freed by the caller.
  bdd_handle conj(const std::vector<node_ptr>& names) {
    // TRUE is the neutral element of conjunction, so an empty list of names gives TRUE, which is
    // also the cube of no variables.
    bdd_handle r = bdd_true(dd);
    for (node_ptr n : names) {
      bdd_handle b = bdd_of(n);
      // The accumulator is replaced in place, while the operand keeps its own reference and has to
      // be released in each round.
      bdd_and_accumulate(dd, &r, b);
      bdd_free(dd, b);
    }
    return r;
  }
  std::vector<node_ptr> bits_of(node_ptr v) {
    NodeList_ptr l = BoolEnc_get_var_bits(bool_enc, v);
    // The nodes are copied out first, so the vector stays usable once the list is destroyed.
    std::vector<node_ptr> out = items(l);
    NodeList_destroy(l);
    return out;
  }
  void free_all(std::initializer_list<bdd_handle> bs) {
    for (bdd_handle b : bs) bdd_free(dd, b);
  }

  void SetUp() override {
    BddEncTest::SetUp();
    x = var("x");
    s = var("s");
    f = var("f");
    i = var("i");
  }

  node_ptr x = nullptr, s = nullptr, f = nullptr, i = nullptr;
};

TEST_F(BddEncCubesTest, CountingIsOverTheBitsOfEachKindAndMasksKeepTheLegalPatterns) {
  declare_model();
  commit();
  bdd_handle all = bdd_true(dd);
  // Every bit pattern counts, legal or not: x, s's two bits, f's two bits.
  EXPECT_EQ(BddEnc_count_states_of_bdd(enc, all), 32.0);
  // The only input bit is i, which gives 2 inputs, and pairing them with the 32 state patterns
  // gives 32 * 2 = 64.
  EXPECT_EQ(BddEnc_count_inputs_of_bdd(enc, all), 2.0);
  EXPECT_EQ(BddEnc_count_states_inputs_of_bdd(enc, all), 64.0);
  EXPECT_EQ(BddEnc_get_minterms_of_bdd(enc, all), 64.0);
  // The same function as an ADD must give the same count as its BDD form.
  add_handle one = add_true(dd);
  EXPECT_EQ(BddEnc_count_states_of_add(enc, one), 32.0);
  add_free(dd, one);

  // s's mask keeps three of its four patterns; the state mask drops the
  // fourth from every state.
  add_handle mask_add = BddEnc_get_var_mask(enc, s);
  bdd_handle mask = add_to_bdd(dd, mask_add);
  add_free(dd, mask_add);
  bdd_handle s_bits = conj(bits_of(s));
  // Quantifying away s's two bits must leave nothing behind. If the mask also restricted x or f,
  // that restriction would survive here and the result would not be TRUE.
  bdd_handle s_only = bdd_forsome(dd, mask, s_bits);
  EXPECT_TRUE(bdd_is_true(dd, s_only)) << "the mask is over s's bits alone";
  // The count is taken over two variables, s's bits, so 3 of the 4 patterns remain.
  EXPECT_EQ(bdd_count_minterm(dd, mask, 2), 3.0);
  bdd_handle legal = BddEnc_get_state_frozen_vars_mask_bdd(enc);
  // x contributes 2 patterns, s its 3 legal ones and f all 4, so 24 of the 32 patterns are legal.
  EXPECT_EQ(BddEnc_count_states_of_bdd(enc, legal), 2.0 * 3.0 * 4.0);
  bdd_handle masked = BddEnc_apply_state_frozen_vars_mask_bdd(enc, all);
  // Masking TRUE gives the mask itself, and a canonical diagram makes that an equality of handles.
  EXPECT_EQ(masked, legal);
  // A repeated request hands out a reference of its own, so it is released separately from the
  // first one below.
  bdd_handle again = BddEnc_get_state_frozen_vars_mask_bdd(enc);
  EXPECT_EQ(again, legal) << "cached";
  bdd_handle sfi = BddEnc_get_state_frozen_input_vars_mask_bdd(enc);
  // The input i has no illegal pattern, so the 24 legal states simply double to 48.
  EXPECT_EQ(BddEnc_count_states_inputs_of_bdd(enc, sfi), 48.0);
  free_all({all, mask, s_bits, s_only, legal, masked, again, sfi});
}

// A new input variable drops the input masks: the next request includes it.
TEST_F(BddEncCubesTest, MasksFollowTheCommittedVariables) {
  declare_model();
  commit();
  bdd_handle before = BddEnc_get_input_vars_mask_bdd(enc);
  // Both patterns of a boolean are legal, so with i as the only input there is nothing to exclude.
  EXPECT_TRUE(bdd_is_true(dd, before));
  SymbLayer_ptr more = SymbTable_create_layer(st, "more", SYMB_LAYER_POS_DEFAULT);
  node_ptr j = var("j");
  SymbLayer_declare_input_var(more, j, enumeration(values(3)));
  commit("more");
  bdd_handle after = BddEnc_get_input_vars_mask_bdd(enc);
  // j takes two bits with three legal patterns, so the mask admits 2 * 3 = 6 of the 8 input
  // patterns.
  EXPECT_EQ(BddEnc_count_inputs_of_bdd(enc, after), 2.0 * 3.0);
  bdd_handle cube = BddEnc_get_input_vars_cube(enc);
  // The order of the names does not matter, since conjunction gives the same diagram for any
  // order.
  bdd_handle expected = conj({i, bits_of(j)[0], bits_of(j)[1]});
  EXPECT_EQ(cube, expected);
  free_all({before, after, cube, expected});
  remove("more");
  // The removal must drop the cached mask as well as the commit did, or the restriction on j's
  // bits would still be in it.
  bdd_handle restored = BddEnc_get_input_vars_mask_bdd(enc);
  EXPECT_TRUE(bdd_is_true(dd, restored));
  bdd_handle input_cube = BddEnc_get_input_vars_cube(enc);
  bdd_handle only_i = bdd_of(i);
  EXPECT_EQ(input_cube, only_i);
  free_all({restored, input_cube, only_i});
}

TEST_F(BddEncCubesTest, RemovingALayerTakesItsVariablesOutOfEveryCube) {
  // A layer of every kind of variable, committed after the model so that
  // its variables sit below the model's and beside one another; removing
  // it gives back the cubes of the model alone, whatever the order of its
  // variables in the layer.
  declare_model();
  commit();
  // The six cubes come in a fixed order, so the same position in two calls means the same kind of
  // cube. Each call returns new handles that the test has to release.
  auto cubes = [this] {
    return std::vector<bdd_handle>{
        BddEnc_get_state_vars_cube(enc),        BddEnc_get_next_state_vars_cube(enc),
        BddEnc_get_input_vars_cube(enc),        BddEnc_get_frozen_vars_cube(enc),
        BddEnc_get_state_frozen_vars_cube(enc), BddEnc_get_state_next_state_frozen_vars_cube(enc)};
  };
  const std::vector<bdd_handle> before = cubes();
  SymbLayer_ptr more = SymbTable_create_layer(st, "more", SYMB_LAYER_POS_DEFAULT);
  // The kinds are deliberately mixed: an input, a state, a frozen, a state and an input variable,
  // so the bits of one kind do not form a single run in the layer.
  SymbLayer_declare_input_var(more, var("k"), boolean());
  SymbLayer_declare_state_var(more, var("y"), enumeration(values(3)));
  SymbLayer_declare_frozen_var(more, var("g"), word(3));
  SymbLayer_declare_state_var(more, var("z"), boolean());
  SymbLayer_declare_input_var(more, var("m"), word(2));
  commit("more");
  const std::vector<bdd_handle> with_more = cubes();
  // The new layer adds input, state and frozen variables, so none of the six cubes may stay as it
  // was.
  for (std::size_t k = 0; k < before.size(); ++k) EXPECT_NE(with_more[k], before[k]) << "cube " << k;
  remove("more");
  const std::vector<bdd_handle> after = cubes();
  // The first handles are still held at this point, so their nodes cannot have been reclaimed and
  // reused, and equal handles do mean equal cubes.
  for (std::size_t k = 0; k < before.size(); ++k) EXPECT_EQ(after[k], before[k]) << "cube " << k;
  for (const auto* list : {&before, &with_more, &after}) {
    for (bdd_handle b : *list) bdd_free(dd, b);
  }
}

TEST_F(BddEncCubesTest, CubesByKindAndRenaming) {
  declare_model();
  commit();
  const std::vector<node_ptr> s_bits = bits_of(s);
  const std::vector<node_ptr> f_bits = bits_of(f);
  bdd_handle state = BddEnc_get_state_vars_cube(enc);
  bdd_handle expected_state = conj({x, s_bits[0], s_bits[1]});
  EXPECT_EQ(state, expected_state);
  bdd_handle next_state = BddEnc_get_next_state_vars_cube(enc);
  // The next copies exist per bit, so next is applied to the bits of s and not to s itself.
  bdd_handle expected_next = conj({next(x), next(s_bits[0]), next(s_bits[1])});
  EXPECT_EQ(next_state, expected_next);
  bdd_handle frozen = BddEnc_get_frozen_vars_cube(enc);
  bdd_handle expected_frozen = conj(f_bits);
  EXPECT_EQ(frozen, expected_frozen);
  bdd_handle sf = BddEnc_get_state_frozen_vars_cube(enc);
  bdd_handle expected_sf = bdd_and(dd, expected_state, expected_frozen);
  EXPECT_EQ(sf, expected_sf);
  bdd_handle snf = BddEnc_get_state_next_state_frozen_vars_cube(enc);
  bdd_handle expected_snf = bdd_and(dd, expected_sf, expected_next);
  EXPECT_EQ(snf, expected_snf);

  // Layer and name cubes filter by kind; next(v) names take the next copy.
  bdd_handle layer_cube = BddEnc_get_layer_vars_cube(enc, model, BDD_ENC_NEXT_STATE | BDD_ENC_FROZEN);
  bdd_handle expected_layer = bdd_and(dd, expected_next, expected_frozen);
  EXPECT_EQ(layer_cube, expected_layer);
  Set_t names = Set_MakeSingleton(s);
  names = Set_AddMember(names, i);
  // s is in the set but is no input, so the filter leaves i alone.
  bdd_handle names_cube = BddEnc_get_vars_cube(enc, names, BDD_ENC_INPUT);
  bdd_handle only_i = bdd_of(i);
  EXPECT_EQ(names_cube, only_i);
  Set_ReleaseSet(names);
  Set_t mixed = Set_MakeSingleton(next(s));
  mixed = Set_AddMember(mixed, f);
  // Without a filter the name itself decides: next(s) gives only the next bits of s, and f gives
  // its own bits.
  bdd_handle unfiltered = BddEnc_get_unfiltered_vars_cube(enc, mixed);
  bdd_handle expected_unfiltered = conj({next(s_bits[0]), next(s_bits[1]), f_bits[0], f_bits[1]});
  EXPECT_EQ(unfiltered, expected_unfiltered);
  Set_ReleaseSet(mixed);

  // Current to next and back.
  bdd_handle set = bdd_of(op(AND, x, op(EQUAL, s, atom("v2"))));
  bdd_handle moved = BddEnc_state_var_to_next_state_var(enc, set);
  bdd_handle expected_moved = bdd_of(op(AND, next(x), op(EQUAL, next(s), atom("v2"))));
  EXPECT_EQ(moved, expected_moved);
  bdd_handle back = BddEnc_next_state_var_to_state_var(enc, moved);
  // The round trip must end on the very same diagram, which also shows that no current bit was
  // left behind or moved twice.
  EXPECT_EQ(back, set);
  free_all({state,
            expected_state,
            next_state,
            expected_next,
            frozen,
            expected_frozen,
            sf,
            expected_sf,
            snf,
            expected_snf,
            layer_cube,
            expected_layer,
            names_cube,
            only_i,
            unfiltered,
            expected_unfiltered,
            set,
            moved,
            expected_moved,
            back});
}

TEST_F(BddEncCubesTest, RenamingFollowsLayersCommittedAfterItsFirstUse) {
  // The renaming maps are kept between calls: a layer committed later must
  // still have its variables moved to their next copies and back.
  SymbLayer_declare_state_var(model, x, boolean());
  commit();
  bdd_handle first = bdd_of(x);
  // This first call comes before the second layer exists, so whatever the encoder keeps from it
  // knows x but not late_y.
  bdd_handle first_moved = BddEnc_state_var_to_next_state_var(enc, first);
  bdd_handle first_expected = bdd_of(next(x));
  EXPECT_EQ(first_moved, first_expected);
  SymbLayer_ptr later = SymbTable_create_layer(st, "later", SYMB_LAYER_POS_DEFAULT);
  node_ptr y = var("late_y");
  SymbLayer_declare_state_var(later, y, boolean());
  commit("later");
  // One old and one new variable are mixed: a stale map would move x and leave late_y in its
  // current copy.
  bdd_handle set = bdd_of(op(AND, x, y));
  bdd_handle moved = BddEnc_state_var_to_next_state_var(enc, set);
  bdd_handle expected = bdd_of(op(AND, next(x), next(y)));
  EXPECT_EQ(moved, expected);
  bdd_handle back = BddEnc_next_state_var_to_state_var(enc, moved);
  EXPECT_EQ(back, set);
  free_all({first, first_moved, first_expected, set, moved, expected, back});
  remove("later");
}

TEST_F(BddEncCubesTest, WithoutFrozenVariablesTheStateFrozenCubeIsTheStateCube) {
  SymbLayer_declare_state_var(model, x, boolean());
  commit();
  bdd_handle frozen = BddEnc_get_frozen_vars_cube(enc);
  // The cube of no variables is the empty conjunction, TRUE, and joining it to the state cube
  // changes nothing.
  EXPECT_TRUE(bdd_is_true(dd, frozen));
  bdd_handle state = BddEnc_get_state_vars_cube(enc);
  bdd_handle sf = BddEnc_get_state_frozen_vars_cube(enc);
  EXPECT_EQ(sf, state);
  free_all({frozen, state, sf});
}

TEST_F(BddEncCubesTest, PickingStatesAndInputs) {
  declare_model();
  commit();
  bdd_handle set = bdd_of(op(OR, op(EQUAL, s, atom("v1")), op(AND, x, i)));
  // Picking over states wants a set of states: the inputs go first.
  bdd_handle inputs = BddEnc_get_input_vars_cube(enc);
  // Quantifying i out of (s = v1) | (x & i) leaves (s = v1) | x, a condition on states alone.
  bdd_handle states = bdd_forsome(dd, set, inputs);
  for (bdd_handle pick : {BddEnc_pick_one_state(enc, states), BddEnc_pick_one_state_rand(enc, states)}) {
    // The order on BDDs is implication, so this says that the picked state lies in the set.
    EXPECT_TRUE(bdd_leq(dd, pick, states));
    // A count of one means that all five state and frozen bits are fixed, even those of f, which
    // the set does not mention.
    EXPECT_EQ(BddEnc_count_states_of_bdd(enc, pick), 1.0) << "a single state";
    bdd_free(dd, pick);
  }
  free_all({inputs, states});
  bdd_handle both = BddEnc_pick_one_input_state(enc, set);
  EXPECT_TRUE(bdd_leq(dd, both, set));
  // Here the input bit has to be fixed too, which makes the pick one of the 64 patterns over
  // states and inputs.
  EXPECT_EQ(BddEnc_get_minterms_of_bdd(enc, both), 1.0);

  bdd_handle i_bdd = bdd_of(i);
  // Only one input satisfies i, so the random variant has no choice either and both results can be
  // compared exactly.
  bdd_handle input = BddEnc_pick_one_input(enc, i_bdd);
  bdd_handle input_rand = BddEnc_pick_one_input_rand(enc, i_bdd);
  EXPECT_EQ(input, i_bdd);
  EXPECT_EQ(input_rand, i_bdd);
  free_all({both, i_bdd, input, input_rand, set});
}

// With no variables of the kind, all-terms picking over states gives TRUE
// for every slot; over inputs it fails.
TEST_F(BddEncCubesTest, PickingAllTermsOverEmptyKinds) {
  SymbLayer_declare_state_var(model, x, boolean());
  commit();
  bdd_handle t = bdd_true(dd);
  // The slots start as null so that a call that fails can be seen to have left them untouched.
  std::vector<bdd_handle> terms(3, nullptr);
  // A true return signals failure here, and false signals success in the calls over states below.
  EXPECT_TRUE(BddEnc_pick_all_terms_inputs(enc, t, terms.data(), 3));
  for (bdd_handle b : terms) EXPECT_EQ(b, nullptr);

  // Two states: x and !x.
  std::vector<bdd_handle> states(2, nullptr);
  EXPECT_FALSE(BddEnc_pick_all_terms_states(enc, t, states.data(), 2));
  bdd_handle x_bdd = bdd_of(x);
  bdd_handle not_x = bdd_not(dd, x_bdd);
  // The order in which the two states come out is not part of the contract, so both orders are
  // accepted.
  EXPECT_TRUE((states[0] == x_bdd && states[1] == not_x) || (states[0] == not_x && states[1] == x_bdd));
  free_all({states[0], states[1], x_bdd, not_x, t});

  // The second half needs an encoding without state variables. The handles above are released
  // while their encoder still exists, then the model layer leaves the boolean encoding too, so
  // that only the input remains after the next commit.
  BddEnc_destroy(enc);
  enc = nullptr;
  BaseEnc_remove_layer(BASE_ENC(bool_enc), "model");
  SymbLayer_ptr inputs_only = SymbTable_create_layer(st, "inputs_only", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_input_var(inputs_only, i, boolean());
  commit("inputs_only");
  t = bdd_true(dd);
  // There are no state bits to tell terms apart, so the call succeeds and fills all three slots,
  // although it was asked for more than one term.
  EXPECT_FALSE(BddEnc_pick_all_terms_states(enc, t, terms.data(), 3));
  for (bdd_handle& b : terms) {
    EXPECT_TRUE(bdd_is_true(dd, b));
    // The slots hold the same diagram but a reference each, so TRUE is released once per slot.
    bdd_free(dd, b);
  }
  bdd_free(dd, t);
}

TEST_F(BddEncCubesTest, VariablesACubeMentions) {
  declare_model();
  commit();
  bdd_handle s_bits = conj(bits_of(s));
  bdd_handle next_x = bdd_of(next(x));
  bdd_handle cube = bdd_and(dd, s_bits, next_x);
  node_ptr vars = list({x, s, i});
  // With the flag set, a variable that occurs only in its next copy is reported as next(x). i is
  // offered in the list but not mentioned by the cube, so it stays out.
  NodeList_ptr found = BddEnc_get_vars_in_cube(enc, cube, vars, true);
  EXPECT_EQ(items(found), (std::vector<node_ptr>{next(x), s}));
  NodeList_destroy(found);
  // Without the flag next copies are ignored, and x drops out because the cube has no current bit
  // of it.
  found = BddEnc_get_vars_in_cube(enc, cube, vars, false);
  EXPECT_EQ(items(found), (std::vector<node_ptr>{s}));
  NodeList_destroy(found);

  // The printed form separates the two copies, so s and next(x) appear under different headings.
  EXPECT_EQ(teld_written_text([&](std::FILE* out) { BddEnc_print_vars_in_cube(enc, cube, vars, out); }),
            "Current VARS:\ns \nNext VARS:\nnext(x) \n");
  free_all({s_bits, next_x, cube});
}

}  // namespace
