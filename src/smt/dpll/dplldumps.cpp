// Dumps of the CDCL engine's state for debugging: the trail by level, the
// per-variable record and the Boolean model on the log.
#include "smt/dpll/dpllsolver.h"

#include "smt/dpll/ghostfilter.h"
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

// level_start[d - 1] is the trail index where level d begins. With level_start {3, 5} and nine
// trail entries, level 0 covers indices 0 to 2, level 1 covers 3 and 4, and level 2 covers 5 to 8.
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
      // A decision, a point literal or a level 0 unit can stand without a reason clause; the arrow
      // is then left out.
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

// Prints 0 for a variable without a reason or without a term, so a 0 there means none.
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
  // The text is built in memory first, so that the loop below can resume at any byte offset.
  std::ostringstream buf;
  debug_dump(buf);
  const std::string text = buf.str();
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than asked: the loop goes on from done, retries after an
    // interrupting signal, and gives up on any other failure, leaving the part already written.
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
  // Without this test the loop would walk the variables and build term strings for lines the log
  // does not show.
  if (logger->get_verbosity() < 4 || !logger->section_enabled("DPLL")) {
    return;
  }
  log(4) << "BOOLEAN MODEL:" << endlog;
  for (int v = 0; v < next_var(); ++v) {
    // Variables taken out of the branching are skipped as well; the preprocessor does this to
    // those it eliminates.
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

}  // namespace zolt
