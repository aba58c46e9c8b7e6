// The Horn-clause writer: relation declarations, then one universally
// quantified implication per clause with the constraint first in its
// conjunction, then check-sat.

#include "ic3/horn/hornprinter.h"

#include "ic3/model/modelmanager.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termvisitor.h"

#include <algorithm>

namespace zolt::ic3 {

namespace {

// The term printer with the declaration of a single symbol open to the
// writer.
class HornTermPrinter : public SmtLib2TermPrinter {
 public:
  explicit HornTermPrinter(TermManager* tm) : SmtLib2TermPrinter(tm, nullptr, std::string(), std::string(), true) {}
  using SmtLib2TermPrinter::print_symbol_declaration;
};

// Symbols in the order first added, each once: the order of the
// declarations and of the quantified variables is the clauses' own.
class SymbolList {
 public:
  void add(const Symbol* s) {
    if (seen_.insert(s).second) {
      list_.push_back(s);
    }
  }
  void remove(const Symbol* s) {
    if (seen_.erase(s) != 0) {
      list_.erase(std::find(list_.begin(), list_.end(), s));
    }
  }
  const std::vector<const Symbol*>& items() const { return list_; }

 private:
  hsh::HashSet<const Symbol*> seen_;
  std::vector<const Symbol*> list_;
};

void add_vars(TermManager* tm, const Term_* t, SymbolList& out) {
  std::vector<const Term_*> vars;
  VarsCollector<TrueVarsClassifier> collect(tm, &vars);
  TermVisitor<VarsCollector<TrueVarsClassifier>> walk(&collect, true, &tm->get_visit_marks());
  walk.visit(t, true);
  for (const Term_* v : vars) {
    out.add(v->get_symbol());
  }
}

void add_atom_vars(TermManager* tm, const Term_* atom, SymbolList& out) {
  for (std::size_t i = 0; i < atom->get_arity(); ++i) {
    add_vars(tm, atom->get_child(i), out);
  }
  out.remove(atom->get_symbol());
}

}  // namespace

void HornPrinter::print(std::ostream& out, const std::vector<HornClause>& clauses) {
  SymbolList relations;
  for (const HornClause& c : clauses) {
    for (const Term_* b : c.body) {
      relations.add(b->get_symbol());
    }
    if (c.head != nullptr) {
      relations.add(c.head->get_symbol());
    }
  }
  HornTermPrinter printer(term_manager);
  out << "(set-logic HORN)\n";
  for (const Symbol* r : relations.items()) {
    printer.print_symbol_declaration(out, r);
  }
  for (const HornClause& c : clauses) {
    SymbolList vars;
    add_vars(term_manager, c.constraint, vars);
    for (const Term_* b : c.body) {
      add_atom_vars(term_manager, b, vars);
    }
    if (c.head != nullptr) {
      add_atom_vars(term_manager, c.head, vars);
    }
    out << "(assert ";
    const bool quantified = !vars.items().empty();
    if (quantified) {
      out << "(forall (";
      for (const Symbol* v : vars.items()) {
        out << "(" << printer.to_smtlib(v) << " " << printer.to_smtlib(v->get_output_type()) << ") ";
      }
      out << ") ";
    }
    out << "(=> (and ";
    printer.print_term(out, c.constraint, true);
    for (const Term_* b : c.body) {
      printer.print_term(out, b, true);
    }
    out << ") ";
    if (c.head != nullptr) {
      printer.print_term(out, c.head, true);
    } else {
      out << "false";
    }
    out << ")";
    if (quantified) {
      out << ")";
    }
    out << ")\n";
  }
  out << "(check-sat)" << std::endl;
}

}  // namespace zolt::ic3
