// The boolean encoding: bits, encoding trees, masks and decoding, checked
// by brute force over every bit pattern, and the life cycle of the boolean
// layers.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/enc/enc_fixture.h"

namespace {

// The value of a boolean expression over bits (and variables that are
// their own condition) under an assignment.
bool eval(node_ptr e, const std::map<node_ptr, bool>& a) {
  // Both operands are plain recursion on car and cdr, so the result depends on nothing but the
  // assignment, which makes it an independent check on the masks.
  switch (node_get_type(e)) {
    case TRUE:
      return true;
    case FALSE:
      return false;
    case NOT:
      return !eval(car(e), a);
    case AND:
      return eval(car(e), a) && eval(cdr(e), a);
    case OR:
      return eval(car(e), a) || eval(cdr(e), a);
    case IMPLIES:
      return !eval(car(e), a) || eval(cdr(e), a);
    case IFF:
    case XNOR:
      return eval(car(e), a) == eval(cdr(e), a);
    case XOR:
      return eval(car(e), a) != eval(cdr(e), a);
    case CASE:
    case IFTHENELSE:
      // The condition and the first branch sit together under car, and the other branch is cdr.
      // Just the chosen branch is evaluated, so leaves of the other one need no value.
      return eval(car(car(e)), a) ? eval(cdr(car(e)), a) : eval(cdr(e), a);
    default:
      // A leaf that is missing from the assignment throws out of at() and fails the test, rather
      // than counting as false.
      return a.at(e);
  }
}

// The encoding is made at the first commit, not in SetUp, so a test can declare its variables
// first. The helpers that read bits use that encoding and need a commit before them.
class BoolEncTest : public EncTest {
 protected:
  void SetUp() override {
    EncTest::SetUp();
    model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  }
  void TearDown() override {
    // A test that destroys the encoding itself must set the member to null, or it would be
    // destroyed twice here.
    if (enc != nullptr) BoolEnc_destroy(enc);
    EncTest::TearDown();
  }
  BoolEnc_ptr commit(const char* layer = "model") {
    // Later commits go to the same encoding, which lets one test commit several layers or commit
    // one again after removing it.
    if (enc == nullptr) enc = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(enc), layer);
    return enc;
  }
  std::vector<node_ptr> bits_of(node_ptr v) {
    // The caller owns the returned list, so it is copied into a vector and destroyed here.
    NodeList_ptr l = BoolEnc_get_var_bits(enc, v);
    std::vector<node_ptr> out = items(l);
    NodeList_destroy(l);
    return out;
  }
  // Decodes with the given value per bit position.
  node_ptr decode(node_ptr v, const std::vector<int>& by_position) {
    // Entry p of the vector is the value of bit p, not of the p-th bit in the order bits_of lists
    // them. Values are 0, 1 or 2 for don't care, and an empty vector sets nothing, as for a
    // variable without bits.
    BitValues_ptr bv = BitValues_create(enc, v);
    for (size_t p = 0; p < by_position.size(); ++p) BitValues_set(bv, static_cast<int>(p), by_position[p]);
    node_ptr value = BoolEnc_get_value_from_var_bits(enc, bv);
    BitValues_destroy(bv);
    return value;
  }

  SymbLayer_ptr model = nullptr;
  BoolEnc_ptr enc = nullptr;
};

