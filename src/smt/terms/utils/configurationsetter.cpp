// The configuration setter: one table of the option keys drives their
// declaration, update_config and dump; configuration text is read into
// sections and applied with priorities.

#include "smt/terms/utils/configurationsetter.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <iomanip>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

namespace zolt {

// A list of text pieces that load_default joins until it meets the null pointer, so the terminator
// must stay last. The single piece is a comment line, which load skips: the built-in text adds no
// entries.
const char* const zolt_default_config[] = {
    "# default configuration settings (empty)\n",
    nullptr,
};

namespace str {

namespace {

// Holds the text before the tokenizer base that points at it is built.
struct TextHolder {
  std::string text;
};

// The order of the bases matters. Bases are built in the order they are listed, so TextHolder has
// its string ready when TokenizerImpl receives it; listed the other way round, the tokenizer would
// be given a string that does not exist yet.
class OwningTokenizer : private TextHolder, public Tokenizer::TokenizerImpl<Tokenizer::IsDelim> {
 public:
  // Copies the text and hands the tokenizer the copy, not the parameter. The qualified
  // TextHolder::text is needed because the parameter of the same name would otherwise be picked.
  OwningTokenizer(const std::string& text, const char* delimiters, uint64_t max_splits)
      : TextHolder{text},
        TokenizerImpl(TextHolder::text, Tokenizer::IsDelim(delimiters), static_cast<std::size_t>(max_splits)) {}
};

}  // namespace

// The result keeps its own copy of the text, so a caller may pass a temporary string and go on
// reading tokens after it is gone.
std::unique_ptr<TokenizerBase> get_tokenizer(const std::string& text, const char* delimiters, uint64_t max_splits) {
  return std::make_unique<OwningTokenizer>(text, delimiters, max_splits);
}

}  // namespace str

namespace {

// ---------------------------------------------------------------------------
// The key table.

enum class Kind : unsigned char { Bool, Int, Unsigned, Float, String, Names };

// The values update_config accepts; anything else is an invalid value.
struct Check {
  // Both ends are inclusive. lo, hi and nonzero are consulted for Int keys only; update_config
  // ignores them for the other kinds.
  int lo;
  int hi;
  bool nonzero;
  // Upper bound for Float keys, itself allowed.
  double max;
};

// As the default maximum it lets infinity and any finite number through, since v <= infinity holds
// for them; a NaN fails that comparison and is refused.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr Check ANY{INT_MIN, INT_MAX, false, kInf};
// For example, in(0, 3) accepts 0, 1, 2 and 3 and refuses 4. The maximum for Float keys stays
// unlimited, so this form suits Int keys.
constexpr Check in(int lo, int hi) { return Check{lo, hi, false, kInf}; }
constexpr Check at_least(int lo) { return Check{lo, INT_MAX, false, kInf}; }
// Keeps the full int range and takes out the single value 0; random_seed is the key that uses it.
constexpr Check NONZERO{INT_MIN, INT_MAX, true, kInf};
// The counterpart for Float keys: at_most(1.0) accepts 1.0 and refuses 1.5.
constexpr Check at_most(double max) { return Check{INT_MIN, INT_MAX, false, max}; }

// Marks a key that dump leaves out.
constexpr const char* kNotDumped = "-";

// Compares the characters, not the addresses, because two equal string literals need not share one
// address. The null test has to come first: a string_view must not be built from a null pointer.
constexpr bool not_dumped(const char* after) { return after != nullptr && std::string_view(after) == kNotDumped; }

// One row of the table. The macros below fill name, kind and field, the row adds check and help,
// and the last two members may be left out. It stays an aggregate of constants so that the table
// can be examined at compile time.
struct Key {
  const char* name;
  Kind kind;
  // Returns the address of the key's member inside the given record. The type is lost on the way,
  // so the caller has to cast back according to kind; a wrong cast would read or write the member
  // as another type.
  void* (*field)(Configuration&);
  Check check;
  const char* help;
  // nullptr: dumped at its declaration place; kNotDumped; otherwise the
  // key after which dump writes it.
  const char* dump_after = nullptr;
  // Run after the key's own value was stored.
  void (*side_effect)(Configuration&) = nullptr;
};

// Runs only after interpolation itself was stored. Both fields set here belong to earlier stages,
// so explicit values give way: interpolation = true with proof_generation = false ends with
// proof_generation true. Turning interpolation off restores nothing.
void interpolation_effects(Configuration& c) {
  if (c.interpolation) {
    c.proof_generation = true;
    c.preprocessor.toplevel_propagation = false;
  }
}

void bool_model_effects(Configuration& c) {
  if (c.bool_model_generation) {
    c.preprocessor.toplevel_propagation = false;
  }
}

// Mode 1 disables top-level propagation and enables proofs, mode 2 disables it and stores theory
// lemmas, mode 3 only disables it, and mode 0 changes nothing.
void unsat_core_effects(Configuration& c) {
  if (c.unsat_core_generation != 0) {
    c.preprocessor.toplevel_propagation = false;
  }
  if (c.unsat_core_generation == 1) {
    c.proof_generation = true;
  }
  // dpll.store_tlemmas is visited in a later stage, so unsat_core_generation = 2 together with
  // dpll.store_tlemmas = false leaves store_tlemmas false.
  if (c.unsat_core_generation == 2) {
    c.dpll.store_tlemmas = true;
  }
}

// The field of a key as an untyped pointer; the typed local makes a member
// of another type than the key's kind a compile error.
#define ZOLT_FIELD_Bool bool
#define ZOLT_FIELD_Int int
#define ZOLT_FIELD_Unsigned unsigned
// Float keys live in double members, although the parser delivers them as float. A float member
// would not compile here, since its address does not convert to double*.
#define ZOLT_FIELD_Float double
#define ZOLT_FIELD_String std::string
#define ZOLT_FIELD_Names std::vector<std::string>
// Takes the key name apart from the member path, for keys whose name differs from it, such as
// theory.fp.bit_blast_mode. It expands to three initialisers without braces, so the row around it
// supplies the rest. The lambda captures nothing and therefore converts to the plain function
// pointer in Key.
#define KN(kind, name, path)                        \
  name, Kind::kind, [](Configuration& c) -> void* { \
    ZOLT_FIELD_##kind* p = &c.path;                 \
    return p;                                       \
  }
// A key named by the path of its member.
#define K(kind, path) KN(kind, #path, path)

// The eleven keys of an inner engine's DPLL section.
#define INNER_DPLL(prefix, path, who)                                                                                 \
  {KN(Int, prefix "restart_strategy", path.restart_strategy), in(0, 3),                                               \
   "\"dpll.restart_strategy\" option for the inner DPLL solver used by " who},                                        \
      {KN(Int, prefix "restart_initial", path.restart_initial), ANY,                                                  \
       "\"dpll.restart_initial\" option for the inner DPLL solver used by " who},                                     \
      {KN(Float, prefix "restart_geometric_factor", path.restart_geometric_factor), ANY,                              \
       "\"dpll.restart_geometric_factor\" option for the inner DPLL solver used by " who},                            \
      {KN(Float, prefix "branching_random_frequency", path.branching_random_frequency), at_most(1.0),                 \
       "\"dpll.branching_random_frequency\" option for the inner DPLL solver used by " who},                          \
      {KN(Int, prefix "branching_initial_phase", path.branching_initial_phase), in(0, 2),                             \
       "\"dpll.branching_initial_phase\" option for the inner DPLL solver used by " who},                             \
      {KN(Int, prefix "branching_cache_phase", path.branching_cache_phase), in(0, 2),                                 \
       "\"dpll.branching_cache_phase\" option for the inner DPLL solver used by " who},                               \
      {KN(Bool, prefix "branching_random_invalidate_phase_cache", path.branching_random_invalidate_phase_cache), ANY, \
       "\"dpll.branching_random_invalidate_phase_cache\" option for the inner DPLL solver "                           \
       "used by " who},                                                                                               \
      {KN(Bool, prefix "branching_random_ignore_polarity", path.branching_random_ignore_polarity), ANY,               \
       "\"dpll.branching_random_ignore_polarity\" option for the inner DPLL solver used by " who},                    \
      {KN(Bool, prefix "ghost_filtering", path.ghost_filtering), ANY,                                                 \
       "\"dpll.ghost_filtering\" option for the inner DPLL solver used by " who},                                     \
      {KN(Bool, prefix "glucose_var_activity", path.glucose_var_activity), ANY,                                       \
       "\"dpll.glucose_var_activity\" option for the inner DPLL solver used by " who},                                \
  {                                                                                                                   \
    KN(Bool, prefix "glucose_learnt_minimization", path.glucose_learnt_minimization), ANY,                            \
        "\"dpll.glucose_learnt_minimization\" option for the inner DPLL solver used by " who                          \
  }

// Every key in declaration order, group by group.
constexpr Key kKeys[] = {
    // General options:
    {K(Unsigned, verbosity), ANY, "verbosity level of the solver's log output"},
    {K(Bool, proof_generation), ANY, "build proofs of unsatisfiability"},
    {K(Bool, interpolation), ANY, "enable interpolation", nullptr, interpolation_effects},
    {K(Bool, model_generation), ANY, "enable full model generation"},
    {K(Bool, bool_model_generation), ANY,
     "restricted model generation: values only for the atoms seen by the DPLL engine", nullptr, bool_model_effects},
    {K(Int, unsat_core_generation), in(0, 3), "0 off; 1 proof-based cores; 2 lemma lifting; 3 assumption-based",
     nullptr, unsat_core_effects},
    {K(Bool, shallow_incrementality), ANY, "enable shallow incrementality"},
    {K(Int, random_seed), NONZERO, "seed of the pseudo-random number generators"},
    {K(Bool, allow_bool_function_args), ANY,
     "allow terms whose function arguments are Boolean (the solver does not support them)"},

    // Debug options:
    {K(Int, debug.api_call_trace), in(0, 3),
     "API call tracing: 0 off; 1 SMT-LIB v2 script with global declarations; 2 C source file; "
     "3 SMT-LIB v2 script with scoped declarations"},
    {K(String, debug.api_call_trace_filename), ANY, "output file of the API call trace; empty means standard output"},
    {K(Bool, debug.api_call_trace_dump_config), ANY, "write the current settings into the API call trace"},
    {K(Bool, debug.dump_theory_lemmas), ANY,
     "write every theory lemma as SMT-LIB v2 to files \"tlemma_XXX.smt2\" in the working "
     "directory"},
    {K(Names, debug.log_sections), ANY, "comma-separated logging sections to enable; \"ALL\" enables all"},
    {K(Bool, debug.term_simplifications), ANY, "automatic term simplification on term creation"},
    {K(Bool, debug.solver_enabled), ANY, "false disables solving (to produce traces without solving)"},

    // Printer options:
    {K(Int, printer.bv_number_format), in(0, 2),
     "bit-vector numerals: 0 decimal; 1 binary; 2 hexadecimal (binary when the width is not a "
     "multiple of 4)"},
    {K(Int, printer.fp_number_format), in(0, 2),
     "floating-point numerals: 0 decimal of the bit-vector encoding; 1 binary of the encoding; "
     "2 decimal floating-point"},
    {K(String, printer.defines_prefix), ANY, "prefix of the names of defines and let bindings"},
    {K(Bool, printer.model_as_formula), ANY, "(get-model) prints a formula instead of a list of assignments"},

    // Preprocessor options:
    {K(Bool, preprocessor.free_input_propagation), ANY, "free input propagation (bit-vectors only)"},
    {K(Bool, preprocessor.toplevel_propagation), ANY, "propagation of top-level facts"},
    {K(Int, preprocessor.toplevel_propagation_limit), ANY, "iteration limit of top-level propagation; 0 unlimited"},
    {K(Int, preprocessor.simplification), in(0, 63),
     "bit set of simplifications: 1 term-ITE, 2 bit-vector, 4 array, 8 global, 16 arithmetic, "
     "32 pseudo-Boolean; 0 none"},
    {K(Bool, preprocessor.ite_minimization), ANY, "aggressive ITE minimisation"},
    {K(Int, preprocessor.ite_minimization_call_limit), at_least(0), "call limit of ITE minimisation; 0 unlimited"},
    {K(Bool, preprocessor.interpolation_ite_elimination), ANY, "keep term-ITEs out of interpolants"},
    {K(Bool, preprocessor.partial_nnf_conversion), ANY, "partial NNF conversion before top-level propagation"},
    {K(Bool, preprocessor.full_cnf_conversion), ANY, "CNF conversion also of subformulas already in CNF"},

    // DPLL options:
    {K(Int, dpll.restart_strategy), in(0, 3),
     "0 geometric; 1 Luby; 2 Luby with the unit adjusted by agility; 3 Glucose-style dynamic "
     "restarts"},
    {K(Int, dpll.restart_initial), ANY, "geometric: conflicts before the first restart; Luby: the Luby unit"},
    {K(Float, dpll.restart_geometric_factor), ANY, "multiplier of the geometric restart interval"},
    {K(Bool, dpll.store_tlemmas), ANY, "keep all theory lemmas generated during search so they can be retrieved"},
    {K(Float, dpll.branching_random_frequency), at_most(1.0), "frequency of random decisions"},
    {K(Int, dpll.branching_initial_phase), in(0, 2),
     "initial phase: 0 false; 1 true; 2 by the polarity of the atom (true if it occurs only "
     "negatively)"},
    {K(Int, dpll.branching_cache_phase), in(0, 2),
     "phase caching: 0 off; 1 except for variables assigned at the last decision level; 2 "
     "always"},
    {K(Bool, dpll.branching_random_invalidate_phase_cache), ANY,
     "random decisions invalidate the phase cache of the chosen variable"},
    {K(Bool, dpll.branching_random_ignore_polarity), ANY, "random decisions use a random polarity"},
    {K(Bool, dpll.ghost_filtering), ANY, "ghost literal filtering"},
    {K(Bool, dpll.minimize_model), ANY, "minimise propositional models"},
    {K(Bool, dpll.allsat_minimize_model), ANY, "minimise propositional models before the all-SAT callback"},
    {K(Bool, dpll.pop_btpoint_reset_var_order), ANY, "reset the variable order when a backtrack point is popped"},
    {K(Bool, dpll.glucose_var_activity), ANY, "Glucose variable-activity update"},
    {K(Bool, dpll.glucose_learnt_minimization), ANY, "Glucose learnt-clause minimisation"},
    {K(Int, dpll.preprocessor.mode), in(0, 2), "SAT-level preprocessing: 0 off; 1 preprocessing; 2 inprocessing"},
    {K(Int, dpll.preprocessor.clause_size_limit), ANY, "maximum size of simplified clauses created"},
    {K(Int, dpll.preprocessor.subsumption_size_limit), ANY, "maximum size of clauses checked for subsumption"},
    {K(Int, dpll.preprocessor.elimination_grow_limit), ANY,
     "allowed growth of the clause count when a variable is eliminated"},
    {K(Int, dpll.preprocessor.elimination_phase), at_least(1),
     "incremental use: variable elimination every N-th check (1 every check)"},
    {K(Bool, dpll.preprocessor.elimination_recent_vars_only), ANY,
     "incremental use: try elimination only for newly pushed variables"},
    {K(Bool, dpll.preprocessor.try_reelimination), ANY, "incremental use: re-eliminate pushed eliminated variables"},
    {K(Int, dpll.interpolation_mode), in(0, 2),
     "propositional interpolation: 0 McMillan; 1 symmetric; 2 inverse McMillan", "dpll.glucose_learnt_minimization"},
    {K(Bool, dpll.proof_simplification), ANY, "simplify proofs before computing interpolants",
     "dpll.interpolation_mode"},
    {K(Bool, dpll.allsat_allow_duplicates), ANY, "allow duplicate models in all-SAT enumeration",
     "dpll.allsat_minimize_model"},

    // Theory options:
    {K(Bool, theory.eq_propagation), ANY, "intra-theory equality propagation"},
    {K(Int, theory.interface_eq_policy), in(0, 3),
     "interface equalities: 0 lazy; 1 eager; 2 those the theory solvers find interesting; 3 "
     "none"},
    {K(Bool, theory.pairwise_interface_eq), ANY,
     "drop interface equalities between variables never in the same argument position of one "
     "function"},
    {K(Int, theory.interface_eq_batch_size), ANY, "most interface equalities generated in one batch; 0 unlimited"},
    {K(Bool, theory.pure_literal_filtering), ANY, "pure literal filtering"},

    {K(Bool, theory.la.enabled), ANY, "LA solver enabled"},
    {K(Bool, theory.la.split_rat_eq), ANY,
     "split rational equalities into inequalities instead of handling disequalities directly"},
    {K(Bool, theory.la.delay_alien), ANY, "delay alien terms in the LA solver"},
    {K(Int, theory.la.pivoting_greedy_threshold), ANY,
     "threshold for switching from greedy pivoting to Bland's rule; 0 means proportional to the "
     "number of variables"},
    {K(Unsigned, theory.la.lazy_expl_threshold), ANY, "threshold for lazy explanation of LA implications"},
    {K(Bool, theory.la.interpolation_laz_use_floor), ANY, "allow floor functions in LA(Z) interpolants"},
    {K(Bool, theory.la.pure_equality_filtering), ANY,
     "filter negated equalities occurring purely positively, whatever "
     "theory.pure_literal_filtering says"},
    {K(Bool, theory.la.detect_euf_fragment), ANY,
     "detect problems solvable by EUF alone and skip the LA solver (needs theory.euf.enabled)"},
    {K(Bool, theory.la.deduction_enabled), ANY, "LA theory deduction"},
    {K(Bool, theory.la.laz_equality_elimination), ANY, "equality elimination step of LA(Z)"},
    {K(Bool, theory.la.laz_internal_branch_and_bound), ANY, "internal branch and bound of LA(Z)"},
    {K(Int, theory.la.laz_internal_branch_and_bound_limit), ANY,
     "limit of internal branch-and-bound splits; 0 unlimited; 1 proportional to the number of "
     "variables"},
    {K(Int, theory.la.laz_cuts_from_proofs_mode), in(0, 3),
     "cuts from proofs: 0 off; 1 always; 2 only for external branch and bound; 3 external with "
     "branching on equalities over defining constraints"},
    {K(Bool, theory.la.laz_enabled), ANY, "LA(Z) solver enabled"},
    {K(Bool, theory.la.laz_unit_cube_test), ANY, "unit cube test for integer solutions"},
    {K(Int, theory.la.interpolation_mode), in(0, 2),
     "LA interpolation: 0 single summaries from A; 1 multiple summaries from A; 2 single negated "
     "summaries from B"},
    {K(Bool, theory.la.interpolation_laz_split_mixed_eq), ANY,
     "split mixed integer equalities when interpolation is on", kNotDumped},

    {K(Bool, theory.euf.enabled), ANY, "EUF solver enabled", "theory.pure_literal_filtering"},
    {K(Int, theory.euf.dyn_ack), in(0, 2),
     "dynamic Ackermann expansion: 0 off; 1 top-level congruences only; 2 all congruences", "theory.euf.enabled"},
    {K(Unsigned, theory.euf.dyn_ack_threshold), ANY,
     "occurrences of a congruence in conflicts before its Ackermann lemma is generated", "theory.euf.dyn_ack"},
    {K(Unsigned, theory.euf.dyn_ack_limit), ANY, "most dynamic Ackermann lemmas active at once",
     "theory.euf.dyn_ack_threshold"},
    {K(Bool, theory.euf.low_priority), ANY, "run the EUF solver after the other solvers", kNotDumped},

    {K(Bool, theory.arr.enabled), ANY, "array solver enabled", "theory.bv.lazydpll.glucose_learnt_minimization"},
    {K(Int, theory.arr.mode), in(0, 2),
     "array solver: 0 lazy axiom instantiation with weak equivalence; 1 lemmas on demand; 2 "
     "frugal axiom instantiation",
     "theory.arr.enabled"},
    {K(Bool, theory.arr.lazy_lemmas), ANY, "instantiate array lemmas lazily instead of eagerly", "theory.arr.mode"},
    {K(Int, theory.arr.max_ext_lemmas), ANY, "most extensionality lemmas per check; 0 unrestricted",
     "theory.arr.lazy_lemmas"},
    {K(Bool, theory.arr.enable_ext_polarity), ANY, "check pure literals during extensionality lemma generation",
     "theory.arr.max_ext_lemmas"},
    {K(Bool, theory.arr.enable_ext_arg), ANY, "ext_arg condition for extensionality lemmas",
     "theory.arr.enable_ext_polarity"},
    {K(Bool, theory.arr.enable_witness), ANY, "witness set for extensionality lemmas", "theory.arr.enable_ext_arg"},

    {K(Bool, theory.bv.enabled), ANY, "BV solver enabled"},
    {K(Bool, theory.bv.delay_propagated_eqs), ANY, "equalities propagated by EUF get lower priority in BV checks"},
    {K(Bool, theory.bv.eager), ANY, "bit-blast BV atoms into the main DPLL engine"},
    {K(Int, theory.bv.bit_blast_mode), in(0, 2),
     "bit-blasting: 0 directly to CNF; 1 through an AIG and Tseitin CNF; 2 through an AIG and "
     "CNF by logic synthesis"},
    {K(Int, theory.bv.interpolation_mode), in(0, 4),
     "BV interpolation: 0 equality substitution + LA(Z) encoding + bit level; 1 LA(Z) encoding "
     "+ bit level; 2 bit level only; 3 LA(Z) encoding + equality substitution + bit level; 4 "
     "equality substitution + bit level"},
    {K(Bool, theory.bv.proof_simplification), ANY, "simplify BV proofs before computing interpolants"},
    INNER_DPLL("theory.bv.lazydpll.", theory.bv.lazydpll, "BV in lazy mode."),
    {K(Int, theory.bv.div_by_zero_mode), in(0, 1),
     "division by zero: 0 the semantics of hardware dividers, \"(bvudiv a 0) returns INT_MAX "
     "and (bvurem a 0) returns a\"; 1 result left unspecified through an uninterpreted "
     "function (SMT-LIB)",
     "theory.bv.enabled"},

    {K(Bool, theory.fp.enabled), ANY, "FP solver enabled"},
    {K(Int, theory.fp.mode), in(0, 2),
     "FP solver: 0 BV encoding with lazy bit-blasting; 1 BV encoding with eager bit-blasting; 2 "
     "ACDCL over intervals"},
    {K(Bool, theory.fp.bv_combination_enabled), ANY, "theory combination between FP and BV"},
    {KN(Int, "theory.fp.bit_blast_mode", theory.fp.bv.bit_blast_mode), in(0, 2),
     "bit-blasting of FP constraints, values as for theory.bv.bit_blast_mode"},
    INNER_DPLL("theory.fp.dpll.", theory.fp.bv.lazydpll, "FP."),
    {K(Int, theory.fp.acdcl_conflict_generalization), in(0, 3),
     "ACDCL conflicts: 0 no analysis; 1 learning and backjumping; 2 plus cheap generalisation; "
     "3 plus aggressive generalisation"},
    {K(Int, theory.fp.interpolation_mode), in(0, 5),
     "ACDCL interpolation: 0 equality inlining + McMillan; 1 McMillan; 2 inlining + symmetric; 3 "
     "symmetric; 4 inlining + inverse McMillan; 5 inverse McMillan"},
    {K(Int, theory.fp.acdcl_single_propagation_limit), ANY,
     "most successive propagations on one variable; 0 unlimited"},
    {K(Int, theory.fp.acdcl_single_generalization_limit), ANY,
     "most generalisation attempts on one variable; 0 unlimited"},
    {K(Bool, theory.fp.acdcl_generalization_fair), ANY, "fair strategy for conflict generalisation"},
    {K(Int, theory.fp.minmax_zero_mode), in(0, 4),
     "fp.min/fp.max of +0 and -0: 0 min gives -0, max gives +0; 1 always +0; 2 first argument; "
     "3 second argument; 4 unspecified (SMT-LIB)"},
    {K(Int, theory.fp.to_bv_overflow_mode), in(0, 1),
     "fp.to_bv out of range: 0 truncate (hardware); 1 unspecified (SMT-LIB)"},

    {K(Bool, theory.na.enabled), ANY, "NA solver enabled"},
    {K(Bool, theory.na.permanent_lemmas), ANY, "learn NA lemmas permanently"},
    {K(Bool, theory.na.eager_lemmas), ANY, "eager lemma instantiation"},
    {K(Bool, theory.na.enable_tangent_lemmas_frontier), ANY, "frontier heuristic for tangent lemmas"},
    {K(Int, theory.na.tangent_lemmas_rat_approx), ANY,
     "if non-zero, approximate tangent points by continued fractions of this order"},
    {K(Int, theory.na.tangent_lemmas_limit), ANY, "most tangent lemmas per refinement; 0 unlimited"},
    {K(Bool, theory.na.tangent_lemmas_enabled), ANY, "tangent lemmas"},
    {K(Bool, theory.na.sat_check_enabled), ANY, "linearisation strategy for detecting satisfiable NA formulas"},
    {K(Bool, theory.na.bound_lemmas_enabled), ANY, "extract bound lemmas from the trail"},
    {K(Bool, theory.na.nta_enabled), ANY, "transcendental functions supported", kNotDumped},
    {K(Int, theory.na.nta_rat_approx), ANY,
     "if non-zero, starting iterations of continued-fraction simplification of coefficients in "
     "transcendental lemmas"},
    {K(Int, theory.na.nta_rat_approx_limit), ANY, "if non-zero, most such iterations"},
    {K(Int, theory.na.nta_sat_mode), in(0, 2),
     "detecting satisfiable transcendental formulas: 0 off; 1 linear arithmetic; 2 non-linear "
     "arithmetic"},
    {K(Bool, theory.na.nta_eager), ANY, "call the transcendental solver eagerly"},
    {K(Int, theory.na.div_by_zero_mode), in(0, 1), "division by zero: 0 always 0; 1 unspecified (SMT-LIB)", kNotDumped},
};

#undef INNER_DPLL
#undef K
#undef KN

// Also serves as the "not found" result of index_of, being one past the last valid position.
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Indexed by the result of group_of, so the order here must follow the prefixes listed there, with
// the general group in front.
constexpr const char* kGroups[] = {"General options:",      "Debug options:", "Printer options:",
                                   "Preprocessor options:", "DPLL options:",  "Theory options:"};

// substr cuts at the end of s, so a key shorter than the prefix is no special case: "dpl" against
// "dpll." compares "dpl" with "dpll." and yields false.
constexpr bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The help group of a key follows from its first section.
constexpr int group_of(std::string_view key) {
  // The final dot keeps a prefix from matching a mere beginning of a section name. Position g here
  // is heading g + 1 in kGroups: "printer.defines_prefix" matches at 1 and belongs to heading 2,
  // the printer options.
  constexpr const char* prefixes[] = {"debug.", "printer.", "preprocessor.", "dpll.", "theory."};
  for (int g = 0; g < 5; ++g) {
    if (starts_with(key, prefixes[g])) {
      return g + 1;
    }
  }
  // Keys without a section, such as verbosity, land here under the general heading.
  return 0;
}

// update_config visits the keys stage by stage, in declaration order within
// a stage. The side effects of interpolation, bool_model_generation and
// unsat_core_generation come after the keys they override and before
// dpll.store_tlemmas, whose explicit value wins over them. A stage ending
// in "." takes the keys beginning with it, the others one key.
constexpr const char* kUpdateStages[] = {
    "debug.",
    "printer.",
    "verbosity",
    "proof_generation",
    "preprocessor.toplevel_propagation",
    "preprocessor.",
    "interpolation",
    "model_generation",
    "bool_model_generation",
    "unsat_core_generation",
    "shallow_incrementality",
    "random_seed",
    "allow_bool_function_args",
    "dpll.",
    "theory.",
};
// Counts the stages from the array, so a stage can be inserted without touching the loops below.
constexpr int kStageCount = sizeof kUpdateStages / sizeof kUpdateStages[0];

// Exact names are tried before prefixes. Thus preprocessor.toplevel_propagation gets its own stage
// 4, although the prefix "preprocessor." of stage 5 fits it too, and the result does not depend on
// which of the two is listed first.
constexpr int stage_of(std::string_view key) {
  for (int s = 0; s < kStageCount; ++s) {
    std::string_view st = kUpdateStages[s];
    if (st.back() != '.' && key == st) {
      return s;
    }
  }
  for (int s = 0; s < kStageCount; ++s) {
    std::string_view st = kUpdateStages[s];
    if (st.back() == '.' && starts_with(key, st)) {
      return s;
    }
  }
  // No stage has this number, so make_update_order drops such a key and the assertion on
  // kUpdateOrder.size stops the build. A new top-level key therefore needs its own entry in
  // kUpdateStages.
  return -1;
}

// A list of positions in kKeys with room for N of them. Only the first size entries count; the
// rest stay zero and must not be read, because 0 is also the valid position of the first key.
template <std::size_t N>
struct Order {
  std::size_t at[N] = {};
  std::size_t size = 0;
};

// Collects the keys of stage 0, then those of stage 1, and so on. The inner loop walks the table
// from the front, which preserves declaration order within a stage. Since stage_of gives one
// number per key, no key can be entered twice.
constexpr Order<kKeyCount> make_update_order() {
  Order<kKeyCount> o;
  for (int s = 0; s < kStageCount; ++s) {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      if (stage_of(kKeys[i].name) == s) {
        o.at[o.size++] = i;
      }
    }
  }
  return o;
}

// Returns the first match, or kKeyCount if there is none. keys_are_unique relies on getting the
// first match, and make_dump_order uses the out-of-range result to recognise an unknown anchor.
constexpr std::size_t index_of(std::string_view key) {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    if (key == kKeys[i].name) {
      return i;
    }
  }
  return kKeyCount;
}

