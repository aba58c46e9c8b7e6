// Helpers of the configuration tests: every member of a record by its path
// with its value as text (to compare whole records and see which fields a
// step changed), and a setter whose parser and sections tests may look at.
#ifndef TELD_TESTS_SMT_API_CONFIG_TEST_UTIL_H
#define TELD_TESTS_SMT_API_CONFIG_TEST_UTIL_H

#include "smt/terms/utils/configuration.h"
#include "smt/terms/utils/configurationsetter.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::testutil {

// path -> kind letter and value text ('b' bool, 'i' int, 'u' unsigned,
// 'd' double, 'f' float, 's' string, 'n' name list, 'q' rational).
using Fields = std::map<std::string, std::string>;

// Overload resolution picks the kind letter from the field's declared type, so a field that
// changes type also changes its text. A string literal passed as the value would land here and not
// in the std::string overload, because pointer to bool is a built-in conversion and beats a
// user-defined one; wrap such text in std::string first.
inline void put(Fields& m, const std::string& p, bool v) { m[p] = std::string("b:") + (v ? "true" : "false"); }
// An integer type without an overload of its own, such as a 64-bit one, is ambiguous among the
// arithmetic overloads and stops the build instead of being narrowed silently; give such a field
// its own overload.
inline void put(Fields& m, const std::string& p, int v) { m[p] = "i:" + std::to_string(v); }
inline void put(Fields& m, const std::string& p, unsigned v) { m[p] = "u:" + std::to_string(v); }
// Seventeen significant digits tell any two different finite doubles apart, so the smallest change
// shows up in a comparison: 0.1 becomes "d:0.10000000000000001". Six decimals would write both
// 1e-7 and 2e-7 as 0.000000.
inline void put(Fields& m, const std::string& p, double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  m[p] = std::string("d:") + b;
}
// Nine significant digits are enough to tell two different finite floats apart: 0.1f becomes
// "f:0.100000001". The cast only spells out the promotion to double that a variadic call makes
// anyway.
inline void put(Fields& m, const std::string& p, float v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
  m[p] = std::string("f:") + b;
}
inline void put(Fields& m, const std::string& p, const std::string& v) { m[p] = "s:" + v; }
// The leading count separates lists whose bracketed parts look alike: {} gives "n:0" and {""}
// gives "n:1[]", while {"a][b"} gives "n:1[a][b]" and {"a", "b"} gives "n:2[a][b]".
inline void put(Fields& m, const std::string& p, const std::vector<std::string>& v) {
  std::string t = "n:" + std::to_string(v.size());
  for (const std::string& s : v) {
    t += "[" + s + "]";
  }
  m[p] = t;
}
inline void put(Fields& m, const std::string& p, const QNumber& v) { m[p] = "q:" + v.to_str(); }

// The prefix s must bring its own trailing dot, since it is joined directly to the field name:
// "dpll." gives "dpll.restart_initial". The list is kept by hand, so a field added to the record
// stays invisible to comparisons until it gets a line here.
inline void dpll_fields(Fields& m, const std::string& s, const Configuration::Dpll& d) {
// TF uses its argument twice, as text for the path and as a member access for the value, so the
// two can't drift apart; renaming a field renames its path. It is undefined after the list because
// the other functions define it again over their own record.
#define TF(f) put(m, s + #f, d.f)
  TF(var_activity_factor);
  TF(clause_activity_factor);
  TF(branching_random_frequency);
  TF(restart_strategy);
  TF(restart_initial);
  TF(restart_geometric_factor);
  TF(agility_decay);
  TF(agility_high);
  TF(agility_low);
  TF(reduce_db_factor);
  TF(conflict_analysis_flag);
  TF(engine_flag);
  TF(store_tlemmas);
  TF(branching_initial_phase);
  TF(branching_cache_phase);
  TF(branching_random_invalidate_phase_cache);
  TF(branching_random_ignore_polarity);
  TF(ghost_filtering);
  TF(minimize_model);
  TF(allsat_minimize_model);
  TF(pop_btpoint_reset_var_order);
  TF(glucose_var_activity);
  TF(glucose_learnt_minimization);
  TF(interpolation_mode);
  TF(proof_simplification);
  TF(allsat_allow_duplicates);
  // A dotted argument works too: the same tokens form the path "preprocessor.mode" and the access
  // d.preprocessor.mode.
  TF(preprocessor.mode);
  TF(preprocessor.clause_size_limit);
  TF(preprocessor.subsumption_size_limit);
  TF(preprocessor.elimination_grow_limit);
  TF(preprocessor.elimination_phase);
  TF(preprocessor.elimination_recent_vars_only);
  TF(preprocessor.try_reelimination);
#undef TF
}

