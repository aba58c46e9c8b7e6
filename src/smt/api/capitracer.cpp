// The C recorder of a solver instance's calls: the frame of the program
// (helpers, settings, the opening and closing of main), the statements that
// build types, declarations and terms through the flat interface, and the
// statements that repeat each traced call.

#include "smt/api/capitracer.h"

#include "smt/terms/utils/configuration.h"
#include "smt/terms/utils/configurationsetter.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/rusage.h"
#include "smt/terms/utils/sort.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace zolt {

namespace {

// One zolt_set_option statement per setting. The tracing keys stay out: a
// replay must not trace itself over the trace it came from.
class TraceConfigPrinter : public ConfigurationSetter::ConfigEntryPrinter {
 public:
  explicit TraceConfigPrinter(std::string prefix) : prefix(std::move(prefix)) {}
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
    // The default stream format keeps six significant digits and drops trailing zeros, so 0.95 is
    // written as 0.95 where std::to_string would give 0.950000.
    text << value;
    line(out, key, text.str());
  }
  void operator()(std::ostream& out, const std::string& key, const std::string& value) const override {
    line(out, key, value);
  }

 private:
  void line(std::ostream& out, const std::string& key, const std::string& value) const {
    // The 20 characters compared are the whole length of the literal, so this is a prefix test:
    // longer keys that begin this way are dropped as well.
    if (key.compare(0, 20, "debug.api_call_trace") == 0) {
      return;
    }
    out << prefix << "zolt_set_option(cfg, " << CApiTracer::c_literal(key) << ", " << CApiTracer::c_literal(value)
        << ");\n";
  }

  std::string prefix;
};

struct ByTermId {
  bool operator()(const std::pair<const Term_*, std::string>& a, const std::pair<const Term_*, std::string>& b) const {
    return a.first->get_id() < b.first->get_id();
  }
};

// The flat interface's constructor for each operator tag from 1 to 43 that
// takes no parameter; null for the others (parameters, or none at all).
const char* plain_head(SymbolTag::tag tag) {
  // Each head stops right after env with its parenthesis open. do_print_formula appends the
  // arguments and closes it, so AND over terms 4 and 7 becomes zolt_make_and(env, t4, t7). Heads
  // for operators with parameters, built in do_get_str, follow the same convention.
  switch (tag) {
    case SymbolTag::AND:
      return "zolt_make_and(env";
    case SymbolTag::OR:
      return "zolt_make_or(env";
    case SymbolTag::NOT:
      return "zolt_make_not(env";
    case SymbolTag::IFF:
      return "zolt_make_iff(env";
    case SymbolTag::PLUS:
      return "zolt_make_plus(env";
    case SymbolTag::TIMES:
      return "zolt_make_times(env";
    case SymbolTag::DIVIDE:
      return "zolt_make_divide(env";
    case SymbolTag::FLOOR:
      return "zolt_make_floor(env";
    case SymbolTag::LEQ:
      return "zolt_make_leq(env";
    case SymbolTag::EQ:
      return "zolt_make_equal(env";
    case SymbolTag::ITE:
      return "zolt_make_term_ite(env";
    case SymbolTag::BV_CONCAT:
      return "zolt_make_bv_concat(env";
    case SymbolTag::BV_NOT:
      return "zolt_make_bv_not(env";
    case SymbolTag::BV_AND:
      return "zolt_make_bv_and(env";
    case SymbolTag::BV_OR:
      return "zolt_make_bv_or(env";
    case SymbolTag::BV_XOR:
      return "zolt_make_bv_xor(env";
    case SymbolTag::BV_ULT:
      return "zolt_make_bv_ult(env";
    case SymbolTag::BV_SLT:
      return "zolt_make_bv_slt(env";
    case SymbolTag::BV_ULE:
      return "zolt_make_bv_uleq(env";
    case SymbolTag::BV_SLE:
      return "zolt_make_bv_sleq(env";
    case SymbolTag::BV_COMP:
      return "zolt_make_bv_comp(env";
    case SymbolTag::BV_NEG:
      return "zolt_make_bv_neg(env";
    // The flat interface's names of the three word operations.
    case SymbolTag::BV_ADD:
      return "zolt_make_bv_plus(env";
    case SymbolTag::BV_SUB:
      return "zolt_make_bv_minus(env";
    case SymbolTag::BV_MUL:
      return "zolt_make_bv_times(env";
    case SymbolTag::BV_UDIV:
      return "zolt_make_bv_udiv(env";
    case SymbolTag::BV_SDIV:
      return "zolt_make_bv_sdiv(env";
    case SymbolTag::BV_UREM:
      return "zolt_make_bv_urem(env";
    case SymbolTag::BV_SREM:
      return "zolt_make_bv_srem(env";
    case SymbolTag::BV_LSHL:
      return "zolt_make_bv_lshl(env";
    case SymbolTag::BV_LSHR:
      return "zolt_make_bv_lshr(env";
    case SymbolTag::BV_ASHR:
      return "zolt_make_bv_ashr(env";
    case SymbolTag::ARRAY_READ:
      return "zolt_make_array_read(env";
    case SymbolTag::ARRAY_WRITE:
      return "zolt_make_array_write(env";
    default:
      return nullptr;
  }
}

