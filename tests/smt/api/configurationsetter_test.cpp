// Option keys of the solver configuration: declarations, update_config with
// its ranges, side effects and priorities, and dump.

#include "config_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zolt;
using testutil::changed_fields;
using testutil::error_of;
using testutil::Fields;
using testutil::record_fields;
using testutil::Setter;

// Every key in declaration order, group by group.
const std::vector<std::pair<const char*, std::vector<const char*>>> kGroups = {
    {"General options:",
     {"verbosity", "proof_generation", "interpolation", "model_generation", "bool_model_generation",
      "unsat_core_generation", "shallow_incrementality", "random_seed", "allow_bool_function_args"}},
    {"Debug options:",
     {"debug.api_call_trace", "debug.api_call_trace_filename", "debug.api_call_trace_dump_config",
      "debug.dump_theory_lemmas", "debug.log_sections", "debug.term_simplifications", "debug.solver_enabled"}},
    {"Printer options:",
     {"printer.bv_number_format", "printer.fp_number_format", "printer.defines_prefix", "printer.model_as_formula"}},
    {"Preprocessor options:",
     {"preprocessor.free_input_propagation", "preprocessor.toplevel_propagation",
      "preprocessor.toplevel_propagation_limit", "preprocessor.simplification", "preprocessor.ite_minimization",
      "preprocessor.ite_minimization_call_limit", "preprocessor.interpolation_ite_elimination",
      "preprocessor.partial_nnf_conversion", "preprocessor.full_cnf_conversion"}},
    {"DPLL options:",
     {"dpll.restart_strategy",
      "dpll.restart_initial",
      "dpll.restart_geometric_factor",
      "dpll.store_tlemmas",
      "dpll.branching_random_frequency",
      "dpll.branching_initial_phase",
      "dpll.branching_cache_phase",
      "dpll.branching_random_invalidate_phase_cache",
      "dpll.branching_random_ignore_polarity",
      "dpll.ghost_filtering",
      "dpll.minimize_model",
      "dpll.allsat_minimize_model",
      "dpll.pop_btpoint_reset_var_order",
      "dpll.glucose_var_activity",
      "dpll.glucose_learnt_minimization",
      "dpll.preprocessor.mode",
      "dpll.preprocessor.clause_size_limit",
      "dpll.preprocessor.subsumption_size_limit",
      "dpll.preprocessor.elimination_grow_limit",
      "dpll.preprocessor.elimination_phase",
      "dpll.preprocessor.elimination_recent_vars_only",
      "dpll.preprocessor.try_reelimination",
      "dpll.interpolation_mode",
      "dpll.proof_simplification",
      "dpll.allsat_allow_duplicates"}},
    {"Theory options:", {}},  // filled by theory_keys()
};

// Suffixes of the keys that both inner engines offer. They are a subset of the dpll group:
// store_tlemmas, the model options and the preprocessor options have no inner key. The order
// counts, since theory_keys() appends these names as they stand and the declaration test compares
// positions.
const char* const kInnerDpll[] = {
    "restart_strategy",
    "restart_initial",
    "restart_geometric_factor",
    "branching_random_frequency",
    "branching_initial_phase",
    "branching_cache_phase",
    "branching_random_invalidate_phase_cache",
    "branching_random_ignore_polarity",
    "ghost_filtering",
    "glucose_var_activity",
    "glucose_learnt_minimization",
};

