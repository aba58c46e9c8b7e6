// Anonymizers: naming, consistency, mapping back, symbol-table names and the
// map file (written, read back, refused when malformed or unsafe).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/NodeAnonymizer.h"
#include "checker/core/parser/parser_fixture.h"

namespace {

class AnonymizerTest : public ParserEnvTest {
 protected:
  void TearDown() override {
    for (auto a : anonymizers) NodeAnonymizerBase_destroy(a);
    if (st != nullptr) SymbTable_destroy(st);
    if (element_type != nullptr) SymbType_destroy(element_type);
    ParserEnvTest::TearDown();
  }
  NodeAnonymizerBase_ptr atom_anon(const char* prefix = nullptr) {
    anonymizers.push_back(NodeAnonymizerAtom_create(env, prefix, 128));
    return anonymizers.back();
  }
  NodeAnonymizerBase_ptr dot_anon() {
    anonymizers.push_back(NodeAnonymizerDot_create(env, nullptr, 128));
    return anonymizers.back();
  }
  node_ptr a(const char* text) { return sym_intern(env, text); }
  node_ptr mk(int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr num(int v) { return mk(NUMBER, NODE_FROM_INT(v), Nil); }
  std::string txt(node_ptr n) {
    char* s = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string out = s != nullptr ? s : "<null>";
    MMfree(s);
    return out;
  }
  std::string map_text(NodeAnonymizerBase_ptr anon) {
    return teld_written_text([&](std::FILE* f) { NodeAnonymizerBase_print_map(anon, f); });
  }
  int read_map(NodeAnonymizerBase_ptr anon, const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    const int r = NodeAnonymizerBase_read_map_from_stream(anon, f);
    std::fclose(f);
    return r;
  }

  std::vector<NodeAnonymizerBase_ptr> anonymizers;
  SymbTable_ptr st = nullptr;
  SymbType_ptr element_type = nullptr;  // the array types do not own it
};

TEST_F(AnonymizerTest, NamesAreConsistentAndSkipTakenOnes) {
  NodeAnonymizerBase_ptr anon = atom_anon();
  node_ptr first = NodeAnonymizerBase_map_expr(anon, a("speed"));
  EXPECT_EQ(NodeAnonymizerBase_map_expr(anon, a("speed")), first);
  EXPECT_EQ(txt(first), "x1");
  EXPECT_EQ(txt(NodeAnonymizerBase_map_expr(anon, a("brake"))), "x2");
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(anon), 2u);

  NodeAnonymizerBase_ptr forced = atom_anon();
  NodeAnonymizerBase_force_map(forced, a("old"), a("x1"));
  EXPECT_EQ(txt(NodeAnonymizerBase_map_expr(forced, a("speed"))), "x2");
  EXPECT_TRUE(NodeAnonymizerBase_is_id_anonymous(forced, a("x1")));
  EXPECT_TRUE(NodeAnonymizerBase_is_id_original(forced, a("old")));

  // Names of any length are built whole.
  const std::string long_prefix(200, 'p');
  EXPECT_EQ(txt(NodeAnonymizerBase_map_expr(atom_anon(long_prefix.c_str()), a("speed"))), long_prefix + "1");

