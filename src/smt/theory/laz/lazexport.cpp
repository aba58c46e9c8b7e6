// Export of arithmetic proofs as rule-named nodes of the proof manager, the
// printing of a proof tree and the interpolation check files.

#include "smt/itp/proofmanager.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termstream.h"
#include "smt/theory/laz/lainterpolator.h"
#include "smt/theory/laz/lazsolver.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace zolt::la {

namespace {

// Expects a defined literal: the callers compare it with tlit_Undef first, because the atom is
// taken out of it without a check here.
const Term_* lazexp_lit_term(TermManager* m, TheoryLit l) {
  return tlit_negated(l) ? m->make_not(tlit_atom(l)) : tlit_atom(l);
}

// Writes text into a file that must not exist yet; a link in its place is
// refused, not followed.
bool lazexp_write_new_file(const std::string& path, const std::string& text) {
  // O_EXCL makes the call fail when the name is already taken, so an earlier dump is never
  // overwritten, and O_CLOEXEC keeps the descriptor out of programs started by exec. An empty text
  // still creates an empty file and counts as success.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    // One write may take only part of the text: if 4096 of 10000 bytes go out, done becomes 4096
    // and the next round offers the remaining 5904.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A return of zero counts as failure too; otherwise the loop could repeat forever without
    // moving done.
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a delayed write error only on close, so its result decides success as
  // well.
  return ::close(fd) == 0;
}

const char* lazexp_status_name(int s) {
  switch (s) {
    case itp::A_LOCAL:
      return "A_LOCAL";
    case itp::B_LOCAL:
      return "B_LOCAL";
    case itp::AB_COMMON:
      return "AB_COMMON";
    case itp::AB_MIXED:
      return "AB_MIXED";
    default:
      return "UNKNOWN";
  }
}

}  // namespace