inline void bv_fields(Fields& m, const std::string& s, const Configuration::Theory::Bv& b) {
#define TF(f) put(m, s + #f, b.f)
  TF(enabled);
  TF(delay_propagated_eqs);
  TF(eager);
  TF(bit_blast_mode);
  TF(interpolation_mode);
  TF(div_by_zero_mode);
  TF(proof_simplification);
  TF(bv_opt_polarity);
  TF(bv_opt_branching);
  TF(bv_opt_engine);
#undef TF
  // Prefixes add up through the nested calls: from "theory.fp.bv." this passes
  // "theory.fp.bv.lazydpll.", so restart_initial ends up as
  // "theory.fp.bv.lazydpll.restart_initial".
  dpll_fields(m, s + "lazydpll.", b.lazydpll);
}

// Flattens the whole record into one map, which sorts the paths, so two records compare with ==
// whatever the order of the lines below. A field missing from these lists is ignored by such a
// comparison without any failure.
inline Fields record_fields(const Configuration& c) {
  Fields m;
#define TF(f) put(m, #f, c.f)
  TF(verbosity);
  TF(proof_generation);
  TF(interpolation);
  TF(model_generation);
  TF(bool_model_generation);
  TF(allow_bool_function_args);
  TF(unsat_core_generation);
  TF(shallow_incrementality);
  TF(random_seed);

  TF(debug.api_call_trace);
  TF(debug.api_call_trace_filename);
  TF(debug.api_call_trace_dump_config);
  TF(debug.dump_theory_lemmas);
  TF(debug.log_sections);
  TF(debug.solver_enabled);
  TF(debug.term_simplifications);
  TF(debug.trace_opt_internals);

  TF(preprocessor.toplevel_propagation);
  TF(preprocessor.toplevel_propagation_limit);
  TF(preprocessor.simplification);
  TF(preprocessor.free_input_propagation);
  TF(preprocessor.ite_minimization);
  TF(preprocessor.ite_minimization_call_limit);
  TF(preprocessor.interpolation_ite_elimination);
  TF(preprocessor.partial_nnf_conversion);
  TF(preprocessor.full_cnf_conversion);

  TF(theory.interface_eq_policy);
  TF(theory.pairwise_interface_eq);
  TF(theory.eq_propagation);
  TF(theory.pure_literal_filtering);
  TF(theory.interface_eq_batch_size);

  TF(theory.euf.enabled);
  TF(theory.euf.take_all_atoms);
  TF(theory.euf.dyn_ack);
  TF(theory.euf.dyn_ack_threshold);
  TF(theory.euf.dyn_ack_limit);
  TF(theory.euf.low_priority);

  TF(theory.la.enabled);
  TF(theory.la.lazy_expl_threshold);
  TF(theory.la.split_rat_eq);
  TF(theory.la.delay_alien);
  TF(theory.la.pivoting_greedy_threshold);
  TF(theory.la.interpolation_mode);
  TF(theory.la.interpolation_laz_use_floor);
  TF(theory.la.pure_equality_filtering);
  TF(theory.la.detect_euf_fragment);
  TF(theory.la.deduction_enabled);
  TF(theory.la.interpolation_laz_split_mixed_eq);
  TF(theory.la.eps_digits);
  TF(theory.la.inf_digits);
  TF(theory.la.laz_equality_elimination);
  TF(theory.la.laz_internal_branch_and_bound);
  TF(theory.la.laz_internal_branch_and_bound_limit);
  TF(theory.la.laz_cuts_from_proofs_mode);
  TF(theory.la.laz_enabled);
  TF(theory.la.laz_unit_cube_test);
  TF(theory.la.la_flag_a);
  TF(theory.la.dl_lemma_mode);
  TF(theory.la.dl_lemma_threshold);
  TF(theory.la.dl_lemma_dup_check);

  TF(theory.arr.enabled);
  TF(theory.arr.mode);
  TF(theory.arr.lazy_lemmas);
  TF(theory.arr.max_ext_lemmas);
  TF(theory.arr.enable_ext_polarity);
  TF(theory.arr.enable_ext_arg);
  TF(theory.arr.enable_witness);

  TF(theory.fp.enabled);
  TF(theory.fp.mode);
  TF(theory.fp.bv_combination_enabled);
  TF(theory.fp.acdcl_conflict_generalization);
  TF(theory.fp.interpolation_mode);
  TF(theory.fp.acdcl_single_propagation_limit);
  TF(theory.fp.acdcl_single_generalization_limit);
  TF(theory.fp.acdcl_generalization_fair);
  TF(theory.fp.minmax_zero_mode);
  TF(theory.fp.to_bv_overflow_mode);
  TF(theory.fp.fp_opt_polarity);
  TF(theory.fp.fp_opt_branching);
  TF(theory.fp.fp_opt_window);
  TF(theory.fp.fp_opt_engine);

  TF(theory.na.enabled);
  TF(theory.na.permanent_lemmas);
  TF(theory.na.eager_lemmas);
  TF(theory.na.enable_tangent_lemmas_frontier);
  TF(theory.na.tangent_lemmas_rat_approx);
  TF(theory.na.tangent_lemmas_limit);
  TF(theory.na.tangent_lemmas_enabled);
  TF(theory.na.sat_check_enabled);
  TF(theory.na.bound_lemmas_enabled);
  TF(theory.na.nta_enabled);
  TF(theory.na.nta_rat_approx);
  TF(theory.na.nta_rat_approx_limit);
  TF(theory.na.nta_sat_mode);
  TF(theory.na.nta_eager);
  TF(theory.na.div_by_zero_mode);

  TF(printer.bv_number_format);
  TF(printer.fp_number_format);
  TF(printer.defines_prefix);
  TF(printer.model_as_formula);

  TF(optimization.opt_param_1);
  TF(optimization.multi_objective_mode);
  TF(optimization.pb_sum_flags);
  TF(optimization.pb_sum_encoding);
  TF(optimization.maxsat_engine);
  TF(optimization.pb_max_circuit_size);
  TF(optimization.box_search_mode);
  TF(optimization.box_shuffle_objectives);
  TF(optimization.box_incr_label_others);
  TF(optimization.lex_engine);
  TF(optimization.pareto_engine);
  TF(optimization.pareto_search_mode);
  TF(optimization.opt_flag_3);
  TF(optimization.dpll.search_strategy);
  TF(optimization.dpll.log_search);
  TF(optimization.dpll.binary_unsat_step_limit);
  TF(optimization.dpll.opt_dpll_param_4);
  TF(optimization.dpll.bisection_ratio);
  TF(optimization.dpll.abs_threshold);
  TF(optimization.dpll.opt_dpll_param_7);
  TF(optimization.maxdpll.maxsat_use_learnt_clauses);
#undef TF
  // The same Dpll fields are written under three prefixes and the Bv fields under two. The
  // prefixes must differ, because put assigns through m[p] and a repeated path would overwrite the
  // earlier value.
  dpll_fields(m, "dpll.", c.dpll);
  bv_fields(m, "theory.bv.", c.theory.bv);
  bv_fields(m, "theory.fp.bv.", c.theory.fp.bv);
  return m;
}

