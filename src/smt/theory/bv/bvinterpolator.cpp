// Interpolation of the lazy bit-vector solver's conflicts: the front with
// its modes and the splitting of mixed equalities, equality substitution,
// and the bit-level technique with its private engine and clause sink.

#include "smt/theory/bv/bvinterpolator.h"

#include "kit/Assert.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/eqsubstinterpolator.h"
#include "smt/itp/interpolator.h"
#include "smt/rewriting/termaig.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termstream.h"
#include "smt/terms/utils/aig.h"
#include "smt/theory/bv/clausesink.h"
#include "smt/theory/bv/wordclausifier.h"

#include <atomic>
#include <sstream>

namespace zolt::bv::lazy {

namespace {

// Used for error and log text only; a negated literal is written as (not atom).
std::string lit_text(TermManager* tm, TheoryLit l) {
  std::ostringstream out;
  if (tlit_negated(l)) {
    out << "(not " << outterm(tm, tlit_atom(l)) << ")";
  } else {
    out << outterm(tm, tlit_atom(l));
  }
  return out.str();
}

// The bit-level technique's sink: clauses to its engine, each clause and
// each variable of it registered with the classifier in its current group.
// A clause whose literals are all false leaves the accepting state for
// good: the literals given so far are contradictory on their own. Clauses
// go as written, repeats included, not through the engine sink's delivery.
class DpllResSink : public EngineClauseSink {
 public:
  DpllResSink(DpllSolver* engine, itp::AtomClassifier* classifier)
      : EngineClauseSink(engine), classifier_(classifier) {}

  bool get_proxy(const Term_*, BvLit*) override { return false; }
  // Turns the buffered literals into one engine clause. Both constants are settled here: a true
  // literal drops the whole clause, a false one is left out. For the buffer {l_false, x3, l_false}
  // the engine is given just the clause (x3).
  void add_clause() override {
    // Once a clause has come out empty, later ones are discarded. The buffer is still cleared, or
    // the literals of one clause would run into the next.
    if (!accepting_) {
      buffer.clear();
      return;
    }
    scratch_.clear();
    for (BvLit l : buffer) {
      if (l == l_true) {
        buffer.clear();
        scratch_.clear();
        return;
      }
      if (l == l_false) {
        continue;
      }
      TELD_ASSERT(l != l_undef);
      // Each variable is registered while its clause's group is current. A variable met under both
      // groups counts for both parts, which is how shared bits are recognised later.
      classifier_->add_atom(l.var(), -1);
      scratch_.push_back(engine_lit(l));
    }
    buffer.clear();
    // No literal is left, so the clause is false. It is not given to the engine; the caller learns
    // of it from accepting() and has to ask after each part.
    if (scratch_.empty()) {
      accepting_ = false;
      return;
    }
    const dpll::Clause* c = engine_->add_clause_inplace(scratch_, false, true);
    scratch_.clear();
    // The classifier is told the engine's own clause pointer, since the hypotheses of the proof
    // are looked up by that same pointer. When the engine gives back no clause there is nothing to
    // register.
    if (c) {
      classifier_->add_clause(c, -1);
    }
  }
  bool accepting() const { return accepting_; }

