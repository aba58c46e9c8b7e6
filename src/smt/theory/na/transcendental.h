#ifndef ZOLT_NA_TRANSCENDENTAL_H
#define ZOLT_NA_TRANSCENDENTAL_H

// The solver of exp, sin and pi inside the non-linear solver, by
// incremental linearisation: every application is a variable of the linear
// abstraction; its model value is compared with exact enclosures of the
// function at its argument's value, and where it falls outside, lemmas cut
// it off; without a lemma the enclosures gain a digit. A nested instance may
// show that every value inside the enclosures satisfies the constraints at
// the model point. Sines are reduced into [-pi, pi) through shift terms.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/freshsymbols.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/na/approximators.h"
#include "smt/theory/na/axioms.h"
#include "smt/theory/na/linutils.h"

#include <optional>
#include <set>
#include <vector>

namespace zolt {

class LaSolverInterface;

namespace na {

class NtaSolver {
 public:
  using Bounds = PowerSeriesApproximator::Bounds;

  struct TermInfo {
    bool top_level = false;
    bool precision_requested = false;
    int precision = 1;
    uint64_t ref_count = 0;
    const Term_* shifted_sine = nullptr;
  };

  // Cycles of one check with the sat check allowed: without a lemma and
  // without a model the enclosures would gain digits for ever.
  static constexpr int MAX_SAT_CYCLES = 24;
  // Arguments of exp beyond this magnitude get no enclosure: its cost has
  // no bound there.
  static constexpr long EXP_ARGUMENT_LIMIT = 1024;

  NtaSolver(Configuration::Theory::Na* config, TermManager* mgr, Logger* logger, LaSolverInterface* la,
            ModelEvaluator* evaluator);
  NtaSolver(const NtaSolver&) = delete;
  NtaSolver& operator=(const NtaSolver&) = delete;

  void set_axioms_filter(AxiomsFilter* filter);
  void set_logger(Logger* l) { logger_ = l; }
  void set_termination_test(const TerminationTest* t) {
    termination_test_ = t;
    power_series_.set_termination_test(t);
  }
  bool needed() const { return config_->nta_enabled && term_info_.size() > 0; }
  void tell_atom(const Term_* atom);
  void retract_atom(const Term_* atom);
  // True unless the check gave up: no lemma and no model after its last
  // cycle with the sat check allowed.
  bool check(bool try_sat, const std::vector<TheoryLit>& trail, LemmaList& lemmas, ProofList* proofs);
  TheorySolver::Stats get_stats() const;

  // Parts of the check, for tests.
  bool update_relevant(const Term_* t, bool add);
  bool has_shift_vars(const Term_* t) const;
  const Term_* make_sin(const Term_* t);
  std::optional<Bounds> get_cur_bounds(const Term_* t, int precision);
  unsigned get_lemmas(bool basic, const Term_* t, TermInfo& info, const Bounds& bounds, LemmaList& lemmas,
                      ProofList* proofs);
  unsigned get_basic_lemmas(const Term_* t, TermInfo& info, LemmaList& lemmas, ProofList* proofs);
  unsigned get_tangent_lemmas(const Term_* t, TermInfo& info, LemmaList& lemmas, ProofList* proofs);
  unsigned get_secant_lemmas(const Term_* t, TermInfo& info, LemmaList& lemmas, ProofList* proofs);
  void increase_precision(bool all);
  void reset_precision();
  bool check_sat(const std::vector<TheoryLit>& trail);
  // The points of the rational schedule for c: (point, depth), depth 0
  // for the exact value.
  std::vector<std::pair<QNumber, int>> schedule(const QNumber& c);

  const hsh::HashMap<const Term_*, TermInfo>& get_term_info() const { return term_info_; }
  // The model point of the last successful sat check: the values it put
  // in for the constants, conditionals and shift applications.
  const hsh::HashMap<const Term_*, const Term_*>& get_sat_point() const { return sat_point_; }
  const Symbol* get_sin_shift_symbol() const { return sin_shift_symbol_; }
  const Term_* get_pi() const { return pi_; }
  bool is_exp(const Term_* t) const;
  bool is_sin(const Term_* t) const;
  bool is_shifted_sin(const Term_* t) const;

 private:
  Logger& log(int level);
  bool value(const Term_* t, QNumber& v);
  bool violated(const QNumber& v, const Bounds& b) const;
  // An enclosure of the true value of a term without shift variables at the
  // model point: for a sine, proven at its own argument.
  std::optional<Bounds> proven_bounds(const Term_* t, const QNumber& arg, int precision);
  std::vector<const Term_*> entries() const;

  Configuration::Theory::Na* config_;
  TermManager* mgr_;
  Logger* logger_;
  LaSolverInterface* la_;
  ModelEvaluator* evaluator_;
  const TerminationTest* termination_test_ = nullptr;
  const Symbol* exp_symbol_;
  const Symbol* sin_symbol_;
  FreshSymbols fresh_;
  const Symbol* sin_shift_symbol_;
  const Term_* pi_;
  hsh::HashMap<const Term_*, TermInfo> term_info_;
  RationalApproximator rational_approximator_;
  PowerSeriesApproximator power_series_;
  ExpAxioms exp_axioms_;
  SinAxioms sin_axioms_;
  PiAxioms pi_axioms_;
  hsh::HashMap<const Term_*, std::set<QNumber>> secant_points_;
  hsh::HashMap<const Term_*, const Term_*> sat_point_;
  uint64_t num_axiom_checks_ = 0;
  uint64_t num_sat_checks_ = 0;
  double axiom_check_time_ = 0;
  double sat_check_time_ = 0;
};

}  // namespace na
}  // namespace zolt

#endif
