// The SMT-LIB 2 recorder of a solver instance's calls: the head and the
// settings block, the declarations each command needs, the labelled
// definitions of global mode and the text of every traced command. Each
// command is composed in a buffer and written whole, so a printer refusal
// leaves no half command in the script.

#include "smt/smtlib/smtlib2apitracer.h"

#include "smt/terms/utils/configuration.h"
#include "smt/terms/utils/configurationsetter.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/rusage.h"
#include "smt/terms/utils/sort.h"

#include <cstring>
#include <ctime>

namespace zolt {

namespace {

// One set-option line per setting; the tracing keys stay out, since a
// replay must not trace itself over the trace it reads.
class TraceConfigPrinter : public ConfigurationSetter::ConfigEntryPrinter {
 public:
  void operator()(std::ostream& out, const std::string& key, bool value) const override {
    line(out, key, value ? "true" : "false");
  }
  void operator()(std::ostream& out, const std::string& key, int value) const override {
    line(out, key, std::to_string(value));
  }
  void operator()(std::ostream& out, const std::string& key, unsigned value) const override {
    line(out, key, std::to_string(value));
  }
  void operator()(std::ostream& out, const std::string& key, double value) const override {
    std::ostringstream text;
    text << value;
    line(out, key, text.str());
  }
  void operator()(std::ostream& out, const std::string& key, const std::string& value) const override {
    line(out, key, value);
  }

 private:
  static void line(std::ostream& out, const std::string& key, const std::string& value) {
    if (key.compare(0, 20, "debug.api_call_trace") == 0) {
      return;
    }
    // SMT-LIB 2 strings escape a double quote by doubling it; anything else
    // would end the string and let the rest of the value run as commands.
    std::string text = key + "=" + value;
    std::string quoted;
    for (char c : text) {
      quoted += c;
      if (c == '"') {
        quoted += '"';
      }
    }
    out << "(set-option :config \"" << quoted << "\")\n";
  }
};

struct ByTermId {
  bool operator()(const std::pair<const Term_*, std::string>& a, const std::pair<const Term_*, std::string>& b) const {
    return a.first->get_id() < b.first->get_id();
  }
};

// Gathers the uninterpreted symbols of a term that are not declared yet, and
// every symbol met, whose result types the caller visits.
class DeclarationCallback {
 public:
  DeclarationCallback(TermManager* mgr, const TermPrinter::SymbolSet& declared, TermPrinter::SymbolSet& symbols,
                      std::vector<const Symbol*>& seen)
      : mgr_(mgr), declared_(declared), symbols_(symbols), seen_(seen) {}

  int visit(const Term_* u, bool preorder) {
    if (!preorder) {
      return 2;
    }
    const Symbol* s = u->get_symbol();
    if (!mgr_->is_interpreted(s) && !declared_.count(s)) {
      symbols_.insert(s);
    }
    seen_.push_back(s);
    return 2;
  }

 private:
  TermManager* mgr_;
  const TermPrinter::SymbolSet& declared_;
  TermPrinter::SymbolSet& symbols_;
  std::vector<const Symbol*>& seen_;
};

}  // namespace

SmtLib2ApiTracer::SmtLib2ApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out,
                                   bool global_declarations, bool dump_settings)
    : ApiTracer(config, mgr, out),
      printer(mgr, config != nullptr ? &config->printer : nullptr, std::string(), std::string(), global_declarations,
              nullptr),
      global_decls(global_declarations) {
  out << ";; Zoltrix API call trace\n";
  const long now = static_cast<long>(std::time(nullptr));
  struct tm local = get_local_time(&now);
  char date[255];
  if (std::strftime(date, sizeof date, "%c", &local) > 0) {
    out << ";; generated on " << date << "\n";
  }
  if (global_decls) {
    out << "(set-option :global-declarations true)\n";
  }
  // A null configuration stands for the default printer settings, and there
  // is nothing to write of it.
  if (dump_settings && config != nullptr) {
    do_print_config(config);
  }
  out.flush();
}

SmtLib2ApiTracer::~SmtLib2ApiTracer() = default;

void SmtLib2ApiTracer::do_print_config(const Configuration* configuration) {
  ConfigurationSetter setter;
  setter.dump(configuration, out, TraceConfigPrinter());
  out << "\n";
  out.flush();
}

void SmtLib2ApiTracer::emit(const std::ostringstream& cmd) {
  out << cmd.str();
  out.flush();
}

// ------------------------------------------------------------ declarations

