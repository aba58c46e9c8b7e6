// A small stand-in for expression leaves: booleans, integers and failures
// boxed in hash-consed records, with the manager callbacks the expression
// layer installs (printing, failure test, type errors, fatal errors and the
// key of leaf-operation settings).
#ifndef TELD_TESTS_BDD_OPS_LEAF_FIXTURE_H
#define TELD_TESTS_BDD_OPS_LEAF_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bdd/bdx.h"
#include "bdd/bdxInt.h"
#include "teld_test_capture.h"

namespace leaftest {

struct Box {
  enum Kind { kBool, kNum, kFail, kText } kind;
  long num;          // number, truth value or failure kind
  int line;          // line of a failure
  std::string text;  // message of a failure, or a free text
};

// Leaves are unique per content, as hash-consed expressions are.
class Pool {
 public:
  BdxValue get(Box::Kind kind, long num, int line = 0, const std::string& text = "") {
    auto key = std::make_tuple(static_cast<int>(kind), num, line, text);
    auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    boxes_.push_back(Box{kind, num, line, text});
    BdxValue v = reinterpret_cast<BdxValue>(&boxes_.back());
    index_[key] = v;
    return v;
  }
  BdxValue num(long n) { return get(Box::kNum, n); }
  BdxValue boolean(bool b) { return get(Box::kBool, b ? 1 : 0); }
  BdxValue failure(const std::string& message, int line) { return get(Box::kFail, 0, line, message); }
  BdxValue text(const std::string& t) { return get(Box::kText, 0, 0, t); }
  static const Box& box(BdxValue v) { return *reinterpret_cast<const Box*>(v); }

 private:
  std::deque<Box> boxes_;
  std::map<std::tuple<int, long, int, std::string>, BdxValue> index_;
};

// What the leaf operations read besides their operands, and what the
// callbacks saw.
struct Env {
  Pool pool;
  bool ansiDiv = true;
  int line = 1;
  std::vector<BdxValue> typeErrors;
  std::vector<std::string> fatalErrors;
};

inline std::string show(BdxValue v) {
  if (v == BDX_UNDEFINED_VALUE) return "undef";
  const Box& b = Pool::box(v);
  switch (b.kind) {
    case Box::kBool:
      return b.num ? "TRUE" : "FALSE";
    case Box::kNum:
      return std::to_string(b.num);
    case Box::kFail:
      return "fail(" + b.text + ":" + std::to_string(b.line) + ")";
    case Box::kText:
      return b.text;
  }
  return "?";
}

inline void printLeaf(BdxManager*, std::FILE* stream, BdxValue v, void*) { std::fputs(show(v).c_str(), stream); }
inline char* sprintLeaf(BdxManager*, BdxValue v, void*) { return strdup(show(v).c_str()); }
inline void leafTypeError(BdxManager*, std::FILE*, BdxValue v, void* env) {
  static_cast<Env*>(env)->typeErrors.push_back(v);
}
inline void fatalError(BdxManager*, std::FILE*, const char* message, void* env) {
  static_cast<Env*>(env)->fatalErrors.push_back(message);
}
inline int isFailure(BdxManager*, BdxValue v, void*) { return Pool::box(v).kind == Box::kFail; }
inline BdxValue opKey(BdxManager*, void* env) {
  auto* e = static_cast<Env*>(env);
  return (static_cast<BdxValue>(e->line) << 1) | (e->ansiDiv ? 1 : 0);
}

// Leaf operations over numbers; a zero divisor gives a failure stamped
// with the current line.
inline BdxValue plusOp(BdxValue a, BdxValue b, void* env) {
  auto* e = static_cast<Env*>(env);
  if (Pool::box(a).kind == Box::kFail) return a;
  if (Pool::box(b).kind == Box::kFail) return b;
  return e->pool.num(Pool::box(a).num + Pool::box(b).num);
}
inline BdxValue divOp(BdxValue a, BdxValue b, void* env) {
  auto* e = static_cast<Env*>(env);
  if (Pool::box(a).kind == Box::kFail) return a;
  if (Pool::box(b).kind == Box::kFail) return b;
  long x = Pool::box(a).num, y = Pool::box(b).num;
  if (y == 0) return e->pool.failure("Division by zero", e->line);
  long q = x / y;
  if (!e->ansiDiv && (x % y != 0) && ((x < 0) != (y < 0))) q--;  // rounds down
  return e->pool.num(q);
}
// Refuses to combine anything with a negative number.
inline BdxValue pickyOp(BdxValue a, BdxValue b, void* env) {
  if (Pool::box(a).num < 0 || Pool::box(b).num < 0) return 0;
  return plusOp(a, b, env);
}

class LeafTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dd = Bdx_Init(0, 0, 256, 4096, 0, env.pool.num(0), env.pool.num(1), env.pool.boolean(false), env.pool.boolean(true),
                  printLeaf, sprintLeaf, leafTypeError, fatalError, &env, isFailure, opKey);
    ASSERT_NE(dd, nullptr);
    errFile = err.file();
    Bdx_SetStderr(dd, errFile);
    for (int i = 0; i < 4; i++) x.push_back(Bdx_addIthVar(dd, i));
    for (DiagramNode* v : x) Bdx_Ref(v);
    T = Bdx_ReadTrue(dd);
    F = Bdx_ReadFalse(dd);
  }
  void TearDown() override {
    for (DiagramNode* f : kept) Bdx_RecursiveDeref(dd, f);
    for (DiagramNode* v : x) Bdx_RecursiveDeref(dd, v);
    EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
    EXPECT_EQ(Bdx_DebugCheck(dd), 0);
    Bdx_Quit(dd);
  }
  // Keeps f referenced until the end of the test.
  DiagramNode* keep(DiagramNode* f) {
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      Bdx_Ref(f);
      kept.push_back(f);
    }
    return f;
  }
  DiagramNode* leaf(BdxValue v) { return keep(Bdx_addConst(dd, v)); }
  DiagramNode* num(long n) { return leaf(env.pool.num(n)); }
  // The ADD (index, t, e), which must be a valid reduced node.
  DiagramNode* node(int index, DiagramNode* t, DiagramNode* e) {
    return keep(Bdx_addIte(dd, x[static_cast<std::size_t>(index)], t, e));
  }
  std::string errText() { return err.text(); }
  // Leaf value of f under an assignment of the variable indices.
  static BdxValue at(DiagramNode* f, const std::vector<bool>& a) {
    while (!bdxIsConstant(f)) f = a[f->index] ? f->T : f->E;
    return f->value;
  }

  Env env;
  BdxManager* dd = nullptr;
  TeldCapture err;
  std::FILE* errFile = nullptr;
  std::vector<DiagramNode*> x;
  std::vector<DiagramNode*> kept;
  DiagramNode* T = nullptr;
  DiagramNode* F = nullptr;
};

}  // namespace leaftest

#endif
