/*
 * Defines a plain data record of solver settings, with the default of a field written next to its
 * declaration. Sections are members held by value and are built with the address of their
 * container, so those addresses hold only while the record stays where it is. The setter's key
 * table reaches fields by member path: update_config writes through those paths and dump reads
 * through them. A field without a key keeps its default until other code assigns it.
 */
#ifndef ZOLT_API_CONFIGURATION_H
#define ZOLT_API_CONFIGURATION_H

// The solver configuration record: every setting of one solver instance in
// nested sections. Each section keeps a pointer to what contains it, so a
// component handed one section can reach the settings around it.

#include "smt/terms/utils/numbers.h"

#include <string>
#include <vector>

namespace zolt {

// A forward declaration is enough, because the record only stores a pointer to the factory and
// calls nothing on it.
class SubSolverFactory;

// Assignment with = needs care because sections point back into their record. After b = a,
// b.dpll.owner holds what a.dpll.owner held, normally the address of a, so a walk upwards from b's
// section ends in a's settings.
class Configuration {
 public:
  struct Debug {
    // Sections have no default constructor: whoever holds one must pass its container, and
    // explicit stops a bare pointer from turning into a section unnoticed.
    explicit Debug(Configuration* owner);

    int api_call_trace = 0;
    std::string api_call_trace_filename;
    bool api_call_trace_dump_config = true;
    bool dump_theory_lemmas = false;
    // The empty list means every logging section.
    std::vector<std::string> log_sections{std::string()};
    bool solver_enabled = true;
    bool term_simplifications = true;
    bool trace_opt_internals = false;
    // Refers to the container without owning it. A reference member here would delete the record's
    // defaulted assignment operator.
    Configuration* owner;
  };

  struct Preprocessor {
    explicit Preprocessor(Configuration* owner);

    bool toplevel_propagation = true;
    // 0 stands for no limit, here and in ite_minimization_call_limit, so code that compares a
    // count with the limit has to treat 0 apart.
    int toplevel_propagation_limit = 0;
    // 1 + 2 + 4 + 16 + 32 = 55, which leaves the bit of value 8 cleared. The setter admits 0 to
    // 63, the range of six bits.
    int simplification = 55;  // bits 1, 2, 4, 16 and 32
    bool free_input_propagation = false;
    bool ite_minimization = false;
    int ite_minimization_call_limit = 150000;
    bool interpolation_ite_elimination = false;
    bool partial_nnf_conversion = false;
    bool full_cnf_conversion = false;
    Configuration* owner;
  };

  // Settings of one CDCL engine: the main one and the inner engines of the
  // bit-vector and floating-point solvers.
  struct Dpll {
    // Inside Dpll this name hides Configuration::Preprocessor, so the member declared below is the
    // SAT-level section, whose owner is a Dpll and not the whole record.
    struct Preprocessor {
      explicit Preprocessor(Dpll* owner);

      int mode = 0;
      int clause_size_limit = 20;
      int subsumption_size_limit = 1000;
      int elimination_grow_limit = 0;
      int elimination_phase = 1;
      bool elimination_recent_vars_only = false;
      bool try_reelimination = true;
      Dpll* owner;
    };

    // Takes the whole record even when the engine sits inside a Bv section, so the owner of an
    // inner engine leads straight to Configuration and skips the enclosing theory.
    explicit Dpll(Configuration* owner);

    // Copies the values into dst and re-points dst's preprocessor
    // section to dst; dst keeps its own owner.
    void copy_to(Dpll* dst) const;

