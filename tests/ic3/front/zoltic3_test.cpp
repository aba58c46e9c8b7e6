// The IC3 engine's flat interface: null handles and pointers, the error
// convention and the codes of prove, the order of initialisation and
// proving, witnesses and statistics in their array forms, callbacks and
// their adapters, learnt information between handles, and a prove stopped
// by the solver's termination test after SIGINT.
#include "ic3/front/zoltic3.h"

#include "ic3/flat_fixture.h"

#include <csignal>
#include <functional>

using ic3_flat::FlatIC3;
using ic3_flat::same;
using ic3_flat::take;
using ic3_flat::take_witness;

namespace {

// Every refusal here must come from the null handle alone. Integer calls answer -1, pointer calls
// null, and term calls a term whose impl is null. Counts such as num_state_vars give -1 too, so an
// error cannot be mistaken for an empty model.
TEST(IC3Flat, NullHandleGivesErrorValues) {
  zolt_ic3 n = nullptr;
  zolt_term t{};
  // A valid address, so the calls that write through result pointers have no other pointer to
  // refuse.
  zolt_term* out = &t;
  EXPECT_EQ(zolt_create_ic3(zolt_env{nullptr}), nullptr);
  zolt_destroy_ic3(n);
  EXPECT_EQ(zolt_ic3_last_error_message(n), nullptr);
  const std::vector<std::pair<const char*, int>> ints = {
      {"set_verbosity", zolt_ic3_set_verbosity(n, 1)},
      {"setopt", zolt_ic3_setopt(n, "bmc.max_k", "1")},
      {"parse_opts", zolt_ic3_parse_opts(n, "")},
      {"add_state_var", zolt_ic3_add_state_var(n, t, t)},
      {"set_init", zolt_ic3_set_init(n, t)},
      {"add_property", zolt_ic3_add_property(n, t, 1)},
      {"add_step_constraint", zolt_ic3_add_step_constraint(n, t, 1)},
      {"add_diverging_var", zolt_ic3_add_diverging_var(n, t, 1, &t)},
      {"init", zolt_ic3_init(n, 0)},
      {"prove", zolt_ic3_prove(n, 0)},
      {"witness_loopback", zolt_ic3_witness_loopback(n)},
      {"witness_klive_data", zolt_ic3_witness_klive_data(n, out, out)},
      {"num_state_vars", zolt_ic3_num_state_vars(n)},
      {"get_state_var", zolt_ic3_get_state_var(n, 0, out, out)},
      {"num_properties", zolt_ic3_num_properties(n)},
      {"from_vmtlib", zolt_ic3_from_vmtlib(n, "")},
      {"to_vmtlib_file", zolt_ic3_to_vmtlib_file(n, stdout)},
      {"set_search_bound_callback", zolt_ic3_set_search_bound_callback(n, nullptr, nullptr)},
  };
  // All calls ran while the table was built; the loop only compares the stored results, and the
  // label tells which call differed.
  for (const auto& [name, value] : ints) EXPECT_EQ(value, -1) << name;
  // Two calls leave the -1 convention: a property kind is 1 or 2 when valid, so 0 marks the error,
  // and set_learnt_info reports failure as 1.
  EXPECT_EQ(zolt_ic3_get_property_kind(n, 0), 0);
  EXPECT_EQ(zolt_ic3_set_learnt_info(n, nullptr), 1);
  EXPECT_EQ(zolt_ic3_witness(n), nullptr);
  EXPECT_EQ(zolt_ic3_stats(n), nullptr);
  EXPECT_EQ(zolt_ic3_opthelp(n), nullptr);
  EXPECT_EQ(zolt_ic3_to_vmtlib(n), nullptr);
  EXPECT_EQ(zolt_ic3_to_smtlib2_horn(n), nullptr);
  EXPECT_EQ(zolt_ic3_get_learnt_info(n), nullptr);
  EXPECT_EQ(zolt_ic3_get_init(n).impl, nullptr);
  EXPECT_EQ(zolt_ic3_get_property(n, 0).impl, nullptr);
  // There is no result to compare; the check is that destroying null returns at all.
  zolt_ic3_destroy_learnt_info(nullptr);
}

TEST_F(FlatIC3, NullTextsAndResultPointersAreRefused) {
  token_model();
  // Initialised first, so that get_state_var cannot fail with "prover not initialized" and its -1
  // has to come from the null pointer.
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  // Successful calls leave the text empty, not null; null is the answer for a null handle only.
  EXPECT_STREQ(zolt_ic3_last_error_message(h), "");
  zolt_term t{};
  const std::vector<std::pair<const char*, int>> calls = {
      {"setopt name", zolt_ic3_setopt(h, nullptr, "1")},
      {"setopt value", zolt_ic3_setopt(h, "bmc.max_k", nullptr)},
      {"parse_opts", zolt_ic3_parse_opts(h, nullptr)},
      {"from_vmtlib", zolt_ic3_from_vmtlib(h, nullptr)},
      {"from_vmtlib_file", zolt_ic3_from_vmtlib_file(h, nullptr)},
      {"to_vmtlib_file", zolt_ic3_to_vmtlib_file(h, nullptr)},
      {"to_smtlib2_horn_file", zolt_ic3_to_smtlib2_horn_file(h, nullptr)},
      {"get_state_var cur", zolt_ic3_get_state_var(h, 0, nullptr, &t)},
      {"get_state_var next", zolt_ic3_get_state_var(h, 0, &t, nullptr)},
      {"add_diverging_var", zolt_ic3_add_diverging_var(h, latch_a, 2, nullptr)},
  };
  for (const auto& [name, value] : calls) {
    EXPECT_EQ(value, -1) << name;
  }
  // Only the last entry's text can be read here, since each failing call replaces the one before;
  // it belongs to add_diverging_var with a count of 2 and no array.
  EXPECT_EQ(error(), "invalid null argument");
  // Null terms get the model's own refusals.
  const std::vector<std::pair<std::function<int()>, const char*>> terms = {
      {[&] { return zolt_ic3_add_state_var(h, latch_a, t); }, "Invalid state var arguments"},
      {[&] { return zolt_ic3_set_init(h, t); }, "Invalid init formula"},
      {[&] { return zolt_ic3_set_trans(h, t); }, "Invalid trans formula"},
      {[&] { return zolt_ic3_add_property(h, t, 1); }, "invalid property formula"},
      {[&] { return zolt_ic3_add_init_constraint(h, t); }, "invalid constraint formula"},
      {[&] { return zolt_ic3_add_param(h, t); }, "invalid param formula"},
      {[&] { return zolt_ic3_set_kzeno_time_var(h, t); }, "invalid kzeno time var"},
      {[&] { return zolt_ic3_set_kzeno_bound(h, 0, t); }, "invalid kzeno bound"},
  };
  // The calls are stored as lambdas and run one by one here, so each message can be read before
  // the next failure overwrites it. In a table of plain results, as above, only the last text
  // would survive.
  for (const auto& [call, text] : terms) {
    EXPECT_EQ(call(), -1) << text;
    EXPECT_EQ(error(), text);
  }
}

TEST_F(FlatIC3, PropertyKindsAndIndices) {
  EXPECT_STREQ(zolt_ic3_last_error_message(h), "");
  zolt_term p = bvar("p");
  // The refused property takes no index: the next accepted one gets 0.
  EXPECT_EQ(zolt_ic3_add_property(h, p, 0), -1);
  EXPECT_EQ(error(), "invalid property kind");
  // Kind 3 is accepted but reads back as 1 below, while kind 2 reads back unchanged. A caller
  // cannot expect get_property_kind to return the number it passed in.
  EXPECT_EQ(zolt_ic3_add_property(h, p, 3), 0);
  EXPECT_EQ(zolt_ic3_add_property(h, p, 2), 1);
  EXPECT_EQ(zolt_ic3_add_invar_property(h, p), 2);
  EXPECT_EQ(zolt_ic3_get_property_kind(h, 0), 1);
  EXPECT_EQ(zolt_ic3_get_property_kind(h, 1), 2);
  // Three properties have indices 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(zolt_ic3_get_property_kind(h, 3), 0);
  EXPECT_EQ(error(), "invalid index for property");
  EXPECT_EQ(zolt_ic3_num_properties(h), 3);
}

TEST_F(FlatIC3, ProveCodesAndTheOrderOfInitialisation) {
  token_model();
  // Index checks come first, initialisation second.
  EXPECT_EQ(zolt_ic3_prove(h, 1), -2);
  EXPECT_EQ(error(), "invalid property index");
  // A negative index gets the same -2 as one past the end, although the handle is also
  // uninitialised and could have given -3.
  EXPECT_EQ(zolt_ic3_prove(h, -1), -2);
  // Index 0 exists, so the check passes on to the missing initialisation and the code changes to
  // -3.
  EXPECT_EQ(zolt_ic3_prove(h, 0), -3);
  EXPECT_EQ(error(), "solver not initialized");
  // The same missing init is worded differently by each group of calls: "prover", "state" or
  // "solver" not initialized. Callers should test the codes, as the texts vary.
  EXPECT_EQ(zolt_ic3_num_state_vars(h), -1);
  EXPECT_EQ(error(), "prover not initialized");
  EXPECT_EQ(zolt_ic3_add_trans_constraint(h, truth()), -1);
  EXPECT_EQ(error(), "state not initialized");
  // Statistics and witness depend on a prove having run, not just on the model being set up; both
  // give null and a text of their own.
  char** stats = zolt_ic3_stats(h);
  EXPECT_EQ(stats, nullptr);
  EXPECT_EQ(error(), "undefined prover status");
  EXPECT_EQ(zolt_ic3_witness(h), nullptr);
  EXPECT_EQ(error(), "prover status is undef");

  // A refused mode must leave the handle uninitialised, or the valid init further down would fail
  // with "already initialized".
  EXPECT_EQ(zolt_ic3_init(h, 7), -1);
  EXPECT_EQ(error(), "unknown operating mode");
  EXPECT_EQ(zolt_ic3_init(h, -1), -1);
  EXPECT_EQ(error(), "unknown operating mode");
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  // A second init is refused without harm to the first: the state variables are still readable and
  // the property is still proved.
  EXPECT_EQ(zolt_ic3_init(h, 0), -1);
  EXPECT_EQ(error(), "already initialized");
  EXPECT_EQ(zolt_ic3_num_state_vars(h), 2);
  zolt_term c{};
  zolt_term n{};
  // The model has two state variables, so index 2 is just past the end.
  EXPECT_EQ(zolt_ic3_get_state_var(h, 2, &c, &n), -1);
  EXPECT_EQ(error(), "invalid index for state var");
  ASSERT_EQ(zolt_ic3_get_state_var(h, 1, &c, &n), 0);
  EXPECT_TRUE(same(c, latch_b));
  EXPECT_EQ(zolt_ic3_prove(h, 0), 0);
  // A later error replaces the text, a success keeps it.
  EXPECT_EQ(error(), "invalid index for state var");
}

TEST_F(FlatIC3, InvariantOfOneClauseAndItsStatistics) {
  token_model();
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 0) << error();
  zolt_term* w = zolt_ic3_witness(h);
  ASSERT_NE(w, nullptr) << error();
  // (t, t, null, null): one clause of the negations of both latches.
  EXPECT_NE(w[0].impl, nullptr);
  // The raw array is a run of groups, each closed by a null, with one more null closing the array.
  // The clause has two literals, hence entries 0 and 1 are set and 2 and 3 are null.
  EXPECT_NE(w[1].impl, nullptr);
  EXPECT_EQ(w[2].impl, nullptr);
  EXPECT_EQ(w[3].impl, nullptr);
  const auto g = take_witness(w).groups;
  ASSERT_EQ(g.size(), 1u);
  // The order of the two literals is left open; the loop asks only that each is a negated latch.
  // The clause says that a and b are never both true.
  for (zolt_term t : g[0]) {
    ASSERT_TRUE(zolt_term_is_not(env, t));
    zolt_term a = zolt_term_get_arg(t, 0);
    EXPECT_TRUE(same(a, latch_a) || same(a, latch_b));
  }
  // The witness of a proved property is an invariant, not a looping path, so there is no loopback
  // index and -1 comes with an error text.
  EXPECT_EQ(zolt_ic3_witness_loopback(h), -1);
  EXPECT_EQ(error(), "invalid loopback");