  NodeAnonymizerBase_ptr prefixed = atom_anon("y");
  NodeAnonymizerBase_map(prefixed, a("p"), "");
  NodeAnonymizerBase_map(prefixed, a("q"), "z");
  EXPECT_EQ(map_text(prefixed), "ORIGINAL ID : ANONYMOUS ID\np:y1\nq:z2\n");
}

TEST_F(AnonymizerTest, ExpressionsKeepConstantsAndMapBack) {
  NodeAnonymizerBase_ptr anon = dot_anon();
  node_ptr dotted = mk(DOT, mk(DOT, Nil, a("m")), a("v"));
  node_ptr e = mk(AND, mk(EQUAL, dotted, num(3)), mk(NOT, a("TRUE_ish"), Nil));
  node_ptr image = NodeAnonymizerBase_map_expr(anon, e);
  EXPECT_EQ(txt(image), "(x2 = 3 & !x1)");
  EXPECT_EQ(NodeAnonymizerBase_map_back(anon, image), e);
  // A name outside the map gives null for the whole expression, not a hole.
  EXPECT_EQ(NodeAnonymizerBase_map_back(anon, mk(AND, image, a("x9"))), Nil);
  EXPECT_EQ(NodeAnonymizerBase_map_back(anon, a("x9")), Nil);
  EXPECT_EQ(NodeAnonymizerBase_map_expr(anon, Nil), Nil);
}

// Random expressions over random identifiers: anonymising then mapping back
// gives the original, and no original name survives in the image.
TEST_F(AnonymizerTest, RandomExpressionsRoundTrip) {
  std::mt19937 rng(7);
  NodeAnonymizerBase_ptr anon = dot_anon();
  std::vector<node_ptr> ids;
  for (int i = 0; i < 12; ++i) {
    node_ptr id = a(("name" + std::to_string(i)).c_str());
    if (i % 3 == 1) id = mk(DOT, mk(DOT, Nil, a("inst")), id);
    ids.push_back(id);
  }
  const int ops[] = {AND, OR, PLUS, EQUAL, NOT, NEXT};
  std::function<node_ptr(int)> gen = [&](int depth) -> node_ptr {
    if (depth == 0 || rng() % 4 == 0)
      return rng() % 5 == 0 ? num(static_cast<int>(rng() % 9)) : ids[rng() % ids.size()];
    const int op = ops[rng() % 6];
    if (op == NOT || op == NEXT) return mk(op, gen(depth - 1), Nil);
    // The left operand first, in a statement of its own: operands are
    // evaluated in no fixed order.
    node_ptr left = gen(depth - 1);
    return mk(op, left, gen(depth - 1));
  };
  for (int round = 0; round < 200; ++round) {
    node_ptr e = gen(5);
    node_ptr image = NodeAnonymizerBase_map_expr(anon, e);
    EXPECT_EQ(txt(image).find("name"), std::string::npos);
    ASSERT_EQ(NodeAnonymizerBase_map_back(anon, image), e) << txt(e);
  }
}

TEST_F(AnonymizerTest, SymbolTableNamesTellKindAndType) {
  st = SymbTable_create(env);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  auto name = [&](const char* t) { return SymbTable_get_symbol_from_str(st, t); };
  SymbLayer_declare_state_var(layer, name("b"), SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbLayer_declare_input_var(layer, name("w"), SymbType_create(env, TAG_UNSIGNED_WORD, num(8)));
  SymbLayer_declare_constant(layer, name("k"));
  SymbLayer_declare_define(layer, name("d"), Nil, mk(NOT, name("b"), Nil));
  element_type = SymbType_create(env, TAG_BOOLEAN, Nil);
  SymbType_ptr int_array = SymbType_create(env, TAG_INTARRAY, reinterpret_cast<node_ptr>(element_type));
  SymbLayer_declare_state_var(layer, name("m1"), int_array);
  SymbLayer_declare_state_var(layer, name("m2"), SymbType_copy(int_array));
  anonymizers.push_back(NODE_ANONYMIZER_BASE(NodeAnonymizerST_create(env, nullptr, 64, st)));
  NodeAnonymizerBase_ptr anon = anonymizers.back();
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"b", "sb_0"}, {"w", "iw8_0"}, {"k", "c_0"}, {"d", "db_0"}, {"m1", "sia_0"}, {"m2", "sia_1"}, {"b", "sb_0"}};
  for (const auto& [orig, expected] : cases)
    EXPECT_EQ(txt(NodeAnonymizerBase_map_expr(anon, name(orig))), expected) << orig;
  // A parameter has no anonymous form: an error, not the end of the process.
  SymbLayer_declare_parameter(layer, name("p"), Nil, name("b"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { NodeAnonymizerBase_map_expr(anon, name("p")); }));
  EXPECT_NE(err_text().find("Unsupported symbol category"), std::string::npos);
  EXPECT_FALSE(NodeAnonymizerBase_is_id_original(anon, name("p")));
  node_ptr unknown = name("nowhere");
  EXPECT_EQ(NodeAnonymizerBase_map_expr(anon, unknown), unknown);
  EXPECT_FALSE(NodeAnonymizerBase_is_id_original(anon, unknown));
}

// Every kind of name reads back equal from the printed map: suffixed atoms,
// numbers inside dotted names and texts holding the file's separators.
TEST_F(AnonymizerTest, MapFileRoundTripsRandomNames) {
  std::mt19937 rng(11);
  const std::string alphabet = "abz_9:,.%\"#";
  auto word = [&]() {
    std::string s;
    const int n = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) s.push_back(alphabet[rng() % alphabet.size()]);
    return s;
  };
  std::function<node_ptr(int)> gen = [&](int depth) -> node_ptr {
    const unsigned pick = rng() % 5;
    if (depth == 0 || pick < 2) {
      node_ptr text = reinterpret_cast<node_ptr>(
          UStringMgr_find_string(static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR)), word().c_str()));
      return mk(ATOM, text, rng() % 3 == 0 ? NODE_FROM_INT(1 + static_cast<int>(rng() % 40)) : Nil);
    }
    node_ptr left = pick == 3 ? Nil : gen(depth - 1);
    if (pick == 2) return mk(DOT, left, num(static_cast<int>(rng() % 50) - 10));
    return mk(DOT, left, gen(depth - 1));
  };
  NodeAnonymizerBase_ptr anon = dot_anon();
  std::vector<std::pair<node_ptr, node_ptr>> pairs;
  for (int i = 0; i < 150; ++i) {
    node_ptr id = gen(3);
    node_ptr image = gen(2);
    if (!NodeAnonymizerBase_is_id_original(anon, id) && !NodeAnonymizerBase_is_id_anonymous(anon, image)) {
      NodeAnonymizerBase_force_map(anon, id, image);
      pairs.emplace_back(id, image);
    }
  }
  NodeAnonymizerBase_force_map(anon, mk(DOT, mk(DOT, Nil, a("a")), a("b")), a("y"));
  const std::string text = map_text(anon);
  EXPECT_EQ(text.rfind("ORIGINAL ID : ANONYMOUS ID\n", 0), 0u);
  EXPECT_NE(text.find("\n..,a,b:y\n"), std::string::npos);  // plain names stay plain
  NodeAnonymizerBase_ptr fresh = dot_anon();
  ASSERT_EQ(read_map(fresh, text), 0) << [&] {
    std::string bad;  // the lines that do not read on their own
    std::size_t start = text.find('\n') + 1;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end - start + 1);
      if (read_map(dot_anon(), "header\n" + line) != 0) bad += line;
      start = end + 1;
    }
    return bad;
  }();
  EXPECT_EQ(map_text(fresh), text);
  for (const auto& [id, image] : pairs) {
    EXPECT_TRUE(NodeAnonymizerBase_is_id_original(fresh, id)) << txt(id);
    EXPECT_EQ(NodeAnonymizerBase_map_back(fresh, image), id) << txt(id);
  }
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(fresh), NodeAnonymizerBase_get_map_size(anon));
}

