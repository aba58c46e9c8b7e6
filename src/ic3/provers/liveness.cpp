// The liveness-to-safety encoder and the refiner of the abstract lassos
// that violate its encodings.

#include "ic3/provers/liveness.h"

#include "ic3/provers/bmc.h"
#include "ic3/provers/ic3smt.h"
#include "ic3/core/ic3util.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/abstraction/smtabstractor.h"
#include "ic3/abstraction/smtitpabsrefiner.h"
#include "ic3/model/unroller.h"
#include "smt/api/environment.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/terms/termstream.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/logger.h"

#include <algorithm>
#include <sstream>

namespace zolt::ic3 {

// Callers gather from several formulas into one set, as refine_prefix does over its interpolants,
// and clear it themselves where a fresh start is needed.
void get_predicates(TermManager* tm, const Term_* formula, hsh::HashSet<const Term_*>& out, bool with_bool_vars) {
  PredExtractor extract(tm, &out, with_bool_vars);
  TermVisitor<PredExtractor> walk(&extract, true, &tm->get_visit_marks());
  walk.visit(formula, true);
}

namespace {

const Term_* lit_term(TermManager* tm, TheoryLit l) {
  return tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l);
}

// Gives a hash set a reproducible order. Without it the built terms and the order in which
// predicates are handed on would follow the table's layout.
std::vector<const Term_*> sorted(const hsh::HashSet<const Term_*>& s) {
  std::vector<const Term_*> out(s.begin(), s.end());
  std::sort(out.begin(), out.end(), term_lt);
  return out;
}

// Whether every literal of small occurs in big, both in the cube order.
bool contains_all(const Cube& big, const Cube& small) {
  // Merges the two cubes in one pass, which needs both sorted by cube_lt. An empty small cube is
  // contained in any cube, so a last state without tracked literals matches whatever state it is
  // compared with.
  std::size_t i = 0;
  for (TheoryLit l : small) {
    while (i < big.size() && cube_lt(big[i], l)) {
      ++i;
    }
    if (i == big.size() || big[i] != l) {
      return false;
    }
    ++i;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The encoder

LiveEncoder::LiveEncoder(Logger* logger, ModelManager* model, OptionsManager* options, const Term_* live_term,
                         bool abstract_bools)
    : logger_(logger),
      model_(model),
      options_(options),
      live_term_(live_term),
      abstract_bools_(abstract_bools),
      statevars_(model->statevars()),
      use_ranking_(options->live().l2s_use_ranking),
      use_klive_(options->live().l2s_use_klive) {
  TermManager* tm = model->term_manager();
  try {
    // The three calls chain, and each takes a tenth of its minimum. Formulas without numerals
    // below that minimum take the starting 1 through 1/10 and 1/100 to 1/1000.
    const Term_* d = update_delta(tm->make_number(1), live_term);
    d = update_delta(d, model->init_formula());
    delta_ = update_delta(d, model->trans_formula());
  } catch (const Exception& e) {
    // Without a least decrease a rational ranking function proves
    // nothing: the encodings go without ranking.
    (*logger)("IC3") << loglevel(2) << "ranking function synthesis disabled (error: " << e.get_msg() << ")" << endlog;
    delta_ = nullptr;
    use_ranking_ = false;
  }
}

// Returns a tenth of the smallest among d and the absolute values of the non-zero numerals in t.
// With d = 1 and the numerals -1/2 and 4 the result is 1/20. Zeros are skipped because they would
// make the least decrease 0, and a ranking function could then stand still forever.
const Term_* LiveEncoder::update_delta(const Term_* d, const Term_* t) {
  TermManager* tm = model_->term_manager();
  std::vector<const Term_*> numerals;
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    // Shared subterms are expanded once; without the set a heavily shared formula would be walked
    // as a tree.
    if (!seen.insert(u).second) {
      continue;
    }
    if (tm->is_number(u->get_symbol())) {
      if (u != tm->make_number(0)) {
        numerals.push_back(u);
      }
      continue;
    }
    for (std::size_t i = 0; i < u->get_arity(); ++i) {
      stack.push_back(u->get_child(i));
    }
  }
  std::sort(numerals.begin(), numerals.end(), term_lt);
  const Term_* zero = tm->make_number(0);
  const Term_* minus_one = tm->make_number(-1);
  for (const Term_* n : numerals) {
    const Term_* le_zero = tm->make_leq(zero, n);
    const Term_* abs = tm->make_term_ite(le_zero, n, tm->make_times(minus_one, n));
    d = tm->make_term_ite(tm->make_leq(d, abs), d, abs);
  }
  return tm->make_times(d, tm->make_number(QNumber(1, 10)));
}

const Term_* LiveEncoder::new_bool(const std::string& name) {
  const Term_* v = model_->new_state_var(name);
  created_vars_.push_back(v);
  return v;
}

const Term_* LiveEncoder::copy_of(const std::string& prefix, const Term_* v) {
  const Term_* c = model_->new_state_var(prefix, v);
  created_vars_.push_back(c);
  return c;
}

// Changes the numeral alone. The bound reaches the constraints when encode next builds the
// progress condition and the predicate that compares the counter with it. The first encode sets
// the bound to 1, so a value given before it is lost.
void LiveEncoder::set_klive_counter(std::size_t k) {
  klive_bound_ = model_->term_manager()->make_number(static_cast<int>(k));
}

// The counter starts at 0 and goes up by one on each step that leaves a fairness state, and
// otherwise keeps its value. With fairness in states 0 and 2 it reads 0, 1, 1, 2 in states 0 to 3.
void LiveEncoder::encode_kliveness() {
  TermManager* tm = model_->term_manager();
  klive_counter_ = model_->new_state_var(tm->get_int_type(), ".klive.counter");
  created_vars_.push_back(klive_counter_);
  klive_bound_ = tm->make_number(1);
  klive_init_ = tm->make_equal(klive_counter_, tm->make_number(0));
  const Term_* cn = model_->next(klive_counter_);
  const Term_* neg_fairness_var = tm->make_not(fairness_var_);
  const Term_* either_fairness_var =
      tm->make_or(neg_fairness_var, tm->make_equal(cn, tm->make_plus(klive_counter_, tm->make_number(1))));
  klive_trans_ = tm->make_and(either_fairness_var, tm->make_or(fairness_var_, tm->make_equal(cn, klive_counter_)));
}

// Builds a fresh monitor over the tracked predicates. Say the copies match in state 2, fairness
// holds in state 3 and the copies match again in state 5: seen is true from state 3, triggered
// from state 4, and bad in state 5. Match and fairness may also fall in the same state, since
// triggered looks at the next value of seen.
void LiveEncoder::encode_l2s(const hsh::HashSet<const Term_*>& preds) {
  ModelManager* mm = model_;
  TermManager* tm = mm->term_manager();
  // The previous monitor's variables are needed for the link below, so the members are overwritten
  // at the very end.
  const Term_* old_seen = l2s_seen_;
  const Term_* old_triggered = l2s_triggered_;
  const Term_* old_bad = l2s_bad_;
  const Term_* seen = new_bool("l2s.seen");
  const Term_* triggered = new_bool("l2s.triggered");
  const Term_* bad = new_bool("l2s.bad");
  // The hash set's order would make the built terms differ from run to
  // run: the predicates go in term order.
  tracked_ = sorted(preds);
  // With concrete Booleans the Boolean state variables belong to the abstract state, and a loop
  // has to repeat them as well as the predicates.
  if (!abstract_bools_) {
    for (const Term_* v : statevars_) {
      if (v->get_symbol()->get_output_type() == tm->get_bool_type()) {
        tracked_.push_back(v);
      }
    }
  }
  const Term_* match = tm->get_true_term();
  const Term_* frozen = tm->get_true_term();
  for (const Term_* p : tracked_) {
    // A predicate keeps its copy over all calls, and the constraint freezing the copy is emitted
    // once, when it is made. Later calls therefore depend on the constraints of earlier ones
    // staying in force.
    auto it = pred_copies_.find(p);
    const Term_* c = nullptr;
    if (it == pred_copies_.end()) {
      c = new_bool("l2s.pred");
      pred_copies_[p] = c;
      frozen = tm->make_and(frozen, mm->make_eq(c, mm->next(c)));
    } else {
      c = it->second;
    }
    match = tm->make_and(match, mm->make_eq(p, c));
  }
  // The copies keep the valuation chosen in the initial state; bad holds
  // where it is met again after a fairness point that followed a match.
  const Term_* seen_next = tm->make_or(match, seen);
  const Term_* trig_next = tm->make_or(triggered, tm->make_and(fairness_var_, seen_next));
  const Term_* neg_seen = tm->make_not(seen);
  const Term_* neg_triggered = tm->make_not(triggered);
  l2s_init_ = tm->make_and(neg_seen, tm->make_and(neg_triggered, tm->make_not(bad)));
  const Term_* eq_seen = mm->make_eq(mm->next(seen), seen_next);
  const Term_* eq_triggered = mm->make_eq(mm->next(triggered), trig_next);
  const Term_* next_bad = mm->next(bad);
  l2s_trans_ = tm->make_and(
      frozen, tm->make_and(eq_seen, tm->make_and(eq_triggered,
                                                 mm->make_eq(next_bad, tm->make_and(mm->next(match), trig_next)))));
  if (!first_call_) {
    // The new monitor implies the old one: what the engine learnt about
    // the old encoding stays true.
    const Term_* either_seen = tm->make_or(tm->make_not(seen), old_seen);
    const Term_* either_triggered = tm->make_or(tm->make_not(triggered), old_triggered);
    const Term_* link =
        tm->make_and(either_seen, tm->make_and(either_triggered, tm->make_or(tm->make_not(bad), old_bad)));
    // The link is asserted in the initial state and on both ends of a step, so it holds in every
    // state of a path.
    l2s_init_ = tm->make_and(l2s_init_, link);
    l2s_trans_ = tm->make_and(l2s_trans_, tm->make_and(link, mm->next(link)));
  }
  l2s_bad_ = bad;
  l2s_triggered_ = triggered;
  l2s_seen_ = seen;
}

// Produces the initial constraint, the transition constraint and the property for the given
// predicates and ranking relations. The shared definitions (fairness, frozen copies, counter) are
// emitted in the first call alone, so the results of successive calls add up rather than replace
// each other. created_vars_ lists what this call made.
void LiveEncoder::encode(const hsh::HashSet<const Term_*>& preds, const std::vector<RankRel>& rank_rels) {
  ModelManager* mm = model_;
  TermManager* tm = mm->term_manager();
  created_vars_.clear();
  if (first_call_) {
    fairness_var_ = new_bool("fairness");
    for (const Term_* v : statevars_) {
      initial_copies_[v] = copy_of(".l2s{0}.", v);
      saved_copies_[v] = copy_of(".l2s{hat}.", v);
    }
  }
  encode_l2s(preds);
  if (!use_ranking_) {
    init_constraint_ = l2s_init_;
    trans_constraint_ = l2s_trans_;
    property_ = tm->make_not(l2s_bad_);
  } else {
    const Term_* r = new_bool("ranked");
    const Term_* a = new_bool("saved");
    const Term_* s = new_bool("s");
    ranked_var_ = r;
    saved_var_ = a;
    // Ranked starts true and nothing is saved yet. The initial copies are tied to the state
    // variables here and frozen by the first call's transition constraint, so they remember the
    // initial state for the whole path.
    const Term_* rank_init = tm->make_and(r, tm->make_not(s));
    for (const Term_* v : statevars_) {
      rank_init = tm->make_and(rank_init, mm->make_eq(v, initial_copies_[v]));
    }
    if (first_call_ && use_klive_) {
      encode_kliveness();
    }
    const Term_* frozen = tm->get_true_term();
    const Term_* hat_frame = mm->make_eq(s, mm->next(s));
    const Term_* neg_s = tm->make_not(s);
    // Needs s false now and makes it true next, and the frame keeps it otherwise. Since s starts
    // false, a path saves at most once, and later states are compared with one fixed saved state.
    const Term_* save = tm->make_and(l2s_seen_, tm->make_and(tm->make_and(neg_s, mm->next(s)), fairness_var_));
    for (const Term_* v : statevars_) {
      const Term_* ini = initial_copies_[v];
      const Term_* hat = saved_copies_[v];
      if (first_call_) {
        frozen = tm->make_and(frozen, mm->make_eq(ini, mm->next(ini)));
      }
      hat_frame = tm->make_and(hat_frame, mm->make_eq(hat, mm->next(hat)));
      save = tm->make_and(save, mm->make_eq(mm->next(hat), v));
    }
    // While "saved" is false the save flag and the saved copies keep their
    // values; when true, the step saves the current state at a fairness
    // point after the monitor's first match.
    const Term_* both_hat_frame = tm->make_and(hat_frame, tm->make_not(a));
    const Term_* save_trans = tm->make_or(both_hat_frame, tm->make_and(save, a));
    // With the counter in use, steps count as progress while the counter is within the bound,
    // whatever the ranking relations say. Without it and without relations nothing is progress,
    // and ranked falls at the first fairness point reached with a saved state.
    const Term_* progress =
        use_klive_ && klive_counter_ != nullptr ? tm->make_leq(klive_counter_, klive_bound_) : tm->get_false_term();
    for (const RankRel& rr : rank_rels) {
      // The numerals of the new relations may be smaller than those seen so far. delta_ can only
      // shrink here, so a relation's decrease test becomes weaker and steps accepted with the
      // larger value are still accepted.
      delta_ = update_delta(update_delta(delta_, rr.guard), rr.rank);
    }
    std::vector<const Term_*> hats;
    for (const Term_* v : statevars_) {
      // The next values of the copies are used so that the saving step itself is covered: it
      // already compares the state it enters with the one it has just saved.
      hats.push_back(mm->next(saved_copies_[v]));
    }
    for (const RankRel& rr : rank_rels) {
      const Term_* old = tm->substitute(rr.rank, statevars_, hats);
      const Term_* rn = mm->next(rr.rank);
      const bool rational = rn->get_symbol()->get_output_type() == tm->get_real_type();
      // Demands a decrease of at least 1 over the integers and delta_ over the rationals. With an
      // integer rank of 5 saved, 4 passes since 4 + 1 <= 5, while 5 does not. The guard must hold
      // in the state entered too.
      const Term_* nw = tm->make_plus(rn, rational ? delta_ : tm->make_number(1));
      const Term_* next_guard = mm->next(rr.guard);
      progress = tm->make_or(progress, tm->make_and(next_guard, tm->make_leq(nw, old)));
    }
    // "ranked" stays true while every step into a saved fairness point
    // makes progress.
    const Term_* next_r = mm->next(r);
    const Term_* next_s = mm->next(s);
    const Term_* ranked_trans = mm->make_eq(
        next_r, tm->make_and(r, tm->make_or(tm->make_not(tm->make_and(next_s, mm->next(fairness_var_))), progress)));
    init_constraint_ = tm->make_and(rank_init, l2s_init_);
    trans_constraint_ = tm->make_and(frozen, tm->make_and(save_trans, tm->make_and(ranked_trans, l2s_trans_)));
    const Term_* neg_l2s_bad = tm->make_not(l2s_bad_);
    // Fails where the abstract loop has closed at a fairness point and ranked has been lost. A
    // loop whose saved fairness points all make progress is thus no violation.
    property_ = tm->make_or(neg_l2s_bad, tm->make_or(tm->make_not(fairness_var_), r));
  }
  if (first_call_) {
    const Term_* fair_def = mm->make_eq(fairness_var_, tm->make_not(live_term_));
    init_constraint_ = tm->make_and(init_constraint_, fair_def);
    trans_constraint_ = tm->make_and(trans_constraint_, tm->make_and(fair_def, mm->next(fair_def)));
    if (use_ranking_ && use_klive_) {
      init_constraint_ = tm->make_and(init_constraint_, klive_init_);
      trans_constraint_ = tm->make_and(trans_constraint_, klive_trans_);
    }
  }
  predicate_set_.clear();
  // The predicates come from the initial constraint. The counter's bound is not mentioned there,
  // and the monitor flags have to be added by name when Booleans are abstracted.
  get_predicates(tm, init_constraint_, predicate_set_, abstract_bools_);
  if (use_ranking_ && use_klive_ && klive_counter_ != nullptr) {
    predicate_set_.insert(tm->make_leq(klive_counter_, klive_bound_));
  }
  if (abstract_bools_) {
    if (use_ranking_) {
      predicate_set_.insert(ranked_var_);
      predicate_set_.insert(saved_var_);
    }
    predicate_set_.insert(l2s_triggered_);
    predicate_set_.insert(l2s_seen_);
    predicate_set_.insert(l2s_bad_);
  }
  predicates_ = sorted(predicate_set_);
  first_call_ = false;
}

// Looks backwards for the nearest state the last one can loop to, starting from the latest earlier
// state that contains the negated property. In a trace of five with that literal in state 3,
// states 3, 2, 1 and 0 are tried in turn. Returns -2 for a trace shorter than two states or
// without a match.
int LiveEncoder::get_loop_index(const CubeList& trace, const hsh::HashSet<const Term_*>& preds) {
  if (trace.size() < 2) {
    return -2;
  }
  TermManager* tm = model_->term_manager();
  hsh::HashSet<const Term_*> bools;
  if (!abstract_bools_) {
    for (const Term_* v : statevars_) {
      if (v->get_symbol()->get_output_type() == tm->get_bool_type()) {
        bools.insert(v);
      }
    }
  }
  // Keeps the literals that define the abstract state, as sorted terms; std::includes below needs
  // both ranges sorted by the same order.
  auto project = [&](const Cube& c) {
    std::vector<const Term_*> out;
    for (TheoryLit l : c) {
      const Term_* a = tlit_atom(l);
      if (preds.count(a) != 0 || bools.count(a) != 0) {
        out.push_back(lit_term(tm, l));
      }
    }
    std::sort(out.begin(), out.end(), term_lt);
    return out;
  };
  const std::vector<const Term_*> reference = project(trace.back());
  // The literal of the negated property: an even number of negations
  // stripped leaves the atom negated.
  const Term_* p = property_ != nullptr ? property_ : tm->get_true_term();
  // A property "not b" strips once and gives the literal b; a disjunction strips nothing and gives
  // its own negation.
  bool neg = true;
  while (p->get_symbol() == tm->get_not_symbol()) {
    p = p->get_child(0);
    neg = !neg;
  }
  const TheoryLit target = mk_tlit(p, neg);
  bool candidates = false;
  for (std::size_t i = trace.size() - 1; i-- > 0;) {
    const Cube& c = trace[i];
    if (!candidates && std::find(c.begin(), c.end(), target) != c.end()) {
      candidates = true;
    }
    if (!candidates) {
      continue;
    }
    const std::vector<const Term_*> proj = project(c);
    // The earlier state may say more than the last one, but it has to contain everything the last
    // one says.
    if (std::includes(proj.begin(), proj.end(), reference.begin(), reference.end(), term_lt)) {
      return static_cast<int>(i);
    }
  }
  return -2;
}

// ---------------------------------------------------------------------------
// The refiner

LiveRefiner::LiveRefiner(Logger* logger, ModelManager* model, OptionsManager* options, SmtAbstractor* abstractor,
                         LiveEncoder* encoder, const Term_* live_term, bool abstract_bools)
    : logger_(logger),
      model_(model),
      options_(options),
      abstractor_(abstractor),
      encoder_(encoder),
      live_term_(live_term),
      statevars_(model->statevars()),
      max_unroll_(options->live().l2s_max_unroll),
      eager_refine_(options->live().l2s_eager_refine),
      unroller_(std::make_unique<Unroller>(model)),
      rank_finder_(std::make_unique<LassoRankFinder>(logger, model, options)),
      use_ranking_(options->live().l2s_use_ranking),
      use_templates_(options->live().l2s_refine_ranktemplates),
      trans_(model->trans_formula()),
      use_bmc_(options->live().l2s_use_bmc),
      use_klive_(options->live().l2s_use_klive),
      abstract_bools_(abstract_bools) {
  TermManager* tm = model->term_manager();
  for (const Term_* v : statevars_) {
    if (v->get_symbol()->get_output_type() == tm->get_bool_type()) {
      bool_statevars_.insert(v);
    }
  }
  minimiser_ = std::make_unique<PredRefMinimizer>(model, options, abstractor, unroller_.get());
  // The search is set up on the live term itself, not on the encoding, so a lasso it finds is one
  // of the model and not of the abstraction.
  if (use_bmc_) {
    // The k-zeno record of the property, when there is one, gives the
    // bounded search its time-divergence signal.
    ModelManager::KLiveData rec;
    for (std::size_t i = 0; i < model->properties().size(); ++i) {
      if (model->properties()[i].formula == live_term && model->get_klive_data(i).initialized) {
        rec = model->get_klive_data(i);
      }
    }
    bmc_ = std::make_unique<BmcProver>(*logger, model, options);
    bmc_->initialize(live_term, BmcProver::LIVE_LASSO, rec);
  }
}

LiveRefiner::~LiveRefiner() = default;

// The trace comes from the bounded search; without one there is nothing to report and the result
// is -2.
int LiveRefiner::counterexample(CubeList* out) {
  if (bmc_ == nullptr) {
    return -2;
  }
  return bmc_->get_counterexample_trace(out);
}

const Term_* LiveRefiner::trans() {
  // A fairness point of a trace is a state where the live term fails; the
  // model's own transition formula does not say so.
  if (fair_trans_ == nullptr && encoder_->fairness_var() != nullptr) {
    // Built once and cached. That is sound because the encoder makes its fairness variable in its
    // first encode and keeps it; before that the plain transition formula is returned and nothing
    // is cached.
    TermManager* tm = model_->term_manager();
    const Term_* def = model_->make_eq(encoder_->fairness_var(), tm->make_not(live_term_));
    fair_trans_ = tm->make_and(trans_, def);
  }
  return fair_trans_ != nullptr ? fair_trans_ : trans_;
}

const Term_* LiveRefiner::cube_at(const Cube& c, int k) {
  TermManager* tm = model_->term_manager();
  const Term_* out = tm->get_true_term();
  for (TheoryLit l : c) {
    out = tm->make_and(out, unroller_->at_time(lit_term(tm, l), k));
  }
  return out;
}

// Answers l_False when the bounded search finds a real lasso, l_True when there is something new
// for the next encode (predicates, a ranking relation or a larger counter bound), and l_Undef when
// neither was reached. It tries unrolling the abstract loop first, then ranking, then the counter,
// and finally a deeper bounded search.
lbool LiveRefiner::refine(const CubeList& trace, const hsh::HashSet<const Term_*>& preds,
                          const std::vector<RankRel>& rank_rels) {
  TermManager* tm = model_->term_manager();
  const int n = static_cast<int>(trace.size());
  if (bmc_ != nullptr) {
    // The bounded search is kept at least as deep as the abstract trace, so a real lasso it can
    // show within that bound ends the refinement before predicates are spent on it.
    while (bmc_->reached_k() < n) {
      if (bmc_->step() == l_False) {
        return l_False;
      }
    }
  }
  new_predicates_.clear();
  new_pred_set_.clear();
  new_rank_rels_.clear();
  const Term_* fair = encoder_->fairness_var();
  const Term_* ranked = encoder_->ranked_var();
  const Term_* saved = encoder_->saved_var();
  // Per state: the fairness, saved and ranked terms (null when the state
  // says nothing of them) and the literals of the tracked predicates.
  std::vector<const Term_*> fairness(trace.size(), nullptr);
  std::vector<const Term_*> saves(trace.size(), nullptr);
  std::vector<const Term_*> ranks(trace.size(), nullptr);
  CubeList live(trace.size());
  for (int i = 0; i < n; ++i) {
    for (TheoryLit l : trace[static_cast<std::size_t>(i)]) {
      const Term_* a = tlit_atom(l);
      // lit_term returns the atom itself for a positive literal, so the later comparisons with
      // fair, saved and ranked test that the flag is true. A negated or absent literal compares
      // unequal.
      if (a == fair) {
        fairness[static_cast<std::size_t>(i)] = lit_term(tm, l);
      } else if (saved != nullptr && a == saved) {
        saves[static_cast<std::size_t>(i)] = lit_term(tm, l);
      } else if (ranked != nullptr && a == ranked) {
        ranks[static_cast<std::size_t>(i)] = lit_term(tm, l);
      } else if (preds.count(a) != 0 || (!abstract_bools_ && bool_statevars_.count(a) != 0)) {
        live[static_cast<std::size_t>(i)].push_back(l);
      }
    }
    Cube& c = live[static_cast<std::size_t>(i)];
    std::sort(c.begin(), c.end(), cube_lt);
    if (logger_->get_verbosity() >= 4) {
      (*logger_)("IC3") << loglevel(4) << "abstract cex state " << i << ": "
                        << outcube(model_, trace[static_cast<std::size_t>(i)]) << endlog;
      (*logger_)("IC3") << loglevel(4) << "abstract live cex state " << i << ": " << outcube(model_, c) << endlog;
    }
  }
  if (logger_->get_verbosity() >= 4) {
    auto seq = [&](const std::vector<const Term_*>& s) {
      std::string out;
      for (const Term_* t : s) {
        std::ostringstream o;
        if (t == nullptr) {
          o << "?";
        } else {
          o << outterm(tm, t);
        }
        if (!out.empty()) {
          out += ' ';
        }
        out += o.str();
      }
      return out;
    };
    (*logger_)("IC3") << loglevel(4) << "abstract fariness sequence: " << seq(fairness) << endlog;
    (*logger_)("IC3") << loglevel(4) << "abstract saved sequence: " << seq(saves) << endlog;
    (*logger_)("IC3") << loglevel(4) << "abstract ranked sequence: " << seq(ranks) << endlog;
  }
  int loopidx = n;
  if (n > 1) {
    int i = -1;
    // Takes the last fairness state before the final one, then the nearest state at or before it
    // that contains the final state's literals, so the loop passes a fairness point. With six
    // states, fairness in 2 and 4, and matches in 1 and 3, loopidx becomes 3. Without a fairness
    // state or a match it stays n.
    for (int k = n - 2; k >= 0; --k) {
      if (fairness[static_cast<std::size_t>(k)] == fair) {
        i = k;
        break;
      }
    }
    for (int j = i; j >= 0; --j) {
      if (contains_all(live[static_cast<std::size_t>(j)], live.back())) {
        loopidx = j;
        break;
      }
    }
  }
  int liveloop = n;
  int rankviol = n;
  if (use_ranking_ && ranked != nullptr) {
    // rankviol is the state after the last one known to be ranked, where the final unranked
    // stretch begins; liveloop is the last state before it whose step saves. If ranked is last
    // true in state 4 of seven and saved in state 2, they are 5 and 2. The value n stands for
    // none.
    for (int k = n - 1; k >= 0; --k) {
      if (ranks[static_cast<std::size_t>(k)] == ranked) {
        rankviol = k + 1;
        break;
      }
    }
    for (int k = rankviol - 1; k >= 0; --k) {
      if (k < n && saves[static_cast<std::size_t>(k)] == saved) {
        liveloop = k;
        break;
      }
    }
  }
  // The fairness literals join the cubes after the loop start is chosen. Added earlier, they would
  // make the loop start agree with the last state on fairness too. The cubes are sorted again to
  // keep them in cube order.
  for (int i = 0; i < n; ++i) {
    const Term_* f = fairness[static_cast<std::size_t>(i)];
    if (f != nullptr) {
      Cube& c = live[static_cast<std::size_t>(i)];
      c.push_back(f == fair ? mk_tlit(fair) : mk_tlit(fair, true));
      std::sort(c.begin(), c.end(), cube_lt);
    }
  }
  loopidx_ = loopidx;
  liveloop_ = liveloop;
  rankviol_ = rankviol;
  (*logger_)("IC3") << loglevel(4) << "loopidx: " << loopidx << ", liveloop: " << liveloop << ", rankviol: " << rankviol
                    << endlog;

  lbool result = refine_prefix(live, preds, loopidx);
  // Eager refinement looks for a ranking relation even when the prefix already gave predicates;
  // both then go into the same round.
  if ((is_undef(result) || eager_refine_) && use_ranking_) {
    // The templates are collected on first need, since that walks the whole transition formula.
    if (templates_pending_) {
      templates_pending_ = false;
      init_ranking_templates();
    }
    RankRel rel = refine_ranking(live, preds, rank_rels, liveloop);
    if (rel.rank == nullptr && rankviol < n) {
      // The second try ends the loop where ranked was lost: the last transition of the cut trace
      // leads into state rankviol. This shorter loop may have a ranking function where the path to
      // the end of the trace has none.
      CubeList cut(live.begin(), live.begin() + rankviol);
      rel = refine_ranking(cut, preds, rank_rels, liveloop);
    }
    if (rel.rank != nullptr) {
      result = l_True;
      get_predicates(tm, rel.guard, new_pred_set_, abstract_bools_);
      new_rank_rels_.push_back(rel);
    }
  }
  if (is_undef(result) && use_ranking_ && use_klive_) {
    std::size_t k = 0;
    for (const Term_* f : fairness) {
      k += f == fair ? 1 : 0;
    }
    // A bound that does not grow would meet the same lasso again.
    k = std::max(k, klive_bound_ + 1);
    klive_bound_ = k;
    encoder_->set_klive_counter(k);
    result = l_True;
  }
  if (result == l_True) {
    new_predicates_ = sorted(new_pred_set_);
  }
  const int bmc_limit = options_->bmc().max_k;
  // The last resort deepens the bounded search until it decides or reaches its limit; a limit of 0
  // or less means none.
  while (is_undef(result) && bmc_ != nullptr && (bmc_limit <= 0 || bmc_->reached_k() < bmc_limit)) {
    result = bmc_->step();
  }
  return result;
}

// Asks whether the transition formula can follow the stem and then go round the abstract loop up
// to max_unroll_ times. If it cannot, interpolants along the path supply predicates that separate
// its states. With four states and the loop starting at 1, the frames hold 0, then 1 2 3, then 1 2
// 3 again, and a loop head at frame 7 closes two rounds.
lbool LiveRefiner::refine_prefix(const CubeList& live, const hsh::HashSet<const Term_*>& preds, int loopidx) {
  const int n = static_cast<int>(live.size());
  // Without a loop start there is no loop to unroll.
  if (max_unroll_ == 0 || loopidx >= n || loopidx < 0) {
    return l_Undef;
  }
  TermManager* tm = model_->term_manager();
  ZoltrixOptions zo = options_->zoltrixopts(OptionsManager::ITP);
  zolt::Environment env(&zo.config, tm, true);
  if (const TerminationTest* stop = model_->termination_test()) {
    env.set_termination_test(stop);
  }
  const Term_* tr = trans();
  std::vector<int> groups;
  // One group per frame, opened before the frame's formulas are asserted, so the groups can later
  // be cut at any frame.
  auto group = [&] {
    groups.push_back(env.new_interpolation_group());
    env.set_interpolation_group(groups.back());
  };
  for (int w = 0; w < loopidx; ++w) {
    group();
    env.assert_formula(cube_at(live[static_cast<std::size_t>(w)], w));
    env.assert_formula(unroller_->at_time(tr, w));
  }
  int t = loopidx;
  bool blocked = false;
  for (int r = 0; r < max_unroll_ && !blocked; ++r) {
    for (int w = loopidx; w < n; ++w) {
      group();
      env.assert_formula(cube_at(live[static_cast<std::size_t>(w)], t));
      // The check runs at loop heads, once a round. When it refutes the path, t still names the
      // frame of that head, which minimize_prefix_predicates needs as the last frame.
      if (w == loopidx && env.check() == 0) {
        blocked = true;
        break;
      }
      env.assert_formula(unroller_->at_time(tr, t));
      ++t;
    }
  }
  if (!blocked) {
    if (groups.empty()) {
      group();
    }
    env.assert_formula(cube_at(live[static_cast<std::size_t>(loopidx)], t));
    // An unknown answer is treated like a satisfiable one: without a refutation there are no
    // interpolants.
    if (env.check() != 0) {
      return l_Undef;
    }
  }
  // One interpolant for each cut between the first i groups and the rest. It describes the state
  // at that cut, and untime turns it into a formula over plain state variables before its
  // predicates are taken.
  for (std::size_t i = 1; i < groups.size(); ++i) {
    std::vector<int> a(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(i));
    const Term_* itp = env.get_interpolant(a);
    get_predicates(tm, unroller_->untime(itp), new_pred_set_, abstract_bools_);
  }
  // Predicates tracked already would make the same abstract lasso come back. If nothing else
  // remains, the answer is l_Undef, which lets refine go on to ranking.
  for (const Term_* p : preds) {
    new_pred_set_.erase(p);
  }
  new_predicates_.clear();
  if (!new_pred_set_.empty()) {
    minimize_prefix_predicates(live, loopidx, t, preds);
  }
  return new_predicates_.empty() ? l_Undef : l_True;
}

// Lays out the abstract states of frames 0 to t, passes them with the candidates to the minimiser,
// and stores what it leaves in both the vector and the set.
void LiveRefiner::minimize_prefix_predicates(const CubeList& live, int loopidx, int t,
                                             const hsh::HashSet<const Term_*>& preds) {
  const int n = static_cast<int>(live.size());
  CubeList unrolled;
  // Without a loop start in the trace there is no loop to repeat: the
  // states themselves are the path.
  const bool loops = loopidx >= 0 && loopidx < n;
  for (int i = 0; static_cast<int>(unrolled.size()) < (loops ? t + 1 : n); ++i) {
    // Past the end of the trace the index wraps within the loop. With n = 4 and loopidx = 1,
    // frames 4 to 7 take states 1, 2, 3 and 1.
    const int w = i < n ? i : loopidx + (i - n) % (n - loopidx);
    unrolled.push_back(live[static_cast<std::size_t>(w)]);
  }
  new_predicates_ = sorted(new_pred_set_);
  if (!(*minimiser_)(unrolled, trans(), preds, new_predicates_)) {
    throw Prover::error("refinement failure (predicates do not block the cex)", ZOLT_IC3_REFINEMENT_FAILED);
  }
  // refine rebuilds the vector from the set at its end, so the set must hold the reduced choice,
  // or the dropped predicates would return.
  new_pred_set_.clear();
  for (const Term_* x_ : new_predicates_) {
    new_pred_set_.insert(x_);
  }
}

// Prepares a formula for the ranking finder, which reads order atoms alone: x = y becomes x <= y
// and y <= x. Equalities between Booleans stay as they are. The explicit stack rebuilds children
// before parents, and the cache handles each shared subterm once.
const Term_* LiveRefiner::split_eqs_remove_ites(const Term_* t) {
  TermManager* tm = model_->term_manager();
  hsh::HashMap<const Term_*, const Term_*> cache;
  std::vector<std::pair<const Term_*, bool>> stack{{t, false}};
  std::vector<const Term_*> args;
  while (!stack.empty()) {
    auto [u, done] = stack.back();
    stack.pop_back();
    if (cache.count(u) != 0) {
      continue;
    }
    // Pushed back marked as done, the term is met again after its children, whose results are then
    // in the cache.
    if (!done) {
      stack.push_back({u, true});
      for (std::size_t i = 0; i < u->get_arity(); ++i) {
        if (cache.count(u->get_child(i)) == 0) {
          stack.push_back({u->get_child(i), false});
        }
      }
      continue;
    }
    if (u->get_arity() == 0) {
      cache[u] = u;
      continue;
    }
    args.clear();
    for (std::size_t i = 0; i < u->get_arity(); ++i) {
      args.push_back(cache.find(u->get_child(i))->second);
    }
    const Type* eq_type = nullptr;
    if (tm->is_equality(u->get_symbol(), &eq_type) && args.size() == 2 &&
        args[0]->get_symbol()->get_output_type() != tm->get_bool_type()) {
      const Term_* le_args = tm->make_leq(args[0], args[1]);
      cache[u] = tm->make_and(le_args, tm->make_leq(args[1], args[0]));
    } else {
      cache[u] = tm->make_term(u->get_symbol(), args);
    }
  }
  ConstraintEncoder::config cfg;
  ConstraintEncoder encoder(tm, cfg, nullptr);
  return encoder(cache.find(t)->second);
}

// Looks for a relation that ranks the concrete lassos behind the trace, with stem frames 0 to a
// and loop frames a to n. It enumerates paths as conjunctions of literals, gives them to the rank
// finder one at a time, and returns the first new relation. An empty result means that there is no
// loop start, the check found no concrete lasso, or neither paths nor templates gave a relation.
RankRel LiveRefiner::refine_ranking(const CubeList& live, const hsh::HashSet<const Term_*>& preds,
                                    const std::vector<RankRel>& rank_rels, int a) {
  const int n = static_cast<int>(live.size());
  if (a >= n || a < 0) {
    return {};
  }
  TermManager* tm = model_->term_manager();
  const Term_* tr = trans();
  ZoltrixOptions zo = options_->zoltrixopts(OptionsManager::SOLVER);
  zo.config.model_generation = true;
  zolt::Environment s1(&zo.config, tm, true);
  if (const TerminationTest* stop = model_->termination_test()) {
    s1.set_termination_test(stop);
  }
  const Term_* stem = tm->get_true_term();
  for (int w = 0; w < a; ++w) {
    const Term_* cube_at_live = cube_at(live[static_cast<std::size_t>(w)], w);
    stem = tm->make_and(stem, tm->make_and(cube_at_live, unroller_->at_time(tr, w)));
  }
  const Term_* loop = tm->get_true_term();
  for (int w = a; w < n; ++w) {
    const Term_* cube_at_live2 = cube_at(live[static_cast<std::size_t>(w)], w);
    loop = tm->make_and(loop, tm->make_and(cube_at_live2, unroller_->at_time(tr, w)));
  }
  // Restricts the search to lassos the known relations do not cover: for each of them the guard
  // fails at the end of the loop or the rank has not gone down from frame a to n.
  const Term_* nodec = tm->get_true_term();
  for (const RankRel& rr : rank_rels) {
    if (rr.rank != nullptr) {
      const Term_* neg_guard = tm->make_not(unroller_->at_time(rr.guard, n));
      const Term_* at_time_rank = unroller_->at_time(rr.rank, a);
      nodec = tm->make_and(nodec, tm->make_or(neg_guard, tm->make_leq(at_time_rank, unroller_->at_time(rr.rank, n))));
    }
  }
  const Term_* stem2 = split_eqs_remove_ites(stem);
  const Term_* loop2 = split_eqs_remove_ites(tm->make_and(loop, nodec));
  hsh::HashSet<const Term_*> qs_set;
  hsh::HashSet<const Term_*> ql_set;
  get_predicates(tm, stem2, qs_set, true);
  get_predicates(tm, loop2, ql_set, true);
  const std::vector<const Term_*> qs = sorted(qs_set);
  const std::vector<const Term_*> ql = sorted(ql_set);
  // The rank finder expects current and next variables. Frame a is the next state of the stem but
  // the current one of the loop, hence two separate maps. With a = 0 frame 0 is mapped once, to
  // the current variables. Frames in between keep their timed names and are cancelled by the
  // finder's multipliers.
  std::vector<const Term_*> stem_from;
  std::vector<const Term_*> stem_to;
  std::vector<const Term_*> loop_from;
  std::vector<const Term_*> loop_to;
  for (const Term_* v : statevars_) {
    const Term_* vn = model_->next(v);
    stem_from.push_back(unroller_->at_time(v, 0));
    stem_to.push_back(v);
    if (a != 0) {
      stem_from.push_back(unroller_->at_time(v, a));
      stem_to.push_back(vn);
    }
    loop_from.push_back(unroller_->at_time(v, a));
    loop_to.push_back(v);
    loop_from.push_back(unroller_->at_time(v, n));
    loop_to.push_back(vn);
  }
  s1.assert_formula(stem2);
  s1.assert_formula(loop2);
  if (s1.check() != 1) {
    return {};
  }
  const RankRel templ = refine_ranking_templates(s1, live, a, preds, rank_rels);
  ZoltrixOptions zo2 = options_->zoltrixopts(OptionsManager::SOLVER);
  zo2.config.model_generation = false;
  zolt::Environment s2(&zo2.config, tm, true);
  if (const TerminationTest* stop = model_->termination_test()) {
    s2.set_termination_test(stop);
  }
  // Paired with s1: a model of s1 fixes the truth of the atoms, and s2 holds the negated lasso.
  // Under those literals s2 is unsatisfiable, and the unsatisfiable assumptions are a smaller set
  // that already implies the lasso.
  s2.assert_formula(tm->make_not(tm->make_and(stem2, loop2)));
  const int max_lassos = options_->live().l2s_max_lassos;
  auto literals = [&](const std::vector<const Term_*>& atoms) {
    std::vector<TheoryLit> out;
    for (const Term_* q : atoms) {
      const Term_* v = s1.get_model_value(q);
      out.push_back(mk_tlit(q, v != tm->get_true_term()));
    }
    return out;
  };
  for (int i = 0; max_lassos <= 0 || i < max_lassos; ++i) {
    std::vector<TheoryLit> ls = literals(qs);
    std::vector<TheoryLit> ll = literals(ql);
    std::vector<TheoryLit> assumptions = ls;
    assumptions.insert(assumptions.end(), ll.begin(), ll.end());
    if (s2.check_with_assumptions(assumptions) != 0) {
      break;
    }
    hsh::HashSet<TheoryLit> core;
    for (auto it = s2.unsat_assumptions_begin(); it != s2.unsat_assumptions_end(); ++it) {
      core.insert(*it);
    }
    auto implied = [&](const std::vector<TheoryLit>& lits) {
      const Term_* out = tm->get_true_term();
      for (TheoryLit l : lits) {
        // Plain Boolean variables have no arity and give the finder no row, so they are left out
        // of its input. They stay in the core and count for the blocking clause.
        if (core.count(l) != 0 && tlit_atom(l)->get_arity() > 0) {
          out = tm->make_and(out, lit_term(tm, l));
        }
      }
      return out;
    };
    const Term_* stem_imp = tm->substitute(implied(ls), stem_from, stem_to);
    const Term_* loop_imp = tm->substitute(implied(ll), loop_from, loop_to);
    const auto [rank, guard] = (*rank_finder_)(stem_imp, loop_imp);
    if (rank != nullptr && guard != nullptr) {
      bool old = false;
      for (const RankRel& rr : rank_rels) {
        old = old || (rr.rank == rank && rr.guard == guard);
      }
      (*logger_)("IC3") << loglevel(4) << "found " << (old ? "old" : "new") << " ranking relation for path #" << i
                        << ": <" << outterm(tm, rank) << ", " << outterm(tm, guard) << ">" << endlog;
      // A relation known already cannot help the next encoding, so the search goes on to another
      // path.
      if (!old) {
        return {rank, guard};
      }
    }
    const Term_* block = tm->get_true_term();
    for (TheoryLit l : core) {
      block = tm->make_and(block, lit_term(tm, l));
    }
    // Excludes the paths that agree with this core, not just the one model, so that the next model
    // takes a different one. When s1 has no further model, the template's relation, if any, is the
    // fallback.
    s1.assert_formula(tm->make_not(block));
    if (s1.check() != 1) {
      break;
    }
  }
  return templ;
}

// Tries terms of the transition formula as ranking functions. A term fits if some concrete lasso
// moves it in one direction throughout the loop and changes it strictly overall. One call returns
// at most one relation, and the term behind it leaves the list.
RankRel LiveRefiner::refine_ranking_templates(zolt::Environment& s, const CubeList& live, int a,
                                              const hsh::HashSet<const Term_*>&,
                                              const std::vector<RankRel>& rank_rels) {
  if (!use_templates_) {
    return {};
  }
  TermManager* tm = model_->term_manager();
  const int n = static_cast<int>(live.size());
  std::vector<const Term_*> kept;
  RankRel found;
  std::size_t i = 0;
  for (; i < templates_.size(); ++i) {
    const Term_* t = templates_[i];
    auto value_of = [&](bool decreasing) -> const Term_* {
      // The monotonicity constraints are tentative, so they live between a push and a pop. The
      // value is read before the pop, while the model that made the check succeed is still there.
      s.push_backtrack_point();
      for (int k = a + 1; k <= n; ++k) {
        const Term_* now = unroller_->at_time(t, k);
        const Term_* before = unroller_->at_time(t, k - 1);
        s.assert_formula(decreasing ? tm->make_leq(now, before) : tm->make_leq(before, now));
      }
      const Term_* first = unroller_->at_time(t, a);
      const Term_* last = unroller_->at_time(t, n);
      s.assert_formula(tm->make_not(decreasing ? tm->make_leq(first, last) : tm->make_leq(last, first)));
      const Term_* v = nullptr;
      if (s.check() == 1) {
        v = s.get_model_value(last);
      }
      s.pop_backtrack_point();
      return v;
    };
    const Term_* v = value_of(true);
    bool decreasing = v != nullptr;
    if (v == nullptr) {
      v = value_of(false);
    }
    if (v == nullptr) {
      kept.push_back(t);
      continue;
    }
    const Term_* minus_one = tm->make_number(-1);
    RankRel rel;
    // The value at the end of the loop serves as the lower bound. If x falls 5, 5, 3, the relation
    // is x with guard 3 <= x. If x rises 0, 1, 2, it is -x with guard -2 <= -x, that is, x <= 2.
    if (decreasing) {
      rel = {t, tm->make_leq(v, t)};
    } else {
      const Term_* prod_t = tm->make_times(minus_one, t);
      const Term_* prod_v = tm->make_times(minus_one, v);
      rel = {prod_t, tm->make_leq(prod_v, tm->make_times(minus_one, t))};
    }
    bool known = false;
    for (const RankRel& rr : rank_rels) {
      known = known || (rr.rank == rel.rank && rr.guard == rel.guard);
    }
    // A template that only repeats a known relation is dropped as well, since it is not put into
    // kept.
    if (known) {
      continue;
    }
    (*logger_)("IC3") << loglevel(4) << "found good ranking relation template: <" << outterm(tm, rel.rank) << ", "
                      << outterm(tm, rel.guard) << ">" << endlog;
    found = rel;
    ++i;
    break;
  }
  // Templates that did not fit this lasso are kept for later ones, followed by those not yet
  // tried.
  kept.insert(kept.end(), templates_.begin() + static_cast<std::ptrdiff_t>(i), templates_.end());
  templates_ = std::move(kept);
  // The model of the caller's enumeration is the one of its own check.
  s.check();
  return found;
}

// Collects the Real and Int subterms of the transition formula built from current state alone.
// Next-state variables, inputs and numerals disqualify the terms around them, except for a numeral
// as the factor of a product: x + y and 3 * x qualify, x + 1 does not.
void LiveRefiner::init_ranking_templates() {
  if (!use_templates_) {
    return;
  }
  TermManager* tm = model_->term_manager();
  hsh::HashMap<const Term_*, bool> candidate;
  std::vector<std::pair<const Term_*, bool>> stack{{trans_, false}};
  while (!stack.empty()) {
    auto [u, done] = stack.back();
    stack.pop_back();
    if (candidate.count(u) != 0) {
      continue;
    }
    if (!done) {
      stack.push_back({u, true});
      for (std::size_t i = 0; i < u->get_arity(); ++i) {
        stack.push_back({u->get_child(i), false});
      }
      continue;
    }
    const Symbol* s = u->get_symbol();
    bool c = true;
    if (model_->is_nextstatevar(u) || model_->is_inputvar(u) || tm->is_number(s)) {
      c = false;
    } else if ((s == tm->get_rat_times_symbol() || s == tm->get_int_times_symbol()) && u->get_arity() == 2 &&
               tm->is_number(u->get_child(0)->get_symbol())) {
      // The constant factor is skipped here; judged like the other children, its numeral would
      // rule out the whole product.
      c = candidate.find(u->get_child(1))->second;
    } else {
      for (std::size_t i = 0; i < u->get_arity(); ++i) {
        c = c && candidate.find(u->get_child(i))->second;
      }
    }
    candidate[u] = c;
  }
  templates_.clear();
  for (const auto& [t, c] : candidate) {
    const Type* type = t->get_symbol()->get_output_type();
    if (c && (type == tm->get_real_type() || type == tm->get_int_type()) && !tm->is_number(t->get_symbol())) {
      templates_.push_back(t);
    }
  }
  // The candidates come out of a hash map, so sorting fixes the order in which
  // refine_ranking_templates tries them.
  std::sort(templates_.begin(), templates_.end(), term_lt);
  IC3_LOG_DEBUG(logger_, "added " << templates_.size() << " ranking relation templates");
}

}  // namespace zolt::ic3
