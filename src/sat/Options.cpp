/*
 * Defines the solver's tunable settings as global objects and turns command-line arguments into
 * their values. Constructing an option enters it in a shared list, which findOption searches by
 * name. An argument is offered to an option's parse, which returns false when the text is not a
 * well-formed setting of that option, so a caller can go on to try another. A well-formed number
 * outside the option's range instead prints an error and ends the process. The help methods write
 * to stderr and show the value held at that moment.
 */
#include "sat/Options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Tinsat {

// The list is a local static, built on the first call, so an option constructed during static
// initialization finds it ready whichever source file is initialized first.
vec<Option*>& Option::getOptionList() {
  static vec<Option*> options;
  return options;
}

namespace opt {
static const char* const cat_core = "CORE";
static const char* const cat_simp = "SIMP";
static const double inf = std::numeric_limits<double>::infinity();

// Both ends are open: 0.95 is accepted, while 0 and 1 are rejected.
DoubleOption var_decay(cat_core, "var-decay", "The variable activity decay factor", 0.95,
                       DoubleRange(0, false, 1, false));
DoubleOption clause_decay(cat_core, "cla-decay", "The clause activity decay factor", 0.999,
                          DoubleRange(0, false, 1, false));
// Both ends are closed here, so 0 and 1 are valid settings.
DoubleOption random_var_freq(cat_core, "rnd-freq",
                             "The frequency with which the decision heuristic tries to choose a random variable", 0,
                             DoubleRange(0, true, 1, true));
// The open end at infinity still rejects something: "inf", or a number too big for a double,
// parses as infinity and counts as too large.
DoubleOption random_seed(cat_core, "rnd-seed", "Used by the random variable selection", 91648253,
                         DoubleRange(0, false, inf, false));
IntOption ccmin_mode(cat_core, "ccmin-mode", "Controls conflict clause minimization (0=none, 1=basic, 2=deep)", 2,
                     IntRange(0, 2));
IntOption phase_saving(cat_core, "phase-saving", "Controls the level of phase saving (0=none, 1=limited, 2=full)", 2,
                       IntRange(0, 2));
BoolOption rnd_init_act(cat_core, "rnd-init", "Randomize the initial activity", false);
BoolOption luby_restart(cat_core, "luby", "Use the Luby restart sequence", true);
IntOption restart_first(cat_core, "rfirst", "The base restart interval", 100, IntRange(1, INT32_MAX));
// The factor must be strictly above 1, so "-rinc=1" is refused.
DoubleOption restart_inc(cat_core, "rinc", "Restart interval increase factor", 2, DoubleRange(1, false, inf, false));
DoubleOption garbage_frac(cat_core, "gc-frac",
                          "The fraction of wasted memory allowed before a garbage collection is triggered", 0.20,
                          DoubleRange(0, false, inf, false));
IntOption min_learnts_lim(cat_core, "min-learnts", "Minimum learnt clause limit", 0, IntRange(0, INT32_MAX));

BoolOption use_asymm(cat_simp, "asymm", "Shrink clauses by asymmetric branching.", false);
BoolOption use_rcheck(cat_simp, "rcheck", "Check if a clause is already implied. (costly)", false);
BoolOption use_elim(cat_simp, "elim", "Perform variable elimination.", true);
// Takes the default range, the whole of int32, so negative values are accepted too.
IntOption grow(cat_simp, "grow", "Allow a variable elimination step to grow by a number of clauses.", 0);
IntOption clause_lim(cat_simp, "cl-lim",
                     "Variables are not eliminated if it produces a resolvent with a length "
                     "above this limit. -1 means no limit",
                     20, IntRange(-1, INT32_MAX));
IntOption subsumption_lim(cat_simp, "sub-lim",
                          "Do not check if subsumption against a clause larger than this. -1 "
                          "means no limit.",
                          1000, IntRange(-1, INT32_MAX));
DoubleOption simp_garbage_frac(cat_simp, "simp-gc-frac",
                               "The fraction of wasted memory allowed before a garbage "
                               "collection is triggered during simplification.",
                               0.5, DoubleRange(0, false, inf, false));
}  // namespace opt

// The name is compared whole and without the leading "-". The scan follows registration order, so
// if two options shared a name the first would be found.
Option* findOption(const char* name) {
  vec<Option*>& list = Option::getOptionList();
  for (int i = 0; i < list.size(); i++)
    if (std::strcmp(list[i]->getName(), name) == 0) return list[i];
  return nullptr;
}

