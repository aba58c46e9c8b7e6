// The option table of the AIG engine collection: registration, setting and
// reading by name, and the help text.
#include "aig/model/opts.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "aig/model/prover.h"
#include "aig/sat/satsolver.h"

namespace brenlox {

// Ties option names to fields of the same object, so that settings can be written and read as
// text. Each constructor fills the table through register_options; a copy registers again because
// the entries are raw pointers into their own object. parse walks the arguments in steps of two
// and hands name and value to set, which looks the entry up with find and converts the text by the
// entry's kind. get goes the other way, and print_help reads the defaults from a fresh object.
Options::Options() { register_options(); }

// Only the values come from the other record. Its table is left behind, since a set through those
// pointers would change the source, or freed memory once the source is gone.
Options::Options(const Options& other) : OptionValues(other) { register_options(); }

Options& Options::operator=(const Options& other) {
  // The table points into this record's own fields and keeps its shape.
  OptionValues::operator=(other);
  return *this;
}

// The stored number is taken after the push, so it is never 0 and its sign can mark an alias: the
// first option, -seed, gets 1 and its alias -S gets -1. The containers keep the bare name and help
// pointers, so both texts must outlive the object, as string literals do.
void Options::add_elem(Kind kind, void* field, const char* name, const char* help) {
  table_.push_back(OptElem{kind, field, help});
  names_[name] = int(table_.size());
}

// The overload picked by the field's type fixes the Kind, which set and get rely on when they cast
// the void pointer back. A Kind that does not match its field would access it as the wrong type.
void Options::add_opt(int& field, const char* name, const char* help) { add_elem(INT, &field, name, help); }
void Options::add_opt(bool& field, const char* name, const char* help) { add_elem(BOOL, &field, name, help); }
void Options::add_opt(double& field, const char* name, const char* help) { add_elem(DOUBLE, &field, name, help); }
void Options::add_opt(std::string& field, const char* name, const char* help) { add_elem(TEXT, &field, name, help); }

// The option must be registered first, as at throws std::out_of_range for an unknown name. It must
// also be given by its primary name: negating an alias's -1 would yield 1 and make the new name
// look primary.
void Options::add_alias(const char* name, const char* alias) { names_[alias] = -names_.at(name); }

// Must run once per object, since a second run would append each option again. The order of the
// calls only sets positions in table_; print_help goes by name.
void Options::register_options() {
  add_opt(seed, "-seed", "set random seed");
  add_alias("-seed", "-S");
  add_opt(ic3_relind, "-ic3-relind", "if B is zero, do not use relative induction in IC3");
  add_alias("-ic3-relind", "-i");
  add_opt(ic3_stack, "-ic3-stack", "if B is nonzero, use a stack instead of a priority queue for managing CTIs in IC3");
  add_alias("-ic3-stack", "-x");
  add_opt(verb, "-verb", "set verbosity level");
  add_alias("-verb", "-v");
  add_opt(ic3_unroll, "-ic3-unroll", "unroll property for K cycles in IC3");
  add_alias("-ic3-unroll", "-u");
  add_opt(ic3_sat_reset, "-ic3-sat-reset", "reset sat solver every N temporary clauses in IC3 (0: never)");
  add_alias("-ic3-sat-reset", "-r");
  add_opt(ic3_max_solvers, "-ic3-max-solvers", "max number of solvers to use for frames in IC3");
  add_alias("-ic3-max-solvers", "-m");
  add_opt(sat_preproc, "-sat-preproc", "if nonzero, use SAT preprocessing (if supported by the backend solver)");
  add_alias("-sat-preproc", "-P");
  // The field is a bool, so -c 0 selects the advanced algorithm, while -c 5 is stored as true and
  // reads back as 1.
  add_opt(cnf_algo, "-cnf-algo", "select CNF conversion algorithm to use (0: advanced, 1: simple)");
  add_alias("-cnf-algo", "-c");
  add_opt(ic3_indgen_order, "-ic3-indgen-order",
          "select heuristic for ordering literals according to activity when performing inductive clause "
          "generalization in IC3 (0: syntactic ordering, 1: activity-based, 2: random)");
  add_alias("-ic3-indgen-order", "-O");
  add_opt(ic3_indgen_mic, "-ic3-indgen-mic",
          "if B is zero, use iterative algorithm instead of MIC for inductive generalization in IC3");
  add_alias("-ic3-indgen-mic", "-I");
  add_opt(ic3_indgen_mic_up, "-ic3-indgen-mic-up",
          "use the up algorithm in MIC-based inductive generalization for cubes larger than N (-1: never use up, "
          "0: find only a prime implicate of init)");
  add_alias("-ic3-indgen-mic-up", "-X");
  add_opt(ic3_indgen_mic_ctg, "-ic3-indgen-mic-ctg", "if nonzero, use CTGs in MIC-based inductive generalization");
  add_alias("-ic3-indgen-mic-ctg", "-g");
  add_opt(ic3_indgen_mic_down, "-ic3-indgen-mic-down",
          "if nonzero, limit on the number of down failures in MIC-based inductive generalization");
  add_alias("-ic3-indgen-mic-down", "-D");
  add_opt(ic3_indgen_mic_cubegen, "-ic3-indgen-mic-cubegen", "if true, use cube preimage generalization in MIC");
  add_opt(ic3_indgen_mic_iter, "-ic3-indgen-mic-iter",
          "if true, use single-round iterative algorithm to initialize MIC");
  add_opt(ic3_indgen_iter_single, "-ic3-indgen-iter-single",
          "if true, limit the iterative inductive generalization algorithm to a single round (instead of running "
          "to fixpoint)");
  add_alias("-ic3-indgen-iter-single", "-J");
  add_opt(ic3_cubegen, "-ic3-cubegen", "if B is nonzero, use cube preimage generalization in IC3");
  add_alias("-ic3-cubegen", "-G");
  add_opt(ic3_cubegen_maxfail, "-ic3-cubegen-maxfail", "max number of failures in cube preimage generalization");
  add_opt(ic3_cubegen_maxiter, "-ic3-cubegen-maxiter", "max number of iterations in cube preimage generalization");
  add_opt(ic3_indgen_core, "-ic3-indgen-core", "if B is nonzero, use unsat cores to generalize clauses in IC3");
  add_alias("-ic3-indgen-core", "-C");
  add_opt(bmc_mindepth, "-bmc-mindepth", "starting bound for BMC-based algorithms");
  add_alias("-bmc-mindepth", "-b");
  add_opt(maxdepth, "-maxdepth", "set a bound on the search depth (0: unbounded)");
  add_alias("-maxdepth", "-k");
  add_opt(bmc_incr_unroll, "-bmc-incr-unroll", "if nonzero, use incremental unrolling in BMC");
  add_alias("-bmc-incr-unroll", "-U");
  add_opt(aic3_ref_bmc, "-aic3-ref-bmc", "if nonzero, use BMC for abstraction refinement in aic3");
  add_alias("-aic3-ref-bmc", "-z");
  add_opt(aic3_ref_bmc_maxiter, "-aic3-ref-bmc-maxiter",
          "max number of iterations in BMC-based refinement in aic3 (0: unbounded)");
  add_opt(full_cex, "-full-cex", "if B is nonzero, generate complete counterexample traces");
  add_alias("-full-cex", "-f");
  add_opt(simpl, "-simpl",
          "if N is nonzero, preprocess the model with sequential simplification techniques (1: ternary "
          "simulation, 2: Van Eijk, 3: 1+2)");
  add_alias("-simpl", "-p");
  add_opt(simpl_td, "-simpl-td", "if nonzero, simplify model using temporal decomposition up to depth N");
  add_alias("-simpl-td", "-t");
  add_opt(simpl_td_min, "-simpl-td-min",
          "if nonzero, apply temporal decomposition of N steps even when no simplifications are detected");
  add_alias("-simpl-td-min", "-d");
  add_opt(simpl_td_factor, "-simpl-td-factor",
          "reduction factor (in percentage) on number of latches to keep the result of temporal decomposition");
  add_alias("-simpl-td-factor", "-F");
  add_opt(simpl_ve_sat, "-simpl-ve-sat",
          "if nonzero, use SAT sweeping for detecting equivalent latches in Van Eijk's algorithm (1: approx, 2: "
          "complete)");
  add_opt(simpl_ve_max_iter, "-simpl-ve-max-iter",
          "if nonzero, max number of iterations before aborting Van Eijk's algorithm (1: approx, 2: complete)");
  add_opt(simpl_ve_sat_max_calls, "-simpl-ve-sat-max-calls",
          "if nonzero, max number of SAT calls in Van Eijk's algorithm");
  add_opt(ic3_klive_bmc, "-ic3-klive-bmc",
          "if nonzero, complement K-liveness with BMC for detecting violated liveness properties with ic3");
  add_alias("-ic3-klive-bmc", "-L");
  add_opt(ic3_klive_max, "-ic3-klive-max", "if nonzero, set an upper bound to K-liveness");
  add_opt(simpl_live_extract, "-simpl-live-extract",
          "extract additional liveness stabilizing constraints in preprocessing (0: disabled, otherwise effort "
          "level)");
  add_alias("-simpl-live-extract", "-e");
  add_opt(simpl_live_extract_max, "-simpl-live-extract-max",
          "max number of candidates to consider for liveness constraint extraction (0: unbounded)");
  add_alias("-simpl-live-extract-max", "-E");
  // Negative limits work as plain arguments, because parse takes whatever follows a name as its
  // value: -A -100 stores -100 and is not read as a second option.
  add_opt(ic3_sat_approx, "-ic3-sat-approx",
          "limit on the number of decisions in approximated sat checks for IC3 (0: unlimited, < 0: dynamic limit "
          "based on mean + 2*stddev, with at least -N decisions)");
  add_alias("-ic3-sat-approx", "-A");
  add_opt(itp_bad_window, "-itp-bad-window", "size of the bad window in itp (0: unlimited)");
  add_alias("-itp-bad-window", "-B");
  add_opt(l2s_kind, "-l2s-kind", "encoding to use for l2s (between 0 and 2)");
  // The whole list has to come as one argument, blanks included, because parse takes a single
  // value per name; a second word would be looked up as an option.
  add_opt(paramic3_params_list, "-paramic3-params-list",
          "space-separated list of parameters for the paramic3 algorithm");
  add_opt(paramic3_monotonic, "-paramic3-monotonic", "if nonzero, use monotonicity assumption for parameter synthesis");
  add_opt(paramic3_monotonic_layering, "-paramic3-monotonic-layering",
          "if nonzero, use cardinality constraints to explore parameter regions in a layers of increasing "
          "cardinalities (1: full, 2: approximate)");
  add_opt(paramic3_monotonic_atmost, "-paramic3-monotonic-atmost",
          "if >= 0, set a constraint on the number of parameters that can be assigned to false in counterexample "
          "traces (requires the monotonicity assumption)");
  add_opt(parambmc_maxdepth, "-parambmc-maxdepth", "set a bound on the search depth for parambmc (0: unbounded)");
  add_opt(paramic3_params_prob, "-paramic3-params-prob", "set probabilities for the parameters");
  add_opt(paramic3_params_prob_err, "-paramic3-params-prob-err", "bound on the probability error (0: no bound)");
  add_opt(paramic3_params_prob_interval, "-paramic3-params-prob-interval",
          "interval (in # of cutsets) for intermediate probability estimation (0: disabled)");
  add_opt(paramic3_params_monotonic_preferred, "-paramic3-params-monotonic-preferred",
          "prefer parameters with positive phase for branching in the SAT solver");
  add_opt(paramic3_card_adder, "-paramic3-card-adder",
          "use a binary adder instead of a sorting network for cardinality constraints in paramic3");
  add_opt(rarity_frame_num, "-rarity-frame-num", "Specifies the number of frames to simulate.");
  add_opt(rarity_round_num, "-rarity-round-num",
          "Specifies the number of rarity simulation rounds. Value 0, means infinite.");
  add_opt(rarity_restarts, "-rarity-restarts",
          "Number of simulation rounds before a restart. The max simulation depth is equal to A*N, where "
          "A=rarity_frame_num.");
  add_opt(rarity_relenc_opt, "-rarity-relenc-opt",
          "Enables a special recoding to possibly oprtimize the simulation if the AIG model is the result of a "
          "relational encoding.");
  add_opt(live_single_fairness_encoding, "-live-single-fairness-encoding",
          "Encoding to use to combine multiple fairness conditions into a single one. Possible values: 0 = use "
          "the circuit from Tip, 1 = use the circuit from Marvo, 2 = like 1, but force a fixed order for recording "
          "the fairness conditions.");
  add_opt(live_extract_encoding, "-live-extract-encoding",
          "Encoding to use for stabilising constraints. Possible values: 0 = single fairness with monitor (from "
          "Tip), 1 = single fairness with implication (from the k-liveness paper), 2 = multi fairness with "
          "implication.");
  add_opt(reduce_inv, "-reduce-inv",
          "if B is nonzero, try reducing the size of the inductive invariant for verified safety properties");
}

namespace {

// A number read the way strtol reads it (leading blanks and a sign, up to
// the first other character, 0 without digits), as a 64-bit value.
long long read_number(const std::string& value) { return std::strtoll(value.c_str(), nullptr, 10); }

// Callers that keep a setting in an unsigned 32-bit variable print -1 as
// 4294967295: a value in the upper half of that range is the two's
// complement of a negative one. Beyond 32 bits the value saturates.
int32_t to_int32(long long v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return int32_t(v);
  // Subtracts 2^32 in two steps: 4294967295 becomes -1 and 2147483648 becomes -2147483648, so the
  // result fits the cast.
  if (v > INT32_MAX && v <= (long long)UINT32_MAX) return int32_t(v - (long long)UINT32_MAX - 1);
  // What is left lies outside both ranges, and the sign picks the end: 5000000000 gives
  // 2147483647. Digits too many for 64 bits end here as well, since strtoll has already clamped
  // them to the limits of long long.
  return v > 0 ? INT32_MAX : INT32_MIN;
}

}  // namespace

// The absolute value leads an alias to its option's entry: -S holds -1 and -seed holds 1, and both
// give index 0. The pointer is good only until another add_opt makes table_ grow.
const Options::OptElem* Options::find(const std::string& name) const {
  auto it = names_.find(name.c_str());
  if (it == names_.end()) throw error("unknown option `" + name + "'");
  return &table_[std::size_t(std::abs(it->second) - 1)];
}

bool Options::set(const std::string& name, const std::string& value) {
  // -a and -s have no table entry. Their values are checked against the names the factories
  // report, so a new engine or solver needs no change here.
  if (name == "-a") {
    algorithm = value;
    const std::vector<std::string> names = Prover::getnames();
    if (std::find(names.begin(), names.end(), value) == names.end()) {
      throw error("unknown algorithm `" + value + "'");
    }
    return true;
  }
  if (name == "-s") {
    solver = value;
    const std::vector<std::string> names = SatSolverFactory::getnames();
    if (std::find(names.begin(), names.end(), value) == names.end()) {
      throw error("unknown solver `" + value + "'");
    }
    return true;
  }
  const OptElem* e = find(name);
  // Empty text is a value only for a text option. parse passes an empty string when a name is the
  // last argument, so a trailing -verb throws here and does not become a silent 0.
  if (e->kind != TEXT && value.empty()) throw error("missing argument for option" + name);
  // Each cast undoes what add_opt did with the field's address. A new Kind needs a branch here and
  // in get, and a letter in print_help.
  switch (e->kind) {
    case INT:
      *static_cast<int*>(e->field) = to_int32(read_number(value));
      break;
    case BOOL:
      *static_cast<bool*>(e->field) = read_number(value) != 0;
      break;
    case TEXT:
      *static_cast<std::string*>(e->field) = value;
      break;
    case DOUBLE: {
      std::istringstream in(value);
      // Text the stream cannot read as a number stores 0, in line with how strtoll treats text
      // without digits.
      double d = 0;
      in >> d;
      *static_cast<double*>(e->field) = in.fail() ? 0 : d;
      break;
    }
  }
  return true;
}

std::string Options::get(const std::string& name) const {
  // find would throw for -s, so its field is returned directly.
  if (name == "-s") return solver;
  const OptElem* e = find(name);
  switch (e->kind) {
    case INT:
      return std::to_string(*static_cast<const int*>(e->field));
    case BOOL:
      return *static_cast<const bool*>(e->field) ? "1" : "0";
    case TEXT:
      return *static_cast<const std::string*>(e->field);
    case DOUBLE: {
      // A stream writes six significant digits by default: 0.1234567 comes out as 0.123457, so
      // this text can be less exact than the field.
      std::ostringstream out;
      out << *static_cast<const double*>(e->field);
      return out.str();
    }
  }
  return "<ERR>";
}

// For -v 2 -k 10 the index goes 0, 2, 4, setting verb to 2 and maxdepth to 10. A later pair
// overwrites an earlier one for the same option. An exception from set ends the walk with the
// pairs before it already applied.
std::vector<std::string> Options::parse(const std::vector<std::string>& args) {
  std::vector<std::string> rest;
  std::size_t i = 0;
  while (i < args.size()) {
    // "-h" takes no value; `set` refuses it as an unknown option.
    if (args[i] == "-h") {
      set(args[i], "");
      ++i;
      continue;
    }
    const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
    if (set(args[i], value)) {
      i += 2;
    } else {
      rest.push_back(args[i]);
      ++i;
    }
  }
  return rest;
}

std::vector<std::string> Options::parse(int argc, const char** argv) {
  std::vector<std::string> args;
  // Starts at 1 to pass over the program name; an argc of 0 or 1 gives an empty list and changes
  // no setting.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse(args);
}

void Options::print_help(std::ostream& os, const std::string& header) const {
  if (!header.empty()) os << header << "\n";
  os << "  -a ALGORITHM : select algorithm to use. "
     << "Available algorithms:\n";
  for (const std::string& n : Prover::getnames()) os << std::string(18, ' ') << n << "\n";
  os << "  -s SOLVER : select SAT solver to use. "
     << "Available solvers:\n";
  for (const std::string& n : SatSolverFactory::getnames()) os << std::string(15, ' ') << n << "\n";
  // Holds the built-in defaults, so the help shows the same values even after set has changed this
  // object.
  const Options defaults;
  std::map<int, const char*> alias_of;
  // Inverts the alias numbers: -v holds -4, so alias_of[4] is -v. There is room for one alias per
  // option; of several, the last in strcmp order would be shown.
  for (const auto& [name, number] : defaults.names_) {
    if (number < 0) alias_of[-number] = name;
  }
  // Indexed by Kind, so the order must follow the enum.
  static const char* const letters[] = {"N", "B", "S", "D"};
  // names_ is sorted by strcmp, which orders the lines by name. Aliases are skipped, as they
  // appear beside their option: -verb N, -v N : set verbosity level [default: 0].
  for (const auto& [name, number] : defaults.names_) {
    if (number < 0) continue;
    const char* letter = letters[defaults.table_[std::size_t(number - 1)].kind];
    os << "  " << name << " " << letter;
    auto a = alias_of.find(number);
    if (a != alias_of.end()) os << ", " << a->second << " " << letter;
    os << " : " << defaults.table_[std::size_t(number - 1)].help << " [default: " << defaults.get(name) << "]\n";
  }
  os.flush();
}

}  // namespace brenlox