// Every enumeration of 1 to 17 values: the mask accepts exactly the n codes
// of the closed form (value i selected by bit j of i at position m-1-j,
// untested positions 0), each code decodes to its value, and decoding agrees
// with a walk down the encoding tree on every pattern.
TEST_F(BoolEncTest, EnumerationsByBruteForce) {
  // All variables go into one layer and are committed together, since the encoding of each is
  // checked only after the commit.
  std::vector<node_ptr> vars;
  for (int n = 1; n <= 17; ++n) {
    vars.push_back(var(("e" + std::to_string(n)).c_str()));
    SymbLayer_declare_state_var(model, vars.back(), enumeration(values(n)));
  }
  commit();
  for (int n = 1; n <= 17; ++n) {
    SCOPED_TRACE("values: " + std::to_string(n));
    node_ptr v = vars[n - 1];
    const std::vector<node_ptr> vals = values(n);
    // The smallest m with 2^m >= n: one value needs no bit, 5 values need 3 and 17 need 5.
    int m = 0;
    while ((1 << m) < n) ++m;
    const std::vector<node_ptr> bits = bits_of(v);
    ASSERT_EQ(static_cast<int>(bits.size()), m);
    for (int i = 0; i < m; ++i) {
      // The list starts at the highest position: with m = 3 it is bit 2, bit 1, bit 0.
      EXPECT_EQ(bits[i], bit(v, m - 1 - i));
      EXPECT_TRUE(SymbTable_is_symbol_state_var(st, bits[i]));
      EXPECT_EQ(BoolEnc_get_var_encoding(enc, bits[i]), BoolEnc_get_var_encoding(enc, bits[i]));
      EXPECT_FALSE(BoolEnc_is_var_scalar(enc, bits[i]));
    }
    EXPECT_TRUE(BoolEnc_is_var_scalar(enc, v));

    std::map<int, node_ptr> code_to_value;  // pattern by position bits -> value
    for (int i = 0; i < n; ++i) {
      int pattern = 0;
      // The bits of the value's number are mirrored into positions. With m = 3, value 1 sets
      // position 2 (pattern 4), value 3 sets positions 2 and 1 (pattern 6), and value 4 sets
      // position 0 (pattern 1).
      for (int j = 0; j < m; ++j) pattern |= ((i >> j) & 1) << (m - 1 - j);
      code_to_value[pattern] = vals[i];
    }
    // Two values sharing a code would overwrite one another in the map and leave it short.
    ASSERT_EQ(static_cast<int>(code_to_value.size()), n);

    node_ptr mask = BoolEnc_get_var_mask(enc, v);
    EXPECT_EQ(BoolEnc_get_var_mask(enc, v), mask) << "cached";
    node_ptr tree = BoolEnc_get_var_encoding(enc, v);
    int accepted = 0;
    // For n = 1 there are no bits, and the loop runs once with an empty assignment, which the mask
    // must accept.
    for (int pattern = 0; pattern < (1 << m); ++pattern) {
      std::map<node_ptr, bool> assignment;
      std::vector<int> by_position(m);
      for (int p = 0; p < m; ++p) {
        by_position[p] = (pattern >> p) & 1;
        assignment[bit(v, p)] = by_position[p] == 1;
      }
      const bool ok = eval(mask, assignment);
      accepted += ok;
      EXPECT_EQ(ok, code_to_value.count(pattern) == 1) << "pattern " << pattern;
      node_ptr decoded = decode(v, by_position);
      // Only accepted patterns have an entry in the table. A rejected one still decodes to
      // something: with three values, pattern 3 reaches the same leaf as pattern 2, and the walk
      // below checks that too.
      if (ok) {
        EXPECT_EQ(decoded, code_to_value[pattern]) << "pattern " << pattern;
      }
      // Each step looks up the tested bit at car(car(t)) and goes to cdr(car(t)) when it is set,
      // to cdr(t) when it is not, until a leaf is left.
      node_ptr t = tree;
      while (node_get_type(t) == IFTHENELSE) t = assignment.at(car(car(t))) ? cdr(car(t)) : cdr(t);
      EXPECT_EQ(decoded, t) << "pattern " << pattern;
    }
    // Together with the per-pattern check this rules out a mask that accepts a second code for
    // some value.
    EXPECT_EQ(accepted, n);
  }
}

