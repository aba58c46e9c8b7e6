// Boolean machines and their properties written as AIGER circuits: the
// encoding, latch inlining, the literal maps, the files written and the
// fast copy of a circuit read from AIGER.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "aig_fixture.h"
#include "teld_test_tmpdir.h"

namespace {

const aiger_symbol* latch_named(aiger* a, const std::string& name) {
  for (const aiger_symbol& s : a->latches) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// An invariant gives one bad-state literal, an LTL property one justice
// property whose first literal is true, no property one empty justice
// property; each circuit has the model's verdict.
TEST_F(Duz2AigTest, PropertiesAndTheirSections) {
  ASSERT_TRUE(
      load("MODULE main\nVAR x : boolean; c : 0..2;\nIVAR i : boolean;\n"
           "ASSIGN init(x) := FALSE; next(x) := !x; init(c) := 0;\n"
           "  next(c) := case i & c < 2 : c + 1; TRUE : c; esac;\n"
           "INVARSPEC x | c != 1;\nINVARSPEC c < 2;\nINVARSPEC (i -> next(c) > c) | c = 2;\n"
           "INVARSPEC next(x) = !x;\nLTLSPEC G F x;\nLTLSPEC F G (c = 2);\nLTLSPEC G (i -> X c > 0);\n"))
      << problems;
  int checked = 0;
  for (int i = 0; prop(i) != nullptr; ++i) {
    const bool expected = holds(i);
    Duz2Aig_ptr t = translate(i);
    ASSERT_NE(t, nullptr) << problems;
    aiger* a = Duz2Aig_get_aiger_manager(t);
    if (Prop_get_type(prop(i)) == Prop_Invar) {
      EXPECT_EQ(a->bad.size(), 1u);
      EXPECT_TRUE(a->justice.empty());
    } else {
      EXPECT_TRUE(a->bad.empty());
      ASSERT_EQ(a->justice.size(), 1u);
      EXPECT_EQ(a->justice[0].lits[0], 1u);
    }
    EXPECT_EQ(circuit_holds(a), expected) << i << "\n" << dumped(t, false);
    ++checked;
    drop(t);
  }
  EXPECT_EQ(checked, 7);
  Duz2Aig_ptr t = translate(-1);
  ASSERT_NE(t, nullptr) << problems;
  aiger* a = Duz2Aig_get_aiger_manager(t);
  EXPECT_TRUE(a->bad.empty());
  ASSERT_EQ(a->justice.size(), 1u);
  EXPECT_TRUE(a->justice[0].lits.empty());
}

// Frozen variables keep their latch value from a free start; a variable
// read nowhere is a constant latch; the circuit has its names, its gates
// numbered before their operands, and maps literals back to variables.
TEST_F(Duz2AigTest, LatchesInputsAndLiteralMaps) {
  ASSERT_TRUE(
      load("MODULE main\nFROZENVAR p : boolean;\nVAR x : boolean; u : boolean; y : boolean;\n"
           "ASSIGN init(x) := p; next(x) := x & y | !p;\nINVARSPEC !((x & y) & (p | !y));\n"))
      << problems;
  node_ptr x = qualified("x");
  Duz2Aig_ptr t = Duz2Aig_create(MarvoEnv_get_bdd_enc(env), MarvoEnv_get_bool_fsm(env));
  made_.push_back(t);
  Duz2Aig_set_property(t, prop(0));
  EXPECT_EQ(Duz2Aig_var_to_lit(t, x), 0u);
  aiger* a = Duz2Aig_get_aiger_manager(t);
  // Latches in the order the conversion meets them: the model-valid
  // latch's function reads the others.
  EXPECT_EQ(names(a->latches),
            (std::vector<std::string>{"__aig_initialized__", "p", "x", "y", "__aig_model_valid__", "u"}));
  EXPECT_EQ(names(a->inputs), (std::vector<std::string>{"__aig_next_x", "__aig_next_y"}));
  const aiger_symbol* p = latch_named(a, "p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->next, p->lit);
  EXPECT_EQ(p->reset, p->lit);
  const aiger_symbol* u = latch_named(a, "u");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->next, 0u);
  EXPECT_EQ(u->reset, 0u);
  const aiger_symbol* init = latch_named(a, "__aig_initialized__");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->next, 1u);
  bool operand_after = false;
  for (const aiger_and& g : a->ands) {
    for (unsigned operand : {g.rhs0, g.rhs1}) {
      const aiger_and* in = aiger_is_and(a, operand);
      operand_after = operand_after || (in != nullptr && in->lhs > g.lhs);
    }
  }
  EXPECT_TRUE(operand_after) << "a gate's literal comes before its operands'\n" << dumped(t, false);

  const unsigned lx = Duz2Aig_var_to_lit(t, x);
  const aiger_symbol* lat = latch_named(a, "x");
  ASSERT_NE(lat, nullptr);
  EXPECT_EQ(lx, lat->lit);
  EXPECT_EQ(Duz2Aig_var_to_lit(t, NodeMgr_find_node(nodes, NEXT, x, Nil)), lat->next);
  EXPECT_EQ(Duz2Aig_lit_to_var(t, lx + 1, false), x);
  EXPECT_EQ(Duz2Aig_lit_to_var(t, 2 * (a->inputs.size() + 3), true), x);  // the third latch
  EXPECT_TRUE(circuit_holds(a) == holds(0));
  out_text();
  EXPECT_EQ(Duz2Aig_lit_to_var(t, 9999, false), Nil);
  EXPECT_EQ(out_text(), "Error: 9999 (0)");
  EXPECT_EQ(Duz2Aig_lit_to_var_internal(t, 2 * 999, true), Nil);
  EXPECT_EQ(out_text(), "");

  // The binary form numbers the circuit anew; the maps follow.
  const std::string binary = dumped(t, true);
  EXPECT_TRUE(aiger_is_reencoded(a));
  EXPECT_EQ(Duz2Aig_lit_to_var(t, Duz2Aig_var_to_lit(t, x), false), x);
  EXPECT_EQ(Duz2Aig_lit_to_var(t, 2 * (a->inputs.size() + 3), true), x);
  aiger* back = aiger_init();
  ASSERT_EQ(aiger_read_from_string(back, binary), nullptr);
  EXPECT_EQ(back->latches[2].name, "x");
  EXPECT_EQ(back->latches[2].lit, Duz2Aig_var_to_lit(t, x));
  EXPECT_EQ(circuit_holds(back), holds(0));
  aiger_reset(back);
}

}  // namespace