// Converts the proof bottom-up with an explicit stack instead of recursion, so a deep proof does
// not use up the call stack. The proof manager's cache doubles as the visited mark: a node is
// built once its children are in it, and a shared subproof is converted once. A null node, an
// unknown node type or a constraint without a literal ends the whole export with null; nodes
// converted up to then stay in the cache.
ExternalProof* Interpolator::get_external_proof(ProofManager* pm, proof::Proof* root) {
  in_laz_bb = dynamic_cast<laz::LaZInternalBBProof*>(root) != nullptr;
  std::vector<proof::Proof*> stack{root};
  std::vector<ExternalProof*> kids;
  auto num = [&](const QNumber& q) { return pm->get_term_proof(mgr->make_number(q)); };
  // A null coefficient pointer stands for one.
  auto coeff = [&](const QNumber* q) { return num(q ? *q : QNumber(1L)); };
  // Takes whatever kids holds at the moment of the call, so each rule fills kids completely, in
  // the rule's argument order, before calling this.
  auto make = [&](const char* rule) { return pm->new_ExternalProof(rule, kids.size(), kids.data()); };
  // The children a node still waits for; true when all are converted.
  auto ready = [&](std::initializer_list<proof::Proof*> subs) {
    bool ok = true;
    for (proof::Proof* s : subs) {
      if (!s || !pm->find_in_cache(s)) {
        ok = false;
      }
    }
    if (!ok) {
      // The node itself stays below its children on the stack and is looked at again once they are
      // done. A null child is pushed as well; when it reaches the top, the main loop gives up with
      // null.
      for (proof::Proof* s : subs) {
        if (!s || !pm->find_in_cache(s)) {
          stack.push_back(s);
        }
      }
    }
    return ok;
  };
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    // A node shared by several parents can be on the stack more than once; the later copies are
    // dropped here.
    if (n && pm->find_in_cache(n)) {
      stack.pop_back();
      continue;
    }
    if (!n) {
      return nullptr;
    }
    // The vector is shared by all rules, so arguments left from the previous node must go before
    // the branches that append to it.
    kids.clear();
    ExternalProof* x = nullptr;
    if (auto* h = dynamic_cast<LaHyp*>(n)) {
      const TheoryLit l = to_lit(h->constraint);
      if (l == tlit_Undef) {
        return nullptr;
      }
      // Zero marks a plain hypothesis. A nonzero value tells which side of an equality is used,
      // and is written as a number in front of the literal.
      if (h->eq_side == 0) {
        kids.push_back(pm->get_term_proof(lazexp_lit_term(mgr, l)));
        x = make("la-hyp");
      } else {
        kids.push_back(num(QNumber(static_cast<long>(h->eq_side))));
        kids.push_back(pm->get_term_proof(lazexp_lit_term(mgr, l)));
        x = make("la-hyp-eq");
      }
    } else if (auto* c = dynamic_cast<LaComb*>(n)) {
      if (!ready({c->premise1, c->premise2})) {
        continue;
      }
      kids = {coeff(c->coeff1), pm->find_in_cache(c->premise1), coeff(c->coeff2), pm->find_in_cache(c->premise2)};
      x = make("la-comb");
    } else if (auto* ci = dynamic_cast<LaCombImp*>(n)) {
      if (!ready({ci->premise})) {
        continue;
      }
      const TheoryLit l = to_lit(ci->constraint);
      if (l == tlit_Undef) {
        return nullptr;
      }
      // The node combines its premise with the negation of the constraint, which has no proof node
      // of its own. That hypothesis is made here on the fly and joined to the premise by an
      // ordinary combination with both coefficients one.
      const Term_* neg = lazexp_lit_term(mgr, tlit_neg(l));
      if (ci->eq_side == 0) {
        kids = {pm->get_term_proof(neg)};
        ExternalProof* hyp = make("la-hyp");
        // The hypothesis must exist before kids is refilled, since both nodes take their arguments
        // from the same vector.
        kids = {num(QNumber(1L)), hyp, num(QNumber(1L)), pm->find_in_cache(ci->premise)};
      } else {
        // Negating the literal also flips the side: eq_side 1 gives a hypothesis with -1 over the
        // negated literal.
        kids = {num(QNumber(static_cast<long>(-ci->eq_side))), pm->get_term_proof(neg)};
        ExternalProof* hyp = make("la-hyp-eq");
        kids = {num(QNumber(1L)), hyp, num(QNumber(1L)), pm->find_in_cache(ci->premise)};
      }
      x = make("la-comb");
    } else if (auto* q = dynamic_cast<LaNeq*>(n)) {
      if (!ready({q->upper_conflict, q->lower_conflict})) {
        continue;
      }
      const TheoryLit l = to_lit(q->constraint);
      if (l == tlit_Undef) {
        return nullptr;
      }
      kids = {pm->get_term_proof(lazexp_lit_term(mgr, l)), pm->find_in_cache(q->upper_conflict),
              pm->find_in_cache(q->lower_conflict)};
      x = make("la-neq");
    } else if (auto* sl = dynamic_cast<LaEqSplitLemma*>(n)) {
      kids = {pm->get_term_proof(sl->eq), pm->get_term_proof(sl->leq1), pm->get_term_proof(sl->leq2)};
      x = make("la-spliteq");
    } else if (auto* ul = dynamic_cast<LaUnitLemma*>(n)) {
      if (static_cast<TheoryLit>(ul->lit) == tlit_Undef) {
        return nullptr;
      }
      kids = {pm->get_term_proof(lazexp_lit_term(mgr, static_cast<TheoryLit>(ul->lit)))};
      x = make("la-unit");
    } else if (auto* bb = dynamic_cast<laz::LaZInternalBBProof*>(n)) {
      if (!ready({bb->branch1_proof, bb->branch2_proof})) {
        // The branch constraints are tied to their terms before the children are visited, because
        // hypotheses inside the two subproofs can name them and are resolved through to_lit.
        map_laz_bb_tlit(bb->branch1_constraint, bb->branch1_term);
        map_laz_bb_tlit(bb->branch2_constraint, bb->branch2_term);
        continue;
      }
      const TheoryLit l1 = to_lit(bb->branch1_constraint);
      const TheoryLit l2 = to_lit(bb->branch2_constraint);
      if (l1 == tlit_Undef || l2 == tlit_Undef) {
        return nullptr;
      }
      kids = {pm->get_term_proof(lazexp_lit_term(mgr, l1)), pm->find_in_cache(bb->branch1_proof),
              pm->get_term_proof(lazexp_lit_term(mgr, l2)), pm->find_in_cache(bb->branch2_proof)};
      x = make("la-branch-and-bound");
    } else if (auto* bl = dynamic_cast<laz::LaZBBLemma*>(n)) {
      if (bl->lit1 == tlit_Undef || bl->lit2 == tlit_Undef) {
        return nullptr;
      }
      kids = {pm->get_term_proof(lazexp_lit_term(mgr, bl->lit1)), pm->get_term_proof(lazexp_lit_term(mgr, bl->lit2))};
      // The third literal is optional, so the rule has two or three arguments.
      if (bl->lit3 != tlit_Undef) {
        kids.push_back(pm->get_term_proof(lazexp_lit_term(mgr, bl->lit3)));
      }
      x = make("la-branch-and-bound-lemma");
    } else if (auto* es = dynamic_cast<laz::LaZEqSubProof*>(n)) {
      for (std::size_t i = 0; i < es->ids.size(); ++i) {
        const TheoryLit l = to_lit(es->ids[i]);
        // Each id needs its own coefficient: three ids with two coefficients fail at the third.
        if (l == tlit_Undef || i >= es->coeffs.size()) {
          return nullptr;
        }
        kids.push_back(num(es->coeffs[i]));
        kids.push_back(pm->get_term_proof(lazexp_lit_term(mgr, l)));
      }
      x = make("la-dioph");
    } else if (auto* tp = dynamic_cast<laz::LaZTighteningProof*>(n)) {
      if (tp->sources.empty()) {
        return nullptr;
      }
      // Argument order is the divisor, then a coefficient and literal for each substituted
      // equality, then the literal of the tightened constraint, which is the last source and has
      // no coefficient. Sources 4, 7, 9 with coefficients 2, 3 give: divisor, 2, literal of 4, 3,
      // literal of 7, literal of 9.
      kids.push_back(num(tp->divisor));
      for (std::size_t i = 0; i < tp->source_coeffs.size() && i + 1 < tp->sources.size(); ++i) {
        const TheoryLit l = to_lit(tp->sources[i]);
        if (l == tlit_Undef) {
          return nullptr;
        }
        kids.push_back(num(tp->source_coeffs[i]));
        kids.push_back(pm->get_term_proof(lazexp_lit_term(mgr, l)));
      }
      const TheoryLit l = to_lit(tp->sources.back());
      if (l == tlit_Undef) {
        return nullptr;
      }
      kids.push_back(pm->get_term_proof(lazexp_lit_term(mgr, l)));
      x = make("la-tight");
    } else {
      return nullptr;
    }
    // The top is still n here: a rule that pushed children has gone back to the loop head before
    // this point.
    stack.pop_back();
    pm->store_in_cache(n, x);
  }
  return pm->find_in_cache(root);
}

