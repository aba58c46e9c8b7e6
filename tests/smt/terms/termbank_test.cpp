/*
 * Tests the term bank, the visitor that walks its terms, their text, and the symbol tag names. The
 * bank shares equal terms and numbers new ones from 1, and remove_unseen drops the terms whose id
 * is not marked, after which freed ids are handed out again. A random test checks this against a
 * plain map, and a scripted callback records the order in which the visitor calls it.
 */
#include "smt/terms/symboltag.h"
#include "smt/terms/termbank.h"
#include "smt/terms/termvisitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using zolt::Symbol;
using zolt::Term_;
using zolt::TermBank;
using zolt::Type;

// Symbols x, y (Int) and functions f, g, h5 of arity 2, 1, 5.
struct Vocabulary : ::testing::Test {
  // Declaration order matters: the signature takes the universe's address and the symbols come
  // from the signature. Destruction runs in reverse, so the bank goes before the symbols its terms
  // refer to.
  zolt::TypeUniverse u;
  zolt::Signature sig{&u};
  TermBank bank;
  const Type* app = u.get_application_type();
  const Type* i = u.make_type("Int");
  const Symbol* x = sig.add_symbol("x", i);
  const Symbol* y = sig.add_symbol("y", i);
  const Symbol* f = sig.add_symbol("f", u.make_type({app, i, i, i}));
  const Symbol* g = sig.add_symbol("g", u.make_type({app, i, i}));
  const Symbol* h5 = sig.add_symbol("h5", u.make_type({app, i, i, i, i, i, i}));

  // No argument count is passed on, so the caller must give exactly as many arguments as the
  // symbol's arity.
  const Term_* mk(const Symbol* s, std::vector<const Term_*> args = {}) {
    return bank.make_term(s, args.empty() ? nullptr : args.data());
  }
};

TEST_F(Vocabulary, HashConsingAndIds) {
  const Term_* tx = mk(x);
  const Term_* ty = mk(y);
  EXPECT_EQ(tx->get_id(), 1u);
  EXPECT_EQ(mk(x), tx);
  const Term_* fxy = mk(f, {tx, ty});
  // Ids follow creation: x is 1, y is 2, and asking for x again used none, so this term is 3.
  EXPECT_EQ(fxy->get_id(), 3u);
  EXPECT_EQ(mk(f, {tx, ty}), fxy);
  const Term_* fyx = mk(f, {ty, tx});
  EXPECT_NE(fyx, fxy);
  EXPECT_EQ(fyx->get_id(), 4u);
  EXPECT_EQ(fxy->get_arity(), 2u);
  EXPECT_EQ(fxy->get_child(1), ty);

  const Term_* big = mk(h5, {tx, ty, fxy, fyx, tx});
  EXPECT_EQ(mk(h5, {tx, ty, fxy, fyx, tx}), big);
  EXPECT_EQ(big->get_child(3), fyx);
  EXPECT_EQ(bank.size(), 5u);
}

TEST_F(Vocabulary, ManyTermsSurviveGrowth) {
  // Enough terms to grow the table and the pools several times.
  std::vector<const Term_*> chain{mk(x)};
  for (int k = 0; k < 5000; ++k) {
    chain.push_back(mk(g, {chain.back()}));
  }
  for (std::size_t k = 1; k < chain.size(); ++k) {
    ASSERT_EQ(mk(g, {chain[k - 1]}), chain[k]);
    // The x at the start took id 1, so the term at index k has id k + 1. Asking for it again must
    // neither make a new term nor use up an id.
    ASSERT_EQ(chain[k]->get_id(), k + 1);
  }
  EXPECT_EQ(bank.size(), chain.size());
}

