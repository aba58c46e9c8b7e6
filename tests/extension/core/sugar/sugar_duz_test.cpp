// The (L,R) breakpoint encoding of Sugar automata: the record's names,
// relations and notices, the module printers and tree, the helpers, and the
// cross-engine check: the encoding written as a model over free inputs and
// checked by the BDD LTL checker accepts exactly the lassos the alternating
// automaton accepts (brute force of sugar_oracle.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "extension/core/sugar/SugarAutomataList.h"
#include "extension/core/sugar/SugarDuz.h"
#include "extension/core/sugar/SugarMarvo.h"
#include "extension/core/sugar/SugarSfts.h"
#include "psl_oracle.h"
#include "sugar_fixture.h"
#include "sugar_oracle.h"
#include "teld_test_seeds.h"
#include "teld_test_tmpdir.h"

namespace {

class SugarDuzTest : public McTest {
 protected:
  void SetUp() override {
    McTest::SetUp();
    SugarMarvo_Init(env);
  }
  void TearDown() override {
    SugarMarvo_Quit(env);
    McTest::TearDown();
  }

  // a, b and c as model variables in a layer of their own (the encoding
  // reads the labels' variables from the symbol table).
  void declare_atoms() {
    atoms = SymbTable_create_layer(st, "psl_atoms", SYMB_LAYER_POS_DEFAULT);
    for (const char* n : {"a", "b", "c", "v"}) {
      SymbLayer_declare_state_var(atoms, name(n), SymbType_create(env, TAG_BOOLEAN, Nil));
    }
  }
  void drop_atoms() {
    SymbTable_remove_layer(st, atoms);
    atoms = nullptr;
  }
  node_ptr atom_node(const std::string& n) {
    return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings(), n.c_str())),
                             Nil);
  }
  node_ptr name(const std::string& n) { return NodeMgr_find_node(nodes, DOT, Nil, atom_node(n)); }
  UStringMgr_ptr strings() { return MarvoEnv_get_string_mgr(env); }
  std::string shown(node_ptr n) {
    if (n == Nil) return "<null>";
    char* s = sprint_node(MarvoEnv_get_wff_printer(env), n);
    std::string out = s;
    MMfree(s);
    return out;
  }
  std::vector<std::string> names_of(node_ptr list) {
    std::vector<std::string> out;
    for (node_ptr l = list; l != Nil; l = cdr(l)) out.push_back(shown(car(l)));
    return out;
  }
  template <typename Print>
  std::string printed(Print print) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    print(f);
    std::fclose(f);
    std::string out(buffer, size);
    std::free(buffer);
    return out;
  }

  SymbLayer_ptr atoms = nullptr;
};

// q0 -a-> q1 (accepting), q1 -TRUE-> q1, q1 -b-> q0,q1 and q2 without edges.
SugarAutomaton* sample() {
  SugarBuild b(3);
  b.edge(0, {1}, {"a"});
  b.edge(1, {1}, {"TRUE"});
  b.edge(1, {0, 1}, {"b"});
  b.init({0});
  b.accept(1);
  return b.release();
}

TEST_F(SugarDuzTest, EncodingNamesRelationsAndNotices) {
  declare_atoms();
  const unsigned before = Sugar_AutomatonDUZ_last_number();
  EXPECT_EQ(Sugar_AutomatonGetDUZ(st, nullptr, 1), nullptr);
  EXPECT_EQ(Sugar_AutomatonDUZ_last_number(), before);
  SugarAutomaton* a = sample();
  Sugar_Automaton_DUZ_ptr d1 = Sugar_AutomatonGetDUZ(st, a, 1);
  Sugar_Automaton_DUZ_ptr d2 = Sugar_AutomatonGetDUZ(st, a, 0);
  const std::string k1 = std::to_string(before + 1), k2 = std::to_string(before + 2);
  EXPECT_EQ(names_of(d1->L), (std::vector<std::string>{"qL_" + k1 + "_2", "qL_" + k1 + "_1", "qL_" + k1 + "_0"}));
  EXPECT_EQ(names_of(d2->L).back(), "qL_" + k2 + "_0");
  EXPECT_EQ(names_of(d1->R), (std::vector<std::string>{"qR_" + k1 + "_2", "qR_" + k1 + "_0"}));
  EXPECT_EQ(names_of(d1->LR), (std::vector<std::string>{"qL_" + k1 + "_2", "qR_" + k1 + "_2", "qL_" + k1 + "_1",
                                                        "qL_" + k1 + "_0", "qR_" + k1 + "_0"}));
  EXPECT_EQ(names_of(d1->F), (std::vector<std::string>{"qL_" + k1 + "_1"}));
  EXPECT_EQ(shown(d1->Rempty_symbol), "__Rempty__" + k1);
  EXPECT_EQ(shown(d1->Rempty), "(!qR_" + k1 + "_0 & !qR_" + k1 + "_2)");
  EXPECT_EQ(shown(d1->I), "qL_" + k1 + "_0");
  // The state without edges cannot be required.
  const std::string t = shown(d1->T);
  EXPECT_NE(t.find("!qL_" + k1 + "_2"), std::string::npos) << t;
  EXPECT_NE(t.find("next((qL_" + k1 + "_0 & qL_" + k1 + "_1))"), std::string::npos) << t;
  EXPECT_NE(shown(d1->TLR).find("!qR_" + k1 + "_2"), std::string::npos);
  std::vector<std::string> symbols;
  ListIter it;
  NODE_LIST_FOREACH(d1->symbols, it)
  symbols.push_back(shown(static_cast<node_ptr>(NodeList_get_elem_at(d1->symbols, it))));
  EXPECT_EQ(symbols, (std::vector<std::string>{"a", "b"}));
  Sugar_Automaton_DUZFree(env, d1);
  Sugar_Automaton_DUZFree(env, d2);
  Sugar_AutomatonFree(a);
  out_text();

  // Every state accepting: no R, Rempty TRUE; no state accepting: the
  // warning block, and still a record.
  SugarBuild all(1);
  all.edge(0, {0}, {"a"});
  all.init({0});
  all.accept(0);
  Sugar_Automaton_DUZ_ptr d = Sugar_AutomatonGetDUZ(st, all.a, 1);
  EXPECT_EQ(out_text(), "-- Set R is empty!!!!\n");
  EXPECT_EQ(d->R, Nil);
  EXPECT_EQ(d->Rempty, op(TRUE, Nil));
  Sugar_Automaton_DUZFree(env, d);
  SugarBuild none(1);
  none.edge(0, {0}, {"!a"});
  none.init({0});
  d = Sugar_AutomatonGetDUZ(st, none.a, 1);
  const std::string warning = "-- WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n";
  const std::string empty = "-- The set of accepting states is empty!!!!!\n";
  std::string block;
  for (const std::string* line : {&warning, &empty, &warning}) {
    for (int i = 0; i < 4; ++i) block += *line;
  }
  EXPECT_EQ(out_text(), block);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->F, Nil);
  Sugar_Automaton_DUZFree(env, d);
  drop_atoms();
}

