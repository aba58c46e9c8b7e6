// Ordering-type names, bit interleaving and the layer bookkeeping of the
// encoding base.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/BaseEnc_private.h"
#include "checker/core/enc/enc.h"
#include "checker/core/enc/enc_fixture.h"

namespace {

// Checks the conversions between ordering codes and their names, the insertion of bits into a
// sorted list, and the commit and removal of layers on a bare base encoding. The conversion and
// bit tests run directly on the EncTest fixture, which supplies the symbol table, streams and
// options. The layer test adds a subclass that owns one encoding and must give it up before the
// fixture destroys the symbol table. Error text is read through errors(), which empties the
// capture, so each check sees only what was written since the previous one.
TEST_F(EncTest, OrderingNamesRoundTrip) {
  for (int code = VARS_ORD_INPUTS_BEFORE; code <= VARS_ORD_TOPOLOGICAL_BI; ++code) {
    EXPECT_EQ(Enc_string_to_vars_ord(Enc_vars_ord_to_string(code), streams), code);
  }
  EXPECT_STREQ(Enc_vars_ord_to_string(VARS_ORD_INPUTS_AFTER_BI), "inputs_after_bi");
  EXPECT_EQ(Enc_string_to_vars_ord("Topological", streams), VARS_ORD_UNKNOWN);
  EXPECT_STREQ(Enc_get_valid_vars_ord_types(),
               "inputs_before, inputs_after, topological, inputs_before_bi, inputs_after_bi, topological_bi");
  EXPECT_EQ(errors(), "");

  // The old name is accepted with or without streams; a null stream argument only drops the
  // warning, which is why the same call is made twice.
  EXPECT_EQ(Enc_string_to_vars_ord("lexicographic", nullptr), VARS_ORD_TOPOLOGICAL);
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(Enc_string_to_vars_ord("lexicographic", streams), VARS_ORD_TOPOLOGICAL);
  EXPECT_EQ(errors(), "Warning: value \"lexicographic\" is a deprecated feature. Use \"topological\" instead.\n");

  EXPECT_STREQ(Enc_bdd_static_order_heuristics_to_string(1), "basic");
  EXPECT_EQ(Enc_string_to_bdd_static_order_heuristics("none"), 0);
  EXPECT_EQ(Enc_string_to_bdd_static_order_heuristics("basic"), 1);
  // Matching is case sensitive: "Basic" is not "basic" and yields 2, the same code the next test
  // feeds to the reverse conversion to see it rejected.
  EXPECT_EQ(Enc_string_to_bdd_static_order_heuristics("Basic"), 2);
  EXPECT_STREQ(Enc_get_valid_bdd_static_order_heuristics(), "none, basic");

  // the option registry names its values through these
  set_vars_order_type(opts, VARS_ORD_TOPOLOGICAL);
  EXPECT_EQ(get_vars_order_type(opts), VARS_ORD_TOPOLOGICAL);
  set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
  EXPECT_EQ(get_bdd_static_order_heuristics(opts), BDD_STATIC_ORDER_HEURISTICS_NONE);
}

// Each conversion ends the process with status 4, so EXPECT_EXIT runs it in a child process and
// the test itself carries on.
TEST_F(EncTest, UnknownOrderingCodesAreInternalFaults) {
  EXPECT_EXIT(Enc_vars_ord_to_string(VARS_ORD_UNKNOWN), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(Enc_bdd_static_order_heuristics_to_string(2), ::testing::ExitedWithCode(4), "reached invalid code");
}

TEST_F(EncTest, BitsAreInterleavedByPosition) {
  node_ptr b = var("b"), x = var("x"), y = var("y");
  NodeList_ptr result = NodeList_create();
  // The markers carry the insertion state from one append to the next, so they start at Nil for
  // every new list and are freed apart from it.
  node_ptr markers = Nil;
  for (node_ptr v : {b, bit(x, 0), bit(x, 1), bit(y, 0), bit(y, 1)}) {
    Enc_append_bit_to_sorted_list(st, result, v, &markers);
  }
  EXPECT_EQ(items(result), (std::vector<node_ptr>{b, bit(x, 1), bit(y, 1), bit(x, 0), bit(y, 0)}));
  free_list(nodes, markers);
  NodeList_destroy(result);

  // Random arrivals: the list is always the stable sort by decreasing key.
  std::mt19937 rng(99);
  for (int round = 0; round < 100; ++round) {
    result = NodeList_create();
    markers = Nil;
    std::vector<std::pair<int, node_ptr>> model;
    // Between 1 and 12 names with positions -1 to 3, so equal keys are frequent and arrival order
    // among them gets tested.
    for (int i = 0, n = 1 + rng() % 12; i < n; ++i) {
      node_ptr v = var(("v" + std::to_string(i)).c_str());
      const int pos = static_cast<int>(rng() % 5) - 1;  // -1: not a bit
      node_ptr name = pos < 0 ? v : bit(v, pos);
      Enc_append_bit_to_sorted_list(st, result, name, &markers);
      // The key 32767 lies above every bit position used here, so names that are not bits come
      // first. Arrivals v0 at bit 0, v1 plain, v2 at bit 3 give v1, v2, v0.
      model.emplace_back(pos < 0 ? 32767 : pos, name);
    }
    std::stable_sort(model.begin(), model.end(), [](auto& a, auto& c) { return a.first > c.first; });
    std::vector<node_ptr> want;
    for (auto& [key, name] : model) want.push_back(name);
    ASSERT_EQ(items(result), want) << "round " << round;
    free_list(nodes, markers);
    NodeList_destroy(result);
  }
}

// The base alone, as a derived encoding that keeps the base slots.
class BaseEncTest : public EncTest {
 protected:
  void SetUp() override {
    EncTest::SetUp();
    enc = static_cast<BaseEnc_ptr>(MMalloc(sizeof(BaseEnc_TAG)));
    base_enc_init(enc, st);
  }
  void TearDown() override {
    // The encoding goes first because its committed layers belong to the symbol table, which the
    // base TearDown destroys.
    BaseEnc_destroy(enc);
    EncTest::TearDown();
  }
  std::vector<std::string> committed() {
    std::vector<std::string> out;
    for (node_ptr l : items(BaseEnc_get_committed_layers(enc))) {
      out.push_back(SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(l)));
    }
    return out;
  }
  BaseEnc_ptr enc = nullptr;
};

TEST_F(BaseEncTest, LayersFollowTheirInsertionPolicies) {
  SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_ptr top = SymbTable_create_layer(st, "top", SYMB_LAYER_POS_TOP);
  SymbTable_create_layer(st, "other", SYMB_LAYER_POS_DEFAULT);

  // "model" is committed first, yet "top" ends up ahead of it: the position policy decides the
  // place, not the order of the names.
  EXPECT_EQ(BaseEnc_commit_layers(enc, {"model", "top"}), 2);
  EXPECT_EQ(committed(), (std::vector<std::string>{"top", "model"}));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(model), 1);

