// The contract language's printer of formulas: it takes the model-language
// range of the formula printer while the contract package is up, so that
// the tool writes formulas in QCT text (the at-operators as words, bounds
// closed by "]" also after +oo), and hands every other construct to the
// extended model-language printer it stands in front of. Model files the
// tool writes switch it to the model language's own text.
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/NodeWalker_private.h"
#include "extension/core/time/printers/TimedPrinters.h"
#include "extension/core/walkers/TavoxNode.h"
#include "tool/core/walkers/TeldWalkers.h"

struct PrinterTeldFormula_TAG {
  PrinterBase_TAG base;
  // The printers whose kinds this one took over, put back when it leaves.
  std::vector<NodeWalker_ptr>* replaced;
  // Nesting depth of the scopes that want model-language text.
  int model_text;
};

namespace {

// A temporal prefix operator binds less tightly than this priority.
constexpr int kTeldTemporal = 8;

PrinterTeldFormula_ptr formula_printer(PrinterBase_ptr self) { return reinterpret_cast<PrinterTeldFormula_ptr>(self); }

using FormulaOut = PrinterOut;

// QCT closes every bound with "]"; parentheses as the model language's
// printer sets them, which the contract grammar's priorities share.
int print_bounded(const FormulaOut& o, node_ptr n, int priority) {
  const bool paren = priority >= kTeldTemporal;
  node_ptr bounds = cdr(n);
  return (!paren || o.s("(")) && o.s(printer_bounded_temporal_head(node_get_type(n))) && o.n(car(bounds), 0) &&
         o.s(",") && o.n(cdr(bounds), 0) && o.s("] ") && o.n(car(n), kTeldTemporal) && (!paren || o.s(")"));
}

int printer_teld_formula_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  const FormulaOut o{self};
  if (formula_printer(self)->model_text == 0 && n != Nil && n != NODE_NO_VALUE) {
    switch (node_get_type(n)) {
      case AT_NEXT:
        return o.s("(") && o.n(car(n), 0) && o.s(" at next ") && o.n(cdr(n), 0) && o.s(")");
      case AT_LAST:
        return o.s("(") && o.n(car(n), 0) && o.s(" at last ") && o.n(cdr(n), 0) && o.s(")");
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_HISTORICAL:
      case OP_ONCE:
        if (cdr(n) != Nil) return print_bounded(o, n, priority);
        break;
      case BOUNDED_U:
      case BOUNDED_S:
        return printer_wff_core_print_node(self, n, priority);
      default:
        break;
    }
  }
  // The timed kinds and the rest of the extended language.
  return timed_printer_wff_print_node(self, n, priority);
}

void printer_teld_formula_finalize(Object_ptr object, void* arg) {
  PrinterTeldFormula_ptr self = reinterpret_cast<PrinterTeldFormula_ptr>(object);
  for (NodeWalker_ptr w : *self->replaced) NodeWalker_destroy(w);
  delete self->replaced;
  printer_base_finalize(object, arg);
}

MasterNodeWalker_ptr wff_master(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, ENV_WFF_PRINTER) ? MASTER_NODE_WALKER(MarvoEnv_get_wff_printer(env)) : nullptr;
}

PrinterTeldFormula_ptr registered_formula_printer(MarvoEnv_ptr env) {
  MasterNodeWalker_ptr master = wff_master(env);
  if (master == nullptr) return nullptr;
  return reinterpret_cast<PrinterTeldFormula_ptr>(MasterNodeWalker_get_walker(master, TELD_FORMULA_PRINTER_NAME));
}

}  // namespace

PrinterTeldFormula_ptr PrinterTeldFormula_create(MarvoEnv_ptr env) {
  auto* self = static_cast<PrinterTeldFormula_ptr>(MMalloc(sizeof(PrinterTeldFormula_TAG)));
  printer_base_init(&self->base, env, TELD_FORMULA_PRINTER_NAME, NODE_CORE_KIND_FIRST,
                    PLUS_INFINITY - NODE_CORE_KIND_FIRST + 1, true);
  OBJECT(self)->finalize = printer_teld_formula_finalize;
  self->base.print_node = printer_teld_formula_print_node;
  self->replaced = new std::vector<NodeWalker_ptr>();
  self->model_text = 0;
  return self;
}

void PrinterTeldFormula_register(MarvoEnv_ptr env) {
  MasterNodeWalker_ptr master = wff_master(env);
  if (master == nullptr || registered_formula_printer(env) != nullptr) return;
  PrinterTeldFormula_ptr self = PrinterTeldFormula_create(env);
  // Every printer of a kind of the range steps aside: the master takes no
  // two printers of one kind.
  std::vector<NodeWalker_ptr> colliding;
  for (NodeWalker_ptr w : master_node_walker_walkers(master)) {
    if (NodeWalker_collides(w, NODE_WALKER(self))) colliding.push_back(w);
  }
  for (NodeWalker_ptr w : colliding) {
    master_node_walker_remove(master, w);
    self->replaced->push_back(w);
  }
  MasterNodeWalker_register_walker(master, NODE_WALKER(self));
}

void PrinterTeldFormula_unregister(MarvoEnv_ptr env) {
  MasterNodeWalker_ptr master = wff_master(env);
  if (master == nullptr) return;
  auto* self =
      reinterpret_cast<PrinterTeldFormula_ptr>(MasterNodeWalker_unregister_walker(master, TELD_FORMULA_PRINTER_NAME));
  if (self == nullptr) return;
  for (NodeWalker_ptr w : *self->replaced) MasterNodeWalker_register_walker(master, w);
  self->replaced->clear();
  NodeWalker_destroy(NODE_WALKER(self));
}

TeldModelTextScope::TeldModelTextScope(MarvoEnv_ptr env) : env_(env) {
  PrinterTeldFormula_ptr printer = registered_formula_printer(env);
  if (printer != nullptr) ++printer->model_text;
}

// Looked up again: a printer created while the scope was open starts at 0.
TeldModelTextScope::~TeldModelTextScope() {
  PrinterTeldFormula_ptr printer = registered_formula_printer(env_);
  if (printer != nullptr && printer->model_text > 0) --printer->model_text;
}