// Paths whose values differ between a and b.
inline std::vector<std::string> changed_fields(const Fields& a, const Fields& b) {
  std::vector<std::string> out;
  // Walks the paths of a only, so a path found just in b is not reported. Two maps from
  // record_fields hold the same paths, and then the argument order doesn't matter. The result
  // comes out in path order.
  for (const auto& [path, text] : a) {
    auto it = b.find(path);
    if (it == b.end() || it->second != text) {
      out.push_back(path);
    }
  }
  return out;
}

// Every owner pointer of c that does not point where it should, by path.
inline std::vector<std::string> misplaced_owners(const Configuration& c) {
  // The expected addresses are taken from c itself, so an owner still pointing into another
  // record, as a plain memberwise copy would leave it, is listed, and so is a null one. An empty
  // result means the links checked here are right.
  std::vector<std::string> bad;
  // Taking const void* lets one lambda compare owners of different pointer types by address.
  auto check = [&](const char* path, const void* owner, const void* want) {
    if (owner != want) {
      bad.push_back(path);
    }
  };
  const Configuration::Theory& t = c.theory;
  check("debug", c.debug.owner, &c);
  check("preprocessor", c.preprocessor.owner, &c);
  check("dpll", c.dpll.owner, &c);
  // A nested record is expected to point at the record that directly holds it, here c.dpll and not
  // c.
  check("dpll.preprocessor", c.dpll.preprocessor.owner, &c.dpll);
  check("theory", t.owner, &c);
  check("theory.euf", t.euf.owner, &t);
  check("theory.la", t.la.owner, &t);
  check("theory.arr", t.arr.owner, &t);
  check("theory.bv", t.bv.owner, &t);
  // The exception to the nesting rule: a lazydpll sits inside a Bv but its owner is the whole
  // configuration, as for the main dpll. Its preprocessor on the next line points back at that
  // lazydpll. The copy under theory.fp.bv follows the same pattern.
  check("theory.bv.lazydpll", t.bv.lazydpll.owner, &c);
  check("theory.bv.lazydpll.preprocessor", t.bv.lazydpll.preprocessor.owner, &t.bv.lazydpll);
  check("theory.fp", t.fp.owner, &t);
  check("theory.fp.bv", t.fp.bv.owner, &t);
  check("theory.fp.bv.lazydpll", t.fp.bv.lazydpll.owner, &c);
  check("theory.fp.bv.lazydpll.preprocessor", t.fp.bv.lazydpll.preprocessor.owner, &t.fp.bv.lazydpll);
  check("theory.na", t.na.owner, &t);
  check("printer", c.printer.owner, &c);
  check("optimization", c.optimization.owner, &c);
  check("optimization.dpll", c.optimization.dpll.owner, &c.optimization);
  check("optimization.maxdpll", c.optimization.maxdpll.owner, &c.optimization);
  return bad;
}

