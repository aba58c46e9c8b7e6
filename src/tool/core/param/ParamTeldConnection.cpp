// Parametric connections: sides, guard and owned iteration bounds.
#include "tool/core/param/ParamTeldConnection.h"

#include "checker/core/node/MasterPrinter.h"
#include "tool/core/param/IterationBound.h"
#include "tool/core/utils/TeldNode.h"

// Stores a connection with its guard and iteration bounds, and prints it back in source form. The
// sides and the guard are shared nodes, while the IterationBound objects and the list around them
// belong to the connection. Creation therefore turns bound nodes into objects, copying duplicates
// those objects, and destruction frees them. The list exists even when there is no iteration, so
// its users need no null test.
struct ParamTeldConnection_TAG {
  MarvoEnv_ptr env;
  node_ptr left;
  node_ptr right;
  bool big_or;
  bool big_and;
  Olist_ptr bounds;
  node_ptr guard;
};

ParamTeldConnection_ptr ParamTeldConnection_create(MarvoEnv_ptr env, node_ptr left, node_ptr right, node_ptr guard,
                                                   Olist_ptr bounds) {
  auto* self = new ParamTeldConnection_TAG{env, left, right, false, false, Olist_create(), guard};
  // Computed once: later changes of the right side do not update them.
  if (right != Nil) {
    self->big_or = TeldNode_contains_node_type(right, TELD_BIG_OR);
    self->big_and = TeldNode_contains_node_type(right, TELD_BIG_AND);
  }
  if (bounds != nullptr) {
    for (Oiter it = Olist_first(bounds); !Oiter_is_end(it); it = Oiter_next(it)) {
      // The nodes are expected to have the CONS shape that IterationBound_create takes apart at
      // once.
      Olist_append(self->bounds, IterationBound_create(env, static_cast<node_ptr>(Oiter_element(it))));
    }
    // The list was handed over by the caller, who must not use it afterwards.
    Olist_destroy(bounds);
  }
  return self;
}

ParamTeldConnection_ptr ParamTeldConnection_copy(ParamTeldConnection_ptr self) {
  auto* copy = new ParamTeldConnection_TAG(*self);
  // The member-wise copy above still points to the source's list. It gets a list of its own, or
  // destroying both connections would free the same bounds twice.
  copy->bounds = Olist_create();
  for (Oiter it = Olist_first(self->bounds); !Oiter_is_end(it); it = Oiter_next(it)) {
    Olist_append(copy->bounds, IterationBound_copy(static_cast<IterationBound_ptr>(Oiter_element(it))));
  }
  return copy;
}

void ParamTeldConnection_destroy(ParamTeldConnection_ptr self) {
  // The bounds go before the list, which is the way to reach them.
  for (Oiter it = Olist_first(self->bounds); !Oiter_is_end(it); it = Oiter_next(it)) {
    IterationBound_destroy(static_cast<IterationBound_ptr>(Oiter_element(it)));
  }
  Olist_destroy(self->bounds);
  delete self;
}

node_ptr ParamTeldConnection_get_left_side(ParamTeldConnection_ptr self) { return self->left; }
node_ptr ParamTeldConnection_get_right_side(ParamTeldConnection_ptr self) { return self->right; }
node_ptr ParamTeldConnection_get_guard(ParamTeldConnection_ptr self) { return self->guard; }
Olist_ptr ParamTeldConnection_get_iteration_bounds(ParamTeldConnection_ptr self) { return self->bounds; }
bool ParamTeldConnection_contains_big_or(ParamTeldConnection_ptr self) { return self->big_or; }
bool ParamTeldConnection_contains_big_and(ParamTeldConnection_ptr self) { return self->big_and; }
bool ParamTeldConnection_is_guard_true(ParamTeldConnection_ptr self) {
  // A missing guard counts as true. A guard not yet reduced to a constant, such as n > 2, is
  // neither true nor false, so the two tests are not opposites.
  return self->guard == Nil || node_get_type(self->guard) == TRUE;
}
bool ParamTeldConnection_is_guard_false(ParamTeldConnection_ptr self) {
  return self->guard != Nil && node_get_type(self->guard) == FALSE;
}
bool ParamTeldConnection_has_iterators(ParamTeldConnection_ptr self) { return !Olist_is_empty(self->bounds); }

void ParamTeldConnection_print(ParamTeldConnection_ptr self, std::FILE* file) {
  MasterPrinter_ptr printer = MASTER_PRINTER(MarvoEnv_get_value(self->env, ENV_WFF_PRINTER));
  std::fprintf(file, "CONNECTION ");
  print_node(printer, file, self->left);
  std::fprintf(file, " := ");
  print_node(printer, file, self->right);
  std::fprintf(file, " ");
  if (self->guard != Nil) {
    std::fprintf(file, "if (");
    print_node(printer, file, self->guard);
    std::fprintf(file, ")");
  }
  // Written with or without a guard. A full example is "CONNECTION l := r if (g) for 0 <= i < n;",
  // while a plain connection has two spaces before the semicolon.
  std::fprintf(file, " ");
  if (!Olist_is_empty(self->bounds)) {
    std::fprintf(file, "for ");
    bool first = true;
    for (Oiter it = Olist_first(self->bounds); !Oiter_is_end(it); it = Oiter_next(it)) {
      if (!first) std::fprintf(file, ", ");
      first = false;
      IterationBound_print(static_cast<IterationBound_ptr>(Oiter_element(it)), printer, file);
    }
  }
  std::fprintf(file, ";\n");
}
