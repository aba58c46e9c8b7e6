// Epistemic LTL problems: construction, print form and semantic check.
#include "extension/core/kltl/KltlProblem.h"

#include <set>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/prob/Problem_private.h"
#include "checker/core/utils/StreamMgr.h"

struct KltlAgent_TAG {
  node_ptr name;       // the agent's name
  Olist_ptr observed;  // the variables it observes (owned)
};

struct KltlProblem_TAG {
  // The base stays the first member: KLTL_PROBLEM_OBJ is a plain reinterpret_cast, so a pointer to
  // the base and one to the whole problem must be the same address.
  Problem_TAG parent;
  node_ptr name;     // problem name
  node_ptr context;  // module-instance context
  int recall;        // the recall bound; -1 and above are valid
  Olist_ptr agents;  // own copy of the list of KltlAgent_ptr, shared records
  node_ptr spec;     // the LTL specification, possibly with K operators
  bool owns_agents;  // the agent records go with the problem (not with a copy)
};

namespace {

// Undoes creation from the outside in: agent records when owned, then the list, the base part, and
// last the memory itself, which came from MMalloc and so goes back through MMfree.
void kltl_problem_finalize(Object_ptr object, void*) {
  KltlProblem_ptr self = KLTL_PROBLEM_OBJ(object);
  if (self->owns_agents) {
    // The records are reached through the list, so they have to go before it does.
    for (Oiter a = Olist_first(self->agents); !Oiter_is_end(a); a = Oiter_next(a)) {
      KltlAgent_destroy(static_cast<KltlAgent_ptr>(Oiter_element(a)));
    }
  }
  // The list is this problem's own copy in every case, so it is freed even when the records belong
  // to somebody else.
  Olist_destroy(self->agents);
  problem_deinit(PROBLEM(self));
  MMfree(self);
}

// The copy gets a new list but points at the same agent records, so those records must outlive it.
// If the source owns them, destroying the source leaves the copy with dangling agents.
Object_ptr kltl_problem_copy(const Object_ptr object) {
  const KltlProblem_ptr self = KLTL_PROBLEM_OBJ(object);
  auto* copy = static_cast<KltlProblem_ptr>(MMalloc(sizeof(KltlProblem_TAG)));
  problem_copy_aux(PROBLEM(self), PROBLEM(copy));
  copy->name = self->name;
  copy->context = self->context;
  copy->recall = self->recall;
  copy->agents = Olist_copy(self->agents);
  copy->spec = self->spec;
  // Cleared even when the source has it set, otherwise both finalizers would destroy the same
  // records.
  copy->owns_agents = false;
  return OBJECT(copy);
}

void kltl_problem_print(const Problem_ptr problem, OStream_ptr stream) {
  const KltlProblem_ptr self = KLTL_PROBLEM_OBJ(problem);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(EnvObject_get_environment(ENV_OBJECT(self)));
  OStream_nprintf(stream, wff, "KLTLPROBLEM %N := {\n", self->name);
  OStream_printf(stream, "RECALL %d;\n", self->recall);
  for (Oiter a = Olist_first(self->agents); !Oiter_is_end(a); a = Oiter_next(a)) {
    auto* agent = static_cast<KltlAgent_ptr>(Oiter_element(a));
    OStream_nprintf(stream, wff, "AGENT %N := ", agent->name);
    for (Oiter v = Olist_first(agent->observed); !Oiter_is_end(v); v = Oiter_next(v)) {
      // The comma goes before each variable but the first, so x and y print as "x, y"; an agent
      // observing nothing prints an empty list before the semicolon.
      if (!Olist_iter_is_first(agent->observed, v)) OStream_printf(stream, ", ");
      OStream_nprintf(stream, wff, "%N", static_cast<node_ptr>(Oiter_element(v)));
    }
    OStream_printf(stream, ";\n");
  }
  OStream_nprintf(stream, wff, "SPEC %N;\n", self->spec);
  OStream_printf(stream, "}; \n");
}

// The agents the K operators of the specification name, in the order the
// walk meets them.
std::vector<node_ptr> named_agents(node_ptr spec) {
  std::vector<node_ptr> agents;
  // An explicit stack replaces recursion, so a deeply nested formula cannot exhaust the call
  // stack. An agent named twice appears twice in the result.
  std::vector<node_ptr> stack{spec};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    switch (node_get_type(n)) {
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
      case SINCE:
      case UNTIL:
      case TRIGGERED:
      case RELEASES:
      case EQUAL:
      case NOTEQUAL:
        // The right child is pushed first so that the left one is popped first: K[a] p & K[b] q
        // yields a, then b.
        stack.push_back(cdr(n));
        stack.push_back(car(n));
        break;
      case NOT:
      case OP_NEXT:
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_PREC:
      case OP_NOTPRECNOT:
      case OP_HISTORICAL:
      case OP_ONCE:
        // The bounded forms of G, F, H and O too: their bound is the
        // right child.
        stack.push_back(car(n));
        break;
      case BOUNDED_U:
      case BOUNDED_S:
        // A departure: the bounded until and since are looked into as
        // well, so that an agent named under them is checked like any.
        stack.push_back(car(n));
        break;
      case KLTL_KNOWS:
        // The agent's name is the right child and the known formula the left. The walk goes on
        // into the formula, so K[a] K[b] p yields both a and b.
        agents.push_back(cdr(n));
        stack.push_back(car(n));
        break;
      // Atoms end up here, and so does every operator not listed above: nothing below such a node
      // is visited.
      default:
        break;
    }
  }
  return agents;
}

}  // namespace