// Declaration order, then each moved key inserted after its anchor; a key
// anchored to another moved key waits until that one is placed.
constexpr Order<kKeyCount> make_dump_order() {
  Order<kKeyCount> o;
  bool placed[kKeyCount] = {};
  // First pass: the keys without an anchor, in table order. They form the fixed sequence into
  // which the moved keys are inserted.
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    if (kKeys[i].dump_after == nullptr) {
      o.at[o.size++] = i;
      placed[i] = true;
    }
  }
  // Repeats until a pass places nothing. A key whose anchor comes later in the table just waits
  // for another pass, while an unknown anchor or a circle of anchors ends the loop instead of
  // running on; the size assertion then reports the key left over.
  for (bool progress = true; progress;) {
    progress = false;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      const char* after = kKeys[i].dump_after;
      // Passes over what is already placed and the keys marked kNotDumped, which never enter the
      // order.
      if (placed[i] || after == nullptr || not_dumped(after)) {
        continue;
      }
      std::size_t anchor = index_of(after);
      if (anchor == kKeyCount || !placed[anchor]) {
        continue;
      }
      // Looks up where the anchor stands now, since earlier insertions may have moved it. The
      // search needs no bound because placed[anchor] guarantees a hit.
      std::size_t pos = 0;
      while (o.at[pos] != anchor) {
        ++pos;
      }
      // Opens a gap behind the anchor by shifting from the back, so nothing is overwritten before
      // it is copied. With size 5 and pos 1, entries 4, 3 and 2 move to 5, 4 and 3, and position 2
      // becomes free.
      for (std::size_t j = o.size; j > pos + 1; --j) {
        o.at[j] = o.at[j - 1];
      }
      // The key goes directly behind its anchor, so of two keys sharing an anchor the one placed
      // later would come first. To keep several moved keys in sequence, the table chains them:
      // theory.euf.dyn_ack names theory.euf.enabled, dyn_ack_threshold names dyn_ack, and so on.
      o.at[pos + 1] = i;
      ++o.size;
      placed[i] = true;
      progress = true;
    }
  }
  return o;
}