// The line that stops the program's compilation at a piece the flat
// interface cannot rebuild under the name the trace would give it.
std::string error_line(const std::string& what) {
  // Quoting through c_literal keeps the directive on one line even when the name contains a line
  // break.
  return "#error " + CApiTracer::c_literal("no C statement for " + what) + "\n";
}

}  // namespace

CApiTracer::CApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out, bool dump_config)
    : ApiTracer(config, mgr, out) {
  // A null configuration makes the header leave a placeholder comment in set_config instead of the
  // settings.
  print_header(dump_config ? config : nullptr);
}

// Writes nothing. The header must be printed before the first traced call, since the destructor
// closes main in any case.
CApiTracer::CApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out, DeferHeader)
    : ApiTracer(config, mgr, out) {}

// The trace becomes a complete C program only here, so the output stream must outlive the tracer.
CApiTracer::~CApiTracer() { print_footer(); }

std::string CApiTracer::c_literal(const std::string& text) {
  std::string lit = "\"";
  char prev = 0;
  for (char c : text) {
    // Plain char may be signed. Through the unsigned value, bytes from 0x80 up fail the
    // control-character test and are copied unchanged.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      lit += '\\';
      lit += c;
    } else if (u < 0x20 || u == 0x7f) {
      // Three octal digits: a digit that follows cannot extend the escape.
      char esc[5];
      // A line feed, value 10, becomes \012. The buffer holds the backslash, three digits and the
      // terminating zero.
      std::snprintf(esc, sizeof esc, "\\%03o", u);
      lit += esc;
    } else if (c == '?' && prev == '?') {
      // No two question marks in a row, which would start a trigraph.
      lit += "\\?";
    } else {
      lit += c;
    }
    // Holds the source character, not its escaped form, so three question marks in a row come out
    // as ?\?\? with the second and third escaped.
    prev = c;
  }
  lit += '"';
  return lit;
}

std::string CApiTracer::do_get_zoltrix_include() const { return "#include \"zoltrix.h\"\n"; }

std::string CApiTracer::do_get_make_env() const { return "env = zolt_create_env(cfg);\n"; }

// ------------------------------------------------------------ the frame