  const std::vector<std::string>* names = BaseEnc_get_committed_layer_names(enc);
  EXPECT_EQ(*names, committed());
  EXPECT_EQ(BaseEnc_get_committed_layer_names(enc), names) << "kept until the next change";

  // an already committed name is neither committed again nor counted
  EXPECT_EQ(BaseEnc_commit_layers(enc, {"top", "other"}), 1);
  EXPECT_EQ(committed(), (std::vector<std::string>{"top", "model", "other"}));
  // The names are fetched again instead of read through the earlier pointer, which is only good
  // until the committed layers change.
  EXPECT_EQ(*BaseEnc_get_committed_layer_names(enc), committed());
  EXPECT_TRUE(BaseEnc_layer_occurs(enc, "other"));

  EXPECT_EQ(BaseEnc_remove_layers(enc, {"top", "missing"}), 1);
  EXPECT_FALSE(BaseEnc_layer_occurs(enc, "top"));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(top), 0);
  // The table lists all three layers, but "model" and "other" are still committed, so only "top"
  // is added and counted, and it returns to the front.
  EXPECT_EQ(BaseEnc_commit_layers_list(enc, SymbTable_get_layers(st)), 1);
  EXPECT_EQ(*BaseEnc_get_committed_layer_names(enc), (std::vector<std::string>{"top", "model", "other"}));
  // destroying the encoding (in TearDown) tells each layer it left
  BaseEnc_destroy(enc);
  // TearDown destroys enc unconditionally, so a fresh encoding has to replace the one just
  // destroyed.
  enc = static_cast<BaseEnc_ptr>(MMalloc(sizeof(BaseEnc_TAG)));
  base_enc_init(enc, st);
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(model), 0);
}

}  // namespace
