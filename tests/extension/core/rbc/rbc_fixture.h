// An environment with the options, a circuit manager, random formula trees
// with their own evaluator, and brute-force evaluation of circuits, shared
// by the circuit, BE and SAT interface tests.
#ifndef TELD_TESTS_EXTENSION_CORE_RBC_RBC_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_RBC_RBC_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/rbc/rbc.h"
#include "extension/core/rbc/rbcInt.h"
#include "teld_test_capture.h"

namespace rbctest {

// A formula tree, independent of the circuit package.
struct Tree {
  enum Op { Var, True, False, Not, And, Or, Iff, Xor, Ite } op;
  int var = 0;
  // One child for Not, three for Ite (condition, then, else), two for the other operators and none
  // for leaves. Shared pointers let one subtree hang under several parents.
  std::vector<std::shared_ptr<Tree>> kids;
};
using TreeP = std::shared_ptr<Tree>;

// Bit i of the assignment is the value of variable i: 5 is binary 101, so variables 0 and 2 are
// true and 1 is false. Indices must stay below the bit width of unsigned.
inline bool eval_tree(const TreeP& t, unsigned assignment) {
  auto k = [&](int i) { return eval_tree(t->kids[i], assignment); };
  switch (t->op) {
    case Tree::Var:
      return (assignment >> t->var) & 1;
    case Tree::True:
      return true;
    case Tree::False:
      return false;
    case Tree::Not:
      return !k(0);
    case Tree::And:
      return k(0) && k(1);
    case Tree::Or:
      return k(0) || k(1);
    case Tree::Iff:
      return k(0) == k(1);
    case Tree::Xor:
      return k(0) != k(1);
    case Tree::Ite:
      return k(0) ? k(1) : k(2);
  }
  return false;
}

// Random trees over variables 0..nvars-1; shared subtrees are frequent so
// that circuits share vertices and the simplification rules fire.
inline TreeP random_tree(std::mt19937& rng, int nvars, int depth, std::vector<TreeP>& pool) {
  auto t = std::make_shared<Tree>();
  const int pick = static_cast<int>(rng() % 100);
  // A pooled tree is returned whatever depth was asked for, so depth limits only newly made levels
  // and the result may be deeper.
  if (!pool.empty() && pick < 15) return pool[rng() % pool.size()];
  // Depth 0 forces a leaf, which ends the recursion.
  if (depth == 0 || pick < 25) {
    if (pick < 2) {
      t->op = (rng() & 1) ? Tree::True : Tree::False;
    } else {
      t->op = Tree::Var;
      t->var = static_cast<int>(rng() % nvars);
    }
    return t;
  }
  // And stands twice in the table, so it is drawn two times in seven.
  static const Tree::Op ops[] = {Tree::Not, Tree::And, Tree::And, Tree::Or, Tree::Iff, Tree::Xor, Tree::Ite};
  t->op = ops[rng() % 7];
  const int n = t->op == Tree::Not ? 1 : (t->op == Tree::Ite ? 3 : 2);
  for (int i = 0; i < n; i++) t->kids.push_back(random_tree(rng, nvars, depth - 1, pool));
  // Added only after its children are complete, so no tree can pick itself as a descendant. Leaves
  // return earlier and never enter the pool.
  pool.push_back(t);
  return t;
}

// The conjunction-heavy trees that inlining looks into: conjuncts that fix
// variables, equivalences with a variable side, and other formulas.
inline TreeP random_conjunction(std::mt19937& rng, int nvars, int conjuncts) {
  // One pool serves all conjuncts, so a later conjunct can reuse subtrees of an earlier one.
  std::vector<TreeP> pool;
  TreeP all;
  for (int i = 0; i < conjuncts; i++) {
    TreeP c;
    const int kind = static_cast<int>(rng() % 4);
    auto var = [&]() {
      auto v = std::make_shared<Tree>();
      v->op = Tree::Var;
      v->var = static_cast<int>(rng() % nvars);
      return v;
    };
    if (kind == 0) {
      c = var();
      if (rng() & 1) c = std::make_shared<Tree>(Tree{Tree::Not, 0, {c}});
    } else if (kind == 1) {
      // Elements of a braced list are evaluated left to right, so the random draws come in a fixed
      // order and a seed gives the same tree again.
      c = std::make_shared<Tree>(Tree{Tree::Iff, 0, {var(), random_tree(rng, nvars, 2, pool)}});
    } else if (kind == 2) {
      c = std::make_shared<Tree>(Tree{Tree::Iff, 0, {random_tree(rng, nvars, 2, pool), var()}});
    } else {
      c = random_tree(rng, nvars, 3, pool);
    }
    // Nests to the left: three conjuncts give And(And(c1, c2), c3). With conjuncts at 0 the result
    // stays null, which build and eval_tree cannot take.
    all = all ? std::make_shared<Tree>(Tree{Tree::And, 0, {all, c}}) : c;
  }
  return all;
}

// Translates the tree bottom up, one package call per node. A shared subtree is translated at each
// occurrence, with no memo.
inline RbcEdge build(RbcManager_ptr m, const TreeP& t) {
  auto k = [&](int i) { return build(m, t->kids[i]); };
  switch (t->op) {
    case Tree::Var:
      return Rbc_GetIthVar(m, t->var);
    case Tree::True:
      return Rbc_GetOne(m);
    case Tree::False:
      return Rbc_GetZero(m);
    case Tree::Not:
      return Rbc_MakeNot(m, k(0));
    case Tree::And:
      return Rbc_MakeAnd(m, k(0), k(1), 0);
    case Tree::Or:
      return Rbc_MakeOr(m, k(0), k(1), 0);
    case Tree::Iff:
      return Rbc_MakeIff(m, k(0), k(1), 0);
    case Tree::Xor:
      return Rbc_MakeXor(m, k(0), k(1), 0);
    case Tree::Ite:
      return Rbc_MakeIte(m, k(0), k(1), k(2), 0);
  }
  return nullptr;
}

// Value of a circuit under a function from variable index to value, read
// straight from the vertices (memoised per call).
inline bool eval_rbc(RbcEdge f, const std::function<bool(int)>& value) {
  // Keyed by vertex without the sign of the edge, so a function and its negation share one entry.
  // The stored value is the unsigned one, and the sign is applied on return.
  std::map<Rbc_t, bool> memo;
  // Recurses once per level of the circuit, so very deep circuits, such as a chain of 100000
  // gates, would exhaust the stack here.
  std::function<bool(RbcEdge)> ev = [&](RbcEdge e) -> bool {
    Rbc_t v = rbc_vertex(e);
    bool r;
    auto found = memo.find(v);
    if (found != memo.end()) {
      r = found->second;
    } else {
      switch (v->kind) {
        case RBCTOP:
          r = true;
          break;
        case RBCVAR:
          r = value(rbc_var_index(v));
          break;
        case RBCAND:
          r = ev(v->left) && ev(v->right);
          break;
        case RBCIFF:
          r = ev(v->left) == ev(v->right);
          break;
        case RBCITE:
          // An if-then-else takes two vertices: the left child holds the condition and the then
          // branch, the right edge is the else branch. The left edge is followed without looking
          // at its sign.
          r = ev(v->left->left) ? ev(v->left->right) : ev(v->right);
          break;
        default:
          // Marks the test as failed but does not stop it; evaluation goes on with false.
          ADD_FAILURE() << "vertex kind " << v->kind;
          r = false;
      }
      memo[v] = r;
    }
    return rbc_sign(e) ? !r : r;
  };
  return ev(f);
}

inline bool eval_rbc(RbcEdge f, unsigned assignment) {
  return eval_rbc(f, [&](int i) { return ((assignment >> i) & 1) != 0; });
}

class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
    // Options and the error manager can be fetched only after their packages have been set up
    // above.
    opts = OptsHandler_get_instance(env);
    errmgr = ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.give());
  }

  void TearDown() override {
    // Packages are closed while the environment still exists, since each quit call takes it; the
    // environment goes last.
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);  // closes err's file
    MarvoEnv_destroy(env);
  }

  std::string error_text() { return err.text(); }

  // Runs body in a protected region; true when a fatal report ended it.
  template <typename Body>
  bool reports(Body&& body) {
    return !ErrorMgr_protect(errmgr, body);
  }

  MarvoEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  TeldCapture err;  // given to the streams, which close it
};