// Builds the 89 theory keys in declaration order: 40 names, the 11 inner keys for BV, 5 names, the
// 11 inner keys for FP, then 22 names. A key put in the wrong place shifts the expected index of
// those after it.
std::vector<std::string> theory_keys() {
  std::vector<std::string> k = {"theory.eq_propagation",
                                "theory.interface_eq_policy",
                                "theory.pairwise_interface_eq",
                                "theory.interface_eq_batch_size",
                                "theory.pure_literal_filtering",
                                "theory.la.enabled",
                                "theory.la.split_rat_eq",
                                "theory.la.delay_alien",
                                "theory.la.pivoting_greedy_threshold",
                                "theory.la.lazy_expl_threshold",
                                "theory.la.interpolation_laz_use_floor",
                                "theory.la.pure_equality_filtering",
                                "theory.la.detect_euf_fragment",
                                "theory.la.deduction_enabled",
                                "theory.la.laz_equality_elimination",
                                "theory.la.laz_internal_branch_and_bound",
                                "theory.la.laz_internal_branch_and_bound_limit",
                                "theory.la.laz_cuts_from_proofs_mode",
                                "theory.la.laz_enabled",
                                "theory.la.laz_unit_cube_test",
                                "theory.la.interpolation_mode",
                                "theory.la.interpolation_laz_split_mixed_eq",
                                "theory.euf.enabled",
                                "theory.euf.dyn_ack",
                                "theory.euf.dyn_ack_threshold",
                                "theory.euf.dyn_ack_limit",
                                "theory.euf.low_priority",
                                "theory.arr.enabled",
                                "theory.arr.mode",
                                "theory.arr.lazy_lemmas",
                                "theory.arr.max_ext_lemmas",
                                "theory.arr.enable_ext_polarity",
                                "theory.arr.enable_ext_arg",
                                "theory.arr.enable_witness",
                                "theory.bv.enabled",
                                "theory.bv.delay_propagated_eqs",
                                "theory.bv.eager",
                                "theory.bv.bit_blast_mode",
                                "theory.bv.interpolation_mode",
                                "theory.bv.proof_simplification"};
  // The first inner key, theory.bv.lazydpll.restart_strategy, is number 41 of this list. With the
  // 54 keys of the earlier groups before it, its option index is 95.
  for (const char* s : kInnerDpll) {
    k.push_back(std::string("theory.bv.lazydpll.") + s);
  }
  for (const char* s : {"theory.bv.div_by_zero_mode", "theory.fp.enabled", "theory.fp.mode",
                        "theory.fp.bv_combination_enabled", "theory.fp.bit_blast_mode"}) {
    k.push_back(s);
  }
  // The FP engine's keys say "dpll" where the record has bv.lazydpll; path_of() translates between
  // the two.
  for (const char* s : kInnerDpll) {
    k.push_back(std::string("theory.fp.dpll.") + s);
  }
  for (const char* s : {"theory.fp.acdcl_conflict_generalization",
                        "theory.fp.interpolation_mode",
                        "theory.fp.acdcl_single_propagation_limit",
                        "theory.fp.acdcl_single_generalization_limit",
                        "theory.fp.acdcl_generalization_fair",
                        "theory.fp.minmax_zero_mode",
                        "theory.fp.to_bv_overflow_mode",
                        "theory.na.enabled",
                        "theory.na.permanent_lemmas",
                        "theory.na.eager_lemmas",
                        "theory.na.enable_tangent_lemmas_frontier",
                        "theory.na.tangent_lemmas_rat_approx",
                        "theory.na.tangent_lemmas_limit",
                        "theory.na.tangent_lemmas_enabled",
                        "theory.na.sat_check_enabled",
                        "theory.na.bound_lemmas_enabled",
                        "theory.na.nta_enabled",
                        "theory.na.nta_rat_approx",
                        "theory.na.nta_rat_approx_limit",
                        "theory.na.nta_sat_mode",
                        "theory.na.nta_eager",
                        "theory.na.div_by_zero_mode"}) {
    k.push_back(s);
  }
  return k;
}

// A key with the number of its help group. The option index is not stored, because it follows from
// the position in the list all_keys() returns.
struct KeyInfo {
  std::string key;
  int group;  // 1-based
};

// Flattens the groups into one list, so that entry i has option index i + 1. For example,
// verbosity is entry 0 with index 1, and theory.eq_propagation is entry 54 with index 55 and group
// 6.
std::vector<KeyInfo> all_keys() {
  std::vector<KeyInfo> out;
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    std::vector<std::string> keys(kGroups[g].second.begin(), kGroups[g].second.end());
    // An empty list in kGroups stands for the theory group, so any other group left empty would
    // wrongly receive the theory keys as well.
    if (keys.empty()) {
      keys = theory_keys();
    }
    for (const std::string& k : keys) {
      out.push_back({k, static_cast<int>(g) + 1});
    }
  }
  return out;
}

// The record member a key sets.
std::string path_of(const std::string& key) {
  // Only FP keys need translating, because FP keeps its bit-blasting settings in a nested bv
  // record. The BV keys already spell their member's path.
  if (key == "theory.fp.bit_blast_mode") {
    return "theory.fp.bv.bit_blast_mode";
  }
  const std::string fp = "theory.fp.dpll.";
  // compare() tests for the prefix, and substr() keeps what follows it:
  // theory.fp.dpll.ghost_filtering becomes theory.fp.bv.lazydpll.ghost_filtering.
  if (key.compare(0, fp.size(), fp) == 0) {
    return "theory.fp.bv.lazydpll." + key.substr(fp.size());
  }
  return key;
}

