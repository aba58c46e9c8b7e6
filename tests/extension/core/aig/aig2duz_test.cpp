// AIGER files read as flat models: the properties each section gives,
// naming, both representations, and the files refused.
#include <gtest/gtest.h>

#include "aig_fixture.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/prob/ProblemDb.h"

namespace {

typedef std::vector<std::pair<std::string, std::string>> Props;

TEST_F(AigTest, SectionsGiveTheirProperties) {
  struct Case {
    const char* text;
    Props props;
    std::vector<std::string> lines;  // printed on the output stream
  };
  const Case cases[] = {
      {"aag 1 1 0 1 0\n2\n3\n",
       {{"AIGER_ALWAYS", "!_aiger_o0__"}},
       {"AIG input file cotains 1 output\n", "We consider it as a bad property.\n"}},
      {"aag 1 1 0 2 0\n2\n3\n2\n",
       {{"AIGER_LTL_SPEC", "!( G ( F _aiger_o1__) &  G ( F _aiger_o0__))"}},
       {"AIG input file cotains 2 outputs\n", "We consider them as justice properties.\n"}},
      {"aag 1 1 0 0 0 3\n2\n3\n2\n1\n",
       {{"AIGER_ALWAYS_2", "!_aiger_o0__"}, {"AIGER_ALWAYS_1", "!_aiger_o1__"}, {"AIGER_ALWAYS_0", "!_aiger_o2__"}},
       {}},
      {"aag 1 1 0 2 0 1\n2\n3\n2\n3\n",
       {{"AIGER_ALWAYS_0", "!_aiger_o0__"}},
       {"AIG input file cotains 1 bads 0 justice constraints, 0 fairness constraints, and 2 outputs.\n",
        "We ignore the outputs as properties, and we consider only bds, justice, and fairness as properties\n"}},
  };
  for (const Case& c : cases) {
    restart();
    ASSERT_EQ(read_aiger(c.text), 0) << c.text << err_text();
    EXPECT_EQ(properties(), c.props) << c.text;
    const std::string out = out_text();
    for (const std::string& line : c.lines) EXPECT_TRUE(has(out, line)) << out;
  }
}

}  // namespace

#include <random>

#include "aig/aig_helpers.h"
#include "explicit_aiger.h"

namespace {

std::string ascii(aiger* a) {
  std::string out;
  aiger_write_to_string(a, aiger_ascii_mode, out);
  return out;
}

// A random circuit with a bad state, or with its bad state turned into a
// justice property of one or two literals and a fairness constraint.
aiger* random_circuit(std::mt19937_64& rng, bool justice) {
  aiger* a = aig_test::random_counter_circuit(rng, true);
  if (!justice) return a;
  std::vector<unsigned> lits{a->bad[0].lit};
  a->bad.clear();
  auto any = [&]() {
    const unsigned var = 1 + unsigned(rng() % a->maxvar);
    return 2 * var + unsigned(rng() & 1);
  };
  if (rng() % 2 == 0) lits.push_back(any());
  aiger_add_justice(a, unsigned(lits.size()), lits.data(), nullptr);
  if (rng() % 2 == 0) aiger_add_fairness(a, any(), nullptr);
  return a;
}

// BDD checking of the model read agrees with the explicit reading of the
// circuit, in both representations.
TEST_F(AigTest, VerdictsAgreeWithTheExplicitCircuit) {
  int checked = 0, held = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int k = 0; k < 40; ++k) {
      const bool justice = k % 2 == 1;
      aiger* a = random_circuit(rng, justice);
      const std::string text = ascii(a);
      explicit_aiger::Circuit c(a);
      const bool expected = justice ? !c.fair_path(a->justice[0].lits) : !c.bad_reachable(a->bad[0].lit);
      aiger_reset(a);
      for (bool relational : {false, true}) {
        restart();
        ASSERT_EQ(read_aiger(text, relational), 0) << text << err_text();
        ASSERT_TRUE(build()) << text << err_text();
        const auto v = verdicts();
        const char* name = justice ? "AIGER_JUSTICE_0" : "AIGER_ALWAYS_0";
        ASSERT_EQ(v.count(name), 1u) << text;
        EXPECT_EQ(v.at(name), expected) << text << " relational " << relational;
        ++checked;
        held += expected ? 1 : 0;
      }
    }
  }
  // Both answers occur.
  EXPECT_GT(held, 0);
  EXPECT_LT(held, checked);
}

}  // namespace

