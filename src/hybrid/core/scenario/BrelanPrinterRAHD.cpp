// The RAHD printer: the core kinds of real-arithmetic formulas, with the
// names renamed injectively into letters and digits.
#include "hybrid/core/scenario/BrelanPrinterRAHD.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/ustring.h"

struct BrelanPrinterRAHD_TAG {
  PrinterBase_TAG parent;
  // The written name of every name printed so far, keyed by its own text.
  std::map<std::string, std::string>* names;
  // The written names taken so far.
  std::set<std::string>* taken;
  // (own text, written name) of the names written otherwise, in order.
  std::vector<std::pair<std::string, std::string>>* renamed;
};

namespace {

// Priorities of the operators (higher binds tighter); the master starts at 0.
enum {
  PREC_OR = 5,
  PREC_AND = 6,
  PREC_RELATION = 9,
  PREC_PLUS = 13,
  PREC_MOD = 14,
  PREC_TIMES = 15,
  PREC_UNARY = 17,
};

MarvoEnv_ptr env_of(PrinterBase_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

struct Out {
  PrinterBase_ptr self;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  int s(const std::string& text) const { return s(text.c_str()); }
  int n(node_ptr node, int priority) const { return printer_base_throw_print_node(self, node, priority); }
};

// left op right, both at the operator's priority; in parentheses when the
// context binds as tight or tighter, or always.
int binary(const Out& o, node_ptr n, const char* op, int prec, int context, bool always) {
  const bool paren = always || context >= prec;
  if (paren && !o.s("(")) return 0;
  if (car(n) != Nil && !(o.n(car(n), prec) && o.s(" ") && o.s(op) && o.s(" "))) return 0;
  if (!o.n(cdr(n), prec)) return 0;
  return paren ? o.s(")") : 1;
}

int unary(const Out& o, const char* op, node_ptr operand, int context) {
  const bool paren = context >= PREC_UNARY;
  return (!paren || o.s("(")) && o.s(op) && o.n(operand, PREC_UNARY) && (!paren || o.s(")"));
}

const char* text_of(node_ptr string_node) {
  return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(string_node));
}

bool is_name(node_ptr n) {
  if (n == Nil || n == NODE_NO_VALUE) return false;
  switch (node_get_type(n)) {
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      return true;
    case ATTIME:
      return is_name(car(n));
    default:
      return false;
  }
}

// The text a name stands for: an atom's text and index, the infix text of
// the other names.
std::string own_text(PrinterBase_ptr self, node_ptr n) {
  if (node_get_type(n) == ATOM) {
    std::string text = text_of(car(n));
    if (cdr(n) != Nil) text += std::to_string(NODE_TO_INT(cdr(n)));
    return text;
  }
  char* printed = sprint_node(MarvoEnv_get_wff_printer(env_of(self)), n);
  std::string text = printed != nullptr ? printed : "";
  if (printed != nullptr) MMfree(printed);
  return text;
}

// The written name of a name: its letters and digits, unless another name
// has that form already (or it is empty or would read as a number), then
// the first numbered form left free.
const std::string& written_name(BrelanPrinterRAHD_ptr self, const std::string& own) {
  auto known = self->names->find(own);
  if (known != self->names->end()) return known->second;
  std::string plain;
  for (unsigned char c : own) {
    if (std::isalnum(c) != 0) plain += static_cast<char>(c);
  }
  if (plain.empty() || std::isdigit(static_cast<unsigned char>(plain[0])) != 0) plain = "v" + plain;
  std::string name = plain;
  for (int k = 1; self->taken->count(name) != 0; ++k) name = plain + "x" + std::to_string(k);
  self->taken->insert(name);
  if (name != own) self->renamed->emplace_back(own, name);
  return self->names->emplace(own, name).first->second;
}

// A negative value with a blank after its minus sign.
std::string number_text(int value) {
  if (value < 0) return "- " + std::to_string(-static_cast<long long>(value));
  return std::to_string(value);
}

bool is_negative_signed_word(node_ptr n) {
  return n != Nil && n != NODE_NO_VALUE && node_get_type(n) == NUMBER_SIGNED_WORD &&
         WordNumber_get_sign(reinterpret_cast<WordNumber_ptr>(car(n)));
}

int brelan_printer_rahd_print_node(PrinterBase_ptr base, node_ptr n, int priority) {
  auto* self = BRELAN_PRINTER_RAHD(base);
  const Out o{base};
  if (n == Nil) return 1;
  if (n == NODE_NO_VALUE) return o.s("*no value*");
  if (is_name(n)) return o.s(written_name(self, own_text(base, n)));
  switch (node_get_type(n)) {
    case CONSTANTS:
      return o.s("CONSTANTS ") && o.n(car(n), 0) && o.s(";");
    case FALSE:
      return o.s("FALSE");
    case TRUE:
      return o.s("TRUE");
    case SELF:
      return o.s("self");
    case NUMBER:
      return o.s(number_text(node_get_int(n)));
    case NUMBER_FRAC: {
      // Without the "f'" of the literal.
      const std::string text = text_of(car(n));
      return o.s(text.size() > 2 ? text.substr(2) : std::string());
    }
    case NUMBER_REAL:
    case NUMBER_EXP:
      return o.s(text_of(car(n)));
    case OR:
      return binary(o, n, "\\/", PREC_OR, priority, true);
    case AND:
      return binary(o, n, "/\\", PREC_AND, priority, true);
    case EQUAL:
      return binary(o, n, "=", PREC_RELATION, priority, false);
    case NOTEQUAL:
      return binary(o, n, "!=", PREC_RELATION, priority, false);
    case LT:
      return binary(o, n, "<", PREC_RELATION, priority, false);
    case GT:
      return binary(o, n, ">", PREC_RELATION, priority, false);
    case LE:
      return binary(o, n, "<=", PREC_RELATION, priority, false);
    case GE:
      return binary(o, n, ">=", PREC_RELATION, priority, false);
    case MOD:
      return binary(o, n, "mod", PREC_MOD, priority, false);
    case TIMES:
      return binary(o, n, "*", PREC_TIMES, priority, false);
    case PLUS:
      if (cdr(n) == Nil) return unary(o, "+", car(n), priority);
      return binary(o, n, "+", PREC_PLUS, priority, false);
    case MINUS:
      if (cdr(n) == Nil) return unary(o, "-", car(n), priority);
      return binary(o, n, "-", PREC_PLUS, priority, false);
    case UMINUS:
      return unary(o, is_negative_signed_word(car(n)) ? "- " : "-", car(n), priority);
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(base)),
                              "brelan_printer_rahd_print_node: not supported type = %d", node_get_type(n));
  }
}