// Ranges, small and large, of a power of two values or not, from 0 or not.
// A large range has no tree until one is asked for: its bits, its mask and
// its decoding, read before, are the ones its tree gives (the bits in the
// order a walk meets them, the mask that leaves untested positions 0, the
// leaf a walk reaches); under every bit pattern the place bits read the
// number of that leaf, less the lower bound.
TEST_F(BoolEncTest, RangesAreTheirTreesBitsMaskPlacesAndDecoding) {
  // The sizes sit on and beside powers of two, such as 4096 and 4097 values, and some lower bounds
  // are not 0, so that an offset left out of the place bits would show.
  const std::vector<std::pair<int, int>> ranges = {{0, 1},    {0, 2},    {5, 7},     {0, 4},    {0, 11},
                                                   {0, 16},   {2, 35},   {0, 4095},  {0, 4096}, {0, 6000},
                                                   {3, 8193}, {0, 8191}, {-7, 12280}};
  std::vector<node_ptr> vars;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    vars.push_back(var(("r" + std::to_string(k)).c_str()));
    SymbLayer_declare_state_var(model, vars.back(), SymbType_create_range(env, ranges[k].first, ranges[k].second));
  }
  // An enumeration is no range, nor is a range of one value.
  node_ptr e = var("e"), one = var("one");
  SymbLayer_declare_state_var(model, e, enumeration(values(5)));
  SymbLayer_declare_state_var(model, one, SymbType_create_range(env, 4, 4));
  commit();
  // Empty is the answer for a variable that has no place bits, so a caller can test for it before
  // reading a number.
  EXPECT_TRUE(BoolEnc_get_range_place_bits(enc, e).empty());
  EXPECT_TRUE(BoolEnc_get_range_place_bits(enc, one).empty());
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const auto [low, high] = ranges[k];
    SCOPED_TRACE("range " + std::to_string(low) + ".." + std::to_string(high));
    node_ptr v = vars[k];
    // Bits needed for the number of values, not for the upper bound: 5..7 has 3 values and takes 2
    // bits, -7..12280 has 12288 and takes 14.
    int m = 0;
    while ((1 << m) < high - low + 1) ++m;
    // Read before the tree is made.
    const std::vector<node_ptr> bits = bits_of(v);
    node_ptr mask = BoolEnc_get_var_mask(enc, v);
    const std::vector<node_ptr> place = BoolEnc_get_range_place_bits(enc, v);
    std::vector<node_ptr> decoded;
    // Results are stored by pattern, so that they can be compared later with the leaves of a tree
    // that is not requested until this loop is over.
    for (int pattern = 0; pattern < (1 << m); ++pattern) {
      std::vector<int> by_position(m);
      for (int p = 0; p < m; ++p) by_position[p] = (pattern >> p) & 1;
      decoded.push_back(decode(v, by_position));
    }
    ASSERT_EQ(static_cast<int>(place.size()), m);
    // This request makes the tree, so everything that must be read without one has to stay above
    // it.
    node_ptr tree = BoolEnc_get_var_encoding(enc, v);
    // The positions in the order a walk of the tree meets them.
    std::vector<node_ptr> walked;
    // A position is recorded once, at the depth where the walk first meets it. Each depth must end
    // up with exactly one, and reading the depths from the root down then gives the bit order.
    std::set<node_ptr> seen;
    std::vector<std::vector<node_ptr>> by_depth(m);
    std::vector<std::pair<node_ptr, int>> todo{{tree, 0}};
    while (!todo.empty()) {
      auto [t, depth] = todo.back();
      todo.pop_back();
      if (node_get_type(t) != IFTHENELSE) continue;
      if (seen.insert(car(car(t))).second) by_depth[depth].push_back(car(car(t)));
      // The stack is last in, first out, so the branch for a set bit, pushed second, is walked
      // first.
      todo.push_back({cdr(t), depth + 1});
      todo.push_back({cdr(car(t)), depth + 1});
    }
    for (const auto& level : by_depth) {
      ASSERT_EQ(level.size(), 1u);
      walked.push_back(level[0]);
    }
    EXPECT_EQ(bits, walked);
    for (int pattern = 0; pattern < (1 << m); ++pattern) {
      std::map<node_ptr, bool> assignment;
      for (int p = 0; p < m; ++p) assignment[bit(v, p)] = ((pattern >> p) & 1) != 0;
      node_ptr t = tree;
      // The positions met on this path are kept, because a path may reach its leaf before testing
      // all m of them.
      std::set<node_ptr> tested;
      while (node_get_type(t) == IFTHENELSE) {
        tested.insert(car(car(t)));
        t = assignment.at(car(car(t))) ? cdr(car(t)) : cdr(t);
      }
      bool untested_zero = true;
      // A pattern is the accepted code of its leaf only if the positions the path skipped are 0.
      // If a path ends after testing position 1, position 0 may have either value and reach the
      // same leaf, but the mask must accept only the 0.
      for (const auto& [b, set] : assignment) untested_zero = untested_zero && (tested.count(b) == 1 || !set);
      ASSERT_EQ(decoded[static_cast<std::size_t>(pattern)], t) << "pattern " << pattern;
      ASSERT_EQ(eval(mask, assignment), untested_zero) << "pattern " << pattern;
      // Place bit j has weight 2^j. In 5..7 a leaf of 6 must read 1, since 5 + 1 = 6. This is
      // required of patterns the mask rejects as well.
      int read = 0;
      for (int j = 0; j < m; ++j) read |= static_cast<int>(eval(place[j], assignment)) << j;
      ASSERT_EQ(low + read, node_get_int(t)) << "pattern " << pattern;
    }
  }
}