// Both orders are computed at compile time, which lets the assertions below check them and leaves
// no sorting work for run time.
constexpr Order<kKeyCount> kUpdateOrder = make_update_order();
constexpr Order<kKeyCount> kDumpOrder = make_dump_order();

// A repeated name gives itself away because index_of finds the earlier row: with the same name at
// 5 and 20, the check at 20 gets 5 and fails.
constexpr bool keys_are_unique() {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    if (index_of(kKeys[i].name) != i) {
      return false;
    }
  }
  return true;
}

// Checks two things: the number of keys under each heading, and that group numbers do not fall
// along the table. initialize_options depends on the second, as it sets a heading only when the
// group changes.
constexpr bool groups_match(const int (&sizes)[6]) {
  int counts[6] = {};
  int last = 0;
  for (const Key& k : kKeys) {
    int g = group_of(k.name);
    if (g < last) {
      return false;  // a group's keys are declared together
    }
    last = g;
    ++counts[g];
  }
  for (int g = 0; g < 6; ++g) {
    if (counts[g] != sizes[g]) {
      return false;
    }
  }
  return true;
}

// Counts the rows marked kNotDumped; these are the difference between the table size and the size
// of the dump order.
constexpr std::size_t not_dumped_count() {
  std::size_t n = 0;
  for (const Key& k : kKeys) {
    n += not_dumped(k.dump_after) ? 1 : 0;
  }
  return n;
}

