// Forcing a variable order on the BDD encoding and writing the order as an
// ordering file: scalar and bit modes, the output stream, the option
// "output_order_file", a symbolic link at the file's name, and an order
// written and forced on a fresh encoding of the same layers.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "bdd_enc_fixture.h"
#include "teld_test_logged.h"
#include "teld_test_tmpdir.h"

namespace {

class BddEncOrderTest : public BddEncTest {
 protected:
  std::string temp_dir() { return tmp_dir_.str(); }
  std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // What the writer prints to the output stream.
  std::string written_to_output(const char* file_name, int dump_type) {
    TeldStreamCapture out(TeldStreamCapture::output_of(streams));
    EXPECT_EQ(BddEnc_write_var_ordering(enc, file_name, dump_type), 0);
    return out.text();
  }
  std::string lines(const std::vector<node_ptr>& names) {
    std::string text;
    for (node_ptr n : names) text += show(n) + "\n";
    return text;
  }
  OrdGroups_ptr one_group_each(const std::vector<node_ptr>& names) {
    OrdGroups_ptr groups = OrdGroups_create();
    for (node_ptr n : names) OrdGroups_add_variable(groups, n, OrdGroups_create_group(groups));
    return groups;
  }
  TeldTempDir tmp_dir_{"teld_order"};
};

TEST_F(BddEncOrderTest, ScalarModeListsAVariableOnceWhereItsFirstBitStands) {
  node_ptr x = var("x"), w = var("w"), g = var("g"), i = var("i");
  SymbLayer_declare_state_var(model, x, boolean());
  SymbLayer_declare_state_var(model, w, word(2));
  SymbLayer_declare_state_var(model, g, enumeration(values(4)));
  SymbLayer_declare_input_var(model, i, boolean());
  commit();
  auto bits_of = [&](node_ptr v) {
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, v);
    std::vector<node_ptr> out = items(bits);
    NodeList_destroy(bits);
    return out;
  };
  const std::vector<node_ptr> w_bits = bits_of(w), g_bits = bits_of(g);
  ASSERT_EQ(w_bits.size(), 2u);
  ASSERT_EQ(g_bits.size(), 2u);

  // The bits of the word stand apart, the low one first.
  const std::vector<node_ptr> forced = {x, w_bits[1], i, w_bits[0], g_bits[0], g_bits[1]};
  OrdGroups_ptr groups = one_group_each(forced);
  BddEnc_force_order(enc, groups);
  OrdGroups_destroy(groups);

  const std::string default_file = get_output_order_file(opts);
  EXPECT_EQ(written_to_output(nullptr, DUMP_BITS), lines(forced));
  EXPECT_EQ(written_to_output(nullptr, DUMP_DEFAULT), lines({x, w, i, g}));
  EXPECT_EQ(get_output_order_file(opts), default_file) << "no name leaves the option alone";

  // An empty name also writes to the output stream, and becomes the option.
  EXPECT_EQ(written_to_output("", DUMP_DEFAULT), lines({x, w, i, g}));
  EXPECT_STREQ(get_output_order_file(opts), "");

  const std::string path = temp_dir() + "/model.ord";
  EXPECT_EQ(written_to_output(path.c_str(), DUMP_DEFAULT), "");
  EXPECT_EQ(read_file(path), lines({x, w, i, g}));
  EXPECT_EQ(get_output_order_file(opts), path);
}

// The ordering file (by default in the working directory) is not written
// through a symbolic link at its name: the link's target stays as it was.
TEST_F(BddEncOrderTest, ASymbolicLinkAtTheFileNameIsRefused) {
  SymbLayer_declare_input_var(model, var("a"), boolean());
  commit();
  const std::string target = temp_dir() + "/precious";
  const std::string link = temp_dir() + "/temp.ord";
  { std::ofstream(target) << "keep\n"; }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  EXPECT_TRUE(reports([&] { BddEnc_write_var_ordering(enc, link.c_str(), DUMP_BITS); }));
  EXPECT_NE(errors().find("output_order: unable to open file " + link), std::string::npos);
  EXPECT_EQ(read_file(target), "keep\n");

  EXPECT_TRUE(reports([&] { BddEnc_write_var_ordering(enc, (temp_dir() + "/no/such/dir.ord").c_str(), 1); }));
  EXPECT_NE(errors().find("output_order: unable to open file"), std::string::npos);
}

// Groups that name some variables bring them forward at the place of the
// first named one; unnamed variables the full order lists before it stay
// in front.
TEST_F(BddEncOrderTest, UnnamedVariablesKeepTheirPlaceAroundForcedGroups) {
  std::vector<node_ptr> v;
  for (const char* n : {"a", "b", "c", "d"}) {
    v.push_back(var(n));
    SymbLayer_declare_input_var(model, v.back(), boolean());
  }
  commit();
  OrdGroups_ptr groups = OrdGroups_create();
  OrdGroups_add_variable(groups, v[3], OrdGroups_create_group(groups));
  OrdGroups_add_variable(groups, v[1], OrdGroups_create_group(groups));
  BddEnc_force_order(enc, groups);
  OrdGroups_destroy(groups);
  NodeList_ptr order = BddEnc_get_var_ordering(enc, DUMP_BITS);
  EXPECT_EQ(items(order), (std::vector<node_ptr>{v[0], v[3], v[1], v[2]}));
  NodeList_destroy(order);
  // Each group is a block of its own.
  const auto& blocks = enc->layer2groups.at(model);
  EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [&](GroupInfo_ptr g) {
    return GroupInfo_get_first_level(g) == level_of(v[3]) && GroupInfo_get_last_level(g) == level_of(v[3]);
  }));
}

// A random order forced and written to a file, then read back into a fresh
// encoding of the same layers, is the same order.
TEST_F(BddEncOrderTest, AWrittenOrderForcedOnAFreshEncodingIsTheSameOrder) {
  std::vector<node_ptr> scalars;
  for (int k = 0; k < 4; ++k) {
    node_ptr s = var(("s" + std::to_string(k)).c_str());
    node_ptr w = var(("w" + std::to_string(k)).c_str());
    SymbLayer_declare_state_var(model, s, boolean());
    SymbLayer_declare_input_var(model, w, enumeration(values(3 + k)));
    scalars.push_back(s);
    scalars.push_back(w);
  }
  SymbLayer_declare_frozen_var(model, var("f"), boolean());
  commit();
  NodeList_ptr initial = BddEnc_get_var_ordering(enc, DUMP_BITS);
  std::vector<node_ptr> bits = items(initial);
  NodeList_destroy(initial);

  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::shuffle(bits.begin(), bits.end(), rng);
    OrdGroups_ptr groups = one_group_each(bits);
    BddEnc_force_order(enc, groups);
    OrdGroups_destroy(groups);
    NodeList_ptr forced = BddEnc_get_var_ordering(enc, DUMP_BITS);
    ASSERT_EQ(items(forced), bits);
    NodeList_destroy(forced);

    const std::string path = temp_dir() + "/round.ord";
    BddEnc_write_var_ordering(enc, path.c_str(), DUMP_BITS);
    BddEnc_destroy(enc);
    enc = BddEnc_create(st, bool_enc, handler, nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    BddEnc_force_order_from_file(enc, file);
    std::fclose(file);
    NodeList_ptr read_back = BddEnc_get_var_ordering(enc, DUMP_BITS);
    EXPECT_EQ(items(read_back), bits);
    NodeList_destroy(read_back);
  }
}

}  // namespace
