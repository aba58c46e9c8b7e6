// The printers of the timed kinds over the extension layer's printers.
#include "extension/core/time/printers/TimedPrinters.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/node.h"
#include "extension/core/time/TimedCompile.h"
#include "extension/core/walkers/TavoxNode.h"

namespace {

// The priority of the temporal prefix operators.
constexpr int kTemporal = 8;

using TimedOut = PrinterOut;

// An interval whose upper bound is the number -1: the form timed models
// give an interval open to +oo.
bool has_minus_one_bound(node_ptr n) {
  // The operand sits in car(n) and the interval in cdr(n). Nil is tested before each type read, so
  // a missing interval or bound gives false. An interval 3..-1 gives true and 3..5 gives false.
  node_ptr interval = cdr(n);
  if (interval == Nil || node_get_type(interval) != TWODOTS) return false;
  node_ptr high = cdr(interval);
  return high != Nil && node_get_type(high) == NUMBER && node_get_int(high) == -1;
}

void timed_printer_finalize(Object_ptr object, void* arg) { printer_base_finalize(object, arg); }

}  // namespace

// Results are success flags: each && chain stops at the first piece that fails to print and passes
// that failure up. Kinds not handled here go to the extension layer's printer with the caller's
// priority unchanged.
int timed_printer_wff_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  const TimedOut o{self};
  if (n == Nil) return 1;
  // Compared as a pointer before the node's kind is read, like Nil above.
  if (n == NODE_NO_VALUE) return o.s("*no value*");
  const int kind = node_get_type(n);
  switch (kind) {
    case CLOCK:
      return o.s("clock");
    case TIME:
      return o.s("time");
    case TIME_UNTIL:
      return o.s("time_until(") && o.n(car(n), 0) && o.s(")");
    case TIME_SINCE:
      return o.s("time_since(") && o.n(car(n), 0) && o.s(")");
    case X_TILDE:
    case Y_TILDE: {
      // For an integer this is the same test as priority >= kTemporal. The operand is printed at
      // priority 8, so X~ directly inside X~ gets parentheses, while an outermost one at priority
      // 0 does not.
      const bool paren = priority > 7;
      return (!paren || o.s("(")) && o.s(kind == X_TILDE ? " X~ " : " Y~ ") && o.n(car(n), kTemporal) &&
             (!paren || o.s(")"));
    }
    default:
      break;
  }
  const char* head = printer_bounded_temporal_head(kind);
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  // The order of the tests matters: cdr(n) is only read as an interval once head shows that the
  // kind is a bounded temporal operator. With time domain 1, a bound of -1 is left to the
  // extension layer's printer.
  if (head != nullptr && Timed_time_domain(env) != 1 && has_minus_one_bound(n)) {
    const bool paren = priority >= kTemporal;
    // For 3..-1 this writes head, then "3,+oo) ", then the operand; the -1 itself is never
    // printed.
    return (!paren || o.s("(")) && o.s(head) && o.n(car(cdr(n)), 0) && o.s(",+oo) ") && o.n(car(n), kTemporal) &&
           (!paren || o.s(")"));
  }
  return tavox_printer_wff_print_node(self, n, priority);
}

// The timed kinds write their own parentheses whatever the priority, which only matters to the
// fallback printer.
int timed_printer_sexp_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  const TimedOut o{self};
  if (n == Nil) return o.s(" Nil ");
  if (n == NODE_NO_VALUE) return o.s("*no value*");
  int ok = 0;
  switch (node_get_type(n)) {
    case URGENT:
      ok = o.s("\n(URGENT ") && o.n(car(n), 0) && o.s(")");
      break;
    case TIME_UNTIL:
      ok = o.s("\n(TIME_UNTIL( ") && o.n(car(n), 0) && o.s("))");
      break;
    case TIME_SINCE:
      ok = o.s("\n(TIME_SINCE( ") && o.n(car(n), 0) && o.s("))");
      break;
    case X_TILDE:
      ok = o.s("\n(X~ ") && o.n(car(n), 0) && o.s(")");
      break;
    case Y_TILDE:
      ok = o.s("\n(Y~ ") && o.n(car(n), 0) && o.s(")");
      break;
    case CLOCK:
      ok = o.s("(CLOCK)");
      break;
    case TIME:
      ok = o.s("(TIME)");
      break;
    default:
      // Returns directly, so the newline added below follows only the timed kinds.
      return tavox_printer_sexp_print_node(self, n, priority);
  }
  return ok && o.s("\n");
}

PrinterBase_ptr TimedPrinterWff_create(MarvoEnv_ptr env, const char* name) {
  PrinterBase_ptr self = TavoxPrinterWff_create(env, name);
  // Only the two hooks set here differ from the extension layer's printer; everything else its
  // constructor set up stays in force.
  OBJECT(self)->finalize = timed_printer_finalize;
  self->print_node = timed_printer_wff_print_node;
  return self;
}

PrinterBase_ptr TimedPrinterSexp_create(MarvoEnv_ptr env, const char* name) {
  PrinterBase_ptr self = TavoxPrinterSexp_create(env, name);
  OBJECT(self)->finalize = timed_printer_finalize;
  self->print_node = timed_printer_sexp_print_node;
  return self;
}

void TimedPrinterWff_destroy(PrinterBase_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
void TimedPrinterSexp_destroy(PrinterBase_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }

namespace {

// The replacement already exists when the old printer is taken out, since callers create it as an
// argument. old_name must be the name the installed printer was created with.
void timed_replace_printer(MarvoEnv_ptr env, const char* key, const char* old_name, PrinterBase_ptr printer) {
  MasterNodeWalker_ptr master = MasterNodeWalker_of_env(env, key);
  MasterNodeWalker_uninstall(master, old_name);
  MasterNodeWalker_install(master, NODE_WALKER(printer));
}

}  // namespace

void TimedPrinterPkg_init(MarvoEnv_ptr env) {
  timed_replace_printer(env, ENV_WFF_PRINTER, TAVOX_PRINTER_WFF_NAME,
                        TimedPrinterWff_create(env, TIMED_PRINTER_WFF_NAME));
  timed_replace_printer(env, ENV_SEXP_PRINTER, TAVOX_PRINTER_SEXP_NAME,
                        TimedPrinterSexp_create(env, TIMED_PRINTER_SEXP_NAME));
}

// Mirrors the init with the names swapped, installing newly created extension printers rather than
// the ones the init took out.
void TimedPrinterPkg_quit(MarvoEnv_ptr env) {
  // The extension layer's printers come back, so that its own quit and a
  // restart find the masters as they left them.
  timed_replace_printer(env, ENV_WFF_PRINTER, TIMED_PRINTER_WFF_NAME,
                        TavoxPrinterWff_create(env, TAVOX_PRINTER_WFF_NAME));
  timed_replace_printer(env, ENV_SEXP_PRINTER, TIMED_PRINTER_SEXP_NAME,
                        TavoxPrinterSexp_create(env, TAVOX_PRINTER_SEXP_NAME));
}