void CApiTracer::print_header(const Configuration* configuration) {
  // The text runs from the includes through the helper functions to the point in main where env
  // exists. Everything traced later lands in the body of main, so the variables it declares share
  // one scope until the footer closes it.
  out << "/* C API trace generated by Zoltrix */\n";
  const long now = static_cast<long>(std::time(nullptr));
  struct tm local = get_local_time(&now);
  char date[255];
  // strftime answers 0 when the text does not fit, and the buffer is then undefined, so the date
  // line is left out.
  if (std::strftime(date, sizeof date, "%c", &local) > 0) {
    out << "/* on " << date << " */\n";
  }
  out << "#include <stdio.h>\n#include <stdlib.h>\n#include <assert.h>\n#include <gmp.h>\n"
      << do_get_zoltrix_include() << "\n";
  out << "static int allsat_callback(zolt_term *model, int size, void *user_data)\n"
         "{\n"
         "    static int numcalls = 0;\n"
         "    int i;\n"
         "    FILE *out = (FILE *)user_data;\n"
         "    fprintf(out, \"allsat_callback(%d): \", ++numcalls);\n"
         "    for (i = 0; i < size; ++i) {\n"
         "        fprintf(out, \"%lu \", (unsigned long)zolt_term_id(model[i]));\n"
         "    }\n"
         "    fprintf(out, \"\\n\");\n"
         "    fflush(out);\n"
         "    return 1;\n"
         "}\n\n";
  out << "static void set_config(zolt_config cfg)\n{\n";
  if (configuration) {
    ConfigurationSetter setter;
    setter.dump(configuration, out, TraceConfigPrinter("    "));
  } else {
    out << "    /* set config settings here */\n";
  }
  out << "}\n\n";
  out << "static void get_model(zolt_env env)\n"
         "{\n"
         "    zolt_model_iterator it = zolt_create_model_iterator(env);\n"
         "    assert(!ZOLT_ERROR_MODEL_ITERATOR(it));\n"
         "    while (zolt_model_iterator_has_next(it)) {\n"
         "        zolt_term t, v;\n"
         "        int res;\n"
         "        res = zolt_model_iterator_next(it, &t, &v);\n"
         "        assert(res == 0);\n"
         "    }\n"
         "    zolt_destroy_model_iterator(it);\n"
         "}\n\n";
  out << "static void print_result(FILE *out, zolt_result res)\n"
         "{\n"
         "    switch (res) {\n"
         "    case ZOLT_SAT: fprintf(out, \"sat\\n\"); break;\n"
         "    case ZOLT_UNSAT: fprintf(out, \"unsat\\n\"); break;\n"
         "    default: fprintf(out, \"unknown\\n\"); break;\n"
         "    }\n"
         "    fflush(out);\n"
         "}\n\n";
  // The three array pointers start as NULL because later statements free the old array before each
  // allocation, and the footer frees whatever is left. The number num is initialised once here for
  // the mpz_set_str statements and cleared in the footer. The configuration is destroyed only
  // after env was created from it.
  out << "int main(int argc, const char **argv)\n"
         "{\n"
         "    int res;\n"
         "    zolt_result status;\n"
         "    FILE *out;\n"
         "    mpz_t num;\n"
         "    zolt_type *tps;\n"
         "    zolt_term *args;\n"
         "    zolt_term *important;\n"
         "    zolt_config cfg;\n"
         "    zolt_env env;\n"
         "    zolt_term formula;\n"
         "    zolt_term val;\n\n"
         "    out = stdout;\n"
         "    mpz_init(num);\n"
         "    tps = NULL;\n"
         "    args = NULL;\n"
         "    important = NULL;\n\n"
         "    cfg = zolt_create_config();\n"
         "    set_config(cfg);\n"
      << "    " << do_get_make_env() << "    zolt_destroy_config(cfg);\n\n";
  out.flush();
}

void CApiTracer::print_footer() {
  out << "    if (tps) { free(tps); }\n"
         "    if (args) { free(args); }\n"
         "    if (important) { free(important); }\n"
         "    zolt_destroy_env(env);\n"
         "    mpz_clear(num);\n"
         "    return 0;\n"
         "}\n";
  out.flush();
}

// ------------------------------------------------------------ types, symbols and terms

