// The Boolean interpolator over resolution proofs with theory lemmas, and
// the interpolation of ie-local subproofs through split theory lemmas.

#include "smt/itp/interpolator.h"

#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorymanager.h"
#include "smt/itp/classifier.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/terms/termmanager.h"

#include "smt/terms/smtlibtermprinter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace zolt::itp {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

Interpolator::Interpolator(DpllSolver* solver, TheoryManager* theory_manager, AtomClassifier* classifier)
    : solver(solver), theory_manager(theory_manager), classifier(classifier) {}

Interpolator::~Interpolator() { release_split_proofs(); }

// Each entry gives up one reference, and the list ends empty, so the destructor can call this
// again after SplitGuard has already run.
void Interpolator::release_split_proofs() {
  while (!split_proofs.empty()) {
    proof::release(split_proofs.back());
    split_proofs.pop_back();
  }
}

bool Interpolator::is_btpoint(int var) const { return classifier->get_btpoint_atoms().count(var) != 0; }

// The result may be null for a variable that has no term, so callers test it before building a
// formula.
const Term_* Interpolator::atom_of(int var) const { return solver->term_of_var(var); }

// Colours that leq orders join to the larger one; two that it does not relate give COLOR_AB.
Interpolator::Color Interpolator::join(Color c1, Color c2) {
  if (leq(c1, c2)) {
    return c2;
  }
  return leq(c2, c1) ? c1 : COLOR_AB;
}

// The dual of join: the smaller of two ordered colours, or COLOR_NONE when leq does not relate
// them.
Interpolator::Color Interpolator::meet(Color c1, Color c2) {
  if (leq(c1, c2)) {
    return c1;
  }
  return leq(c2, c1) ? c2 : COLOR_NONE;
}

// An atom that both sides know counts as B here, and one that neither side knows falls to A.
Interpolator::Color Interpolator::color_mcmillan(int var) const {
  return classifier->atom_is_of_B(var) ? COLOR_B : COLOR_A;
}

// Only this colouring yields COLOR_AB, for atoms of both sides. An atom outside A is B unless it
// is a btpoint, which goes to A.
Interpolator::Color Interpolator::color_symmetric(int var) const {
  const bool a = classifier->atom_is_of_A(var);
  if (a) {
    return classifier->atom_is_of_B(var) ? COLOR_AB : COLOR_A;
  }
  return is_btpoint(var) ? COLOR_A : COLOR_B;
}

// The mirror of color_mcmillan for shared atoms: whatever A knows is A, even if B knows it too.
Interpolator::Color Interpolator::color_mcmillan_prime(int var) const {
  return classifier->atom_is_of_A(var) || is_btpoint(var) ? COLOR_A : COLOR_B;
}

// The answer depends on the algorithm member, which get_interpolant sets before it visits any
// node. An unknown algorithm gives COLOR_NONE, which chain_interpolant and the assumption case of
// hyp_interpolant reject with an error.
Interpolator::Color Interpolator::color(int var) const {
  switch (algorithm) {
    case MCMILLAN:
      return color_mcmillan(var);
    case SYMMETRIC:
      return color_symmetric(var);
    case MCMILLAN_PRIME:
      return color_mcmillan_prime(var);
    default:
      return COLOR_NONE;
  }
}

// The disjunction starts from false, so the empty clause becomes false. A variable without a term
// is an error here, because leaving its literal out would strengthen the clause.
const Term_* Interpolator::get_term(const dpll::Clause& clause) const {
  TermManager* m = solver->get_term_manager();
  const Term_* out = m->get_false_term();
  for (dpll::Lit l : clause) {
    const Term_* a = atom_of(dpll::var(l));
    if (!a) {
      throw error("Invalid proxy for global atom");
    }
    out = m->make_or(out, dpll::sign(l) ? m->make_not(a) : a);
  }
  return out;
}

// Keeps the literals whose colour is at or below c and joins them with or. With A and B unrelated
// by leq, the clause (a or s), where a is local to A and s is shared, projects on COLOR_B to s
// under McMillan, but to false under inverse McMillan, where s has colour A.
const Term_* Interpolator::get_projection(ClauseHyp* hyp, Color c) const {
  TermManager* m = solver->get_term_manager();
  const Term_* out = nullptr;
  for (dpll::Lit l : *hyp->clause()) {
    const int v = dpll::var(l);
    if (!leq(color(v), c)) {
      continue;
    }
    const Term_* a = atom_of(v);
    if (!a) {
      // A btpoint may lack a term and is then left out of the projection; for other variables a
      // missing term is an error.
      if (is_btpoint(v)) {
        continue;
      }
      throw error("Invalid proxy for global atom");
    }
    const Term_* t = dpll::sign(l) ? m->make_not(a) : a;
    out = out ? m->make_or(out, t) : t;
  }
  return out ? out : m->get_false_term();
}