// Adding or removing a key means adjusting this number and the matching group size below, which
// add up to it: 9 + 7 + 4 + 9 + 25 + 89 = 143.
static_assert(kKeyCount == 143, "the configuration has 143 option keys");
static_assert(keys_are_unique(), "an option key is declared twice");
static_assert(groups_match({9, 7, 4, 9, 25, 89}), "help groups do not hold their keys");
static_assert(kUpdateOrder.size == kKeyCount, "update_config misses a key");
static_assert(not_dumped_count() == 4, "dump leaves out four keys");
// 139 keys must be placed. A misspelt dump_after would leave its key and the keys chained to it
// out of the order, so the sum would fall short of 143 and the build would stop here.
static_assert(kDumpOrder.size + 4 == kKeyCount, "dump misses a key: bad dump anchor");

// ---------------------------------------------------------------------------

[[noreturn]] void raise_invalid_value(const std::string& key, int value) {
  // The error carries the key and the refused value as separate texts besides the message, so a
  // handler need not take the message apart.
  std::ostringstream s;
  s << value;
  throw OptionParser::error("invalid value for option " + key, key, s.str());
}

[[noreturn]] void raise_invalid_value(const std::string& key, float value) {
  std::ostringstream s;
  s << static_cast<double>(value);
  throw OptionParser::error("invalid value for option " + key, key, s.str());
}