  char** stats = zolt_ic3_stats(h);
  ASSERT_NE(stats, nullptr);
  std::vector<std::string> items;
  // The caller owns each string and the array itself. The text is copied into items before its
  // string is freed, and the array goes last because the loop still reads it.
  for (char** s = stats; *s != nullptr; ++s) {
    items.emplace_back(*s);
    zolt_free(*s);
  }
  zolt_free(stats);
  ASSERT_GE(items.size(), 4u);
  // Names and values alternate, so the length is even. The last four entries are total_time, its
  // value, mem_used_mb and its value.
  ASSERT_EQ(items.size() % 2, 0u);
  EXPECT_EQ(items[items.size() - 4], "total_time");
  // The point stands four characters before the end, which means three decimals: in "0.012" it is
  // at position 1 and the size is 5.
  EXPECT_EQ(items[items.size() - 3].find('.'), items[items.size() - 3].size() - 4) << items[items.size() - 3];
  EXPECT_EQ(items[items.size() - 2], "mem_used_mb");
  // The memory figure consists of digits only, with no sign, point or unit.
  EXPECT_EQ(items.back().find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(items[0], "num_solve_calls");
}

TEST_F(FlatIC3, CounterexampleOfThreeStatesInTheCallersVariables) {
  counter_model();
  ASSERT_EQ(zolt_ic3_setopt(h, "ic3core.short_cex", "true"), 0);
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 1) << error();
  zolt_term* w = zolt_ic3_witness(h);
  ASSERT_NE(w, nullptr) << error();
  // Three groups and two nulls at the end: the array ends at its first
  // pair of nulls and holds four nulls in all.
  std::size_t end = 1;
  while (w[end - 1].impl != nullptr || w[end].impl != nullptr) ++end;
  std::size_t nulls = 0;
  // Each of the three groups ends in one null and the array adds another: 3 + 1 = 4. The bound
  // includes end, the index of the very last null.
  for (std::size_t i = 0; i <= end; ++i) nulls += w[i].impl == nullptr;
  EXPECT_EQ(nulls, 4u);
  const auto g = take_witness(w).groups;
  ASSERT_EQ(g.size(), 3u);
  // Literals plus nulls fill the array exactly. With the counts checked below, that is 3 + 3 + 2
  // literals and 4 nulls, 12 entries, so end is 11.
  EXPECT_EQ(g[0].size() + g[1].size() + g[2].size() + 4, end + 1);
  // Every state assigns both latches; the inputs drive states 0 and 1
  // and are left out of the last.
  const bool values[3][2] = {{false, false}, {true, false}, {false, true}};
  // A row of values is one state, with latch a in column 0 and latch b in column 1. The path runs
  // 00, 10, 01, which is 0, 1, 2 with a as the low bit.
  for (std::size_t k = 0; k < 3; ++k) {
    int latches = 0;
    int inputs = 0;
    for (zolt_term t : g[k]) {
      const bool neg = zolt_term_is_not(env, t);
      // Literals are variables or their negations; the sign is kept in neg and the bare variable
      // is compared with the caller's own terms.
      zolt_term a = neg ? zolt_term_get_arg(t, 0) : t;
      if (same(a, en)) {
        ++inputs;
        // The input has to be true in both steps, since the counter moves in each of them.
        EXPECT_FALSE(neg) << "state " << k;
      } else {
        ASSERT_TRUE(same(a, latch_a) || same(a, latch_b)) << take(zolt_term_repr(t));
        ++latches;
        // In state 1, for instance, a must appear plain and b negated.
        EXPECT_EQ(!neg, values[k][same(a, latch_b) ? 1 : 0]) << "state " << k;
      }
    }
    // The loop checks only literals that are present; the counts catch one that is missing or
    // surplus.
    EXPECT_EQ(latches, 2) << "state " << k;
    EXPECT_EQ(inputs, k < 2 ? 1 : 0) << "state " << k;
  }
  EXPECT_EQ(zolt_ic3_witness_loopback(h), -1);
  EXPECT_EQ(error(), "invalid loopback");
  zolt_term counter{};
  // Unlike in get_state_var, a null result pointer is accepted here. The call succeeds and the
  // counter remains a null term, as this counterexample has no loop.
  EXPECT_EQ(zolt_ic3_witness_klive_data(h, &counter, nullptr), 0);
  EXPECT_EQ(counter.impl, nullptr);
  zolt_term* vars = zolt_ic3_witness_diverging_vars(h);
  ASSERT_NE(vars, nullptr);
  // No diverging variables still means an allocated array holding just its closing null, which the
  // caller frees.
  EXPECT_EQ(vars[0].impl, nullptr);
  zolt_free(vars);
}