std::string CApiTracer::do_get_type(const Type* t) {
  // A type gets one C variable for the whole program, so a second request only returns the name.
  // Statements for new types are queued in pending_type_statements; the caller must write them out
  // before any text that uses the name.
  auto known = type_var_names.find(t);
  if (known != type_var_names.end()) {
    return known->second;
  }
  auto name_of = [this](const Type* u) -> const std::string* {
    auto it = type_var_names.find(u);
    return it == type_var_names.end() ? nullptr : &it->second;
  };
  // A type waits below the components it still needs; the name it draws
  // each time it comes to the top is what the program's numbering shows.
  std::vector<const Type*> stack{t};
  while (!stack.empty()) {
    const Type* u = stack.back();
    // A component can be on the stack twice, as for an array from Int to Int; the second copy
    // already has a name and is dropped.
    if (name_of(u)) {
      stack.pop_back();
      continue;
    }
    // For an array from Int to Real in a fresh program, the array draws tp0 and waits, Real
    // becomes tp1, Int tp2, and the array then draws tp3. The name tp0 is never declared, so gaps
    // in the numbering are normal.
    const std::string name = "tp" + std::to_string(next_type_index++);
    std::string decl;
    std::vector<const Type*> args;
    const Type* result = nullptr;
    unsigned long width = 0;
    if (u == mgr->get_bool_type()) {
      decl = "    zolt_type " + name + " = zolt_get_bool_type(env);\n";
    } else if (u == mgr->get_real_type()) {
      decl = "    zolt_type " + name + " = zolt_get_rational_type(env);\n";
    } else if (u == mgr->get_int_type()) {
      decl = "    zolt_type " + name + " = zolt_get_integer_type(env);\n";
    } else if (mgr->is_bv_type(u, &width)) {
      decl = "    zolt_type " + name + " = zolt_get_bv_type(env, " + std::to_string(width) + ");\n";
    } else if (u->get_num_components() == 3 && u->get_component(0) == mgr->get_array_marker_type()) {
      // Component 0 is the array marker, 1 the index type and 2 the element type.
      const std::string* index = name_of(u->get_component(1));
      const std::string* element = name_of(u->get_component(2));
      if (!index || !element) {
        if (!index) {
          stack.push_back(u->get_component(1));
        }
        if (!element) {
          stack.push_back(u->get_component(2));
        }
        // The array type stays on the stack and is examined again once the components above it
        // have names.
        continue;
      }
      decl = "    zolt_type " + name + " = zolt_get_array_type(env, " + *index + ", " + *element + ");\n";
    } else if (mgr->is_function_type(u, &args, &result)) {
      bool waits = false;
      for (const Type* a : args) {
        if (!name_of(a)) {
          stack.push_back(a);
          waits = true;
        }
      }
      if (!name_of(result)) {
        stack.push_back(result);
        waits = true;
      }
      // All missing argument and result types are pushed in one pass before the function type is
      // put off, so it needs no further visit per argument.
      if (waits) {
        continue;
      }
      // The program has one tps array, so the previous one is freed first and the entries are
      // filled right before the call that reads them. Two arguments give an allocation of 2, then
      // tps[0] and tps[1].
      decl = "    if (tps) { free(tps); }\n    tps = (zolt_type *)malloc(sizeof(zolt_type) * " +
             std::to_string(args.size()) + ");\n";
      for (std::size_t i = 0; i < args.size(); ++i) {
        decl += "    tps[" + std::to_string(i) + "] = " + *name_of(args[i]) + ";\n";
      }
      decl += "    zolt_type " + name + " = zolt_get_function_type(env, tps, " + std::to_string(args.size()) + ", " +
              *name_of(result) + ");\n";
    } else if (u->is_simple() && u != mgr->get_fprounding_type() && !mgr->is_enum_type(u)) {
      decl = "    zolt_type " + name + " = zolt_get_simple_type(env, " + c_literal(u->get_name()) + ");\n";
    } else {
      // Floating-point and rounding-mode sorts, enumerations and other
      // compound types: zolt_get_simple_type would make an uninterpreted
      // sort of that name, and the replay would answer another problem.
      decl = error_line("the type " + u->to_str());
    }
    // Queued only when the components have their names, so the queue lists a component before the
    // types built on it.
    pending_type_statements.push_back(decl);
    // A type that ended in an #error line is named too. Without that, a compound type waiting for
    // it would push it again forever.
    type_var_names[u] = name;
    stack.pop_back();
  }
  return type_var_names[t];
}