// The optimised encoding: R variables only where a run can stay, the
// counter symbol and the counter range of the self-loop states.
TEST_F(SugarDuzTest, OptimisedEncodingDropsTransientDebts) {
  declare_atoms();
  const unsigned before = Sugar_AutomatonDUZ_last_number();
  EXPECT_EQ(Sugar_AutomatonGetDUZ_opt(st, nullptr, 1), nullptr);
  EXPECT_EQ(Sugar_AutomatonDUZ_last_number(), before);
  // sample(): q0 and q1 form a cycle; q2 is transient and owes nothing.
  SugarAutomaton* a = sample();
  Sugar_Automaton_DUZ_ptr d = Sugar_AutomatonGetDUZ_opt(st, a, 1);
  const std::string k = std::to_string(before + 1);
  EXPECT_EQ(names_of(d->R), (std::vector<std::string>{"qR_" + k + "_0"}));
  EXPECT_EQ(names_of(d->L).size(), 3u);
  EXPECT_EQ(shown(d->Rempty), "!qR_" + k + "_0");
  EXPECT_EQ(shown(d->counter_symbol), "__counter__" + k);
  EXPECT_EQ(shown(d->TLR).find("qR_" + k + "_2"), std::string::npos) << shown(d->TLR);
  EXPECT_EQ(err_text(), "");
  Sugar_Automaton_DUZFree(env, d);
  Sugar_AutomatonFree(a);

  // eventually! a: the waiting state keeps its R variable and is listed in
  // the counter range.
  SugarBuild ev(2);
  ev.edge(0, {0}, {"!a"});
  ev.edge(0, {1}, {"a"});
  ev.edge(1, {1}, {"TRUE"});
  ev.init({0});
  ev.accept(1);
  d = Sugar_AutomatonGetDUZ_opt(st, ev.a, 1);
  const std::string k2 = std::to_string(before + 2);
  EXPECT_EQ(names_of(d->R), (std::vector<std::string>{"qR_" + k2 + "_0"}));
  EXPECT_EQ(err_text(), "\nCOUNTER RANGE: c_0_\n");
  EXPECT_EQ(out_text(), "");
  Sugar_Automaton_DUZFree(env, d);

  // Every non-accepting state transient: no R at all, Rempty TRUE.
  SugarBuild tr(2);
  tr.edge(0, {1}, {"a"});
  tr.edge(1, {1}, {"b"});
  tr.init({0});
  tr.accept(1);
  d = Sugar_AutomatonGetDUZ_opt(st, tr.a, 0);
  EXPECT_EQ(d->R, Nil);
  EXPECT_EQ(d->Rempty, op(TRUE, Nil));
  EXPECT_EQ(out_text(), "-- Set R is empty!!!!\n");
  Sugar_Automaton_DUZFree(env, d);
  drop_atoms();
}

TEST_F(SugarDuzTest, GeneratedNamesAvoidTheModelsNames) {
  declare_atoms();
  // The next encoding's L name of state 0 is a model variable: that
  // number is skipped, and a long name is no fault.
  const unsigned next = Sugar_AutomatonDUZ_last_number() + 1;
  SymbLayer_declare_state_var(atoms, name("qL_" + std::to_string(next) + "_0"), SymbType_create(env, TAG_BOOLEAN, Nil));
  SugarBuild b(1);
  b.edge(0, {0}, {"a"});
  b.init({0});
  b.accept(0);
  Sugar_Automaton_DUZ_ptr d = Sugar_AutomatonGetDUZ(st, b.a, 1);
  EXPECT_EQ(shown(car(d->L)), "qL_" + std::to_string(next + 1) + "_0");
  Sugar_Automaton_DUZFree(env, d);
  out_text();
  const std::string long_prefix(1200, 'p');
  EXPECT_EQ(shown(build_statevariable(env, 7, long_prefix.c_str())), long_prefix + "7");
  drop_atoms();
}

