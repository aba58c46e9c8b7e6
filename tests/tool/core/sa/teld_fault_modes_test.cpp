// The failure utilities on encoded models: minimal cut sets and their
// disjunctive form against brute force over the failure events, history
// variables (fresh names, and the constraint that remembers a predicate on
// every short run), and history variables mapped back to their predicates.
#include <map>
#include <string>
#include <vector>

#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/compile/compileHrc.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/parser/parser.h"
#include "tool/core/sa/TeldFailuresUtil.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

class TeldFaultModesTest : public McTest {
 protected:
  // The events x, y (output failures) and z (an input failure), and w, which
  // is none; one LTLSPEC per expression under test.
  bool load_exprs(const std::vector<std::string>& exprs) {
    std::string model =
        "MODULE main\nVAR x-FAILURE_O : boolean; y-FAILURE_O : boolean; z-FAILURE_I : boolean; w : boolean;\n";
    for (const std::string& e : exprs) model += "LTLSPEC " + e + "\n";
    return load(model);
  }
  // Whether the BDD holds on the assignment of the events (bit k for
  // event k) and of w.
  bool holds(bdd_handle b, unsigned bits, bool w) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
    node_ptr cube = ExprMgr_true(em);
    for (int k = 0; k < 3; ++k) cube = ExprMgr_and(em, cube, literal(k, (bits >> k & 1u) != 0));
    cube = ExprMgr_and(em, cube, w ? var("w") : ExprMgr_not(em, var("w")));
    bdd_handle c = BddEnc_expr_to_bdd(enc, cube, Nil);
    const bool in = bdd_entailed(dd, c, b);
    bdd_free(dd, c);
    return in;
  }
  node_ptr var(const char* name) { return SymbTable_get_symbol_from_str(st, name); }
  node_ptr literal(int k, bool value) {
    static const char* const names[] = {"x-FAILURE_O", "y-FAILURE_O", "z-FAILURE_I"};
    node_ptr v = var(names[k]);
    return value ? v : ExprMgr_not(MarvoEnv_get_expr_mgr(env), v);
  }
};

TEST_F(TeldFaultModesTest, MinimalCutSetsAndTheirDisjunctiveForm) {
  const std::vector<std::string> exprs = {
      "x-FAILURE_O | (y-FAILURE_O & z-FAILURE_I)",
      "(x-FAILURE_O | y-FAILURE_O) & (x-FAILURE_O | z-FAILURE_I)",
      "x-FAILURE_O & y-FAILURE_O & z-FAILURE_I",
      "(x-FAILURE_O & !y-FAILURE_O) | z-FAILURE_I",
      "w & x-FAILURE_O | y-FAILURE_O",
  };
  ASSERT_TRUE(load_exprs(exprs)) << problems;
  const std::vector<node_ptr> flat = ltl_props();
  ASSERT_EQ(flat.size(), exprs.size());
  for (std::size_t i = 0; i < flat.size(); ++i) {
    bdd_handle f = BddEnc_expr_to_bdd(enc, flat[i], Nil);
    bdd_handle minimal = TeldFailuresUtil_compute_minimal_cutsets(env, flat[i]);
    // The events the expression names; w and the others stay as they are.
    std::vector<node_ptr> events;
    get_failure_variables(env, flat[i], events);
    unsigned named = 0;
    for (int k = 0; k < 3; ++k) {
      for (node_ptr e : events) named |= e == literal(k, true) ? 1u << k : 0u;
    }
    for (node_ptr e : events) EXPECT_NE(e, var("w")) << exprs[i];
    for (int w = 0; w < 2; ++w) {
      for (unsigned a = 0; a < 8; ++a) {
        // Minimal: it holds, and on no assignment with fewer of the named
        // events true.
        bool expected = holds(f, a, w != 0);
        for (unsigned b = 0; b < 8 && expected; ++b) {
          const bool below = (b & a) == b && b != a && (b & ~named) == (a & ~named);
          expected = !(below && holds(f, b, w != 0));
        }
        EXPECT_EQ(holds(minimal, a, w != 0), expected) << exprs[i] << " at " << a << " w=" << w;
      }
    }
    // Over the events alone, the disjunctive form of a monotone
    // condition's minimal sets is the condition again.
    if (i < 3) {
      bdd_handle dnf = BddEnc_expr_to_bdd(enc, TeldFailuresUtil_construct_dnf(env, minimal), Nil);
      EXPECT_EQ(dnf, f) << exprs[i];
      bdd_free(dd, dnf);
    }
    bdd_free(dd, minimal);
    bdd_free(dd, f);
  }
}