TEST_F(Vocabulary, RemoveUnseenReusesIdsAndCells) {
  const Term_* tx = mk(x);                           // 1
  const Term_* ty = mk(y);                           // 2
  const Term_* gx = mk(g, {tx});                     // 3
  const Term_* fxy = mk(f, {tx, ty});                // 4
  const Term_* big = mk(h5, {tx, ty, gx, fxy, tx});  // 5
  mk(g, {gx});                                       // 6
  mk(f, {gx, big});                                  // 7
  mk(g, {big});                                      // 8
  mk(h5, {gx, gx, gx, gx, gx});                      // 9
  mk(f, {fxy, fxy});                                 // 10

  // Indexed by id, with index 0 unused. The kept ids 1 to 7 are closed under arguments, as they
  // must be: 7 is built from 3 and 5, and 5 from 1 to 4.
  std::vector<bool> reached(8, false);  // ids 8 .. 10 lie beyond its end
  for (int id = 1; id <= 7; ++id) {
    reached[id] = true;
  }
  bank.remove_unseen(reached);
  EXPECT_EQ(bank.size(), 7u);
  EXPECT_EQ(mk(f, {gx, big})->get_id(), 7u);  // kept terms are still found
  EXPECT_EQ(mk(h5, {tx, ty, gx, fxy, tx}), big);
  const Term_* again = mk(g, {big});
  // The largest kept id is 7, so numbering goes on at 8, although 8 to 10 were in use before the
  // removal.
  EXPECT_EQ(again->get_id(), 8u);

  // An empty vector marks nothing, so every term goes and numbering restarts at 1. Earlier term
  // pointers are dangling from here on.
  bank.remove_unseen(std::vector<bool>());
  EXPECT_EQ(bank.size(), 0u);
  EXPECT_EQ(mk(y)->get_id(), 1u);
}

// Random DAGs against a reference map, through several rounds of removal:
// hash-consing, id reuse and cell recycling must agree with it.
TEST_F(Vocabulary, RandomDagsAgainstReference) {
  const Symbol* syms[] = {x, y, g, f, h5};
  // A fixed seed makes each run draw the same sequence.
  std::mt19937 rng(7);
  std::map<std::vector<const void*>, const Term_*> ref;  // (symbol, args) -> term
  std::vector<const Term_*> live;

  for (int round = 0; round < 4; ++round) {
    for (int k = 0; k < 3000; ++k) {
      const Symbol* s = syms[rng() % 5];
      // Until a constant exists there is nothing to use as an argument.
      if (s->get_arity() > 0 && live.empty()) {
        continue;
      }
      std::vector<const Term_*> args;
      for (std::size_t a = 0; a < s->get_arity(); ++a) {
        args.push_back(live[rng() % live.size()]);
      }
      // Terms are equal when symbol and arguments are the same pointers, so the addresses alone
      // form the key.
      std::vector<const void*> key{s};
      key.insert(key.end(), args.begin(), args.end());
      const Term_* t = mk(s, args);
      auto it = ref.find(key);
      if (it != ref.end()) {
        ASSERT_EQ(t, it->second);
      } else {
        for (const Term_* a : args) {
          // Arguments have smaller ids than the terms built from them. The removal step below
          // relies on this.
          ASSERT_LT(a->get_id(), t->get_id());
        }
        ref[key] = t;
        live.push_back(t);
      }
    }
    ASSERT_EQ(bank.size(), ref.size());

    // Keep a random set closed under arguments.
    std::vector<bool> reached;
    std::vector<const Term_*> order(live);
    // Going from the largest id down meets a term before its arguments. Adding a kept term's
    // arguments to the set therefore closes it in a single pass, because each argument is still to
    // come and will add its own.
    std::sort(order.begin(), order.end(), [](const Term_* a, const Term_* b) { return a->get_id() > b->get_id(); });
    std::set<const Term_*> keep;
    for (const Term_* t : order) {
      if (keep.count(t) || rng() % 3 == 0) {
        keep.insert(t);
        keep.insert(t->begin(), t->end());
      }
    }
    uint64_t max = 0;
    for (const Term_* t : keep) {
      if (reached.size() <= t->get_id()) {
        // The vector ends at the largest kept id; terms beyond its end count as unmarked.
        reached.resize(t->get_id() + 1);
      }
      reached[t->get_id()] = true;
      max = std::max(max, t->get_id());
    }
    bank.remove_unseen(reached);
    ASSERT_EQ(bank.size(), keep.size());
    // Some pointers in the map now refer to removed terms, so they are merely compared with the
    // kept ones and never followed.
    for (auto it = ref.begin(); it != ref.end();) {
      it = keep.count(it->second) ? std::next(it) : ref.erase(it);
    }
    live.assign(keep.begin(), keep.end());
    // The set is ordered by address, which can differ between runs. Sorting by id makes the random
    // picks of the next round repeatable.
    std::sort(live.begin(), live.end(), [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
    std::set<uint64_t> ids;
    for (const Term_* t : bank) {
      // Each term met is a kept one and no id repeats; together with the size check above, the
      // bank holds exactly the kept set.
      ASSERT_TRUE(keep.count(t));
      ASSERT_TRUE(ids.insert(t->get_id()).second);
    }
    if (!live.empty()) {
      // The next new term takes the id above the largest kept one.
      const Term_* fresh = mk(h5, {live[0], live[0], live[0], live.back(), live.back()});
      // The same h5 term may already be among the kept ones; then the bank returns it and there is
      // no new id to check.
      if (!keep.count(fresh)) {
        ASSERT_EQ(fresh->get_id(), max + 1);
        std::vector<const void*> key{h5, live[0], live[0], live[0], live.back(), live.back()};
        // The reference must learn of the extra term too, or the size comparison in the next round
        // would fail.
        ref[key] = fresh;
        live.push_back(fresh);
      }
    }
  }
}

// Records the calls and answers from a script (2 when the script is over).
struct Recorder {
  std::vector<std::string> calls;
  std::vector<int> answers;
  std::size_t next = 0;
  bool throw_at_post = false;

  // An answer of 2 goes on, 1 skips the arguments and 0 ends the walk. Pre- and post-visits draw
  // from the same script, so both count when placing an answer. A throwing post-visit is not
  // recorded.
  int visit(const Term_* t, bool pre) {
    if (!pre && throw_at_post) {
      throw std::runtime_error("stop");
    }
    calls.push_back(std::string(pre ? "pre " : "post ") + t->get_symbol()->get_name());
    return next < answers.size() ? answers[next++] : 2;
  }
};

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& c : v) {
    s += (s.empty() ? "" : ", ") + c;
  }
  return s;
}