namespace {

// Names: the file's as they are, generated ones for the rest; an output
// named like the gate it reads is that gate; literals map to expressions
// only within the circuit.
TEST_F(AigTest, NamesDeclarationsAndSymbols) {
  ASSERT_EQ(read_aiger("aag 7 2 2 1 3 0 0 1 1\n2\n4\n6 8 6\n12 1\n8\n2\n8\n3\n14\n8 2 4\n10 9 6\n14 10 13\n"
                       "i0 a.b[0]\no0 g\nj0 live\n"),
            0)
      << err_text();
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, qualified("_aiger_i1__")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, qualified("_aiger_l0__")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, qualified("_aiger_l1__")));
  // The name of the file, dots and brackets included, is one atom.
  node_ptr ab = NodeMgr_find_node(nodes, DOT, Nil, atom_named("a.b[0]"));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, ab));
  // Gate 0 takes the name of the output on it, the others their numbers.
  for (const char* gate : {"g", "___aiger_a1__", "___aiger_a2__", "live_0", "live_1", "_aiger_f0__"}) {
    EXPECT_TRUE(SymbTable_is_symbol_define(st, qualified(gate))) << gate;
  }
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, qualified("___aiger_a0__")));
  EXPECT_EQ(text_of(SymbTable_get_define_body(st, qualified("g"))), "(a.b[0] & _aiger_i1__)");
  EXPECT_EQ(text_of(SymbTable_get_define_body(st, qualified("live_0"))), "g");
  EXPECT_EQ(text_of(SymbTable_get_define_body(st, qualified("live_1"))), "!a.b[0]");
  // The justice property and the fairness constraint; the output is left.
  EXPECT_EQ(properties(), (Props{{"AIGER_JUSTICE_0", "!( G ( F live_0) &  G ( F live_1))"}}));
  EXPECT_EQ(text_of(FlatHierarchy_get_justice(flat())), "_aiger_f0__");
  // A latch that resets to itself starts free: no init assignment.
  FlatHierarchy_ptr fh = flat();
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, SMALLINIT, qualified("_aiger_l0__"), Nil)), Nil);
  EXPECT_NE(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, SMALLINIT, qualified("_aiger_l1__"), Nil)), Nil);

  Aig2Duz_ptr t = translator();
  EXPECT_TRUE(Aig2Duz_is_sequential(t));
  EXPECT_EQ(text_of(Aig2Duz_get_symbol(t, 0)), "FALSE");
  EXPECT_EQ(text_of(Aig2Duz_get_symbol(t, 1)), "TRUE");
  EXPECT_EQ(text_of(Aig2Duz_get_symbol(t, 8)), "g");
  EXPECT_EQ(text_of(Aig2Duz_get_symbol(t, 11)), "!___aiger_a1__");
  EXPECT_EQ(Aig2Duz_get_symbol(t, 16), Nil);  // beyond the largest index
  EXPECT_EQ(Aig2Duz_get_symbol(t, 1u << 31), Nil);
  EXPECT_EQ(text_of(Aig2Duz_expand_defines(t, qualified("live_0"))), "(a.b[0] & _aiger_i1__)");
  EXPECT_EQ(text_of(Aig2Duz_expand_defines(t, NodeMgr_find_node(nodes, OR, qualified("g"), qualified("_aiger_l0__")))),
            "((a.b[0] & _aiger_i1__) | _aiger_l0__)");

  // No latches: not sequential; an unused index has no symbol.
  restart();
  ASSERT_EQ(read_aiger("aag 9 1 0 1 1\n2\n19\n18 2 3\n"), 0) << err_text();
  EXPECT_FALSE(Aig2Duz_is_sequential(translator()));
  EXPECT_EQ(Aig2Duz_get_symbol(translator(), 6), Nil);
  EXPECT_EQ(text_of(Aig2Duz_get_symbol(translator(), 19)), "!___aiger_a0__");
  // A huge announced index costs no table of that size.
  restart();
  ASSERT_EQ(read_aiger("aag 536870911 1 0 1 0\n1073741822\n1073741823\n"), 0) << err_text();
  EXPECT_EQ(Aig2Duz_get_symbol(translator(), 6), Nil);
  EXPECT_EQ(text_of(Aig2Duz_get_symbol(translator(), 1073741823)), "!_aiger_i0__");
}