// Words of width 1 to 8 decode every pattern to its number.
TEST_F(BoolEncTest, WordsByBruteForce) {
  // Unsigned words are declared as inputs and signed ones as frozen variables, so the same loop
  // also shows that the bits take the kind of their word.
  for (int w = 1; w <= 8; ++w) {
    SymbLayer_declare_input_var(model, var(("u" + std::to_string(w)).c_str()), word(w));
    SymbLayer_declare_frozen_var(model, var(("s" + std::to_string(w)).c_str()), word(w, true));
  }
  commit();
  for (int w = 1; w <= 8; ++w) {
    for (bool is_signed : {false, true}) {
      node_ptr v = var(((is_signed ? "s" : "u") + std::to_string(w)).c_str());
      const std::vector<node_ptr> bits = bits_of(v);
      ASSERT_EQ(static_cast<int>(bits.size()), w);
      for (int i = 0; i < w; ++i) {
        // In a word the position is the weight of the bit, so the list runs from the most
        // significant bit to the least.
        EXPECT_EQ(bits[i], bit(v, w - 1 - i));
        EXPECT_EQ(SymbTable_is_symbol_input_var(st, bits[i]), !is_signed);
        EXPECT_EQ(SymbTable_is_symbol_frozen_var(st, bits[i]), is_signed);
      }
      // All 2^w patterns are numbers of the word, so nothing is excluded and the mask is plain
      // TRUE.
      EXPECT_EQ(BoolEnc_get_var_mask(enc, v), ExprMgr_true(em));
      for (int pattern = 0; pattern < (1 << w); ++pattern) {
        std::vector<int> by_position(w);
        for (int p = 0; p < w; ++p) by_position[p] = (pattern >> p) & 1;
        // Two's complement: from 2^(w-1) up, 2^w is taken off. For w = 4, pattern 13 is 13 - 16 =
        // -3; for w = 1, pattern 1 is -1.
        const long long as_signed = pattern >= (1 << (w - 1)) ? pattern - (1LL << w) : pattern;
        node_ptr want =
            is_signed
                ? op(NUMBER_SIGNED_WORD, (node_ptr)WordNumberMgr_signed_integer_to_word_number(words, as_signed, w))
                : op(NUMBER_UNSIGNED_WORD, (node_ptr)WordNumberMgr_integer_to_word_number(words, pattern, w));
        ASSERT_EQ(decode(v, by_position), want) << "width " << w << " pattern " << pattern;
      }
    }
  }
}

