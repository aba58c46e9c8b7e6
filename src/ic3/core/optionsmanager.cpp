// The IC3 engine's options: one table per section drives the keys, their
// kinds, help texts and checks; the records hold the defaults. The solver
// configurations are derived per job from the solver's defaults, the job's
// base settings, the user's solver settings and the job's fixed settings,
// in rising strength.

#include "ic3/core/optionsmanager.h"

#include "smt/terms/utils/exception.h"

#include <climits>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace zolt::ic3 {

namespace {

// Single settings beat option texts, which beat the solver's built-in text
// (a lower number is a stronger setting).
constexpr int kSinglePriority = 0;
// Handed to ConfigurationSetter::load for a whole text, while settings that arrive one at a time
// through set_option carry kSinglePriority.
constexpr int kTextPriority = 2;

// The range an integer key's value must lie in, and when it is checked.
struct IntCheck {
  // The choice shows after a failure: under BEFORE_STORE the record still has its old value, while
  // under AFTER_STORE and ALWAYS the refused value is already in the field when the exception
  // leaves copy_keys.
  enum When {
    NONE,
    // the value is refused before it reaches the field
    BEFORE_STORE,
    // the value is stored, then checked
    AFTER_STORE,
    // the field is checked at every update, whether the key holds a value
    ALWAYS,
  };
  // A default-made check is inert, because copy_keys does not call it under NONE. With another
  // choice a message must be given, since the null default cannot be turned into a string.
  When when = NONE;
  int lo = INT_MIN;
  int hi = INT_MAX;
  const char* message = nullptr;
  // whether the message ends with the offending value
  bool with_value = false;