TEST_F(SugarDuzTest, LabelsReadBackAsThemselves) {
  declare_atoms();
  SugarBuild b(1);
  array_t* label = b.label({"a", "!b", "FALSE"});
  EXPECT_EQ(shown(get_formula_from_label(env, label)), "((a & !b) & FALSE)");
  SugarLabel_free(label);
  // A name that parses to another text is refused, not read as it parses.
  label = b.label({"a ; b"});
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { get_formula_from_label(env, label); }));
  EXPECT_NE(err_text().find("does not read back as itself"), std::string::npos);
  SugarLabel_free(label);
  drop_atoms();
}

TEST_F(SugarDuzTest, ModulePrintersAndTree) {
  declare_atoms();
  SugarAutomaton* a = sample();
  Sugar_Automaton_DUZ_ptr d = Sugar_AutomatonGetDUZ(st, a, 1);
  const std::string k = shown(d->Rempty_symbol).substr(10);
  const std::string text = printed([&](std::FILE* f) { Sugar_Automaton_DUZPrintModule(f, printer, d, 0, 1); });
  EXPECT_EQ(text.rfind("MODULE main \n\n--variables for symbols: \nVAR a : boolean;\nVAR b : boolean;\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("FAIRNESS __Rempty__" + k + " \n\nLTLSPEC F FALSE  \n\n"), std::string::npos) << text;
  const std::string spec = printed([&](std::FILE* f) { Sugar_Automaton_DUZPrintModule(f, printer, d, 1, 0); });
  EXPECT_EQ(spec.rfind("\n--variables for L and R: \n", 0), 0u) << spec;
  EXPECT_NE(spec.find("LTLSPEC ! G F (__Rempty__" + k + ") \n\n"), std::string::npos);
  const std::string buchi = printed([&](std::FILE* f) { Sugar_Automaton_DUZPrintModuleBuchi(f, printer, d, 0); });
  EXPECT_NE(buchi.find("VAR q : { _qL_" + k + "_2, _qL_" + k + "_1, _qL_" + k + "_0 };"), std::string::npos) << buchi;
  EXPECT_NE(buchi.find("FAIRNESS ( qL_" + k + "_1 )"), std::string::npos) << buchi;
  // Every text is a model the parser and the flattener take.
  const std::string inspect = printed([&](std::FILE* f) { Sugar_Automaton_DUZPrint(f, printer, d); });
  EXPECT_EQ(inspect.rfind("variables for symbols: \n", 0), 0u);
  node_ptr module = Sugar_Automaton_DUZGetLTLModule(env, d, 0);
  ASSERT_NE(module, Nil);
  EXPECT_EQ(node_get_type(module), MODULE);
  const std::string module_name = shown(car(car(module)));
  EXPECT_EQ(module_name.rfind("norm_psl_spec_", 0), 0u);
  std::vector<int> kinds;
  for (node_ptr l = cdr(module); l != Nil; l = cdr(l)) kinds.push_back(node_get_type(car(l)));
  EXPECT_EQ(kinds, (std::vector<int>{VAR, DEFINE, TRANS, INIT, INIT, JUSTICE}));
  node_ptr second = Sugar_Automaton_DUZGetLTLModule(env, d, 1);
  EXPECT_EQ(std::stoul(shown(car(car(second))).substr(14)), std::stoul(module_name.substr(14)) + 1);
  node_ptr tail = cdr(second);
  while (cdr(tail) != Nil) tail = cdr(tail);
  EXPECT_EQ(node_get_type(car(tail)), INIT) << "no JUSTICE";
  EXPECT_EQ(Sugar_Automaton_DUZGetLTLModule(env, nullptr, 0), Nil);
  Sugar_Automaton_DUZFree(env, d);
  Sugar_AutomatonFree(a);
  out_text();
  drop_atoms();
  ASSERT_TRUE(load(text)) << problems << text;
  restart();
  ASSERT_TRUE(load(buchi)) << problems << buchi;
}

TEST_F(SugarDuzTest, ChoiceVariablesOfTheLRelation) {
  declare_atoms();
  // q0 has three edges, two labelled a; q1 one edge; q2 none.
  SugarBuild b(3);
  b.edge(0, {1}, {"a"});
  b.edge(0, {2}, {"b"});
  b.edge(0, {0}, {"a"});
  b.edge(1, {1}, {"TRUE"});
  b.init({0});
  b.accept(1);
  EXPECT_EQ(Sugar_AutomatonGetSMVD(env, nullptr), nullptr);
  Sugar_Automaton_DUZ_ptr d = Sugar_AutomatonGetSMVD(env, b.a);
  ASSERT_NE(d, nullptr);
  // One choice variable, for q0, over 1..3.
  ASSERT_NE(d->R, Nil);
  EXPECT_EQ(cdr(d->R), Nil);
  node_ptr decl = car(car(d->R));
  const std::string v = shown(car(decl));
  EXPECT_EQ(v.rfind("_psldet_psl_", 0), 0u);
  EXPECT_EQ(node_get_int(cdr(cdr(decl))), 3);
  const std::string all = shown(d->TLR);
  // The later a-edge gets 3, the first 2, the b-edge 1.
  EXPECT_NE(all.find("(a & " + v + " = 3) & next(qL0)"), std::string::npos) << all;
  EXPECT_NE(all.find("(a & " + v + " = 2) & next(qL1)"), std::string::npos) << all;
  EXPECT_NE(all.find("(b & " + v + " = 1) & next(qL2)"), std::string::npos) << all;
  EXPECT_NE(all.find("qL2 -> FALSE"), std::string::npos) << all;
  EXPECT_EQ(shown(d->T), "(qL1 -> (FALSE | (TRUE & next(qL1))))");
  EXPECT_EQ(shown(d->F), "qL1");
  EXPECT_EQ(shown(d->I), "qL0");
  Sugar_Automaton_DUZFree(env, d);
  // Labels: a and !a differ, two TRUE are equal, TRUE and FALSE are not.
  array_t* a = b.label({"a"});
  array_t* na = b.label({"!a"});
  array_t* t1 = b.label({"TRUE"});
  array_t* t2 = b.label({"TRUE"});
  array_t* f = b.label({"FALSE"});
  EXPECT_NE(compareLabels(a, na), 0);
  EXPECT_EQ(compareLabels(t1, t2), 0);
  EXPECT_NE(compareLabels(t1, f), 0);
  for (array_t* l : {a, na, t1, t2, f}) SugarLabel_free(l);
  // A state variable that is a model name is reported.
  SymbLayer_declare_state_var(atoms, name("qL1"), SymbType_create(env, TAG_BOOLEAN, Nil));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Sugar_AutomatonGetSMVD(env, b.a); }));
  EXPECT_NE(err_text().find("qL1 is a model name"), std::string::npos);
  drop_atoms();
}

