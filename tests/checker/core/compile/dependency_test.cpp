// Formula dependencies: filters and times, DEFINEs and their cache,
// circular definitions (also after an abandoned query), variable arrays,
// and a differential check against the variables of the fully expanded
// expression.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "flatten_fixture.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/NFunction.h"

namespace {

class DependencyTest : public FlattenTest {
 protected:
  // The members of a dependency set in order (the set is released).
  std::vector<node_ptr> members(Set_t s) {
    std::vector<node_ptr> out;
    Set_Iterator_t it;
    SET_FOREACH(s, it) out.push_back(static_cast<node_ptr>(Set_GetMember(s, it)));
    Set_ReleaseSet(s);
    return out;
  }
  std::vector<node_ptr> deps(node_ptr e, unsigned filter, bool preserve = false, node_ptr ctx = Nil) {
    return members(Formula_GetDependenciesByType(st, e, ctx, filter, preserve));
  }
  using V = std::vector<node_ptr>;
};

TEST_F(DependencyTest, FiltersSelectKindsAndNextMovesCurrentToNext) {
  node_ptr x = state("x", boolean());
  node_ptr i = top("i");
  SymbLayer_declare_input_var(layer, i, boolean());
  node_ptr f = top("f");
  SymbLayer_declare_frozen_var(layer, f, boolean());
  node_ptr nx = op(NEXT, atom("x"));
  node_ptr ni = op(NEXT, atom("i"));

  EXPECT_EQ(deps(atom("x"), 2), V{});
  EXPECT_EQ(deps(nx, 2), V{x});
  EXPECT_EQ(deps(nx, 1), V{});
  EXPECT_EQ(deps(ni, 4), V{i});
  EXPECT_EQ(deps(op(AND, atom("f"), atom("x")), 8), V{f});
  EXPECT_EQ(deps(op(AND, atom("f"), op(OR, atom("i"), atom("x"))), 15), (V{f, i, x}));
  EXPECT_EQ(deps(atom("x"), 0), V{});

  // Kept times: next(x) for a state variable, i as it is for an input,
  // x at 3 under ATTIME.
  EXPECT_EQ(deps(nx, 15, true), V{op(NEXT, x)});
  EXPECT_EQ(deps(ni, 15, true), V{i});
  EXPECT_EQ(deps(op(ATTIME, atom("x"), num(3)), 15, true), V{op(ATTIME, x, num(3))});
}

TEST_F(DependencyTest, DefinesExpandAndNameThemselvesWithTheDefineBit) {
  node_ptr a = state("a", integer());
  node_ptr b = state("b", integer());
  node_ptr d = define(top("d"), Nil, op(PLUS, atom("a"), atom("b")));
  EXPECT_EQ(deps(atom("d"), 15), (V{a, b}));
  EXPECT_EQ(deps(atom("d"), 31), (V{a, b, d}));
  // The index of a WAREAD comes before its array; every other operator
  // lists its left operand first.
  EXPECT_EQ(deps(op(WAREAD, atom("a"), atom("b")), 15), (V{b, a}));
  EXPECT_EQ(deps(op(MINUS, atom("b"), atom("a")), 15), (V{b, a}));
  // A DEFINE in a context, through a CONTEXT node.
  node_ptr m = top("m");
  node_ptr mx = in(m, "x");
  SymbLayer_declare_state_var(layer, mx, boolean());
  define(in(m, "e"), m, op(NOT, atom("x")));
  EXPECT_EQ(deps(op(CONTEXT, m, atom("e")), 31), (V{mx, in(m, "e")}));
}

TEST_F(DependencyTest, RepeatedQueriesShareTheCachedSetUntilASymbolIsRemoved) {
  state("a", integer());
  state("b", integer());
  define(top("d"), Nil, op(PLUS, atom("a"), atom("b")));
  Set_t first = Formula_GetDependencies(st, atom("d"), Nil);
  Set_t second = Formula_GetDependencies(st, atom("d"), Nil);
  EXPECT_EQ(first, second);
  Set_ReleaseSet(second);
  SymbLayer_remove_var(layer, top("b"));
  SymbLayer_declare_state_var(layer, top("b"), integer());
  Set_t third = Formula_GetDependencies(st, atom("d"), Nil);
  EXPECT_NE(third, first);
  EXPECT_EQ(members(third), (V{top("a"), top("b")}));
  Set_ReleaseSet(first);
}

TEST_F(DependencyTest, CircularDefinesAreReportedWithTheChain) {
  state("a", boolean());
  define(top("p"), Nil, op(AND, atom("a"), atom("q")));
  define(top("q"), Nil, op(NOT, atom("p")));
  const std::string text = failure_of([&] { Set_ReleaseSet(Formula_GetDependencies(st, atom("p"), Nil)); });
  EXPECT_NE(text.find("recursively defined: p"), std::string::npos) << text;
  EXPECT_NE(text.find("in definition of q"), std::string::npos) << text;
  EXPECT_NE(text.find("in definition of p"), std::string::npos) << text;
  // The self-reference of one DEFINE as well.
  define(top("s"), Nil, op(PLUS, atom("s"), num(1)));
  EXPECT_NE(
      failure_of([&] { Set_ReleaseSet(Formula_GetDependencies(st, atom("s"), Nil)); }).find("recursively defined: s"),
      std::string::npos);
}

// A report part way through the expansion of a DEFINE used to leave the
// DEFINE marked as being expanded: the next query, after the cause was
// mended, reported it as recursively defined.
TEST_F(DependencyTest, AnAbandonedExpansionLeavesNoMarkBehind) {
  node_ptr a = state("a", boolean());
  define(top("d"), Nil, op(AND, atom("a"), atom("e")));
  define(top("e"), Nil, op(NOT, top("u")));  // u is not declared yet
  const std::string text = failure_of([&] { Set_ReleaseSet(Formula_GetDependencies(st, atom("d"), Nil)); });
  EXPECT_NE(text.find("Undefined symbol \"u\""), std::string::npos) << text;
  node_ptr u = state("u", boolean());  // additions keep the cache
  std::vector<node_ptr> got;
  const std::string again = failure_of([&] { got = deps(atom("d"), 15); });
  EXPECT_EQ(again, "");
  EXPECT_EQ(got, (V{a, u}));
  EXPECT_TRUE(ErrorMgr_io_atom_is_empty(errmgr));
}

// The same through a chain of nested DEFINEs: every level drops its own
// mark as the report unwinds (the abandoned walk of a long chain used to
// sweep the whole cache at every level).
TEST_F(DependencyTest, AnAbandonedChainOfDefinesLeavesNoMarkBehind) {
  node_ptr a = state("a", boolean());
  constexpr int kDepth = 3000;
  auto level = [&](int i) { return top(("c" + std::to_string(i)).c_str()); };
  for (int i = 0; i < kDepth; ++i) {
    define(level(i), Nil, op(AND, atom("a"), i + 1 < kDepth ? level(i + 1) : top("w")));  // w is not declared yet
  }
  const std::string text = failure_of([&] { Set_ReleaseSet(Formula_GetDependencies(st, level(0), Nil)); });
  EXPECT_NE(text.find("Undefined symbol \"w\""), std::string::npos);
  node_ptr w = state("w", boolean());
  std::vector<node_ptr> got;
  EXPECT_EQ(failure_of([&] { got = deps(level(0), 15); }), "");
  EXPECT_EQ(got, (V{a, w}));
  EXPECT_TRUE(ErrorMgr_io_atom_is_empty(errmgr));
}

// A report from one operand used to leak the sets the walk had already
// built for the others (the sanitizer build reports the leak at exit):
// binary operators, case branches and lists, a DEFINE's body.
TEST_F(DependencyTest, AReportPartWayThroughAnExpressionLeaksNoSet) {
  state("a", boolean());
  state("b", boolean());
  define(top("d"), Nil, op(EQUAL, op(NFUNCTION, top("f"), atom("b")), atom("a")));
  const node_ptr failing[] = {
      op(AND, top("u"), atom("a")),
      op(AND, atom("a"), top("u")),
      op(CASE, op(COLON, atom("a"), atom("b")), op(CASE, op(COLON, atom("b"), top("u")), Nil)),
      op(AND, atom("b"), atom("d")),
      op(OR, atom("a"), op(NOT, op(IMPLIES, atom("b"), op(EQUAL, top("u"), atom("a"))))),
  };
  for (node_ptr e : failing) {
    const std::string text = failure_of([&] { Set_ReleaseSet(Formula_GetDependencies(st, e, Nil)); });
    EXPECT_NE(text.find("Undefined symbol"), std::string::npos) << text;
  }
}

TEST_F(DependencyTest, VariableArraysGiveTheirElementsAndOtherKindsNothing) {
  node_ptr a = bool_array(top("a"), 0, 2);
  EXPECT_EQ(deps(atom("a"), 15), (V{elem(a, 0), elem(a, 1), elem(a, 2)}));
  SymbLayer_declare_variable_array(layer, top("z"), SymbType_create_array(boolean(), 2, 1));
  EXPECT_EQ(deps(atom("z"), 15), V{});
  // An element read at a variable index depends on the index and the array.
  node_ptr k = state("k", integer());
  EXPECT_EQ(deps(op(ARRAY, atom("a"), atom("k")), 15), (V{elem(a, 0), elem(a, 1), elem(a, 2), k}));
  // A kind no walker knows (a contract-language node) depends on nothing,
  // silently.
  const size_t before = error_text().size();
  EXPECT_EQ(deps(op(7550, atom("k"), Nil), 15), V{});
  EXPECT_EQ(error_text().size(), before);
  // Constants only with their bit; functions with theirs.
  SymbLayer_declare_constant(layer, top("c"));
  EXPECT_EQ(deps(op(EQUAL, atom("k"), atom("c")), 64), V{top("c")});
}

TEST_F(DependencyTest, PslOperatorsReadTheirOperandsInOrder) {
  node_ptr x = state("x", boolean());
  node_ptr y = state("y", boolean());
  node_ptr z = state("z", boolean());
  // always (if x then y else z), and {x} |-> {y} under never.
  node_ptr ite = op(1060, op(COLON, atom("x"), atom("y")), atom("z"));
  EXPECT_EQ(deps(op(1014, ite), 15), (V{x, y, z}));
  node_ptr suffix = op(1011, op(COLON, op(1001, atom("z")), op(1001, atom("x"))));
  EXPECT_EQ(deps(op(1015, suffix), 15), (V{z, x}));
  // A range reads nothing; forall has no rule.
  EXPECT_EQ(deps(op(1059, atom("x"), atom("y")), 15), V{});
  const std::string text = failure_of([&] { Set_ReleaseSet(Formula_GetDependencies(st, op(1009, atom("x")), Nil)); });
  EXPECT_NE(text.find("dependency_psl_get_dependencies: Reached undefined connective (1009)"), std::string::npos)
      << text;
}

// A function application reads the function and its arguments (with the
// function bit), where a missing rule would end the process.
TEST_F(DependencyTest, FunctionApplicationsReadTheFunctionAndTheArguments) {
  node_ptr x = state("x", boolean());
  SymbType_ptr arg = boolean();
  SymbType_ptr ret = boolean();
  SymbLayer_declare_function(layer, top("f"), Nil,
                             SymbType_create_nfunction(env, NFunction_create_uninterpreted(1, &arg, ret)));
  SymbType_destroy(arg);
  SymbType_destroy(ret);
  node_ptr call = op(NFUNCTION, atom("f"), op(CONS, atom("x"), Nil));
  EXPECT_EQ(deps(call, 47), (V{top("f"), x}));
  EXPECT_EQ(deps(call, 15), V{x});
}

// Collects the variables of a fully expanded expression, in order.
void collect_expanded_vars(SymbTable_ptr table, node_ptr e, std::vector<node_ptr>* out) {
  if (e == Nil) return;
  const int kind = node_get_type(e);
  if (kind == ATOM || kind == DOT || kind == ARRAY) {
    if (SymbTable_is_symbol_var(table, e)) {
      if (std::find(out->begin(), out->end(), e) == out->end()) out->push_back(e);
      return;
    }
  }
  if (kind == NUMBER || kind == ATOM || kind == TRUE || kind == FALSE) return;
  collect_expanded_vars(table, car(e), out);
  collect_expanded_vars(table, cdr(e), out);
}

TEST_F(DependencyTest, RandomExpressionsDependOnTheVariablesOfTheirExpansion) {
  std::mt19937 rng(31);
  std::vector<node_ptr> leaves;
  for (const char* n : {"x0", "x1", "x2", "x3"}) {
    state(n, integer());
    leaves.push_back(atom(n));
  }
  const int kinds[] = {PLUS, MINUS, TIMES, EQUAL, LT};
  // NEXT is never nested: the DEFINEs have none, and nothing under a NEXT
  // has one.
  auto random_expr = [&](auto&& self, int depth, bool next_ok) -> node_ptr {
    if (depth == 0 || rng() % 4 == 0) return leaves[rng() % leaves.size()];
    switch (rng() % 3) {
      case 0:
        if (next_ok) return op(NEXT, self(self, depth - 1, false));
        return self(self, depth - 1, false);
      case 1:
        return op(CASE, op(COLON, self(self, depth - 1, next_ok), self(self, depth - 1, next_ok)),
                  self(self, depth - 1, next_ok));
      default:
        return op(kinds[rng() % 5], self(self, depth - 1, next_ok), self(self, depth - 1, next_ok));
    }
  };
  // DEFINEs built on the variables and on earlier DEFINEs.
  for (int i = 0; i < 5; ++i) {
    const std::string name = "d" + std::to_string(i);
    define(top(name.c_str()), Nil, random_expr(random_expr, 3, false));
    leaves.push_back(atom(name.c_str()));
  }
  for (int round = 0; round < 200; ++round) {
    node_ptr e = random_expr(random_expr, 4, true);
    std::vector<node_ptr> expected;
    collect_expanded_vars(st, Compile_FlattenSexpExpandDefine(st, e, Nil), &expected);
    std::vector<node_ptr> got = deps(e, 15);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, expected) << wff_text(e);
  }
}