namespace {

// Latch inlining: a state variable whose next value the transition
// relation assigns, with an initial value, takes its function as the
// latch input; variables whose functions read each other's next value are
// not all inlined, however the cycles meet.
TEST_F(Duz2AigTest, LatchInlining) {
  struct Case {
    const char* model;
    std::vector<std::string> next_inputs;  // with inlining
  };
  const Case cases[] = {
      {"VAR x : boolean; a : boolean; b : boolean;\nASSIGN init(x) := TRUE; next(x) := a & b;\n"
       "INVARSPEC x | !a;\n",
       {"__aig_next_a", "__aig_next_b"}},
      {"VAR x : boolean; a : boolean; b : boolean;\nINIT !x\nTRANS next(x) <-> (a | b)\nINVARSPEC !x;\n",
       {"__aig_next_a", "__aig_next_b"}},
      {"VAR x : boolean; y : boolean; a : boolean; b : boolean;\nINIT x & y\n"
       "TRANS next(x) <-> (next(y) & a)\nTRANS next(y) <-> (!next(x) | b)\nINVARSPEC x | y;\n",
       {"__aig_next_x", "__aig_next_a", "__aig_next_b"}},
      {"VAR x : boolean; y : boolean; z : boolean; a : boolean; b : boolean;\nINIT x & y & z\n"
       "TRANS next(x) <-> (next(y) & a)\nTRANS next(y) <-> ((next(x) | next(z)) & b)\n"
       "TRANS next(z) <-> (next(y) | a)\nINVARSPEC x | z;\n",
       {"__aig_next_x", "__aig_next_y", "__aig_next_a", "__aig_next_b"}},
  };
  for (const Case& c : cases) {
    restart();
    SCOPED_TRACE(c.model);
    ASSERT_TRUE(load(std::string("MODULE main\n") + c.model)) << problems;
    const bool expected = holds(0);
    for (bool inlined : {false, true}) {
      OptsHandler_set_bool_option_value(opts, AIG_NEW_ENCODING_OPTION, inlined);
      Duz2Aig_ptr t = translate(0);
      ASSERT_NE(t, nullptr) << problems;
      aiger* a = Duz2Aig_get_aiger_manager(t);
      std::vector<std::string> inputs = names(a->inputs);
      std::sort(inputs.begin(), inputs.end());
      if (inlined) {
        std::vector<std::string> want = c.next_inputs;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(inputs, want) << dumped(t, false);
      } else {
        EXPECT_EQ(inputs.size(), a->latches.size() - 2) << "one input per state variable";
      }
      EXPECT_EQ(circuit_holds(a), expected) << dumped(t, false);
      drop(t);
    }
  }
}

}  // namespace