// Largest accepted value of the keys with a range 0..N.
const std::map<std::string, int> kUpper = {
    {"unsat_core_generation", 3},
    {"debug.api_call_trace", 3},
    {"printer.bv_number_format", 2},
    {"printer.fp_number_format", 2},
    {"preprocessor.simplification", 63},
    {"dpll.restart_strategy", 3},
    {"dpll.branching_initial_phase", 2},
    {"dpll.branching_cache_phase", 2},
    {"dpll.preprocessor.mode", 2},
    {"dpll.interpolation_mode", 2},
    {"theory.interface_eq_policy", 3},
    {"theory.la.laz_cuts_from_proofs_mode", 3},
    {"theory.la.interpolation_mode", 2},
    {"theory.euf.dyn_ack", 2},
    {"theory.arr.mode", 2},
    {"theory.bv.bit_blast_mode", 2},
    {"theory.bv.interpolation_mode", 4},
    {"theory.bv.div_by_zero_mode", 1},
    {"theory.fp.mode", 2},
    {"theory.fp.bit_blast_mode", 2},
    {"theory.fp.acdcl_conflict_generalization", 3},
    {"theory.fp.interpolation_mode", 5},
    {"theory.fp.minmax_zero_mode", 4},
    {"theory.fp.to_bv_overflow_mode", 1},
    {"theory.na.nta_sat_mode", 2},
    {"theory.na.div_by_zero_mode", 1},
    {"theory.bv.lazydpll.restart_strategy", 3},
    {"theory.bv.lazydpll.branching_initial_phase", 2},
    {"theory.bv.lazydpll.branching_cache_phase", 2},
    {"theory.fp.dpll.restart_strategy", 3},
    {"theory.fp.dpll.branching_initial_phase", 2},
    {"theory.fp.dpll.branching_cache_phase", 2},
};

// Keys that can be set but that dump leaves out, so their values are lost when a dump is loaded
// into a fresh setter. They account for the difference between the 143 declared keys and the 139
// dumped ones. A key that dump starts or stops writing must be moved here and in both counts.
const std::set<std::string> kNotDumped = {"theory.la.interpolation_laz_split_mixed_eq", "theory.euf.low_priority",
                                          "theory.na.nta_enabled", "theory.na.div_by_zero_mode"};

// Records the operator that dump calls for each key.
struct RecordingPrinter : ConfigurationSetter::ConfigEntryPrinter {
  // Mutable because the operators are const yet have to append. The order of the entries is the
  // order in which dump visits the keys.
  mutable std::vector<std::pair<std::string, char>> calls;
  // The letter recorded by each overload matches the kind letter that starts a field's text in
  // record_fields, so the two can be compared directly. The overload chosen shows the type dump
  // passes, which the written text alone would not: an int 1 and an unsigned 1 look alike.
  void operator()(std::ostream&, const std::string& k, bool) const override { calls.push_back({k, 'b'}); }
  void operator()(std::ostream&, const std::string& k, int) const override { calls.push_back({k, 'i'}); }
  void operator()(std::ostream&, const std::string& k, unsigned) const override { calls.push_back({k, 'u'}); }
  void operator()(std::ostream&, const std::string& k, double) const override { calls.push_back({k, 'd'}); }
  void operator()(std::ostream&, const std::string& k, const std::string&) const override { calls.push_back({k, 's'}); }
};

// Float keys go through single precision, so a double default such as 0.001
// comes back from configuration text as the nearest float.
Fields at_float_precision(Fields f) {
  // The binding is a reference into the by-value parameter f, so the caller's fields stay as they
  // are. Only texts that start with "d:" are rewritten.
  for (auto& [path, text] : f) {
    if (text.compare(0, 2, "d:") == 0) {
      char b[64];
      // Nine significant digits are enough to tell any two floats apart. The text d:0.001 is read
      // from its third character, rounded to the nearest float and written back as
      // d:0.00100000005. A value that already went through a float gives the same text, so both
      // sides of a comparison meet.
      std::snprintf(b, sizeof b, "%.9g",
                    static_cast<double>(static_cast<float>(std::strtod(text.c_str() + 2, nullptr))));
      text = std::string("d:") + b;
    }
  }
  return f;
}

// Checks the declarations against the lists above and against the record itself: the kind of the
// member decides the type its option must have. Adding, removing or reordering a key therefore
// means editing the lists and the count of 143 together.
TEST(ConfigurationKeys, DeclaredInGroupsWithTheirMembersTypes) {
  Setter s;
  const Fields defaults = record_fields(Configuration());
  const std::vector<KeyInfo> keys = all_keys();
  ASSERT_EQ(keys.size(), 143u);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].key);
    Option* o = s.parser_.get_option(keys[i].key);
    // ASSERT is needed here and for the field lookup below, since the lines after them dereference
    // the result.
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->index, static_cast<int>(i) + 1);
    EXPECT_EQ(o->group, keys[i].group);
    EXPECT_FALSE(o->help.empty());
    auto f = defaults.find(path_of(keys[i].key));
    ASSERT_NE(f, defaults.end());
    // The first character of a field's text names its kind. Signed and unsigned members both map
    // to OPT_UINT, which is why a negative text is refused even for a signed member. The remaining
    // kinds, plain strings and the log section list, are both string options.
    const char kind = f->second[0];
    const OptionType want = kind == 'b'                  ? OPT_BOOL
                            : kind == 'i' || kind == 'u' ? OPT_UINT
                            : kind == 'd'                ? OPT_FLOAT
                                                         : OPT_STR;
    EXPECT_EQ(o->type, want);
  }
  std::ostringstream help;
  s.parser_.print_help(help, "", PRINT_BY_GROUP, PRINT_STYLE_INDENTED);
  std::size_t at = 0;
  for (const auto& g : kGroups) {
    // Each search starts where the previous heading was found, so the headings must appear in
    // group order. Once one is missing, at holds npos and the searches after it fail too.
    at = help.str().find(g.first, at);
    EXPECT_NE(at, std::string::npos) << g.first;
  }
  // An inner engine's help text refers to the main option of the same name instead of repeating
  // its description.
  EXPECT_EQ(s.parser_.get_option_help("theory.fp.dpll.ghost_filtering"),
            "\"dpll.ghost_filtering\" option for the inner DPLL solver used by FP.");
  EXPECT_EQ(s.parser_.get_option_help("theory.bv.lazydpll.restart_initial"),
            "\"dpll.restart_initial\" option for the inner DPLL solver used by BV in lazy mode.");
}