std::string CApiTracer::declaration(const Symbol* s, const std::string& type_name) {
  // The variable is d followed by the symbol's id, which do_get_str rebuilds when a term uses the
  // symbol. The statement names the type variable, so that variable's declaration has to be
  // written earlier.
  return "    zolt_decl d" + std::to_string(s->get_id()) + " = zolt_declare_function(env, " + c_literal(s->get_name()) +
         ", " + type_name + ");\n";
}

void CApiTracer::write_pending_types() {
  for (const std::string& s : pending_type_statements) {
    out << s;
  }
  // Emptied after writing, because a repeated statement would declare the same C variable twice.
  pending_type_statements.clear();
}

void CApiTracer::trace_type_declaration(const Type* type) {
  pending_type_statements.clear();
  do_get_type(type);
  write_pending_types();
}

void CApiTracer::trace_symbol_declaration(const Symbol* symbol) {
  pending_type_statements.clear();
  // The set is shared with do_get_str: a symbol declared here is not declared again by the first
  // term that uses it, and one first met in a term produces nothing here.
  if (declared_symbols.count(symbol)) {
    return;
  }
  declared_symbols.insert(symbol);
  const std::string type_name = do_get_type(symbol->get_type());
  write_pending_types();
  out << declaration(symbol, type_name);
}

// Returns the start of the C expression that builds a term with this symbol. A constant gets a
// finished call, a symbol with arguments gets one left open for them, and an empty string means
// that an #error line was queued instead. Statements the expression depends on go to the pending
// lists, which do_print_formula must empty before or together with the term.
std::string CApiTracer::do_get_str(const Symbol* s) {
  const std::string id = std::to_string(s->get_id());
  QNumber value;
  unsigned long width = 0;
  if (mgr->is_number(s, &value)) {
    std::ostringstream text;
    text << value;
    const Type* type = s->get_type();
    if (mgr->is_bv_type(type, &width)) {
      // The value 5 of width 8 becomes zolt_make_bv_number(env, "5", 8, 10).
      return "zolt_make_bv_number(env, " + c_literal(text.str()) + ", " + std::to_string(width) + ", 10)";
    }
    if (type == mgr->get_int_type() || type == mgr->get_real_type()) {
      return "zolt_make_number(env, " + c_literal(text.str()) + ")";
    }
    // A floating-point constant: its value is a bit pattern, which
    // zolt_make_number would read as an integer.
    pending_symbol_statements.emplace_back(s, error_line("the constant " + std::string(s->get_name())));
    return std::string();
  }
  const SymbolTag::tag tag = mgr->get_tag(s);
  // The range test relies on the enumeration order, with TRUE first and ARRAY_CONST last. A tag
  // inside the range without a case below falls through to the checks after the block.
  if (tag >= SymbolTag::TRUE && tag <= SymbolTag::ARRAY_CONST) {
    if (const char* head = plain_head(tag)) {
      return head;
    }
    unsigned long a = 0;
    unsigned long b = 0;
    QNumber modulus;
    switch (tag) {
      case SymbolTag::TRUE:
        return "zolt_make_true(env)";
      case SymbolTag::FALSE:
        return "zolt_make_false(env)";
      case SymbolTag::INT_MOD_CONGR: {
        mgr->is_int_modular_congruence(s, &modulus);
        std::ostringstream m;
        m << modulus;
        // The modulus goes through the program's one mpz_t, set right
        // before the statement that reads it.
        pending_symbol_statements.emplace_back(s, "    mpz_set_str(num, " + c_literal(m.str()) + ", 10);\n");
        // The head passes the variable num, not the modulus itself, so it is right only directly
        // after the mpz_set_str statement queued above.
        return "zolt_make_int_modular_congruence(env, num";
      }
      case SymbolTag::BV_EXTRACT:
        mgr->is_bv_extract(s, &a, &b);
        // The parameters come before the operand: bits 7 and 0 of term 12 give
        // zolt_make_bv_extract(env, 7, 0, t12).
        return "zolt_make_bv_extract(env, " + std::to_string(a) + ", " + std::to_string(b);
      case SymbolTag::BV_ROL:
        mgr->is_bv_rotate_left(s, &a);
        return "zolt_make_bv_rol(env, " + std::to_string(a);
      case SymbolTag::BV_ROR:
        mgr->is_bv_rotate_right(s, &a);
        return "zolt_make_bv_ror(env, " + std::to_string(a);
      case SymbolTag::BV_ZEXT:
        mgr->is_bv_zero_extend(s, &a);
        return "zolt_make_bv_zext(env, " + std::to_string(a);
      case SymbolTag::BV_SEXT:
        mgr->is_bv_sign_extend(s, &a);
        return "zolt_make_bv_sext(env, " + std::to_string(a);
      case SymbolTag::ARRAY_CONST:
        // The type variable may be new; its statement waits in pending_type_statements, which is
        // written before the terms.
        return "zolt_make_array_const(env, " + do_get_type(s->get_output_type());
      default:
        break;
    }
  }
  if (mgr->is_interpreted(s) || mgr->is_variable(s) || s->is_abstract_constant()) {
    // Built-in operators beyond the table (floating point, quantifiers,
    // conversions, transcendental functions, rounding modes), enumeration
    // values and bound variables: declared under their names they would be
    // refused, or would stand for something else.
    pending_symbol_statements.emplace_back(s, error_line("the operator " + std::string(s->get_name())));
    return std::string();
  }
  if (!declared_symbols.count(s)) {
    declared_symbols.insert(s);
    // Evaluating do_get_type here queues any missing type statements, and those are written ahead
    // of all the declarations.
    pending_declarations.push_back(declaration(s, do_get_type(s->get_type())));
  }
  // Symbol 12 gives zolt_make_uf(env, d12 with the parenthesis open for the argument array, or the
  // finished zolt_make_constant(env, d12) when it takes no arguments.
  return s->get_arity() > 0 ? "zolt_make_uf(env, d" + id : "zolt_make_constant(env, d" + id + ")";
}