// A file may list a gate before the gates it reads: the definitions are
// flattened and checked all the same, and the property's verdict is the
// circuit's.
TEST_F(AigTest, GatesListedBeforeTheirInputs) {
  ASSERT_EQ(read_aiger("aag 5 2 0 1 3\n2\n4\n10\n10 8 3\n8 6 2\n6 2 4\n"), 0) << err_text();
  EXPECT_EQ(text_of(SymbTable_get_define_body(st, qualified("___aiger_a0__"))), "(___aiger_a1__ & !_aiger_i0__)");
  EXPECT_EQ(text_of(SymbTable_get_define_flatten_body(st, qualified("___aiger_a0__"))),
            "(((_aiger_i0__ & _aiger_i1__) & _aiger_i0__) & !_aiger_i0__)");
  ASSERT_TRUE(build()) << err_text();
  // The bad state needs i0 and not i0: it is never reached.
  const auto v = verdicts();
  ASSERT_EQ(v.count("AIGER_ALWAYS"), 1u);
  EXPECT_TRUE(v.at("AIGER_ALWAYS"));
}

// Checks, for every gate of the model read, that its flattened body is the
// flattener's expansion of its body (fresh operators of the body's lines
// over the operands' expansions), kept by the symbol table and by the
// flattener alike; the number of gates checked.
class GateBodiesTest : public AigTest {
 protected:
  int check_gate_bodies(const std::string& text) {
    int gates = 0;
    aiger* a = Aig2Duz_get_aiger(translator());
    for (const aiger_and& g : a->ands) {
      node_ptr name = Aig2Duz_get_symbol(translator(), g.lhs);
      if (!SymbTable_is_symbol_define(st, name)) continue;  // named by an output of the same literal
      node_ptr kept = SymbTable_get_define_flatten_body(st, name);
      EXPECT_EQ(Flatten_GetDefinition(st, name, Flattener_Expand_Def_Mode), kept) << text;
      node_ptr made = Compile_FlattenSexpExpandDefine(st, SymbTable_get_define_body(st, name), Nil);
      EXPECT_TRUE(same(kept, made)) << text << "\n" << text_of(name) << ": " << text_of(kept) << " / " << text_of(made);
      ++gates;
    }
    return gates;
  }

  // Takes the model read (and not built) down in place, as a failed read
  // does: its hierarchy, properties, layer and translator go, the
  // environment and its symbol table stay.
  void take_model_down() {
    FlatHierarchy_ptr fh = flat();
    MarvoEnv_remove_value(env, ENV_FLAT_HIERARCHY);
    FlatHierarchy_destroy(fh);
    ProblemDb_remove_problems(PROBLEM_DB(MarvoEnv_get_value(env, ENV_PROBLEM_DB)), -1);
    SymbTable_remove_layer(st, SymbTable_get_layer(st, "model"));
    Aig2Duz_destroy(AIG2DUZ(MarvoEnv_remove_value(env, ENV_AIG2DUZ)));
  }

  // Random circuits with constants, negated gates and gates listed before
  // their inputs, after the texts given.
  static std::vector<std::string> circuits(std::vector<std::string> texts) {
    for (uint64_t seed : aig_test::seeds()) {
      std::mt19937_64 rng(seed);
      for (int k = 0; k < 10; ++k) {
        aiger* a = aig_test::random_counter_circuit(rng, k % 2 == 0);
        texts.push_back(ascii(a));
        aiger_reset(a);
      }
    }
    return texts;
  }

 private:
  // Fresh nodes alike in kind, line and children; found nodes the same.
  static bool same(node_ptr x, node_ptr y) {
    if (x == y) return true;
    if (x == Nil || y == Nil || x->found != 0 || y->found != 0) return false;
    return node_get_type(x) == node_get_type(y) && node_get_lineno(x) == node_get_lineno(y) && same(car(x), car(y)) &&
           same(cdr(x), cdr(y));
  }
};

// The reader makes each gate's flattened body itself, as the flattener
// would.
TEST_F(GateBodiesTest, GateBodiesFlattenAsTheFlattenerDoes) {
  int gates = 0;
  for (const std::string& text :
       circuits({"aag 5 2 0 1 3\n2\n4\n11\n10 8 3\n8 6 2\n6 2 4\n", "aag 4 1 0 1 3\n2\n9\n4 2 1\n6 5 0\n8 7 7\n"})) {
    for (bool relational : {false, true}) {
      restart();
      ASSERT_EQ(read_aiger(text, relational), 0) << text << err_text();
      gates += check_gate_bodies(text);
    }
  }
  EXPECT_GT(gates, 100);
}

