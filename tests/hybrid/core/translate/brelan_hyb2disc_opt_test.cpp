// The options of the hybrid-to-discrete translation: the fields in the
// order of creation, the setters, and a copy that is equal and independent.
#include "hybrid/core/translate/BrelanHyb2DiscOpt.h"

#include <gtest/gtest.h>

#include "checker/core/utils/object.h"

namespace {

// The creation arguments are positional, so neighbouring flags get opposite values and the three
// numbers are distinct: 3, 5 and 7. Two swapped adjacent fields would then show up in the getters
// below.
TEST(BrelanHyb2DiscOptTest, FieldsKeepTheirOrderAndCopiesAreIndependent) {
  BrelanHyb2DiscOpt_ptr opt = BrelanHyb2DiscOpt_create(2, true, false, true, false, true, 3, 5, 7, false);
  EXPECT_EQ(BrelanHyb2DiscOpt_get_untime_mode(opt), 2);
  EXPECT_TRUE(BrelanHyb2DiscOpt_is_avoid_cons_timed(opt));
  EXPECT_FALSE(BrelanHyb2DiscOpt_is_add_time_var(opt));
  EXPECT_TRUE(BrelanHyb2DiscOpt_is_merge_time_vars(opt));
  EXPECT_FALSE(BrelanHyb2DiscOpt_is_invar_add_lemmas(opt));
  EXPECT_TRUE(BrelanHyb2DiscOpt_is_use_rel_abs(opt));
  EXPECT_EQ(BrelanHyb2DiscOpt_get_rel_abs_l(opt), 3);
  EXPECT_EQ(BrelanHyb2DiscOpt_get_rel_abs_m(opt), 5);
  EXPECT_EQ(BrelanHyb2DiscOpt_get_rel_abs_n(opt), 7);
  EXPECT_FALSE(BrelanHyb2DiscOpt_is_rel_abs_num_sound(opt));

  // The copy is taken before the setters run. If it shared state with opt, the changes that follow
  // would show through it.
  BrelanHyb2DiscOpt_ptr copy = BRELAN_HYB2DISC_OPT(Object_copy(OBJECT(opt)));
  BrelanHyb2DiscOpt_set_untime_mode(opt, 1);
  BrelanHyb2DiscOpt_set_avoid_cons_timed(opt, false);
  BrelanHyb2DiscOpt_set_add_time_var(opt, true);
  BrelanHyb2DiscOpt_set_merge_time_vars(opt, false);
  BrelanHyb2DiscOpt_set_invar_add_lemmas(opt, true);
  BrelanHyb2DiscOpt_set_use_rel_abs(opt, false);
  // The setters gave these six fields the opposite of their creation value, the mode going from 2
  // to 1, so a setter that did nothing or wrote to another field fails here.
  EXPECT_EQ(BrelanHyb2DiscOpt_get_untime_mode(opt), 1);
  EXPECT_FALSE(BrelanHyb2DiscOpt_is_avoid_cons_timed(opt));
  EXPECT_TRUE(BrelanHyb2DiscOpt_is_add_time_var(opt));
  EXPECT_FALSE(BrelanHyb2DiscOpt_is_merge_time_vars(opt));
  EXPECT_TRUE(BrelanHyb2DiscOpt_is_invar_add_lemmas(opt));
  EXPECT_FALSE(BrelanHyb2DiscOpt_is_use_rel_abs(opt));

  // These are still the creation values, although opt now holds mode 1 and flipped flags.
  EXPECT_EQ(BrelanHyb2DiscOpt_get_untime_mode(copy), 2);
  EXPECT_TRUE(BrelanHyb2DiscOpt_is_avoid_cons_timed(copy));
  EXPECT_FALSE(BrelanHyb2DiscOpt_is_add_time_var(copy));
  EXPECT_TRUE(BrelanHyb2DiscOpt_is_merge_time_vars(copy));
  EXPECT_TRUE(BrelanHyb2DiscOpt_is_use_rel_abs(copy));
  EXPECT_EQ(BrelanHyb2DiscOpt_get_rel_abs_l(copy), 3);
  EXPECT_EQ(BrelanHyb2DiscOpt_get_rel_abs_m(copy), 5);
  EXPECT_EQ(BrelanHyb2DiscOpt_get_rel_abs_n(copy), 7);
  EXPECT_FALSE(BrelanHyb2DiscOpt_is_rel_abs_num_sound(copy));
  // The copy is an object of its own, so both need a destroy call.
  BrelanHyb2DiscOpt_destroy(copy);
  BrelanHyb2DiscOpt_destroy(opt);
}

}  // namespace