  // Both bounds are inclusive: with lo 0 and hi 2 the values 0, 1 and 2 pass and 3 throws.
  void operator()(int v) const {
    if (v < lo || v > hi) {
      // The value is appended directly, so messages used with with_value end in a colon and a
      // blank: "invalid liveness mode: " and 7 give "invalid liveness mode: 7".
      throw Exception(with_value ? std::string(message) + std::to_string(v) : std::string(message));
    }
  }
};

// One row of a section's table. The kind tells the parser how to read the text, and the one
// non-null pointer among b, i and s tells copy_keys which field of Rec to write. The two must
// agree, which the builders in Keys see to.
template <class Rec>
struct KeyDef {
  const char* key;
  OptionType kind;
  // nullptr for the key whose help is made at construction (solver).
  const char* help;
  // copy_keys tests b first, then i, and takes s when both are null, so a row with all three null
  // would make it write through a null member pointer.
  bool Rec::*b;
  int Rec::*i;
  std::string Rec::*s;
  IntCheck check;
};

// Typed builders of a section's keys; the record type is fixed by Keys<Rec>
// so that fields of a record's bases convert to fields of the record.
template <class Rec>
struct Keys {
  // The builders set the kind and the matching member pointer together, so a table row cannot
  // pair, say, OPT_BOOL with an int field.
  static KeyDef<Rec> flag(const char* key, bool Rec::*f, const char* help) {
    return {key, OPT_BOOL, help, f, nullptr, nullptr, {}};
  }
  // Decimal digits only.
  static KeyDef<Rec> uint(const char* key, int Rec::*f, const char* help, IntCheck check = {}) {
    // Without an explicit check the default one with NONE is stored, and the number goes into the
    // field as the parser delivers it.
    return {key, OPT_UINT, help, nullptr, f, nullptr, check};
  }
  // Decimal digits with an optional leading minus.
  static KeyDef<Rec> sint(const char* key, int Rec::*f, const char* help) {
    // A signed key gets no range check, so negative values such as -1 reach the field like any
    // other.
    return {key, OPT_INT, help, nullptr, f, nullptr, {}};
  }
  // copy_keys passes the value of a text key to check_solver. A text key that does not name a
  // solver would therefore need a distinction there before it could be added.
  static KeyDef<Rec> text(const char* key, std::string Rec::*f, const char* help) {
    return {key, OPT_STR, help, nullptr, nullptr, f, {}};
  }
};

// The name does double duty: it is the key into section_parsers_ and the name under which
// do_parse_config looks up the section's entries. The title becomes the help group's heading and
// brings its own leading line break.
template <class Rec>
struct SectionDef {
  const char* name;
  const char* title;
  std::vector<KeyDef<Rec>> keys;
};

// The lower bound is fixed at 0, so at_most(2, ...) admits 0, 1 and 2. The caller picks the moment
// of the check, which decides whether a refused value stays in the record.
IntCheck at_most(int hi, const char* message, bool with_value, IntCheck::When when) {
  return {when, 0, hi, message, with_value};
}

// Zero is refused as well as negative values. Because of ALWAYS the field is tested even when its
// key is unset, so the record's default must itself be at least 1.
IntCheck positive(const char* message) { return {IntCheck::ALWAYS, 1, INT_MAX, message, true}; }

// Row order is the order of registration and of copying. The solver row passes a null help text,
// which register_keys replaces by the list of solvers found at run time.
const SectionDef<IC3CoreOptions>& ic3core_section() {
  using K = Keys<IC3CoreOptions>;
  using R = IC3CoreOptions;
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls build nothing. The other section tables work the same way.
  static const SectionDef<R> def{
      "ic3core",
      "\nCore IC3 options (section [ic3core]):",
      {
          K::flag("use_relind", &R::use_relind, "Use relative induction."),
          K::flag("try_norelind", &R::try_norelind, "When blocking a bad cube, try without relative induction first."),
          K::flag("short_cex", &R::short_cex, "Always produce shortest counterexamples."),
          K::flag("use_ctg", &R::use_ctg, "Use CTGs in cube generalization."),
          K::uint("genmodel_maxfail", &R::genmodel_maxfail, "Max number of failures in model generalization."),
          K::uint("genmodel_maxiter", &R::genmodel_maxiter, "Max number of iterations in model generalization."),
          K::flag("genmodel_dr", &R::genmodel_dr,
                  "If true, use dual-rail for CTI generalization even if the transition relation is functional."),
          K::text("solver", &R::solver, nullptr),
          K::uint("solve_approx_limit", &R::solve_approx_limit,
                  "Max number of decisions in approximated sat checks (0: always use precise sat checks)."),
          K::uint("max_frames", &R::max_frames,
                  "Max number of frames, after reaching which the search is aborted. (0: never abort)"),
          K::uint("indgen_down_maxfail", &R::indgen_down_maxfail,
                  "Max number of consecutive failures of down in inductive generalization (0: unlimited)."),
          K::uint("indgen_maxiter", &R::indgen_maxiter,
                  "Max number of rounds in iterative inductive generalization (0: unlimited)."),
          K::flag("debug_check_witness", &R::debug_check_witness, "If true, check correctness of produced witness."),
          K::uint("reduce_inv", &R::reduce_inv, "If true, try to reduce the size of inductive invariants."),
      }};
  return def;
}

// The fields come from three structs: the preimage keys from SmtPreimageOptions, cubegen_use_itp
// from SmtGeneralizerOptions and cube_semsub from IC3SmtOptions itself. A preimage_diseq_mode of 3
// is stored first and then refused, with a message that does not show the number.
const SectionDef<IC3SmtOptions>& ic3smt_section() {
  using K = Keys<IC3SmtOptions>;
  using R = IC3SmtOptions;
  static const SectionDef<R> def{
      "ic3smt",
      "\nSMT-IC3 options (section [ic3smt]):",
      {
          K::flag("preimage_use_qelim", &R::preimage_use_qelim, "Use quantifier elimination for SMT preimage."),
          K::flag("preimage_split_eq", &R::preimage_split_eq, "Split equalities in SMT preimage."),
          K::uint("preimage_diseq_mode", &R::preimage_diseq_mode,
                  "How to handle disequalities in SMT preimage. Possible values are:\n"
                  "- 0 : split disequalities (a != b) into (a < b) | (a > b)\n"
                  "- 1 : instantiate variables to eliminate in disequalities\n"
                  "- 2 : ignore disequalities (might produce spurious cex).",
                  at_most(2, "invalid value for ic3smt.preimage_diseq_mode", false, IntCheck::AFTER_STORE)),
          K::uint("preimage_qelim_maxpivots", &R::preimage_qelim_maxpivots, "Max number of pivots in SMT preimage."),
          K::flag("preimage_use_vts", &R::preimage_use_vts,
                  "Use model-based virtual term substitution algorithm for quantifier elimination in SMT "
                  "preimage."),
          K::flag("cubegen_use_itp", &R::cubegen_use_itp, "Use interpolants for SMT cube generalization."),
          K::flag("cube_semsub", &R::cube_semsub, "Use semantic subsumption for cubes."),
      }};
  return def;
}

// The refinement keys and max_init_preds belong to the base AbsRefinerOptions, the rest to
// IC3SmtAbsOptions. ctigar also has a key max_init_preds; the two do not clash, because a section
// has its own parser and its own record.
const SectionDef<IC3SmtAbsOptions>& varnic_section() {
  using K = Keys<IC3SmtAbsOptions>;
  using R = IC3SmtAbsOptions;
  static const SectionDef<R> def{
      "varnic",
      "\nVarnic options (section [varnic]):",
      {
          K::flag("refine_consider_trace", &R::refine_consider_trace,
                  "Consider the trace found by IC3 when doing abstraction refinement."),
          K::flag("refine_minimize_preds", &R::refine_minimize_preds,
                  "Minimize number of predicates during abstraction refinement."),
          K::uint("max_init_preds", &R::max_init_preds, "Max number of predicates to add initially."),
          K::uint("refine_minimize_preds_maxiter", &R::refine_minimize_preds_maxiter,
                  "Max number of iterations in predicate minimization."),
          K::uint("refine_minimize_preds_maxfail", &R::refine_minimize_preds_maxfail,
                  "Max number of failures in predicate minimization."),
          K::uint("refinement_mode", &R::refinement_mode,
                  "Refinement mode. Possible values are:\n- 0 : monolithic\n- 1 : incremental forward\n"
                  "- 2 : incremental backward.",
                  at_most(2, "invalid value for varnic.refinement_mode", false, IntCheck::AFTER_STORE)),
          K::flag("add_initial_reset", &R::add_initial_reset, "Preprocess model by adding initial reset state."),
          K::flag("make_simple_property", &R::make_simple_property,
                  "Preprocess model by replacing the property with a single state var."),
          K::flag("abstract_bool_vars", &R::abstract_bool_vars, "Abstract boolean state vars."),
          K::flag("abstract_cex", &R::abstract_cex, "If true, return an abstract counterexample trace."),
      }};
  return def;
}

// None of these keys has a range check. param_monotonic_atmost starts at -1 for no bound, and
// since its key takes digits only, no value of the key can bring that state back once a bound is
// stored.
const SectionDef<IC3SmtParamOptions>& ic3param_section() {
  using K = Keys<IC3SmtParamOptions>;
  using R = IC3SmtParamOptions;
  static const SectionDef<R> def{
      "ic3param",
      "\nIC3-Param options (section [ic3param]):",
      {
          K::uint("param_blktrace_maxlen", &R::param_blktrace_maxlen,
                  "Max length of cex trace when blocking a bad parameter region."),
          K::uint("param_blktrace_maxpiv", &R::param_blktrace_maxpiv,
                  "Max number of pivot operations when blocking a bad trace."),
          K::flag("param_minreg", &R::param_minreg, "If true, minimize the final parameter region."),
          K::flag("param_monotonic", &R::param_monotonic, "If true, assume monotonicity of parameters."),
          K::flag("param_monotonic_layering", &R::param_monotonic_layering,
                  "Use layering algorithm for monotonic parameters."),
          K::uint("param_monotonic_atmost", &R::param_monotonic_atmost,
                  "Set upper bound to the number of falsified parameters in monotonic mode."),
          K::flag("param_blk_ptrace", &R::param_blk_ptrace,
                  "If true, use also full cex traces for blocking bad parameter regions."),
          K::flag("param_blk_preg_qflush", &R::param_blk_preg_qflush,
                  "If true, flush the proof obligation queue when blocking a bad parameter region."),
      }};
  return def;
}

// Numbers are stored here without a check, so a reader of the record has to handle 0 itself, as
// for refine_max_steps, where 0 stands for no bound.
const SectionDef<CTIGAROptions>& ctigar_section() {
  using K = Keys<CTIGAROptions>;
  using R = CTIGAROptions;
  static const SectionDef<R> def{
      "ctigar",
      "\nCTIGAR options (section [ctigar]):",
      {
          K::uint("refine_caf_threshold", &R::refine_caf_threshold,
                  "Number of consecution abstraction failures before triggering a refinement."),
          K::flag("refine_add_extra_preds", &R::refine_add_extra_preds,
                  "Extract additional predicates during refinement."),
          K::flag("use_lifting", &R::use_lifting, "If false, disable cube lifting."),
          K::uint("max_init_preds", &R::max_init_preds, "Max number of additional predicates to add initially."),
          K::uint("refine_max_steps", &R::refine_max_steps,
                  "Max number of steps to refine in a counterexample trace (0: unbounded)."),
      }};
  return def;
}

// Even a single key needs a full table, because for_each_section hands all sections to the same
// generic calls.
const SectionDef<HornClausesOptions>& horn_section() {
  using K = Keys<HornClausesOptions>;
  using R = HornClausesOptions;
  static const SectionDef<R> def{"horn",
                                 "\nHorn Clauses options (section [horn]):",
                                 {
                                     K::uint("optimization_level", &R::optimization_level,
                                             "Optimization level when converting from horn clauses."),
                                 }};
  return def;
}

// The two k-zeno increment keys use sint because their sign selects the behaviour, and a
// digits-only key could not express it. The mode is checked before it is stored, so a refused
// number such as 7 leaves the earlier mode, 2 by default, in place.
const SectionDef<LivenessOptions>& live_section() {
  using K = Keys<LivenessOptions>;
  using R = LivenessOptions;
  static const SectionDef<R> def{
      "live",
      "\nLiveness options (section [live]):",
      {
          K::uint("mode", &R::mode,
                  "Liveness mode. Possible values are:\n- 0 : no liveness support\n- 1 : (abstract) l2s\n"
                  "- 2 : k-liveness\n- 3 : k-zeno.",
                  at_most(2, "invalid liveness mode: ", true, IntCheck::BEFORE_STORE)),
          K::flag("l2s_use_ranking", &R::l2s_use_ranking, "Use ranking functions in l2s."),
          K::flag("l2s_use_klive", &R::l2s_use_klive, "Use k-liveness in l2s."),
          K::uint("l2s_max_unroll", &R::l2s_max_unroll, "Max unrolling for prefix refinement in l2s."),
          K::uint("l2s_max_lassos", &R::l2s_max_lassos, "Max number of simple lassos to enumerate in l2s refinement."),
          K::flag("l2s_eager_refine", &R::l2s_eager_refine, "Use eager refinement in l2s."),
          K::flag("l2s_use_bmc", &R::l2s_use_bmc, "Use BMC for falsification in l2s."),
          K::flag("l2s_refine_ranktemplates", &R::l2s_refine_ranktemplates, "Use ranking templates in l2s refinement."),
          K::flag("klive_use_bmc", &R::klive_use_bmc, "Use BMC for falisification in klive/kzeno."),
          K::uint("klive_bmc_first_k", &R::klive_bmc_first_k,
                  "Depth of one BMC lasso search made before K grows, once IC3 has not proved the property "
                  "within a few frames (0: none; needs klive_use_bmc)."),
          K::uint("klive_min_k", &R::klive_min_k, "Minimum value of K for k-liveness."),
          K::uint("klive_max_k", &R::klive_max_k,
                  "Maximum value of K for k-liveness, after reaching which the search is aborted (0: never "
                  "abort)."),
          K::sint("kzeno_increment", &R::kzeno_increment,
                  "Increment mode for k-zeno algorithm (positive: fixed amount; zero: cex-based; negative: "
                  "cex-based with offset)."),
          K::sint("kzeno_increment_frequency", &R::kzeno_increment_frequency,
                  "Frequency of time bound increments for k-zeno algorithm (negative: never increment; zero: "
                  "always-increment; positive N: increment every N kliveness increments)."),
          K::flag("klive_use_counter", &R::klive_use_counter,
                  "If true, use an integer counter instead of an absorbing circuit for counting live signal "
                  "violations."),
      }};
  return def;
}

// use_kliveness is a setting of its own and does not follow the mode of section live.
const SectionDef<BmcOptions>& bmc_section() {
  using K = Keys<BmcOptions>;
  using R = BmcOptions;
  static const SectionDef<R> def{
      "bmc",
      "\nBMC options (section [bmc]):",
      {
          K::flag("use_kliveness", &R::use_kliveness, "Use k-liveness."),
          K::flag("incremental", &R::incremental, "Do incremental BMC."),
          K::uint("max_k", &R::max_k,
                  "Maximum value of K, after reaching which the search is aborted (0: never abort)."),
      }};
  return def;
}

// max_k has the same name as a key of bmc but its own parser and field: a max_k of 10 set for
// section kind leaves the BMC limit at its default of 0.
const SectionDef<KInductionOptions>& kind_section() {
  using K = Keys<KInductionOptions>;
  using R = KInductionOptions;
  static const SectionDef<R> def{
      "kind",
      "\nK-induction options (section [kind]):",
      {
          K::flag("use_abstraction", &R::use_abstraction, "Use implicit abstraction."),
          K::uint("max_k", &R::max_k,
                  "Maximum value of K, after reaching which the search is aborted (0: never abort)."),
      }};
  return def;
}

// refine_add_initial_axioms is a bit set without a range check: 5 is 1 + 4 and asks for the
// commutative and the zero axioms, and the default 8191 is the sum of the thirteen bits from 1 to
// 4096. Keys are copied in row order, so a refused refine_mode stops all rows below it from being
// copied, while the exponential precision, the last row, is checked after the others are in.
const SectionDef<LinearizationOptions>& linearization_section() {
  using K = Keys<LinearizationOptions>;
  using R = LinearizationOptions;
  static const SectionDef<R> def{
      "linearization",
      "\nLinearization options (section [linearization]):",
      {
          K::uint("refine_mode", &R::refine_mode,
                  "Linearization abstraction refinement mode. Possible values are:\n"
                  "- 0 : use BMC unrolling for the length of the current abstract trace.\n"
                  "- 1 : use also the current abstract trace.",
                  at_most(1, "invalid value for linearization.refine_mode: ", true, IntCheck::AFTER_STORE)),
          K::uint("refine_add_initial_axioms", &R::refine_add_initial_axioms,
                  "Options for adding different kind of initial axioms (simple properties about the functions). "
                  "INT should be a bitwise-or of the following values:\n"
                  "- 0 : no initial axioms\n"
                  "- 1 : multiplication commutative axioms\n"
                  "- 2 : multiplication sign axioms\n"
                  "- 4 : multiplication zero axioms\n"
                  "- 8 : multiplication neutral axioms\n"
                  "- 16 : multiplication proportionality axiomx\n"
                  "- 32 : exp lower bound axioms\n"
                  "- 64 : exp zero axioms\n"
                  "- 128 : sin bound axioms\n"
                  "- 256 : sin zero axioms\n"
                  "- 512 : sin symmetry axioms\n"
                  "- 1024 : sin phase axioms\n"
                  "- 2048 : sin pi axioms\n"
                  "- 4096 : sin significant values axioms\n"),
          K::flag("refine_monotone", &R::refine_monotone, "Use Monotonicity Lemmas in the refinement"),
          K::flag("refine_tangent", &R::refine_tangent, "Use Tangent Lemma in the refinemnt"),
          K::flag("refine_tangent_triple", &R::refine_tangent_triple,
                  "Also instantiate tangent lemmas for the abstract multiplication value given by the solver. "
                  "Works with refine_tangent=true"),
          K::flag("refine_tangent_rounding", &R::refine_tangent_rounding,
                  "Use rounding with floor and ceiling when instantiating tangent lemmas. Works with "
                  "refine_tangent=true"),
          K::flag("refine_tangent_frontier", &R::refine_tangent_frontier,
                  "Maintain tangent frontier for each multiplication and instantiate more tangent lemmas when the "
                  "spurious point is outside the frontier. Works with refine_tangent=true"),
          K::flag("refine_secant", &R::refine_secant, "Use Secant Lemma in the refinemnt"),
          K::flag("refine_preprocess_bounds", &R::refine_preprocess_bounds,
                  "Instantiate tangent lemmas upfront for the simple bounds present in the refinement formula"),
          K::flag("refine_sat_strategy", &R::refine_sat_strategy, "Try to find model along the multiplication lines"),
          K::flag("refine_sat_strategy_reduced_assignment", &R::refine_sat_strategy_reduced_assignment,
                  "Use reduced boolean assignment with refine_sat_strategy"),
          K::flag("refine_reduced_assignment", &R::refine_reduced_assignment,
                  "Perform refinement for terms that appear in reduced boolean assignment"),
          K::flag("refine_axioms_unsatcore", &R::refine_axioms_unsatcore,
                  "Extract unsat core of the instantiated lemmas"),
          K::flag("refine_reduce_axioms", &R::refine_reduce_axioms,
                  "Try reducing axioms before adding to the transition system"),
          K::flag("refine_reuse_axioms", &R::refine_reuse_axioms, "Reuse axioms learned in previous refinements"),
          K::uint(
              "refine_rational_approx", &R::refine_rational_approx,
              "Use rational approximation for refinement points. Setting the value to zero disables the "
              "option, whereas larger positive value increases the precision of the approximation.",
              IntCheck{IntCheck::ALWAYS, 0, INT_MAX, "invalid value for linearization.refine_rational_approx: ", true}),
          K::uint("refine_trig_initial_precision", &R::refine_trig_initial_precision,
                  "Initial Precision for the taylor series used for the refinement of the sin, (cos and tan) "
                  "function(s). Choose the value strictly bigger than zero -- higher value mean higher precision.",
                  positive("invalid value for linearization.refine_trig_initial_precision: ")),
          K::uint("refine_exp_initial_precision", &R::refine_exp_initial_precision,
                  "Initial Precision for the taylor series used for the refinement of the exp function. Choose "
                  "the value strictly bigger than zero -- higher value mean higher precision.",
                  positive("invalid value for linearization.refine_exp_initial_precision: ")),
      }};
  return def;
}

// The solver help of the ic3core key solver, from the names available.
std::string solver_help() {
  std::string help = "SAT or SMT solver to use. Available solvers:";
  // Each name brings its own leading blank, so the names a and b end the text with "Available
  // solvers: a b."
  for (const std::string& name : IC3SolverFactory::get_names()) {
    help += " " + name;
  }
  return help + ".";
}

// Declares the keys to the parser without touching a record. It has to run before set_option or
// do_parse_config can hand that parser a value for them.
template <class Rec>
void register_keys(OptionParser& parser, const SectionDef<Rec>& def) {
  // The group is set before the keys are added, so that they are filed under this section's title
  // when help is printed by group.
  parser.set_cur_help_group(def.title);
  for (const KeyDef<Rec>& k : def.keys) {
    // The null test guards the string constructor, which must not be given a null pointer. Any key
    // without a help text would get the solver list.
    parser.add_option(k.key, k.kind, k.help != nullptr ? std::string(k.help) : solver_help());
  }
}

// Compares the exact spelling, case included, with the names the factory reports at this moment.
// If the factory reports none, every name is refused.
void check_solver(const std::string& name) {
  for (const std::string& known : IC3SolverFactory::get_names()) {
    if (name == known) {
      return;
    }
  }
  throw Exception("unknown solver: " + name);
}

// Copies every key that holds a value into its field, checking as it goes;
// a failing check leaves the later keys as they were.
template <class Rec>
void copy_keys(const OptionParser& parser, const SectionDef<Rec>& def, Rec& rec) {
  // A field whose key holds no value is not written, except that ALWAYS still checks it. Defaults
  // therefore survive, and so does a change made directly in a record.
  for (const KeyDef<Rec>& k : def.keys) {
    if (k.b != nullptr) {
      // Not initialised, so it may be read only after the getter has returned true. The same holds
      // for the int below.
      bool v;
      if (parser.get_bool_option(k.key, &v)) {
        rec.*k.b = v;
      }
    } else if (k.i != nullptr) {
      int v;
      // The result is kept rather than tested at once, because the ALWAYS case has work to do even
      // without a value.
      const bool has = parser.get_int_option(k.key, &v);
      switch (k.check.when) {
        case IntCheck::NONE:
          if (has) {
            rec.*k.i = v;
          }
          break;
        case IntCheck::BEFORE_STORE:
          if (has) {
            // The check throws before the assignment is reached, so the field keeps its former
            // value.
            k.check(v);
            rec.*k.i = v;
          }
          break;
        case IntCheck::AFTER_STORE:
          if (has) {
            rec.*k.i = v;
            // On failure the refused value remains in the field. A caller that goes on after the
            // exception, or after load has returned false, reads that value.
            k.check(v);
          }
          break;
        case IntCheck::ALWAYS:
          if (has) {
            rec.*k.i = v;
          }
          // Tests the field and not v, which has no value when the key is unset. A 0 left in a
          // field that must be positive thus fails again at each update until the key supplies a
          // good value.
          k.check(rec.*k.i);
          break;
      }
    } else {
      std::string v;
      if (parser.get_str_option(k.key, &v)) {
        // Stored before the name is checked, so an unknown solver name stays in the record after
        // the exception.
        rec.*k.s = v;
        check_solver(v);
      }
    }
  }
}

// Indexed by ZoltrixMode, so the order must follow the enum. A mode added without a name would
// leave a null pointer here, which set_option would compare with a string. Each name must start
// with kAllJobsSection, because set_option recognises solver sections by that prefix.
constexpr const char* kConfigNames[OptionsManager::NUM_MODES] = {
    "zoltrix-solver", "zoltrix-qelim", "zoltrix-itp", "zoltrix-itpgen", "zoltrix-ic3solver",
};

// The section of settings for every job.
constexpr const char* kAllJobsSection = "zoltrix";

// Registered by initialize_zolt_options and read back by update_zolt_options; both use this
// constant so that the spelling cannot drift apart.
constexpr const char* kResetFrequencyKey = "reset_frequency";

// Bits of preprocessor.simplification the engine turns off.
constexpr int kIteSimplifications = 1;
constexpr int kArithSimplifications = 16;

// Bits of the model's feature word that need the richer solver set-up.
constexpr unsigned kFeatUF = 0x4;
constexpr unsigned kFeatArrays = 0x10;
constexpr unsigned kFeatNonLinear = 0x100;

}  // namespace