// Null means that the node has not been computed yet, and the traversal in get_interpolant relies
// on this to decide what to push.
const Term_* Interpolator::find_in_cache(proof::Proof* p) const {
  if (cache.empty()) {
    return nullptr;
  }
  auto it = cache.find(p);
  return it == cache.end() ? nullptr : it->second;
}

void Interpolator::store_in_cache(proof::Proof* p, const Term_* t) { cache[p] = t; }

// An A clause yields its B projection and a B clause the negation of its A projection, so an A
// clause with nothing to project gives false and such a B clause gives true. A clause that belongs
// to both sides is handled as A, since that test comes first.
const Term_* Interpolator::hyp_interpolant(ClauseHyp* hyp) const {
  TermManager* m = solver->get_term_manager();
  const dpll::Clause* c = hyp->clause();
  if (classifier->is_of_A(c)) {
    return get_projection(hyp, COLOR_B);
  }
  if (classifier->is_of_B(c)) {
    return m->make_not(get_projection(hyp, COLOR_A));
  }
  // An assumption need not be a clause of either side, so the colour of its first literal picks
  // the side. The size test guards the access to that literal.
  if (dynamic_cast<dpll::proof::AssumptionHyp*>(hyp) && c->size() > 0) {
    const int v = dpll::var((*c)[0]);
    if (is_btpoint(v)) {
      return m->get_false_term();
    }
    switch (color(v)) {
      case COLOR_B:
        return m->make_not(get_projection(hyp, COLOR_A));
      case COLOR_AB:
        throw error("Assumption literal shared by A and B");
      case COLOR_A:
        return get_projection(hyp, COLOR_B);
      default:
        throw error("Unclassified assumption literal");
    }
  }
  throw error("Hypothesis belongs neither to A nor to B");
}

// Looks at the first pivot only: a variable that is neither a classified atom nor a btpoint marks
// the chain as a mixed subproof. This relies on the ie-local form, where mixed resolutions are
// gathered in subproofs of their own. A chain without steps has no pivot and is handled as an
// ordinary one.
bool Interpolator::is_ie_local_root(BooleanResolutionChain* chain) const {
  if (chain->steps().empty()) {
    return false;
  }
  const int v = dpll::var(chain->steps()[0].first);
  return !classifier->has_atom(v) && !is_btpoint(v);
}

// Folds the steps from left to right, starting with the interpolant of the start node. The start
// and every premise must already be in the cache. An A pivot joins the two partial interpolants
// with or, a B pivot with and.
const Term_* Interpolator::chain_interpolant(BooleanResolutionChain* chain) const {
  TermManager* m = solver->get_term_manager();
  const Term_* itp = find_in_cache(chain->start());
  for (const auto& [l, premise] : chain->steps()) {
    const int v = dpll::var(l);
    const Term_* j = find_in_cache(premise);
    // Tested before the colour, so that a btpoint pivot acts as an A pivot under every algorithm,
    // in line with the false that hyp_interpolant gives for a btpoint assumption.
    if (is_btpoint(v)) {
      itp = m->make_or(itp, j);
      continue;
    }
    switch (color(v)) {
      case COLOR_A:
        itp = m->make_or(itp, j);
        break;
      case COLOR_B:
        itp = m->make_and(itp, j);
        break;
      case COLOR_AB: {
        // p is the pivot as it occurs in the running clause.
        const Term_* a = atom_of(v);
        if (!a) {
          throw error("Invalid proxy for global atom");
        }
        // The literal l occurs in the premise and its negation in the running clause. If l is not
        // x, then p is x and the step gives (x or itp) and (not x or j): the running interpolant
        // counts where x is false, the premise's where x is true.
        const Term_* p = dpll::sign(l) ? a : m->make_not(a);
        const Term_* either_p = m->make_or(p, itp);
        itp = m->make_and(either_p, m->make_or(m->make_not(p), j));
        break;
      }
      default:
        throw error("Unclassified pivot variable");
    }
  }
  return itp;
}