 private:
  itp::AtomClassifier* classifier_;
  std::vector<dpll::Lit> scratch_;
  bool accepting_ = true;
};

// An empty directory stands for the current one: "" and "q.smt" give "./q.smt".
std::string in_dir(const std::string& dir, const std::string& name) {
  return (dir.empty() ? std::string(".") : dir) + "/" + name;
}

// Shared by all interpolators of the process, and atomic so that two threads do not draw the same
// number. The two counters run apart, so the files of a problem and of its check may carry
// different numbers.
std::atomic<int> problem_dumps{0};
std::atomic<int> check_dumps{0};

// The literal as a formula, and the conjunction of literals from true.
const Term_* formula(TermManager* tm, TheoryLit l) {
  return tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l);
}

// An empty list gives true, so a side without literals is still a well-formed formula in the
// dumps.
const Term_* conjunction(TermManager* tm, const std::vector<TheoryLit>& lits) {
  const Term_* f = tm->get_true_term();
  for (TheoryLit l : lits) {
    f = tm->make_and(f, formula(tm, l));
  }
  return f;
}

// Terms at which the walk of get_interpolant stops. Their bits are blasted ahead of both parts and
// become the vocabulary of the interpolant; nothing below them is visited.
bool is_leaf(TermManager* tm, const Term_* t) {
  switch (tm->get_tag(t->get_symbol())) {
    case SymbolTag::UNKNOWN:
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::ARRAY_WRITE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Appends each literal to one side. B is tested first, so a literal that both sides could take
// goes to B: with p local to A, q shared and r local to B, a gets p and b gets q and r. An atom
// that neither side can take raises, so mixed equalities must have been split before.
void partition_conflict(itp::TheoryAtomClassifier* c, const std::vector<TheoryLit>& lits, std::vector<TheoryLit>& a,
                        std::vector<TheoryLit>& b, Logger* logger) {
  TermManager* tm = c->get_term_manager();
  for (TheoryLit l : lits) {
    const int s = c->classify_atom(tlit_atom(l));
    const bool to_b = c->is_B_colorable(s);
    if (!to_b && !c->is_A_colorable(s)) {
      throw Exception("Bad classification for lit " + lit_text(tm, l) + ": " + c->to_str(s));
    }
    (to_b ? b : a).push_back(l);
    if (logger && logger->get_verbosity() >= 4) {
      (*logger)("BV") << loglevel(4) << "TLIT: " << lit_text(tm, l) << (to_b ? " B" : " A") << endlog;
    }
  }
}

// ---- Bit-level interpolation ----

BitInterpolator::BitInterpolator(TermManager* tm, bool proof_simplification, Configuration::Theory::Bv* bv_config)
    : tm_(tm), proof_simplification_(proof_simplification), bv_config_(bv_config) {}

// Refutes the conflict again at the level of bits in an engine of its own and reads the
// interpolant off the resolution proof. The order is fixed: leaves first, then A's literals under
// one group, then B's under another, then the solving and the walk over the proof. The engine, the
// classifier and the sink live only for this call.
const Term_* BitInterpolator::get_interpolant(itp::TheoryAtomClassifier* tc, BvProof* proof) {
  Configuration config;
  // The walk at the end needs a resolution proof, so the engine must log one from its first clause
  // on.
  config.proof_generation = true;
  config.interpolation = true;
  config.dpll.proof_simplification = proof_simplification_;
  DpllSolver engine(&config.dpll, tm_);
  itp::AtomClassifier classifier;
  classifier.set_dpll(&engine);
  // classifier_ points at a local object while the call runs. The guard resets it on each way out,
  // exceptions included, so no dangling pointer stays in the member.
  struct Current {
    itp::AtomClassifier*& slot;
    ~Current() { slot = nullptr; }
  } current{classifier_};
  classifier_ = &classifier;

  // Leaves in the order the walk meets them; their bits are all A and B
  // share.
  std::vector<const Term_*> leaves;
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack;
  for (TheoryLit l : proof->lits) {
    stack.push_back(tlit_atom(l));
    while (!stack.empty()) {
      const Term_* t = stack.back();
      stack.pop_back();
      // The set is kept across the literals: a sub-term shared by several atoms is walked once and
      // a leaf is listed once.
      if (!seen.insert(t).second) {
        continue;
      }
      if (is_leaf(tm_, t)) {
        leaves.push_back(t);
        continue;
      }
      // Pushed from last to first, so the first child is popped first and the leaves come out from
      // left to right.
      for (std::size_t i = t->get_arity(); i > 0; --i) {
        stack.push_back(t->get_child(i - 1));
      }
    }
  }
  std::vector<TheoryLit> a_lits;
  std::vector<TheoryLit> b_lits;
  partition_conflict(tc, proof->lits, a_lits, b_lits, logger_);

  // The configuration's semantics (division by zero) are the solver's.
  WordClausifier clausifier(tm_, bv_config_);
  DpllResSink sink(&engine, &classifier);
  if (logger_) {
    engine.set_logger(logger_, "BVITP", "");
  }
  bits_.clear();
  std::vector<BvLit> word;
  for (const Term_* leaf : leaves) {
    clausifier.bit_blast(leaf, &sink);
    word.clear();
    clausifier.get_bits(leaf, word);
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (!word[i].is_constant() && word[i] != l_undef) {
        // Remembers which leaf bit a variable stands for, for make_global. If bit 3 of x is the
        // literal -7, variable 7 maps to x, index 3, negated. Constant bits have no variable and
        // need no entry.
        bits_[word[i].var()] = Bit{leaf, i, word[i].lit < 0};
      }
    }
  }
  const int group_a = classifier.new_group_index();
  const int group_b = classifier.new_group_index();

  // Asserts the literals of one side. The group is set before any blasting because the sink
  // registers clauses and variables under the current group. The atom's own literal then goes in
  // as a unit clause, complemented for a negated literal.
  auto add_part = [&](const std::vector<TheoryLit>& lits, int group) {
    classifier.set_current_group(group);
    for (TheoryLit l : lits) {
      const BvLit b = clausifier.bit_blast(tlit_atom(l), &sink);
      sink.add(tlit_negated(l) ? -b : b);
    }
  };
  add_part(a_lits, group_a);
  // A is contradictory by itself, so false follows from it and is the interpolant. This has to be
  // tested before B is added: accepting() does not come back, and a later test would take A's
  // contradiction for B's.
  if (!sink.accepting()) {
    return tm_->get_false_term();
  }
  // If B reused an encoding cached for A, an inner variable of that encoding would occur on both
  // sides without an entry in bits_, and make_global would raise. The leaves were blasted before
  // the first atom of A, so their bits stay shared.
  if (!a_lits.empty() && clausifier.is_cached(tlit_atom(a_lits[0]))) {
    // B gets encodings of its own: the parts share the leaves' bits only.
    clausifier.retract_upto(tlit_atom(a_lits[0]));
  }
  add_part(b_lits, group_b);
  // Here A passed its own test, so the contradiction is B's alone, and true is enough as
  // interpolant.
  if (!sink.accepting()) {
    return tm_->get_true_term();
  }
  if (engine.solve()) {
    throw Interpolator::error("BV interpolation: the bits of the conflict are satisfiable");
  }
  // The frontier separates the two groups; the questions about A and B asked during the walk rest
  // on it, so it is set before the proof is read.
  classifier.set_frontier(group_a);
  return get_bit_interpolant(engine.get_unsat_proof());
}

// The partial interpolant of a clause of A: the disjunction, as a one-bit word, of its literals
// whose variables occur in B. Take the clause (v5 or not v7 or v9) with v5 bit 0 of x, v7 bit 3 of
// y, and v9 local to A: the result is x[0] | ~y[3]. With no shared literal it is the zero bit, the
// empty disjunction.
const Term_* BitInterpolator::make_global(const dpll::proof::ClauseHyp* hyp) {
  const Term_* acc = nullptr;
  for (dpll::Lit p : *hyp->clause()) {
    const int v = dpll::var(p);
    if (!occurs_in_B(v)) {
      continue;
    }
    auto it = bits_.find(v);
    if (it == bits_.end()) {
      throw Exception("Unknown bit variable in hypothesis: " + std::to_string(v));
    }
    const Bit& bit = it->second;
    const Term_* e = tm_->make_bv_extract(bit.index, bit.index, bit.leaf);
    // The clause literal holds when its variable has the literal's value.
    if (dpll::sign(p) != bit.negated) {
      e = tm_->make_bv_not(e);
    }
    acc = acc ? tm_->make_bv_or(acc, e) : e;
  }
  return acc ? acc : tm_->make_bv_number(0, 1);
}

// Computes a one-bit partial interpolant for each proof node, premises before conclusions, with an
// explicit stack so that a deep proof does not exhaust the call stack. If A is the unit p and B
// the unit "not p", A's clause gives p and B's gives 1; the pivot occurs in B, so the result is p
// & 1, returned as the equality of that bit with 1.
const Term_* BitInterpolator::get_bit_interpolant(proof::Proof* root) {
  // The reference keeps the proof alive during the walk. The cache is keyed by node addresses,
  // which mean nothing once the proof is gone, so it is emptied on each exit.
  proof::Held<> hold(proof::incref(root));
  struct Clear {
    hsh::HashMap<const proof::Proof*, const Term_*>& cache;
    ~Clear() { cache.clear(); }
  } clear{cache_};
  const Term_* one = tm_->make_bv_number(1, 1);
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    // A premise shared by several nodes may be on the stack more than once; later copies are
    // simply dropped.
    if (cache_.count(n)) {
      stack.pop_back();
      continue;
    }
    if (auto* hyp = dynamic_cast<dpll::proof::ClauseHyp*>(n)) {
      stack.pop_back();
      if (classifier_->is_of_A(hyp->clause())) {
        cache_[n] = make_global(hyp);
      } else if (classifier_->is_of_B(hyp->clause())) {
        cache_[n] = one;
      } else {
        throw Interpolator::error("Hypothesis belongs neither to A nor to B");
      }
      continue;
    }
    auto* chain = dynamic_cast<dpll::proof::BooleanResolutionChain*>(n);
    // Only input clauses and resolution chains can be interpreted here; any other kind of node
    // ends the walk with an error.
    if (!chain || !chain->start()) {
      throw Interpolator::error("Unknown proof step in resolution");
    }
    bool ready = true;
    if (!cache_.count(chain->start())) {
      stack.push_back(chain->start());
      ready = false;
    }
    for (const auto& step : chain->steps()) {
      if (!step.second) {
        throw Interpolator::error("Unknown proof step in resolution");
      }
      if (!cache_.count(step.second)) {
        stack.push_back(step.second);
        ready = false;
      }
    }
    // The node stays on the stack below its missing premises and is looked at again once they are
    // cached.
    if (!ready) {
      continue;
    }
    stack.pop_back();
    // Folds the chain from its start clause, one pivot at a time. The test for B comes first: a
    // pivot that occurs in B, shared or not, joins by AND, and only a pivot local to A joins by
    // OR.
    const Term_* acc = cache_[chain->start()];
    for (const auto& step : chain->steps()) {
      const int v = dpll::var(step.first);
      if (occurs_in_B(v)) {
        acc = tm_->make_bv_and(acc, cache_[step.second]);
      } else if (occurs_in_A(v)) {
        acc = tm_->make_bv_or(acc, cache_[step.second]);
      } else {
        throw Interpolator::error("Unclassified pivot variable");
      }
    }
    cache_[n] = acc;
  }
  const Term_* bit_itp = cache_[root];
  std::vector<const Term_*> conjuncts;
  extract_toplevel_conjuncts(bit_itp, conjuncts);
  // One Boolean equality for each conjunct, rather than one over the whole word, gives a
  // conjunction the rest of the solver can take apart: for p & q it is (p = 1) and (q = 1).
  const Term_* result = tm_->get_true_term();
  for (const Term_* c : conjuncts) {
    result = tm_->make_and(result, tm_->make_equal(c, one));
  }
  return result;
}

// Splits a one-bit term at its topmost ANDs and passes each piece through an and-inverter graph,
// which simplifies it before it is turned back into a term. Only what this call appends to out is
// rewritten; earlier entries are left as they are.
void BitInterpolator::extract_toplevel_conjuncts(const Term_* t, std::vector<const Term_*>& out) {
  const std::size_t first = out.size();
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* x = stack.back();
    stack.pop_back();
    if (seen.insert(x).second && tm_->is_bv_and(x->get_symbol())) {
      for (const Term_* a : *x) {
        stack.push_back(a);
      }
    } else {
      out.push_back(x);
    }
  }
  if (out.size() == first) {
    return;
  }
  using Aig = AigManager::Aig;
  AigManager aig;
  TermAigSimplifier simplifier(tm_, &aig);
  const Term_* one = tm_->make_bv_number(1, 1);
  const Term_* zero = tm_->make_bv_number(0, 1);
  const TermAigSimplifier::Connectives bits = simplifier.one_bit();
  // Only an equality between one-bit words can be expressed by gates on its two sides. An equality
  // of wider words is kept whole, as a graph variable.
  auto one_bit_eq = [&](const Term_* u) {
    unsigned long w = 0;
    return tm_->get_tag(u->get_symbol()) == SymbolTag::EQ &&
           tm_->is_bv_type(u->get_child(0)->get_symbol()->get_output_type(), &w) && w == 1;
  };
  for (std::size_t k = first; k < out.size(); ++k) {
    // The two constants are entered in advance; otherwise they would be taken for unknown inputs
    // and nothing would fold on them.
    hsh::HashMap<const Term_*, Aig> to_aig;
    to_aig[one] = aig.aig_true();
    to_aig[zero] = aig.aig_false();
    std::vector<const Term_*> work{out[k]};
    while (!work.empty()) {
      const Term_* u = work.back();
      if (to_aig.count(u)) {
        work.pop_back();
        continue;
      }
      const SymbolTag::tag tag = tm_->get_tag(u->get_symbol());
      const bool op = tag == SymbolTag::BV_NOT || tag == SymbolTag::BV_AND || tag == SymbolTag::BV_OR ||
                      (tag == SymbolTag::EQ && one_bit_eq(u));
      // Whatever is not a one-bit connective, such as an extracted bit of a leaf, becomes an input
      // of the graph.
      if (!op) {
        work.pop_back();
        to_aig[u] = simplifier.aig_var(u);
        continue;
      }
      bool ready = true;
      for (const Term_* a : *u) {
        if (!to_aig.count(a)) {
          work.push_back(a);
          ready = false;
        }
      }
      if (!ready) {
        continue;
      }
      work.pop_back();
      // Children are converted by now. The second one is read only after the NOT case has left,
      // since a NOT has a single child.
      const Aig a0 = to_aig[u->get_child(0)];
      if (tag == SymbolTag::BV_NOT) {
        to_aig[u] = AigManager::aig_not(a0);
        continue;
      }
      const Aig a1 = to_aig[u->get_child(1)];
      if (tag == SymbolTag::BV_AND) {
        to_aig[u] = aig.aig_and(a0, a1);
      } else if (tag == SymbolTag::BV_OR) {
        to_aig[u] = AigManager::aig_not(aig.aig_and(AigManager::aig_not(a0), AigManager::aig_not(a1)));
      } else {
        // Equality as the complement of exclusive or, which is "either and not both". For 1 and 1
        // both are set, the inner AND is 0 and the result 1; for 1 and 0 the inner AND is 1 and
        // the result 0.
        const Aig either = AigManager::aig_not(aig.aig_and(AigManager::aig_not(a0), AigManager::aig_not(a1)));
        const Aig both = aig.aig_and(a0, a1);
        to_aig[u] = AigManager::aig_not(aig.aig_and(either, AigManager::aig_not(both)));
      }
    }
    // Back to one-bit terms, a complemented AND of two complements an OR
    // again.
    out[k] = simplifier.aig2term(to_aig[out[k]], bits);
  }
}