void brelan_printer_rahd_finalize(Object_ptr object, void* arg) {
  auto* self = BRELAN_PRINTER_RAHD(object);
  delete self->names;
  delete self->taken;
  delete self->renamed;
  printer_base_finalize(object, arg);
}

}  // namespace

BrelanPrinterRAHD_ptr BrelanPrinterRAHD_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<BrelanPrinterRAHD_ptr>(MMalloc(sizeof(BrelanPrinterRAHD_TAG)));
  printer_base_init(PRINTER_BASE(self), env, name, NODE_CORE_KIND_FIRST, NODE_CORE_KIND_LAST - NODE_CORE_KIND_FIRST + 1,
                    true);
  self->names = new std::map<std::string, std::string>;
  self->taken = new std::set<std::string>;
  self->renamed = new std::vector<std::pair<std::string, std::string>>;
  PRINTER_BASE(self)->print_node = brelan_printer_rahd_print_node;
  OBJECT(self)->finalize = brelan_printer_rahd_finalize;
  return self;
}

void BrelanPrinterRAHD_destroy(BrelanPrinterRAHD_ptr self) { Object_destroy(OBJECT(self), nullptr); }

bool BrelanPrinterRAHD_print_renaming(const BrelanPrinterRAHD_ptr self, std::FILE* file) {
  for (const auto& [own, name] : *self->renamed) {
    if (std::fprintf(file, "%s %s\n", own.c_str(), name.c_str()) < 0) return false;
  }
  return true;
}
