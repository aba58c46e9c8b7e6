// Checkpoints and backtracking of the congruence closure: exact undo of
// merges, congruences and nodes, told atoms kept across backtracks with
// their limit, retraction and reset.

#include "euf_test_util.h"

namespace euf_test {
namespace {

// Exercises the closure's undo stack by recording its size, classes and counters, changing the
// state above a checkpoint and comparing after backtracking. Telling an atom creates nodes and
// pushing a constraint merges classes; both leave cells on the same stack, so backtracking and
// retraction remove them in reverse order. With keep_told set, atoms whose tell was popped are
// told again, at once or when their level returns. The fixture declares the vocabulary before the
// solver and the terms, which are built from it in declaration order.
class BacktrackTest : public ::testing::Test {
 protected:
  Vocabulary v;
  Solver s{&v.m};
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  const Term_* c = v.cnst("c", v.U);
  const Symbol* f = v.fun("f", {v.U}, v.U);
  const Symbol* P = v.fun("P", {v.U}, v.B);
  const Term_* fa = v.app(f, {a});
  const Term_* fb = v.app(f, {b});
  const Term_* ab = v.eq(a, b);
  const Term_* bc = v.eq(b, c);
};

TEST_F(BacktrackTest, BacktrackRestoresClassesHypothesesAndProofEdges) {
  s.proofs_enabled = true;
  for (const Term_* t : {ab, bc, v.eq(fa, fb)}) {
    s.tell_atom(t);
  }
  std::vector<const Term_*> all = subterms({ab, bc, v.eq(fa, fb)});
  auto before = partition_of(s, all);
  // Taken after the tells and before the checkpoint: backtracking must return to exactly this size
  // and keep the told nodes.
  std::size_t size = s.get_undo_size();
  uint64_t merges = s.stats.merges;
  uint64_t undone = s.stats.merges_undone;

  s.push_checkpoint();
  s.push_constraint(ab, true);
  s.push_constraint(bc, true);
  EXPECT_EQ(s.get_representative(fa), s.get_representative(fb));
  s.backtrack(1);

  EXPECT_EQ(partition_of(s, all), before);
  EXPECT_EQ(s.get_undo_size(), size);
  EXPECT_EQ(s.checkpoint_level, 0u);
  // The counters only grow, so their increases are compared: as many merges undone as were made
  // since the snapshot, congruences such as f(a) = f(b) included.
  EXPECT_EQ(s.stats.merges_undone - undone, s.stats.merges - merges);
  const Term_* atom;
  bool neg;
  // Atoms implied by the undone merges must not be left in the queue, where the engine would take
  // them as still holding.
  EXPECT_FALSE(s.get_next_implied(&atom, &neg));
  // The hypothesis and its forest edge are gone: a and b are apart, and
  // asserting a = b again records it anew.
  EXPECT_NE(euf_error_of([&] {
              std::vector<const Term_*> lits;
              s.get_congruence_reason(a, b, lits);
            }),
            "<no error>");
  s.push_constraint(ab, true);
  EXPECT_GT(s.get_undo_size(), size);
  std::vector<const Term_*> lits;
  // The returned proof belongs to the caller and has to be released. The reason is a = b alone; b
  // = c was undone and was not pushed again.
  zolt::proof::release(s.get_congruence_reason(fa, fb, lits));
  EXPECT_EQ(lits, std::vector<const Term_*>{ab});
}

TEST_F(BacktrackTest, CongruenceFoundWhileTellingAboveACheckpointIsUndone) {
  s.tell_atom(ab);
  s.tell_atom(fa);
  s.push_constraint(ab, true);
  // Live nodes are those created less those deleted, so the comparison holds even though both
  // counters keep growing.
  std::size_t nodes = s.stats.nodes_created - s.stats.nodes_deleted;
  s.push_checkpoint();
  // f(b) gets its node when a = b already holds, so it joins f(a) while being told. Undoing it
  // must take it out of that class before the node goes.
  s.tell_atom(fb);
  EXPECT_EQ(s.get_representative(fb), s.get_representative(fa));
  s.backtrack(1);
  EXPECT_EQ(s.get_representative(fb), nullptr);
  EXPECT_EQ(s.stats.nodes_created - s.stats.nodes_deleted, nodes);
  std::vector<const Term_*> cls;
  s.get_congruence_class(fa, cls);
  EXPECT_EQ(cls, std::vector<const Term_*>{fa});
}

TEST_F(BacktrackTest, KeptAtomsAreToldAgainAtTheLevelReached) {
  s.keep_told = true;
  const Term_* p3 = v.app(P, {c});
  s.push_checkpoint();
  s.push_checkpoint();
  s.push_checkpoint();
  s.tell_atom(p3);
  // Told at level 3, popped down to level 1: the atom's own cells are gone, and it has a
  // representative only because it was told anew.
  s.backtrack(2);
  EXPECT_EQ(s.checkpoint_level, 1u);
  EXPECT_NE(s.get_representative(p3), nullptr);
  EXPECT_EQ(s.stats.atoms_retold, 1u);
  // Told again at level 1: popping level 1 takes it along (and tells it
  // again at level 0).
  s.backtrack(1);
  EXPECT_NE(s.get_representative(p3), nullptr);
  EXPECT_EQ(s.stats.atoms_retold, 2u);

  // Without keep_told the nodes simply go.
  Solver t(&v.m);
  t.push_checkpoint();
  t.tell_atom(p3);
  t.backtrack(1);
  EXPECT_EQ(t.get_representative(p3), nullptr);
}

TEST_F(BacktrackTest, KeptAtomsWaitForTheirLevelUnderALimit) {
  s.keep_told = true;
  // With a limit of 5, an atom told at level 1 to 3 waits for that level to come back instead of
  // moving down to the level reached.
  s.set_backtrack_keep_told_checkpoint_limit(5);
  const Term_* p1 = v.app(P, {a});
  const Term_* p2 = v.app(P, {b});
  const Term_* p3 = v.app(P, {c});
  s.push_checkpoint();
  s.tell_atom(p1);
  s.push_checkpoint();
  s.tell_atom(p2);
  s.push_checkpoint();
  s.tell_atom(p3);
  s.backtrack(2);
  // p1 was told at level 1, which survives, so it is not told again; p2 waits for level 2 and p3
  // for level 3. That is why the count of retold atoms ends at 2.
  EXPECT_NE(s.get_representative(p1), nullptr);
  EXPECT_EQ(s.get_representative(p2), nullptr);
  EXPECT_EQ(s.get_representative(p3), nullptr);
  s.push_checkpoint();
  EXPECT_EQ(s.checkpoint_level, 2u);
  EXPECT_NE(s.get_representative(p2), nullptr);
  EXPECT_EQ(s.get_representative(p3), nullptr);
  s.push_checkpoint();
  EXPECT_NE(s.get_representative(p3), nullptr);
  EXPECT_EQ(s.stats.atoms_retold, 2u);

  // Lowering the limit cancels what waits above it.
  s.backtrack(2);
  EXPECT_EQ(s.get_representative(p2), nullptr);
  // p2 and p3 wait at levels 2 and 3, above the new limit of 1, so reaching those levels again
  // must not bring them back.
  s.set_backtrack_keep_told_checkpoint_limit(1);
  s.push_checkpoint();
  s.push_checkpoint();
  EXPECT_EQ(s.get_representative(p2), nullptr);
  EXPECT_EQ(s.get_representative(p3), nullptr);
  EXPECT_NE(s.get_representative(p1), nullptr);
}

TEST_F(BacktrackTest, ResetAndBacktrackBelowTheBottomEmptyTheStack) {
  Solver t(&v.m);
  ASSERT_NE(t.true_node, nullptr);
  t.reset();
  // A reset removes the nodes of true and false as well; the next tell has to create them again
  // before an atom can be merged with either.
  EXPECT_EQ(t.get_undo_size(), 0u);
  EXPECT_EQ(t.true_node, nullptr);
  EXPECT_EQ(t.false_node, nullptr);
  t.tell_atom(ab);
  t.push_constraint(ab, true);
  EXPECT_NE(t.true_node, nullptr);
  EXPECT_EQ(t.get_representative(ab), t.get_representative(v.m.get_true_term()));

  t.push_checkpoint();
  // Asks for three levels when there is one. The stack is emptied down to the constants' own cells
  // rather than stopping at level 0 with the tells kept.
  t.backtrack(3);
  EXPECT_EQ(t.get_undo_size(), 0u);
  EXPECT_TRUE(t.check());
}

TEST_F(BacktrackTest, RetractionPopsEverythingAboveTheTell) {
  s.tell_atom(ab);
  std::size_t size = s.get_undo_size();
  s.tell_atom(bc);
  s.push_checkpoint();
  s.push_constraint(ab, true);
  s.push_constraint(bc, true);
  // The stack can only be cut from the top, so removing b = c also removes the checkpoint and both
  // merges above its tell. The size is the one noted just before that tell.
  s.retract_atom(bc);
  EXPECT_EQ(s.get_undo_size(), size);
  EXPECT_EQ(s.checkpoint_level, 0u);
  EXPECT_EQ(s.get_representative(bc), nullptr);
  EXPECT_NE(s.get_representative(a), s.get_representative(b));

  // Telling twice pushes two cells; retraction pops back to the newer.
  s.tell_atom(ab);
  EXPECT_EQ(s.get_undo_size(), size + 1);
  s.retract_atom(ab);
  EXPECT_EQ(s.get_undo_size(), size);
  // The earlier tell of a = b is still on the stack, so its node remains.
  EXPECT_NE(s.get_representative(ab), nullptr);
}

TEST_F(BacktrackTest, UndoStackGrowsIntoFreshChunksAndReusesThem) {
  // Enough cells to span several chunks, then the same again after popping.
  std::vector<const Term_*> cs;
  for (int i = 0; i < 900; ++i) {
    cs.push_back(v.cnst("k" + std::to_string(i), v.U));
  }
  for (int round = 0; round < 2; ++round) {
    s.push_checkpoint();
    for (int i = 0; i + 1 < 900; ++i) {
      const Term_* e = v.eq(cs[i], cs[i + 1]);
      s.tell_atom(e);
      s.push_constraint(e, true);
    }
    // 899 equalities are told and pushed per round, and the chain they form joins the first
    // constant to the last.
    EXPECT_GT(s.get_undo_size(), 3 * Solver::UndoStack::CHUNK);
    EXPECT_EQ(s.get_representative(cs.front()), s.get_representative(cs.back()));
    s.backtrack(1);
    // The constants got their nodes through equalities told above the checkpoint, so they lose
    // them too, not just their merges.
    EXPECT_EQ(s.get_representative(cs.front()), nullptr);
  }
}

}  // namespace
}  // namespace euf_test