// What a query gives, members and order, does not depend on what the
// cache holds: each query asked right after the cache was emptied gives
// what it gives once all the others were asked, in the reverse order.
// DEFINEs share bodies, are named by their own names and through atoms,
// and the bodies are asked for themselves.
TEST_F(DependencyTest, ResultsAndTheirOrderDoNotDependOnTheCache) {
  std::mt19937 rng(5);
  std::vector<node_ptr> leaves;
  for (const char* n : {"x0", "x1", "x2", "x3", "x4"}) {
    state(n, boolean());
    leaves.push_back(rng() % 2 == 0 ? atom(n) : top(n));
  }
  state("spare", boolean());
  const int kinds[] = {AND, OR, IFF, XOR};
  auto random_expr = [&](auto&& self, int depth) -> node_ptr {
    if (depth == 0 || rng() % 4 == 0) return leaves[rng() % leaves.size()];
    switch (rng() % 4) {
      case 0:
        return op(NOT, self(self, depth - 1));
      case 1:
        return op(NEXT, leaves[rng() % 5]);
      default:
        return op(kinds[rng() % 4], self(self, depth - 1), self(self, depth - 1));
    }
  };
  std::vector<node_ptr> queries;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "d" + std::to_string(i);
    // Every third DEFINE shares the body of an earlier one.
    node_ptr body = i % 3 == 2 ? SymbTable_get_define_body(st, top(("d" + std::to_string(i - 1)).c_str()))
                               : random_expr(random_expr, 3);
    define(top(name.c_str()), Nil, body);
    queries.push_back(body);
    leaves.push_back(rng() % 2 == 0 ? atom(name.c_str()) : top(name.c_str()));
  }
  for (int i = 0; i < 60; ++i) queries.push_back(random_expr(random_expr, 4));
  for (const unsigned filter : {15u, 31u, 3u}) {
    std::vector<V> cold;
    for (node_ptr q : queries) {
      // A removal empties the cache.
      SymbLayer_remove_var(layer, top("spare"));
      SymbLayer_declare_state_var(layer, top("spare"), boolean());
      cold.push_back(deps(q, filter));
    }
    for (size_t i = queries.size(); i-- > 0;) {
      EXPECT_EQ(deps(queries[i], filter), cold[i]) << "filter " << filter << ": " << wff_text(queries[i]);
    }
    // A DEFINE depends on what its body depends on, in the same order, and
    // with the DEFINE bit on itself last (unless its body names it already).
    for (int i = 0; i < 12; ++i) {
      node_ptr d = top(("d" + std::to_string(i)).c_str());
      V expected = cold[i];
      if ((filter & 16) != 0 && std::find(expected.begin(), expected.end(), d) == expected.end()) {
        expected.push_back(d);
      }
      EXPECT_EQ(deps(d, filter), expected) << "filter " << filter << ": d" << i;
    }
    // A unary operator depends on what its operand does, times kept too.
    for (size_t i = 0; i < queries.size(); i += 5) {
      node_ptr q = queries[i];
      EXPECT_EQ(deps(op(NOT, op(NOT, q)), filter), cold[i]) << wff_text(q);
      EXPECT_EQ(deps(op(NOT, q), filter, true), deps(q, filter, true)) << wff_text(q);
    }
  }
}

