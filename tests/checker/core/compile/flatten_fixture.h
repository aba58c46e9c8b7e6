// An environment with the symbol-table package and the flattener, whose
// symbol table (the environment's own) has a layer "model" for the symbols
// a test declares, and helpers to flatten and compare results in normal
// form (flattening builds fresh operator nodes).
#ifndef TELD_TESTS_CHECKER_CORE_COMPILE_FLATTEN_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_COMPILE_FLATTEN_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/wff/expr_fixture.h"

class FlattenTest : public ExprEnvTest {
 protected:
  void SetUp() override {
    ExprEnvTest::SetUp();
    static const ExprSymbolQueries none{};
    ExprMgr_set_symbol_queries(em, &none);
    SymbTablePkg_init(env);
    FlatteningPkg_init(env);
    st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  }
  void TearDown() override {
    FlatteningPkg_quit(env);
    SymbTablePkg_quit(env);
    ExprEnvTest::TearDown();
  }

  node_ptr top(const char* n) { return op(DOT, Nil, atom(n)); }
  node_ptr in(node_ptr ctx, const char* n) { return op(DOT, ctx, atom(n)); }
  node_ptr elem(node_ptr array, int i) { return op(ARRAY, array, num(i)); }
  SymbType_ptr boolean() { return SymbType_create(env, TAG_BOOLEAN, Nil); }
  SymbType_ptr integer() { return SymbType_create(env, TAG_INTEGER, Nil); }
  SymbType_ptr uword(int width) { return SymbType_create(env, TAG_UNSIGNED_WORD, num(width)); }
  SymbType_ptr sword(int width) { return SymbType_create(env, TAG_SIGNED_WORD, num(width)); }

  node_ptr state(const char* n, SymbType_ptr type) {
    SymbLayer_declare_state_var(layer, top(n), type);
    return top(n);
  }
  // An array lower..upper of booleans with its elements declared, as the
  // declaration of a model does.
  node_ptr bool_array(node_ptr name, int lower, int upper) {
    SymbLayer_declare_variable_array(layer, name, SymbType_create_array(boolean(), lower, upper));
    for (int i = lower; i <= upper; ++i) SymbLayer_declare_state_var(layer, elem(name, i), boolean());
    return name;
  }
  node_ptr define(node_ptr name, node_ptr ctx, node_ptr body) {
    SymbLayer_declare_define(layer, name, ctx, body);
    return name;
  }

  // A random circuit: `width` latches (state variables) and inputs, then
  // `gates` DEFINEs over names of the top level (variables and earlier
  // DEFINEs) and their negations, mostly conjunctions and the like, some
  // a literal or TRUE; the names carry `tag`.
  struct Circuit {
    std::vector<node_ptr> latches, inputs, names;
  };
  template <typename Rng>
  node_ptr circuit_literal(const Circuit& c, Rng& rng) {
    node_ptr n = c.names[rng() % c.names.size()];
    return rng() % 2 == 0 ? op(NOT, n) : n;
  }
  template <typename Rng>
  Circuit random_circuit(Rng& rng, const std::string& tag, int width, int gates) {
    Circuit c;
    for (int i = 0; i < width; ++i) {
      c.latches.push_back(state((tag + "l" + std::to_string(i)).c_str(), boolean()));
      const std::string input = tag + "i" + std::to_string(i);
      SymbLayer_declare_input_var(layer, top(input.c_str()), boolean());
      c.inputs.push_back(top(input.c_str()));
      c.names.push_back(c.latches.back());
      c.names.push_back(c.inputs.back());
    }
    const int kinds[] = {AND, OR, IFF, XOR, EQDEF};
    for (int i = 0; i < gates; ++i) {
      node_ptr body = rng() % 10 == 0   ? circuit_literal(c, rng)
                      : rng() % 20 == 0 ? ExprMgr_true(em)
                                        : op(kinds[rng() % 5], circuit_literal(c, rng), circuit_literal(c, rng));
      c.names.push_back(define(top((tag + "g" + std::to_string(i)).c_str()), Nil, body));
    }
    return c;
  }

  // The environment's dependency master with the core and PSL walkers, as
  // the compiler package installs it, for the lifetime of the record.
  struct DependencyMaster {
    MarvoEnv_ptr env;
    explicit DependencyMaster(MarvoEnv_ptr e) : env(e) {
      MarvoEnv_set_value(env, ENV_DEPENDENCY, FormulaDependency_create_with_walkers(env));
    }
    ~DependencyMaster() { FormulaDependency_destroy(FORMULA_DEPENDENCY(MarvoEnv_remove_value(env, ENV_DEPENDENCY))); }
    FormulaDependency_ptr get() const { return FORMULA_DEPENDENCY(MarvoEnv_get_value(env, ENV_DEPENDENCY)); }
  };

  node_ptr normal(node_ptr n) { return MasterNormalizer_normalize_node(normalizer(), n); }
  // Mode 0 and mode 1, in normal form.
  node_ptr flat(node_ptr e, node_ptr ctx = Nil) { return normal(Compile_FlattenSexp(st, e, ctx)); }
  node_ptr expand(node_ptr e, node_ptr ctx = Nil) { return normal(Compile_FlattenSexpExpandDefine(st, e, ctx)); }
  // The error text of a flattening that must fail ("" when it did not).
  template <typename Body>
  std::string failure_of(Body&& body) {
    const size_t before = error_text().size();
    if (!reports(body)) return "";
    return error_text().substr(before);
  }

  node_ptr ite(node_ptr c, node_ptr t, node_ptr e) { return ExprMgr_ite(em, c, t, e, st); }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
};

#endif