// Shared by the Names keys and the section headers of load. Only the comma separates; blanks are
// not dealt with here, which is why load trims the names it receives.
std::vector<std::string> split_names(const std::string& text) {
  std::vector<std::string> names;
  std::unique_ptr<str::TokenizerBase> t = str::get_tokenizer(text, ",", 0);
  // The pair h marks the current position: storing next_pos in its second half is the step
  // forward, and cur_token then gives the text for that step.
  for (auto h = t->begin(); h != t->end(); h.second = t->next_pos()) {
    names.push_back(t->cur_token());
  }
  return names;
}

// Text made of blanks alone becomes the empty string. As a carriage return counts as white space,
// lines with Windows endings lose it here too.
std::string trim(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  // The cast is required: isspace is undefined for negative arguments, and a plain char above 127
  // can be negative.
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
    ++b;
  }
  // Stopping at b covers text without any visible character, and keeps s[e - 1] from being read at
  // e = 0.
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
    --e;
  }
  return s.substr(b, e - b);
}

// Writes key = value lines.
class ConfigFileEntryPrinter : public ConfigurationSetter::ConfigEntryPrinter {
 public:
  // Spells the words out itself, so the result does not depend on whether the stream has boolalpha
  // set.
  void operator()(std::ostream& out, const std::string& key, bool value) const override {
    out << key << " = " << (value ? "true" : "false") << '\n';
  }
  void operator()(std::ostream& out, const std::string& key, int value) const override {
    out << key << " = " << value << '\n';
  }
  void operator()(std::ostream& out, const std::string& key, unsigned value) const override {
    out << key << " = " << value << '\n';
  }
  void operator()(std::ostream& out, const std::string& key, double value) const override {
    out << key << " = " << float_text(out, value) << '\n';
  }