// Written out because the configuration is duplicated through copy_to. The member is first
// default-constructed and then overwritten. A new field of this struct must be added here and in
// the assignment by hand, while fields of the base are covered by the base's own copy.
ZoltrixOptions::ZoltrixOptions(const ZoltrixOptions& other) : IC3SatSolverOptions(other) {
  other.config.copy_to(&config);
}

ZoltrixOptions& ZoltrixOptions::operator=(const ZoltrixOptions& other) {
  // Keeps copy_to from being run with the same configuration as source and target.
  if (this != &other) {
    IC3SatSolverOptions::operator=(other);
    other.config.copy_to(&config);
  }
  return *this;
}

// Pairs each table with its record and calls f for one pair after the other. The record types
// differ, so f must be a generic callable. The order here is the order of the printed help and of
// updating: an exception in one section leaves the records of the later ones untouched.
template <class F>
void OptionsManager::for_each_section(F&& f) {
  f(ic3core_section(), ic3core_);
  f(ic3smt_section(), ic3smt_);
  f(varnic_section(), varnic_);
  f(ic3param_section(), ic3param_);
  f(ctigar_section(), ctigar_);
  f(horn_section(), horn_);
  f(live_section(), live_);
  f(bmc_section(), bmc_);
  f(kind_section(), kind_);
  f(linearization_section(), linearization_);
}

