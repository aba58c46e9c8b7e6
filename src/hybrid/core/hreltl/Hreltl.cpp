// The HRELTL specification object: its properties and fragment, the copy
// to a plain hierarchy node, the compilation of parsed texts, the fragment
// decision and the satisfiability status of the environment.
#include <cstdint>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/hreltl/Hreltl_private.h"
#include "kit/Owned.h"

namespace {

// The list goes first, while the node part is still whole; hrc_node_deinit then releases what
// hrc_node_init or hrc_node_copy_aux set up. The memory of self stays allocated, because
// hreltl_finalize frees it.
void hreltl_deinit(Hreltl_ptr self) {
  Olist_destroy(self->properties);
  self->properties = nullptr;
  hrc_node_deinit(HRC_NODE(self));
}

// Installed by hreltl_init and reached through Hreltl_destroy. MMfree pairs with the MMalloc in
// Hreltl_create and hreltl_copy, so a specification must not be allocated in another way.
void hreltl_finalize(Object_ptr object, void*) {
  Hreltl_ptr self = HRELTL(object);
  hreltl_deinit(self);
  MMfree(self);
}

// The new block is raw memory: hrc_node_copy_aux fills the node part, and the fields beyond it are
// set here by hand. A field added to Hreltl_TAG needs a line here and in hreltl_init. The copy
// gets its own list, so adding a property to one specification leaves the other alone, and each
// destroys its own list.
Object_ptr hreltl_copy(const Object_ptr object) {
  const Hreltl_ptr self = HRELTL(object);
  Hreltl_ptr copy = static_cast<Hreltl_ptr>(MMalloc(sizeof(Hreltl_TAG)));
  hrc_node_copy_aux(HRC_NODE(self), HRC_NODE(copy));
  copy->properties = Olist_copy(self->properties);
  copy->fragment = self->fragment;
  return OBJECT(copy);
}

void hreltl_init(Hreltl_ptr self, MarvoEnv_ptr env) {
  hrc_node_init(HRC_NODE(self), env);
  self->properties = Olist_create();
  self->fragment = HRELTL_FRAGMENT_UNDECIDED;
  // These come after hrc_node_init, so that they take the place of the plain node's operations;
  // otherwise destroying the specification would leave its property list behind.
  OBJECT(self)->finalize = hreltl_finalize;
  OBJECT(self)->copy = hreltl_copy;
}

MarvoEnv_ptr env_of(const Hreltl_ptr self) { return ENV_OBJ_GET_ENV(self); }

// fmt must hold exactly one %s, which text fills. Without a logger in env the message is dropped.
void log_at(MarvoEnv_ptr env, int level, const char* fmt, const char* text) {
  auto* logger = MarvoEnv_get_logger(env);
  if (logger != nullptr) Logger_vlog(logger, OptsHandler_get_instance(env), level, fmt, text);
}

// ---- Compilation -------------------------------------------------------------------

struct Compiler {
  MarvoEnv_ptr env;
  Hreltl_ptr spec;
  NodeMgr_ptr nodes;

  StreamMgr_ptr streams() const { return MarvoEnv_get_stream_mgr(env); }
  MasterPrinter_ptr printer() const { return MarvoEnv_get_wff_printer(env); }

  // Prints the node's kind as a number, then raises the internal error under the name of the
  // compilation step. As it does not return, callers go on to take the node apart without a
  // further check.
  [[noreturn]] void unexpected(node_ptr n, const char* where) const {
    StreamMgr_print_error(streams(), "unexpected symbol: %d\n", node_get_type(n));
    ErrorMgr_internal_error(hreltl_errmgr(env), "%s", where);
  }

  // Walks a tree of CONS cells down to COLON leaves, each a name with its type. section is the
  // kind of the enclosing node and is passed down unchanged, so one VAR section with three leaves
  // adds three variables of the same class.
  void declaration(int section, node_ptr decl) {
    if (decl == Nil) return;
    if (node_get_type(decl) == CONS) {
      declaration(section, car(decl));
      declaration(section, cdr(decl));
      return;
    }
    if (node_get_type(decl) != COLON) unexpected(decl, "hreltl_compile_recur_var");
    node_ptr name = car(decl);
    node_ptr type = cdr(decl);
    HrcNode_ptr node = HRC_NODE(spec);
    // The lookup precedes the insertion, so a name already in the node stops the compilation
    // instead of being added twice.
    if (HrcNode_find_var_all(node, name) != Nil) {
      StreamMgr_nprint_error(streams(), printer(), "redefining variable: %N;", name);
      ErrorMgr_internal_error(hreltl_errmgr(env), "hreltl_compile_recur_var");
    }
    switch (section) {
      case FROZENVAR:
        HrcNode_add_frozen_variable(node, NodeMgr_cons(nodes, name, type));
        break;
      case IVAR:
        HrcNode_add_input_variable(node, NodeMgr_cons(nodes, name, type));
        break;
      // recur passes only VAR, FROZENVAR and IVAR, so this is the VAR case. An event type is
      // recognised only here; the other two sections keep their type as written.
      default:
        // Events are read as boolean inputs: true at the step they happen.
        if (type != Nil && node_get_type(type) == HRELTL_EVENT_TYPE) {
          HrcNode_add_input_variable(node, NodeMgr_cons(nodes, name, Node_find_boolean_type(nodes)));
        } else {
          HrcNode_add_state_variable(node, NodeMgr_cons(nodes, name, type));
        }
    }
  }