 private:
  // The value in the stream's formatting. Where the default formatting
  // falls back to an exponent (1e-05, 1.23457e+06), which the loader's
  // float syntax refuses, the value is written as plain decimals instead,
  // with the fewest digits that read back to the same single-precision
  // value, so that a dump loads again.
  static std::string float_text(const std::ostream& out, double value) {
    // Formats in a scratch stream that takes over the flags and precision of out, so the text can
    // be examined before anything is written.
    std::ostringstream t;
    t.flags(out.flags());
    t.precision(out.precision());
    t << value;
    std::string text = t.str();
    // Keeps the text as it is if the caller chose fixed or scientific output, if there is no
    // exponent, or if the value is not finite; decimals would not help in the last case.
    if ((out.flags() & std::ios_base::floatfield) != 0 || text.find('e') == std::string::npos ||
        !std::isfinite(value)) {
      return text;
    }
    const float want = static_cast<float>(value);
    // Tries 0, 1, 2 and more decimals until the text is exact enough. 1234567 succeeds at once as
    // "1234567"; 1e-05 gives zeros up to four decimals and succeeds at five with "0.00001". Sixty
    // places go beyond the smallest positive float, about 1.4e-45.
    for (int digits = 0; digits <= 60; ++digits) {
      std::ostringstream f;
      f << std::fixed << std::setprecision(digits) << value;
      // Compares as float because update_config reads Float keys as float; asking for the exact
      // double would only add digits that loading drops again.
      if (std::strtof(f.str().c_str(), nullptr) == want) {
        return f.str();
      }
    }
    return text;
  }
  // Although it stands in the private part, dump reaches it, because access is checked against the
  // base class through which the call is made. The text is written without quotes; load splits at
  // the first equals sign, so a value containing one stays whole.
  void operator()(std::ostream& out, const std::string& key, const std::string& value) const override {
    out << key << " = " << value << '\n';
  }
};

}  // namespace