void CApiTracer::do_print_formula(const Term_* t) {
  // Text is gathered in the pending lists first and written at the end, since a type or
  // declaration may turn up only while a later subterm is visited. The set printed_terms is not
  // cleared: it spans the whole program, so a subterm known from an earlier call is referred to by
  // its variable.
  term_statements.clear();
  pending_symbol_statements.clear();
  pending_type_statements.clear();
  pending_declarations.clear();
  term_stack.assign(1, t);
  // An explicit stack: a term is written once all its arguments have
  // variables, so deep terms need no deep recursion.
  while (!term_stack.empty()) {
    const Term_* u = term_stack.back();
    // Reached when a shared subterm was pushed by two parents, or when the term was written by an
    // earlier call.
    if (printed_terms.count(u)) {
      term_stack.pop_back();
      continue;
    }
    bool pushed = false;
    for (const Term_* a : *u) {
      if (!printed_terms.count(a)) {
        term_stack.push_back(a);
        pushed = true;
      }
    }
    // The term stays below its arguments and is looked at again later. For and(x, not x), x and
    // not x are pushed, then x once more above not x; x is written, then not x, the older copy of
    // x is dropped, and the conjunction comes last.
    if (pushed) {
      continue;
    }
    term_stack.pop_back();
    printed_terms.insert(u);
    pending_symbol_statements.clear();
    const Symbol* s = u->get_symbol();
    const std::string head = do_get_str(s);
    // str empties the text and clear resets the stream state; the one stream is reused for each
    // term.
    scratch.str(std::string());
    scratch.clear();
    // These lines join the text of the term itself, so the sort by id below cannot separate an
    // mpz_set_str from the statement that reads num.
    for (const auto& p : pending_symbol_statements) {
      scratch << p.second;
    }
    pending_symbol_statements.clear();
    const std::string id = std::to_string(u->get_id());
    if (head.empty()) {
      // The #error line stands in for the statement.
    } else if (u->get_arity() > 0 && mgr->is_uninterpreted_function(s)) {
      // An uninterpreted function takes its arguments as an array. The program's single args array
      // is freed, allocated and filled right before the call, so f over terms 3 and 5 sets args[0]
      // = t3 and args[1] = t5.
      scratch << "    if (args) { free(args); }\n    args = (zolt_term *)malloc(sizeof(zolt_term) * " << u->get_arity()
              << ");\n";
      for (std::size_t k = 0; k < u->get_arity(); ++k) {
        scratch << "    args[" << k << "] = t" << u->get_child(k)->get_id() << ";\n";
      }
      scratch << "    zolt_term t" << id << " = " << head << ", args);\n";
    } else if (u->get_arity() > 0) {
      // Built-in operators take their arguments one by one, after env and any parameters already
      // in the head.
      scratch << "    zolt_term t" << id << " = " << head;
      for (const Term_* a : *u) {
        scratch << ", t" << a->get_id();
      }
      scratch << ");\n";
    } else {
      // Without arguments the head is already a finished call, so only the semicolon is missing.
      scratch << "    zolt_term t" << id << " = " << head << ";\n";
    }
    term_statements.emplace_back(u, scratch.str());
  }
  // The order matters to the C compiler: declarations name type variables, and terms name
  // declaration variables.
  write_pending_types();
  for (const std::string& d : pending_declarations) {
    out << d;
  }
  pending_declarations.clear();
  // Ids grow with creation, so each statement follows those of its
  // arguments.
  sortimpl::sort(term_statements.data(), term_statements.size(), ByTermId());
  for (const auto& [u, text] : term_statements) {
    out << text;
  }
  term_statements.clear();
}