// What the history constraint allows on one step, with next(p) and next(h)
// the second state's values.
bool holds_on_step(MarvoEnv_ptr env, node_ptr e, const std::map<node_ptr, bool>& now,
                   const std::map<node_ptr, bool>& next) {
  switch (node_get_type(e)) {
    case TRUE:
      return true;
    case FALSE:
      return false;
    case NOT:
      return !holds_on_step(env, car(e), now, next);
    case AND:
      return holds_on_step(env, car(e), now, next) && holds_on_step(env, cdr(e), now, next);
    case OR:
      return holds_on_step(env, car(e), now, next) || holds_on_step(env, cdr(e), now, next);
    case IMPLIES:
      return !holds_on_step(env, car(e), now, next) || holds_on_step(env, cdr(e), now, next);
    case NEXT:
      return next.at(car(e));
    default:
      return now.at(e);
  }
}

TEST_F(TeldFaultModesTest, HistoryVariablesRememberTheirPredicate) {
  ASSERT_TRUE(load("MODULE main\nVAR brake_fm : boolean; sub : boolean;\n")) << problems;
  node_ptr p = var("brake_fm");
  node_ptr h1 = TeldFailuresUtil_get_new_hvar(env, st, p);
  node_ptr h2 = TeldFailuresUtil_get_new_hvar(env, st, p);
  EXPECT_NE(h1, h2);
  EXPECT_NE(h1, p);
  for (node_ptr h : {h1, h2}) {
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, h)) << text_of(h);
    EXPECT_EQ(text_of(h).rfind("brake_fm", 0), 0u) << text_of(h);
  }
  // In the predicate's context.
  node_ptr nested = CompileFlatten_concat_contexts(env, var("sub"), sym_intern(env, "mode"));
  EXPECT_EQ(text_of(TeldFailuresUtil_get_new_hvar(env, st, nested)).rfind("sub.mode", 0), 0u);

  // On every run of five states that starts with h equal to p, the
  // constraint at each step lets h through the first four exactly when it
  // tells whether p has held so far.
  node_ptr trans = TeldFailuresUtil_construct_hvar(env, p, h1);
  for (unsigned ps = 0; ps < 32; ++ps) {
    for (unsigned hs = 0; hs < 16; ++hs) {
      if ((ps & 1u) != (hs & 1u)) continue;
      bool allowed = false;
      // Some value of h in the fifth state lets every step through.
      for (unsigned last = 0; last < 2 && !allowed; ++last) {
        const unsigned hh = hs | last << 4;
        allowed = true;
        for (int t = 0; t < 4 && allowed; ++t) {
          allowed = holds_on_step(env, trans, {{p, (ps >> t & 1u) != 0}, {h1, (hh >> t & 1u) != 0}},
                                  {{p, (ps >> (t + 1) & 1u) != 0}, {h1, (hh >> (t + 1) & 1u) != 0}});
        }
      }
      bool history = true;
      bool seen = false;
      for (int t = 0; t < 4; ++t) {
        seen = seen || (ps >> t & 1u) != 0;
        history = history && ((hs >> t & 1u) != 0) == seen;
      }
      EXPECT_EQ(allowed, history) << "p " << ps << " h " << hs;
    }
  }

  hash_ptr map = new_assoc();
  insert_assoc(map, h1, p);
  node_ptr region = ExprMgr_and(MarvoEnv_get_expr_mgr(env), h1, ExprMgr_not(MarvoEnv_get_expr_mgr(env), var("sub")));
  EXPECT_EQ(text_of(TeldFailuresUtil_convert_hvar_to_fm(env, region, map)), "(brake_fm & !sub)");
  free_assoc(map);
}

}  // namespace