// Works through small cases by hand, one of each sort: several values, two, one, a word, a boolean
// and an integer.
TEST_F(BoolEncTest, SmallEnumerationsAndWords) {
  node_ptr x = var("x"), two = var("two"), one = var("one"), w = var("w");
  node_ptr b = var("b"), i = var("i");
  node_ptr a_ = atom("a"), b_ = atom("b"), c_ = atom("c");
  SymbLayer_declare_state_var(model, x, enumeration({a_, b_, c_}));
  SymbLayer_declare_state_var(model, two, enumeration({a_, b_}));
  SymbLayer_declare_state_var(model, one, enumeration({c_}));
  SymbLayer_declare_input_var(model, w, word(4));
  SymbLayer_declare_state_var(model, b, boolean());
  SymbLayer_declare_state_var(model, i, integer());
  commit();
  SymbLayer_ptr bool_layer = SymbTable_get_layer(st, "model_bool");
  ASSERT_NE(bool_layer, nullptr);

  // {a, b, c}: two bits; b has position 1 set and position 0 untested
  node_ptr x1 = bit(x, 1), x0 = bit(x, 0);
  // Value 1 (b) has its set bit mirrored to position 1 and value 2 (c) to position 0, which leaves
  // a where both are clear. The comparison is of node pointers, so the tree must be the very node
  // built here.
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, x), op(IFTHENELSE, op(COLON, x1, b_), op(IFTHENELSE, op(COLON, x0, c_), a_)));
  // With position 1 set the path ends at b without testing position 0, so 11 would be a second
  // code for b; only 10 is accepted.
  EXPECT_FALSE(eval(BoolEnc_get_var_mask(enc, x), {{x1, true}, {x0, true}}));
  EXPECT_TRUE(eval(BoolEnc_get_var_mask(enc, x), {{x1, true}, {x0, false}}));
  EXPECT_EQ(decode(x, {2, 2}), b_) << "a don't-care bit reads as 1";

  EXPECT_EQ(bits_of(two), (std::vector<node_ptr>{bit(two, 0)}));
  // With a single value there is nothing to choose: the encoding is the value itself, and no bit
  // is made.
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, one), c_);
  EXPECT_TRUE(bits_of(one).empty());
  EXPECT_EQ(BoolEnc_get_var_mask(enc, one), ExprMgr_true(em));

  // the boolean layer holds the bits of x, two and w only
  EXPECT_EQ(SymbLayer_get_vars_num(bool_layer), 2 + 1 + 4);
  EXPECT_TRUE(SymbLayer_is_variable_in_layer(bool_layer, bit(w, 3)));

  // a word of width 4: bits 3 .. 0; values 1, 0, 2, 0 read 1010
  EXPECT_EQ(bits_of(w), (std::vector<node_ptr>{bit(w, 3), bit(w, 2), bit(w, 1), bit(w, 0)}));
  // The vector is indexed by position, so it reads backwards from the written word: positions 3
  // and 1 count as 1, giving 8 + 2 = 10.
  EXPECT_EQ(decode(w, {0, 2, 0, 1}),
            op(NUMBER_UNSIGNED_WORD, (node_ptr)WordNumberMgr_integer_to_word_number(words, 10, 4)));

  EXPECT_FALSE(BoolEnc_is_var_scalar(enc, b));
  EXPECT_TRUE(bits_of(b).empty());
  // An integer variable is no error here: its encoding is Nil and its bit list empty.
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, i), Nil);
  EXPECT_TRUE(bits_of(i).empty());

  BitValues_ptr bv = BitValues_create(enc, b);
  // The result is the number of bits, 0 for a variable that has none.
  EXPECT_EQ(BitValues_reset(bv), 0);
  BitValues_destroy(bv);

  // bit values from a list of relations, either side holding the bit
  bv = BitValues_create(enc, w);
  // The list names bits 3 and 1 only. Bits 2 and 0 stay don't care and read as 1 when decoded, so
  // the word is 1101, or 13.
  BitValues_set_from_values_list(bv, enc,
                                 NodeMgr_cons(nodes, op(EQUAL, bit(w, 3), ExprMgr_true(em)),
                                              NodeMgr_cons(nodes, op(EQUAL, ExprMgr_false(em), bit(w, 1)), Nil)));
  EXPECT_EQ(BitValues_get(bv, 3), BIT_VALUE_TRUE);
  EXPECT_EQ(BitValues_get(bv, 2), BIT_VALUE_DONTCARE);
  EXPECT_EQ(BitValues_get(bv, 1), BIT_VALUE_FALSE);
  EXPECT_EQ(BitValues_get_scalar_var(bv), w);
  EXPECT_EQ(NodeList_get_length(BitValues_get_bits(bv)), 4);
  EXPECT_EQ(BoolEnc_get_value_from_var_bits(enc, bv),
            op(NUMBER_UNSIGNED_WORD, (node_ptr)WordNumberMgr_integer_to_word_number(words, 13, 4)));
  BitValues_destroy(bv);
}