TEST_F(Vocabulary, VisitorOrderWithAndWithoutCache) {
  const Term_* gx = mk(g, {mk(x)});
  const Term_* root = mk(f, {gx, gx});

  Recorder rec;
  zolt::TermVisitor<Recorder> cached(&rec, true);
  cached.visit(root, true);
  EXPECT_EQ(joined(rec.calls), "pre f, pre g, pre x, post x, post g, post f");

  Recorder tree;
  zolt::TermVisitor<Recorder> plain(&tree, false);
  plain.visit(root, true);
  EXPECT_EQ(joined(tree.calls), "pre f, pre g, pre x, post x, post g, pre g, pre x, post x, post g, post f");
  // Without the cache no marks are kept, which is also why g and x were visited twice above.
  EXPECT_FALSE(plain.seen(root));
  EXPECT_FALSE(plain.seen(gx));
}

TEST_F(Vocabulary, VisitorAnswersSkipAndStop) {
  const Term_* tx = mk(x);
  const Term_* root = mk(f, {mk(g, {tx}), mk(y)});

  Recorder skip;
  skip.answers = {2, 2, 2, 1};  // skip below g
  zolt::TermVisitor<Recorder> v1(&skip, true);
  v1.visit(root, true);
  // The last argument is walked first, so y comes before g. The fourth call is thus the pre-visit
  // of g: its answer 1 leaves out x, yet g still gets its post-visit.
  EXPECT_EQ(joined(skip.calls), "pre f, pre y, post y, pre g, post g, post f");

  Recorder stop;
  stop.answers = {2, 2, 0};  // stop at the post-visit of y
  zolt::TermVisitor<Recorder> v2(&stop, false);
  v2.visit(root, true);
  // Stopping ends the whole walk: g is never reached and the open f gets no post-visit.
  EXPECT_EQ(joined(stop.calls), "pre f, pre y, post y");

  Recorder stop_pre;
  stop_pre.answers = {2, 0};
  zolt::TermVisitor<Recorder> v3(&stop_pre, true);
  v3.visit(root, true);
  EXPECT_EQ(joined(stop_pre.calls), "pre f, pre y");
}