TEST_F(SugarDuzTest, HelpersAndPowerSets) {
  int m = 7;
  Set_t one = Set_MakeSingleton(&m);
  Set_t p = make_powerset(one);
  ASSERT_EQ(Set_GiveCardinality(p), 2);
  std::vector<int> sizes;
  Set_Iterator_t it;
  SET_FOREACH(p, it) sizes.push_back(Set_GiveCardinality(static_cast<Set_t>(Set_GetMember(p, it))));
  EXPECT_EQ(sizes, (std::vector<int>{0, 1}));
  Set_ReleaseSetOfSet(p);
  int x = 1, y = 2;
  Set_t two = Set_AddMember(Set_Copy(one), &x);
  two = Set_AddMember(two, &y);
  p = make_powerset(two);
  // Subsets reached in different orders are different members; every
  // member is a subset, the empty one once.
  int empties = 0;
  SET_FOREACH(p, it) {
    auto s = static_cast<Set_t>(Set_GetMember(p, it));
    if (Set_IsEmpty(s)) ++empties;
    EXPECT_TRUE(Set_Contains(two, s));
  }
  EXPECT_EQ(empties, 1);
  EXPECT_GE(Set_GiveCardinality(p), 8);
  Set_ReleaseSetOfSet(p);
  Set_ReleaseSet(two);
  Set_ReleaseSet(one);
  lsList l = lsCreate();
  lsNewEnd(l, &x, nullptr);
  EXPECT_EQ(lsElementOf(l, &x), 1);
  EXPECT_EQ(lsElementOf(l, &y), 0);
  lsDestroy(l, nullptr);
  EXPECT_EQ(psl_get_formula_from_string(env, "a &"), Nil);
  err_text();
}

// The encodings' fair paths against the brute force: a module over the
// inputs and a frozen lasso driver (the letters of every position, the
// length and the loop start), checked once by the BDD LTL checker
// (LTLSPEC F FALSE: its fair initial states), then read per lasso.
class SugarDuzCrossTest : public SugarDuzTest {
 protected:
  using Lasso = std::pair<sugar_oracle::Word, sugar_oracle::Word>;

  // Every lasso of up to n positions over the props' letters.
  static std::vector<Lasso> lassos_of(size_t props, int n) {
    std::vector<Lasso> out;
    const int letters = 1 << props;
    for (const auto& u : sugar_oracle::words(letters, n - 1)) {
      for (const auto& v : sugar_oracle::words(letters, n - static_cast<int>(u.size()))) {
        if (!v.empty()) out.push_back({u, v});
      }
    }
    return out;
  }

  // Whether the module text (without the props' declarations) has a fair
  // path on each lasso; empty with a failure when it does not load.
  std::vector<bool> fair_lassos(std::string model, const std::vector<std::string>& declared,
                                const std::vector<std::string>& props, const std::vector<Lasso>& lassos, int n) {
    for (const std::string& p : props) {
      if (std::find(declared.begin(), declared.end(), p) == declared.end()) model += "VAR " + p + " : boolean;\n";
    }
    model += "FROZENVAR len : 1.." + std::to_string(n) + "; loop : 0.." + std::to_string(n - 1) + ";\n";
    for (int i = 0; i < n; ++i) {
      for (const std::string& p : props) model += "FROZENVAR x" + std::to_string(i) + "_" + p + " : boolean;\n";
    }
    model += "VAR pos : 0.." + std::to_string(n - 1) + ";\nINIT pos = 0\nINVAR loop < len\n";
    model += "TRANS next(pos) = (pos + 1 = len ? loop : pos + 1)\n";
    for (int i = 0; i < n; ++i) {
      for (const std::string& p : props) {
        model += "INVAR (pos = " + std::to_string(i) + " -> (" + p + " <-> x" + std::to_string(i) + "_" + p + "))\n";
      }
    }
    // One selector per lasso, as propositional SPEC lines.
    for (const auto& [u, v] : lassos) {
      std::string sel = "len = " + std::to_string(u.size() + v.size()) + " & loop = " + std::to_string(u.size());
      sugar_oracle::Word w = u;
      w.insert(w.end(), v.begin(), v.end());
      for (size_t i = 0; i < w.size(); ++i) {
        for (size_t j = 0; j < props.size(); ++j) {
          sel += std::string(" & ") + ((w[i] >> j) & 1 ? "" : "!") + "x" + std::to_string(i) + "_" + props[j];
        }
      }
      model += "SPEC " + sel + "\n";
    }
    if (!load(model)) {
      ADD_FAILURE() << "not loaded: " << problems << "\n" << model;
      return {};
    }
    McSpec s = spec(ltl_props()[0], "LTL");
    bdd_handle s0 = nullptr;
    Ltl_StructCheckLtlSpec_ptr check = Ltl_StructCheckLtlSpec_create_on(env, fsm, sexp, &s);
    const bool ok = guarded([&] {
      Ltl_StructCheckLtlSpec_build(check, false);
      Ltl_StructCheckLtlSpec_check(check);
      s0 = Ltl_StructCheckLtlSpec_get_clean_s0(check);
    });
    Ltl_StructCheckLtlSpec_destroy(check);
    if (!ok) return {};
    const std::vector<node_ptr> selectors = ctl_props();
    std::vector<bool> out;
    for (size_t i = 0; i < lassos.size(); ++i) {
      bdd_handle sel = eval(selectors[i]);
      bdd_handle both = bdd_and(dd, s0, sel);
      out.push_back(!bdd_is_false(dd, both));
      bdd_free(dd, both);
      bdd_free(dd, sel);
    }
    bdd_free(dd, s0);
    return out;
  }