// Only sets up the parser; no key is declared yet. initialize_options does that and has to run
// before options are set or read.
ConfigurationSetter::ConfigurationSetter() : parser_(BOOL_STYLE_VALUE) {}

ConfigurationSetter::~ConfigurationSetter() = default;

// Declares the keys to the parser in table order, which is also the order of the headings.
void ConfigurationSetter::initialize_options() {
  int group = -1;
  for (const Key& k : kKeys) {
    int g = group_of(k.name);
    // Starting from -1, the first key sets a heading as well. The heading must be set before
    // add_option so that the key is filed under it.
    if (g != group) {
      parser_.set_cur_help_group(kGroups[g]);
      group = g;
    }
    OptionType type = OPT_STR;
    switch (k.kind) {
      case Kind::Bool:
        type = OPT_BOOL;
        break;
      case Kind::Int:
      // Both integer kinds are declared alike and are both read back with get_int_option; ranges
      // are checked later, in update_config.
      case Kind::Unsigned:
        type = OPT_UINT;
        break;
      case Kind::Float:
        type = OPT_FLOAT;
        break;
      case Kind::String:
      // A list of names is one string for the parser; update_config splits it.
      case Kind::Names:
        type = OPT_STR;
        break;
    }
    parser_.add_option(k.name, type, k.help);
  }
}

// Hands the value to the parser with its priority. The configuration record is not touched and the
// ranges of the key table are not checked until update_config runs.
void ConfigurationSetter::set_option(const std::string& key, const std::string& value, int priority) {
  parser_.parse_option(key, value, priority);
}

// Moves the parsed options into the record. Bad entries of the loaded text do not prevent this:
// their warning is held back and thrown after the other values are stored. A value outside its
// range, however, throws at once, leaving the keys visited so far stored, the rest unchanged and
// the held warning unreported.
void ConfigurationSetter::update_config(Configuration* config) {
  // Holds a copy of the warning, as the caught object ends with its handler.
  std::optional<warning> failed_entries;
  try {
    parse_active_config();
  } catch (const warning& w) {
    failed_entries.emplace(w);
  }

  Configuration& c = *config;
  // Follows the stages, not the table, because side effects may only overwrite fields whose own
  // keys have already been handled.
  for (std::size_t n = 0; n < kUpdateOrder.size; ++n) {
    const Key& k = kKeys[kUpdateOrder.at[n]];
    void* field = k.field(c);
    switch (k.kind) {
      case Kind::Bool: {
        bool v;
        // When the parser reports no value, the field keeps what it had. The continue belongs to
        // the for loop, so it also skips the side effect at the end, and v is not read
        // uninitialised.
        if (!parser_.get_bool_option(k.name, &v)) {
          continue;
        }
        *static_cast<bool*>(field) = v;
        break;
      }
      case Kind::Int: {
        int v;
        if (!parser_.get_int_option(k.name, &v)) {
          continue;
        }
        // The check precedes the assignment, so a refused value does not reach the field.
        // dpll.restart_strategy = 4 fails against in(0, 3), and random_seed = 0 fails through
        // nonzero.
        if (v < k.check.lo || v > k.check.hi || (k.check.nonzero && v == 0)) {
          raise_invalid_value(k.name, v);
        }
        *static_cast<int*>(field) = v;
        break;
      }
      case Kind::Unsigned: {
        int v;
        // Read as int and then converted. check is not consulted for this kind, so a range in the
        // table would have no effect; the Unsigned keys there carry ANY.
        if (!parser_.get_int_option(k.name, &v)) {
          continue;
        }
        *static_cast<unsigned*>(field) = static_cast<unsigned>(v);
        break;
      }
      case Kind::Float: {
        float v;
        if (!parser_.get_float_option(k.name, &v)) {
          continue;
        }
        // Written as a negated <= so that a NaN is refused too: v > max would be false for it and
        // let it pass.
        if (!(static_cast<double>(v) <= k.check.max)) {
          raise_invalid_value(k.name, v);
        }
        *static_cast<double*>(field) = static_cast<double>(v);
        break;
      }
      case Kind::String: {
        std::string v;
        if (!parser_.get_str_option(k.name, &v)) {
          continue;
        }
        *static_cast<std::string*>(field) = v;
        break;
      }
      case Kind::Names: {
        std::string v;
        if (!parser_.get_str_option(k.name, &v)) {
          continue;
        }
        std::vector<std::string> names = split_names(v);
        // Only the single name ALL, in capitals, is turned into the empty list. In a list such as
        // "ALL,x" it remains an ordinary name.
        if (names.size() == 1 && names[0] == "ALL") {
          names.clear();  // every logging section
        }
        *static_cast<std::vector<std::string>*>(field) = std::move(names);
        break;
      }
    }
    // Must follow the store, since the handlers read the key's new value from the record.
    if (k.side_effect) {
      k.side_effect(c);
    }
  }

  // Thrown last, so a caller that catches this warning has a record with the valid options already
  // applied.
  if (failed_entries) {
    throw *failed_entries;
  }
}