// A valid value other than the default, as text.
std::string other_value(const std::string& key, const std::string& def) {
  // A default arrives as kind letter, colon and value, for example "i:55", so the value starts at
  // the third character.
  const char kind = def[0];
  const std::string v = def.substr(2);
  switch (kind) {
    case 'b':
      return v == "true" ? "false" : "true";
    case 'i': {
      // One above the default is used unless it passes the key's upper limit; then one below is
      // used. Simplification goes from 55 to 56, within 63, while the BV cache phase goes from 2
      // to 3, past its limit of 2, and ends at 1.
      long n = std::stol(v) + 1;
      auto up = kUpper.find(key);
      if (up != kUpper.end() && n > up->second) {
        n -= 2;
      }
      return std::to_string(n);
    }
    case 'u':
      return std::to_string(std::stoul(v) + 1);
    case 'd':
      // 0.25 is exact in binary, so passing through single precision does not change it.
      return "0.25";
    case 'n':
      // Two names, so that the round trip also covers the comma between list entries.
      return "a,b";
    default:
      return "trace.smt2";
  }
}

// Each key, set alone, changes its own member (plus its side effects) and
// nothing else; its dump read into a fresh setter rebuilds the same record.
TEST(ConfigurationKeys, EveryKeySetsItsMemberAndSurvivesDumpAndLoad) {
  const Fields defaults = record_fields(Configuration());
  // Members that change along with the key, given the value other_value() picks. For
  // unsat_core_generation that is 1, which turns proofs on; level 2 would touch dpll.store_tlemmas
  // instead and need another entry here.
  const std::map<std::string, std::vector<std::string>> effects = {
      {"interpolation", {"preprocessor.toplevel_propagation", "proof_generation"}},
      {"bool_model_generation", {"preprocessor.toplevel_propagation"}},
      {"unsat_core_generation", {"preprocessor.toplevel_propagation", "proof_generation"}},
  };
  std::set<std::string> paths;
  for (const KeyInfo& k : all_keys()) {
    SCOPED_TRACE(k.key);
    const std::string path = path_of(k.key);
    // insert() reports false for a path already seen, so two keys writing the same member are
    // caught even if each passes on its own.
    EXPECT_TRUE(paths.insert(path).second) << "two keys set " << path;

    // A new setter and a new record for each key keep one key's value from hiding a change made by
    // another.
    Setter s;
    s.set_option(k.key, other_value(k.key, defaults.at(path)), 0);
    Configuration c;
    s.update_config(&c);
    const Fields after = record_fields(c);

    std::vector<std::string> want = {path};
    auto e = effects.find(k.key);
    if (e != effects.end()) {
      want.insert(want.end(), e->second.begin(), e->second.end());
    }
    // Vectors are compared in order and changed_fields returns sorted names. For
    // unsat_core_generation the two preprocessor and proof names have to move ahead of the key
    // itself.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(changed_fields(defaults, after), want);

    const std::string text = s.dump_text(c);
    // One line for each dumped key and no heading, so the count also fails if a value brings a
    // line break of its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 139);
    Setter fresh;
    fresh.load_text(text);
    Configuration back;
    fresh.update_config(&back);
    // Both sides are rounded, because a default that was never set is still a full double in the
    // first record but a float in the reloaded one.
    std::vector<std::string> lost = changed_fields(at_float_precision(after), at_float_precision(record_fields(back)));
    if (kNotDumped.count(k.key)) {
      // The reloaded record holds the default for a key that was not dumped, and that must be the
      // only loss.
      EXPECT_EQ(lost, std::vector<std::string>{path});
    } else {
      // The message is evaluated only when the check fails, so front() is never called on an empty
      // list.
      EXPECT_TRUE(lost.empty()) << "first lost: " << lost.front();
    }
  }
}