#include <random>

#include "checker/core/compile/symb_table/symb_table.h"
#include "teld_test_seeds.h"

namespace {

// A random model of boolean variables given by assignments, by init and
// next constraints that read other variables' next values, or left free.
std::string random_assignment_model(std::mt19937_64& rng) {
  const int n = 2 + int(rng() % 3);
  auto var = [&](int k) { return std::string("v").append(std::to_string(k)); };
  std::function<std::string(int, bool)> expr = [&](int depth, bool next) -> std::string {
    if (depth == 0 || rng() % 3 == 0) {
      const int k = int(rng() % (n + 1));
      std::string leaf = k == n ? "i" : var(k);
      if (next && k < n && rng() % 2 == 0) leaf = "next(" + leaf + ")";
      return rng() % 2 == 0 ? leaf : "!" + leaf;
    }
    static const char* const ops[] = {" & ", " | ", " xor ", " <-> "};
    return "(" + expr(depth - 1, next) + ops[rng() % 4] + expr(depth - 1, next) + ")";
  };
  std::string text = "MODULE main\nVAR\n";
  for (int k = 0; k < n; ++k) text += "  " + var(k) + " : boolean;\n";
  text += "IVAR i : boolean;\n";
  for (int k = 0; k < n; ++k) {
    const std::string v = var(k);
    switch (rng() % 4) {
      case 0:
        text += "ASSIGN init(" + v + ") := " + (rng() % 2 ? "TRUE" : "FALSE") + "; next(" + v +
                ") := " + expr(2, false) + ";\n";
        break;
      case 1:
      case 2:
        text +=
            std::string("INIT ") + (rng() % 2 ? "" : "!") + v + "\nTRANS next(" + v + ") <-> " + expr(2, true) + "\n";
        break;
      default:
        break;
    }
  }
  text += "INVARSPEC " + expr(2, false).substr(0) + ";\n";
  text += "LTLSPEC G F " + var(int(rng() % n)) + ";\n";
  return text;
}

TEST_F(Duz2AigTest, InliningKeepsTheVerdicts) {
  int checked = 0, inlined_vars = 0, held = 0;
  for (uint64_t seed : teld_test_seeds<uint64_t>("TELD_AIG_SEEDS", {31})) {
    std::mt19937_64 rng(seed);
    for (int k = 0; k < 30; ++k) {
      restart();
      const std::string text = random_assignment_model(rng);
      SCOPED_TRACE(text);
      // An invariant over the input is no model's property.
      if (!load(text)) continue;
      for (int i = 0; prop(i) != nullptr; ++i) {
        const bool expected = holds(i);
        std::size_t inputs[2] = {0, 0};
        for (bool inlined : {false, true}) {
          OptsHandler_set_bool_option_value(opts, AIG_NEW_ENCODING_OPTION, inlined);
          Duz2Aig_ptr t = translate(i);
          ASSERT_NE(t, nullptr) << problems;
          aiger* a = Duz2Aig_get_aiger_manager(t);
          EXPECT_EQ(circuit_holds(a), expected) << dumped(t, false);
          inputs[inlined] = a->inputs.size();
          drop(t);
        }
        inlined_vars += int(inputs[0] - inputs[1]);
        held += expected ? 1 : 0;
        ++checked;
      }
    }
  }
  EXPECT_GT(inlined_vars, 10);
  EXPECT_GT(held, 0);
  EXPECT_LT(held, checked);
  std::printf("%d properties written with and without inlining (%d holding); %d latches inlined\n", checked, held,
              inlined_vars);
}

}  // namespace