// Takes over the observed list, which the caller must not destroy afterwards; the name is only
// referenced.
KltlAgent_ptr KltlAgent_create(node_ptr name, Olist_ptr observed) { return new KltlAgent_TAG{name, observed}; }

void KltlAgent_destroy(KltlAgent_ptr self) {
  if (self == nullptr) return;
  Olist_destroy(self->observed);
  delete self;
}

node_ptr KltlAgent_get_name(const KltlAgent_ptr self) { return self->name; }
Olist_ptr KltlAgent_get_observed(const KltlAgent_ptr self) { return self->observed; }

// The memory comes from MMalloc, which runs no constructor, so a field added to the struct has to
// be set here and in kltl_problem_copy as well.
KltlProblem_ptr KltlProblem_create(MarvoEnv_ptr env, node_ptr name, node_ptr context, int recall, Olist_ptr agents,
                                   node_ptr spec) {
  auto* self = static_cast<KltlProblem_ptr>(MMalloc(sizeof(KltlProblem_TAG)));
  problem_init(PROBLEM(self), env);
  self->name = name;
  self->context = context;
  self->recall = recall;
  self->agents = Olist_copy(agents);
  self->spec = spec;
  self->owns_agents = false;
  OBJECT(self)->finalize = kltl_problem_finalize;
  OBJECT(self)->copy = kltl_problem_copy;
  PROBLEM(self)->print = kltl_problem_print;
  return self;
}

void KltlProblem_destroy(KltlProblem_ptr self) { Problem_destroy(PROBLEM(self)); }

node_ptr KltlProblem_get_name(const KltlProblem_ptr self) { return self->name; }
node_ptr KltlProblem_get_context(const KltlProblem_ptr self) { return self->context; }
int KltlProblem_get_recall(const KltlProblem_ptr self) { return self->recall; }
// Hands out the problem's own list, not a copy: it is valid only while the problem lives, and the
// caller must not destroy it.
Olist_ptr KltlProblem_get_agents(const KltlProblem_ptr self) { return self->agents; }
node_ptr KltlProblem_get_spec(const KltlProblem_ptr self) { return self->spec; }

// The checks run in order and stop at the first failure, so at most one of these errors is
// reported per call. The set of names filled by the first loop is needed again by the last one.
bool KltlProblem_check_semantics(const KltlProblem_ptr self, TypeChecker_ptr checker) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  std::set<node_ptr> names;
  for (Oiter a = Olist_first(self->agents); !Oiter_is_end(a); a = Oiter_next(a)) {
    // insert reports false in second when the name is already there. Names compare by node
    // pointer, so two are duplicates only when they are the same node.
    if (!names.insert(static_cast<KltlAgent_ptr>(Oiter_element(a))->name).second) {
      StreamMgr_nprint_error(streams, wff, "ERROR: In KLTL problem '%N': duplicate agent name.", self->name);
      return false;
    }
  }
  // A recall of -1 passes, -2 is refused.
  if (self->recall < -1) {
    StreamMgr_nprint_error(streams, wff, "ERROR: In KLTL problem '%N': recall must be >= -1.", self->name);
    return false;
  }
  // The bare formula is wrapped in an LTLSPEC node because the checker is asked about a whole
  // specification, not an expression.
  node_ptr spec = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), LTLSPEC, self->spec, Nil);
  if (!TypeChecker_is_specification_wellformed(checker, spec)) {
    StreamMgr_nprint_error(streams, wff, "ERROR: In KLTL problem '%N': property is not well formed.", self->name);
    return false;
  }
  for (node_ptr agent : named_agents(self->spec)) {
    // Again a comparison by node pointer: the name under K must be the very node that the agent
    // was created with.
    if (names.count(agent) == 0) {
      StreamMgr_nprint_error(streams, wff, "ERROR: In KLTL problem '%N': unknown agent %N.\n", self->name, agent);
      return false;
    }
  }
  return true;
}

// At most one problem may own a given set of records, and nobody else may destroy them after this
// call, or they would be freed twice.
void KltlProblem_own_agents(KltlProblem_ptr self) { self->owns_agents = true; }