// Uses the recording printer to look at the order and the types of the calls without parsing any
// text. The order matters to readers of a dump, and it differs from the declaration order in
// several places.
TEST(ConfigurationKeys, DumpOrderAndTheOperatorOfEachKey) {
  Setter s;
  Configuration c;
  RecordingPrinter p;
  std::ostringstream sink;
  s.dump(&c, sink, p);
  ASSERT_EQ(p.calls.size(), 139u);

  std::map<std::string, std::string> previous;
  const Fields defaults = record_fields(c);
  for (std::size_t i = 0; i < p.calls.size(); ++i) {
    const auto& [key, op] = p.calls[i];
    SCOPED_TRACE(key);
    EXPECT_EQ(kNotDumped.count(key), 0u);
    // Maps each key to the one written just before it, which lets the table below state an order
    // without listing all 139 keys. The first key has no predecessor and gets an empty string.
    previous[key] = i ? p.calls[i - 1].first : "";
    char kind = defaults.at(path_of(key))[0];
    // The list of log sections has a kind of its own in the record, but dump hands it to the
    // string operator.
    EXPECT_EQ(op, kind == 'n' ? 's' : kind);
  }
  // Keys that dump writes away from their declaration place.
  const std::pair<const char*, const char*> moved[] = {
      {"dpll.allsat_allow_duplicates", "dpll.allsat_minimize_model"},
      {"dpll.pop_btpoint_reset_var_order", "dpll.allsat_allow_duplicates"},
      {"dpll.interpolation_mode", "dpll.glucose_learnt_minimization"},
      {"dpll.proof_simplification", "dpll.interpolation_mode"},
      {"dpll.preprocessor.mode", "dpll.proof_simplification"},
      {"theory.eq_propagation", "dpll.preprocessor.try_reelimination"},
      {"theory.euf.enabled", "theory.pure_literal_filtering"},
      {"theory.euf.dyn_ack", "theory.euf.enabled"},
      {"theory.euf.dyn_ack_threshold", "theory.euf.dyn_ack"},
      {"theory.euf.dyn_ack_limit", "theory.euf.dyn_ack_threshold"},
      {"theory.la.enabled", "theory.euf.dyn_ack_limit"},
      {"theory.bv.enabled", "theory.la.interpolation_mode"},
      {"theory.bv.div_by_zero_mode", "theory.bv.enabled"},
      {"theory.bv.delay_propagated_eqs", "theory.bv.div_by_zero_mode"},
      {"theory.bv.lazydpll.restart_strategy", "theory.bv.proof_simplification"},
      {"theory.arr.enabled", "theory.bv.lazydpll.glucose_learnt_minimization"},
      {"theory.arr.enable_witness", "theory.arr.enable_ext_arg"},
      {"theory.fp.enabled", "theory.arr.enable_witness"},
      {"theory.na.nta_rat_approx", "theory.na.bound_lemmas_enabled"},
  };
  for (const auto& [key, before] : moved) {
    // A key that was never dumped yields an empty string from the map and so differs from the
    // expected name. For instance, theory.euf.enabled is declared after the la keys but written
    // before them, directly after theory.pure_literal_filtering.
    EXPECT_EQ(previous[key], before) << key;
  }
  EXPECT_EQ(p.calls.front().first, "verbosity");
  EXPECT_EQ(p.calls.back().first, "theory.na.nta_eager");
}

TEST(ConfigurationKeys, DumpText) {
  Setter s;
  Configuration c;
  const std::string text = s.dump_text(c);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test. Later
  // tests use it on error messages in the same way.
  EXPECT_EQ(text.rfind("verbosity = 0\nproof_generation = false\n", 0), 0u);
  EXPECT_NE(text.find("\ndebug.log_sections = \n"), std::string::npos);
  // The leading line break ties the match to the start of a line. Without it, the text would also
  // match inside theory.fp.dpll.branching_random_frequency.
  EXPECT_NE(text.find("\ndpll.branching_random_frequency = 0.001\n"), std::string::npos);
  EXPECT_NE(text.find("\ndpll.restart_geometric_factor = 1.5\n"), std::string::npos);

  c.debug.log_sections.clear();
  c.debug.api_call_trace_filename = "t.smt2";
  c.printer.defines_prefix = "d_";
  // A name given to dump is written first as a heading in brackets; the keys below it keep their
  // full names.
  const std::string named = s.dump_text(c, "mine");
  EXPECT_EQ(named.rfind("[mine]\nverbosity = 0\n", 0), 0u);
  EXPECT_NE(named.find("\ndebug.log_sections = true\n"), std::string::npos);
  EXPECT_NE(named.find("\ndebug.api_call_trace_filename = t.smt2\n"), std::string::npos);
  EXPECT_NE(named.find("\nprinter.defines_prefix = d_\n"), std::string::npos);
}