TEST_F(Vocabulary, VisitorCacheAcrossWalksAndBorrowedMarks) {
  const Term_* root = mk(f, {mk(g, {mk(x)}), mk(y)});
  std::vector<bool> marks;

  Recorder keep;
  zolt::TermVisitor<Recorder> v(&keep, true, &marks);
  v.visit(root, false);
  // Four distinct terms, each with a pre- and a post-visit.
  EXPECT_EQ(keep.calls.size(), 8u);
  EXPECT_TRUE(v.seen(root));
  EXPECT_FALSE(marks.empty());  // the borrowed vector holds the marks
  keep.calls.clear();
  v.visit(root, false);
  EXPECT_TRUE(keep.calls.empty());
  // The clearing happens after the walk, so this one still finds the old marks and makes no calls.
  v.visit(root, true);  // clears afterwards: everything is visited again next
  EXPECT_TRUE(keep.calls.empty());
  v.visit(root, true);
  EXPECT_EQ(keep.calls.size(), 8u);
  EXPECT_FALSE(v.seen(root));
  for (bool bit : marks) {
    EXPECT_FALSE(bit);
  }

  // A callback's exception passes through; the marks are cleared.
  Recorder thrower;
  thrower.throw_at_post = true;
  // Borrows the same vector, which must be clear at this point: with root still marked, nothing
  // would be visited and nothing thrown.
  zolt::TermVisitor<Recorder> t(&thrower, true, &marks);
  EXPECT_THROW(t.visit(root, true), std::runtime_error);
  for (bool bit : marks) {
    EXPECT_FALSE(bit);
  }
}

TEST_F(Vocabulary, FullAndShallowText) {
  const Term_* tx = mk(x);
  EXPECT_EQ(tx->to_str(), "x");
  EXPECT_EQ(tx->to_shallow_str(), "x");
  const Term_* gx = mk(g, {tx});
  const Term_* t = mk(f, {gx, mk(y)});
  EXPECT_EQ(t->to_str(), "(f (g x) y)");
  EXPECT_EQ(t->to_shallow_str(), "(f _ _)");
  // A shared subterm is written out at each place, without a let.
  EXPECT_EQ(mk(f, {gx, gx})->to_str(), "(f (g x) (g x))");
  EXPECT_EQ(mk(h5, {tx, tx, tx, tx, gx})->to_shallow_str(), "(h5 _ _ _ _ _)");

  // Deep terms are written without recursion.
  const Term_* deep = tx;
  for (int k = 0; k < 100000; ++k) {
    deep = mk(g, {deep});
  }
  std::string text = deep->to_str();
  EXPECT_EQ(text.size(), 100000u * 4 + 1);
  EXPECT_EQ(text.substr(0, 8), "(g (g (g");
}

TEST(SymbolTag, Texts) {
  using namespace zolt::SymbolTag;
  // Ties names to fixed numbers, so inserting a tag in the middle would show up here. The values
  // 82 and -1 lie just outside the named range and give an empty text.
  struct Case {
    int value;
    const char* text;
  } cases[] = {
      {0, "SymbolTag::UNKNOWN"},
      {1, "SymbolTag::TRUE"},
      {12, "SymbolTag::EQ"},
      {29, "SymbolTag::BV_MUL"},
      {37, "SymbolTag::BV_ROL"},
      {38, "SymbolTag::BV_ROR"},
      {50, "SymbolTag::FP_MUL"},
      {70, "SymbolTag::FP_FROM_IEEEBV"},
      {73, "SymbolTag::INT_TO_BV"},
      {78, "SymbolTag::POW"},
      {81, "SymbolTag::EXISTS"},
      {82, ""},
      {-1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_str(static_cast<tag>(c.value)), c.text) << c.value;
  }
  EXPECT_EQ(ASIN, 79);
  EXPECT_EQ(FORALL, 80);
}

}  // namespace