// A model read after another was taken down in the same symbol table
// names its gates as the first did: no body the first kept (in the
// symbol table or the flattener's cache) may answer for the second's.
// The first pair's gate 1 is a conjunction, then a copy of gate 0 (a body
// the reader leaves to the flattener when it was flattened before).
TEST_F(GateBodiesTest, ASecondReadKeepsNoBodyOfTheFirst) {
  const std::vector<std::string> texts =
      circuits({"aag 4 2 0 1 2\n2\n4\n8\n6 2 4\n8 6 5\n", "aag 4 2 0 1 2\n2\n4\n8\n6 3 4\n8 6 1\n"});
  int gates = 0;
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
    restart();
    ASSERT_EQ(read_aiger(texts[i]), 0) << texts[i] << err_text();
    gates += check_gate_bodies(texts[i]);
    take_model_down();
    ASSERT_EQ(read_aiger(texts[i + 1]), 0) << texts[i + 1] << err_text();
    gates += check_gate_bodies(texts[i + 1]);
    ASSERT_TRUE(build()) << err_text();
  }
  EXPECT_GT(gates, 50);
}

// Files that cannot be read as a model are refused with nothing left of
// them: no layer, property, hierarchy or translator.
TEST_F(AigTest, FilesRefused) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"aag 1 1 0 1\n2\n", "ERROR: line 1: "},
      {"aag 2 2 0 1 0\n2\n4\n2\ni0 x\ni1 x\n", "ERROR: the name 'x' is given to the input 0 and to the input 1\n"},
      {"aag 2 2 0 1 0\n2\n4\n2\ni1 _aiger_i0__\n", "'_aiger_i0__' is given to the input 0 and to the input 1"},
      {"aag 3 1 1 1 1\n2\n4 6\n6\n6 2 4\no0 _aiger_l0__\n",
       "'_aiger_l0__' is given to the latch 0 and to the AND gate 0"},
      {"aag 2 1 0 1 1 1\n2\n5\n5\n4 2 2\nb0 ___aiger_a0__\n", "is given to the AND gate 0 and to the bad state 0"},
      {"aag 1 1 0 0 0 0 0 1\n2\n2\n3\n2\ni0 p_0\nj0 p\n",
       "'p_0' is given to the input 0 and to the literal 0 of justice property 0"},
      {"aag 1 1 0 2 0\n2\n2\n3\no0 y\no1 y\n", "'y' is given to the output 0 and to the output 1"},
  };
  for (const Case& c : cases) {
    restart();
    EXPECT_EQ(read_aiger(c.text), 1) << c.text;
    EXPECT_TRUE(has(err_text(), c.message)) << c.text;
    EXPECT_EQ(translator(), nullptr);
    EXPECT_FALSE(SymbTable_has_layer(st, "model"));
    EXPECT_EQ(flat(), nullptr);
    EXPECT_EQ(PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), 0), nullptr);
  }
  // Names that only seem alike, and an output named like its own gate or
  // input, are accepted (the output stands for that symbol).
  for (const char* ok : {"aag 2 2 0 1 0\n2\n4\n2\ni0 x\ni1 _aiger_i1__\n", "aag 1 1 0 1 0\n2\n2\ni0 x\no0 x\n",
                         "aag 2 1 0 1 1\n2\n4\n4 2 3\no0 z\n"}) {
    restart();
    EXPECT_EQ(read_aiger(ok), 0) << ok << err_text();
    EXPECT_EQ(properties().size(), 1u) << ok;
    ASSERT_TRUE(build()) << err_text();
  }
  // A second model is refused; the first stays.
  EXPECT_EQ(read_aiger("aag 1 1 0 1 0\n2\n3\n"), 1);
  EXPECT_TRUE(has(err_text(), "ERROR: a model is loaded already\n"));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, qualified("z")));
}

// A name ends at its first NUL byte, as the model's symbols hold it: names
// that differ only after one clash, and one that starts with one is none.
TEST_F(AigTest, NamesEndAtTheirFirstNul) {
  using namespace std::string_literals;
  restart();
  EXPECT_EQ(read_aiger("aag 2 2 0 1 0\n2\n4\n2\ni0 x\0a\ni1 x\0b\n"s), 1);
  EXPECT_TRUE(has(err_text(), "ERROR: the name 'x' is given to the input 0 and to the input 1\n")) << err_text();
  EXPECT_EQ(translator(), nullptr);
  // The input and the output that names the gate both start with NUL: each
  // gets its generated name, and the two no longer meet in one symbol.
  restart();
  ASSERT_EQ(read_aiger("aag 3 2 0 1 1\n2\n4\n6\n6 2 4\ni1 \0ack\no0 \0t\n"s), 0) << err_text();
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, qualified("_aiger_i1__")));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, qualified("___aiger_a0__")));
  EXPECT_EQ(properties().size(), 1u);
  ASSERT_TRUE(build()) << err_text();
}