// ---- Dumps ----

bool Interpolator::dump_interpolation_problem(itp::TheoryAtomClassifier* classifier, BvProof* proof,
                                              const std::string& dir) {
  std::vector<TheoryLit> a;
  std::vector<TheoryLit> b;
  partition_conflict(classifier, proof->lits, a, b, nullptr);
  // The whole conflict is printed once just to obtain the declarations of its symbols: the lines
  // ahead of the first one that starts with "(assert" are kept. The literals are then printed one
  // by one, so that each can carry its group.
  const Term_* all = conjunction(tm_, proof->lits);
  const int n = ++problem_dumps;
  std::ostringstream decls;
  {
    SmtLib2TermPrinter printer(tm_, nullptr);
    printer.print_formula(decls, all);
  }
  std::string text;
  std::istringstream lines(decls.str());
  for (std::string line; std::getline(lines, line) && line.compare(0, 7, "(assert") != 0;) {
    text.append(line).append("\n");
  }
  std::ostringstream body;
  SmtLib2TermPrinter printer(tm_, nullptr);
  for (const auto& [group, lits] : {std::make_pair("A", &a), std::make_pair("B", &b)}) {
    body << "; " << group << "\n";
    for (TheoryLit l : *lits) {
      body << "(assert (! ";
      printer.print_atom(body, formula(tm_, l), true);
      body << " :interpolation-group .g" << group << "))\n";
    }
  }
  body << "\n(check-sat)\n(get-interpolant (gA))\n";
  // An empty answer from the writer counts as success.
  return itp::write_new_file(in_dir(dir, "itp_query." + std::to_string(n) + ".smt"), text + body.str()).empty();
}

