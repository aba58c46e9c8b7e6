// The IC3 engine's option sections: every key's default, an accepted and a
// refused value and its help entry, checked against a table written here
// independently of the engine's; the strength of single settings against
// option texts; the errors of sections, keys and checks; loading files.
#include "ic3/core/optionsmanager.h"
#include "teld_test_tmpdir.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <unistd.h>

using zolt::Exception;
using zolt::ic3::OptionsManager;

namespace {

// These overloads bring a typed option field to the spelling used in the table, so that defaults
// and accepted values can be compared as text. A bool becomes "true" or "false", the same words
// the option parser takes, and not the 1 or 0 a stream would print by default.
std::string shown(bool v) { return v ? "true" : "false"; }
// Decimal with a leading minus where needed: the default -1 of kzeno_increment reads back as "-1".
std::string shown(int v) { return std::to_string(v); }
// Text options pass through unchanged, which lets the ROW lambda call shown() without knowing the
// field's type.
std::string shown(const std::string& v) { return v; }

// The message of what f throws, or "<no error>".
std::string thrown_by(const std::function<void()>& f) {
  // Only the library's Exception is turned into text. An exception of another type leaves this
  // function and fails the running test, so it cannot be mistaken for a refusal.
  try {
    f();
  } catch (const Exception& e) {
    // The bare message is returned, so callers can compare it whole or by its beginning.
    return e.get_msg();
  }
  // This marker is tested for by name in the table test: it means the call went through, and the
  // refusal then has to come from a later update.
  return "<no error>";
}

// One option as the table expects it. The values are kept as the texts a user would write, because
// set_option takes text; the read function brings the stored field back to text for the
// comparison.
struct KeyRow {
  const char* section;
  const char* key;
  const char* tag;
  const char* default_value;
  // Spelled the way shown() prints it, since the field's text is compared with it after the
  // update: "7" set for genmodel_maxfail must read back as "7".
  const char* accepted;
  // May be refused at either of two moments: by set_option when the text does not fit the option's
  // kind, or by update_options when the value is well formed but out of range.
  const char* refused;
  // What refusing the value says (the beginning of the message).
  const char* refusal;
  // Compared word by word with the printed help, so the place where the printer wraps a line does
  // not matter. The line breaks written here count towards the least number of printed lines.
  const char* help;
  // A plain function pointer is enough because the lambda from ROW captures nothing. It takes the
  // manager as an argument, so one row can read the untouched manager as well as the changed one.
  std::string (*read)(const OptionsManager&);
};

// Just the start of the message: the test compares a prefix, and whatever the message says after
// these words is left open.
constexpr const char* kBadValue = "bad value for option";

// The section and key serve twice, as text and as C++ names. ROW(bmc, max_k, ...) stores "bmc" and
// "max_k" and a lambda returning shown(m.bmc().max_k), so the text and the field read cannot drift
// apart, and a key without a field of that name does not compile. The section's accessor must have
// the section's name.
#define ROW(sec, key, tag, def, ok, bad, why, help)                                                      \
  KeyRow {                                                                                               \
#sec, #key, tag, def, ok, bad, why, help, [](const OptionsManager& m) { return shown(m.sec().key); } \
  }

// The table is built on the first call and lives until the program ends, so the reference can be
// held freely. Its rows point to string literals, which live as long.
const std::vector<KeyRow>& key_rows() {
  // A key belongs here exactly once: the table test compares each section's keys with the printed
  // list for equality, so a missing or repeated row fails it. The order within a section is free,
  // because the test sorts the keys. The refused integers vary on purpose: a sign ("+4"), a
  // fraction ("3.5"), an empty text, and 99999999999, which does not fit a 32-bit int.
  static const std::vector<KeyRow> rows = {
      ROW(ic3core, use_relind, "BOOL", "true", "false", "yes", kBadValue, "Use relative induction."),
      ROW(ic3core, try_norelind, "BOOL", "false", "true", "1", kBadValue,
          "When blocking a bad cube, try without relative induction first."),
      ROW(ic3core, short_cex, "BOOL", "false", "true", "TRUE", kBadValue, "Always produce shortest counterexamples."),
      ROW(ic3core, use_ctg, "BOOL", "false", "true", "yes", kBadValue, "Use CTGs in cube generalization."),
      ROW(ic3core, genmodel_maxfail, "INT", "2", "7", "-1", kBadValue,
          "Max number of failures in model generalization."),
      ROW(ic3core, genmodel_maxiter, "INT", "32", "0", "3.5", kBadValue,
          "Max number of iterations in model generalization."),
      ROW(ic3core, genmodel_dr, "BOOL", "false", "true", "", kBadValue,
          "If true, use dual-rail for CTI generalization even if the transition relation is functional."),
      ROW(ic3core, solver, "STR", "zoltrix", "zoltrix", "minisat", "unknown solver: minisat",
          "SAT or SMT solver to use. Available solvers: zoltrix."),
      ROW(ic3core, solve_approx_limit, "INT", "0", "100", "x", kBadValue,
          "Max number of decisions in approximated sat checks (0: always use precise sat checks)."),
      ROW(ic3core, max_frames, "INT", "0", "12", "-1", kBadValue,
          "Max number of frames, after reaching which the search is aborted. (0: never abort)"),
      ROW(ic3core, indgen_down_maxfail, "INT", "3", "0", "99999999999", kBadValue,
          "Max number of consecutive failures of down in inductive generalization (0: unlimited)."),
      ROW(ic3core, indgen_maxiter, "INT", "0", "4", "+4", kBadValue,
          "Max number of rounds in iterative inductive generalization (0: unlimited)."),
      ROW(ic3core, debug_check_witness, "BOOL", "false", "true", "yes", kBadValue,
          "If true, check correctness of produced witness."),
      ROW(ic3core, reduce_inv, "INT", "0", "2", "+1", kBadValue,
          "If true, try to reduce the size of inductive invariants."),

      ROW(ic3smt, preimage_use_qelim, "BOOL", "true", "false", "no", kBadValue,
          "Use quantifier elimination for SMT preimage."),
      ROW(ic3smt, preimage_split_eq, "BOOL", "true", "false", "0", kBadValue, "Split equalities in SMT preimage."),
      ROW(ic3smt, preimage_diseq_mode, "INT", "0", "2", "3", "invalid value for ic3smt.preimage_diseq_mode",
          "How to handle disequalities in SMT preimage. Possible values are:\n"
          "- 0 : split disequalities (a != b) into (a < b) | (a > b)\n"
          "- 1 : instantiate variables to eliminate in disequalities\n"
          "- 2 : ignore disequalities (might produce spurious cex)."),
      ROW(ic3smt, preimage_qelim_maxpivots, "INT", "1000", "5", "-5", kBadValue,
          "Max number of pivots in SMT preimage."),
      ROW(ic3smt, preimage_use_vts, "BOOL", "true", "false", "False", kBadValue,
          "Use model-based virtual term substitution algorithm for quantifier elimination in SMT preimage."),
      ROW(ic3smt, cubegen_use_itp, "BOOL", "true", "false", "yes", kBadValue,
          "Use interpolants for SMT cube generalization."),
      ROW(ic3smt, cube_semsub, "BOOL", "true", "false", "yes", kBadValue, "Use semantic subsumption for cubes."),

      ROW(varnic, refine_consider_trace, "BOOL", "true", "false", "yes", kBadValue,
          "Consider the trace found by IC3 when doing abstraction refinement."),
      ROW(varnic, refine_minimize_preds, "BOOL", "true", "false", "yes", kBadValue,
          "Minimize number of predicates during abstraction refinement."),
      ROW(varnic, max_init_preds, "INT", "0", "10", "-2", kBadValue, "Max number of predicates to add initially."),
      ROW(varnic, refine_minimize_preds_maxiter, "INT", "1", "3", "", kBadValue,
          "Max number of iterations in predicate minimization."),
      ROW(varnic, refine_minimize_preds_maxfail, "INT", "1", "0", "one", kBadValue,
          "Max number of failures in predicate minimization."),
      ROW(varnic, refinement_mode, "INT", "0", "2", "3", "invalid value for varnic.refinement_mode",
          "Refinement mode. Possible values are:\n- 0 : monolithic\n- 1 : incremental forward\n"
          "- 2 : incremental backward."),
      ROW(varnic, add_initial_reset, "BOOL", "false", "true", "yes", kBadValue,
          "Preprocess model by adding initial reset state."),
      ROW(varnic, make_simple_property, "BOOL", "false", "true", "yes", kBadValue,
          "Preprocess model by replacing the property with a single state var."),
      ROW(varnic, abstract_bool_vars, "BOOL", "true", "false", "yes", kBadValue, "Abstract boolean state vars."),
      ROW(varnic, abstract_cex, "BOOL", "false", "true", "yes", kBadValue,
          "If true, return an abstract counterexample trace."),

      ROW(ic3param, param_blktrace_maxlen, "INT", "0", "8", "-8", kBadValue,
          "Max length of cex trace when blocking a bad parameter region."),
      ROW(ic3param, param_blktrace_maxpiv, "INT", "0", "8", "-8", kBadValue,
          "Max number of pivot operations when blocking a bad trace."),
      ROW(ic3param, param_minreg, "BOOL", "true", "false", "yes", kBadValue,
          "If true, minimize the final parameter region."),
      ROW(ic3param, param_monotonic, "BOOL", "false", "true", "yes", kBadValue,
          "If true, assume monotonicity of parameters."),
      ROW(ic3param, param_monotonic_layering, "BOOL", "false", "true", "yes", kBadValue,
          "Use layering algorithm for monotonic parameters."),
      // The default -1 (no bound) cannot be given back through the key.
      ROW(ic3param, param_monotonic_atmost, "INT", "-1", "3", "-1", kBadValue,
          "Set upper bound to the number of falsified parameters in monotonic mode."),
      ROW(ic3param, param_blk_ptrace, "BOOL", "true", "false", "yes", kBadValue,
          "If true, use also full cex traces for blocking bad parameter regions."),
      ROW(ic3param, param_blk_preg_qflush, "BOOL", "false", "true", "yes", kBadValue,
          "If true, flush the proof obligation queue when blocking a bad parameter region."),

      ROW(ctigar, refine_caf_threshold, "INT", "3", "1", "-3", kBadValue,
          "Number of consecution abstraction failures before triggering a refinement."),
      ROW(ctigar, refine_add_extra_preds, "BOOL", "true", "false", "yes", kBadValue,
          "Extract additional predicates during refinement."),
      ROW(ctigar, use_lifting, "BOOL", "true", "false", "yes", kBadValue, "If false, disable cube lifting."),
      ROW(ctigar, max_init_preds, "INT", "0", "6", "-6", kBadValue,
          "Max number of additional predicates to add initially."),
      ROW(ctigar, refine_max_steps, "INT", "1", "0", "-1", kBadValue,
          "Max number of steps to refine in a counterexample trace (0: unbounded)."),

      ROW(horn, optimization_level, "INT", "2", "0", "-2", kBadValue,
          "Optimization level when converting from horn clauses."),

      ROW(live, mode, "INT", "2", "1", "3", "invalid liveness mode: 3",
          "Liveness mode. Possible values are:\n- 0 : no liveness support\n- 1 : (abstract) l2s\n- 2 : k-liveness\n"
          "- 3 : k-zeno."),
      ROW(live, l2s_use_ranking, "BOOL", "true", "false", "yes", kBadValue, "Use ranking functions in l2s."),
      ROW(live, l2s_use_klive, "BOOL", "true", "false", "yes", kBadValue, "Use k-liveness in l2s."),
      ROW(live, l2s_max_unroll, "INT", "10", "3", "-3", kBadValue, "Max unrolling for prefix refinement in l2s."),
      ROW(live, l2s_max_lassos, "INT", "20", "3", "-3", kBadValue,
          "Max number of simple lassos to enumerate in l2s refinement."),
      ROW(live, l2s_eager_refine, "BOOL", "true", "false", "yes", kBadValue, "Use eager refinement in l2s."),
      ROW(live, l2s_use_bmc, "BOOL", "true", "false", "yes", kBadValue, "Use BMC for falsification in l2s."),
      ROW(live, l2s_refine_ranktemplates, "BOOL", "true", "false", "yes", kBadValue,
          "Use ranking templates in l2s refinement."),
      ROW(live, klive_use_bmc, "BOOL", "false", "true", "yes", kBadValue, "Use BMC for falisification in klive/kzeno."),
      ROW(live, klive_bmc_first_k, "INT", "0", "40", "-1", kBadValue,
          "Depth of one BMC lasso search made before K grows, once IC3 has not proved the property within a few "
          "frames (0: none; needs klive_use_bmc)."),
      ROW(live, klive_min_k, "INT", "0", "4", "-1", kBadValue, "Minimum value of K for k-liveness."),
      ROW(live, klive_max_k, "INT", "0", "4", "-1", kBadValue,
          "Maximum value of K for k-liveness, after reaching which the search is aborted (0: never abort)."),
      ROW(live, kzeno_increment, "INT", "-1", "-5", "--5", kBadValue,
          "Increment mode for k-zeno algorithm (positive: fixed amount; zero: cex-based; negative: cex-based with "
          "offset)."),
      ROW(live, kzeno_increment_frequency, "INT", "-1", "0", "1.5", kBadValue,
          "Frequency of time bound increments for k-zeno algorithm (negative: never increment; zero: "
          "always-increment; positive N: increment every N kliveness increments)."),
      ROW(live, klive_use_counter, "BOOL", "true", "false", "yes", kBadValue,
          "If true, use an integer counter instead of an absorbing circuit for counting live signal violations."),

      ROW(bmc, use_kliveness, "BOOL", "false", "true", "yes", kBadValue, "Use k-liveness."),
      ROW(bmc, incremental, "BOOL", "false", "true", "yes", kBadValue, "Do incremental BMC."),
      ROW(bmc, max_k, "INT", "0", "9", "-9", kBadValue,
          "Maximum value of K, after reaching which the search is aborted (0: never abort)."),

      ROW(kind, use_abstraction, "BOOL", "false", "true", "yes", kBadValue, "Use implicit abstraction."),
      ROW(kind, max_k, "INT", "0", "7", "-7", kBadValue,
          "Maximum value of K, after reaching which the search is aborted (0: never abort)."),

      ROW(linearization, refine_mode, "INT", "0", "1", "2", "invalid value for linearization.refine_mode: 2",
          "Linearization abstraction refinement mode. Possible values are:\n"
          "- 0 : use BMC unrolling for the length of the current abstract trace.\n"
          "- 1 : use also the current abstract trace."),
      ROW(linearization, refine_add_initial_axioms, "INT", "8191", "0", "-1", kBadValue,
          "Options for adding different kind of initial axioms (simple properties about the functions). INT "
          "should be a bitwise-or of the following values:\n- 0 : no initial axioms\n- 1 : multiplication "
          "commutative axioms\n- 2 : multiplication sign axioms\n- 4 : multiplication zero axioms\n- 8 : "
          "multiplication neutral axioms\n- 16 : multiplication proportionality axiomx\n- 32 : exp lower bound "
          "axioms\n- 64 : exp zero axioms\n- 128 : sin bound axioms\n- 256 : sin zero axioms\n- 512 : sin symmetry "
          "axioms\n- 1024 : sin phase axioms\n- 2048 : sin pi axioms\n- 4096 : sin significant values axioms\n"),
      ROW(linearization, refine_monotone, "BOOL", "true", "false", "yes", kBadValue,
          "Use Monotonicity Lemmas in the refinement"),
      ROW(linearization, refine_tangent, "BOOL", "true", "false", "yes", kBadValue,
          "Use Tangent Lemma in the refinemnt"),
      ROW(linearization, refine_tangent_triple, "BOOL", "true", "false", "yes", kBadValue,
          "Also instantiate tangent lemmas for the abstract multiplication value given by the solver. Works with "
          "refine_tangent=true"),
      ROW(linearization, refine_tangent_rounding, "BOOL", "true", "false", "yes", kBadValue,
          "Use rounding with floor and ceiling when instantiating tangent lemmas. Works with refine_tangent=true"),
      ROW(linearization, refine_tangent_frontier, "BOOL", "true", "false", "yes", kBadValue,
          "Maintain tangent frontier for each multiplication and instantiate more tangent lemmas when the spurious "
          "point is outside the frontier. Works with refine_tangent=true"),
      ROW(linearization, refine_secant, "BOOL", "true", "false", "yes", kBadValue, "Use Secant Lemma in the refinemnt"),
      ROW(linearization, refine_preprocess_bounds, "BOOL", "true", "false", "yes", kBadValue,
          "Instantiate tangent lemmas upfront for the simple bounds present in the refinement formula"),
      ROW(linearization, refine_sat_strategy, "BOOL", "true", "false", "yes", kBadValue,
          "Try to find model along the multiplication lines"),
      ROW(linearization, refine_sat_strategy_reduced_assignment, "BOOL", "true", "false", "yes", kBadValue,
          "Use reduced boolean assignment with refine_sat_strategy"),
      ROW(linearization, refine_reduced_assignment, "BOOL", "false", "true", "yes", kBadValue,
          "Perform refinement for terms that appear in reduced boolean assignment"),
      ROW(linearization, refine_axioms_unsatcore, "BOOL", "true", "false", "yes", kBadValue,
          "Extract unsat core of the instantiated lemmas"),
      ROW(linearization, refine_reduce_axioms, "BOOL", "true", "false", "yes", kBadValue,
          "Try reducing axioms before adding to the transition system"),
      ROW(linearization, refine_reuse_axioms, "BOOL", "true", "false", "yes", kBadValue,
          "Reuse axioms learned in previous refinements"),
      ROW(linearization, refine_rational_approx, "INT", "0", "5", "-1", kBadValue,
          "Use rational approximation for refinement points. Setting the value to zero disables the option, "
          "whereas larger positive value increases the precision of the approximation."),
      ROW(linearization, refine_trig_initial_precision, "INT", "1", "7", "0",
          "invalid value for linearization.refine_trig_initial_precision: 0",
          "Initial Precision for the taylor series used for the refinement of the sin, (cos and tan) function(s). "
          "Choose the value strictly bigger than zero -- higher value mean higher precision."),
      ROW(linearization, refine_exp_initial_precision, "INT", "1", "1", "0",
          "invalid value for linearization.refine_exp_initial_precision: 0",
          "Initial Precision for the taylor series used for the refinement of the exp function. Choose the value "
          "strictly bigger than zero -- higher value mean higher precision."),
  };
  return rows;
}

#undef ROW

// One key's entry of the help text: its head line and its help lines.
struct HelpEntry {
  // The whole line with its leading blank and dash, for example " -max_k=INT", so that the test
  // can check the kind's tag with the key.
  std::string head;
  // The help lines without their ten blanks of indentation, one element per printed line; the
  // wrapping is checked on them.
  std::vector<std::string> lines;
};

// The IC3 part of the help, by section and key, with each section's keys in
// the order printed.
struct ParsedHelp {
  // Being a map, this keeps its elements in place while others are inserted. The parser depends on
  // that, as it holds a pointer to the entry it is filling.
  std::map<std::string, std::map<std::string, HelpEntry>> entries;
  // Kept beside the entries because a map iterates in sorted order and would hide the order in
  // which the keys were printed.
  std::map<std::string, std::vector<std::string>> order;
};

// Goes through the text once, line by line, with two pieces of state: the section last announced
// and the entry being filled. A line is a section title, a key's head, a help line of the open
// entry, or something else, which closes the entry.
ParsedHelp parse_help(const std::string& text) {
  ParsedHelp parsed;
  std::istringstream in(text);
  std::string line, section;
  // Null while no entry is open; an indented line met then is skipped.
  HelpEntry* current = nullptr;
  while (std::getline(in, line)) {
    // A title holds its section in brackets, as in "Core IC3 options (section [ic3core]):". The
    // solver header's "(sections [" does not match, since an "s" stands where the blank is
    // expected.
    const std::size_t open = line.find("(section [");
    if (open != std::string::npos) {
      // The marker is 10 characters long. In the title of ic3core it starts at 17 and the closing
      // bracket is at 34, so the name starts at 27 and has 34 - 17 - 10 = 7 characters.
      section = line.substr(open + 10, line.find(']', open) - open - 10);
      // The last entry of the section before is closed, so that no later indented line is added to
      // it.
      current = nullptr;
    } else if (line.rfind(" -", 0) == 0 && !section.empty()) {
      // The name lies between the two leading characters and the equals sign: in " -max_k=INT" the
      // sign is at 7, which leaves 7 - 2 = 5 characters from position 2.
      const std::string key = line.substr(2, line.find('=') - 2);
      // Appended for each head line met, so a key printed twice shows up twice here although the
      // map holds it once.
      parsed.order[section].push_back(key);
      // The subscript creates the section and the entry when they are new, and the pointer stays
      // valid as more keys arrive.
      current = &parsed.entries[section][key];
      current->head = line;
    } else if (current != nullptr && line.rfind("          ", 0) == 0) {
      // Exactly the ten blanks are cut; deeper indentation would be kept. A help line such as "- 0
      // : monolithic" is not taken for a key, because its dash stands behind those blanks and not
      // in the second column.
      current->lines.push_back(line.substr(10));
    } else {
      // An empty line ends the entry, so text after it is not counted as help.
      current = nullptr;
    }
  }
  return parsed;
}

// Text with every run of blanks and line breaks made one blank, trimmed.
std::string words(const std::string& text) {
  // Extraction by >> skips blanks, tabs and line breaks alike, so "a\n   b " becomes "a b". That
  // makes a wrapped help text and its one-line source comparable.
  std::istringstream in(text);
  std::string w, out;
  while (in >> w) out += (out.empty() ? "" : " ") + w;
  // Text without any word gives the empty string, as the separating blank is added only once
  // something has been collected.
  return out;
}

// The table is held against the engine in both directions: each row must match a field and a help
// entry, and at the end each printed section must list the row keys and nothing else.
TEST(IC3Options, EveryKeyHasItsDefaultKindHelpAndChecks) {
  // Shared by all rows for defaults and help. It must not be changed in the loop, which is why
  // settings go to managers of their own.
  OptionsManager fresh;
  std::ostringstream help;
  // The two flags choose the IC3 part and the solver part; here the solver part is left out, so
  // that the parser sees only the ten engine sections.
  fresh.print_help(help, true, false);
  const ParsedHelp parsed = parse_help(help.str());

  // Gathers the table's keys by section during the loop for the comparison with the printed lists
  // after it.
  std::map<std::string, std::vector<std::string>> keys_of;
  for (const KeyRow& row : key_rows()) {
    // Names the option in the report of any failure below, which would otherwise show just the
    // compared values.
    SCOPED_TRACE(std::string(row.section) + "." + row.key);
    keys_of[row.section].push_back(row.key);
    EXPECT_EQ(row.read(fresh), row.default_value);

    // The help entry: the head with the kind's tag, the help wrapped at 70
    // columns with the text's own line breaks kept.
    ASSERT_EQ(parsed.entries.count(row.section), 1u);
    // The assertion before it ends the test when the section is absent, so at() cannot throw here;
    // the same holds for the key's entry below.
    const auto& section = parsed.entries.at(row.section);
    ASSERT_EQ(section.count(row.key), 1u);
    const HelpEntry& entry = section.at(row.key);
    EXPECT_EQ(entry.head, std::string(" -") + row.key + "=" + row.tag);
    // The lines are joined again with a break after each, which keeps the last word of one line
    // apart from the first of the next.
    std::string printed;
    for (const std::string& l : entry.lines) {
      // The width is taken of the text alone: the ten blanks of indentation are already gone, and
      // the 70 columns do not include them.
      EXPECT_LE(words(l).size(), 70u) << l;
      printed += l + "\n";
    }
    EXPECT_EQ(words(printed), words(row.help));
    const std::string help_text(row.help);
    // A text with n breaks needs at least n lines: the three in preimage_diseq_mode ask for three
    // or more. The bound is not n + 1 because a help text may end with a break, as that of
    // refine_add_initial_axioms does.
    EXPECT_GE(entry.lines.size(), static_cast<std::size_t>(std::count(help_text.begin(), help_text.end(), '\n')));

    // An accepted value reaches the record at the next update, and not before.
    OptionsManager m;
    // set_option records the setting without touching the option's field, which the next check
    // confirms by still finding the default.
    m.set_option(row.section, row.key, row.accepted);
    EXPECT_EQ(row.read(m), row.default_value);
    m.update_options(0);
    EXPECT_EQ(row.read(m), row.accepted);

    // A refused value: by the key's kind when it is set, by the key's check
    // at the next update.
    OptionsManager r;
    // A separate manager keeps the refused value away from the accepted one. For example, "yes"
    // does not fit a BOOL, while "3" for preimage_diseq_mode is a proper integer and gets past
    // this call.
    std::string refusal = thrown_by([&] { r.set_option(row.section, row.key, row.refused); });
    // Reached by the values that are well formed; if the update does not throw either, the marker
    // text stays and the comparison below fails.
    if (refusal == "<no error>") refusal = thrown_by([&] { r.update_options(0); });
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with". Anything else gives npos.
    EXPECT_EQ(refusal.rfind(row.refusal, 0), 0u) << refusal;
  }

  // Each section lists exactly its keys, alphabetically.
  EXPECT_EQ(parsed.order.size(), 10u);
  for (auto& [section, keys] : keys_of) {
    // Only the table's keys are sorted. The printed list is taken as it came, so the comparison
    // also proves its alphabetical order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(parsed.order.at(section), keys) << section;
  }
}

// Here the raw text is checked, with the blanks and empty lines that the parser of the table test
// passes over.
TEST(IC3Options, HelpTextLayout) {
  OptionsManager m;
  std::ostringstream ic3;
  m.print_help(ic3, true, false);
  const std::string text = ic3.str();
  // The first entry is debug_check_witness and not use_relind, the first row of the table: the
  // printer goes by name and not by the order of definition.
  EXPECT_EQ(text.rfind("\n* IC3 OPTIONS:\n"
                       "\n"
                       "Core IC3 options (section [ic3core]):\n"
                       " -debug_check_witness=BOOL\n"
                       "          If true, check correctness of produced witness.\n"
                       " -genmodel_dr=BOOL\n",
                       0),
            0u)
      << text;
  // The sections in their fixed order, each after an empty line.
  std::size_t at = 0;
  for (const char* title :
       {"Core IC3 options (section [ic3core]):", "SMT-IC3 options (section [ic3smt]):",
        "Varnic options (section [varnic]):", "IC3-Param options (section [ic3param]):",
        "CTIGAR options (section [ctigar]):", "Horn Clauses options (section [horn]):",
        "Liveness options (section [live]):", "BMC options (section [bmc]):", "K-induction options (section [kind]):",
        "Linearization options (section [linearization]):"}) {
    // Each search begins behind the start of the previous match, so a section printed too early is
    // not found. The two line breaks in front demand the empty line before the title.
    const std::size_t found = text.find(std::string("\n\n") + title + "\n", at);
    ASSERT_NE(found, std::string::npos) << title;
    at = found + 1;
  }
  // A multi-line help keeps its own line breaks.
  EXPECT_NE(text.find(" -refinement_mode=INT\n"
                      "          Refinement mode. Possible values are:\n"
                      "          - 0 : monolithic\n"
                      "          - 1 : incremental forward\n"
                      "          - 2 : incremental backward.\n"),
            std::string::npos);
  // The help ends with one empty line.
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
  // The text ends with two line breaks, and the character before them must not be a third: that
  // makes exactly one empty line.
  EXPECT_NE(text[text.size() - 3], '\n');

  // The solver part: its header names every solver section, and the
  // engine's own solver key stands in the last group.
  std::ostringstream solver;
  m.print_help(solver, false, true);
  const std::string s = solver.str();
  EXPECT_EQ(s.rfind("\n* Zoltrix OPTIONS (sections [zoltrix], [zoltrix-solver], [zoltrix-qelim], [zoltrix-itp], "
                    "[zoltrix-itpgen], [zoltrix-ic3solver]):\n\nGeneral options:\n",
                    0),
            0u)
      << s.substr(0, 300);
  const std::size_t theory = s.find("\nTheory options:\n");
  // Head and help are searched as one string, so the help has to stand directly under its key with
  // the same ten blanks of indentation as in the IC3 part.
  const std::size_t reset = s.find(" -reset_frequency=INT\n          Solver reset frequency in IC3.\n");
  ASSERT_NE(theory, std::string::npos);
  EXPECT_GT(reset, theory);
  // The flags are independent: asking for the solver part alone must not bring the other header
  // along.
  EXPECT_EQ(s.find("IC3 OPTIONS"), std::string::npos);

  std::ostringstream both;
  m.print_help(both, true, true);
  // Printed together, the parts share one empty line. The IC3 part alone ends with two line breaks
  // and the solver part begins with one, so a plain joining would leave two empty lines; one
  // character is cut from the first.
  EXPECT_EQ(both.str(), text.substr(0, text.size() - 1) + s);
}

TEST(IC3Options, UnknownSectionsAndKeys) {
  OptionsManager m;
  EXPECT_EQ(thrown_by([&] { m.set_option("foo", "use_ctg", "true"); }), "unknown options section foo");
  // Begins like a real solver section, so matching section names by their prefix would wrongly let
  // it through. The next case does the same for letter case.
  EXPECT_EQ(thrown_by([&] { m.set_option("zoltrixfoo", "use_ctg", "true"); }), "unknown options section zoltrixfoo");
  EXPECT_EQ(thrown_by([&] { m.set_option("IC3CORE", "use_ctg", "true"); }), "unknown options section IC3CORE");
  EXPECT_EQ(thrown_by([&] { m.set_option("ic3core", "no_such_key", "1"); }).rfind("unknown option: no_such_key", 0),
            0u);
  // A key of one section is unknown in another.
  EXPECT_EQ(thrown_by([&] { m.set_option("bmc", "use_ctg", "true"); }).rfind("unknown option", 0), 0u);

  // Solver settings are taken as given and checked at the next update.
  for (const char* section :
       {"zoltrix", "zoltrix-solver", "zoltrix-qelim", "zoltrix-itp", "zoltrix-itpgen", "zoltrix-ic3solver"}) {
    // A new manager for each section, so that a refused key left from one section cannot be what
    // the next one's update reports.
    OptionsManager s;
    // The opposite of the engine's sections, where an unknown key is refused at once by
    // set_option.
    EXPECT_EQ(thrown_by([&] { s.set_option(section, "no.such.key", "1"); }), "<no error>");
    EXPECT_EQ(thrown_by([&] { s.update_options(0); }).rfind("unknown option: no.such.key", 0), 0u) << section;
  }
}

TEST(IC3Options, FailedChecksLeaveTheLaterKeysAlone) {
  // A value stored before it is checked stays; a later key of the same
  // section, and the later sections, are not updated.
  OptionsManager m;
  // Set first, yet still at its default after the failed update below: the update follows its own
  // order of keys and not the order of these calls.
  m.set_option("ic3smt", "preimage_qelim_maxpivots", "5");
  m.set_option("live", "l2s_max_unroll", "3");
  m.set_option("ic3smt", "preimage_diseq_mode", "3");
  // The call passed set_option because 3 is a valid integer; its range is looked at during the
  // update, which stops there by throwing.
  EXPECT_EQ(thrown_by([&] { m.update_options(0); }), "invalid value for ic3smt.preimage_diseq_mode");
  EXPECT_EQ(m.ic3smt().preimage_diseq_mode, 3);
  EXPECT_EQ(m.ic3smt().preimage_qelim_maxpivots, 1000);
  EXPECT_EQ(m.live().l2s_max_unroll, 10);
  // Setting the key again replaces the refused value. The other two settings were kept through the
  // failure, so this update brings in 5 and 3 without their being set anew.
  m.set_option("ic3smt", "preimage_diseq_mode", "2");
  m.update_options(0);
  EXPECT_EQ(m.ic3smt().preimage_qelim_maxpivots, 5);
  EXPECT_EQ(m.live().l2s_max_unroll, 3);

  // The liveness mode is refused before it reaches the record.
  OptionsManager l;
  l.set_option("live", "mode", "3");
  EXPECT_EQ(thrown_by([&] { l.update_options(0); }), "invalid liveness mode: 3");
  // Still the default 2, unlike preimage_diseq_mode above, which holds its refused value after the
  // failure. Code that goes on after a failed update cannot count on either behaviour for all
  // keys.
  EXPECT_EQ(l.live().mode, 2);

  // An unknown solver stays in the record.
  OptionsManager s;
  s.set_option("ic3core", "solver", "msat");
  // "msat" is a proper text, so set_option takes it, and the name is compared with the available
  // solvers during the update.
  EXPECT_EQ(thrown_by([&] { s.update_options(0); }), "unknown solver: msat");
  EXPECT_EQ(s.ic3core().solver, "msat");
}

// Loads a text before, after and around a single setting to show that the strength depends on the
// kind of source and not on which came last.
TEST(IC3Options, SingleSettingsBeatOptionTextInEitherOrder) {
  {
    OptionsManager m;
    m.set_option("ic3core", "max_frames", "5");
    std::istringstream in("[ic3core]\nmax_frames = 9\nuse_ctg = true\n");
    // A successful load also updates the records, so the values can be read without a call of
    // update_options.
    EXPECT_TRUE(m.load(in));
    EXPECT_EQ(m.ic3core().max_frames, 5);
    // Comes from the same text as the beaten max_frames = 9, which shows that the text was applied
    // and lost on that one key only.
    EXPECT_TRUE(m.ic3core().use_ctg);
  }
  {
    OptionsManager m;
    std::istringstream in("[ic3core]\nmax_frames = 9\n");
    EXPECT_TRUE(m.load(in));
    // With no single setting in place the text decides; the 5 set next then takes over at the
    // update.
    EXPECT_EQ(m.ic3core().max_frames, 9);
    m.set_option("ic3core", "max_frames", "5");
    m.update_options(0);
    EXPECT_EQ(m.ic3core().max_frames, 5);
    std::istringstream again("[ic3core]\nmax_frames = 11\n");
    EXPECT_TRUE(m.load(again));
    // The single setting outlives the load of a further text: 11 loses to it just as 9 did.
    EXPECT_EQ(m.ic3core().max_frames, 5);
  }
  {
    // Two texts: both are applied at every update, the later one last.
    OptionsManager m;
    // A header may name several sections, and the entry below it then goes to each of them: max_k
    // becomes 4 in both bmc and kind.
    std::istringstream first("[bmc, kind]\nmax_k = 4\n");
    // Also covers the looser syntax: a line starting with # is skipped, and blanks around the key
    // and value do not count.
    std::istringstream second("# later\n[bmc]\n  max_k=6  \n");
    EXPECT_TRUE(m.load(first));
    EXPECT_EQ(m.bmc().max_k, 4);
    EXPECT_EQ(m.kind().max_k, 4);
    EXPECT_TRUE(m.load(second));
    EXPECT_EQ(m.bmc().max_k, 6);
    // The second text names bmc alone, so the 4 from the first one still stands here while bmc has
    // moved on to 6.
    EXPECT_EQ(m.kind().max_k, 4);
  }
}

// A load reports failure by returning false where update_options throws, so callers have to look
// at the result.
TEST(IC3Options, FailingOptionTexts) {
  OptionsManager m;
  // An IC3 key before any section header is a solver key nobody knows.
  std::istringstream stray("max_frames = 3\n");
  EXPECT_FALSE(m.load(stray));
  EXPECT_EQ(m.ic3core().max_frames, 0);

  // A malformed header fails the load; the entries before it are kept and
  // reach the records at the next update.
  OptionsManager h;
  // The third line lacks its closing bracket. What comes after it is not read, so max_k = 2 has no
  // effect even later.
  std::istringstream bad("[ic3core]\nmax_frames = 4\n[bmc\nmax_k = 2\n");
  EXPECT_FALSE(h.load(bad));
  // The load stopped before the records were updated, although the entry for max_frames had been
  // taken in; the update that follows applies it.
  EXPECT_EQ(h.ic3core().max_frames, 0);
  h.update_options(0);
  EXPECT_EQ(h.ic3core().max_frames, 4);
  EXPECT_EQ(h.bmc().max_k, 0);

  OptionsManager v;
  std::istringstream value("[kind]\nuse_abstraction = yes\n");
  // The text itself is well formed; it is the value "yes" that does not fit a BOOL, and the load
  // turns that into false as well.
  EXPECT_FALSE(v.load(value));
  EXPECT_FALSE(v.kind().use_abstraction);

  // Entries of sections nobody reads are kept and ignored.
  OptionsManager o;
  std::istringstream other("[elsewhere]\nanything = at all\n[kind]\nmax_k = 3\n");
  // The foreign section does not fail the load, and the entry after it is still applied.
  EXPECT_TRUE(o.load(other));
  EXPECT_EQ(o.kind().max_k, 3);
}

TEST(IC3Options, LoadingFiles) {
  TeldTempDir tmp("teld_ic3opts");
  // Without the directory the file checks below would mean nothing, so the test ends here if it
  // could not be made.
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.str();
  const std::string file = dir + "/opts.txt";
  {
    // The inner block closes the stream before the file is loaded; without that the text could
    // still sit in the stream's buffer.
    std::ofstream out(file);
    out << "[ic3core]\nmax_frames = 8\n[zoltrix]\nreset_frequency = 50\n";
  }

  OptionsManager m;
  EXPECT_TRUE(m.load(file));
  EXPECT_EQ(m.ic3core().max_frames, 8);
  // One file can carry engine and solver sections together: the entry under [zoltrix] arrives in
  // the options for SOLVER.
  EXPECT_EQ(m.zoltrixopts(OptionsManager::SOLVER).reset_frequency, 50);

  // A file that is not there, or is no file, is a failed load and changes
  // no record; an empty name loads the empty text.
  EXPECT_FALSE(m.load(dir + "/missing.txt"));
  // On Linux a directory can be opened for reading although reads from it fail, so this case
  // differs from the missing file.
  EXPECT_FALSE(m.load(dir));
  EXPECT_EQ(m.ic3core().max_frames, 8);
  EXPECT_TRUE(m.load(std::string()));
  // The empty text adds nothing and clears nothing: the value from the first file is still in
  // force.
  EXPECT_EQ(m.ic3core().max_frames, 8);
}

}  // namespace
