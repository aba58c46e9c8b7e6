// The AIG word clausifier: roots, proxies and theory equalities turned into
// clauses through labels, bits of terms, the dispatch and its refusals,
// the cache and the label scopes of backtrack points, and miters of the
// three bit-blast modes over random terms in one engine.

#include "smt/theory/bv/bitblast_test_util.h"

#include <map>
#include <set>
#include <sstream>

namespace zolt::bvtest {
namespace {

using Aig = bv::AigWordClausifier::Aig;

class AigClausifierTest : public BitBlastFixture {
 protected:
  AigClausifierTest() { reset_engine(1); }

  // A clausifier of the given mode over the recording sink.
  std::unique_ptr<bv::AigWordClausifier> make(int mode) {
    cfg.theory.bv.bit_blast_mode = mode;
    return std::make_unique<bv::AigWordClausifier>(&m, &cfg.theory.bv);
  }
  Aig t() const { return aig->get_aig_manager().aig_true(); }
  Aig f() const { return aig->get_aig_manager().aig_false(); }

  RecordingSink rec;
};

TEST_F(AigClausifierTest, ConstantGraphsGiveConstantsAndWriteNothing) {
  for (int mode : {1, 2}) {
    auto c = make(mode);
    rec.proxy = L(100);
    const Term_* x = var("x", 4);
    const Term_* y = var("y", 4);
    // x = ~x is false bit by bit, and the two xors are one graph.
    EXPECT_EQ(c->bit_blast(m.make_equal(x, m.make_bv_not(x)), &rec), l_false);
    EXPECT_EQ(c->bit_blast(m.make_equal(m.make_bv_xor(x, y), m.make_bv_xor(y, x)), &rec), l_true);
    EXPECT_TRUE(rec.clauses.empty());
    EXPECT_EQ(rec.next_lit, 2);
    // The equality of two identical words is the constant true.
    const bv::AigWordClausifier::AigList* l = c->bit_blast_term(m.make_bv_comp(x, x));
    EXPECT_EQ(*l, bv::AigWordClausifier::AigList{c->get_aig_manager().aig_true()});
    rec.proxy = l_undef;
  }
}

TEST_F(AigClausifierTest, ProxyLabelsANewRootAndIsTiedToAnOldOne) {
  const Term_* a = var("a", 0);
  const Term_* b = var("b", 0);
  const Term_* both = m.make_and(a, b);
  rec.proxy = L(100);
  EXPECT_EQ(aig->bit_blast(both, &rec), L(100));
  const Aig root = aig->bit_blast(both);
  EXPECT_EQ(aig->label_of(root), L(100));
  const std::size_t written = rec.clauses.size();

  // The same node under a second proxy: tied to the label by two binary
  // clauses, nothing else written.
  rec.proxy = L(200);
  EXPECT_EQ(aig->bit_blast(both, &rec), L(200));
  ASSERT_EQ(rec.clauses.size(), written + 2);
  EXPECT_EQ(rec.clauses[written], (Word{L(-100), L(200)}));
  EXPECT_EQ(rec.clauses[written + 1], (Word{L(-200), L(100)}));

  // A complemented root: the proxy labels its node negated.
  rec.proxy = L(300);
  const Term_* either = m.make_or(var("c", 0), var("d", 0));
  EXPECT_EQ(aig->bit_blast(either, &rec), L(300));
  const Aig r = aig->bit_blast(either);
  ASSERT_TRUE(AigManager::is_negated(r));
  EXPECT_EQ(aig->label_of(AigManager::positive(r)), L(-300));
}

TEST_F(AigClausifierTest, TheoryEqualities) {
  const Term_* x = var("x", 4);
  const Term_* y = var("y", 4);
  EXPECT_TRUE(aig->bit_blast_theory_eq(L(50), x, x, &rec));
  EXPECT_EQ(rec.clauses, std::vector<Word>{Word{L(50)}});
  EXPECT_FALSE(aig->bit_blast_theory_eq(L(51), x, m.make_bv_not(x), &rec));
  EXPECT_EQ(rec.clauses.size(), 1u);
  EXPECT_EQ(rec.next_lit, 2);

  // x = y: the literal becomes the label of the equality's node.
  EXPECT_TRUE(aig->bit_blast_theory_eq(L(52), x, y, &rec));
  EXPECT_GT(rec.clauses.size(), 1u);
  // Words of different widths are refused.
  EXPECT_THROW(aig->bit_blast_theory_eq(L(53), x, var("z", 3), &rec), bv::WordClausifierInterface::error);
}

TEST_F(AigClausifierTest, TheoryEqualityFollowsTheEngine) {
  for (int mode : {1, 2}) {
    reset_engine(mode);
    const Term_* x = var("x", 3);
    const Term_* y = var("y", 3);
    const BvLit lit = sink->new_atom();
    ASSERT_TRUE(aig->bit_blast_theory_eq(lit, x, m.make_bv_xor(y, bvnum(5, 3)), sink.get()));
    Word wx, wy;
    ASSERT_TRUE(aig->make_bits(x, wx, sink.get()));
    ASSERT_TRUE(aig->make_bits(y, wy, sink.get()));
    for (uint64_t vx = 0; vx < 8; ++vx) {
      for (uint64_t vy = 0; vy < 8; ++vy) {
        std::vector<dpll::Lit> as;
        fix(wx, vx, as);
        fix(wy, vy, as);
        expect_only_value(Word{lit}, vx == (vy ^ 5) ? 1 : 0, as, "x=" + std::to_string(vx));
      }
    }
  }
}

TEST_F(AigClausifierTest, TseitinCollapsesAnUnsharedAndChain) {
  const int k = 5;
  std::vector<const Term_*> in;
  for (int i = 0; i < k; ++i) {
    in.push_back(var("a" + std::to_string(i), 0));
  }
  // Labels for the inputs first, so that only the chain is counted.
  for (const Term_* a : in) {
    aig->bit_blast(a, &rec);
  }
  const int before = rec.next_lit;
  const Term_* chain = in[k - 1];
  for (int i = k - 2; i >= 0; --i) {
    chain = m.make_and(in[i], chain);
  }
  const BvLit root = aig->bit_blast(chain, &rec);
  EXPECT_EQ(rec.next_lit, before + 1);
  ASSERT_EQ(rec.clauses.size(), static_cast<std::size_t>(k + 1));
  for (int i = 0; i < k; ++i) {
    ASSERT_EQ(rec.clauses[i].size(), 2u);
    EXPECT_EQ(rec.clauses[i][0], -root);
  }
  EXPECT_EQ(rec.clauses[k].size(), static_cast<std::size_t>(k + 1));
  EXPECT_EQ(rec.clauses[k][0], root);
}

TEST_F(AigClausifierTest, BitsOfTerms) {
  const Term_* x = var("x", 4);
  const Term_* y = var("y", 4);
  const Term_* both = m.make_bv_and(x, y);
  aig->bit_blast_term(both);
  Word w;
  // A term with a hook has no bits to read, a variable never converted
  // has unknown ones, a numeral constant ones.
  EXPECT_FALSE(aig->get_bits(both, w));
  const Term_* sum = m.make_bv_add(x, y);
  aig->bit_blast_term(sum);
  EXPECT_FALSE(aig->get_bits(sum, w));
  ASSERT_TRUE(aig->get_bits(x, w));
  EXPECT_EQ(w, Word(4, l_undef));
  aig->bit_blast_term(bvnum(6, 4));
  ASSERT_TRUE(aig->get_bits(bvnum(6, 4), w));
  EXPECT_EQ(w, (Word{l_false, l_true, l_true, l_false}));
  EXPECT_FALSE(aig->get_bits(var("never", 4), w));

  // make_bits: fresh literals equal to the bits; x's are labelled by the
  // conversion, so get_bits then reads them.
  Word out;
  ASSERT_TRUE(aig->make_bits(both, out, &rec));
  ASSERT_EQ(out.size(), 4u);
  for (BvLit b : out) {
    EXPECT_FALSE(b.is_constant() || b == l_undef);
  }
  ASSERT_TRUE(aig->get_bits(x, w));
  for (BvLit b : w) {
    EXPECT_NE(b, l_undef);
  }
  EXPECT_THROW(aig->make_bits(var("uncached", 4), out, &rec), bv::WordClausifierInterface::error);
}

TEST_F(AigClausifierTest, SetBitsBindsLeavesAndTiesCircuits) {
  for (int mode : {1, 2}) {
    reset_engine(mode);
    const Term_* x = var("x", 3);
    const Term_* y = var("y", 3);
    Word lx{sink->new_atom(), sink->new_atom(), sink->new_atom()};
    aig->set_bits(x, sink.get(), lx);
    Word w;
    ASSERT_TRUE(aig->get_bits(x, w));
    EXPECT_EQ(w, lx);
    EXPECT_THROW(aig->set_bits(y, sink.get(), Word{sink->new_atom()}), bv::WordClausifierInterface::error);

    // Bits given to a term with a hook bind its circuit: x & y forced to
    // all ones makes x all ones.
    const Term_* both = m.make_bv_and(x, y);
    aig->bit_blast_term(both);
    Word lb{sink->new_atom(), sink->new_atom(), sink->new_atom()};
    aig->set_bits(both, sink.get(), lb);
    std::vector<dpll::Lit> as;
    fix(lb, 7, as);
    expect_only_value(lx, 7, as, "x under x & y = 7");
  }
}

TEST_F(AigClausifierTest, DispatchAndRefusals) {
  // A tag beyond the hook table takes the path of terms without a hook.
  const Term_* x = var("x", 4);
  aig->call_hook(x, static_cast<SymbolTag::tag>(1000));
  ASSERT_TRUE(aig->is_cached(x));
  EXPECT_EQ(aig->lookup(x)->size(), 4u);
  const Term_* nine = bvnum(9, 4);
  aig->call_hook(nine, static_cast<SymbolTag::tag>(1000));
  EXPECT_EQ(*aig->lookup(nine), (bv::AigWordClausifier::AigList{t(), f(), f(), t()}));

  auto refusal = [&](const Term_* term) -> std::string {
    try {
      aig->bit_blast_term(term);
    } catch (const Exception& e) {
      return e.what();
    }
    return "<no error>";
  };
  // Interpreted bit-vector operators without a hook, integer numerals and
  // arrays have no bits.
  const Term_* i = var_of_type("i", m.get_int_type());
  const Term_* conv = m.make_int_to_bv(4, i);
  EXPECT_EQ(refusal(conv), "not supported! " + conv->to_shallow_str());
  EXPECT_FALSE(aig->is_cached(conv));
  const Term_* three = m.make_number(3);
  EXPECT_EQ(refusal(three), "not supported! " + three->to_shallow_str());
  const Term_* arr = var_of_type("arr", m.get_array_type(m.get_bv_type(4), m.get_bv_type(4)));
  EXPECT_EQ(refusal(arr), "not supported! " + arr->to_shallow_str());
  EXPECT_THROW(aig->set_bits(arr, &rec, Word{}), Exception);

  // List circuits refuse operands of different widths.
  bv::AigWordClausifier::AigList a4(4, t()), a3(3, t());
  EXPECT_THROW(aig->word_equal(&a4, &a3), bv::WordClausifierInterface::error);
  EXPECT_THROW((void)aig->word_sl(&a4, &a3), bv::WordClausifierInterface::error);
  EXPECT_THROW((void)aig->word_sr(&a4, &a3, true), bv::WordClausifierInterface::error);

  // Rotations by the width and beyond rotate modulo the width.
  const Term_* r = m.make_bv_rotate_left(9, x);
  const bv::AigWordClausifier::AigList& lx = *aig->lookup(x);
  EXPECT_EQ(*aig->bit_blast_term(r), (bv::AigWordClausifier::AigList{lx[3], lx[0], lx[1], lx[2]}));
}

TEST_F(AigClausifierTest, PoolListsAndTheCacheTrail) {
  bv::AigWordClausifier::AigList* empty = aig->new_AigList({});
  EXPECT_TRUE(empty->empty());
  aig->give_back(empty);

  const Term_* x = var("x", 2);
  aig->add_to_cache(x, aig->new_AigList({t(), f()}));
  bv::AigWordClausifier::AigList* second = aig->new_AigList({f(), f()});
  aig->add_to_cache(x, second);
  EXPECT_EQ(aig->lookup(x), second);
  EXPECT_EQ(aig->cache_trail(), (std::vector<const Term_*>{x, x}));
  aig->retract_upto(nullptr);
  EXPECT_FALSE(aig->is_cached(x));
  EXPECT_TRUE(aig->cache_trail().empty());
}

TEST_F(AigClausifierTest, RetractionAndBacktrackPoints) {
  EXPECT_THROW(aig->pop_backtrack_point(), bv::WordClausifierInterface::error);
  EXPECT_THROW(aig->retract_upto(var("nowhere", 2)), bv::WordClausifierInterface::error);

  // A term without variables comes back from the same nodes.
  const Term_* k = bvnum(5, 3);
  const Term_* rot = [&] {
    TermManager::SimplifySwitch off(m, false);
    return m.make_bv_concat(m.make_bv_rotate_left(1, k), k);
  }();
  const bv::AigWordClausifier::AigList before = *aig->bit_blast_term(rot);
  aig->retract_upto(nullptr);
  EXPECT_FALSE(aig->is_cached(rot));
  EXPECT_EQ(*aig->bit_blast_term(rot), before);

  // retract_upto of a root forgets everything cached for it. Blasting a
  // cached term again leaves the trail alone: a second entry above nx
  // would let retract_upto(x) forget x under nx's feet.
  const Term_* x = var("x", 2);
  const Term_* nx = m.make_bv_not(x);
  aig->bit_blast_term(nx);
  const std::vector<const Term_*> trail = aig->cache_trail();
  aig->bit_blast_term(x);
  EXPECT_EQ(aig->cache_trail(), trail);
  aig->retract_upto(nx);
  EXPECT_FALSE(aig->is_cached(x));
  EXPECT_TRUE(aig->is_cached(rot));

  // Termination stops between hooks, keeping what was cached.
  struct StopAfter : TerminationTest {
    mutable int left;
    explicit StopAfter(int n) : left(n) {}
    bool operator()() const override {
      if (left-- == 0) {
        throw terminated();
      }
      return false;
    }
  } stop(2);
  aig->set_termination_test(&stop);
  const Term_* y = var("y", 2);
  const Term_* xy = m.make_bv_xor(x, y);
  EXPECT_THROW(aig->bit_blast_term(xy), TerminationTest::terminated);
  EXPECT_TRUE(aig->is_cached(x) && aig->is_cached(y));
  EXPECT_FALSE(aig->is_cached(xy));
  aig->set_termination_test(nullptr);
  aig->bit_blast_term(xy);
  EXPECT_TRUE(aig->is_cached(xy));
}

// Random pushes, conversions and pops: nodes labelled after a push lose
// their labels at the pop and are converted again, with fresh literals and
// clauses, when asked for again; cached lists stay as they were.
TEST_F(AigClausifierTest, RandomPushConvertAndPop) {
  for (int mode : {1, 2}) {
    auto c = make(mode);
    std::mt19937 rng(11 + mode);
    std::vector<const Term_*> pool;
    for (int i = 0; i < 4; ++i) {
      pool.push_back(var("p" + std::to_string(i), 3));
    }
    std::vector<const Term_*> atoms;
    for (int i = 0; i < 30; ++i) {
      const Term_* a = pool[rng() % pool.size()];
      const Term_* b = pool[rng() % pool.size()];
      switch (rng() % 4) {
        case 0:
          pool.push_back(m.make_bv_and(a, b));
          break;
        case 1:
          pool.push_back(m.make_bv_xor(a, b));
          break;
        case 2:
          pool.push_back(m.make_bv_lshr(a, b));
          break;
        default:
          atoms.push_back(m.make_equal(a, b));
      }
    }
    // The labels of each open point, and every cached list as first seen.
    std::vector<std::set<Aig>> scopes;
    std::set<Aig> permanent;
    std::map<const Term_*, bv::AigWordClausifier::AigList> lists;
    auto labelled = [&] {
      std::set<Aig> all;
      for (const Term_* term : atoms) {
        if (const auto* l = c->lookup(term)) {
          std::vector<Aig> stack{AigManager::positive((*l)[0])};
          std::set<Aig> seen;
          while (!stack.empty()) {
            const Aig n = stack.back();
            stack.pop_back();
            if (!seen.insert(n).second) {
              continue;
            }
            if (c->label_of(n) != l_undef) {
              all.insert(n);
            }
            if (AigManager::is_and(n)) {
              stack.push_back(AigManager::positive(AigManager::get_node(n)->left));
              stack.push_back(AigManager::positive(AigManager::get_node(n)->right));
            }
          }
        }
      }
      return all;
    };
    for (int step = 0; step < 60; ++step) {
      const unsigned op = rng() % 4;
      if (op == 0 && scopes.size() < 4) {
        c->push_backtrack_point();
        scopes.emplace_back();
      } else if (op == 1 && !scopes.empty()) {
        const std::set<Aig> gone = scopes.back();
        c->pop_backtrack_point();
        scopes.pop_back();
        for (Aig n : gone) {
          ASSERT_EQ(c->label_of(n), l_undef) << "mode " << mode;
        }
      } else {
        const Term_* atom = atoms[rng() % atoms.size()];
        const std::set<Aig> old = labelled();
        const std::size_t clauses = rec.clauses.size();
        const BvLit r = c->bit_blast(atom, &rec);
        const Aig root = c->bit_blast(atom);
        if (r.is_constant()) {
          continue;
        }
        if (old.count(AigManager::positive(root)) == 0) {
          // Encoded now (again, after a pop): clauses written.
          EXPECT_GT(rec.clauses.size(), clauses) << "mode " << mode;
        } else {
          EXPECT_EQ(rec.clauses.size(), clauses) << "mode " << mode;
        }
        for (Aig n : labelled()) {
          if (!old.count(n)) {
            (scopes.empty() ? permanent : scopes.back()).insert(n);
          }
        }
      }
      for (const Term_* term : pool) {
        if (const auto* l = c->lookup(term)) {
          auto it = lists.emplace(term, *l).first;
          ASSERT_EQ(it->second, *l) << "a cached list changed";
        }
      }
    }
    for (Aig n : permanent) {
      EXPECT_NE(c->label_of(n), l_undef);
    }
  }
}

// The three bit-blast modes over one engine, on random terms with sums,
// products and quotients among them: the inputs share their bits, and the
// results of any two modes asserted different must be unsat.
TEST_F(AigClausifierTest, MitersOfTheThreeModesAreUnsat) {
  std::mt19937 rng(5);
  for (int round = 0; round < 16; ++round) {
    reset_engine(0);
    auto a1 = make(1);
    auto a2 = make(2);
    // Every other round narrow, so that products and quotients take part.
    const unsigned w = round % 2 ? 1 + rng() % 8 : 1 + rng() % 16;
    std::vector<const Term_*> pool;
    for (int i = 0; i < 3; ++i) {
      std::ostringstream name;
      name << "m" << round << "_" << i;
      pool.push_back(var(name.str(), w));
    }
    for (const Term_* v : pool) {
      wc->bit_blast(v, sink.get());
      Word bits;
      wc->get_bits(v, bits);
      a1->set_bits(v, sink.get(), bits);
      a2->set_bits(v, sink.get(), bits);
    }
    for (int i = 0; i < 10; ++i) {
      const Term_* a = pool[rng() % pool.size()];
      const Term_* b = pool[rng() % pool.size()];
      const unsigned k = static_cast<unsigned>(rng() % (2 * w + 1));
      switch (rng() % 16) {
        case 0:
          pool.push_back(m.make_bv_and(a, b));
          break;
        case 1:
          pool.push_back(m.make_bv_or(a, m.make_bv_not(b)));
          break;
        case 2:
          pool.push_back(m.make_bv_xor(a, b));
          break;
        case 3:
          pool.push_back(m.make_bv_lshl(a, b));
          break;
        case 4:
          pool.push_back(m.make_bv_ashr(a, b));
          break;
        case 5:
          pool.push_back(m.make_bv_lshr(a, b));
          break;
        case 6:
          pool.push_back(m.make_bv_rotate_right(k, a));
          break;
        case 7:
          pool.push_back(m.make_bv_extract(w - 1, 0, m.make_bv_concat(a, b)));
          break;
        case 8:
          pool.push_back(m.make_bv_zero_extend(w - 1 - k % w, m.make_bv_extract(k % w, 0, a)));
          break;
        case 9:
          pool.push_back(m.make_bv_sign_extend(w - 1 - k % w, m.make_bv_extract(w - 1, w - 1 - k % w, b)));
          break;
        case 10:
          pool.push_back(w <= 8 ? m.make_bv_add(a, b) : m.make_bv_xor(a, b));
          break;
        case 11:
          pool.push_back(w <= 8 ? m.make_bv_sub(a, m.make_bv_neg(b)) : m.make_bv_and(a, b));
          break;
        // Miters of arithmetic are hard for the engine beyond a few bits:
        // sums on words of at most 8 bits, products and quotients on at
        // most 4.
        case 12:
          pool.push_back(w <= 4 ? m.make_bv_mul(a, b) : m.make_bv_or(a, b));
          break;
        case 13:
          pool.push_back(w <= 4 ? m.make_bv_udiv(a, b) : m.make_bv_lshr(a, b));
          break;
        case 14:
          pool.push_back(w <= 4 ? m.make_bv_srem(a, b) : m.make_bv_not(a));
          break;
        default:
          pool.push_back(m.make_bv_zero_extend(w - 1, m.make_bv_comp(a, b)));
      }
    }
    const Term_* top = m.make_bv_xor(pool.back(), pool[pool.size() - 2]);
    const Term_* atom = m.make_and(m.make_equal(pool[pool.size() - 3], top),
                                   m.make_or(m.make_bv_ult(pool[1], top), m.make_bv_sle(top, pool[2])));
    std::vector<Word> results(3);
    wc->bit_blast(top, sink.get());
    ASSERT_TRUE(wc->get_bits(top, results[0]));
    a1->bit_blast_term(top);
    a2->bit_blast_term(top);
    ASSERT_TRUE(a1->make_bits(top, results[1], sink.get()));
    ASSERT_TRUE(a2->make_bits(top, results[2], sink.get()));
    const Word atoms{wc->bit_blast(atom, sink.get()), a1->bit_blast(atom, sink.get()), a2->bit_blast(atom, sink.get())};
    for (int p = 0; p < 3; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        // act -> some bit of the results, or the atoms, differs.
        const BvLit act = sink->new_atom();
        Word some{-act};
        auto differs = [&](BvLit x, BvLit y) {
          const BvLit d = sink->new_atom();
          sink->buffer = {-d, x, y};
          sink->add_clause();
          sink->buffer = {-d, -x, -y};
          sink->add_clause();
          some.push_back(d);
        };
        for (unsigned i = 0; i < w; ++i) {
          differs(results[p][i], results[q][i]);
        }
        differs(atoms[p], atoms[q]);
        sink->buffer = some;
        sink->add_clause();
        std::vector<dpll::Lit> as{bv::engine_lit(act)};
        EXPECT_FALSE(engine->solve(as)) << "round " << round << " modes " << p << ", " << q;
      }
    }
  }
}

}  // namespace
}  // namespace zolt::bvtest