    // The double operand makes this a floating-point division, giving about 1.0526; the clause
    // factor below comes to about 1.001.
    double var_activity_factor = 1 / 0.95;
    double clause_activity_factor = 1 / 0.999;
    double branching_random_frequency = 0.001;
    int restart_strategy = 0;
    int restart_initial = 200;
    double restart_geometric_factor = 1.5;
    double agility_decay = 0.9999;
    double agility_high = 0.2;
    double agility_low = 0.15;
    double reduce_db_factor = 1.6;
    bool conflict_analysis_flag = true;
    bool engine_flag = true;
    // The setter also turns this on when unsat_core_generation is 2, but an explicit
    // dpll.store_tlemmas is stored later and replaces that.
    bool store_tlemmas = false;
    int branching_initial_phase = 0;
    int branching_cache_phase = 2;
    bool branching_random_invalidate_phase_cache = false;
    bool branching_random_ignore_polarity = true;
    bool ghost_filtering = false;
    bool minimize_model = false;
    bool allsat_minimize_model = false;
    bool pop_btpoint_reset_var_order = true;
    bool glucose_var_activity = false;
    bool glucose_learnt_minimization = false;
    int interpolation_mode = 0;
    bool proof_simplification = false;
    bool allsat_allow_duplicates = false;
    Preprocessor preprocessor;
    Configuration* owner;
  };

  struct Theory {
    struct Euf {
      explicit Euf(Theory* owner);

      bool enabled = true;
      bool take_all_atoms = false;
      int dyn_ack = 0;
      unsigned dyn_ack_threshold = 1;
      unsigned dyn_ack_limit = 1000;
      bool low_priority = false;
      Theory* owner;
    };

    struct La {
      explicit La(Theory* owner);

      bool enabled = true;
      unsigned lazy_expl_threshold = 10;
      bool split_rat_eq = true;
      bool delay_alien = false;
      int pivoting_greedy_threshold = 0;
      int interpolation_mode = 0;
      bool interpolation_laz_use_floor = true;
      bool pure_equality_filtering = true;
      bool detect_euf_fragment = false;
      bool deduction_enabled = true;
      bool interpolation_laz_split_mixed_eq = true;
      int eps_digits = 6;
      int inf_digits = 9;
      bool laz_equality_elimination = true;
      bool laz_internal_branch_and_bound = true;
      int laz_internal_branch_and_bound_limit = 1;
      int laz_cuts_from_proofs_mode = 3;
      bool laz_enabled = true;
      bool laz_unit_cube_test = true;
      bool la_flag_a = false;
      int dl_lemma_mode = 3;
      // A float, whereas the setter's Float kind binds double members only. A key for this field
      // would need another type here or another kind there.
      float dl_lemma_threshold = 0.5f;
      bool dl_lemma_dup_check = false;
      Theory* owner;
    };

    struct Arr {
      explicit Arr(Theory* owner);

      bool enabled = true;
      int mode = 0;
      bool lazy_lemmas = false;
      int max_ext_lemmas = 0;
      bool enable_ext_polarity = true;
      bool enable_ext_arg = true;
      bool enable_witness = true;
      Theory* owner;
    };

    struct Bv {
      // The inner engine's section belongs to the record that holds
      // the Theory section.
      explicit Bv(Theory* owner);

      bool enabled = true;
      bool delay_propagated_eqs = true;
      bool eager = true;
      int bit_blast_mode = 1;
      int interpolation_mode = 0;
      int div_by_zero_mode = 0;
      bool proof_simplification = false;
      bool bv_opt_polarity = true;
      bool bv_opt_branching = false;
      int bv_opt_engine = 2;
      Dpll lazydpll;
      Theory* owner;
    };

    struct Fp {
      explicit Fp(Theory* owner);

      bool enabled = true;
      int mode = 1;
      bool bv_combination_enabled = true;
      int acdcl_conflict_generalization = 2;
      int interpolation_mode = 0;
      int acdcl_single_propagation_limit = 0;
      int acdcl_single_generalization_limit = 0;
      bool acdcl_generalization_fair = true;
      int minmax_zero_mode = 1;
      int to_bv_overflow_mode = 0;
      bool fp_opt_polarity = true;
      bool fp_opt_branching = false;
      bool fp_opt_window = true;
      int fp_opt_engine = 1;
      // A second, complete Bv section, independent of theory.bv. The setter reaches two parts of
      // it under shorter names: theory.fp.bit_blast_mode writes bv.bit_blast_mode, and the
      // theory.fp.dpll. keys write into bv.lazydpll.
      Bv bv;
      Theory* owner;
    };

    struct Na {
      explicit Na(Theory* owner);