const Term_* Interpolator::pin_common_literals(TheoryLemma* lemma, const Term_* j) const {
  // A theory may put a literal that both sides know on either side of its
  // interpolant J, which fits the symmetric colouring only. Inverse
  // McMillan colours such literals A: J conjoined with the negations of the
  // lemma's shared literals is implied by A's part with them and still
  // refutes B's part.
  TermManager* m = solver->get_term_manager();
  for (dpll::Lit l : *lemma->clause()) {
    const int v = dpll::var(l);
    const Term_* a = atom_of(v);
    if (a && classifier->atom_is_of_A(v) && classifier->atom_is_of_B(v)) {
      // This adds the negation of the literal: a lemma (s or not t) with s and t shared turns j
      // into j and not s and t.
      j = m->make_and(j, dpll::sign(l) ? a : m->make_not(a));
    }
  }
  return j;
}

// Walks the proof depth first with an explicit stack, so deep proofs do not exhaust the call
// stack. A node is computed once its premises are cached, and a shared node is computed once.
const Term_* Interpolator::get_interpolant(proof::Proof* root, Algorithm alg) {
  algorithm = alg;
  if (!root) {
    throw error("Unexpected proof node: null");
  }
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    if (!p) {
      throw error("Unexpected proof node: null");
    }
    // A shared node can be pushed several times before it is computed; the later copies are
    // dropped here.
    if (find_in_cache(p)) {
      stack.pop_back();
      continue;
    }
    if (auto* hyp = dynamic_cast<ClauseHyp*>(p)) {
      stack.pop_back();
      store_in_cache(p, hyp_interpolant(hyp));
    } else if (auto* chain = dynamic_cast<BooleanResolutionChain*>(p)) {
      // This must come before the premises are pushed: the lemmas below contain mixed literals and
      // have to be split by get_ie_local_interpolant. The node stays on the stack, and the cache
      // test pops it in the next round.
      if (is_ie_local_root(chain)) {
        store_in_cache(p, get_ie_local_interpolant(chain));
        continue;
      }
      const std::size_t before = stack.size();
      if (!find_in_cache(chain->start())) {
        stack.push_back(chain->start());
      }
      for (const auto& step : chain->steps()) {
        if (!find_in_cache(step.second)) {
          stack.push_back(step.second);
        }
      }
      // Nothing was pushed, so all premises are cached and the chain can be computed. Otherwise it
      // stays below them and is visited again.
      if (stack.size() == before) {
        stack.pop_back();
        store_in_cache(p, chain_interpolant(chain));
      }
    } else if (auto* lemma = dynamic_cast<TheoryLemma*>(p)) {
      stack.pop_back();
      TheoryAtomClassifier tc(classifier);
      tc.add_clause(*lemma->clause(), false);
      const Term_* j = theory_manager->get_theory_interpolant(&tc, lemma->theory_proof());
      if (algorithm == MCMILLAN_PRIME) {
        j = pin_common_literals(lemma, j);
      }
      store_in_cache(p, j);
    } else {
      throw error("Unexpected proof node: not a clause, a resolution chain or a theory lemma");
    }
  }
  const Term_* out = find_in_cache(root);
  cache.clear();
  return out;
}