class RbcTest : public EnvTest {
 protected:
  void SetUp() override {
    EnvTest::SetUp();
    // Needs the environment from the base class. The 10 is no upper limit on variables: tests also
    // ask for x(12) and x(5000).
    m = Rbc_ManagerAlloc(env, 10);
  }
  void TearDown() override {
    // The circuits go first, while the environment they were allocated with is still there.
    Rbc_ManagerFree(m);
    EnvTest::TearDown();
  }
  // Repeated calls with one index give the same edge, and the first call makes the variable. C++
  // leaves the evaluation order of function arguments open, so a test that depends on the order of
  // creation calls x in separate statements beforehand.
  RbcEdge x(int i) { return Rbc_GetIthVar(m, i); }
  RbcEdge NOT(RbcEdge e) { return Rbc_MakeNot(m, e); }
  RbcEdge AND(RbcEdge a, RbcEdge b) { return Rbc_MakeAnd(m, a, b, 0); }
  RbcEdge OR(RbcEdge a, RbcEdge b) { return Rbc_MakeOr(m, a, b, 0); }
  RbcEdge IFF(RbcEdge a, RbcEdge b) { return Rbc_MakeIff(m, a, b, 0); }
  RbcEdge ITE(RbcEdge c, RbcEdge t, RbcEdge e) { return Rbc_MakeIte(m, c, t, e, 0); }
  std::string sexpr(RbcEdge f) {
    return teld_written_text([&](std::FILE* file) { Rbc_OutputSexpr(m, f, file); });
  }

  RbcManager_ptr m = nullptr;
};

}  // namespace rbctest

#endif