  std::vector<std::string> symbols_of(Sugar_Automaton_DUZ_ptr d) {
    std::vector<std::string> out;
    ListIter it;
    NODE_LIST_FOREACH(d->symbols, it) out.push_back(shown(static_cast<node_ptr>(NodeList_get_elem_at(d->symbols, it))));
    return out;
  }

  // "" when the encoding of a accepts exactly the lassos (up to n
  // positions) the brute force accepts; else the first lasso where not.
  std::string disagreement(SugarAutomaton* a, int n, int* compared,
                           Sugar_Automaton_DUZ_ptr (*encode)(SymbTable_ptr, SugarAutomaton*,
                                                             int) = Sugar_AutomatonGetDUZ) {
    const std::vector<std::string> props{"a", "b"};
    declare_atoms();
    Sugar_Automaton_DUZ_ptr d = encode(st, a, 1);
    std::string model = printed([&](std::FILE* f) { Sugar_Automaton_DUZPrintModule(f, printer, d, 0, 1); });
    const std::vector<std::string> declared = symbols_of(d);
    Sugar_Automaton_DUZFree(env, d);
    out_text();
    err_text();
    drop_atoms();
    return compare(a, model, declared, n, compared);
  }

  // "" when the model's fair paths are the lassos the brute force accepts.
  std::string compare(SugarAutomaton* a, const std::string& model, const std::vector<std::string>& declared, int n,
                      int* compared) {
    const std::vector<std::string> props{"a", "b"};
    const std::vector<Lasso> lassos = lassos_of(props.size(), n);
    const std::vector<bool> fair = fair_lassos(model, declared, props, lassos, n);
    if (fair.size() != lassos.size()) return "no verdict";
    const sugar_oracle::Automaton plain = sugar_oracle::from_sugar(a, props);
    const sugar_oracle::Evaluator ev(plain, 4);
    for (size_t i = 0; i < lassos.size(); ++i) {
      ++*compared;
      if (fair[i] != ev.lasso(lassos[i].first, lassos[i].second)) {
        return sugar_oracle::word_text(lassos[i].first) + sugar_oracle::word_text(lassos[i].second) +
               "^w: the module " + (fair[i] ? "accepts" : "rejects");
      }
    }
    return "";
  }
};

TEST_F(SugarDuzCrossTest, FairPathsAreTheAcceptedLassos) {
  int compared = 0;
  // Lassos of up to three positions; TELD_SUGAR_DUZ_LASSO sets more.
  const char* positions = std::getenv("TELD_SUGAR_DUZ_LASSO");
  const int n = positions != nullptr ? std::atoi(positions) : 3;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_DUZ_SEEDS", {1, 2, 3, 4, 5, 6})) {
    std::mt19937 rng(seed);
    SugarAutomaton* a = sugar_random_automaton(rng, 2, 4);
    SCOPED_TRACE(std::to_string(seed));
    EXPECT_EQ(disagreement(a, n, &compared), "");
    Sugar_AutomatonFree(a);
    restart();
  }
  EXPECT_GT(compared, 100);
}

// The optimised encoding accepts what the plain one accepts: on the same
// random automata, on eventually! a (its waiting state is a one-state
// component with a self-loop: without its R variable "never a" would be
// accepted) and on automata whose non-accepting states are transient.
TEST_F(SugarDuzCrossTest, OptimisedEncodingAcceptsTheSameLassos) {
  int compared = 0;
  const char* positions = std::getenv("TELD_SUGAR_DUZ_LASSO");
  const int n = positions != nullptr ? std::atoi(positions) : 3;
  std::vector<SugarAutomaton*> fixtures;
  {
    SugarBuild ev(2);  // eventually! a
    ev.edge(0, {0}, {"!a"});
    ev.edge(0, {1}, {"a"});
    ev.edge(1, {1}, {"TRUE"});
    ev.init({0});
    ev.accept(1);
    fixtures.push_back(ev.release());
    SugarBuild tr(4);  // a, then b forever or (a & b) next and then b
    tr.edge(0, {1}, {"a"});
    tr.edge(1, {2, 3}, {"b"});
    tr.edge(2, {2}, {"b"});
    tr.edge(3, {2}, {"a", "b"});
    tr.init({0});
    tr.accept(2);
    fixtures.push_back(tr.release());
  }
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_DUZ_SEEDS", {1, 2, 3, 4, 5, 6})) {
    std::mt19937 rng(seed);
    fixtures.push_back(sugar_random_automaton(rng, 2, 4));
  }
  for (size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(std::to_string(i));
    EXPECT_EQ(disagreement(fixtures[i], n, &compared, Sugar_AutomatonGetDUZ_opt), "");
    Sugar_AutomatonFree(fixtures[i]);
    restart();
  }
  EXPECT_GT(compared, 100);
}