TEST_F(FlatIC3, AbstractCounterexampleOverThePredicates) {
  counter_model();
  ASSERT_EQ(zolt_ic3_setopt(h, "ic3core.short_cex", "true"), 0);
  ASSERT_EQ(zolt_ic3_setopt(h, "varnic.abstract_cex", "true"), 0);
  // Added in the order opposite to the terms' own.
  ASSERT_EQ(zolt_ic3_add_predicate(h, latch_b), 0);
  ASSERT_EQ(zolt_ic3_add_predicate(h, latch_a), 0);
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 1) << error();
  const auto g = take_witness(zolt_ic3_witness(h)).groups;
  ASSERT_EQ(g.size(), 3u);
  for (std::size_t k = 0; k < g.size(); ++k) {
    // Starts again for each state, because the order holds within a group and not across groups.
    std::size_t last_id = 0;
    for (zolt_term t : g[k]) {
      zolt_term a = zolt_term_is_not(env, t) ? zolt_term_get_arg(t, 0) : t;
      EXPECT_TRUE(same(a, latch_a) || same(a, latch_b)) << "state " << k << ": " << take(zolt_term_repr(t));
      // Strictly rising ids show that the literals follow the terms' own order rather than the
      // order of the add_predicate calls, and that no predicate occurs twice in a state. The input
      // en must not appear either.
      EXPECT_GT(zolt_term_id(a), last_id) << "state " << k;
      last_id = zolt_term_id(a);
    }
  }
  // The bad state decides both predicates: x1 and not x0.
  ASSERT_EQ(g[2].size(), 2u);
  EXPECT_TRUE(same(g[2][0], no(latch_a)));
  // Fixed positions are fair to test because the order was checked above: a comes before b.
  EXPECT_TRUE(same(g[2][1], latch_b));
}