// Uses the same postorder walk as get_interpolant, but with a local table, since a split lemma has
// two interpolants. Leaves must be theory lemmas; a hypothesis in the subproof is an error.
const Term_* Interpolator::get_ie_local_interpolant(BooleanResolutionChain* root) {
  TermManager* m = solver->get_term_manager();
  // Per node: its partial interpolant and, for a lemma split in two, the
  // interpolant of its second part.
  hsh::HashMap<proof::Proof*, std::pair<const Term_*, const Term_*>> pairs;
  EqItpMap eqs(m);
  struct SplitGuard {
    Interpolator* self;
    // Runs on every exit, including the throws below, so the proofs made by splitting live exactly
    // as long as this call.
    ~SplitGuard() { self->release_split_proofs(); }
  } guard{this};
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    if (pairs.find(p) != pairs.end()) {
      stack.pop_back();
      continue;
    }
    if (auto* chain = dynamic_cast<BooleanResolutionChain*>(p)) {
      const std::size_t before = stack.size();
      if (pairs.find(chain->start()) == pairs.end()) {
        stack.push_back(chain->start());
      }
      for (const auto& [l, premise] : chain->steps()) {
        const Term_* a = atom_of(dpll::var(l));
        // Each pivot has to be a positive mixed atom: the premise derives the equality and the
        // running clause contains its negation.
        if (!a || dpll::sign(l) || !classifier->term_is_mixed(a)) {
          throw error("can't build ie-local interpolant");
        }
        if (pairs.find(premise) == pairs.end()) {
          stack.push_back(premise);
        }
      }
      if (stack.size() != before) {
        continue;
      }
      stack.pop_back();
      const Term_* acc = pairs[chain->start()].first;
      for (const auto& [l, premise] : chain->steps()) {
        auto [t1, t2] = pairs[premise];
        const Term_* a = atom_of(dpll::var(l));
        // The lemmas among the premises were split before this point, so an equality recorded
        // during their splitting can be found here.
        if (const EqItpInfo* info = eqs.find(a)) {
          // The split equality: its two halves' interpolants stand for it,
          // and its B half decides the side.
          if (!t2) {
            throw error("can't build ie-local interpolant");
          }
          t1 = m->make_or(t1, t2);
          a = make_interface_equality(m, info->B_term, info->C_term);
        }
        // The B test comes first, so an equality that passes both purity tests is joined with and.
        if (classifier->term_is_B_pure(a)) {
          acc = m->make_and(acc, t1);
        } else if (classifier->term_is_A_pure(a)) {
          acc = m->make_or(acc, t1);
        } else {
          throw error("cur_eq unknown to the classifier");
        }
      }
      pairs[p] = {acc, nullptr};
    } else if (auto* lemma = dynamic_cast<TheoryLemma*>(p)) {
      stack.pop_back();
      TheoryAtomClassifier tc(classifier);
      tc.add_clause(*lemma->clause(), true);
      eqs.set_classifier(&tc);
      struct Detach {
        EqItpMap& eqs;
        // The map outlives tc, which is local to this branch. Being declared after tc, detach is
        // destroyed first and clears the pointer while tc still exists, also when an exception
        // leaves the branch.
        ~Detach() { eqs.set_classifier(nullptr); }
      } detach{eqs};
      auto [p1, p2] = theory_manager->split_mixed_proof(&tc, lemma->theory_proof(), eqs);
      // Both parts are recorded before the null test below, so that a second part without a first
      // one is still released when the error is thrown.
      if (p1) {
        split_proofs.push_back(p1);
      }
      if (p2) {
        split_proofs.push_back(p2);
      }
      if (!p1) {
        throw error("can't build ie-local interpolant");
      }
      const Term_* i1 = theory_manager->get_theory_interpolant(&tc, p1);
      const Term_* i2 = p2 ? theory_manager->get_theory_interpolant(&tc, p2) : nullptr;
      pairs[p] = {i1, i2};
    } else {
      throw error("Unexpected proof node in a ie-local subproof");
    }
  }
  return pairs[root].first;
}

Interpolator::LitSet Interpolator::get_lit_set(const dpll::Clause& clause) const {
  LitSet out;
  for (dpll::Lit l : clause) {
    out.insert(l);
  }
  return out;
}

// Replays the chain on literal sets; the start and all premises need their entries in sets
// beforehand. With start {x, y}, l = not x and premise {not x, z}, the set goes from {y} to {y,
// not x, z} and ends as {y, z}.
Interpolator::LitSet Interpolator::get_resolution(BooleanResolutionChain* chain, LitSets& sets) const {
  LitSet out = sets[chain->start()];
  for (const auto& [l, premise] : chain->steps()) {
    // The running clause loses its pivot literal before the premise is merged, so a copy of that
    // literal brought in by the premise would survive.
    out.erase(dpll::neg(l));
    for (dpll::Lit q : sets[premise]) {
      out.insert(q);
    }
    out.erase(l);
  }
  return out;
}

// Collects the hypotheses below the chain into one conjunction per side, visiting shared nodes
// once. A side without hypotheses stays true, a clause of both sides goes to A, and clauses of
// neither side and theory lemmas are left out.
std::pair<const Term_*, const Term_*> Interpolator::get_AB(BooleanResolutionChain* chain) const {
  TermManager* m = solver->get_term_manager();
  const Term_* a = m->get_true_term();
  const Term_* b = m->get_true_term();
  hsh::HashSet<proof::Proof*> seen;
  std::vector<proof::Proof*> stack{chain};
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    stack.pop_back();
    if (!p || !seen.insert(p).second) {
      continue;
    }
    if (auto* c = dynamic_cast<BooleanResolutionChain*>(p)) {
      stack.push_back(c->start());
      for (const auto& step : c->steps()) {
        stack.push_back(step.second);
      }
    } else if (auto* hyp = dynamic_cast<ClauseHyp*>(p)) {
      if (classifier->is_of_A(hyp->clause())) {
        a = m->make_and(a, get_term(*hyp->clause()));
      } else if (classifier->is_of_B(hyp->clause())) {
        b = m->make_and(b, get_term(*hyp->clause()));
      }
    }
  }
  return {a, b};
}