TEST_F(BoolEncTest, TraversalAndValueSets) {
  node_ptr x = var("x"), w = var("w");
  node_ptr a_ = atom("a"), b_ = atom("b"), c_ = atom("c");
  SymbLayer_declare_state_var(model, x, enumeration({a_, b_, c_}));
  SymbLayer_declare_state_var(model, w, word(2));
  commit();

  std::vector<std::pair<int, node_ptr>> events;
  // The callback captures nothing, so what it needs comes through the last argument, here the
  // vector of events.
  auto record = [](BoolEnc_ptr, int event, node_ptr n, void* arg) {
    static_cast<std::vector<std::pair<int, node_ptr>>*>(arg)->emplace_back(event, n);
  };
  BoolEnc_traverse_encoding(enc, BoolEnc_get_var_encoding(enc, x), record, &events);
  BoolEnc_traverse_encoding(enc, BoolEnc_get_var_encoding(enc, w), record, &events);
  // In a tree, event 1 comes before the branch where the bit is set, 2 before the other branch and
  // 0 at a leaf. A word has no tree to branch on and gives one event 3 per bit, highest first.
  const std::vector<std::pair<int, node_ptr>> want = {{1, bit(x, 1)}, {0, b_}, {2, bit(x, 1)}, {1, bit(x, 0)}, {0, c_},
                                                      {2, bit(x, 0)}, {0, a_}, {3, bit(w, 1)}, {3, bit(w, 0)}};
  EXPECT_EQ(events, want);

  // The set starts empty and receives the bits made for the new variable; the caller releases it.
  Set_t bits = Set_MakeEmpty();
  node_ptr tree = BoolEnc_get_values_bool_encoding(enc, list({a_, b_, c_}), &bits);
  ASSERT_EQ(Set_GiveCardinality(bits), 2);
  // A bit node holds its variable in car, which is how the test gets at the name made by the call.
  node_ptr det = car(static_cast<node_ptr>(Set_GetMember(bits, Set_GetFirstIter(bits))));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, det)) << "the caller declares it";
  EXPECT_EQ(tree, op(IFTHENELSE, op(COLON, bit(det, 1), b_), op(IFTHENELSE, op(COLON, bit(det, 0), c_), a_)));
  Set_ReleaseSet(bits);

  // over exactly FALSE and TRUE the variable is its own condition: no bit
  bits = Set_MakeEmpty();
  tree = BoolEnc_get_values_bool_encoding(enc, ExprMgr_boolean_range(em), &bits);
  ASSERT_EQ(Set_GiveCardinality(bits), 1);
  det = static_cast<node_ptr>(Set_GetMember(bits, Set_GetFirstIter(bits)));
  // The set holds the variable itself here and not a bit of it, so code that takes car of a member
  // must look at the node type first.
  EXPECT_NE(node_get_type(det), BIT);
  EXPECT_EQ(tree, op(IFTHENELSE, op(COLON, det, ExprMgr_true(em)), ExprMgr_false(em)));
  Set_ReleaseSet(bits);
}