TEST_F(FlatIC3, VerbosityOneShowsTheModelStatistics) {
  token_model();
  ASSERT_EQ(zolt_ic3_set_verbosity(h, 1), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  const std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_NE(shown.find("input model statistics:\nstatevars = 2\n"), std::string::npos) << shown;

  // A second handle in the same environment keeps the default verbosity, which shows that the
  // setting belongs to the handle and that init is silent without it.
  zolt_ic3 quiet = zolt_create_ic3(env);
  state(quiet, "q");
  testing::internal::CaptureStdout();
  ASSERT_EQ(zolt_ic3_init(quiet, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  zolt_destroy_ic3(quiet);
}

TEST_F(FlatIC3, FailedProveLeavesNoWitness) {
  counter_model();
  // The counterexample of this model has three states; a cap of one frame makes the engine give
  // up, which is reported as -4 and not as a proof or a refutation.
  ASSERT_EQ(zolt_ic3_setopt(h, "ic3core.max_frames", "1"), 0);
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 0), -4);
  EXPECT_EQ(error(), "selected algorithm returned unknown");
  EXPECT_EQ(zolt_ic3_witness(h), nullptr);
  EXPECT_EQ(error(), "prover status is undef");
  // Null result pointers are no error in themselves, so this -1 stems from the missing result.
  EXPECT_EQ(zolt_ic3_witness_klive_data(h, nullptr, nullptr), -1);
  EXPECT_EQ(error(), "invalid state");
  // The prover stays: its statistics are there.
  char** stats = zolt_ic3_stats(h);
  ASSERT_NE(stats, nullptr);
  // The strings are not needed here but still have to be freed one by one before the array.
  for (char** s = stats; *s != nullptr; ++s) zolt_free(*s);
  zolt_free(stats);
}

TEST_F(FlatIC3, ParameterSynthesisWithoutParametersProvesThePlainProperty) {
  token_model();
  // Mode 2 selects parameter synthesis; the other tests use mode 0.
  ASSERT_EQ(zolt_ic3_init(h, 2), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 0), 0) << error();
  char** stats = zolt_ic3_stats(h);
  ASSERT_NE(stats, nullptr);
  bool regions = false;
  for (char** s = stats; *s != nullptr; ++s) {
    // This entry shows that the synthesis engine really ran, since the answer 0 alone would look
    // the same in mode 0. The loop does not stop at a match, because the remaining strings must be
    // freed too.
    regions = regions || std::string(*s) == "num_bad_param_regions";
    zolt_free(*s);
  }
  zolt_free(stats);
  EXPECT_TRUE(regions);
}