namespace {

// Faults of the default encoding: a model variable named like a fresh
// input, a variable read only by a justice constraint, and compassion,
// which a justice property cannot hold.
TEST_F(Duz2AigTest, FreshInputsJusticeAndCompassion) {
  ASSERT_TRUE(
      load("MODULE main\nVAR x : boolean; __aig_next_x : boolean; b : boolean;\n"
           "ASSIGN init(x) := FALSE; next(x) := !__aig_next_x; next(__aig_next_x) := x;\n"
           "JUSTICE b\nINVARSPEC x -> !__aig_next_x;\nLTLSPEC F G !b;\n"))
      << problems;
  for (int i = 0; i < 2; ++i) {
    const bool expected = holds(i);
    Duz2Aig_ptr t = translate(i);
    ASSERT_NE(t, nullptr) << problems;
    aiger* a = Duz2Aig_get_aiger_manager(t);
    std::vector<std::string> all = names(a->inputs);
    for (const std::string& l : names(a->latches)) all.push_back(l);
    std::vector<std::string> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name given twice";
    EXPECT_EQ(circuit_holds(a), expected) << dumped(t, false);
    drop(t);
  }
  EXPECT_FALSE(holds(0)) << "b holds infinitely often on every fair path";

  restart();
  ASSERT_TRUE(
      load("MODULE main\nVAR x : boolean;\nASSIGN next(x) := !x;\nCOMPASSION (x, !x)\n"
           "INVARSPEC x | !x;\nLTLSPEC G F x;\n"))
      << problems;
  EXPECT_EQ(translate(0), nullptr);
  EXPECT_TRUE(has(problems, "COMPASSION")) << problems;
  Duz2Aig_ptr t = translate(1);
  ASSERT_NE(t, nullptr) << problems;
  EXPECT_TRUE(circuit_holds(Duz2Aig_get_aiger_manager(t)));
}

// Files written without a name are numbered from 0 over those written; a
// file that cannot be opened is skipped with a warning.
TEST_F(Duz2AigTest, FilesWritten) {
  ASSERT_TRUE(
      load("MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\n"
           "INVARSPEC x | !x;\nLTLSPEC G F x;\nINVARSPEC !x;\n"))
      << problems;
  TeldTempDir where("teld_duz2aig_files");
  ASSERT_TRUE(where.made());
  // A directory in the place of the first file.
  ASSERT_EQ(mkdir(where.file("p_ltl_0.aag").c_str(), 0755), 0);
  Olist_ptr props = Olist_create();
  for (int i = 0; prop(i) != nullptr; ++i) Olist_append(props, prop(i));
  auto written = [&](Olist_ptr names) {
    std::vector<std::string> out;
    for (Oiter it = Olist_first(names); !Oiter_is_end(it); it = Oiter_next(it)) {
      char* s = static_cast<char*>(Oiter_element(it));
      out.push_back(s);
      MMfree(s);
    }
    Olist_destroy(names);
    return out;
  };
  std::vector<std::string> files;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    files = written(Aig_write_aig(env, false, nullptr, where.str().c_str(), "p", props));
  })) << err_text();
  EXPECT_EQ(files, (std::vector<std::string>{where.file("p_invar_0.aag"), where.file("p_invar_1.aag")}));
  EXPECT_TRUE(has(err_text(), "File " + where.file("p_ltl_0.aag") + " cannot be opened for writing\n"));
  EXPECT_TRUE(std::filesystem::is_directory(where.file("p_ltl_0.aag")));
  aiger* a = aiger_init();
  ASSERT_EQ(aiger_open_and_read_from_file(a, where.file("p_invar_1.aag").c_str()), nullptr);
  EXPECT_EQ(a->bad.size(), 1u);
  EXPECT_FALSE(circuit_holds(a));
  aiger_reset(a);
  // With a name: one binary file of the machine without a property.
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    files = written(Aig_write_aig(env, true, "whole", where.str().c_str(), nullptr, props));
  })) << err_text();
  EXPECT_EQ(files, std::vector<std::string>{where.file("whole.aig")});
  a = aiger_init();
  ASSERT_EQ(aiger_open_and_read_from_file(a, where.file("whole.aig").c_str()), nullptr);
  ASSERT_EQ(a->justice.size(), 1u);
  EXPECT_TRUE(a->justice[0].lits.empty());
  aiger_reset(a);
  Olist_destroy(props);
  // Every translator is gone: no artifacts layer is left.
  EXPECT_EQ(SymbTable_get_class_layer_names(st, "Artifacts Class")->size(), 1u);
}

}  // namespace