// The walk of a circuit's expressions into bits gives, for each in turn,
// the members of the master's set with the numbers a member batch gives
// them when it reads the same sets in the same order, whether the cache
// was empty or held the sets already.
TEST_F(DependencyTest, TheBitsOfACircuitAreTheNumbersOfTheMastersSets) {
  DependencyMaster master(env);
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    const std::string tag = "s" + std::to_string(seed) + "_";
    Circuit c = random_circuit(rng, "s" + std::to_string(seed) + "_", 6, 40);
    std::vector<node_ptr> exprs;
    auto literal = [&] { return circuit_literal(c, rng); };
    for (node_ptr l : c.latches) {
      exprs.push_back(op(EQDEF, op(SMALLINIT, l), F()));
      exprs.push_back(op(EQDEF, op(NEXT, l), literal()));
    }
    for (int i = 0; i < 6; ++i) exprs.push_back(rng() % 2 == 0 ? literal() : op(AND, literal(), F()));
    std::shuffle(exprs.begin(), exprs.end(), rng);
    for (int pass = 0; pass < 2; ++pass) {
      DependencyBits_ptr walk = DependencyBits_create(st);
      ASSERT_NE(walk, nullptr);
      SetMemberBatch_ptr batch = SetMemberBatch_create();
      for (node_ptr e : exprs) {
        std::vector<std::uint64_t> bits;
        ASSERT_TRUE(DependencyBits_add(walk, e, &bits)) << wff_text(e);
        Set_t deps = Formula_GetDependencies(st, e, Nil);
        std::vector<std::uint64_t> batch_bits;
        if (SetMemberBatch_bits(batch, deps, &batch_bits)) {
          EXPECT_EQ(bits, batch_bits) << wff_text(e);
        }
        std::vector<std::pair<node_ptr, std::size_t>> numbered;
        struct Collect {
          static void add(Set_Element_t m, std::size_t n, void* arg) {
            static_cast<std::vector<std::pair<node_ptr, std::size_t>>*>(arg)->emplace_back(static_cast<node_ptr>(m), n);
          }
        };
        SetMemberBatch_foreach(batch, deps, Collect::add, &numbered);
        std::size_t count = 0;
        for (std::uint64_t w : bits) count += static_cast<std::size_t>(__builtin_popcountll(w));
        EXPECT_EQ(count, numbered.size()) << wff_text(e);
        for (const auto& [member, number] : numbered) {
          ASSERT_LT(number / 64, bits.size()) << wff_text(e);
          EXPECT_TRUE((bits[number / 64] >> (number % 64) & 1) != 0) << wff_text(e);
          EXPECT_EQ(DependencyBits_member(walk, number), member) << wff_text(e);
        }
        Set_ReleaseSet(deps);
      }
      EXPECT_LE(DependencyBits_count(walk), 12u);
      EXPECT_GE(DependencyBits_sets_bound(walk), exprs.size());
      SetMemberBatch_destroy(batch);
      DependencyBits_destroy(walk);
    }
  }
}

