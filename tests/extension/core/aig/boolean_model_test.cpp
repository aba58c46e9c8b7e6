// The boolean machine of a circuit read: the reader's mark reaches the
// scalar machine, whose boolean machine is booleanised without types, and
// every section is the one the typed booleanisation gives, conjunct for
// conjunct; inlining or a change after the read keeps the typed way.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "aig_fixture.h"
#include "circuit_texts.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/opt/opt.h"

namespace {

class BooleanModelTest : public AigTest {
 protected:
  // Reads the circuit and builds its machines, the boolean one with or
  // without the mark of the hierarchy read; false when the reader refuses
  // the circuit. `typed` is the type checker's memo growth over the
  // boolean machine's construction.
  bool read_and_build(const std::string& text, bool relational, bool recognition, bool keep_mark, std::size_t* typed) {
    restart();
    if (read_aiger(text, relational, recognition) != 0) return false;
    EXPECT_TRUE(FlatHierarchy_is_boolean_only(flat()));
    if (!keep_mark) {
      // Adding a variable it has already changes nothing but the mark.
      Set_t vars = FlatHierarchy_get_vars(flat());
      FlatHierarchy_add_var(flat(), static_cast<node_ptr>(Set_GetMember(vars, Set_GetFirstIter(vars))));
      EXPECT_FALSE(FlatHierarchy_is_boolean_only(flat()));
    }
    TypeChecker_ptr tc = SymbTable_get_type_checker(st);
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      Compile_encode_variables(env, nullptr, false);
      Compile_create_flat_model(env);
    })) << err_text();
    EXPECT_EQ(FlatHierarchy_is_boolean_only(SexpFsm_get_hierarchy(MarvoEnv_get_sexp_fsm(env))), keep_mark);
    const std::size_t before = TypeChecker_memo_size(tc);
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { Compile_create_boolean_model(env); })) << err_text();
    *typed = TypeChecker_memo_size(tc) - before;
    return true;
  }

  // The sections of the boolean machine, each node once (numbered in the
  // order first met), so that shared cones cost nothing and the conjuncts'
  // order and nesting show.
  std::string sections() {
    SexpFsm_ptr fsm = SEXP_FSM(MarvoEnv_get_bool_fsm(env));
    std::map<node_ptr, int> ids;
    std::string out;
    std::function<int(node_ptr)> number = [&](node_ptr n) {
      if (n == Nil) return 0;
      if (auto it = ids.find(n); it != ids.end()) return it->second;
      const int kind = node_get_type(n);
      std::string line;
      if (kind == ATOM || kind == NUMBER || kind == TRUE || kind == FALSE || kind == DOT) {
        line = sexp_text(n);
      } else {
        const int l = number(car(n));
        const int r = number(cdr(n));
        line = std::to_string(l) + " " + std::to_string(r);
      }
      const int id = static_cast<int>(ids.size()) + 1;
      ids[n] = id;
      out += std::to_string(id) + " = " + std::to_string(kind) + " " + line + "\n";
      return id;
    };
    for (node_ptr s : {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm), SexpFsm_get_justice(fsm),
                       SexpFsm_get_compassion(fsm)}) {
      out += "section " + std::to_string(number(s)) + "\n";
    }
    return out;
  }
};

// In every mode of the reader, on random circuits and the corpus: with the
// mark the booleanisation types nothing, and the sections are those of the
// typed booleanisation of the same circuit without the mark.
TEST_F(BooleanModelTest, UntypedSectionsAreTheTypedOnes) {
  int models = 0;
  for (const std::string& text : aig_test::circuit_texts()) {
    for (const bool relational : {false, true}) {
      for (const bool recognition : {false, true}) {
        std::size_t typed = 0;
        if (!read_and_build(text, relational, recognition, false, &typed)) continue;
        const std::string expected = sections();
        ASSERT_TRUE(read_and_build(text, relational, recognition, true, &typed));
        EXPECT_EQ(typed, 0u) << text;
        EXPECT_EQ(sections(), expected) << text << " relational " << relational << " recognition " << recognition;
        ++models;
      }
    }
  }
  EXPECT_GT(models, 100);
}

// With inlining the scalar machine's sections are rewritten: the mark stays
// behind, and the boolean machine is typed.
TEST_F(BooleanModelTest, InliningKeepsTheTypedWay) {
  restart();
  ASSERT_EQ(read_aiger("aag 4 1 1 1 2\n2\n4 7\n8\n6 2 4\n8 6 3\n"), 0);
  set_symb_inlining(MarvoEnv_get_opts_handler(env));
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    Compile_encode_variables(env, nullptr, false);
    Compile_create_flat_model(env);
    Compile_create_boolean_model(env);
  })) << err_text();
  EXPECT_TRUE(FlatHierarchy_is_boolean_only(flat()));
  EXPECT_FALSE(FlatHierarchy_is_boolean_only(SexpFsm_get_hierarchy(MarvoEnv_get_sexp_fsm(env))));
}

}  // namespace