TEST_F(FlatIC3, OptionsByNameAndTheirErrors) {
  EXPECT_EQ(zolt_ic3_setopt(h, "nosuch.key", "1"), -1);
  EXPECT_EQ(error(), "unknown options section nosuch");
  // The section is the part before the dot. With no dot it is empty, which is why the expected
  // message ends in a space.
  EXPECT_EQ(zolt_ic3_setopt(h, "max_k", "1"), -1);
  EXPECT_EQ(error(), "unknown options section ");
  EXPECT_EQ(zolt_ic3_setopt(h, "bmc.max_k", "x"), -1);
  // rfind with position 0 is a prefix test; the remainder of the message is left open.
  EXPECT_EQ(error().rfind("bad value for option", 0), 0u) << error();
  EXPECT_EQ(zolt_ic3_parse_opts(h, "[bmc]\nmax_k = 3\n"), 0);
  // A text the option manager refuses; its entries stay with the handle
  // and refuse every later update, so it gets a handle of its own.
  zolt_ic3 refused = zolt_create_ic3(env);
  EXPECT_EQ(zolt_ic3_parse_opts(refused, "[bmc]\nmax_k = x\n"), -1);
  EXPECT_STREQ(zolt_ic3_last_error_message(refused), "Error reading configuration");
  zolt_destroy_ic3(refused);
  const std::string help = take(zolt_ic3_opthelp(h));
  EXPECT_EQ(help.rfind("\n* IC3 OPTIONS:\n", 0), 0u);
  EXPECT_NE(help.find("* Zoltrix OPTIONS"), std::string::npos);
  // A negative level is accepted rather than refused.
  EXPECT_EQ(zolt_ic3_set_verbosity(h, -3), 0);
  EXPECT_EQ(zolt_ic3_set_verbosity(h, 0), 0);

  // The reduced invariant of the token ring is its one clause.
  token_model();
  // The failed setopt calls above leave no trace: this handle still takes options, initialises and
  // proves, unlike the one whose configuration text was refused.
  ASSERT_EQ(zolt_ic3_setopt(h, "ic3core.reduce_inv", "1"), 0);
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 0);
  EXPECT_EQ(take_witness(zolt_ic3_witness(h)).groups.size(), 1u);
}

