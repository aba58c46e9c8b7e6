// A whole core environment with five boolean state variables v0 .. v4 in
// the layer "model", committed to the environment's boolean and BDD
// encodings, and an automata manager over them; an evaluator of
// propositional expressions under an assignment of the variables (bit i of
// a mask is the value of v<i>), independent of the BDDs, and builders of
// minterms, random expressions and small automata. No BDD may stay
// referenced after a test.
#ifndef TELD_TESTS_CHECKER_CORE_AUTOMATA_AUTOMATA_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_AUTOMATA_AUTOMATA_FIXTURE_H

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "checker/core/automata/AbstractAutomaton.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/AutomataManager.h"
#include "checker/core/automata/AutomataTransition.h"
#include "checker/core/automata/automata.h"
#include "checker/core/automata/labels/AutomataBddLabel.h"
#include "checker/core/automata/labels/AutomataHybridLabel.h"
#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/automata/labels/AutomataLabelCombinator.h"
#include "checker/core/automata/utils/AutomataLocSet.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/whole_env_fixture.h"
#include "checker/core/wff/ExprMgr.h"

class AutomataTest : public WholeEnvTest {
 protected:
  static constexpr int kVars = 5;

  void SetUp() override {
    WholeEnvTest::SetUp();
    st = MarvoEnv_get_symb_table(env);
    exprs = MarvoEnv_get_expr_mgr(env);
    SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    for (int i = 0; i < kVars; ++i) {
      vars.push_back(op(DOT, Nil, numbered("v", i)));
      SymbLayer_declare_state_var(model, vars.back(), SymbType_create(env, TAG_BOOLEAN, Nil));
    }
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    bool_enc = MarvoEnv_get_bool_enc(env);
    enc = MarvoEnv_get_bdd_enc(env);
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    dd = BddEnc_get_dd_manager(enc);
    manager = AutomataManager_create(env);
  }

  void TearDown() override {
    AutomataManager_destroy(manager);
    Enc_quit_encodings(env);
    EXPECT_EQ(dd_checkzeroref(dd), 0) << "diagrams left referenced";
    WholeEnvTest::TearDown();
  }

  // ---- Expressions -----------------------------------------------------------------
  // The atom of prefix followed by i (formatted, not concatenated: GCC's
  // optimiser warns about the concatenation of a literal and a string).
  node_ptr numbered(const char* prefix, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", prefix, i);
    return atom(name);
  }
  node_ptr T() { return ExprMgr_true(exprs); }
  node_ptr F() { return ExprMgr_false(exprs); }
  node_ptr AND_(node_ptr a, node_ptr b) { return op(AND, a, b); }
  node_ptr OR_(node_ptr a, node_ptr b) { return op(OR, a, b); }
  node_ptr NOT_(node_ptr a) { return op(NOT, a); }

  // The index of a variable in either form (v<i> or its atom), -1 otherwise.
  int var_index(node_ptr n) {
    for (int i = 0; i < kVars; ++i) {
      if (n == vars[i] || n == cdr(vars[i])) return i;
    }
    return -1;
  }

  // The value of a propositional expression under mask, by its own rules.
  bool eval(node_ptr e, unsigned mask) {
    const int v = var_index(e);
    if (v >= 0) return (mask >> v & 1U) != 0;
    switch (node_get_type(e)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case NOT:
        return !eval(car(e), mask);
      case AND:
        return eval(car(e), mask) && eval(cdr(e), mask);
      case OR:
        return eval(car(e), mask) || eval(cdr(e), mask);
      case IFF:
        return eval(car(e), mask) == eval(cdr(e), mask);
      case XOR:
        return eval(car(e), mask) != eval(cdr(e), mask);
      case IMPLIES:
        return !eval(car(e), mask) || eval(cdr(e), mask);
      case CASE: {
        // (c : t) else-branch, the form the expression builders make.
        return eval(car(car(e)), mask) ? eval(cdr(car(e)), mask) : eval(cdr(e), mask);
      }
      default:
        ADD_FAILURE() << "cannot evaluate " << show(e);
        return false;
    }
  }

  // The assignment mask over the first n variables, as a conjunction.
  node_ptr minterm(unsigned mask, int n = kVars) {
    node_ptr m = T();
    for (int i = 0; i < n; ++i)
      m = ExprMgr_and(exprs, m, (mask >> i & 1U) != 0 ? vars[i] : ExprMgr_not(exprs, vars[i]));
    return m;
  }

  // The letters (masks over the first n variables) a label holds, read
  // through AutomataLabel_is_model on every minterm.
  unsigned letters_of(AutomataLabel_ptr label, int n = kVars) {
    unsigned set = 0;
    for (unsigned m = 0; m < (1U << n); ++m) {
      if (AutomataLabel_is_model(label, minterm(m, n))) set |= 1U << m;
    }
    return set;
  }
  // The letters an expression holds, by evaluation.
  unsigned letters_of_expr(node_ptr e, int n = kVars) {
    unsigned set = 0;
    for (unsigned m = 0; m < (1U << n); ++m) {
      if (eval(e, m)) set |= 1U << m;
    }
    return set;
  }

  // A random expression over the first n variables.
  node_ptr random_expr(std::mt19937& rng, int n, int depth) {
    std::uniform_int_distribution<int> pick(0, 9);
    const int k = pick(rng);
    if (depth == 0 || k < 3) {
      if (k == 0 && depth > 0) return pick(rng) < 5 ? T() : F();
      std::uniform_int_distribution<int> v(0, n - 1);
      return vars[v(rng)];
    }
    node_ptr a = random_expr(rng, n, depth - 1);
    if (k == 3) return NOT_(a);
    node_ptr b = random_expr(rng, n, depth - 1);
    static const int kinds[] = {AND, AND, OR, OR, IFF, XOR};
    return op(kinds[k - 4], a, b);
  }

  std::string show(node_ptr n) {
    char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
    std::string s = text != nullptr ? text : "<null>";
    std::free(text);
    return s;
  }

  AutomataLabel_ptr label(node_ptr e) { return automata_create_label_from_expr(AUTOMATA_LABEL_BDD, enc, e); }

  // A location of a fresh automaton; the automaton owns it.
  AutomataLoc_ptr new_loc(AbstractAutomaton_ptr a, bool final = false) {
    const int id = AbstractAutomaton_new_location(manager, a, final);
    return find_loc(a, id);
  }
  AutomataLoc_ptr find_loc(AbstractAutomaton_ptr a, int id) {
    Slist_ptr locs = AbstractAutomaton_get_location_list(a);
    for (Siter i = Slist_first(locs); !Siter_is_end(i); i = Siter_next(i)) {
      auto l = static_cast<AutomataLoc_ptr>(Siter_element(i));
      if (AutomataLoc_get_id(l) == id) return l;
    }
    return nullptr;
  }
  void add(AutomataLoc_ptr from, AutomataLoc_ptr to, node_ptr e) {
    AutomataLoc_create_transition(from, to, label(e), errmgr);
  }

  SymbTable_ptr st = nullptr;
  ExprMgr_ptr exprs = nullptr;
  std::vector<node_ptr> vars;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr enc = nullptr;
  DDMgr_ptr dd = nullptr;
  AutomataManager_ptr manager = nullptr;
};

#endif