// Float values that the default formatting would write with an exponent are
// written as plain decimals, which the float syntax of the keys reads back.
TEST(ConfigurationKeys, DumpedFloatsLoadAgain) {
  Setter s;
  // With a stream's default formatting these two values would come out as 1e-05 and 1.23457e+06.
  // The second would also lose a digit, as only six are kept.
  s.set_option("dpll.branching_random_frequency", "0.00001", 0);
  s.set_option("dpll.restart_geometric_factor", "1234567", 0);
  s.set_option("theory.fp.dpll.restart_geometric_factor", "2.5", 0);
  Configuration c;
  s.update_config(&c);
  const std::string text = s.dump_text(c);
  EXPECT_NE(text.find("\ndpll.branching_random_frequency = 0.00001\n"), std::string::npos);
  EXPECT_NE(text.find("\ndpll.restart_geometric_factor = 1234567\n"), std::string::npos);
  EXPECT_NE(text.find("\ntheory.fp.dpll.restart_geometric_factor = 2.5\n"), std::string::npos);

  Setter fresh;
  fresh.load_text(text);
  Configuration back;
  EXPECT_NO_THROW(fresh.update_config(&back));
  // Exact equality is right here: the dumped text equals the text first set, so both records went
  // through the same conversion to float.
  EXPECT_EQ(back.dpll.branching_random_frequency, c.dpll.branching_random_frequency);
  EXPECT_EQ(back.dpll.restart_geometric_factor, c.dpll.restart_geometric_factor);

  // A stream set to scientific notation by its owner keeps it.
  std::ostringstream sci;
  // The manipulator changes the stream's own state, and dump must respect it. With the default
  // precision of six, 1234567 becomes 1.234567e+06.
  sci << std::scientific;
  s.dump(&c, sci, "");
  EXPECT_NE(sci.str().find("\ndpll.restart_geometric_factor = 1.234567e+06\n"), std::string::npos);
}

// Values refused by the option parser or by update_config, and values at
// the edge of their range that are stored.
TEST(ConfigurationKeys, RangesAndValueTexts) {
  // One key and text with the start of the expected message. Only the start is compared, so a row
  // may stop after the part that matters, such as "bad value for option" for a text of the wrong
  // form or "invalid value for option" for a number out of range.
  struct Case {
    const char* key;
    const char* text;
    const char* error;  // "" when stored
  };
  const Case cases[] = {
      {"random_seed", "0", "invalid value for option random_seed: random_seed, value: 0"},
      {"random_seed", "1", ""},
      {"dpll.branching_random_frequency", "1.0", ""},
      {"dpll.branching_random_frequency", "1.5",
       "invalid value for option dpll.branching_random_frequency: "
       "dpll.branching_random_frequency, value: 1.5"},
      {"theory.fp.dpll.branching_random_frequency", "2", "invalid value for option"},
      {"dpll.branching_random_frequency", "0.5.1", "bad value for option"},
      {"dpll.branching_random_frequency", "-0.1", "bad value for option"},
      {"preprocessor.simplification", "63", ""},
      {"preprocessor.simplification", "64", "invalid value for option preprocessor.simplification"},
      {"dpll.preprocessor.elimination_phase", "0", "invalid value for option"},
      {"dpll.preprocessor.mode", "3", "invalid value for option dpll.preprocessor.mode"},
      {"preprocessor.ite_minimization_call_limit", "0", ""},
      {"model_generation", "True", "bad value for option"},
      {"verbosity", "-1", "bad value for option"},
      {"no.such.key", "1", "unknown option"},
      // Digit strings beyond 32 bits are refused, never wrapped.
      {"preprocessor.simplification", "4294967295", "bad value for option"},
      {"random_seed", "4294967296", "bad value for option"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.key) + " = " + t.text);
    Setter s;
    Configuration c;
    // Setting and updating run under one guard, so a row need not say which of the two steps
    // refuses the value.
    std::string err = error_of<OptionParser::error>([&] {
      s.set_option(t.key, t.text, 0);
      s.update_config(&c);
    });
    if (*t.error == '\0') {
      // error_of returns this marker when nothing was thrown, so an accepted value is told apart
      // from an error with any message.
      EXPECT_EQ(err, "<no error>");
    } else {
      EXPECT_EQ(err.rfind(t.error, 0), 0u) << err;
    }
  }

  // Every ranged key takes its top value and refuses the next.
  for (const auto& [key, top] : kUpper) {
    SCOPED_TRACE(key);
    Setter s;
    Configuration c;
    // The top value is an ordinary success, which shows that the limit is inclusive. The same
    // setter is then reused: a second set_option of equal priority replaces the first value.
    s.set_option(key, std::to_string(top), 0);
    EXPECT_NO_THROW(s.update_config(&c));
    // This call stays outside the guard because the parser accepts any well-formed number. The
    // range is known only to update_config, which is where the error has to come from.
    s.set_option(key, std::to_string(top + 1), 0);
    EXPECT_EQ(
        error_of<OptionParser::error>([&] { s.update_config(&c); }).rfind("invalid value for option " + key + ": ", 0),
        0u);
  }

  Setter s;
  Configuration c;
  s.set_option("dpll.branching_random_frequency", "1.0", 0);
  s.set_option("random_seed", "1", 0);
  // This is 2^31 - 1, the largest value a signed 32-bit integer holds. It must reach the unsigned
  // member unchanged.
  s.set_option("theory.la.lazy_expl_threshold", "2147483647", 0);
  s.update_config(&c);
  // The table above shows only that edge values raise no error; these checks show that they are
  // really stored.
  EXPECT_EQ(c.dpll.branching_random_frequency, 1.0);
  EXPECT_EQ(c.random_seed, 1);
  EXPECT_EQ(c.theory.la.lazy_expl_threshold, 2147483647u);
}