void SmtLib2ApiTracer::visit_type(const Type* t, TermPrinter::TypeSet& set) {
  if (t->is_simple() && mgr->get_simple_type(t->get_name(), true)) {
    set.insert(t);
  }
  if (mgr->is_enum_type(t)) {
    set.insert(t);
  }
  if (t->get_num_components() == 3 && t->get_component(0) == mgr->get_array_marker_type()) {
    visit_type(t->get_component(1), set);
    visit_type(t->get_component(2), set);
    return;
  }
  std::vector<const Type*> args;
  const Type* result = nullptr;
  if (mgr->is_function_type(t, &args, &result)) {
    for (const Type* a : args) {
      visit_type(a, set);
      visit_type(result, set);
    }
  }
}

void SmtLib2ApiTracer::trace_type_declaration(const Type* type) {
  if (!records_declarations()) {
    return;
  }
  if (!declared_types.count(type)) {
    std::ostringstream cmd;
    printer.print_type_declaration(cmd, type);
    declared_types.insert(type);
    if (!global_decls) {
      type_scopes.push_back(type);
    }
    out << cmd.str();
  }
  out.flush();
}

void SmtLib2ApiTracer::trace_symbol_declaration(const Symbol* symbol) {
  if (!records_declarations()) {
    return;
  }
  if (declared_symbols.count(symbol)) {
    out.flush();
    return;
  }
  // The set is shared with the walks of the term being prepared: the types
  // of this signature go into a set of their own.
  TermPrinter::TypeSet types;
  visit_type(symbol->get_type(), types);
  for (const Type* t : types) {
    trace_type_declaration(t);
  }
  std::ostringstream cmd;
  printer.print_symbol_declaration(cmd, symbol);
  // Entered only once its text stands: a refused name stays undeclared.
  declared_symbols.insert(symbol);
  if (!global_decls) {
    symbol_scopes.push_back(symbol);
  }
  out << cmd.str();
  out.flush();
}

void SmtLib2ApiTracer::find_symbols_and_types_to_declare(const Term_* t, TermPrinter::SymbolSet& symbols,
                                                         TermPrinter::TypeSet& types) {
  symbols.clear();
  types.clear();
  std::vector<const Symbol*> seen;
  DeclarationCallback cb(mgr, declared_symbols, symbols, seen);
  TermVisitor<DeclarationCallback> walk(&cb, true, &walk_marks);
  walk.visit(t, true);
  for (const Symbol* s : seen) {
    visit_type(s->get_output_type(), types);
  }
}

void SmtLib2ApiTracer::do_print_new_declarations(const Term_* t) {
  find_symbols_and_types_to_declare(t, pending_symbols, pending_types);
  // Copies: a subclass's declaration hook may prepare terms of its own.
  const TermPrinter::TypeSet types = pending_types;
  const TermPrinter::SymbolSet symbols = pending_symbols;
  for (const Type* ty : types) {
    trace_type_declaration(ty);
  }
  for (const Symbol* s : symbols) {
    trace_symbol_declaration(s);
  }
}

// ------------------------------------------------------------ definitions

std::ostream& SmtLib2ApiTracer::outlabel(const Term_* t, std::ostream* stream) {
  std::ostream& o = stream ? *stream : out;
  const std::string prefix = config != nullptr ? config->printer.defines_prefix : std::string();
  o << (prefix.empty() ? "." : prefix) << t->get_id();
  return o;
}

void SmtLib2ApiTracer::write_argument(const Term_* a, const TermManager::FreeVariableMap& fv) {
  std::ostringstream label;
  outlabel(a, &label);
  static const std::vector<const Symbol*> none;
  auto it = fv.find(a);
  printer.print_label_application(def_buffer, label.str(), a, it == fv.end() ? none : it->second);
}