namespace {

// A model read from AIGER whose property speaks of the file's symbols is
// copied from the file: sections, resets and constraints, and the model's
// justice constraints in the justice property.
TEST_F(Duz2AigTest, FastCopyOfAModelReadFromAiger) {
  const char* const file =
      "aag 6 2 2 1 2 1 1 1 1\n2\n4\n6 11 0\n8 6 8\n10\n10\n3\n1\n10\n12\n10 8 5\n12 7 2\n"
      "i0 req\nl0 busy\nl1 stuck\n";
  ASSERT_EQ(read_aiger(file), 0) << err_text();
  ASSERT_TRUE(build()) << err_text();
  aiger* source = Aig2Duz_get_aiger(translator());
  for (int i = 0; prop(i) != nullptr; ++i) {
    const bool expected = holds(i);
    Duz2Aig_ptr t = translate(i);
    ASSERT_NE(t, nullptr) << problems;
    EXPECT_TRUE(Duz2Aig_is_from_aiger(t));
    aiger* a = Duz2Aig_get_aiger_manager(t);
    EXPECT_EQ(a->inputs.size(), source->inputs.size());
    EXPECT_EQ(a->latches.size(), source->latches.size());
    EXPECT_EQ(a->latches[1].reset, a->latches[1].lit);
    EXPECT_EQ(a->constraints.size(), 1u);
    EXPECT_EQ(a->fairness.size(), 1u);
    EXPECT_LE(a->ands.size(), source->ands.size() + 1) << "the gates are the file's";
    EXPECT_EQ(circuit_holds(a), expected) << dumped(t, false);
    EXPECT_EQ(Duz2Aig_lit_to_var(t, 2, false), qualified("req"));
    // Each symbol of the file keeps its literal; the variables' literals
    // follow the binary form's numbering.
    std::vector<unsigned> vars;
    for (const aiger_symbol& s : source->inputs) vars.push_back(s.lit);
    for (const aiger_symbol& s : source->latches) vars.push_back(s.lit);
    for (unsigned lit : vars) EXPECT_EQ(Duz2Aig_var_to_lit(t, Aig2Duz_get_symbol(translator(), lit)), lit);
    for (const aiger_and& g : source->ands) {
      EXPECT_EQ(Duz2Aig_var_to_lit(t, Aig2Duz_get_symbol(translator(), g.lhs)), g.lhs);
    }
    dumped(t, true);
    for (unsigned lit : vars) {
      node_ptr symbol = Aig2Duz_get_symbol(translator(), lit);
      EXPECT_EQ(Duz2Aig_lit_to_var(t, Duz2Aig_var_to_lit(t, symbol), false), symbol);
    }
    drop(t);
  }

  // Outputs taken as justice constraints that no path meets: every LTL
  // property holds, the one of the user as well.
  restart();
  ASSERT_EQ(read_aiger("aag 1 1 0 2 0\n2\n2\n0\n"), 0) << err_text();
  ASSERT_GE(PropDbAccessor_prop_parse_and_add(MarvoEnv_get_prop_db(env), st, "!(G F !_aiger_i0__)", Prop_Ltl, Nil), 0)
      << err_text();
  ASSERT_TRUE(build()) << err_text();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(holds(i));
    Duz2Aig_ptr t = translate(i);
    ASSERT_NE(t, nullptr) << problems;
    EXPECT_TRUE(Duz2Aig_is_from_aiger(t));
    EXPECT_TRUE(circuit_holds(Duz2Aig_get_aiger_manager(t))) << dumped(t, false);
    drop(t);
  }
}