void Interpolator::debug_dump(LaProof* proof) {
  do_debug_dump(proof, 0);
  std::cout << "\n";
  std::cout.flush();
}

// Recursive, with the depth as the number of leading blanks. Nothing is remembered between nodes,
// so a shared subproof is printed again each time it is reached.
void Interpolator::do_debug_dump(proof::Proof* proof, int depth) {
  std::ostream& out = std::cout;
  out << std::string(static_cast<std::size_t>(depth), ' ');
  // The equations made for the text are dropped again at once.
  auto rhs_text = [this](int c, int side) {
    const std::size_t before = owned_equations.size();
    // The text is taken before the clean-up, since the equation it comes from may be among those
    // deleted. Only entries beyond the remembered size go; older ones keep their owner.
    std::string t = get_as_rhs(c, side)->to_str(true);
    while (owned_equations.size() > before) {
      delete owned_equations.back();
      owned_equations.pop_back();
    }
    return t;
  };
  if (auto* h = dynamic_cast<LaHyp*>(proof)) {
    out << "(LAHYP: " << h->constraint << " " << h->eq_side << " -> " << rhs_text(h->constraint, h->eq_side);
    // Without a classifier the literal is left undefined, which skips the part below that would
    // dereference it; the constraint and its equation are still printed.
    const TheoryLit l = classifier ? to_lit(h->constraint) : tlit_Undef;
    if (l != tlit_Undef) {
      out << " " << (tlit_negated(l) ? "(not " : "") << outterm(mgr, tlit_atom(l)) << (tlit_negated(l) ? ")" : "")
          << " " << lazexp_status_name(classifier->classify(tlit_atom(l), false));
    }
    out << ")";
  } else if (auto* c = dynamic_cast<LaComb*>(proof)) {
    out << "(LACOMB: " << (c->coeff1 ? *c->coeff1 : QNumber(1L)) << " " << (c->coeff2 ? *c->coeff2 : QNumber(1L))
        << "\n";
    do_debug_dump(c->premise1, depth + 1);
    out << "\n";
    do_debug_dump(c->premise2, depth + 1);
    out << ")";
  } else if (auto* tp = dynamic_cast<laz::LaZTighteningProof*>(proof)) {
    // The tightened constraint, stored last, is printed first: sources 4, 7, 9 with coefficients
    // 2, 3 read 9 2*4 3*7.
    out << "(LATIGHTHYP: " << (tp->sources.empty() ? 0 : tp->sources.back()) << " ";
    for (std::size_t i = 0; i < tp->source_coeffs.size() && i < tp->sources.size(); ++i) {
      out << tp->source_coeffs[i] << "*" << tp->sources[i] << " ";
    }
    out << ")";
  } else if (auto* ci = dynamic_cast<LaCombImp*>(proof)) {
    out << "(LACOMBIMP: " << ci->constraint << " " << ci->eq_side << " -> " << rhs_text(ci->constraint, ci->eq_side)
        << "\n";
    do_debug_dump(ci->premise, depth + 1);
    out << ")";
  } else if (auto* q = dynamic_cast<LaNeq*>(proof)) {
    out << "(LANEQ: " << q->constraint << "\n";
    do_debug_dump(q->upper_conflict, depth + 1);
    out << "\n";
    do_debug_dump(q->lower_conflict, depth + 1);
    out << ")";
  } else if (auto* f = dynamic_cast<LaFakeHyp*>(proof)) {
    out << "(LAFAKEHYP: " << f->constraint << " " << f->eq_side << " "
        << (f->equation ? f->equation->to_str(true) : std::string()) << ")";
  } else {
    // A null proof also lands here, because dynamic_cast of a null pointer yields null.
    out << "(UNKNOWN: " << static_cast<const void*>(proof) << ")";
  }
  out.flush();
}