// SFTS text: the modes' classes, counters, the breakpoint name, edges
// without destinations, initial terms, fairness; the file writer.
class SugarSftsTest : public SugarDuzCrossTest {
 protected:
  std::string sfts(SugarAutomaton* a, int g, int mode, int init, int fair, int header = 1) {
    return printed([&](std::FILE* f) { CreateSFTSSMVFile(a, g, mode, init, fair, header, f); });
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  static std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(SugarSftsTest, ModesClassesAndInitialValues) {
  // Mode 2: state 0 accepting, state 1 not.
  SugarBuild two(2);
  two.edge(0, {1}, {"a"});
  two.edge(1, {0}, {"!a"});
  two.init({0});
  two.accept(0);
  std::string t = sfts(two.a, 7, 2, 2, 0);
  EXPECT_TRUE(has(t, "--Q_WN:0\n--Q_WA:0\n--Q_SN:1\n--Q_SA:1\n")) << t;
  EXPECT_TRUE(has(t,
                  "VAR qL_7_0 : boolean;\n\n--variables of states in L and R\nVAR qL_7_1 : boolean;\n"
                  "VAR qR_7_1 : boolean;\n"))
      << t;
  EXPECT_TRUE(has(t, "DEFINE __Rempty__7 := (!qR_7_1);")) << t;
  EXPECT_TRUE(has(t, "TRANS(!__Rempty__7 -> (qR_7_1 -> ((!a & next(qL_7_0)))))")) << t;
  EXPECT_TRUE(has(t, "INIT ((qL_7_0));\n")) << t;
  EXPECT_TRUE(has(t, "FAIRNESS __Rempty__7;\n")) << t;
  EXPECT_TRUE(load(t + "LTLSPEC F FALSE\n")) << problems;
  restart();
  EXPECT_EQ(sfts(two.a, 7, 6, 2, 0), "");
  EXPECT_EQ(sfts(two.a, 7, 0, 2, 0), "");

  // eventually! a with a dead state 2: state 0 is a self-loop component
  // (Q_WN with its counter in modes 1 and 3), no Q_SN state at all.
  SugarBuild ev(3);
  ev.edge(0, {0}, {"!a"});
  ev.edge(0, {1}, {"a"});
  ev.edge(1, {1}, {"TRUE"});
  ev.init({0, 2});
  ev.init({0});
  ev.accept(1);
  t = sfts(ev.a, 3, 1, 1, 1);
  EXPECT_EQ(array_n(ev.a->initial_terms), 1);  // {0, 2} subsumed by {0}
  EXPECT_TRUE(has(t, "--Q_WN:1\n--Q_WA:2\n--Q_SN:0\n--Q_SA:0\n")) << t;
  EXPECT_TRUE(has(t, "VAR counter_3 : { z , 0 };\n")) << t;
  EXPECT_TRUE(has(t, "TRANS(qL_3_0 -> ((!a & (counter_3 != 0) & next(qL_3_0)) | (a & next(qL_3_1))))")) << t;
  EXPECT_TRUE(has(t, "TRANS(qL_3_2 -> (FALSE))")) << t;
  EXPECT_TRUE(has(t, "DEFINE __Rempty__3 := TRUE;")) << t;
  EXPECT_TRUE(has(t, "\n--T_I\n\n--T_F\n\n--T_N\n\n")) << t;
  EXPECT_FALSE(has(t, "INIT __Rempty__")) << t;
  EXPECT_TRUE(has(t, "INIT counter_3 = z;\nINIT ((qL_3_0 & (!qL_3_1) & (!qL_3_2)));\n")) << t;
  EXPECT_TRUE(has(t, "LTLSPEC\n  !(\n   (G F __Rempty__3) &\n   (G F (counter_3=0))\n   );\n")) << t;
  EXPECT_TRUE(load(t)) << problems;
  restart();
  t = sfts(ev.a, 3, 3, 1, 0);
  EXPECT_TRUE(has(t, "(!a & (!counter_3_0) & next(qL_3_0))")) << t;
  EXPECT_TRUE(has(t, "INIT !counter_3_0;\n")) << t;
  EXPECT_TRUE(has(t, "FAIRNESS (counter_3_0);\n")) << t;
  restart();
  EXPECT_TRUE(load(t + "LTLSPEC F FALSE\n")) << problems;
  // Mode 4: the self-loop state is strong.
  t = sfts(ev.a, 3, 4, 2, 0);
  EXPECT_TRUE(has(t, "--Q_WN:0\n--Q_WA:0\n--Q_SN:1\n--Q_SA:2\n")) << t;

  // Mode 5: as mode 4 up to 13 self-loop components, as mode 3 from 14.
  for (int k : {13, 14}) {
    SugarBuild many(k);
    for (int i = 0; i < k; ++i) many.edge(i, {i}, {"a"});
    many.init({0});
    t = sfts(many.a, 1, 5, 2, 0);
    const std::string k_text = std::to_string(k);
    EXPECT_TRUE(has(t, k == 13 ? "--Q_WN:0\n--Q_WA:0\n--Q_SN:13\n" : "--Q_WN:14\n--Q_WA:0\n--Q_SN:0\n")) << t;
    EXPECT_EQ(has(t, "VAR counter_1_13 : boolean;"), k == 14) << t;
  }
}

TEST_F(SugarSftsTest, FilesAreCreatedExclusively) {
  TeldTempDir dir("psl_sfts");
  ASSERT_TRUE(dir.made());
  SugarBuild ev(2);
  ev.edge(0, {0}, {"!a"});
  ev.edge(0, {1}, {"a"});
  ev.edge(1, {1}, {"TRUE"});
  ev.init({0});
  ev.accept(1);
  const std::string path = dir.file("ev.smv");
  EXPECT_EQ(CreateSFTSSMVFileAt(env, path.c_str(), ev.a, 2, 3, 1, 0, 1), 0);
  const std::string written = file_text(path);
  EXPECT_EQ(written, sfts(ev.a, 2, 3, 1, 0));
  EXPECT_TRUE(load(written + "LTLSPEC F FALSE\n")) << problems;
  restart();
  err_text();
  // An existing file, a link (to a file or dangling) and a missing
  // directory are reported, and nothing is written through them.
  const std::string target = dir.file("target"), link = dir.file("link"), dangling = dir.file("dangling");
  { std::ofstream(target) << "kept\n"; }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dangling.c_str()), 0);
  for (const std::string& p : {path, link, dangling, dir.file("no/such/dir")}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(CreateSFTSSMVFileAt(env, p.c_str(), ev.a, 2, 3, 1, 0, 1), 1);
    EXPECT_TRUE(has(err_text(), "could not be created")) << p;
  }
  EXPECT_EQ(file_text(target), "kept\n");
  EXPECT_EQ(file_text(path), written);
  EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
  EXPECT_EQ(CreateSFTSSMVFileAt(env, dir.file("bad").c_str(), ev.a, 2, 9, 1, 0, 1), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("bad")));
  err_text();
}

