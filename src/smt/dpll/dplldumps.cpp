// Dumps of the CDCL engine's state for debugging: the trail by level, the
// per-variable record, the Boolean model on the log and the trail as an
// SMT-LIB 2 script.
#include "smt/dpll/dpllsolver.h"

#include "smt/dpll/ghostfilter.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace zolt {

using namespace dpll;

namespace {

const char* lbool_name(lbool b) { return b == l_True ? "l_True" : (b == l_False ? "l_False" : "l_Undef"); }

}  // namespace

void DpllSolver::dump_trail(std::ostream& out, bool terms_only) {
  const std::size_t levels = decision_level();
  for (std::size_t d = 0; d <= levels; ++d) {
    out << "----- " << d << " -----" << '\n';
    const std::size_t from = d == 0 ? 0 : static_cast<std::size_t>(level_start[d - 1]);
    const std::size_t to = d < levels ? static_cast<std::size_t>(level_start[d]) : trail.size();
    for (std::size_t i = from; i < to; ++i) {
      const Lit l = trail[i];
      const int v = var(l);
      const Term_* t = term_of_var(v);
      if (terms_only && !t) {
        continue;
      }
      out << (sign(l) ? "~" : " ") << v << ": ";
      if (t) {
        out << t->to_shallow_str();
      } else {
        out << "<NULL>";
      }
      if (reason[v]) {
        out << " <- " << *reason[v];
      }
      out << '\n';
    }
  }
  out << '\n';
  out.flush();
}

void DpllSolver::dump_trail(bool terms_only) { dump_trail(std::cout, terms_only); }

void DpllSolver::debug_dump(std::ostream& out) {
  out << "BEGIN DPLL DUMP" << '\n' << "  BEGIN VARS" << '\n';
  for (int v = 0; v < next_var(); ++v) {
    const Term_* t = term_of_var(v);
    out << "  --- " << v << " ---" << '\n';
    out << "  reason: " << (reason[v] ? reason[v]->id() : 0) << '\n';
    out << "  assigns: " << lbool_name(assignment[v]) << '\n';
    out << "  level: " << level[v] << '\n';
    out << "  term: " << (t ? t->get_id() : 0) << '\n';
    out << "  activity: " << activity[v] << '\n';
    out << "  trail_pos: " << trail_pos[v] << '\n';
    out << "  polarity: " << lbool_name(saved_phase[v]) << '\n';
  }
  out << "  END VARS" << '\n' << "END DPLL DUMP" << '\n';
  out.flush();
}

void DpllSolver::debug_dump() { debug_dump(std::cout); }

void DpllSolver::debug_dump(const char* filename) {
  if (!filename) {
    return;
  }
  // A new file only, never reached through a link, readable by its owner
  // only: the dump must not overwrite or disclose another file.
  const int fd = ::open(filename, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return;
  }
  std::ostringstream buf;
  debug_dump(buf);
  const std::string text = buf.str();
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void DpllSolver::dump_bool_model() {
  if (logger->get_verbosity() < 4 || !logger->section_enabled("DPLL")) {
    return;
  }
  log(4) << "BOOLEAN MODEL:" << endlog;
  for (int v = 0; v < next_var(); ++v) {
    if (!decision[v] || is_undef(assignment[v])) {
      continue;
    }
    const bool tv = assignment[v] == l_True;
    Logger& l = log(4) << (tv ? "  " : " ~") << v << " : ";
    if (const Term_* t = term_of_var(v)) {
      if (tv) {
        l << t->to_shallow_str();
      } else {
        l << "(not " << t->to_shallow_str() << ")";
      }
    }
    l << endlog;
  }
}

void DpllSolver::dump_trail_smtlib(std::ostream& out, bool atoms_only, bool mark_ghosts) {
  if (!term_manager) {
    out << "(check-sat)" << '\n';
    return;
  }
  TermManager* mgr = term_manager;
  auto is_atom = [mgr](const Term_* t) {
    const Symbol* s = t->get_symbol();
    return s->get_output_type() == mgr->get_bool_type() && s != mgr->get_true_symbol() &&
           s != mgr->get_false_symbol() && s != mgr->get_and_symbol() && s != mgr->get_or_symbol() &&
           s != mgr->get_not_symbol() && s != mgr->get_iff_symbol();
  };
  hsh::HashMap<const Term_*, const Term_*> replaced;
  // The formula of an eligible literal, null for one left out.
  auto formula_of = [&](Lit l) -> const Term_* {
    const Term_* t = term_of_var(var(l));
    if (!t) {
      return nullptr;
    }
    const Term_* f = t;
    if (is_atom(t)) {
      if (atoms_only && t->get_arity() == 0) {
        return nullptr;
      }
    } else {
      if (atoms_only) {
        return nullptr;
      }
      auto it = replaced.find(t);
      if (it == replaced.end()) {
        f = mgr->make_constant(mgr->make_unique_symbol("_v_", mgr->get_bool_type()));
        replaced.insert(std::make_pair(t, f));
      } else {
        f = it->second;
      }
    }
    return sign(l) ? mgr->make_not(f) : f;
  };

  // The dump must not depend on the term manager's ite settings.
  ConstraintEncoder::config enc_config;
  enc_config.ite_simplification = false;
  ConstraintEncoder encoder(mgr, enc_config, nullptr);
  std::vector<const Term_*> encoded(trail.size(), nullptr);
  const Term_* all = mgr->get_true_term();
  for (std::size_t i = 0; i < trail.size(); ++i) {
    if (const Term_* f = formula_of(trail[i])) {
      encoded[i] = encoder(f);
      all = mgr->make_and(all, encoded[i]);
    }
  }
  SmtLib2TermPrinter printer(mgr, nullptr, std::string(), std::string(), true, nullptr);
  {
    std::ostringstream script;
    printer.print_formula(script, all);
    std::istringstream lines(script.str());
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("(declare-fun ", 0) == 0 || line.rfind("(declare-sort ", 0) == 0) {
        out << line << '\n';
      }
    }
  }
  for (std::size_t i = 0; i < trail.size(); ++i) {
    if (!encoded[i]) {
      continue;
    }
    const Lit l = trail[i];
    const int v = var(l);
    const Clause* r = reason[v];
    const bool ghost = mark_ghosts && config->ghost_filtering && ghost_filter && r && r != theory_reason_placeholder &&
                       r->learnt() && ghost_filter->is_ghost(l, true);
    out << ";; " << (ghost ? "GHOST" : "") << " id: " << term_of_var(v)->get_id() << ", lit: " << (sign(l) ? "~" : "")
        << v << '\n';
    if (ghost) {
      out << ";; ";
    }
    out << "(assert ";
    printer.print_atom(out, encoded[i], true);
    out << ")" << '\n';
  }
  out << "(check-sat)" << '\n';
}

void DpllSolver::dump_trail_smtlib(bool atoms_only, bool mark_ghosts) {
  dump_trail_smtlib(std::cout, atoms_only, mark_ghosts);
}

}  // namespace zolt