// The text is split at each comma and nothing is trimmed, so "a, b" keeps the space in its second
// name and "a,," gives three entries. ALL has its special meaning, an empty list, only when it is
// the whole text; in "ALL,euf" it is a name like any other.
TEST(ConfigurationKeys, LogSections) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"ALL", {}}, {"ALL,euf", {"ALL", "euf"}}, {"a, b", {"a", " b"}}, {"", {""}}, {"a,,", {"a", "", ""}},
  };
  for (const auto& [text, names] : cases) {
    Setter s;
    Configuration c;
    s.set_option("debug.log_sections", text, 0);
    s.update_config(&c);
    EXPECT_EQ(c.debug.log_sections, names) << text;
  }
}

// The side effects of interpolation, bool_model_generation and
// unsat_core_generation against explicit values of the keys they touch.
TEST(ConfigurationKeys, SideEffectsAndExplicitKeys) {
  // The keys to set, in this order, and the values expected afterwards for top-level propagation,
  // proof generation and stored theory lemmas.
  struct Case {
    std::vector<std::pair<const char*, const char*>> set;
    bool toplevel;
    bool proofs;
    bool tlemmas;
  };
  // Two kinds of effect are told apart. Interpolation, Boolean models and any core level above 0
  // switch top-level propagation off, and interpolation and level 1 switch proofs on, whatever the
  // user set. Level 2 turns stored lemmas on only if dpll.store_tlemmas was not set, so an
  // explicit false wins there. Values of false or 0 have no effect on the other keys.
  const Case cases[] = {
      {{{"interpolation", "true"}, {"preprocessor.toplevel_propagation", "true"}}, false, true, false},
      {{{"interpolation", "true"}, {"proof_generation", "false"}}, false, true, false},
      {{{"interpolation", "false"}}, true, false, false},
      {{{"bool_model_generation", "true"}, {"preprocessor.toplevel_propagation", "true"}}, false, false, false},
      {{{"unsat_core_generation", "1"}, {"proof_generation", "false"}}, false, true, false},
      {{{"unsat_core_generation", "2"}}, false, false, true},
      {{{"unsat_core_generation", "2"}, {"dpll.store_tlemmas", "false"}}, false, false, false},
      {{{"unsat_core_generation", "3"}}, false, false, false},
      {{{"unsat_core_generation", "0"}, {"dpll.store_tlemmas", "true"}}, true, false, true},
  };
  for (const Case& t : cases) {
    Setter s;
    std::string trace;
    for (const auto& [k, v] : t.set) {
      s.set_option(k, v, 0);
      // The trace names the combination in a failure message, since the rows have no names of
      // their own.
      trace += std::string(k) + "=" + v + " ";
    }
    SCOPED_TRACE(trace);
    Configuration c;
    s.update_config(&c);
    EXPECT_EQ(c.preprocessor.toplevel_propagation, t.toplevel);
    EXPECT_EQ(c.proof_generation, t.proofs);
    EXPECT_EQ(c.dpll.store_tlemmas, t.tlemmas);
  }

  // An explicit false from configuration text counts as explicit too,
  // although it equals the default.
  Setter s;
  // Level 2 would turn the member on by itself. Comparing values cannot tell an entry of false
  // from no entry at all, so the setter has to know whether the key was set.
  s.set_option("unsat_core_generation", "2", 0);
  s.load_text("dpll.store_tlemmas = false\n");
  Configuration c;
  s.update_config(&c);
  EXPECT_FALSE(c.dpll.store_tlemmas);
}

TEST(ConfigurationKeys, InnerEnginesHaveKeysOfTheirOwn) {
  Setter s;
  // The three engines get the different values 1, 2 and 3, so a key wired to the wrong engine
  // gives a wrong number instead of passing by luck. They are also set in another order than they
  // are declared.
  s.set_option("theory.fp.dpll.restart_strategy", "1", 0);
  s.set_option("dpll.restart_strategy", "2", 0);
  s.set_option("theory.bv.lazydpll.restart_strategy", "3", 0);
  s.set_option("theory.fp.bit_blast_mode", "0", 0);
  Configuration c;
  s.update_config(&c);
  EXPECT_EQ(c.theory.fp.bv.lazydpll.restart_strategy, 1);
  EXPECT_EQ(c.dpll.restart_strategy, 2);
  EXPECT_EQ(c.theory.bv.lazydpll.restart_strategy, 3);
  EXPECT_EQ(c.theory.fp.bv.bit_blast_mode, 0);
  // BV keeps its default of 1 while FP is set to 0, although both members have the same name.
  EXPECT_EQ(c.theory.bv.bit_blast_mode, 1);
}

