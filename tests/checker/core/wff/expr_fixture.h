// An environment with the node package, word numbers and the expression
// manager, and a small stand-in symbol table answering the manager's
// symbol queries from maps.
#ifndef TELD_TESTS_CHECKER_CORE_WFF_EXPR_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_WFF_EXPR_FIXTURE_H

#include <map>

#include "checker/core/node/node_env_fixture.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"

// Poses as a symbol table by having its own address cast to SymbTable_ptr. The callbacks from
// queries() cast it back, so the pointer must not reach code that expects a real table. Tests
// write the maps directly.
struct FakeSymbols {
  std::map<node_ptr, int> category;  // ExprSymbolCategory
  std::map<node_ptr, int> type;      // ExprTypeClass
  std::map<node_ptr, int> width;
  hash_ptr cache = new_assoc();
  int cache_requests = 0;
  ~FakeSymbols() { free_assoc(cache); }

  SymbTable_ptr st() { return reinterpret_cast<SymbTable_ptr>(this); }
  static FakeSymbols* of(SymbTable_ptr st) { return reinterpret_cast<FakeSymbols*>(st); }
  // Uses find so that a query never adds an entry. A node without one gets the default: category
  // 0, unknown type or width -1.
  static int lookup(const std::map<node_ptr, int>& m, node_ptr n, int dflt) {
    auto it = m.find(n);
    return it == m.end() ? dflt : it->second;
  }
  static const ExprSymbolQueries* queries() {
    // Static storage keeps the returned pointer valid across fixtures. The initialisers are
    // positional and must follow the field order of ExprSymbolQueries.
    static const ExprSymbolQueries q{
        [](SymbTable_ptr st, node_ptr n) { return lookup(of(st)->category, n, 0) == EXPR_SYMBOL_CONSTANT; },
        [](SymbTable_ptr st, node_ptr n) { return lookup(of(st)->category, n, 0) == EXPR_SYMBOL_FROZEN_VAR; },
        [](SymbTable_ptr st, node_ptr n) { return lookup(of(st)->category, n, 0); },
        [](SymbTable_ptr st, node_ptr e) { return lookup(of(st)->type, e, EXPR_TYPE_UNKNOWN); },
        [](SymbTable_ptr st, node_ptr e) { return lookup(of(st)->width, e, -1); },
        [](SymbTable_ptr, node_ptr e) { return e; },
        [](SymbTable_ptr st) {
          of(st)->cache_requests++;
          return of(st)->cache;
        },
    };
    return &q;
  }
};

class ExprEnvTest : public NodeEnvTest {
 protected:
  void SetUp() override {
    NodeEnvTest::SetUp();
    set_pkg_init(env);
    WordNumber_init(env);
    ExprMgr_pkg_init(env);
    // The managers can be fetched only after the package initialisers above have run. TearDown
    // quits the packages in reverse order.
    em = EXPR_MGR(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    words = WORD_NUMBER_MGR(MarvoEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    ExprMgr_set_symbol_queries(em, FakeSymbols::queries());
  }
  void TearDown() override {
    ExprMgr_pkg_quit(env);
    WordNumber_quit(env);
    set_pkg_quit(env);
    NodeEnvTest::TearDown();
  }

  node_ptr T() { return ExprMgr_true(em); }
  node_ptr F() { return ExprMgr_false(em); }
  // Tests compare nodes by pointer, so equal value and width must yield the same node.
  node_ptr uw(uint64_t v, int width) {
    return op(NUMBER_UNSIGNED_WORD, (node_ptr)WordNumberMgr_integer_to_word_number(words, v, width));
  }
  node_ptr sw(int64_t v, int width) {
    return op(NUMBER_SIGNED_WORD, (node_ptr)WordNumberMgr_signed_integer_to_word_number(words, v, width));
  }
  std::string wff_text(node_ptr n) { return show(wff(), n); }

  ExprMgr_ptr em = nullptr;
  WordNumberMgr_ptr words = nullptr;
  // Constructed before SetUp and destroyed after TearDown, so its cache must not depend on the
  // environment being alive.
  FakeSymbols syms;
};

#endif