// A setter with its keys declared, whose option parser and sections a test
// may look at.
struct Setter : ConfigurationSetter {
  // Declaring the options here means a test can load text and update a configuration at once, with
  // no set-up call to forget.
  Setter() { initialize_options(); }
  using ConfigurationSetter::parser_;
  using ConfigurationSetter::sections_;

  // Calls add up: entries of a later text are appended to the sections already read, so a test
  // that needs a fresh state needs a new Setter.
  void load_text(const std::string& text, int priority = 2) {
    std::istringstream in(text);
    load(in, priority);
  }
  std::string dump_text(const Configuration& c, const std::string& section = "") const {
    std::ostringstream out;
    dump(&c, out, section);
    return out.str();
  }
  // The (key, value) entries of a section; absent sections give none.
  std::vector<std::pair<std::string, std::string>> entries(const std::string& section) {
    std::vector<std::pair<std::string, std::string>> out;
    // Uses find so that asking for an absent section doesn't create it, which would disturb tests
    // that count sections_. The entries keep their order and repeated keys, so a test can see
    // both.
    auto it = sections_.find(section);
    if (it != sections_.end()) {
      for (const OptEntry& e : it->second) {
        out.emplace_back(e.key, e.value);
      }
    }
    return out;
  }
};

// The message of the E that f throws, or "<no error>".
template <class E, class F>
std::string error_of(F f) {
  // E is named by the caller and F is deduced, as in error_of<OptionParser::error>(f). An
  // exception that is not an E passes through to the test and fails it there, so a wrong type
  // isn't mistaken for "<no error>".
  try {
    f();
  } catch (const E& e) {
    // The return type is std::string, so the message is copied before the exception object is
    // destroyed.
    return e.what();
  }
  return "<no error>";
}

}  // namespace zolt::testutil

#endif