  // Each EQDEF leaf becomes a pair of name and body. hreltl_decide_fragment relies on this shape
  // when it searches only the right side of the defines.
  void defines(node_ptr list) {
    if (list == Nil) return;
    if (node_get_type(list) == CONS) {
      defines(car(list));
      defines(cdr(list));
      return;
    }
    if (node_get_type(list) != EQDEF) unexpected(list, "hreltl_compile_recur");
    HrcNode_add_define(HRC_NODE(spec), NodeMgr_cons(nodes, car(list), cdr(list)));
  }

  void recur(node_ptr n) {
    if (n == Nil) return;
    switch (node_get_type(n)) {
      case CONS:
        recur(car(n));
        recur(cdr(n));
        return;
      case DEFINE:
        defines(car(n));
        return;
      case VAR:
      case FROZENVAR:
      case IVAR:
        declaration(node_get_type(n), car(n));
        return;
      case HRELTL_CONSTRAINT:
        // Both children are kept under the kind that Hreltl_self_check requires of each property.
        Hreltl_add_hreltl_property_expr(spec, NodeMgr_find_node(nodes, BRELAN_HRELTLSPEC, car(n), cdr(n)));
        return;
      default:
        StreamMgr_nprint_error(streams(), printer(), "unexpected symbol: %d\n%N", node_get_type(n), n);
        ErrorMgr_internal_error(hreltl_errmgr(env), "hreltl_compile_recur");
    }
  }
};

// ---- Fragment decision ---------------------------------------------------------------

bool any_contains_event_clock(Oiter it, bool take_right) {
  // take_right is for lists of pairs, such as defines, where only the body can matter. Nil entries
  // are skipped before cdr is taken. The search stops at the first hit.
  for (node_ptr e : Olist_range<node_ptr>(it)) {
    if (e == Nil) continue;
    if (hreltl_utils_contains_event_clock(take_right ? cdr(e) : e)) return true;
  }
  return false;
}

}  // namespace

// ---- The specification -------------------------------------------------------------------

Hreltl_ptr Hreltl_create(MarvoEnv_ptr env) {
  Hreltl_ptr self = static_cast<Hreltl_ptr>(MMalloc(sizeof(Hreltl_TAG)));
  hreltl_init(self, env);
  return self;
}

Hreltl_ptr Hreltl_copy(const Hreltl_ptr self) { return HRELTL(Object_copy(OBJECT(self))); }

void Hreltl_destroy(Hreltl_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void Hreltl_add_hreltl_property_expr(Hreltl_ptr self, node_ptr property) {
  if (property != Nil) Olist_append(self->properties, property);
}

Oiter Hreltl_get_hreltl_properties_iter(const Hreltl_ptr self) { return Olist_first(self->properties); }

// The specification takes list over: hreltl_deinit destroys it, so the caller must not.
void Hreltl_replace_hreltl_properties(Hreltl_ptr self, Olist_ptr list) { self->properties = list; }

int Hreltl_get_language_fragment(const Hreltl_ptr self) { return self->fragment; }

void Hreltl_replace_fragment(Hreltl_ptr self, int fragment) { self->fragment = fragment; }

HrcNode_ptr Hreltl_ltl_hreltl_to_hrc_node(const Hreltl_ptr self) {
  // A plain node takes the copy, with the plain node's own operations.
  HrcNode_ptr plain = HrcNode_create(env_of(self));
  // The operations are saved before hrc_node_copy_aux writes over plain. Without putting them
  // back, the node could end up with hreltl_finalize, which would look for a property list that a
  // plain node does not have.
  Object_TAG ops = *OBJECT(plain);
  // Only the contents are released; the block itself is filled again by the next call.
  hrc_node_deinit(plain);
  hrc_node_copy_aux(HRC_NODE(self), plain);
  OBJECT(plain)->finalize = ops.finalize;
  OBJECT(plain)->copy = ops.copy;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_of(self));
  for (node_ptr prop : Olist_range<node_ptr>(self->properties)) {
    // Only the first child of a property is carried over: a BRELAN_HRELTLSPEC of (f, n) becomes an
    // LTLSPEC of (f, Nil).
    HrcNode_add_ltl_property_expr(plain, NodeMgr_find_node(nodes, LTLSPEC, car(prop), Nil));
  }
  return plain;
}

// Returns 0 when the specification is well formed and 1 otherwise. The range test needs
// HRELTL_FRAGMENT_LTL to stay the lowest fragment value and HRELTL_FRAGMENT_UNDECIDED the highest;
// an undecided fragment passes.
int Hreltl_self_check(const Hreltl_ptr self) {
  for (node_ptr prop : Olist_range<node_ptr>(self->properties)) {
    if (prop == Nil || node_get_type(prop) != BRELAN_HRELTLSPEC) return 1;
  }
  return self->fragment >= HRELTL_FRAGMENT_LTL && self->fragment <= HRELTL_FRAGMENT_UNDECIDED ? 0 : 1;
}