// The steps depend on each other: the parsers must exist before keys are registered in them, and
// the configurations must be allocated before the final load derives their contents.
OptionsManager::OptionsManager() {
  for_each_section([this](const auto& def, auto&) {
    // Inserted explicitly so that the parser gets the value style for its boolean keys; the later
    // lookups with operator[] rely on finding this entry.
    section_parsers_.insert({def.name, OptionParser(BOOL_STYLE_VALUE)});
  });
  for (auto& c : configs_) {
    c = std::make_unique<Configuration>();
  }
  initialize_ic3_options();
  initialize_zolt_options();
  // An empty name is loaded as an empty text, which runs the whole update once, so the
  // configurations are derived before the first caller asks for one.
  load(std::string());
}

OptionsManager::~OptionsManager() = default;

// Plain array indexing, so the mode must be one of the five enumerators. The returned pointer
// refers to a literal and stays valid.
const char* OptionsManager::config_name(ZoltrixMode mode) { return kConfigNames[mode]; }

// Called only from the constructor, so the IC3 keys are registered once, unlike the solver keys,
// which initialize_zolt_options registers again at each update.
void OptionsManager::initialize_ic3_options() {
  for_each_section([this](const auto& def, auto&) { register_keys(section_parsers_[def.name], def); });
}

// Runs in the constructor and again at the start of each update_options. The engine's own key has
// to be added after the reset and the solver's keys, or the lookup in update_zolt_options would
// not find it.
void OptionsManager::initialize_zolt_options() {
  parser_.reset();
  initialize_options();
  parser_.add_option(kResetFrequencyKey, OPT_UINT, "Solver reset frequency in IC3.");
}