// Accepts "-", the name, "=" and returns the text after it, or null.
static const char* matchValued(const char* str, const char* name) {
  if (*str != '-') return nullptr;
  str++;
  size_t len = std::strlen(name);
  // Comparing only the first `len` characters would let a longer name through; the test for "="
  // right behind them stops that. For "gc-frac", "-gc-frac=0.3" yields "0.3" while
  // "-gc-fraction=0.3" yields null.
  if (std::strncmp(str, name, len) != 0) return nullptr;
  str += len;
  if (*str != '=') return nullptr;
  return str + 1;
}

bool DoubleOption::parse(const char* str) {
  const char* span = matchValued(str, name);
  if (span == nullptr) return false;
  char* end;
  double tmp = std::strtod(span, &end);
  // Rejects an empty number, as in "-rinc=", and trailing text, as in "-rinc=2x"; the stored value
  // is unchanged.
  if (end == span || *end != '\0') return false;
  // Reaching the bound is an error unless that end is inclusive and the value equals it: 1 passes
  // for a range closed at 1, and fails for one open at 1.
  if (tmp >= range.end && (!range.end_inclusive || tmp != range.end)) {
    std::fprintf(stderr, "ERROR! value <%s> is too large for option \"%s\".\n", span, name);
    std::exit(1);
  } else if (tmp <= range.begin && (!range.begin_inclusive || tmp != range.begin)) {
    std::fprintf(stderr, "ERROR! value <%s> is too small for option \"%s\".\n", span, name);
    std::exit(1);
  }
  value = tmp;
  return true;
}

void DoubleOption::help(bool verbose) {
  // The bracket shape shows whether an end belongs to the range: rnd-freq prints square brackets,
  // var-decay round ones.
  std::fprintf(stderr, "  -%-12s = %-8s %c%4.2g .. %4.2g%c (default: %g)\n", name, type_name,
               range.begin_inclusive ? '[' : '(', range.begin, range.end, range.end_inclusive ? ']' : ')', value);
  if (verbose) {
    std::fprintf(stderr, "\n        %s\n", description);
    std::fprintf(stderr, "\n");
  }
}

bool IntOption::parse(const char* str) {
  const char* span = matchValued(str, name);
  if (span == nullptr) return false;
  char* end;
  int32_t tmp = (int32_t)std::strtol(span, &end, 10);
  if (end == span || *end != '\0') return false;
  // Both ends belong to an integer range, so plain comparisons are enough, unlike in the double
  // version.
  if (tmp > range.end) {
    std::fprintf(stderr, "ERROR! value <%s> is too large for option \"%s\".\n", span, name);
    std::exit(1);
  } else if (tmp < range.begin) {
    std::fprintf(stderr, "ERROR! value <%s> is too small for option \"%s\".\n", span, name);
    std::exit(1);
  }
  value = tmp;
  return true;
}

void IntOption::help(bool verbose) {
  std::fprintf(stderr, "  -%-12s = %-8s [", name, type_name);
  // The extreme int32 values stand for "no bound" and are printed as words; rfirst shows "[   1 ..
  // imax]".
  if (range.begin == INT32_MIN)
    std::fprintf(stderr, "imin");
  else
    std::fprintf(stderr, "%4d", range.begin);
  std::fprintf(stderr, " .. ");
  if (range.end == INT32_MAX)
    std::fprintf(stderr, "imax");
  else
    std::fprintf(stderr, "%4d", range.end);
  std::fprintf(stderr, "] (default: %d)\n", value);
  if (verbose) {
    std::fprintf(stderr, "\n        %s\n", description);
    std::fprintf(stderr, "\n");
  }
}

bool BoolOption::parse(const char* str) {
  if (*str != '-') return false;
  str++;
  bool b = true;
  // "-luby" sets true and "-no-luby" sets false; no "=value" form exists. The prefix is stripped
  // before the comparison, so an option's own name must not begin with "no-".
  if (std::strncmp(str, "no-", 3) == 0) {
    b = false;
    str += 3;
  }
  if (std::strcmp(str, name) != 0) return false;
  value = b;
  return true;
}

void BoolOption::help(bool verbose) {
  std::fprintf(stderr, "  -%s, -no-%s", name, name);
  // The name is printed twice, so twice its length is taken off to align the defaults: "luby" gets
  // 24 spaces. The cast to int lets the bound go negative for names over 16 characters, and the
  // loop then prints none.
  for (int i = 0; i < 32 - (int)std::strlen(name) * 2; i++) std::fprintf(stderr, " ");
  std::fprintf(stderr, " ");
  std::fprintf(stderr, "(default: %s)\n", value ? "on" : "off");
  if (verbose) {
    std::fprintf(stderr, "\n        %s\n", description);
    std::fprintf(stderr, "\n");
  }
}

}  // namespace Tinsat
