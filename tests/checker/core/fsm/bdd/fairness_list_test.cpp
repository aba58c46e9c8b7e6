// Justice and compassion lists: front insertion, products, copies that
// outlive their source, and the report on a corrupted structure.
#include "checker/core/fsm/bdd/FairnessList.h"
#include "checker/core/trans/bdd/trans_fixture.h"

namespace {

class FairnessListTest : public MachineTest {
 protected:
  std::vector<bdd_handle> justice(JusticeList_ptr l) {
    std::vector<bdd_handle> out;
    for (FairnessListIterator_ptr it = FairnessList_begin(l); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      out.push_back(keep(JusticeList_get_p(l, it)));
    }
    return out;
  }
};

TEST_F(FairnessListTest, NewestFirstAndProducts) {
  declare(3, 0);
  JusticeList_ptr l = JusticeList_create(dd);
  EXPECT_TRUE(FairnessList_is_empty(l));
  EXPECT_TRUE(FairnessListIterator_is_end(FairnessListIterator_next(FairnessList_begin(l))));
  JusticeList_append_p(l, cur[0]);
  JusticeList_append_p(l, cur[1]);
  EXPECT_FALSE(FairnessList_is_empty(l));
  EXPECT_EQ(justice(l), (std::vector<bdd_handle>{cur[1], cur[0]}));

  JusticeList_ptr a = JusticeList_create(dd);
  JusticeList_append_p(a, cur[2]);
  // b iterates (b1, b2) = (s0, s1); the product puts b1, then b2 at the
  // front of (a): (b2, b1, a).
  JusticeList_ptr b = JusticeList_create(dd);
  JusticeList_append_p(b, cur[1]);
  JusticeList_append_p(b, cur[0]);
  JusticeList_apply_synchronous_product(a, b);
  EXPECT_EQ(justice(a), (std::vector<bdd_handle>{cur[1], cur[0], cur[2]}));
  EXPECT_EQ(justice(b), (std::vector<bdd_handle>{cur[0], cur[1]}));

  // A copy keeps its own references.
  JusticeList_ptr copy = FairnessList_copy(l);
  FairnessList_destroy(l);
  EXPECT_EQ(justice(copy), (std::vector<bdd_handle>{cur[1], cur[0]}));
  FairnessList_destroy(copy);
  FairnessList_destroy(a);
  FairnessList_destroy(b);
}

TEST_F(FairnessListTest, CompassionPairs) {
  declare(2, 0);
  CompassionList_ptr l = CompassionList_create(dd);
  CompassionList_append_p_q(l, cur[0], cur[1]);
  CompassionList_append_p_q(l, NOT(cur[0]), tt());
  CompassionList_ptr other = CompassionList_create(dd);
  CompassionList_append_p_q(other, ff(), cur[0]);
  CompassionList_apply_synchronous_product(l, other);
  CompassionList_ptr copy = FairnessList_copy(l);
  FairnessList_destroy(l);
  std::vector<std::pair<bdd_handle, bdd_handle>> pairs;
  for (FairnessListIterator_ptr it = FairnessList_begin(copy); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    pairs.emplace_back(keep(CompassionList_get_p(copy, it)), keep(CompassionList_get_q(copy, it)));
  }
  EXPECT_EQ(pairs,
            (std::vector<std::pair<bdd_handle, bdd_handle>>{{ff(), cur[0]}, {NOT(cur[0]), tt()}, {cur[0], cur[1]}}));
  FairnessList_destroy(copy);
  FairnessList_destroy(other);
}

// The list's first element, a CONS cell, reached through the iterator:
// turned into another kind of node, the copy reports it with its kind.
TEST_F(FairnessListTest, UnexpectedNodeIsAnInternalError) {
  declare(1, 0);
  JusticeList_ptr l = JusticeList_create(dd);
  JusticeList_append_p(l, cur[0]);
  node_ptr leaf = car(FairnessList_begin(l));
  const int kind = leaf->kind;
  leaf->kind = ATOM;
  EXPECT_TRUE(reports([&] { FairnessList_destroy(FairnessList_copy(l)); }));
  EXPECT_NE(errors().find("fairness_list_copy_aux: unexpected  " + std::to_string(ATOM) + "-type node."),
            std::string::npos);
  leaf->kind = kind;
  FairnessList_destroy(l);
}

}  // namespace