TEST_F(FlatIC3, ModelReadBackAndConstraints) {
  token_model();
  zolt_term a = latch_a;
  const std::vector<std::pair<zolt_term, const char*>> bad_predicates = {
      {conj(a, latch_b), "and"}, {no(a), "not"},    {zolt_make_or(env, a, latch_b), "or"},
      {iff(a, latch_b), "iff"},  {truth(), "true"}, {zolt_make_false(env), "false"},
      {ivar("i"), "integer"},
  };
  // Connectives, constants and non-Boolean terms are refused; the two accepted below are atoms, a
  // Boolean variable and an inequality. Each refusal must leave the list alone, or the count of 2
  // would not hold.
  for (const auto& [p, what] : bad_predicates) {
    EXPECT_EQ(zolt_ic3_add_predicate(h, p), -1) << what;
    EXPECT_EQ(error(), "invalid predicate formula") << what;
  }
  EXPECT_EQ(zolt_ic3_add_predicate(h, a), 0);
  EXPECT_EQ(zolt_ic3_add_predicate(h, zolt_make_leq(env, ivar("j"), num("3"))), 0);
  EXPECT_EQ(zolt_ic3_num_predicates(h), 2);
  EXPECT_TRUE(same(zolt_ic3_get_predicate(h, 0), a));
  EXPECT_EQ(zolt_ic3_get_predicate(h, 2).impl, nullptr);
  EXPECT_EQ(error(), "invalid index for predicate");
  // A state variable may also be declared as a parameter.
  EXPECT_EQ(zolt_ic3_add_param(h, latch_b), 0);
  EXPECT_TRUE(same(zolt_ic3_get_param(h, 0), latch_b));
  EXPECT_EQ(zolt_ic3_num_params(h), 1);

  // The third value is refused; the first two stay.
  zolt_term values[3] = {a, latch_b, zolt_term{nullptr}};
  // With a count of 0 the array is not needed and null is fine; with a count of 2 the same null is
  // refused in the test of null arguments.
  EXPECT_EQ(zolt_ic3_add_diverging_var(h, a, 0, nullptr), 0);
  EXPECT_EQ(zolt_ic3_add_diverging_var(h, a, 3, values), -1);
  EXPECT_EQ(error(), "invalid predicate");

  // Kept from before init, so the later comparisons show which constraints change the transition
  // formula the caller reads back.
  const zolt_term trans = zolt_ic3_get_trans(h);
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  // A step constraint reaches only the working model; a transition
  // constraint the caller's model too.
  EXPECT_EQ(zolt_ic3_add_step_constraint(h, no(a), 1), 0);
  EXPECT_TRUE(same(zolt_ic3_get_trans(h), trans));
  EXPECT_EQ(zolt_ic3_add_trans_constraint(h, no(a)), 0);
  EXPECT_TRUE(same(zolt_ic3_get_trans(h), conj(trans, no(a))));
  EXPECT_EQ(zolt_ic3_add_init_constraint(h, no(latch_b)), 0);
  // A property added after initialisation is proved at once: with no
  // move out of a state with a, b is never reached.
  EXPECT_EQ(zolt_ic3_add_invar_property(h, no(latch_b)), 1);
  EXPECT_EQ(zolt_ic3_prove(h, 1), 0) << error();
  // One over an input is refused by the working model and reaches neither.
  EXPECT_EQ(zolt_ic3_add_invar_property(h, bvar("input")), -1);
  EXPECT_EQ(zolt_ic3_num_properties(h), 2);
}