void SmtLib2ApiTracer::build_definition(const Term_* u, const TermManager::FreeVariableMap& fv) {
  const Symbol* s = u->get_symbol();
  def_buffer.str(std::string());
  def_buffer.clear();
  const std::string name = printer.to_smtlib(s);
  def_buffer << "(define-fun ";
  outlabel(u, &def_buffer);
  def_buffer << " (";
  auto vars = fv.find(u);
  if (vars != fv.end()) {
    printer.print_free_variable_list(def_buffer, u, vars->second);
  }
  def_buffer << ") " << printer.to_smtlib(s->get_output_type()) << " ";
  const Type* bound = nullptr;
  if (u->get_arity() == 0) {
    def_buffer << name;
  } else if (mgr->is_quantifier(s, &bound)) {
    def_buffer << "(" << name << " ((" << printer.to_smtlib(u->get_child(0)->get_symbol()) << " "
               << printer.to_smtlib(bound) << ")) ";
    write_argument(u->get_child(1), fv);
    def_buffer << ")";
  } else {
    const bool congruence = mgr->get_tag(s) == SymbolTag::INT_MOD_CONGR;
    def_buffer << "(" << name;
    if (congruence) {
      def_buffer << " (-";
    }
    for (std::size_t i = 0; i < u->get_arity(); ++i) {
      const Term_* a = u->get_child(i);
      // An integer argument where the operator takes a real is written
      // converted, as the printer writes it, for readers that do not mix.
      const bool widened = s->get_type()->get_component(i + 1) == mgr->get_real_type() &&
                           a->get_symbol()->get_output_type() == mgr->get_int_type();
      def_buffer << (widened ? " (to_real " : " ");
      write_argument(a, fv);
      if (widened) {
        def_buffer << ")";
      }
    }
    if (congruence) {
      def_buffer << ")";
    }
    def_buffer << ")";
  }
  def_buffer << ")\n";
}

void SmtLib2ApiTracer::do_print_formula(const Term_* t) {
  pending_defs.clear();
  def_stack.clear();
  fresh_defs.clear();
  struct Forget {
    hsh::HashSet<const Term_*>& fresh;
    ~Forget() { fresh.clear(); }
  } forget{fresh_defs};
  if (is_defined(t)) {
    return;
  }
  const TermManager::FreeVariableMap fv = mgr->get_free_variable_map(t);
  // An explicit stack: a term is defined once all its arguments are, and
  // each undefined term pushes its arguments once, so the walk is linear in
  // the new part of the term.
  def_stack.push_back(t);
  while (!def_stack.empty()) {
    const Term_* u = def_stack.back();
    if (is_defined(u)) {
      def_stack.pop_back();
      continue;
    }
    bool pushed = false;
    for (const Term_* a : *u) {
      if (!is_defined(a)) {
        def_stack.push_back(a);
        pushed = true;
      }
    }
    if (pushed) {
      continue;
    }
    def_stack.pop_back();
    build_definition(u, fv);
    fresh_defs.insert(u);
    pending_defs.emplace_back(u, def_buffer.str());
  }
  // Ids grow with creation, so each definition follows those of its
  // arguments.
  sortimpl::sort(pending_defs.data(), pending_defs.size(), ByTermId());
  std::string text;
  for (const auto& [u, def] : pending_defs) {
    text += def;
    defined_terms.insert(u);
    if (!global_decls) {
      def_scopes.push_back(u);
    }
  }
  out << text;
}

// ------------------------------------------------------------ commands

void SmtLib2ApiTracer::prepare(const Term_* t) {
  do_print_new_declarations(t);
  if (global_decls) {
    do_print_formula(t);
  }
}

void SmtLib2ApiTracer::write_reference(std::ostream& cmd, const Term_* t) {
  if (global_decls) {
    outlabel(t, &cmd);
  } else {
    printer.print_term(cmd, t, false);
  }
}

void SmtLib2ApiTracer::trace_check() {
  if (!records_calls()) {
    return;
  }
  std::ostringstream cmd;
  cmd << "(check-sat)\n";
  emit(cmd);
}

void SmtLib2ApiTracer::trace_get_unsat_core() {
  if (!records_calls()) {
    return;
  }
  std::ostringstream cmd;
  cmd << "(get-unsat-core)\n";
  emit(cmd);
}

void SmtLib2ApiTracer::trace_get_unsat_assumptions() {
  if (!records_calls()) {
    return;
  }
  std::ostringstream cmd;
  cmd << "(get-unsat-assumptions)\n";
  emit(cmd);
}

void SmtLib2ApiTracer::trace_get_model() {
  if (!records_calls()) {
    return;
  }
  std::ostringstream cmd;
  cmd << "(get-model)\n";
  emit(cmd);
}

void SmtLib2ApiTracer::trace_get_model_value(const Term_* term) {
  if (!records_calls()) {
    return;
  }
  prepare(term);
  std::ostringstream cmd;
  cmd << "(get-value (";
  write_reference(cmd, term);
  cmd << "))\n";
  emit(cmd);
}

void SmtLib2ApiTracer::trace_check_allsat(const std::vector<const Term_*>& terms) {
  if (!records_calls()) {
    return;
  }
  for (const Term_* t : terms) {
    do_print_new_declarations(t);
  }
  if (global_decls) {
    for (const Term_* t : terms) {
      do_print_formula(t);
    }
  }
  std::ostringstream cmd;
  cmd << "(check-allsat (";
  for (const Term_* t : terms) {
    write_reference(cmd, t);
    cmd << " ";
  }
  cmd << "))\n";
  emit(cmd);
}