// Writes two queries that are both unsatisfiable when the interpolant is right: A with its
// negation, since A must imply it, and B with the interpolant itself, since the two must
// contradict each other. That it uses shared symbols only is not covered by these files.
bool Interpolator::dump_interpolation_check(itp::TheoryAtomClassifier* classifier, BvProof* proof, const Term_* itp,
                                            const std::string& dir) {
  std::vector<TheoryLit> a;
  std::vector<TheoryLit> b;
  partition_conflict(classifier, proof->lits, a, b, nullptr);
  const int n = ++check_dumps;
  bool ok = true;
  const std::pair<const char*, std::pair<const Term_*, const Term_*>> files[] = {
      {"a_implies_itp.", {conjunction(tm_, a), tm_->make_not(itp)}},
      {"b_and_itp.", {conjunction(tm_, b), itp}},
  };
  for (const auto& f : files) {
    std::ostringstream text;
    SmtLib2TermPrinter printer(tm_, nullptr);
    printer.print_formula(text, f.second.first);
    text << (f.second.second == itp ? "; interpolant\n" : "; negated interpolant\n") << "(assert\n";
    printer.print_atom(text, f.second.second, true);
    text << ")\n(check-sat)\n";
    // The write stands before "&& ok", so the second file is still written when the first one
    // failed.
    ok = itp::write_new_file(in_dir(dir, f.first + std::to_string(n) + ".smt"), text.str()).empty() && ok;
  }
  return ok;
}