// ------------------------------------------------------------ the traced calls

void CApiTracer::trace_check() {
  // The variable status is declared in the header, so the statement can be repeated for each solve
  // without a redeclaration.
  out << "    status = zolt_solve(env);\n    print_result(out, status);\n\n";
  flush();
}

void CApiTracer::trace_push_backtrack_point() {
  out << "    res = zolt_push_backtrack_point(env);\n    assert(res == 0);\n\n";
  flush();
}

void CApiTracer::trace_pop_backtrack_point() {
  out << "    res = zolt_pop_backtrack_point(env);\n    assert(res == 0);\n\n";
  flush();
}

void CApiTracer::trace_reset_assertions() {
  out << "    res = zolt_reset_env(env);\n    assert(res == 0);\n\n";
  flush();
}

void CApiTracer::trace_new_interpolation_group() {
  // The assertion accepts any non-negative answer, unlike the calls around it, which must answer
  // 0.
  out << "    res = zolt_create_itp_group(env);\n    assert(res >= 0);\n\n";
  flush();
}

void CApiTracer::trace_set_interpolation_group(int group) {
  // The group number is written as a literal from the traced run, so the replay depends on its
  // groups being numbered the same way.
  out << "    res = zolt_set_itp_group(env, " << group << ");\n    assert(res == 0);\n\n";
  flush();
}

void CApiTracer::trace_get_model() {
  out << "    get_model(env);\n\n";
  flush();
}

void CApiTracer::trace_assert_formula(const Term_* term) {
  // Comes before the text below because that text names the term's variable. It may write nothing
  // when the term is already known, and the variable is then still in scope, being declared
  // directly in main.
  do_print_formula(term);
  out << "    formula = t" << term->get_id()
      << ";\n    assert(!ZOLT_ERROR_TERM(formula));\n    res = zolt_assert_formula(env, formula);\n"
         "    assert(res == 0);\n\n";
  flush();
}

void CApiTracer::trace_get_model_value(const Term_* term) {
  do_print_formula(term);
  out << "    val = zolt_get_model_value(env, t" << term->get_id() << ");\n    assert(!ZOLT_ERROR_TERM(val));\n\n";
  flush();
}