// Returns an empty string on success and a message otherwise. O_EXCL makes the call fail if the
// path already exists, so no file is overwritten.
std::string write_new_file(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    return "cannot create " + path + ": " + std::strerror(errno);
  }
  std::size_t done = 0;
  // A write may accept only part of the text: after 4096 of 10000 bytes the next round continues
  // at offset 4096. An interrupted call is repeated without progress being lost.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // Saved first, because close may change errno.
      const int err = errno;
      ::close(fd);
      return "cannot write " + path + ": " + std::strerror(err);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on close, so its result counts as well.
  if (::close(fd) != 0) {
    return "cannot write " + path + ": " + std::strerror(errno);
  }
  return std::string();
}

// Writes two formulas that should both be unsatisfiable if itp fits the clause of the chain: A
// with the negation of (itp or a_lits), and B with itp and the negation of b_lits. The entry of
// the chain in sets supplies the clause.
void Interpolator::debug_dump_res_check(const std::string& dir, const Term_* a, const Term_* b,
                                        BooleanResolutionChain* chain, LitSets& sets, const Term_* itp) const {
  TermManager* m = solver->get_term_manager();
  const Term_* b_lits = m->get_false_term();
  const Term_* a_lits = m->get_false_term();
  for (dpll::Lit l : sets[chain]) {
    const int v = dpll::var(l);
    const Term_* atom = atom_of(v);
    if (!atom) {
      continue;
    }
    const Term_* t = dpll::sign(l) ? m->make_not(atom) : atom;
    // Shared literals land on the B side, as in color_mcmillan, because this test comes first. The
    // purity tests serve atoms that the classifier assigns to neither side.
    if (classifier->atom_is_of_B(v)) {
      b_lits = m->make_or(b_lits, t);
    } else if (classifier->atom_is_of_A(v)) {
      a_lits = m->make_or(a_lits, t);
    } else if (classifier->term_is_A_pure(t)) {
      a_lits = m->make_or(a_lits, t);
    } else if (classifier->term_is_B_pure(t)) {
      b_lits = m->make_or(b_lits, t);
    }
  }
  // Numbers the dumps of the whole run, so that files of different checks
  // never share a name.
  static int counter = 1;
  // Both files of one check carry the same number, such as res_a.0007.smt and res_b.0007.smt.
  // Counting restarts at 1 with each process, so a directory that still holds dumps of an earlier
  // run makes write_new_file fail and this method throw.
  const int n = counter++;
  char num[16];
  std::snprintf(num, sizeof num, "%04d", n);
  const Term_* fa = m->make_and(a, m->make_not(m->make_or(itp, a_lits)));
  const Term_* both_b = m->make_and(b, itp);
  const Term_* fb = m->make_and(both_b, m->make_not(b_lits));
  for (const auto& [name, f] : {std::make_pair("res_a.", fa), std::make_pair("res_b.", fb)}) {
    SmtLib1TermPrinter printer(m, nullptr);
    std::ostringstream text;
    printer.print_formula(text, f);
    if (const std::string failure = write_new_file(dir + "/" + name + num + ".smt", text.str()); !failure.empty()) {
      throw Interpolator::error(failure);
    }
  }
}

void Interpolator::dump_lit_set(const LitSet& set) const { dump_lit_set(set, std::cout); }

void Interpolator::dump_lit_set(const LitSet& set, std::ostream& out) const {
  // The set has no useful order of its own; sorting a copy makes equal sets print alike, which
  // lets dumps be compared. An empty set prints as a bare newline.
  std::vector<dpll::Lit> lits(set.begin(), set.end());
  std::sort(lits.begin(), lits.end());
  for (dpll::Lit l : lits) {
    out << (dpll::sign(l) ? "~" : "") << dpll::var(l) << " ";
  }
  out << "\n";
  out.flush();
}

}  // namespace zolt::itp