// A name that does not fit the name buffer ends the process with status 5.
TEST_F(AigTest, LongNamesEndTheProcess) {
  const std::string name(400, 'n');
  const std::string text = "aag 1 1 0 1 0\n2\n3\ni0 " + name + "\n";
  EXPECT_EXIT(read_aiger(text), ::testing::ExitedWithCode(5), "String buffer overflow");
  // 399 characters fit.
  EXPECT_EQ(read_aiger("aag 1 1 0 1 0\n2\n3\ni0 " + std::string(399, 'n') + "\n"), 0) << err_text();
}

}  // namespace

namespace {

// A bad state met where the constraints hold counts even when every
// successor breaks a constraint: nothing is asked of the state after it.
TEST_F(AigTest, ABadStepNeedsNoSuccessorThatMeetsTheConstraints) {
  const struct {
    const char* why;
    const char* text;
  } cases[] = {
      // Latch l uninitialised, next i & m; bad !l under the constraints !l
      // and i: the first step is bad, its successor has l.
      {"a constraint reads an input", "aag 4 1 2 0 1 1 2\n2\n4 8 4\n6 6 1\n5\n5\n2\n8 2 6\n"},
      // The bad literal reads the input, the one constraint only the latch.
      {"the bad state reads an input", "aag 3 1 1 0 1 1 1\n2\n4 2 4\n6\n5\n6 5 2\n"},
  };
  for (const auto& c : cases) {
    aiger* a = aiger_init();
    ASSERT_EQ(aiger_read_from_string(a, c.text), nullptr) << c.why;
    const bool expected = !explicit_aiger::Circuit(a).bad_reachable(a->bad[0].lit);
    aiger_reset(a);
    EXPECT_FALSE(expected) << c.why;
    for (bool relational : {false, true}) {
      restart();
      ASSERT_EQ(read_aiger(c.text, relational), 0) << c.why << err_text();
      ASSERT_TRUE(build()) << c.why << err_text();
      EXPECT_EQ(verdicts().at("AIGER_ALWAYS_0"), expected) << c.why << " relational " << relational;
    }
  }
}

}  // namespace

#include <pthread.h>

#include <functional>

namespace {

// Runs f on a thread of its own with an 8 MB stack, the usual limit of a
// process: a walk that recurses once per gate overflows it on a long chain.
void on_8mb_stack(const std::function<void()>& f) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 8u << 20), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// One chain of 40,000 gates from a latch and two inputs, g(i) = !g(i-1) &
// x or y in turn, its end the bad state and the latch's next value: read,
// built and checked by BDD on an 8 MB stack, the counterexample replayed
// on the circuit.
TEST_F(AigTest, AChainOfFortyThousandGatesIsReadAndCheckedOnAnEightMegabyteStack) {
  const unsigned gates = 40000;
  const unsigned first = 4;  // variables 1, 2 the inputs, 3 the latch
  const unsigned last = 2 * (first + gates - 1);
  std::string text = "aag " + std::to_string(first + gates - 1) + " 2 1 0 " + std::to_string(gates) + " 1\n2\n4\n";
  text += "6 " + std::to_string(last) + "\n" + std::to_string(last) + "\n";
  for (unsigned i = 0; i < gates; ++i) {
    const unsigned lhs = 2 * (first + i);
    const unsigned left = i == 0 ? 6 : (lhs - 2) ^ 1;
    text += std::to_string(lhs) + " " + std::to_string(left) + " " + (i % 2 == 0 ? "2" : "4") + "\n";
  }
  aiger* a = aiger_init();
  ASSERT_EQ(aiger_read_from_string(a, text), nullptr);
  explicit_aiger::Circuit c(a);
  const bool expected = !c.bad_reachable(a->bad[0].lit);
  bool read = false, built = false, verdict = false;
  on_8mb_stack([&] {
    read = read_aiger(text) == 0;
    built = read && build();
    verdict = built && holds(0);
  });
  ASSERT_TRUE(read) << err_text();
  ASSERT_TRUE(built) << err_text();
  EXPECT_EQ(verdict, expected);
  if (!expected) {
    EXPECT_EQ(replay_trace(a, PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), 0)), "");
  }
  aiger_reset(a);
}

}  // namespace