namespace {

// A stage that copies its input one step late, in main as instance s.
const char* kLeafModel =
    "MODULE Stage(i)\nVAR o : boolean;\nASSIGN init(o) := FALSE; next(o) := i;\n"
    "MODULE main\nIVAR i : boolean;\nVAR s : Stage(i);\nDEFINE o := s.o;\n";

// One fault mode of module Stage: o stuck at FALSE, for good once entered.
std::string stuck_library(const char* module) {
  return std::string("<fault_extension><extensions><nominal_component_extensions module=\"") + module +
         "\"><fault_models><fault_model name=\"fm\"><instances><pat>s</pat></instances><fault_modes>"
         "<fault_mode name=\"stuck\" probability=\"0.01\"><effects_model name=\"E\"><values>"
         "<output binds=\"o\" type=\"\" reads=\"nom\" writes=\"flt\"/></values><effect>"
         "<entering>next(flt) = FALSE</entering><during>next(flt) = FALSE</during></effect></effects_model>"
         "<local_dynamics_model name=\"L\"><transitions><transition from=\"nominal\" to=\"fault\"/></transitions>"
         "</local_dynamics_model></fault_mode></fault_modes></fault_model></fault_models>"
         "</nominal_component_extensions></extensions></fault_extension>\n";
}

class TeldExtendModelTest : public McTest {
 protected:
  void TearDown() override {
    if (nominal != nullptr) HrcNode_destroy_recur(nominal);
    if (hvars != nullptr) Olist_destroy(hvars);
    if (map != nullptr) free_assoc(map);
    McTest::TearDown();
  }
  // The extended hierarchy of the leaf model with the library text (null
  // when the extension refused).
  FlatHierarchy_ptr extend(const std::string& library, bool write = true) {
    EXPECT_EQ(read_model(kLeafModel), 0) << err_text();
    guarded([&] {
      nominal = Compile_hrc_from_parse_tree(env, MarvoEnv_get_node_mgr(env), sym_intern(env, "main"),
                                            Parser_get_parsed_tree());
    });
    const std::string path = write ? write_file("lib.xml", library) : dir + "/missing.xml";
    hvars = Olist_create();
    map = new_assoc();
    FlatHierarchy_ptr fh = nullptr;
    guarded([&] { fh = TeldFailuresUtil_extend_model(env, nominal, path.c_str(), hvars, map); });
    return fh;
  }
  HrcNode_ptr nominal = nullptr;
  Olist_ptr hvars = nullptr;
  hash_ptr map = nullptr;
};

TEST_F(TeldExtendModelTest, OneHistoryVariablePerFaultModeAndTheModelPutBack) {
  FlatHierarchy_ptr fh = extend(stuck_library("Stage"));
  ASSERT_NE(fh, nullptr) << err_text();
  ASSERT_EQ(Olist_get_size(hvars), 1);
  node_ptr hvar = static_cast<node_ptr>(Oiter_element(Olist_first(hvars)));
  EXPECT_EQ(text_of(static_cast<node_ptr>(find_assoc(map, hvar))), "s.fm.mode_is_stuck");
  SymbTable_ptr extended = FlatHierarchy_get_symb_table(fh);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(extended, hvar));
  EXPECT_NE(text_of(FlatHierarchy_get_trans(fh)).find(text_of(hvar)), std::string::npos);
  // Installed for the searches, then the environment's own model again.
  void* before = MarvoEnv_get_value(env, ENV_SYMB_TABLE);
  ReqanProxy_ptr installed = nullptr;
  guarded([&] { installed = TeldFailuresUtil_init_encoders(env, fh); });
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_SYMB_TABLE), extended);
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_ZOLT_ENCODER));
  TeldFailuresUtil_deinit_encoders(installed);
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_SYMB_TABLE), before);
}

TEST_F(TeldExtendModelTest, LibrariesThatDoNotExtend) {
  // A library of another module: no fault mode, no history variable.
  FlatHierarchy_ptr fh = extend(stuck_library("Other"));
  if (fh != nullptr) {
    EXPECT_TRUE(Olist_is_empty(hvars));
    SymbTable_ptr table = FlatHierarchy_get_symb_table(fh);
    FlatHierarchy_destroy(fh);
    TeldSymbTable_destroy(table);
  }
  TearDown();
  SetUp();
  EXPECT_EQ(extend("", false), nullptr);
}

}  // namespace