void CApiTracer::trace_get_unsat_core() {
  // The braces give the block its own scope, so the same local names can be declared again each
  // time the call is traced.
  out << "    {\n"
         "        zolt_term *unsatcore;\n"
         "        size_t core_size;\n"
         "        unsatcore = zolt_get_unsat_core(env, &core_size);\n"
         "        assert(unsatcore != NULL);\n"
         "        zolt_free(unsatcore);\n"
         "    }\n\n";
  flush();
}

void CApiTracer::trace_get_unsat_assumptions() {
  out << "    {\n"
         "        zolt_term *unsat_assumptions;\n"
         "        size_t assumps_size;\n"
         "        unsat_assumptions = zolt_get_unsat_assumptions(env, &assumps_size);\n"
         "        assert(unsat_assumptions != NULL);\n"
         "        zolt_free(unsat_assumptions);\n"
         "    }\n\n";
  flush();
}

void CApiTracer::trace_get_interpolant(const std::vector<int>& groups) {
  const std::size_t n = groups.size();
  out << "    {\n        int groups_of_a[" << n << "] = {\n";
  for (std::size_t i = 0; i < n; ++i) {
    // The comma is left out after the last entry: groups 1 and 3 give an array of 2 holding 1,
    // then 3.
    out << "            " << groups[i] << (i + 1 < n ? ",\n" : "\n");
  }
  out << "        };\n        zolt_term itp = zolt_get_interpolant(env, groups_of_a, " << n
      << ");\n        assert(!ZOLT_ERROR_TERM(itp));\n    }\n\n";
  flush();
}

void CApiTracer::trace_check_allsat(const std::vector<const Term_*>& terms) {
  // All the terms are written first, so that their variables exist before the array is filled from
  // them.
  for (const Term_* t : terms) {
    do_print_formula(t);
  }
  // The array important is shared with the statements for solving under assumptions, so whatever
  // an earlier call left there is freed first.
  out << "    if (important) { free(important); }\n    important = (zolt_term *)malloc(sizeof(zolt_term) * "
      << terms.size() << ");\n";
  for (std::size_t k = 0; k < terms.size(); ++k) {
    out << "    important[" << k << "] = t" << terms[k]->get_id() << ";\n";
  }
  // In the replay, -1 stops the program, 0 prints unsat and any other answer prints sat. The
  // callback receives out as its user data and prints the models to it.
  out << "    res = zolt_all_sat(env, important, " << terms.size()
      << ", (zolt_all_sat_model_callback)allsat_callback, out);\n"
         "    assert(res != -1);\n"
         "    if (res == 0) {\n"
         "        fprintf(out, \"unsat\\n\");\n"
         "    } else {\n"
         "        fprintf(out, \"sat\\n\");\n"
         "    }\n"
         "    fflush(out);\n\n";
  flush();
}

void CApiTracer::trace_check_with_assumptions(const std::vector<Lit>& lits) {
  // A literal is a term's address with the negation in bit 0, which presumes that terms lie at
  // even addresses. Masking that bit recovers the term.
  auto atom = [](Lit l) { return reinterpret_cast<const Term_*>(l & ~Lit(1)); };
  for (Lit l : lits) {
    // Only the term without its sign gets a statement and a variable; a negation is built inside
    // the array assignment below.
    do_print_formula(atom(l));
  }
  out << "    if (important) { free(important); }\n    important = (zolt_term *)malloc(sizeof(zolt_term) * "
      << lits.size() << ");\n";
  for (std::size_t k = 0; k < lits.size(); ++k) {
    const std::string var = std::string("t").append(std::to_string(atom(lits[k])->get_id()));
    // With term 9 behind it, a literal with bit 0 set is written as zolt_make_not(env, t9) and one
    // with it clear as t9. The order of the literals is kept.
    out << "    important[" << k << "] = " << ((lits[k] & 1) ? "zolt_make_not(env, " + var + ")" : var) << ";\n";
  }
  out << "    status = zolt_solve_with_assumptions(env, important, " << lits.size()
      << ");\n    print_result(out, status);\n\n";
  flush();
}

}  // namespace zolt
