// Function signatures.
#include "checker/core/compile/symb_table/NFunction.h"

#include "bdd/util.h"

// Builds, copies, compares and frees function signatures. The creating functions and the copying
// one all put copies of the argument types in a new list and pass it to make, which takes the list
// over, copies the result type and works out the main type afresh. A record owns its list, the
// types in it, the result type and the main type, while the body is only referenced.
struct NFunction_TAG {
  NodeList_ptr args;  // private copies, in order
  SymbType_ptr ret;
  bool uninterpreted;
  node_ptr body;           // not owned
  SymbType_ptr main_type;  // a copy, or null
};

namespace {

// The main argument tells the SMT encoder whether boolean arguments become
// one-bit words (main type a word) or stay booleans. Scanning in order: a
// word always takes the place; an integer-like argument takes it only
// before any word and then keeps later booleans out; a boolean takes it
// otherwise, also after a word.
SymbType_ptr choose_main(NodeList_ptr args) {
  SymbType_ptr main = nullptr;
  bool word_seen = false, integer_seen = false;
  // Boolean, integer, boolean ends with the integer. Integer, word, boolean ends with the word,
  // since integer_seen stays set and keeps the last boolean out. Word, boolean ends with the
  // boolean.
  for (ListIter it = NodeList_get_first_iter(args); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    SymbType_ptr t = SYMB_TYPE(NodeList_get_elem_at(args, it));
    if (SymbType_is_word(t)) {
      main = t;
      word_seen = true;
    } else if (!word_seen && (SymbType_is_infinite_precision(t) || SymbType_is_pure_int_enum(t))) {
      main = t;
      integer_seen = true;
    } else if (integer_seen) {
      // an integer argument already decided
    } else if (SymbType_is_boolean(t)) {
      main = t;
    }
  }
  return main;
}

// Takes over args, which must already hold private copies; ret stays with the caller.
NFunction_ptr make(NodeList_ptr args, SymbType_ptr ret, bool uninterpreted, node_ptr body) {
  NFunction_ptr self = static_cast<NFunction_ptr>(MMalloc(sizeof(NFunction_TAG)));
  self->args = args;
  self->ret = SymbType_copy(ret);
  self->uninterpreted = uninterpreted;
  self->body = body;
  SymbType_ptr main = choose_main(args);
  // choose_main returns one of the types in args, not a copy. Storing that pointer would make
  // NFunction_destroy free the same type twice.
  self->main_type = main != nullptr ? SymbType_copy(main) : nullptr;
  return self;
}

NodeList_ptr copy_types(int count, SymbType_ptr* types) {
  NodeList_ptr list = NodeList_create();
  // With a count of 0 the array is not read and the list stays empty, which leaves the main type
  // null.
  for (int i = 0; i < count; ++i) NodeList_append(list, SymbType_copy(types[i]));
  return list;
}

}  // namespace

NFunction_ptr NFunction_create_uninterpreted(int count, SymbType_ptr* args, SymbType_ptr ret) {
  return make(copy_types(count, args), ret, true, Nil);
}

NFunction_ptr NFunction_create_interpreted(int count, SymbType_ptr* args, SymbType_ptr ret, node_ptr body) {
  return make(copy_types(count, args), ret, false, body);
}

NFunction_ptr NFunction_copy(const NFunction_ptr self) {
  NodeList_ptr args = NodeList_create();
  for (ListIter it = NodeList_get_first_iter(self->args); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    // The types are copied along with the list because each signature destroys its own.
    NodeList_append(args, SymbType_copy(SYMB_TYPE(NodeList_get_elem_at(self->args, it))));
  }
  return make(args, self->ret, self->uninterpreted, self->body);
}

void NFunction_destroy(NFunction_ptr self) {
  // The types go first, as they are reached through the list.
  for (ListIter it = NodeList_get_first_iter(self->args); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    SymbType_destroy(SYMB_TYPE(NodeList_get_elem_at(self->args, it)));
  }
  NodeList_destroy(self->args);
  SymbType_destroy(self->ret);
  if (self->main_type != nullptr) SymbType_destroy(self->main_type);
  MMfree(self);
}

int NFunction_get_args_number(const NFunction_ptr self) { return NodeList_get_length(self->args); }
NodeList_ptr NFunction_get_args(const NFunction_ptr self) { return self->args; }
SymbType_ptr NFunction_get_return_type(const NFunction_ptr self) { return self->ret; }
SymbType_ptr NFunction_get_main_type(const NFunction_ptr self) { return self->main_type; }
bool NFunction_is_uninterpreted(const NFunction_ptr self) { return self->uninterpreted; }
node_ptr NFunction_get_body(const NFunction_ptr self) { return self->body; }

bool NFunction_equals(const NFunction_ptr a, const NFunction_ptr b) {
  // The loop below tests only ia for its end, so equal lengths are what keep ib within its list.
  if (NodeList_get_length(a->args) != NodeList_get_length(b->args)) return false;
  if (!SymbType_equals(a->ret, b->ret)) return false;
  ListIter ia = NodeList_get_first_iter(a->args), ib = NodeList_get_first_iter(b->args);
  for (; !ListIter_is_end(ia); ia = ListIter_get_next(ia), ib = ListIter_get_next(ib)) {
    if (!SymbType_equals(SYMB_TYPE(NodeList_get_elem_at(a->args, ia)), SYMB_TYPE(NodeList_get_elem_at(b->args, ib)))) {
      return false;
    }
  }
  return true;
}