// Every mode and both initial styles: the SFTS text's fair paths are the
// lassos the automaton accepts (FAIRNESS lines with LTLSPEC F FALSE); the
// LTLSPEC form of every text is read back too.
TEST_F(SugarSftsTest, FairPathsAreTheAcceptedLassos) {
  int compared = 0;
  const char* positions = std::getenv("TELD_SUGAR_DUZ_LASSO");
  const int n = positions != nullptr ? std::atoi(positions) : 3;
  std::vector<SugarAutomaton*> fixtures;
  {
    SugarBuild gf(2);  // always eventually a: the waiting state re-entered
    gf.edge(0, {0, 1}, {"TRUE"});
    gf.edge(1, {1}, {"!a"});
    gf.edge(1, {}, {"a"});
    gf.init({0});
    gf.accept(0);
    fixtures.push_back(gf.release());
  }
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_SFTS_SEEDS", {1, 2, 3, 4})) {
    std::mt19937 rng(seed);
    fixtures.push_back(sugar_random_automaton(rng, 2, 4));
  }
  for (size_t i = 0; i < fixtures.size(); ++i) {
    for (int mode = 1; mode <= 5; ++mode) {
      for (int init : {1, 2}) {
        SCOPED_TRACE(std::to_string(i) + " mode " + std::to_string(mode) + " init " + std::to_string(init));
        const std::string text = sfts(fixtures[i], 1, mode, init, 0);
        std::vector<std::string> declared;
        for (char* p : sugar_items<char>(fixtures[i]->symbols)) declared.push_back(p);
        EXPECT_EQ(compare(fixtures[i], text + "LTLSPEC F FALSE\n", declared, n, &compared), "");
        restart();
        EXPECT_TRUE(load(sfts(fixtures[i], 1, mode, init, 1))) << problems;
        restart();
      }
    }
    Sugar_AutomatonFree(fixtures[i]);
  }
  EXPECT_GT(compared, 1000);
}

// always(v -> {r} op c) with its record's relation as TRANS (and, for
// <>->, fairness on the breakpoint name): a fair path exactly where the
// property holds, by the PSL lasso evaluator.
class SuffixListTest : public SugarDuzCrossTest {
 protected:
  node_ptr psl(const std::string& text) {
    node_ptr tree = Nil;
    EXPECT_EQ(PslParser_read_string(env, (text + ";").c_str(), &tree), 0) << text << err_text();
    return tree;
  }
  node_ptr suffix(int kind, node_ptr r, node_ptr c) {
    return op(PSL_ALWAYS, op(IMPLIES, atom_node("v"), op(kind, op(COLON, r, c), op(NOT, Nil))));
  }

  // With core, the premises' automata are the core package's, over the
  // encodings of a model of the inputs.
  std::string disagreement(const std::function<node_ptr()>& make, int n, int* compared, bool core = false) {
    const std::vector<std::string> props{"a", "b", "v"};
    if (core) {
      if (!load("MODULE main\nVAR a : boolean; b : boolean; v : boolean;\n")) return "inputs not loaded: " + problems;
    } else {
      declare_atoms();
    }
    node_ptr f = make();
    lsList in = lsCreate();
    lsNewEnd(in, f, nullptr);
    lsList records = core ? psl_automata_list_fmcad_automata_addon(
                                static_cast<BaseEnc_ptr>(MarvoEnv_get_value(env, ENV_BOOL_ENCODER)), in, 0)
                          : psl_automata_list_fmcad(st, in, 0);
    lsDestroy(in, nullptr);
    lsGeneric first = nullptr;
    lsFirstItem(records, &first, nullptr);
    lsDestroy(records, nullptr);
    auto d = static_cast<Sugar_Automaton_DUZ_ptr>(first);
    std::string model = "MODULE main\n";
    for (node_ptr l = d->LR; l != Nil; l = cdr(l)) model += "VAR " + shown(car(l)) + " : boolean;\n";
    if (d->Rempty_symbol != Nil) {
      model += "DEFINE " + shown(d->Rempty_symbol) + " := " + shown(d->Rempty) + ";\n";
      model += "FAIRNESS " + shown(d->Rempty_symbol) + "\n";
    }
    model += "TRANS " + shown(d->TLR) + "\nLTLSPEC F FALSE\n";
    out_text();
    if (core) {
      restart();
      f = make();
    } else {
      drop_atoms();
    }
    const std::vector<Lasso> lassos = lassos_of(props.size(), n);
    const std::vector<bool> fair = fair_lassos(model, {}, props, lassos, n);
    if (fair.size() != lassos.size()) return "no verdict";
    for (size_t i = 0; i < lassos.size(); ++i) {
      ++*compared;
      psl_oracle::LassoEval e(props, lassos[i].first, lassos[i].second);
      if (fair[i] != e.holds_at_start(f)) {
        return psl_oracle::word_text(lassos[i].first) + psl_oracle::word_text(lassos[i].second) + "^w: the module " +
               (fair[i] ? "has" : "has no") + " fair path";
      }
    }
    return "";
  }
};