void SmtLib2ApiTracer::trace_check_with_assumptions(const std::vector<Lit>& lits) {
  if (!records_calls()) {
    return;
  }
  auto atom = [](Lit l) { return reinterpret_cast<const Term_*>(l & ~Lit(1)); };
  for (Lit l : lits) {
    do_print_new_declarations(atom(l));
  }
  if (global_decls) {
    for (Lit l : lits) {
      do_print_formula(atom(l));
    }
  }
  std::ostringstream cmd;
  cmd << "(check-sat-assuming (";
  for (Lit l : lits) {
    if (l & 1) {
      cmd << "(not ";
      write_reference(cmd, atom(l));
      cmd << ")";
    } else {
      write_reference(cmd, atom(l));
    }
    cmd << " ";
  }
  cmd << "))\n";
  emit(cmd);
}

void SmtLib2ApiTracer::trace_get_interpolant(const std::vector<int>& groups) {
  if (!records_calls()) {
    return;
  }
  std::ostringstream cmd;
  cmd << "(get-interpolant (";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    cmd << (i ? " " : "") << ".g" << groups[i];
  }
  cmd << "))\n";
  emit(cmd);
}

void SmtLib2ApiTracer::trace_set_interpolation_group(int group) {
  if (!records_calls()) {
    return;
  }
  // The script names a group only by the assertions made in it: leaving a
  // group asserts true in it, so that a group left empty still exists.
  if (itp_group != -1 && itp_group != group) {
    out << "(assert (! true :interpolation-group .g" << itp_group << "))\n";
  }
  itp_group = group;
}

void SmtLib2ApiTracer::trace_new_interpolation_group() {}

void SmtLib2ApiTracer::trace_push_backtrack_point() {
  if (!records_calls()) {
    return;
  }
  std::ostringstream cmd;
  cmd << "(push 1)\n";
  emit(cmd);
  if (!global_decls) {
    type_scopes.push_back(nullptr);
    symbol_scopes.push_back(nullptr);
    def_scopes.push_back(nullptr);
  }
}

namespace {

// Takes entries off the end of list up to and including the last null
// entry (to_first: the first null entry), removing each from its set. A
// list without a null entry, as after a pop with no level open, keeps
// every entry.
template <class T, class Set>
void cut(std::vector<const T*>& list, Set& set, bool to_first) {
  std::size_t mark = list.size();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) {
      mark = i;
      if (to_first) {
        break;
      }
    }
  }
  if (mark == list.size()) {
    return;
  }
  for (std::size_t i = mark + 1; i < list.size(); ++i) {
    if (list[i]) {
      set.erase(list[i]);
    }
  }
  list.resize(mark);
}

}  // namespace

void SmtLib2ApiTracer::cut_scopes(bool to_first) {
  cut(symbol_scopes, declared_symbols, to_first);
  cut(type_scopes, declared_types, to_first);
  cut(def_scopes, defined_terms, to_first);
}

void SmtLib2ApiTracer::trace_pop_backtrack_point() {
  if (!records_calls()) {
    return;
  }
  std::ostringstream cmd;
  cmd << "(pop 1)\n";
  emit(cmd);
  if (!global_decls) {
    cut_scopes(false);
  }
}

void SmtLib2ApiTracer::trace_reset_assertions() {
  if (!records_calls()) {
    return;
  }
  cut_scopes(true);
  itp_group = -1;
  std::ostringstream cmd;
  cmd << "(reset-assertions)\n";
  emit(cmd);
}

void SmtLib2ApiTracer::trace_assert_formula(const Term_* term) {
  if (!records_calls()) {
    return;
  }
  do_print_new_declarations(term);
  std::ostringstream cmd;
  if (global_decls) {
    do_print_formula(term);
    if (itp_group == -1) {
      cmd << "(assert ";
      outlabel(term, &cmd);
      cmd << ")\n";
    } else {
      cmd << "(assert (! ";
      outlabel(term, &cmd);
      cmd << " :interpolation-group .g" << itp_group << "))\n";
    }
  } else {
    const std::string annotation =
        itp_group == -1 ? std::string() : ":interpolation-group .g" + std::to_string(itp_group);
    printer.apitracer_print_term(cmd, term, annotation);
  }
  emit(cmd);
}

}  // namespace zolt
