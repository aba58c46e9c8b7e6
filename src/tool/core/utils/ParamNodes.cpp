// Nodes of parametric architectures.
#include "tool/core/utils/ParamNodes.h"

#include "tool/core/utils/IterationBound.h"

// An unguarded body keeps the reference bare instead of pairing it with null.
// ParamNodes_split_refinedby_body tells the two forms apart by whether the left child is a CONS,
// so a reference must not itself be a CONS.
node_ptr ParamNodes_create_refinedby_body(NodeMgr_ptr mgr, node_ptr reference, node_ptr bounds, node_ptr guard) {
  node_ptr left = guard != Nil ? NodeMgr_find_node(mgr, CONS, reference, guard) : reference;
  return NodeMgr_find_node(mgr, TELD_REFINEDBY_BODY, left, bounds);
}

namespace {

bool is_less_than(node_ptr n) { return n != Nil && (node_get_type(n) == LT || node_get_type(n) == LE); }

// Compares the names held by the atoms, not the node addresses, so two separate atom nodes with
// the same name pointer match.
bool same_index(node_ptr a, node_ptr b) {
  return a != Nil && b != Nil && node_get_type(a) == ATOM && node_get_type(b) == ATOM && car(a) == car(b);
}

}  // namespace

node_ptr ParamNodes_create_param_port(NodeMgr_ptr mgr, node_ptr decl, node_ptr condition) {
  return NodeMgr_find_node(mgr, TELD_GUARDED_DECL, decl, condition);
}

node_ptr ParamNodes_check_cons_iteration_bound_instance(node_ptr bound) {
  if (bound == Nil || node_get_type(bound) != CONS) return Nil;
  node_ptr lower = car(bound);
  node_ptr upper = cdr(bound);
  // The two kind tests come first because the reads after them need non-null comparisons.
  // CONS(LE(0, i), LT(i, n)) yields the i of the lower comparison; CONS(LE(0, i), LT(j, n)) yields
  // null.
  const bool shaped = is_less_than(lower) && is_less_than(upper) && car(lower) != Nil && cdr(upper) != Nil &&
                      same_index(cdr(lower), car(upper));
  return shaped ? cdr(lower) : Nil;
}

void ParamNodes_check_param_contract_header_instance(node_ptr header) {
  if (header == Nil || node_get_type(header) != CONS) return;
  node_ptr rest = cdr(header);
  if (rest != Nil && cdr(rest) != Nil) ParamNodes_check_cons_iteration_bound_instance(cdr(rest));
}

// The formula's second child is its bound, and the bound's first child is the lower comparison,
// with the index on its right. The kind of the formula is not tested here.
node_ptr ParamNodes_check_iterative_node_instance(node_ptr formula) {
  if (formula == Nil || cdr(formula) == Nil || car(cdr(formula)) == Nil) return Nil;
  return cdr(car(cdr(formula)));
}

node_ptr ParamNodes_check_param_refinedby_body_instance(node_ptr body) {
  if (body == Nil || node_get_type(body) != TELD_REFINEDBY_BODY || cdr(body) == Nil) return Nil;
  node_ptr lower = car(cdr(body));
  return lower != Nil ? cdr(lower) : Nil;
}

node_ptr ParamNodes_check_param_port_instance(node_ptr port) { return port != Nil ? car(port) : Nil; }

void ParamNodes_print_param_contract_head(MarvoEnv_ptr env, node_ptr header, MasterPrinter_ptr printer,
                                          std::FILE* file) {
  std::fprintf(file, "CONTRACT ");
  print_node(printer, file, car(header));
  node_ptr rest = cdr(header);
  node_ptr index = rest != Nil && car(rest) != Nil ? car(car(rest)) : Nil;
  node_ptr guard = rest != Nil && car(rest) != Nil ? cdr(car(rest)) : Nil;
  node_ptr bound = rest != Nil ? cdr(rest) : Nil;
  if (index != Nil) {
    std::fprintf(file, " [");
    print_node(printer, file, index);
    std::fprintf(file, "] (forall ");
    print_node(printer, file, index);
    std::fprintf(file, ", ");
    if (bound != Nil) {
      // The bound object is a temporary that exists to print the node in its written form, and it
      // is released at once.
      IterationBound_ptr b = IterationBound_create(env, bound);
      IterationBound_print(b, printer, file);
      IterationBound_destroy(b);
    }
    std::fprintf(file, ")");
  }
  if (guard != Nil && node_get_type(guard) != TRUE) {
    std::fprintf(file, " if (");
    print_node(printer, file, guard);
    std::fprintf(file, ")");
  }
}

std::vector<node_ptr> ParamNodes_get_refinedby_body_bounds(node_ptr bounds) {
  std::vector<node_ptr> out;
  if (bounds == Nil || node_get_type(bounds) != CONS || car(bounds) == Nil) return out;
  // The kind of the first child separates the two forms. CONS(LE(0, i), LT(i, n)) starts with a
  // comparison and is one bound; otherwise the first child is itself the list, and each of its
  // elements is a bound.
  const int first = node_get_type(car(bounds));
  if (first == LT || first == LE) {
    out.push_back(bounds);
  } else {
    for (node_ptr l = car(bounds); l != Nil && node_get_type(l) == CONS; l = cdr(l)) out.push_back(car(l));
  }
  return out;
}

// The body must not be null. Both outputs are written on either path, so the caller need not
// initialise them.
void ParamNodes_split_refinedby_body(node_ptr body, node_ptr* element, node_ptr* guard) {
  node_ptr head = car(body);
  if (head != Nil && node_get_type(head) == CONS) {
    *element = car(head);
    *guard = cdr(head);
  } else {
    *element = head;
    *guard = Nil;
  }
}