// Counts the bounds a prover reports.
int count_bound(int, void* user_data) {
  // user_data is the address given at registration, so that int must live as long as a prover may
  // still report to it.
  ++*static_cast<int*>(user_data);
  return 0;
}

TEST_F(FlatIC3, ReplacedSearchBoundAdapterOutlivesTheProverThatHoldsIt) {
  counter_model();
  // The counter is safe below its bad value: more frames, more bounds.
  ASSERT_EQ(zolt_ic3_setopt(h, "bmc.incremental", "true"), 0);
  ASSERT_EQ(zolt_ic3_add_invar_property(h, truth()), 1);
  int first = 0;
  int second = 0;
  ASSERT_EQ(zolt_ic3_set_search_bound_callback(h, count_bound, &first), 0);
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 1) << error();
  // A snapshot, because the exact number of bounds is the engine's affair; the test relies only on
  // whether the count grows.
  const int after_first = first;
  EXPECT_GT(after_first, 0);
  // The kept prover holds the first adapter: it must still be there.
  ASSERT_EQ(zolt_ic3_set_search_bound_callback(h, count_bound, &second), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 1) << error();
  EXPECT_GT(first, after_first);
  // Registering a new callback does not redirect a prover that already exists. With
  // bmc.incremental on, the second prove reuses the first prover, so its reports still go to
  // first.
  EXPECT_EQ(second, 0);
  // Removed: a new prover reports nothing.
  ASSERT_EQ(zolt_ic3_setopt(h, "bmc.incremental", "false"), 0);
  ASSERT_EQ(zolt_ic3_set_search_bound_callback(h, nullptr, nullptr), 0);
  ASSERT_EQ(zolt_ic3_parse_opts(h, ""), 0);
  const int before = first;
  ASSERT_EQ(zolt_ic3_prove(h, 0), 1) << error();
  // An unchanged count shows that neither the removed callback nor an adapter left from earlier is
  // called by the new prover.
  EXPECT_EQ(first, before);
  EXPECT_EQ(second, 0);
}

