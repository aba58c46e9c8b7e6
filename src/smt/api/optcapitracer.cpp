// The C recorder of the optimising solver instance: objective statements,
// soft assertions, the names of objective variables, and the plain calls
// recorded only while the instance does not suspend them.

#include "smt/api/optcapitracer.h"

#include "smt/terms/utils/configuration.h"
#include "smt/opt/optsearch.h"

#include <cctype>
#include <sstream>

namespace zolt {

namespace {

// Names a variable of the generated program may not take: C keywords, the
// program's own variables and helpers, and what its headers declare.
const std::set<std::string>& reserved_names() {
  // The set is built on the first call and shared by reference afterwards. The statements written
  // by this class use env, res and terms themselves, so an objective called res would redeclare
  // the program's result variable. A new variable or helper in the generated text needs its entry
  // here too.
  static const std::set<std::string> names = {"auto",       "break",     "case",
                                              "char",       "const",     "continue",
                                              "default",    "do",        "double",
                                              "else",       "enum",      "extern",
                                              "float",      "for",       "goto",
                                              "if",         "inline",    "int",
                                              "long",       "register",  "restrict",
                                              "return",     "short",     "signed",
                                              "sizeof",     "static",    "struct",
                                              "switch",     "typedef",   "union",
                                              "unsigned",   "void",      "volatile",
                                              "while",      "_Bool",     "_Complex",
                                              "_Imaginary", "bool",      "true",
                                              "false",      "main",      "argc",
                                              "argv",       "res",       "status",
                                              "out",        "num",       "tps",
                                              "args",       "important", "cfg",
                                              "env",        "formula",   "val",
                                              "terms",      "itp",       "allsat_callback",
                                              "set_config", "get_model", "print_result",
                                              "NULL",       "EOF",       "FILE",
                                              "stdin",      "stdout",    "stderr",
                                              "errno",      "assert",    "malloc",
                                              "free",       "fprintf",   "printf",
                                              "fflush",     "size_t"};
  return names;
}

// The names of the type, declaration and term variables: tp, d or t
// followed by digits.
bool is_numbered_variable(const std::string& name) {
  // The size test demands at least one character after the prefix, and the search demands that the
  // rest be digits. So t12, d7 and tp3 match, while t, tp and t1x do not; tp3 is caught by the
  // prefix tp, since after t alone the p is no digit.
  for (const char* prefix : {"tp", "d", "t"}) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    if (name.size() > n && name.compare(0, n, prefix) == 0 &&
        name.find_first_not_of("0123456789", n) == std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The header waits for this body because a virtual call made while the base is under construction
// reaches CApiTracer's own version, which would give the program the plain include and the plain
// env creation.
OptCApiTracer::OptCApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out, bool dump_config)
    : CApiTracer(config, mgr, out, DeferHeader()),
      label_printer(mgr, &config->printer, std::string(), std::string(), true, nullptr) {
  // Written here, where the hooks are this class's.
  print_header(dump_config ? config : nullptr);
  // Declared once, right after the header, since list_objective assigns a new array to it for each
  // minmax or maxmin statement without declaring it again.
  out << "    zolt_term *terms;\n\n";
  out.flush();
}

OptCApiTracer::~OptCApiTracer() = default;

std::string OptCApiTracer::do_get_zoltrix_include() const { return "#include \"zoltrix.h\"\n#include \"quellor.h\"\n"; }

// The text assigns to env from cfg, so both names must agree with the variables the header
// declares and with the env argument in the statements below.
std::string OptCApiTracer::do_get_make_env() const { return "env = zolt_create_opt_env(cfg);\n"; }

// ------------------------------------------------------------ the plain calls

void OptCApiTracer::trace_type_declaration(const Type* type) {
  // Each plain hook tests the switch at the moment of the call. A call that arrives while
  // recording is suspended is dropped, not queued, so nothing of it appears once recording
  // resumes.
  if (enabled) {
    CApiTracer::trace_type_declaration(type);
  }
}

void OptCApiTracer::trace_symbol_declaration(const Symbol* symbol) {
  if (enabled) {
    CApiTracer::trace_symbol_declaration(symbol);
  }
}

void OptCApiTracer::trace_push_backtrack_point() {
  if (enabled) {
    CApiTracer::trace_push_backtrack_point();
  }
}

// Push and pop are tested separately. A suspension has to cover both calls of a pair or neither,
// or the generated program ends up at another backtrack level than the recorded instance.
void OptCApiTracer::trace_pop_backtrack_point() {
  if (enabled) {
    CApiTracer::trace_pop_backtrack_point();
  }
}

void OptCApiTracer::trace_assert_formula(const Term_* term) {
  if (enabled) {
    CApiTracer::trace_assert_formula(term);
  }
}

void OptCApiTracer::trace_check() {
  if (enabled) {
    CApiTracer::trace_check();
  }
}

void OptCApiTracer::trace_check_allsat(const std::vector<const Term_*>& terms) {
  if (enabled) {
    CApiTracer::trace_check_allsat(terms);
  }
}

void OptCApiTracer::trace_check_with_assumptions(const std::vector<Lit>& lits) {
  if (enabled) {
    CApiTracer::trace_check_with_assumptions(lits);
  }
}

void OptCApiTracer::trace_reset_assertions() {
  if (enabled) {
    CApiTracer::trace_reset_assertions();
  }
}

void OptCApiTracer::trace_new_interpolation_group() {
  if (enabled) {
    CApiTracer::trace_new_interpolation_group();
  }
}

void OptCApiTracer::trace_set_interpolation_group(int group) {
  if (enabled) {
    CApiTracer::trace_set_interpolation_group(group);
  }
}

void OptCApiTracer::trace_get_interpolant(const std::vector<int>& groups) {
  if (enabled) {
    CApiTracer::trace_get_interpolant(groups);
  }
}

void OptCApiTracer::trace_get_unsat_core() {
  if (enabled) {
    CApiTracer::trace_get_unsat_core();
  }
}

void OptCApiTracer::trace_get_unsat_assumptions() {
  if (enabled) {
    CApiTracer::trace_get_unsat_assumptions();
  }
}

void OptCApiTracer::trace_get_model() {
  if (enabled) {
    CApiTracer::trace_get_model();
  }
}

void OptCApiTracer::trace_get_model_value(const Term_* term) {
  if (enabled) {
    CApiTracer::trace_get_model_value(term);
  }
}

// A true flag suspends the plain calls and a false one resumes them. There is no nesting count:
// after two calls with true, a single call with false turns recording on again. The objective and
// soft assertion hooks do not look at the switch.
void OptCApiTracer::trace_ignore(bool flag) { enabled = !flag; }

// ------------------------------------------------------------ objectives

bool OptCApiTracer::fresh_identifier(const std::string& name) const {
  // The empty test comes first because the rest reads name[0]. The cast matters as well: the
  // character functions are undefined for a negative char other than EOF.
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
    return false;
  }
  for (char c : name) {
    // Bytes from 0x80 up are refused explicitly, since in some locales isalnum accepts them as
    // letters.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_') || static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  // Reserved to the implementation, or the headers' own prefixes.
  if (name[0] == '_' && (name.size() == 1 || name[1] == '_' || std::isupper(static_cast<unsigned char>(name[1])))) {
    // Thus _cost passes, while a lone underscore, __cost and _Cost are refused.
    return false;
  }
  // The search from position 0 matches only at the start of the name: gmp_x is refused, but
  // my_gmp_x is allowed.
  for (const char* prefix : {"zolt_", "ZOLT_", "mpz_", "mpq_", "mpf_", "gmp_", "__gmp"}) {
    if (name.rfind(prefix, 0) == 0) {
      return false;
    }
  }
  return !reserved_names().count(name) && !is_numbered_variable(name) && !used_names.count(name);
}

std::string OptCApiTracer::get_label(opt::OptSearch* search) {
  // The first name given is kept in the map, so the assert, load and destroy statements refer to
  // the variable that the make statement declared.
  auto known = objective_names.find(search);
  if (known != objective_names.end()) {
    return known->second;
  }
  std::ostringstream text;
  label_printer.print_atom(text, search->get_objective()->cost_term, true);
  std::string name = text.str();
  if (!name.empty()) {
    // Only the first character goes; the rest must still pass the test below. A printed text such
    // as |x y| becomes x y| and is refused for its space and bar.
    name.erase(0, 1);
  }
  // A name the client chose, or the objective term itself, can give no
  // identifier, or the name of another variable of the program.
  while (!fresh_identifier(name)) {
    // The counter only rises, so the loop ends even if a client has already used objective0: the
    // next try is objective1. The replacement goes through the same test as a printed name.
    name = "objective" + std::to_string(next_objective++);
  }
  used_names.insert(name);
  objective_names[search] = name;
  return name;
}

// The note is a comment line in the generated program, so the program still compiles and shows
// where a call was left out.
void OptCApiTracer::missing(const char* operation, const char* input) {
  out << "// " << operation << ": input " << input << " is null\n";
  out.flush();
}

void OptCApiTracer::single_objective(const char* what, const char* make, opt::OptSearch* search, const Term_* term,
                                     bool is_signed) {
  // Both inputs are tested before the return, so a call lacking both leaves two notes.
  if (!term) {
    missing(what, "term");
  }
  if (!search) {
    missing(what, "objective");
  }
  if (!term || !search) {
    return;
  }
  out.flush();
  // The term is printed first because the make statement names it as t followed by its id, which
  // must be defined by then.
  do_print_formula(term);
  // A search made at the address of a released one is another objective.
  objective_names.erase(search);
  const std::string name = get_label(search);
  // For a name cost, a signed minimize and a term with id 12 this writes zolt_objective cost =
  // zolt_make_minimize_signed(env, t12); followed by the assertion on cost.
  out << "    zolt_objective " << name << " = " << make << (is_signed ? "_signed" : "") << "(env, t" << term->get_id()
      << ");\n    assert(!ZOLT_ERROR_OBJECTIVE(" << name << "));\n";
  out.flush();
}

void OptCApiTracer::list_objective(const char* what, const char* make, opt::OptSearch* search,
                                   const std::vector<const Term_*>& terms, bool is_signed) {
  // One null among the terms drops the whole statement, since the loop below dereferences each of
  // them. It is noted once, however many are null.
  bool null_term = false;
  for (const Term_* t : terms) {
    null_term = null_term || !t;
  }
  if (!search) {
    missing(what, "objective");
  }
  if (null_term) {
    missing(what, "term");
  }
  if (!search || null_term) {
    return;
  }
  out.flush();
  // The array is allocated before the loop because the stores into it are written in between the
  // definitions of the terms. With ids 4 and 9 the program sets terms[0] = t4 and terms[1] = t9,
  // then passes the count 2.
  out << "    terms = (zolt_term*) malloc(sizeof(zolt_term) * " << terms.size() << ");\n    assert(terms);\n";
  for (std::size_t k = 0; k < terms.size(); ++k) {
    do_print_formula(terms[k]);
    out << "    terms[" << k << "] = t" << terms[k]->get_id() << ";\n";
  }
  objective_names.erase(search);
  const std::string name = get_label(search);
  // The array is released right after the call, which leaves the shared variable terms free for
  // the next list statement.
  out << "    zolt_objective " << name << " = " << make << (is_signed ? "_signed" : "") << "(env, " << terms.size()
      << ", terms);\n    assert(!ZOLT_ERROR_OBJECTIVE(" << name << "));\n    free(terms);\n";
  out.flush();
}

// The string argument is not used in any of the four make hooks; the variable's name comes from
// get_label.
void OptCApiTracer::trace_make_minimize(opt::OptSearch* search, const Term_* term, const std::string&, bool is_signed) {
  single_objective("trace_make_minimize", "zolt_make_minimize", search, term, is_signed);
}

void OptCApiTracer::trace_make_maximize(opt::OptSearch* search, const Term_* term, const std::string&, bool is_signed) {
  single_objective("trace_make_maximize", "zolt_make_maximize", search, term, is_signed);
}

void OptCApiTracer::trace_make_minmax(opt::OptSearch* search, const std::vector<const Term_*>& terms,
                                      const std::string&, bool is_signed) {
  list_objective("trace_make_minmax", "zolt_make_minmax", search, terms, is_signed);
}

void OptCApiTracer::trace_make_maxmin(opt::OptSearch* search, const std::vector<const Term_*>& terms,
                                      const std::string&, bool is_signed) {
  list_objective("trace_make_maxmin", "zolt_make_maxmin", search, terms, is_signed);
}

void OptCApiTracer::trace_assert_optsearch(opt::OptSearch* search) {
  if (!search) {
    missing("trace_assert_optsearch", "objective");
    return;
  }
  out.flush();
  out << "    zolt_assert_objective(env, " << get_label(search) << ");\n";
  out.flush();
}

void OptCApiTracer::trace_destroy_optsearch(opt::OptSearch* search) {
  if (!search) {
    missing("trace_destroy_optsearch", "objective");
    return;
  }
  out.flush();
  out << "    zolt_destroy_objective(env, " << get_label(search) << ");\n";
  out.flush();
  // The entry goes only after the statement is written. Erased earlier, get_label would find the
  // old name in used_names and invent another, and the program would destroy a variable it never
  // declared.
  objective_names.erase(search);
}

void OptCApiTracer::trace_load_objective_model(opt::OptSearch* search) {
  if (!search) {
    missing("trace_load_objective_model", "objective");
    return;
  }
  out.flush();
  // The call stands outside the assertion, so a program built with NDEBUG still makes it.
  out << "    res = zolt_load_objective_model(env, " << get_label(search) << ");\n    assert(res == 0);\n";
  out.flush();
}

void OptCApiTracer::trace_assert_soft_formula(const Term_* term, const Term_* weight, const std::string& id) {
  if (!term) {
    missing("trace_assert_soft_formula", "term");
  }
  if (!weight) {
    missing("trace_assert_soft_formula", "weight");
  }
  // Only a null term stops the statement. A null weight is noted and then written as NULL.
  if (!term) {
    return;
  }
  out.flush();
  do_print_formula(term);
  if (weight) {
    do_print_formula(weight);
  }
  // A term with id 7, a weight with id 3 and an empty id give zolt_assert_soft_formula(env, t7,
  // t3, NULL); a non-empty id is passed as a C string literal.
  out << "    res = zolt_assert_soft_formula(env, t" << term->get_id() << ", "
      << (weight ? std::string("t").append(std::to_string(weight->get_id())) : std::string("NULL")) << ", "
      << (id.empty() ? std::string("NULL") : c_literal(id)) << ");\n    assert(res == 0);\n";
  out.flush();
}

// Loading by index writes nothing; only the overload that takes a search leaves a statement.
void OptCApiTracer::trace_load_objective_model(int) {}

void OptCApiTracer::trace_get_objectives() {}

}  // namespace zolt