TEST_F(AnonymizerTest, ReadingMapsMergesOrFails) {
  const std::string header = "ORIGINAL ID : ANONYMOUS ID\n";
  EXPECT_EQ(read_map(dot_anon(), header), 0);
  NodeAnonymizerBase_ptr merged = dot_anon();
  ASSERT_EQ(read_map(merged, header + "speed:x1\r\n..,m,v:x2\n"), 0);
  EXPECT_EQ(NodeAnonymizerBase_map_back(merged, a("x2")), mk(DOT, mk(DOT, Nil, a("m")), a("v")));
  // The next generated name skips the ones read.
  EXPECT_EQ(txt(NodeAnonymizerBase_map_expr(merged, a("other"))), "x3");

  NodeAnonymizerBase_ptr conflict = dot_anon();
  NodeAnonymizerBase_force_map(conflict, a("speed"), a("z"));
  EXPECT_EQ(read_map(conflict, header + "speed:x1\n"), 1);
  NodeAnonymizerBase_ptr taken = dot_anon();
  NodeAnonymizerBase_force_map(taken, a("brake"), a("x1"));
  EXPECT_EQ(read_map(taken, header + "gear:x7\nspeed:x1\n"), 1);
  EXPECT_TRUE(NodeAnonymizerBase_is_id_original(taken, a("gear")));  // pairs before the conflict stay

  const std::vector<std::string> malformed = {
      "",                       // no header
      header + "speed\n",       // one part
      header + "a:b:c\n",       // a third part
      header + ":x1\n",         // no original
      header + "speed:\n",      // no anonymous
      header + ",a:x1\n",       // original starts with ","
      header + "a:,\n",         // anonymous decodes to null
      header + "a%G1:x1\n",     // bad escape
      header + "a%_x:x1\n",     // bad suffix
      header + "a.b:x1\n",      // trailing text after the name
      header + "a:x1\na:x2\n",  // one original, two names
      header + "a:x1\nb:x1\n",  // two originals, one name
  };
  for (const auto& text : malformed) {
    NodeAnonymizerBase_ptr anon = dot_anon();
    EXPECT_NE(read_map(anon, text), 0) << text;
    EXPECT_TRUE(NodeAnonymizerBase_is_map_empty(anon)) << text;
  }
}

TEST_F(AnonymizerTest, MapFileIsCreatedPrivateAndSafely) {
  NodeAnonymizerBase_ptr anon = atom_anon();
  NodeAnonymizerBase_map(anon, a("secret"), "");
  const std::string path = dir + "/names.map";
  ASSERT_EQ(NodeAnonymizerBase_print_map_to_file(anon, path.c_str()), 0);
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(teld_read_file(path), "ORIGINAL ID : ANONYMOUS ID\nsecret:x1\n");

  // Rewriting an existing longer file leaves no stale tail.
  write_file("long.map", std::string(4000, 'z'));
  ASSERT_EQ(NodeAnonymizerBase_print_map_to_file(anon, (dir + "/long.map").c_str()), 0);
  EXPECT_EQ(teld_read_file(dir + "/long.map"), "ORIGINAL ID : ANONYMOUS ID\nsecret:x1\n");

  // A link is not followed, a directory is not written.
  const std::string target = write_file("target.txt", "keep");
  ASSERT_EQ(::symlink(target.c_str(), (dir + "/link.map").c_str()), 0);
  EXPECT_EQ(NodeAnonymizerBase_print_map_to_file(anon, (dir + "/link.map").c_str()), 1);
  EXPECT_EQ(teld_read_file(target), "keep");
  EXPECT_EQ(NodeAnonymizerBase_print_map_to_file(anon, dir.c_str()), 1);
  // A name the map file cannot hold is an error that leaks nothing.
  NodeAnonymizerBase_ptr arrays = dot_anon();
  NodeAnonymizerBase_force_map(arrays, mk(DOT, mk(ARRAY, a("p"), num(0)), a("state")), a("x1"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { NodeAnonymizerBase_print_map_to_file(arrays, path.c_str()); }));
  EXPECT_NE(err_text().find("Cannot write the map file"), std::string::npos);
}

}  // namespace