// ---- The front ----

Interpolator::Mode Interpolator::mode_of_key(int key) {
  // By key from 0; any other key is the first mode.
  const Mode modes[] = {MODE_E_L_B, MODE_L_B, MODE_B, MODE_L_E_B, MODE_E_B};
  return key >= 0 && key < 5 ? modes[key] : MODE_E_L_B;
}

Interpolator::Interpolator(TermManager* tm, Mode mode, bool proof_simplification, Configuration::Theory::Bv* bv_config)
    : tm_(tm),
      bit_(std::make_unique<BitInterpolator>(tm, proof_simplification, bv_config)),
      eq_subst_(mode == MODE_E_L_B || mode == MODE_L_E_B || mode == MODE_E_B),
      logger_(&own_logger_),
      mode_(mode) {
  // These are exactly the modes in which get_interpolant calls laz, which uses lia_ without a
  // test; a new mode that calls it has to be added here too.
  if (mode == MODE_E_L_B || mode == MODE_L_E_B || mode == MODE_L_B) {
    // Climbs from the bit-vector options to the whole configuration; either link may be null, and
    // then no sub-solvers are passed on.
    const Configuration* owner = bv_config && bv_config->owner ? bv_config->owner->owner : nullptr;
    lia_ = std::make_unique<LiaInterpolator>(tm, owner ? owner->sub_solvers : nullptr);
  }
  set_logger(&own_logger_);
}