      bool enabled = true;
      bool permanent_lemmas = true;
      bool eager_lemmas = false;
      bool enable_tangent_lemmas_frontier = true;
      int tangent_lemmas_rat_approx = 0;
      int tangent_lemmas_limit = 0;
      bool tangent_lemmas_enabled = true;
      bool sat_check_enabled = true;
      bool bound_lemmas_enabled = true;
      bool nta_enabled = true;
      int nta_rat_approx = 3;
      int nta_rat_approx_limit = 10;
      int nta_sat_mode = 1;
      bool nta_eager = true;
      int div_by_zero_mode = 1;
      Theory* owner;
    };

    explicit Theory(Configuration* owner);

    int interface_eq_policy = 2;
    bool pairwise_interface_eq = true;
    bool eq_propagation = true;
    bool pure_literal_filtering = false;
    int interface_eq_batch_size = 100;
    Configuration* owner;
    Euf euf;
    La la;
    Arr arr;
    Bv bv;
    Fp fp;
    Na na;
  };

  struct Printer {
    explicit Printer(Configuration* owner);

    int bv_number_format = 0;
    int fp_number_format = 1;
    std::string defines_prefix;
    bool model_as_formula = false;
    Configuration* owner;
  };

  // The setter's table has no key for this section, so update_config and dump pass it over.
  struct Optimization {
    // Hides Configuration::Dpll within Optimization: the member dpll below has this small type,
    // and its owner is the Optimization section.
    struct Dpll {
      explicit Dpll(Optimization* owner);

      int search_strategy = 1;
      bool log_search = false;
      int binary_unsat_step_limit = 1;
      float opt_dpll_param_4 = 0.5f;
      QNumber bisection_ratio{1, 2};
      QNumber abs_threshold{0};
      bool opt_dpll_param_7 = false;
      Optimization* owner;
    };

    struct MaxDpll {
      explicit MaxDpll(Optimization* owner);

      bool maxsat_use_learnt_clauses = false;
      Optimization* owner;
    };

    explicit Optimization(Configuration* owner);

    int opt_param_1 = 2;
    int multi_objective_mode = 0;
    int pb_sum_flags = 127;
    int pb_sum_encoding = 2;
    int maxsat_engine = 0;
    int pb_max_circuit_size = 20;
    int box_search_mode = 0;
    bool box_shuffle_objectives = true;
    bool box_incr_label_others = true;
    int lex_engine = 1;
    int pareto_engine = 1;
    int pareto_search_mode = 0;
    bool opt_flag_3 = true;
    Configuration* owner;
    Dpll dpll;
    MaxDpll maxdpll;
  };

  // Must be declared, because the deleted copy constructor below is itself a declared constructor
  // and so suppresses the implicit default one.
  Configuration();
  ~Configuration();

  // A copy-constructed record would keep owner pointers into its source;
  // copy_to is the way to take a private copy.
  Configuration(const Configuration&) = delete;
  // Copies every value, owner pointers as they are.
  Configuration& operator=(const Configuration&) = default;

  // Assigns this record to *dst and re-points every owner pointer of *dst
  // into *dst.
  void copy_to(Configuration* dst) const;

  unsigned verbosity = 0;
  bool proof_generation = false;
  bool interpolation = false;
  bool model_generation = false;
  bool bool_model_generation = false;
  bool allow_bool_function_args = false;
  // A mode, not a flag. When the setter stores 1, 2 or 3 it also switches off top-level
  // propagation; 1 additionally turns on proof_generation and 2 turns on dpll.store_tlemmas.
  int unsat_core_generation = 0;
  bool shallow_incrementality = false;
  // The setter refuses 0 for this key; a direct assignment is not checked.
  int random_seed = 91648253;
  Debug debug;
  Preprocessor preprocessor;
  Dpll dpll;
  Theory theory;
  Printer printer;
  Optimization optimization;
  // The maker of the nested instances some theory solvers run: set by the
  // environment that holds this record (null in a bare record).
  const SubSolverFactory* sub_solvers = nullptr;
};

}  // namespace zolt

#endif