TEST(ConfigurationKeys, DirectSettingBeatsConfigurationTextInEitherOrder) {
  {
    Setter s;
    // The value is set before the text is loaded, so a rule of "the last one wins" would give true
    // here. The next block covers the other order.
    s.set_option("model_generation", "false", 0);
    s.load_text("model_generation = true\n");
    Configuration c;
    s.update_config(&c);
    EXPECT_FALSE(c.model_generation);
  }
  {
    Setter s;
    s.load_text("model_generation = true\n");
    Configuration c;
    s.update_config(&c);
    EXPECT_TRUE(c.model_generation);
    // The setter stays usable after an update. A new record is filled, so the false can only come
    // from this second pass.
    s.set_option("model_generation", "false", 0);
    Configuration d;
    s.update_config(&d);
    EXPECT_FALSE(d.model_generation);
  }
  {
    // The built-in default text's priority 3 loses to a file's 2 either way.
    Setter s;
    // A lower number is stronger. The 6 replaces the 5 because 2 beats 3, and the later 7 is
    // ignored because 3 cannot replace a value of priority 2.
    s.load_text("random_seed = 5\n", 3);
    s.load_text("random_seed = 6\n", 2);
    s.load_text("random_seed = 7\n", 3);
    Configuration c;
    s.update_config(&c);
    EXPECT_EQ(c.random_seed, 6);
  }
}

// A failing update leaves the values written before the failing key; the
// same setter, once mended, still gives the full result on that record.
TEST(ConfigurationKeys, UpdateAfterAFailedUpdateIsComplete) {
  Setter s;
  s.set_option("model_generation", "true", 0);
  s.set_option("random_seed", "0", 0);
  s.set_option("dpll.restart_strategy", "1", 0);
  s.load_text("theory.na.nta_eager = false\nnope = 1\n");
  Configuration c;
  // The invalid value wins over the kept warning of the bad entry.
  EXPECT_EQ(
      error_of<OptionParser::error>([&] { s.update_config(&c); }).rfind("invalid value for option random_seed", 0), 0u);
  // Keys are applied in declaration order. Model generation is the 4th key and was written before
  // the seed, the 8th, threw; the restart strategy is the 30th and was not reached. The text's
  // valid nta_eager entry was not applied either, so it still has its default.
  EXPECT_TRUE(c.model_generation);
  EXPECT_EQ(c.dpll.restart_strategy, 0);
  EXPECT_TRUE(c.theory.na.nta_eager);

  // Replacing the bad seed is all the mending needed. The bad text entry stays known to the
  // setter, so the next update runs through and then throws a warning instead of an error.
  s.set_option("random_seed", "5", 0);
  EXPECT_EQ(error_of<ConfigurationSetter::warning>([&] { s.update_config(&c); }),
            "1 error(s) while parsing the configuration file:\nunknown option: nope, value: 1");
  // The warning comes again on each update. A record that never saw the failure must end up equal
  // to c, which proves that nothing from the broken pass was skipped or left behind.
  Configuration fresh;
  EXPECT_THROW(s.update_config(&fresh), ConfigurationSetter::warning);
  EXPECT_TRUE(changed_fields(record_fields(fresh), record_fields(c)).empty());
  EXPECT_TRUE(c.model_generation);
  EXPECT_EQ(c.random_seed, 5);
  EXPECT_EQ(c.dpll.restart_strategy, 1);
  EXPECT_FALSE(c.theory.na.nta_eager);
}

// Failed entries are reported together, after every valid entry and every
// key was applied.
TEST(ConfigurationKeys, WarningComesAfterEveryValidEntry) {
  Setter s;
  // Bad and valid entries alternate, so stopping at the first bad one, or dropping what follows
  // it, would lose a setting checked below.
  s.load_text(
      "dpll.restart_strategy = x\n"
      "model_generation = true\n"
      "nope = 1\n"
      "theory.na.nta_eager = false\n");
  s.set_option("theory.arr.mode", "2", 0);
  Configuration c;
  // The record is complete even though update_config throws: this warning reports what was skipped
  // and does not undo anything. A caller may catch it and go on with c.
  const std::string msg = error_of<ConfigurationSetter::warning>([&] { s.update_config(&c); });
  // The message starts with the number of failed entries and lists them in the order of the text,
  // one per line, with no line break at the end.
  EXPECT_EQ(msg,
            "2 error(s) while parsing the configuration file:\n"
            "bad value for option: dpll.restart_strategy, value: x\n"
            "unknown option: nope, value: 1");
  EXPECT_TRUE(c.model_generation);
  EXPECT_FALSE(c.theory.na.nta_eager);
  // A key set directly, after the text was loaded, is applied as well; the warning must not keep
  // it from the record.
  EXPECT_EQ(c.theory.arr.mode, 2);
}

}  // namespace