TEST_F(FlatIC3, LearntInformationCarriesToAnotherHandle) {
  token_model();
  EXPECT_EQ(zolt_ic3_get_learnt_info(h), nullptr);
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  // Null information on a valid, initialised handle is refused with 1, like a null handle, but
  // with an error text.
  EXPECT_EQ(zolt_ic3_set_learnt_info(h, nullptr), 1);
  EXPECT_EQ(error(), "invalid state");
  ASSERT_EQ(zolt_ic3_prove(h, 0), 0);
  zolt_ic3_learnt_info info = zolt_ic3_get_learnt_info(h);
  ASSERT_NE(info, nullptr);

  // Both handles share one environment, so terms read from h can be passed to the other without
  // translation.
  zolt_ic3 other = zolt_create_ic3(env);
  ASSERT_NE(other, nullptr);
  // The copied formulas speak about a and b, so the second handle has to declare the same two
  // state variables before it uses them.
  state(other, "a");
  state(other, "b");
  ASSERT_EQ(zolt_ic3_set_init(other, zolt_ic3_get_init(h)), 0);
  ASSERT_EQ(zolt_ic3_set_trans(other, zolt_ic3_get_trans(h)), 0);
  ASSERT_EQ(zolt_ic3_add_invar_property(other, zolt_ic3_get_property(h, 0)), 0);
  EXPECT_EQ(zolt_ic3_set_learnt_info(other, info), 0);
  // The handle keeps its own copy.
  zolt_ic3_destroy_learnt_info(info);
  // Init and prove come after the information was destroyed on purpose: a handle that had kept
  // only the pointer would now read freed memory.
  ASSERT_EQ(zolt_ic3_init(other, 0), 0);
  EXPECT_EQ(zolt_ic3_prove(other, 0), 0) << zolt_ic3_last_error_message(other);
  zolt_destroy_ic3(other);
}

TEST(IC3FlatVersion, VersionTextCarriesTheIdentifier) {
  const std::string id = zolt_ic3_get_version_id();
  // Twelve lower-case hexadecimal digits; the full version text below must contain the very same
  // identifier.
  EXPECT_EQ(id.size(), 12u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  const std::string v = take(zolt_ic3_get_version());
  EXPECT_EQ(v.rfind("zoltic3 version " + id + " (", 0), 0u) << v;
  EXPECT_NE(v.find(", Zoltrix "), std::string::npos) << v;
  // The suffix ", 64-bit)" is nine characters long, hence the 9.
  EXPECT_EQ(v.substr(v.size() - 9), ", 64-bit)") << v;
}

// A signal handler may portably write to an object of this type, and volatile makes the prover's
// test read it afresh each time.
volatile std::sig_atomic_t interrupted = 0;

void on_sigint(int) { interrupted = 1; }

// A nonzero answer asks the solver to stop; the flag stays set until the test clears it.
int interrupt_requested(void*) { return interrupted; }

// The search-bound callback stands for a user pressing Ctrl-C while the
// prover runs.
int raise_sigint(int, void*) {
  // raise returns only after the handler has run, so the flag is already set when the prover next
  // consults its termination test. No timing is involved.
  std::raise(SIGINT);
  return 0;
}

TEST_F(FlatIC3, SigintStopsAProveThroughTheTerminationTest) {
  counter_model();
  // A property that holds trivially: without the interruption prove would answer 0, as it does at
  // the end of the test.
  ASSERT_EQ(zolt_ic3_add_invar_property(h, truth()), 1);
  interrupted = 0;
  void (*old)(int) = std::signal(SIGINT, on_sigint);
  ASSERT_EQ(zolt_set_termination_test(env, interrupt_requested, nullptr), 0);
  ASSERT_EQ(zolt_ic3_set_search_bound_callback(h, raise_sigint, nullptr), 0);
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  const int r = zolt_ic3_prove(h, 1);
  // The previous handler returns straight after the prove, before the results are checked, so that
  // a later Ctrl-C acts on the test program as usual.
  std::signal(SIGINT, old);
  EXPECT_EQ(interrupted, 1);
  // An interruption has its own code, apart from -2 for a bad index, -3 for a missing init and -4
  // for unknown.
  EXPECT_EQ(r, -1);
  EXPECT_EQ(error(), "interrupted");
  EXPECT_EQ(zolt_ic3_witness(h), nullptr);
  EXPECT_EQ(error(), "prover status is undef");
  // The handle goes on once the request is taken back.
  interrupted = 0;
  // The callback must go before proving again: it would raise SIGINT once more, now with the old
  // handler in place, whose default action ends the process.
  ASSERT_EQ(zolt_ic3_set_search_bound_callback(h, nullptr, nullptr), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 1), 0) << error();
  // Both answers are still reachable on the interrupted handle: the trivial property is proved and
  // the counter's own is refuted.
  EXPECT_EQ(zolt_ic3_prove(h, 0), 1) << error();
}

}  // namespace