// Neither path changes a record or a configuration at once; the setting shows only after the next
// update_options. A wrong solver key or value is therefore reported later than a wrong IC3 one.
void OptionsManager::set_option(const std::string& section, const std::string& key, const std::string& value) {
  // rfind with position 0 tests for a prefix. A name such as "zoltrix-foo" enters this branch and
  // is refused in it, whereas "ic3core" goes on to the section parsers.
  if (section.rfind(kAllJobsSection, 0) == 0) {
    bool known = section == kAllJobsSection;
    for (const char* name : kConfigNames) {
      known = known || section == name;
    }
    if (!known) {
      throw Exception("unknown options section " + section);
    }
    // Appended, not replaced, so a key set twice has two entries, which activate_zolt_config
    // replays in the order they were given.
    sections_[section].push_back(OptEntry{key, value, kSinglePriority});
    return;
  }
  // Looked up with find because operator[] on a map would create a parser for a misspelt section
  // instead of reporting it.
  auto it = section_parsers_.find(section);
  if (it == section_parsers_.end()) {
    throw Exception("unknown options section " + section);
  }
  it->second.parse_option(key, value, kSinglePriority);
}

// Failures of type Exception become a false result; other exceptions pass through. A false result
// does not roll anything back: sections copied before the failing one already have their new
// values.
bool OptionsManager::load(std::istream& in) {
  try {
    reset();
    load_default();
    // The qualification is needed because the load functions of this class hide the base's
    // two-argument one. The entries it reads are given the text priority.
    ConfigurationSetter::load(in, kTextPriority);
    // A feature word of 0 counts as unclassified and keeps uninterpreted functions enabled. Once
    // the model's features are known, update_options has to be called with them for the narrower
    // set-up.
    update_options(0);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

bool OptionsManager::load(const std::string& file_name) {
  if (file_name.empty()) {
    std::istringstream empty;
    return load(empty);
  }
  // A file that cannot be read is a failed load, not an empty text: the
  // caller asked for settings that did not arrive.
  std::error_code ec;
  // On some platforms a directory can be opened as a stream and fails only on reading, which would
  // look like an empty text. With the error code argument a missing path does not throw but falls
  // through to the open below, which fails.
  if (std::filesystem::is_directory(file_name, ec)) {
    return false;
  }
  std::ifstream in(file_name);
  if (!in) {
    return false;
  }
  return load(in);
}

// Can be called repeatedly, for instance after set_option or when the features become known.
// Called directly, it lets exceptions from the checks reach the caller; only load catches them.
void OptionsManager::update_options(unsigned features) {
  initialize_zolt_options();
  // Comes before the solver configurations, so a refused IC3 value stops the update while those
  // still have their previous contents.
  update_ic3_options(features);
  for (int mode = 0; mode < NUM_MODES; ++mode) {
    update_zolt_options(static_cast<ZoltrixMode>(mode), features);
  }
}

// Feeds the recorded entries of an IC3 section to its parser. They did not come through
// set_option, which gives IC3 settings to the parser directly.
void OptionsManager::do_parse_config(const char* section) {
  // A section without entries is normal: its parser may still hold single settings, which
  // copy_keys picks up afterwards.
  auto entries = sections_.find(section);
  if (entries == sections_.end()) {
    return;
  }
  OptionParser& parser = section_parsers_[section];
  for (const OptEntry& e : entries->second) {
    // The entries are parsed again at each update, after any single settings. Passing their own
    // priority is what keeps a text entry from displacing a stronger single setting that was
    // parsed earlier.
    parser.parse_option(e.key, e.value, e.priority);
  }
}

void OptionsManager::update_ic3_options(unsigned) {
  // A section is parsed and copied before the next one starts, so the first bad section ends the
  // update with the earlier ones complete.
  for_each_section([this](const auto& def, auto& rec) {
    do_parse_config(def.name);
    copy_keys(section_parsers_[def.name], def, rec);
  });
}

// Replays the recorded entries of one solver section into the base class, where update_config
// later takes them from. Keys and values are first examined here, since set_option only recorded
// them.
void OptionsManager::activate_zolt_config(const std::string& name) {
  auto entries = sections_.find(name);
  if (entries == sections_.end()) {
    return;
  }
  for (const OptEntry& e : entries->second) {
    // Qualified because the name alone finds this class's set_option, which takes section, key and
    // value and has no place for a priority.
    ConfigurationSetter::set_option(e.key, e.value, e.priority);
  }
}

// Builds one job's configuration from scratch. The order carries the strength: init_config lays
// the base, update_config writes the user's settings over it, and finish_config comes last so that
// its values win.
void OptionsManager::update_zolt_options(ZoltrixMode mode, unsigned features) {
  Configuration* config = configs_[mode].get();
  // The section for all jobs is replayed before the job's own one, for example "zoltrix" and then
  // "zoltrix-itp".
  activate_zolt_config(kAllJobsSection);
  activate_zolt_config(kConfigNames[mode]);
  init_config(config, mode, features);
  update_config(config);
  finish_config(config, mode, features);
  int frequency;
  // There is one frequency for all jobs. update_options visits the modes in enum order, so the
  // value read for IC3SOLVER is written last; without a value the field keeps what it had, 1000 at
  // the start.
  if (parser_.get_int_option(kResetFrequencyKey, &frequency)) {
    reset_frequency_ = frequency;
  }
}

// Sets the defaults and the job's base values, which the user can still change. Only the three
// feature bits tested here matter: 0x104 has two of them and is rich, 0 is rich as unclassified,
// and 0x8 has none and is not.
void OptionsManager::init_config(Configuration* config, ZoltrixMode mode, unsigned features) {
  // An unclassified model may hold anything.
  const bool rich = features == 0 || (features & (kFeatUF | kFeatArrays | kFeatNonLinear)) != 0;
  // Overwrites the object in place, so nothing from an earlier derivation, such as another feature
  // word, remains.
  Configuration().copy_to(config);
  // Quantifier elimination starts from the plain solver defaults whatever the features are;
  // finish_config switches its theories off itself.
  if (mode == QELIM) {
    return;
  }
  if (mode == SOLVER || mode == IC3SOLVER) {
    // The interpolating jobs are left out here, and finish_config forces this to false for them.
    config->theory.bv.eager = true;
  }
  config->theory.la.split_rat_eq = false;
  config->theory.la.pure_equality_filtering = true;
  config->dpll.ghost_filtering = true;
  // This is a base value, so a user setting can turn the theory on again even for a model that
  // does not need it.
  if (!rich) {
    config->theory.euf.enabled = false;
  }
  // The only point in which ITPGEN differs from ITP; finish_config treats the two alike. As a base
  // value it can be changed by a user setting.
  if (mode == ITPGEN) {
    config->theory.la.interpolation_mode = 2;
  }
}

// Applied after the user's settings, so what is assigned here cannot be changed from an option
// text or by set_option. A value meant to be adjustable belongs in init_config.
void OptionsManager::finish_config(Configuration* config, ZoltrixMode mode, unsigned) {
  // Clears one bit for all jobs and leaves the others as the user set them: 31 becomes 15, and 15
  // stays 15.
  config->preprocessor.simplification &= ~kArithSimplifications;
  switch (mode) {
    case SOLVER:
      break;
    case QELIM:
      // Quantifier elimination enumerates models of pure arithmetic and
      // blocks each with a clause the engine must keep.
      config->theory.eq_propagation = false;
      // These four theories are switched off whatever the user asked for, so this job's solver
      // must be given arithmetic formulas only.
      config->theory.euf.enabled = false;
      config->theory.arr.enabled = false;
      config->theory.bv.enabled = false;
      config->theory.fp.enabled = false;
      config->dpll.allsat_minimize_model = true;
      config->model_generation = true;
      config->preprocessor.toplevel_propagation = false;
      // The other jobs turn this off in init_config as a changeable base; here it is set on last
      // and is binding.
      config->theory.la.split_rat_eq = true;
      config->dpll.engine_flag = false;
      break;
    case ITP:
    case ITPGEN:
      // Interpolants need proofs over the formulas as given.
      config->proof_generation = true;
      config->interpolation = true;
      config->preprocessor.toplevel_propagation = false;
      // Overrides a user setting that asks for the eager treatment, which the SOLVER and IC3SOLVER
      // jobs use by default.
      config->theory.bv.eager = false;
      config->preprocessor.interpolation_ite_elimination = true;
      break;
    case IC3SOLVER:
      // The incremental solver must keep every clause it is given, level-0
      // units and satisfied clauses included, and see its formulas as given.
      config->preprocessor.simplification &= ~kIteSimplifications;
      config->preprocessor.toplevel_propagation = false;
      config->dpll.engine_flag = false;
      break;
  }
}

// Reflects the last update, so settings recorded since then are missing until update_options runs.
// The shared reset frequency is added to the job's own configuration.
ZoltrixOptions OptionsManager::zoltrixopts(ZoltrixMode mode) const {
  ZoltrixOptions opts;
  opts.reset_frequency = reset_frequency_;
  configs_[mode]->copy_to(&opts.config);
  return opts;
}

// Allocates new objects, so a raw pointer to an earlier configuration would dangle. Callers
// outside get copies from zoltrixopts and are not affected. The IC3 records and recorded settings
// are not touched, and the job set-ups are missing until update_options derives them again.
void OptionsManager::reset() {
  for (auto& c : configs_) {
    c = std::make_unique<Configuration>();
  }
}

// The two flags choose the parts independently; with both false only the closing line break is
// written.
void OptionsManager::print_help(std::ostream& out, bool ic3, bool zoltrix) {
  if (ic3) {
    out << "\n* IC3 OPTIONS:\n";
    for_each_section([this, &out](const auto& def, auto&) {
      section_parsers_[def.name].print_help(out, "", PRINT_BY_GROUP, PRINT_STYLE_INDENTED);
    });
  }
  if (zoltrix) {
    // Lists the section names from the same constants that set_option accepts, giving "[zoltrix],
    // [zoltrix-solver]" and so on, so a new job appears in the help by itself.
    std::string header = "\n* Zoltrix OPTIONS (sections [";
    header += kAllJobsSection;
    header += "]";
    for (const char* name : kConfigNames) {
      header += ", [";
      header += name;
      header += "]";
    }
    header += "):\n";
    // Printed once for all solver sections, because they share one set of keys, the reset
    // frequency included.
    parser_.print_help(out, header, PRINT_BY_GROUP, PRINT_STYLE_INDENTED);
  }
  out << "\n";
}

}  // namespace zolt::ic3