Hreltl_ptr Hreltl_compile(MarvoEnv_ptr env, node_ptr tree) {
  node_ptr normal = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), tree);
  Hreltl_ptr spec = Hreltl_create(env);
  // The specification goes when a compilation error leaves.
  teld::Owned<Hreltl_destroy> guard(spec);
  Compiler c{env, spec, MarvoEnv_get_node_mgr(env)};
  c.recur(normal);
  // Compilation succeeded, so ownership passes from the guard to the caller.
  guard.release();
  return spec;
}

// The tests run from the richest fragment to the plainest and the first match wins. A
// specification with a real variable and an event-clock operator is therefore
// HRELTL_FRAGMENT_TIME_UNTIL, not HRELTL_FRAGMENT_LTL_SMT, and continuous variables outrank both.
// The result is stored as well as returned, and each call decides afresh. Without a symbol table
// the two variable tests are skipped.
int hreltl_decide_fragment(Hreltl_ptr self) {
  MarvoEnv_ptr env = env_of(self);
  HrcNode_ptr node = HRC_NODE(self);
  SymbTable_ptr st = HrcNode_get_symbol_table(node);
  const char* why;
  if (st != nullptr && SymbTable_contains_continuous_variables(st)) {
    self->fragment = HRELTL_FRAGMENT_HRELTL;
    why = "there are continuous variables, frag is %s\n";
  } else if (any_contains_event_clock(HrcNode_get_defines_iter(node), true) ||
             any_contains_event_clock(HrcNode_get_trans_exprs_iter(node), false) || [&] {
               for (node_ptr element : Olist_range<node_ptr>(self->properties)) {
                 if (hreltl_utils_contains_event_clock(car(element))) {
                   return true;
                 }
               }
               return false;
             }()) {
    self->fragment = HRELTL_FRAGMENT_TIME_UNTIL;
    why = "there are event-clock operators, frag is %s\n";
  } else if (st != nullptr && SymbTable_contains_infinite_precision_variables(st)) {
    self->fragment = HRELTL_FRAGMENT_LTL_SMT;
    why = "there are infinite precision variables, frag is %s\n";
  } else {
    self->fragment = HRELTL_FRAGMENT_LTL;
    why = "nothing non ltl, frag is %s\n";
  }
  log_at(env, 3, why, Hreltl_fragment_to_string(self->fragment));
  return self->fragment;
}

// A new fragment needs a case here, since hreltl_decide_fragment logs its result through this
// function and an unknown value ends in error_unreachable_code.
const char* Hreltl_fragment_to_string(int fragment) {
  switch (fragment) {
    case HRELTL_FRAGMENT_LTL:
      return "LTL";
    case HRELTL_FRAGMENT_LTL_SMT:
      return "LTL SMT";
    case HRELTL_FRAGMENT_TIME_UNTIL:
      return "time until";
    case HRELTL_FRAGMENT_HRELTL:
      return "hreltl";
    case HRELTL_FRAGMENT_UNDECIDED:
      return "undecided";
    default:
      error_unreachable_code();
  }
}

const char* HreltlSatAlgorithm_to_string(int algorithm) {
  switch (algorithm) {
    case HRELTL_SAT_BMC:
      return "BMC";
    case HRELTL_SAT_FAIR_BMC:
      return "FAIR_BMC";
    case HRELTL_SAT_FAIR_BDD:
      return "FAIR_BDD";
    case HRELTL_SAT_BDD:
      return "BDD";
    case HRELTL_SAT_UNDEFINED:
      return "UNDEFINED";
    case HRELTL_SAT_IC3:
      return "IC3";
    case HRELTL_SAT_KZENO:
      return "KZENO";
    default:
      error_unreachable_code();
  }
}

// ---- Status ------------------------------------------------------------------------------

int Hreltl_get_status(const Hreltl_ptr self) {
  // The status belongs to the environment, not to the specification: all specifications of one
  // environment share it, and a status never set reads as 0.
  MarvoEnv_ptr env = env_of(self);
  if (!MarvoEnv_has_value(env, ENV_HRELTL_STATUS)) return 0;
  return static_cast<int>(reinterpret_cast<intptr_t>(MarvoEnv_get_value(env, ENV_HRELTL_STATUS)));
}

// The number itself is stored in the pointer slot, widened through intptr_t, so there is nothing
// to free; Hreltl_get_status reverses the casts.
void Hreltl_set_status(Hreltl_ptr self, int status) {
  MarvoEnv_set_or_replace_value(env_of(self), ENV_HRELTL_STATUS,
                                reinterpret_cast<void*>(static_cast<intptr_t>(status)));
}

bool Hreltl_is_sat(const Hreltl_ptr self) { return Hreltl_get_status(self) == HRELTL_STATUS_SAT; }
