// The term printer framework: order of a printed formula, collection of the
// symbols and types to declare, and the walk that makes every subterm's text.

#include "smt/terms/termprinter.h"

#include "smt/terms/termvisitor.h"

namespace zolt {

bool TermPrinter::sym_ty_lt::operator()(const Type* a, const Type* b) const {
  if (a == b) {
    return false;
  }
  if (a->is_simple() != b->is_simple()) {
    return a->is_simple();
  }
  // Types are made once each, numbered in the order they were made: the
  // numbers order them as well as their structure would (only simple
  // sorts are ever declared), without a walk down both of them at every
  // comparison, which cost a time quadratic in the depth of nested sorts.
  return a->get_id() < b->get_id();
}

TermPrinter::TermPrinter(TermManager* mgr, const Configuration::Printer* printer_config)
    : mgr(mgr), printer_config(printer_config) {}

TermPrinter::~TermPrinter() = default;

namespace {

class CollectCallback {
 public:
  CollectCallback(TermManager* mgr, TermPrinter::SymbolSet& symbols, TermPrinter::TypeSet& types)
      : mgr_(mgr), symbols_(symbols), types_(types) {}

  int visit(const Term_* u, bool preorder) {
    if (!preorder) {
      return 2;
    }
    const Symbol* s = u->get_symbol();
    symbols_.insert(s);
    std::vector<const Type*> work{s->get_output_type()};
    while (!work.empty()) {
      const Type* t = work.back();
      work.pop_back();
      if (!types_.insert(t).second) {
        continue;
      }
      std::vector<const Type*> args;
      const Type* result = nullptr;
      if (mgr_->is_function_type(t, &args, &result)) {
        work.insert(work.end(), args.begin(), args.end());
        work.push_back(result);
      } else if (t->get_num_components() == 3 && t->get_component(0) == mgr_->get_array_marker_type()) {
        work.push_back(t->get_component(1));
        work.push_back(t->get_component(2));
      }
    }
    return 2;
  }

 private:
  TermManager* mgr_;
  TermPrinter::SymbolSet& symbols_;
  TermPrinter::TypeSet& types_;
};

}  // namespace

void TermPrinter::collect_symbols_and_types(TermManager* mgr, const Term_* t, SymbolSet& symbols, TypeSet& types) {
  CollectCallback cb(mgr, symbols, types);
  TermVisitor<CollectCallback> walk(&cb, true);
  walk.visit(t, false);
}

void TermPrinter::print_formula(std::ostream& out, const Term_* t) {
  SymbolSet symbols;
  TypeSet types;
  collect_symbols_and_types(mgr, t, symbols, types);
  print_start(out);
  for (const Type* ty : types) {
    print_type_declaration(out, ty);
  }
  for (const Symbol* s : symbols) {
    print_symbol_declaration(out, s);
  }
  print_define_section_start(out);
  TextCache cache;
  std::string text = do_print_term(out, t, cache);
  print_define_section_end(out);
  print_formula_term(out, text, t);
  print_end(out);
}

std::string TermPrinter::do_print_term(std::ostream& out, const Term_* t, TextCache& cache) {
  free_var_map = mgr->get_free_variable_map(t);
  VisitorCallback cb(this, out, cache);
  TermVisitor<VisitorCallback> walk(&cb, true);
  walk.visit(t, false);
  return cache[t];
}

int TermPrinter::VisitorCallback::visit(const Term_* u, bool preorder) {
  if (cache.count(u)) {
    return 1;
  }
  if (preorder) {
    return 2;
  }
  child_texts.clear();
  for (const Term_* a : *u) {
    child_texts.push_back(cache[a]);
  }
  std::string label;
  printer->get_define_label(u, label);
  buffer.str(std::string());
  buffer.clear();
  if (!label.empty()) {
    const std::vector<const Symbol*>& vars = printer->free_var_map[u];
    printer->print_label_application(buffer, label, u, vars);
    cache[u] = buffer.str();
    printer->print_define_start(out, label, u);
    printer->print_term_and_children(out, u, child_texts);
    printer->print_define_end(out, u);
  } else {
    printer->print_term_and_children(buffer, u, child_texts);
    cache[u] = buffer.str();
  }
  return 2;
}

}  // namespace zolt