// What the walk into bits does not follow makes it give up for good, with
// no report: the caller asks the master, which reports what there is to.
TEST_F(DependencyTest, TheWalkIntoBitsGivesUpOnWhatItDoesNotFollow) {
  DependencyMaster master(env);
  node_ptr x = state("x", boolean());
  node_ptr y = state("y", boolean());
  define(top("loop_a"), Nil, op(AND, x, top("loop_b")));
  define(top("loop_b"), Nil, op(NOT, top("loop_a")));
  define(top("with_context"), top("m"), x);
  define(top("n"), Nil, op(EQUAL, x, num(1)));
  struct Case {
    const char* what;
    node_ptr expr;
  };
  const Case cases[] = {
      {"a name as an atom", op(AND, x, atom("y"))},
      {"a circular definition", op(IFF, y, top("loop_a"))},
      {"a definition with a context", op(OR, top("with_context"), y)},
      {"a number", top("n")},
      {"an undefined name", op(AND, x, top("nowhere"))},
      {"next of a definition", op(EQDEF, op(NEXT, top("n")), x)},
      {"a case", op(CASE, op(COLON, x, y), F())},
  };
  for (const Case& k : cases) {
    DependencyBits_ptr walk = DependencyBits_create(st);
    std::vector<std::uint64_t> bits;
    EXPECT_TRUE(DependencyBits_add(walk, op(IFF, x, y), &bits)) << k.what;
    EXPECT_FALSE(DependencyBits_add(walk, k.expr, &bits)) << k.what;
    EXPECT_FALSE(DependencyBits_add(walk, op(IFF, x, y), &bits)) << k.what;
    DependencyBits_destroy(walk);
  }
  // A set the master keeps as a list (its members were asked for) is read
  // by a batch in its own order: the walk leaves it to the master.
  node_ptr both = op(AND, y, op(NEXT, x));
  EXPECT_EQ(deps(both, 15), V({y, x}));
  DependencyBits_ptr walk = DependencyBits_create(st);
  std::vector<std::uint64_t> bits;
  EXPECT_FALSE(DependencyBits_add(walk, both, &bits));
  DependencyBits_destroy(walk);
}

}  // namespace