TEST_F(BoolEncTest, BooleanLayersFollowTheirLayers) {
  // The suffix alone is not enough: a layer name has to stand before it.
  EXPECT_FALSE(BoolEnc_is_bool_layer("_bool"));
  EXPECT_TRUE(BoolEnc_is_bool_layer("a_bool"));
  EXPECT_FALSE(BoolEnc_is_bool_layer("a_boo"));

  SymbLayer_ptr l1 = SymbTable_create_layer(st, "L1", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_ptr l2 = SymbTable_create_layer(st, "L2", SYMB_LAYER_POS_BOTTOM);
  node_ptr x = var("x"), y = var("y");
  SymbLayer_declare_state_var(l1, x, word(2));
  SymbLayer_declare_input_var(l2, y, enumeration(values(3)));
  commit("L1");
  commit("L2");
  EXPECT_STREQ(BoolEnc_scalar_layer_to_bool_layer(enc, "L1"), "L1_bool");
  ASSERT_TRUE(SymbTable_has_layer(st, "L1_bool"));
  ASSERT_TRUE(SymbTable_has_layer(st, "L2_bool"));
  // The bits of an input variable are inputs too, although L2's variables and L1's are of
  // different kinds.
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, bit(y, 1)));
  // Each boolean layer is committed to the encoding right after the layer it was made for.
  EXPECT_EQ(*BaseEnc_get_committed_layer_names(BASE_ENC(enc)),
            (std::vector<std::string>{"L1", "L1_bool", "L2", "L2_bool"}));

  // a second encoding shares the boolean layers it finds
  BoolEnc_ptr other = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(other), "L1");
  // The count is of encodings using the layer: the second one joins the existing L1_bool instead
  // of making its own.
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(SymbTable_get_layer(st, "L1_bool")), 2);

  BaseEnc_remove_layer(BASE_ENC(enc), "L1");
  EXPECT_TRUE(SymbTable_has_layer(st, "L1_bool")) << "still used by the other encoding";
  // The removal takes both x and its bits out of this encoding, while the other one still answers
  // for x.
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, x), Nil);
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, bit(x, 0)), Nil);
  EXPECT_NE(BoolEnc_get_var_encoding(other, x), Nil);
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(l1), 1);

  // Destroying an encoding gives up the layers still committed to it, so no explicit removal of L1
  // is needed for the counts to drop.
  BoolEnc_destroy(other);  // the last user of L1_bool
  EXPECT_FALSE(SymbTable_has_layer(st, "L1_bool"));
  // The bits were declared in the boolean layer and go with it; the symbol x stays in L1.
  EXPECT_FALSE(SymbTable_is_symbol_var(st, bit(x, 0)));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(l1), 0);
  // L2 was committed only to the first encoding, which the destruction of the other must not
  // disturb.
  EXPECT_TRUE(SymbTable_has_layer(st, "L2_bool"));
  EXPECT_NE(BoolEnc_get_var_encoding(enc, y), Nil);

  BaseEnc_remove_layer(BASE_ENC(enc), "L2");
  EXPECT_FALSE(SymbTable_has_layer(st, "L2_bool"));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(l2), 0);

  // committed again after removal, the boolean layer comes back
  commit("L1");
  EXPECT_TRUE(SymbTable_has_layer(st, "L1_bool"));
  // This value is kept in the environment while an encoding is alive.
  EXPECT_TRUE(MarvoEnv_has_value(env, "bool_enc_counter"));
  BoolEnc_destroy(enc);
  // Keeps TearDown from destroying the encoding a second time.
  enc = nullptr;
  EXPECT_FALSE(SymbTable_has_layer(st, "L1_bool"));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(l1), 0);
  // No other encoding is left at this point, so the values the encodings share through the
  // environment must be gone as well.
  for (const char* key : {"bool_enc_counter", "bool_enc_owned_layers", "bool_enc_boolean_type"}) {
    EXPECT_FALSE(MarvoEnv_has_value(env, key)) << key;
  }
}

}  // namespace