TEST_F(SuffixListTest, RecordsAreMemoisedAndNumbered) {
  declare_atoms();
  node_ptr f = psl("always (v -> {a ; b}(a))");
  node_ptr g = psl("always (v -> {a[*]}(b))");
  lsList in = lsCreate();
  lsNewEnd(in, f, nullptr);
  lsNewEnd(in, g, nullptr);
  const int before = psl_automata_list_last_number();
  lsList once = psl_automata_list_fmcad(st, in, 0);
  lsList twice = psl_automata_list_fmcad(st, in, 0);
  lsList other = psl_automata_list_fmcad(st, in, 1);
  auto records = [](lsList l) {
    std::vector<void*> out;
    lsGen gen;
    lsGeneric data;
    lsForEachItem(l, gen, data) out.push_back(data);
    return out;
  };
  EXPECT_EQ(records(once), records(twice));
  ASSERT_EQ(records(once).size(), 2u);
  EXPECT_NE(records(once)[0], records(other)[0]);
  EXPECT_EQ(psl_automata_list_last_number(), before + 2);
  auto d = static_cast<Sugar_Automaton_DUZ_ptr>(records(once)[0]);
  EXPECT_EQ(shown(car(d->LR)).rfind("q_SI_" + std::to_string(before + 1) + "_", 0), 0u) << shown(car(d->LR));
  for (lsList l : {once, twice, other}) lsDestroy(l, nullptr);
  // A premise whose automaton has no accepting state (put in the memo):
  // nothing to check for |->; for <>-> the warning block and still a record.
  node_ptr premise =
      psl_node_suffix_implication_get_premise(psl_node_get_right(psl_node_get_left(psl("always (v -> {c}(b))"))));
  SugarBuild dead(1);
  dead.edge(0, {0}, {"a"});
  dead.init({0});
  sugar_memoize(env, op(CONS, premise, Nil), dead.release(), "sugar_automata_memoizing_hash");
  lsList none = lsCreate();
  lsNewEnd(none, suffix(PSL_SUFFIX_OVERLAP, premise, atom_node("b")), nullptr);
  lsNewEnd(none, suffix(PSL_SUFFIX_DIAMOND, premise, atom_node("b")), nullptr);
  out_text();
  lsList built = psl_automata_list_fmcad(st, none, 0);
  const std::vector<void*> rs = records(built);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(static_cast<Sugar_Automaton_DUZ_ptr>(rs[0])->TLR, op(TRUE, Nil));
  EXPECT_EQ(static_cast<Sugar_Automaton_DUZ_ptr>(rs[0])->LR, Nil);
  ASSERT_NE(rs[1], nullptr);
  EXPECT_NE(out_text().find("--The set of accepting states is empty!!!!!\n"), std::string::npos);
  lsDestroy(built, nullptr);
  lsDestroy(none, nullptr);
  // Not a suffix property: reported, not read as one.
  lsList bad = lsCreate();
  lsNewEnd(bad, psl("always (v -> a)"), nullptr);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { lsDestroy(psl_automata_list_fmcad(st, bad, 0), nullptr); }));
  err_text();
  lsDestroy(bad, nullptr);
  lsDestroy(in, nullptr);
  // The tables own what they hold: a reset frees it (LeakSanitizer).
  SugarMarvo_Reset(env);
  drop_atoms();
}

TEST_F(SuffixListTest, FairPathsWhereThePropertyHolds) {
  int compared = 0;
  // Lassos of up to two positions over a, b and v; TELD_SUGAR_SUFFIX_LASSO
  // sets more for a sweep.
  const char* positions = std::getenv("TELD_SUGAR_SUFFIX_LASSO");
  const int n = positions != nullptr ? std::atoi(positions) : 2;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_SUFFIX_SEEDS", {1, 2, 3, 4, 5, 6})) {
    psl_oracle::RandomPsl gen(seed, 2);
    const std::string r = gen.sere(2, false), c = gen.boolean(1);
    for (int kind : {PSL_SUFFIX_OVERLAP, PSL_SUFFIX_NEXT, PSL_SUFFIX_DIAMOND}) {
      for (bool core : {false, true}) {
        // Parsed in each environment it is used in.
        auto make = [&, kind] {
          node_ptr s = psl_node_get_right(psl_node_get_left(psl("always (v -> " + r + "(" + c + "))")));
          return suffix(kind, psl_node_suffix_implication_get_premise(s),
                        psl_node_suffix_implication_get_consequence(s));
        };
        SCOPED_TRACE(std::to_string(seed) + ": " + r + " " + std::to_string(kind) + " " + c + (core ? " core" : ""));
        EXPECT_EQ(disagreement(make, n, &compared, core), "");
        restart();
      }
    }
  }
  EXPECT_GT(compared, 500);
}

}  // namespace