// A circuit written from a model and read back with recognition is the
// model again; frozen variables stay frozen. Its properties are written
// from the model recovered, not copied from the file, whose steps are not
// the model's.
TEST_F(Duz2AigTest, RecognitionGivesTheModelBack) {
  ASSERT_TRUE(
      load("MODULE main\nFROZENVAR p : boolean;\nVAR x : boolean; y : boolean;\n"
           "ASSIGN init(x) := p; next(x) := x; next(y) := !y;\n"
           "INVARSPEC x = p;\nINVARSPEC y = p;\n"))
      << problems;
  std::vector<std::string> texts;
  std::vector<bool> expected;
  for (int i = 0; i < 2; ++i) {
    expected.push_back(holds(i));
    Duz2Aig_ptr t = translate(i);
    ASSERT_NE(t, nullptr) << problems;
    texts.push_back(dumped(t, false));
    drop(t);
  }
  EXPECT_EQ(expected, (std::vector<bool>{true, false}));
  for (int i = 0; i < 2; ++i) {
    restart();
    ASSERT_EQ(read_aiger(texts[size_t(i)], false, true), 0) << err_text();
    const std::string out = out_text();
    EXPECT_TRUE(has(out, "[MVR] \"next(__aig_model_valid__) := TRUE\" -> Aiger initialized pattern recognized\n") ||
                has(out, "Aiger initialized pattern recognized"))
        << out;
    EXPECT_TRUE(has(out, "[MVR] \"next(x) := __aig_next_x\" -> Non determinism pattern recognized\n")) << out;
    EXPECT_TRUE(has(out, "[MVR] Using \"__aig_model_valid__\" as model valid variable\n")) << out;
    ASSERT_TRUE(Aig2Duz_is_recognised(translator())) << out;
    EXPECT_FALSE(SymbTable_is_symbol_declared(st, qualified("__aig_model_valid__")));
    EXPECT_FALSE(SymbTable_is_symbol_declared(st, qualified("__aig_initialized__")));
    EXPECT_FALSE(SymbTable_is_symbol_declared(st, qualified("__aig_next_x")));
    ASSERT_TRUE(build()) << err_text();
    EXPECT_EQ(holds(0), expected[size_t(i)]);
    EXPECT_EQ(reachable_states(), 4.0);
    Duz2Aig_ptr t = translate(0);
    ASSERT_NE(t, nullptr) << problems;
    EXPECT_FALSE(Duz2Aig_is_from_aiger(t));
    EXPECT_EQ(circuit_holds(Duz2Aig_get_aiger_manager(t)), expected[size_t(i)]);
    drop(t);
  }
  // Invariant constraints, and the latches of inlining, are not the shape.
  restart();
  ASSERT_EQ(read_aiger("aag 3 1 2 0 0 0 1\n2\n4 1\n6 2\n2\n", false, true), 0) << err_text();
  EXPECT_TRUE(has(out_text(), "[MVR] Cannot apply Monitor Variables Recognition\n"));
  EXPECT_FALSE(Aig2Duz_is_recognised(translator()));
}

}  // namespace

namespace {

// A chain of 100,000 gates read, its property checked into the database
// and written through the fast copy: no walk of the chain recurses.
TEST_F(Duz2AigTest, DeepGateChains) {
  const unsigned n = 100000;
  aiger* a = aiger_init();
  aiger_add_input(a, 2, "x");
  aiger_add_latch(a, 4, 3, 0, "l");
  unsigned last = 4;
  for (unsigned k = 0; k < n; ++k) {
    const unsigned lhs = 2 * (3 + k);
    aiger_add_and(a, lhs, last ^ 1, (k % 2 == 0) ? 2 : 3);
    last = lhs;
  }
  aiger_add_bad(a, last, nullptr);
  std::string text;
  ASSERT_TRUE(aiger_write_to_string(a, aiger_binary_mode, text));
  aiger_reset(a);
  ASSERT_EQ(read_aiger(text), 0) << err_text();
  ASSERT_TRUE(build()) << err_text();
  Duz2Aig_ptr t = translate(0);
  ASSERT_NE(t, nullptr) << problems;
  EXPECT_TRUE(Duz2Aig_is_from_aiger(t));
  aiger* back = aiger_init();
  ASSERT_EQ(aiger_read_from_string(back, dumped(t, true)), nullptr);
  EXPECT_EQ(back->ands.size(), std::size_t(n));
  aiger_reset(back);
}

}  // namespace

namespace {

// A state variable outside the machine's layers has no next value: the
// conversion ends the process with status 4.
TEST_F(Duz2AigTest, InternalFaultsEndTheProcess) {
  ASSERT_TRUE(load("MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\nINVARSPEC x | !x;\n"))
      << problems;
  auto convert = [&](node_ptr formula) {
    Duz2Aig_ptr t = Duz2Aig_create(MarvoEnv_get_bdd_enc(env), MarvoEnv_get_bool_fsm(env));
    Duz2Aig_set_property(t, Prop_create_partial(env, formula, Prop_Invar));
    Duz2Aig_get_aiger_manager(t);
  };
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(extra, qualified("y"), SymbTablePkg_boolean_type(env));
  EXPECT_EXIT(convert(NodeMgr_find_node(nodes, AND, qualified("x"), qualified("y"))), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

}  // namespace