// Reads lines into sections_ and applies nothing; that happens in update_config. Entries are
// appended, so several calls add up and a section may be continued in another place. A malformed
// header throws, and entries read before it stay in sections_.
void ConfigurationSetter::load(std::istream& in, int priority) {
  std::string current;
  std::vector<std::string> further;
  // Creates the default section even if the text has no entries. Lines ahead of the first header
  // go there.
  sections_[current];

  std::string raw;
  while (std::getline(in, raw)) {
    std::string line = trim(raw);
    // A # starts a comment only as the first visible character. In "a = 1 # x" the value is "1 #
    // x".
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (line[0] == '[') {
      // Refuses a header without its closing bracket, including a lone "[", for which the length
      // computed below would not work.
      if (line.size() < 2 || line.back() != ']') {
        throw OptionParser::error("bad format of configuration file", line, "");
      }
      // Blanks inside the brackets do not count: "[ a ]" names the section a, whereas "[]" and "[
      // ]" are errors.
      std::string list = trim(line.substr(1, line.size() - 2));
      if (list.empty()) {
        throw OptionParser::error("bad format of configuration file", line, "");
      }
      // A new header ends the sharing begun by an earlier list header; without this, later entries
      // would still be copied into those sections.
      further.clear();
      if (list.find(',') == std::string::npos) {
        // A lone name default leads back to the section used before any header.
        current = list == "default" ? std::string() : list;
        sections_[current];
        continue;
      }
      std::vector<std::string> names = split_names(list);
      // All names are checked before any section is created, so a header such as "[a,,b]" cannot
      // leave part of its sections behind.
      for (std::string& n : names) {
        n = trim(n);
        if (n.empty()) {
          throw OptionParser::error("bad format of configuration file", line, "");
        }
      }
      for (const std::string& n : names) {
        sections_[n];
      }
      // The last name becomes the current section and the others receive copies. After "[a,b,c]",
      // current is c and further holds a and b, so an entry is appended to all three.
      current = names.back();
      names.pop_back();
      further = std::move(names);
      continue;
    }

    OptEntry entry;
    // Splits at the first equals sign: "k = a=b" gives the key k and the value "a=b".
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      // A line without an equals sign is a key whose value stays empty; judging that is left to
      // the parser.
      entry.key = line;
    } else {
      entry.key = trim(line.substr(0, eq));
      entry.value = trim(line.substr(eq + 1));
    }
    entry.priority = priority;
    sections_[current].push_back(entry);
    for (const std::string& n : further) {
      sections_[n].push_back(entry);
    }
  }
}

// Joins the pieces before reading, so a line of the text may be spread over several of them.
void ConfigurationSetter::load_default() {
  std::stringstream text;
  for (const char* const* piece = zolt_default_config; *piece; ++piece) {
    text << *piece;
  }
  load(text, 3);
}

// Just remembers the name, which takes effect at the next update_config. It may be set before the
// section is loaded.
void ConfigurationSetter::set_active_config(const std::string& name) { active_ = name; }

// Passes the default section to the parser first and the active one after it. Failures are
// gathered over both sections and reported together.
void ConfigurationSetter::parse_active_config() {
  std::vector<std::string> failures;
  auto apply = [&](const std::vector<OptEntry>& entries) {
    for (const OptEntry& e : entries) {
      // The try stands inside the loop, so a refused entry costs only itself and the following
      // ones are still applied.
      try {
        set_option(e.key, e.value, e.priority);
      } catch (const Exception& ex) {
        failures.push_back(ex.get_msg());
      }
    }
  };

  // Uses find because the [] operator would create a missing section.
  auto def = sections_.find(std::string());
  if (def != sections_.end()) {
    apply(def->second);
  }
  if (!active_.empty()) {
    auto act = sections_.find(active_);
    // An active name without a section is passed over silently, leaving the default entries alone
    // in force.
    if (act != sections_.end()) {
      apply(act->second);
    }
  }

  if (!failures.empty()) {
    // With two failures the message reads "2 error(s) while parsing the configuration file:",
    // followed by one line for each.
    std::string msg = std::to_string(failures.size()) + " error(s) while parsing " + "the configuration file:";
    for (const std::string& f : failures) {
      msg += "\n" + f;
    }
    // A warning and not an error, which is the type update_config catches in order to go on.
    throw warning(msg);
  }
}

// Passes the dumped keys to the printer one by one, in kDumpOrder. Values are read from the
// record, so the output includes defaults and side effects, not only options that were set.
void ConfigurationSetter::dump(const Configuration* config, std::ostream& out,
                               const ConfigEntryPrinter& printer) const {
  // Fields are only read here.
  Configuration& c = const_cast<Configuration&>(*config);
  for (std::size_t n = 0; n < kDumpOrder.size; ++n) {
    const Key& k = kKeys[kDumpOrder.at[n]];
    const std::string key = k.name;
    void* field = k.field(c);
    // The cast selects the printer's overload as well as the type read, so each kind must be read
    // with the type that its ZOLT_FIELD_ macro names.
    switch (k.kind) {
      case Kind::Bool:
        printer(out, key, *static_cast<const bool*>(field));
        break;
      case Kind::Int:
        printer(out, key, *static_cast<const int*>(field));
        break;
      case Kind::Unsigned:
        printer(out, key, *static_cast<const unsigned*>(field));
        break;
      case Kind::Float:
        printer(out, key, *static_cast<const double*>(field));
        break;
      case Kind::String:
        printer(out, key, *static_cast<const std::string*>(field));
        break;
      case Kind::Names: {
        const auto& names = *static_cast<const std::vector<std::string>*>(field);
        // The list is tested first because joining it would give an empty text, which does not say
        // that all sections are meant.
        if (names.empty()) {
          printer(out, key, true);  // every section
          break;
        }
        std::string joined;
        // Puts the comma in front of all names but the first: a and b become "a,b", the form
        // split_names takes apart.
        for (std::size_t i = 0; i < names.size(); ++i) {
          joined += (i ? "," : "") + names[i];
        }
        printer(out, key, joined);
        break;
      }
    }
  }
}

// Writes the settings as configuration text. With a section name the header comes first, so that
// load files the entries under it; without one they belong to whatever section is current when the
// text is read.
void ConfigurationSetter::dump(const Configuration* config, std::ostream& out, const std::string& section) const {
  if (!section.empty()) {
    out << "[" << section << "]\n";
  }
  // This setting stays on the stream after the call. The printer used here spells booleans itself
  // and does not need it.
  out << std::boolalpha;
  dump(config, out, ConfigFileEntryPrinter());
}

}  // namespace zolt