void Interpolator::set_logger(Logger* l) {
  logger_ = l;
  bit_->set_logger(l);
  if (lia_) {
    lia_->set_logger(l);
  }
}

// Tries the cheaper techniques in the order of the mode and falls back on the bit-level one, which
// returns an interpolant or raises. tried_ lists the techniques of this call in order; each is
// entered before it runs, so one that raises is listed as well.
const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* classifier, BvProof* proof) {
  tried_.clear();
  // Equality substitution answers null when it gives no interpolant.
  auto eq_subst = [&]() -> const Term_* {
    tried_.push_back("eq-subst");
    std::vector<TheoryLit> a;
    std::vector<TheoryLit> b;
    partition_conflict(classifier, proof->lits, a, b, logger_);
    return itp::EqSubstInterpolator(tm_, classifier).get_interpolant(a, b);
  };
  // The LA(Z) technique answers null when it has no confirmed interpolant.
  auto laz = [&]() -> const Term_* {
    tried_.push_back("laz");
    lia_->init(classifier, proof);
    return lia_->get_interpolant();
  };
  const Term_* t = nullptr;
  switch (mode_) {
    case MODE_E_L_B:
      (t = eq_subst()) || (t = laz());
      break;
    case MODE_L_E_B:
      (t = laz()) || (t = eq_subst());
      break;
    case MODE_E_B:
      t = eq_subst();
      break;
    case MODE_L_B:
      t = laz();
      break;
    case MODE_B:
      break;
  }
  if (t) {
    return t;
  }
  tried_.push_back("bit-level");
  return bit_->get_interpolant(classifier, proof);
}

// Replaces each mixed equality by two that each belong to one side: x = y with the shared term s
// becomes x = s and y = s. Together they imply x = y, so the literals stay contradictory. The
// result is a newly allocated proof, and the given one is not changed.
BvProof* Interpolator::split_mixed_proof(itp::TheoryAtomClassifier* classifier, BvProof* proof, itp::EqItpMap& eqs) {
  std::vector<TheoryLit> lits;
  for (TheoryLit l : proof->lits) {
    const Term_* t = tlit_atom(l);
    if (const itp::EqItpInfo* info = eqs.find(t)) {
      // The negation of x = y would become "x differs from s or y differs from s", a disjunction,
      // which a list of literals cannot hold.
      if (tlit_negated(l)) {
        throw error("can't handle negated AB-mixed equality");
      }
      lits.push_back(mk_tlit(make_interface_equality(tm_, info->A_term, info->C_term)));
      lits.push_back(mk_tlit(make_interface_equality(tm_, info->B_term, info->C_term)));
      continue;
    }
    const int s = classifier->classify(t, false);
    if (!classifier->is_A_colorable(s) && !classifier->is_B_colorable(s)) {
      throw error("splitting of AB-mixed terms not supported");
    }
    lits.push_back(l);
  }
  return new BvProof(std::move(lits));
}

}  // namespace zolt::bv::lazy