// Collects the literals used by the proof into two conjunctions, A and B, and writes them with the
// interpolant as SMT-LIB files. If a needed literal is missing or cannot be assigned to a side, it
// returns false before writing anything or advancing the dump counter.
bool Interpolator::debug_dump_interpolation_check(proof::Proof* root, const Term_* itp, const std::string& dir) {
  if (!classifier || !itp) {
    return false;
  }
  const Term_* A = mgr->get_true_term();
  const Term_* B = mgr->get_true_term();
  bool ok = true;
  auto add = [&](const Term_* t, const Term_* atom) {
    const int s = classify(atom);
    // B is tried first, so an atom that both tests accept goes to B alone. An atom that neither
    // accepts makes the dump fail.
    if (classifier->is_B_colorable(s)) {
      B = mgr->make_and(B, t);
    } else if (classifier->is_A_colorable(s)) {
      A = mgr->make_and(A, t);
    } else {
      ok = false;
    }
  };
  auto add_lit = [&](int c) {
    const TheoryLit l = to_lit(c);
    if (l == tlit_Undef) {
      ok = false;
      return;
    }
    add(lazexp_lit_term(mgr, l), tlit_atom(l));
  };
  hsh::HashSet<proof::Proof*> seen;
  std::vector<proof::Proof*> work{root};
  while (!work.empty()) {
    proof::Proof* n = work.back();
    work.pop_back();
    if (!n || !seen.insert(n).second) {
      // Reached for a null node, which clears ok, and for a node seen before, which leaves ok as
      // it was.
      ok = ok && n;
      continue;
    }
    if (auto* h = dynamic_cast<LaHyp*>(n)) {
      if (to_lit(h->constraint) != tlit_Undef) {
        add_lit(h->constraint);
      }
    } else if (auto* f = dynamic_cast<LaFakeHyp*>(n)) {
      add_lit(f->constraint);
    } else if (auto* ci = dynamic_cast<LaCombImp*>(n)) {
      const TheoryLit l = to_lit(ci->constraint);
      if (l == tlit_Undef) {
        ok = false;
      } else {
        // As in the export, the hypothesis is the negated literal, while the side is chosen by the
        // bare atom.
        add(lazexp_lit_term(mgr, tlit_neg(l)), tlit_atom(l));
      }
      work.push_back(ci->premise);
    } else if (auto* tp = dynamic_cast<laz::LaZTighteningProof*>(n)) {
      // All sources count, the last included, since the tightened constraint follows only from all
      // of them together.
      for (int c : tp->sources) {
        add_lit(c);
      }
    } else if (auto* q = dynamic_cast<LaNeq*>(n)) {
      const TheoryLit l = to_lit(q->constraint);
      if (l == tlit_Undef) {
        ok = false;
      } else {
        add(mgr->make_not(tlit_atom(l)), tlit_atom(l));
      }
      // The work list is last in, first out: the upper conflict is visited before the lower one.
      work.push_back(q->lower_conflict);
      work.push_back(q->upper_conflict);
    } else if (auto* c = dynamic_cast<LaComb*>(n)) {
      work.push_back(c->premise2);
      work.push_back(c->premise1);
    } else if (auto* sl = dynamic_cast<LaEqSplitLemma*>(n)) {
      const int s = classify(sl->eq);
      if (classifier->is_B_colorable(s)) {
        B = mgr->get_false_term();
      } else if (classifier->is_A_colorable(s)) {
        A = mgr->get_false_term();
      } else {
        ok = false;
      }
    }
  }
  if (!ok) {
    return false;
  }
  // Three digits are a minimum width: 7 gives 007 and 1234 stays 1234. Any int fits into the 16
  // bytes.
  char num[16];
  std::snprintf(num, sizeof num, "%03d", dump_count++);
  // The first two formulas carry the check: A with the negated interpolant is unsatisfiable
  // exactly when A implies the interpolant, and B with the interpolant must be unsatisfiable too.
  // The other three hold the parts for inspection.
  const struct {
    const char* name;
    const Term_* formula;
    bool check;
  } files[] = {
      {"la_a_imp_itp.", mgr->make_and(A, mgr->make_not(itp)), true},
      {"la_b_and_itp.", mgr->make_and(B, itp), true},
      {"la_a.", A, false},
      {"la_b.", B, false},
      {"la_itp.", itp, false},
  };
  for (const auto& f : files) {
    std::ostringstream text;
    SmtLib2TermPrinter printer(mgr, nullptr, "QF_LRA", "", true, nullptr);
    printer.print_formula(text, f.formula);
    if (f.check) {
      text << "(check-sat)\n";
    }
    std::string path = dir.empty() ? std::string(".") : dir;
    // With an empty directory and counter 7 the first path is ./la_a_imp_itp.007.smt2.
    path.append("/").append(f.name).append(num).append(".smt2");
    // The write stands left of the && so that the remaining files are still attempted after one
    // has failed.
    ok = lazexp_write_new_file(path, text.str()) && ok;
  }
  return ok;
}

}  // namespace zolt::la
