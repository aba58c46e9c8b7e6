// Symbol types: the type record, its queries, copy, equality, printing and
// conversion to type-declaration nodes.
#include "checker/core/compile/symb_table/SymbType.h"

#include <string>
#include <unordered_set>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"
#include "kit/Assert.h"

// Represents a type as a tag plus one body word whose layout depends on the tag. The creators all
// end in symb_type_new, the accessors decode the body again, and printing, copying, comparing,
// sizing and conversion to nodes are built on those accessors. Reading a body with the accessor of
// another tag misinterprets it, so the tag has to be tested first. The memory_shared flag decides
// whether SymbType_destroy frees anything. A range enumeration starts with its bounds alone and
// gains a value list when SymbType_get_enum_type_values is first called, so code that needs only
// the bounds should test SymbType_is_range before asking for values.
struct SymbType_TAG {
  // Must stay the first member: the object macros and symb_type_finalize cast between a pointer to
  // this record and a pointer to its base.
  EnvObject_TAG parent;
  SymbTypeTagCode tag;
  // Not a real node for every tag: a function type keeps its NFunction pointer here, cast to
  // node_ptr, so generic node code must not walk it.
  node_ptr body;
  // When set, the finalizer returns at once, and an enumeration is printed by the name of its sort
  // instead of its values.
  bool memory_shared;
};

namespace {

// The enumeration body: a fresh node whose kind is the sort and whose left
// child is the value list.
node_ptr make_enum_body(MarvoEnv_ptr env, node_ptr values) {
  bool ints = false, syms = false;
  for (node_ptr l = values; l != Nil; l = cdr(l)) {
    switch (node_get_type(car(l))) {
      case NUMBER:
        ints = true;
        break;
      case ATOM:
      case DOT:
      case ARRAY:
      case BIT:
        syms = true;
        break;
      case FALSE:
      case TRUE:
      case TIME:
        fatal_unreachable_code(__FILE__, __LINE__, "SymbType_create");
      // The whole list is printed before stopping, so that the message shows which enumeration
      // held the unsupported value.
      default: {
        StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
        MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
        StreamMgr_nprint_error(streams, wff, "%N", values);
        StreamMgr_print_error(streams, "\n\n");
        fatal_unreachable_code(__FILE__, __LINE__, "SymbType_create");
      }
    }
  }
  // The values 1, 2 give the integer sort, a, b the symbolic one, and a, 2 the mixed one. An empty
  // list sets neither flag and counts as symbolic, which range_new has to correct.
  const int sort = ints && syms ? ENUM_SORT_INTEGER_AND_SYMBOLIC : ints ? ENUM_SORT_INTEGER : ENUM_SORT_SYMBOLIC;
  // A new node rather than a hash-consed one, because its children and kind are changed later and
  // the finalizer frees it. Doing that to a node found in the manager would alter it for its other
  // users.
  return NodeMgr_new_node(MarvoEnv_get_node_mgr(env), sort, values, Nil);
}

// The bounds of a range enumeration: a fresh CONS(lower, upper) of plain
// integers in the body's right child; Nil for an enumeration of listed
// values.
node_ptr range_bounds(const SymbType_ptr self) { return cdr(self->body); }

// Releases what the type owns, which depends on the tag: the wrapper and bounds of an enumeration,
// the signature of a function, the element and both cells of an array. It is reached through
// Object_destroy.
void symb_type_finalize(Object_ptr object, void*) {
  SymbType_ptr self = SYMB_TYPE(object);
  // This early return is what makes SymbType_destroy harmless on a shared instance.
  // SymbType_destroy_memory_sharing_type clears the flag to get past it.
  if (self->memory_shared) return;
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  switch (self->tag) {
    case TAG_ENUM:
      if (range_bounds(self) != Nil) NodeMgr_free_node(MarvoEnv_get_node_mgr(env), range_bounds(self));
      // Only the link to the value list is dropped. The list is not owned by the type and may be
      // in use by others, such as a copy made by SymbType_copy.
      setcar(self->body, Nil);
      setcdr(self->body, Nil);
      NodeMgr_free_node(MarvoEnv_get_node_mgr(env), self->body);
      break;
    case TAG_FUNCTION:
      NFunction_destroy(reinterpret_cast<NFunction_ptr>(self->body));
      break;
    case TAG_ARRAY:
      // An array destroys its element, and so on inwards for nested arrays; a shared element
      // ignores the call. The element has to be read before the cell that holds it is freed.
      SymbType_destroy(SYMB_TYPE(car(self->body)));
      NodeMgr_free_node(MarvoEnv_get_node_mgr(env), cdr(self->body));
      NodeMgr_free_node(MarvoEnv_get_node_mgr(env), self->body);
      break;
    // The bodies of the remaining tags, such as the width node of a word, are not owned and stay
    // as they are.
    default:
      break;
  }
  self->body = (node_ptr)(uintptr_t)0xffffffffu;  // makes late uses visible
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

// The single place where a type is allocated and its finalizer set. For an enumeration, body is
// the value list and gets wrapped in a fresh node; for other tags it is stored unchanged, and for
// arrays and functions the type takes it over.
SymbType_ptr symb_type_new(MarvoEnv_ptr env, SymbTypeTagCode tag, node_ptr body, bool shared) {
  SymbType_ptr self = static_cast<SymbType_ptr>(MMalloc(sizeof(SymbType_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = symb_type_finalize;
  self->tag = tag;
  self->memory_shared = shared;
  self->body = tag == TAG_ENUM ? make_enum_body(env, body) : body;
  return self;
}

// A range lower..upper keeps its bounds only: the list of its values is
// made on the first SymbType_get_enum_type_values, so that a declaration
// of a million values costs nothing until a consumer enumerates them.
SymbType_ptr range_new(MarvoEnv_ptr env, int lower, int upper, bool shared) {
  // Equal bounds are allowed and give a single value; reversed ones would describe a range without
  // values.
  TELD_ASSERT(lower <= upper);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbType_ptr self = symb_type_new(env, TAG_ENUM, Nil, shared);
  // The bounds are plain integers in the pointer words of the cell, so they must be read with
  // NODE_TO_INT and not followed as nodes. The cell itself marks the type as a range, so even 0..0
  // is recognised.
  setcdr(self->body, NodeMgr_new_node(nodes, CONS, NODE_FROM_INT(lower), NODE_FROM_INT(upper)));
  // The body was made from an empty list and so has the symbolic sort. Setting it here lets the
  // sort queries answer correctly without enumerating the values.
  node_set_type(self->body, ENUM_SORT_INTEGER);
  return self;
}

// The array body: a fresh CONS(element, fresh CONS(lower, upper)) whose
// inner words hold the bounds as plain integers.
SymbType_ptr array_new(SymbType_ptr element, int lower, int upper, bool shared) {
  // There is no environment parameter, so the element must be a live type when the array is made.
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(element);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // Both cells are fresh because destroying the array frees them.
  node_ptr bounds = NodeMgr_new_node(nodes, CONS, NODE_FROM_INT(lower), NODE_FROM_INT(upper));
  node_ptr body = NodeMgr_new_node(nodes, CONS, reinterpret_cast<node_ptr>(element), bounds);
  return symb_type_new(env, TAG_ARRAY, body, shared);
}

// The printed form, built in out.
void sprint_aux(const SymbType_ptr self, MasterPrinter_ptr printer, std::string& out) {
  switch (self->tag) {
    case TAG_NONE:
      out += "no-type";
      return;
    case TAG_STATEMENT:
      out += "statement";
      return;
    case TAG_BOOLEAN:
      out += "boolean";
      return;
    case TAG_ENUM:
      // Only the sort matters for a shared instance, so its name is printed and no values are
      // looked up.
      if (self->memory_shared) {
        out += SymbType_is_pure_int_enum(self)        ? "integer-enum"
               : SymbType_is_pure_symbolic_enum(self) ? "symbolic-enum"
                                                      : "integer-and-symbolic-enum";
        return;
      }
      out += "{";
      // This makes the value list of a range that has none yet: 1..3 is written out value by
      // value, not as two bounds, so printing a wide range is costly.
      for (node_ptr l = SymbType_get_enum_type_values(self); l != Nil; l = cdr(l)) {
        char* value = sprint_node(printer, car(l));
        if (value != nullptr) out += value;
        // sprint_node hands over a new string for each value, so it is released once appended.
        MMfree(value);
        if (cdr(l) != Nil) out += ", ";
      }
      out += "}";
      return;
    case TAG_INTEGER:
      out += "integer";
      return;
    case TAG_REAL:
      out += "real";
      return;
    case TAG_FUNCTION: {
      NFunction_ptr fun = SymbType_get_nfunction_type(self);
      NodeList_ptr args = NFunction_get_args(fun);
      for (ListIter it = NodeList_get_first_iter(args); !ListIter_is_end(it); it = ListIter_get_next(it)) {
        // The separator goes before each argument but the first. A function from boolean and
        // integer to boolean reads "boolean * integer -> boolean"; without arguments the text
        // starts at the arrow.
        if (it != NodeList_get_first_iter(args)) out += " * ";
        sprint_aux(SYMB_TYPE(NodeList_get_elem_at(args, it)), printer, out);
      }
      out += " -> ";
      sprint_aux(NFunction_get_return_type(fun), printer, out);
      return;
    }
    case TAG_CONTINUOUS:
      out += "continuous";
      return;
    case TAG_CLOCK:
      out += "clock";
      return;
    case TAG_SIGNED_WORD:
      out += "signed word[" + std::to_string(SymbType_get_word_width(self)) + "]";
      return;
    case TAG_UNSIGNED_WORD:
      out += "unsigned word[" + std::to_string(SymbType_get_word_width(self)) + "]";
      return;
    case TAG_WORDARRAY:
      out += "array word[" + std::to_string(SymbType_get_wordarray_awidth(self)) + "] of ";
      // Nested types are appended to the same string, which gives text such as "array word[4] of
      // unsigned word[8]".
      sprint_aux(SymbType_get_wordarray_subtype(self), printer, out);
      return;
    case TAG_ARRAY:
      out += "array " + std::to_string(SymbType_get_array_lower_bound(self)) + ".." +
             std::to_string(SymbType_get_array_upper_bound(self)) + " of ";
      sprint_aux(SymbType_get_array_subtype(self), printer, out);
      return;
    case TAG_BOOLEAN_SET:
      out += "boolean-set";
      return;
    case TAG_INTEGER_SET:
      out += "integer-set";
      return;
    case TAG_REAL_SET:
      out += "real-set";
      return;
    case TAG_SYMBOLIC_SET:
      out += "symbolic-set";
      return;
    case TAG_INTEGER_SYMBOLIC_SET:
      out += "integer-symbolic-set";
      return;
    case TAG_INTARRAY:
      out += "array integer of ";
      sprint_aux(SymbType_get_intarray_subtype(self), printer, out);
      return;
    case TAG_ERROR:
      out += "error-type";
      return;
  }
  // Each tag of the enumeration returns from the switch, so only a value outside it gets here. A
  // new tag needs a case above, or printing it is fatal.
  fatal_unreachable_code(__FILE__, __LINE__, "symb_type_sprint_aux");
}

}  // namespace

// ---- Creation and destruction ------------------------------------------------

SymbType_ptr SymbType_create(MarvoEnv_ptr env, SymbTypeTagCode tag, node_ptr body) {
  return symb_type_new(env, tag, body, false);
}

SymbType_ptr SymbType_create_array(SymbType_ptr element, int lower, int upper) {
  return array_new(element, lower, upper, false);
}

SymbType_ptr SymbType_create_range(MarvoEnv_ptr env, int lower, int upper) {
  return range_new(env, lower, upper, false);
}

SymbType_ptr SymbType_create_nfunction(MarvoEnv_ptr env, NFunction_ptr signature) {
  return symb_type_new(env, TAG_FUNCTION, reinterpret_cast<node_ptr>(signature), false);
}

SymbType_ptr SymbType_create_memory_sharing_type(MarvoEnv_ptr env, SymbTypeTagCode tag, node_ptr body) {
  return symb_type_new(env, tag, body, true);
}

SymbType_ptr SymbType_create_memory_sharing_array_type(SymbType_ptr element, int lower, int upper) {
  return array_new(element, lower, upper, true);
}

void SymbType_destroy(SymbType_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Used by the symbol-table package only (declared in symb_table.h).
void SymbType_destroy_memory_sharing_type(SymbType_ptr self) {
  // Arrays are taken apart by hand because the finalizer would also call SymbType_destroy on the
  // element, which this array must leave alone.
  if (self->tag == TAG_ARRAY) {
    // the element belongs to a registry or is a fixed instance
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self));
    NodeMgr_free_node(nodes, cdr(self->body));
    NodeMgr_free_node(nodes, self->body);
    self->body = (node_ptr)(uintptr_t)0xffffffffu;
    env_object_deinit(ENV_OBJECT(self));
    MMfree(self);
    return;
  }
  // With the flag still set the finalizer would return without freeing anything.
  self->memory_shared = false;
  Object_destroy(OBJECT(self), nullptr);
}

// The result is private even for a shared self, because each creator used here clears the shared
// flag. The caller therefore owns it and must destroy it or hand it on.
SymbType_ptr SymbType_copy(const SymbType_ptr self) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  switch (self->tag) {
    case TAG_ARRAY:
      // The element is copied as well, since each array destroys its own. Sharing a private
      // element between two arrays would free it twice.
      return SymbType_create_array(SymbType_copy(SymbType_get_array_subtype(self)),
                                   SymbType_get_array_lower_bound(self), SymbType_get_array_upper_bound(self));
    case TAG_FUNCTION:
      return SymbType_create_nfunction(env, NFunction_copy(SymbType_get_nfunction_type(self)));
    case TAG_ENUM:
      // Copying by bounds keeps the copy a range and does not enumerate it. A value list the
      // original has already made is not passed on; the copy makes its own when asked.
      if (SymbType_is_range(self)) {
        return SymbType_create_range(env, SymbType_get_range_lower_bound(self), SymbType_get_range_upper_bound(self));
      }
      // The copy gets its own wrapper node around the same value list, which neither of the two
      // types owns.
      return SymbType_create(env, TAG_ENUM, SymbType_get_enum_type_values(self));
    default:
      return SymbType_create(env, self->tag, self->body);
  }
}

// ---- Queries ---------------------------------------------------------------------

SymbTypeTagCode SymbType_get_tag(const SymbType_ptr self) { return self->tag; }

// Meaningful for enumerations only, as other bodies have no sort; the callers test the tag first.
static int enum_sort(const SymbType_ptr self) { return node_get_type(self->body); }

bool SymbType_is_enum(const SymbType_ptr self) { return self->tag == TAG_ENUM; }
bool SymbType_is_boolean(const SymbType_ptr self) { return self->tag == TAG_BOOLEAN; }
bool SymbType_is_integer(const SymbType_ptr self) { return self->tag == TAG_INTEGER; }
bool SymbType_is_real(const SymbType_ptr self) { return self->tag == TAG_REAL; }
bool SymbType_is_function(const SymbType_ptr self) { return self->tag == TAG_FUNCTION; }
bool SymbType_is_continuous(const SymbType_ptr self) { return self->tag == TAG_CONTINUOUS; }
bool SymbType_is_clock(const SymbType_ptr self) { return self->tag == TAG_CLOCK; }
bool SymbType_is_signed_word(const SymbType_ptr self) { return self->tag == TAG_SIGNED_WORD; }
bool SymbType_is_unsigned_word(const SymbType_ptr self) { return self->tag == TAG_UNSIGNED_WORD; }
bool SymbType_is_word(const SymbType_ptr self) {
  return self->tag == TAG_SIGNED_WORD || self->tag == TAG_UNSIGNED_WORD;
}
bool SymbType_is_word_1(const SymbType_ptr self) {
  // The tag test must come first, because the width is read from a body that other tags lay out
  // differently.
  return self->tag == TAG_UNSIGNED_WORD && SymbType_get_word_width(self) == 1;
}
bool SymbType_is_wordarray(const SymbType_ptr self) { return self->tag == TAG_WORDARRAY; }
bool SymbType_is_array(const SymbType_ptr self) { return self->tag == TAG_ARRAY; }
bool SymbType_is_set(const SymbType_ptr self) {
  // Relies on the set tags being consecutive, 13 to 17. A tag inserted between them would count as
  // a set, and a set tag added elsewhere would be missed.
  return self->tag >= TAG_BOOLEAN_SET && self->tag <= TAG_INTEGER_SYMBOLIC_SET;
}
bool SymbType_is_intarray(const SymbType_ptr self) { return self->tag == TAG_INTARRAY; }
bool SymbType_is_error(const SymbType_ptr self) { return self->tag == TAG_ERROR; }
bool SymbType_is_statement(const SymbType_ptr self) { return self->tag == TAG_STATEMENT; }
bool SymbType_is_infinite_precision(const SymbType_ptr self) {
  return self->tag == TAG_INTEGER || self->tag == TAG_REAL || self->tag == TAG_CONTINUOUS || self->tag == TAG_CLOCK;
}
bool SymbType_is_back_comp(const SymbType_ptr self) {
  return self->tag == TAG_BOOLEAN || self->tag == TAG_ENUM || self->tag == TAG_INTEGER;
}
bool SymbType_is_pure_int_enum(const SymbType_ptr self) {
  return self->tag == TAG_ENUM && enum_sort(self) == ENUM_SORT_INTEGER;
}
bool SymbType_is_pure_symbolic_enum(const SymbType_ptr self) {
  return self->tag == TAG_ENUM && enum_sort(self) == ENUM_SORT_SYMBOLIC;
}
bool SymbType_is_int_symbolic_enum(const SymbType_ptr self) {
  return self->tag == TAG_ENUM && enum_sort(self) == ENUM_SORT_INTEGER_AND_SYMBOLIC;
}
bool SymbType_is_single_value_enum(const SymbType_ptr self) {
  // The bounds answer for a range; its value list may not exist yet, and counting it would then
  // give 0.
  if (SymbType_is_range(self)) return SymbType_get_range_lower_bound(self) == SymbType_get_range_upper_bound(self);
  return self->tag == TAG_ENUM && llength(car(self->body)) == 1;
}
// The tag is tested before the body is read, so this can be called on any type, unlike the two
// bound accessors.
bool SymbType_is_range(const SymbType_ptr self) { return self->tag == TAG_ENUM && range_bounds(self) != Nil; }
// Counted in 64 bits, since the size of a range such as -2000000000..2000000000 does not fit in an
// int. The limit is inclusive: 0..4095 has 4096 values and is large, 0..4094 is not.
bool SymbType_is_large_range(const SymbType_ptr self) {
  return SymbType_is_range(self) &&
         static_cast<long long>(SymbType_get_range_upper_bound(self)) - SymbType_get_range_lower_bound(self) + 1 >=
             (1LL << 12);
}
bool SymbType_is_memory_shared(const SymbType_ptr self) { return self->memory_shared; }

// ---- Accessors -----------------------------------------------------------------------

int SymbType_get_word_width(const SymbType_ptr self) { return node_get_int(self->body); }
int SymbType_get_word_line_number(const SymbType_ptr self) { return node_get_lineno(self->body); }
node_ptr SymbType_get_enum_type_values(const SymbType_ptr self) {
  // Both conditions are needed: a listed enumeration without values also has an empty left child,
  // but no bounds, and simply returns Nil.
  if (car(self->body) == Nil && range_bounds(self) != Nil) {
    // The values of a range, made once: hash-consed like every other
    // value list, from the top so that the list runs upwards.
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self));
    node_ptr list = Nil;
    // For 2..4 this puts 4, then 3, then 2 in front, giving 2, 3, 4. The counter is 64 bits wide
    // so that it can step below a lower bound equal to the smallest int and end the loop.
    for (int64_t i = SymbType_get_range_upper_bound(self); i >= SymbType_get_range_lower_bound(self); --i) {
      // Cells and numbers are looked up in the manager, so equal ranges get the very same list,
      // and SymbType_equals can compare values by pointer.
      list = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT((int)i), Nil), list);
    }
    // Storing the list is possible although self is const, because the const applies to the
    // pointer and not to the record. Asking for values can therefore change the type.
    setcar(self->body, list);
  }
  return car(self->body);
}
// Requires a range. The bounds of a listed enumeration are Nil, so SymbType_is_range has to be
// asked before either bound is read.
int SymbType_get_range_lower_bound(const SymbType_ptr self) { return NODE_TO_INT(car(range_bounds(self))); }
int SymbType_get_range_upper_bound(const SymbType_ptr self) { return NODE_TO_INT(cdr(range_bounds(self))); }
NFunction_ptr SymbType_get_nfunction_type(const SymbType_ptr self) {
  return reinterpret_cast<NFunction_ptr>(self->body);
}
SymbType_ptr SymbType_get_array_subtype(const SymbType_ptr self) { return SYMB_TYPE(car(self->body)); }
// Array bounds are plain integers inside the inner cell, unlike the address width of a word array
// below, which is a NUMBER node.
int SymbType_get_array_lower_bound(const SymbType_ptr self) { return NODE_TO_INT(car(cdr(self->body))); }
int SymbType_get_array_upper_bound(const SymbType_ptr self) { return NODE_TO_INT(cdr(cdr(self->body))); }
int SymbType_get_wordarray_awidth(const SymbType_ptr self) { return node_get_int(car(self->body)); }
// The element is the right child here but the left child for arrays and integer arrays, because
// the address width takes the left place.
SymbType_ptr SymbType_get_wordarray_subtype(const SymbType_ptr self) { return SYMB_TYPE(cdr(self->body)); }
SymbType_ptr SymbType_get_intarray_subtype(const SymbType_ptr self) { return SYMB_TYPE(car(self->body)); }

// ---- Other operations --------------------------------------------------------------

bool SymbType_equals(const SymbType_ptr a, const SymbType_ptr b) {
  if (a == b) return true;
  // Types with different tags are unequal whatever they hold, so a signed and an unsigned word of
  // width 8 differ.
  if (a->tag != b->tag) return false;
  switch (a->tag) {
    case TAG_ENUM: {
      // Two ranges are settled by their bounds without making any values. This is exact, because
      // neither can be empty and so different bounds mean different sets. When only one side is a
      // range, its values are enumerated below.
      if (SymbType_is_range(a) && SymbType_is_range(b)) {
        return SymbType_get_range_lower_bound(a) == SymbType_get_range_lower_bound(b) &&
               SymbType_get_range_upper_bound(a) == SymbType_get_range_upper_bound(b);
      }
      // Same value sets, whatever the order: a set of one side's values, so
      // that a range of tens of thousands of values is not compared
      // pairwise.
      node_ptr va = SymbType_get_enum_type_values(a), vb = SymbType_get_enum_type_values(b);
      // The sets hold node pointers, so equal values must be the same node, as hash-consed ones
      // are.
      std::unordered_set<node_ptr> in_a, in_b;
      for (node_ptr l = va; l != Nil; l = cdr(l)) in_a.insert(car(l));
      for (node_ptr l = vb; l != Nil; l = cdr(l)) {
        if (in_a.count(car(l)) == 0) return false;
        in_b.insert(car(l));
      }
      // The loop has shown that each value of b occurs in a, so equal sizes mean equal sets. With
      // a = {1, 2} and b = {2, 1, 1} both sizes are 2 and the types are equal; with b = {1, 1} the
      // sizes are 2 and 1 and they differ.
      return in_a.size() == in_b.size();
    }
    case TAG_SIGNED_WORD:
    case TAG_UNSIGNED_WORD:
      return SymbType_get_word_width(a) == SymbType_get_word_width(b);
    case TAG_WORDARRAY:
      return SymbType_get_wordarray_awidth(a) == SymbType_get_wordarray_awidth(b) &&
             SymbType_equals(SymbType_get_wordarray_subtype(a), SymbType_get_wordarray_subtype(b));
    case TAG_BOOLEAN:
    case TAG_INTEGER:
    case TAG_REAL:
    case TAG_CONTINUOUS:
    case TAG_CLOCK:
      // These tags carry no content, so the matching tag is enough.
      return true;
    case TAG_INTARRAY:
      return SymbType_equals(SymbType_get_intarray_subtype(a), SymbType_get_intarray_subtype(b));
    case TAG_ARRAY:
      return SymbType_get_array_lower_bound(a) == SymbType_get_array_lower_bound(b) &&
             SymbType_get_array_upper_bound(a) == SymbType_get_array_upper_bound(b) &&
             SymbType_equals(SymbType_get_array_subtype(a), SymbType_get_array_subtype(b));
    case TAG_FUNCTION:
      return NFunction_equals(SymbType_get_nfunction_type(a), SymbType_get_nfunction_type(b));
    // Two distinct instances of a set, statement, none or error type end here as an internal
    // error. Comparing one such instance with itself is fine, because the identity test at the top
    // answers first.
    default: {
      ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(a));
      ErrorMgr_internal_error(errmgr, "SymbType_equals: Unknown type combination.");
    }
  }
}

node_ptr SymbType_to_node(const SymbType_ptr self, NodeMgr_ptr nodes) {
  // Nodes are looked up rather than newly made, so converting equal types of these forms yields
  // the same node, and the caller must not free or change the result.
  auto find = [nodes](int kind, node_ptr left, node_ptr right = Nil) {
    return NodeMgr_find_node(nodes, kind, left, right);
  };
  switch (self->tag) {
    case TAG_NONE:
    case TAG_ERROR:
      return Nil;
    case TAG_BOOLEAN:
      return find(BOOLEAN, Nil);
    case TAG_ENUM:
      // A large range keeps its bounds: declared again from them it stays
      // a range, whose values are made only where a consumer enumerates
      // them, and its list of values is never made here.
      if (SymbType_is_large_range(self)) {
        // A range 0..9999 becomes a TWODOTS node with its two bounds, while 0..9 falls through to
        // a SCALAR node listing ten values.
        return find(TWODOTS, find(NUMBER, NODE_FROM_INT(SymbType_get_range_lower_bound(self))),
                    find(NUMBER, NODE_FROM_INT(SymbType_get_range_upper_bound(self))));
      }
      return find(SCALAR, SymbType_get_enum_type_values(self));
    case TAG_INTEGER:
      return find(INT, Nil);
    case TAG_REAL:
      return find(REAL, Nil);
    case TAG_CONTINUOUS:
      return find(CONTINUOUS, Nil);
    case TAG_CLOCK:
      return find(CLOCK, Nil);
    case TAG_SIGNED_WORD:
      // The body already is the NUMBER node of the width, so it can be used as the child directly.
      return find(SIGNED_WORD, self->body);
    case TAG_UNSIGNED_WORD:
      return find(UNSIGNED_WORD, self->body);
    case TAG_WORDARRAY:
      return find(WORDARRAY_TYPE, find(NUMBER, NODE_FROM_INT(SymbType_get_wordarray_awidth(self))),
                  SymbType_to_node(SymbType_get_wordarray_subtype(self), nodes));
    case TAG_ARRAY:
      // The stored bounds are bare integers and have to be wrapped in NUMBER nodes before they can
      // be part of a declaration.
      return find(ARRAY_TYPE,
                  find(TWODOTS, find(NUMBER, NODE_FROM_INT(SymbType_get_array_lower_bound(self))),
                       find(NUMBER, NODE_FROM_INT(SymbType_get_array_upper_bound(self)))),
                  SymbType_to_node(SymbType_get_array_subtype(self), nodes));
    case TAG_INTARRAY:
      return find(INTARRAY_TYPE, SymbType_to_node(SymbType_get_intarray_subtype(self), nodes));
    case TAG_FUNCTION: {
      NFunction_ptr fun = SymbType_get_nfunction_type(self);
      NodeList_ptr args = NFunction_get_args(fun);
      // built from the last argument back, so the list keeps signature order
      node_ptr list = Nil;
      // Following prev from the last element visits the arguments in reverse. For (a, b) it puts b
      // in the list and then a in front; a function without arguments leaves the list Nil.
      for (ListIter it = NodeList_get_last_iter(args); !ListIter_is_end(it); it = it->prev) {
        list = find(CONS, SymbType_to_node(SYMB_TYPE(NodeList_get_elem_at(args, it)), nodes), list);
      }
      return find(NFUNCTION_TYPE, list, SymbType_to_node(NFunction_get_return_type(fun), nodes));
    }
    default:
      // Statement and set types have no declaration node here, so converting one is fatal. Check
      // the tag before calling with the type of an arbitrary expression.
      fatal_unreachable_code_msg(__FILE__, __LINE__, "SymbType_to_node", "Not implemented yet");
  }
}

void SymbType_print(const SymbType_ptr self, MasterPrinter_ptr printer, std::FILE* out) {
  std::string text;
  sprint_aux(self, printer, text);
  std::fputs(text.c_str(), out);
}

char* SymbType_sprint(const SymbType_ptr self, MasterPrinter_ptr printer) {
  std::string text;
  sprint_aux(self, printer, text);
  // The text is a local string that goes away on return, so the caller gets a copy of its own.
  return util_strsav(text.c_str());
}

int SymbType_calculate_type_size(const SymbType_ptr self) {
  switch (self->tag) {
    case TAG_BOOLEAN:
      return 1;
    case TAG_ENUM: {
      // The count of a range comes from its bounds, so its size is known without making the list.
      // For a listed enumeration the list is counted as it stands, and a repeated value counts
      // each time.
      const int n = SymbType_is_range(self)
                        ? SymbType_get_range_upper_bound(self) - SymbType_get_range_lower_bound(self) + 1
                        : llength(SymbType_get_enum_type_values(self));
      if (n <= 1) return n;  // an enumeration without values has nothing to encode
      int bits = 0;
      // Counts the binary digits of n - 1, the largest index to encode: five values give 4, binary
      // 100, and so 3 bits, while four values give 3, binary 11, and so 2 bits.
      for (unsigned v = (unsigned)(n - 1); v != 0; v >>= 1) ++bits;
      return bits;
    }
    case TAG_SIGNED_WORD:
    case TAG_UNSIGNED_WORD:
      return SymbType_get_word_width(self);
    default:
      // Types without a fixed number of bits, such as integer and real, are fatal here, and so are
      // arrays and functions. The caller has to rule them out first.
      fatal_unreachable_code(__FILE__, __LINE__, "SymbType_calculate_type_size");
  }
}

// Requires a word type. The list doubles with each bit of width, 256 values for width 8 and 65536
// for width 16, so this suits narrow words only.
node_ptr SymbType_generate_all_word_values(const SymbType_ptr self) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
  const int width = SymbType_get_word_width(self);
  // Width 3 gives 8 - 1 = 7. Shifting a 64-bit value by 64 is undefined in C++, so from that width
  // on the largest value is written as all ones.
  const uint64_t top = width >= 64 ? ~(uint64_t)0 : ((uint64_t)1 << width) - 1;
  node_ptr list = Nil;
  // counted downwards and put in front, so the list ascends
  for (uint64_t v = top;; --v) {
    node_ptr value =
        NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                          reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, v, width)), Nil);
    // The list cells come from NodeMgr_cons, but the values in them are hash-consed. Freeing the
    // list must therefore free the cells and leave the values.
    list = NodeMgr_cons(nodes, value, list);
    // The loop has to end here, after 0 has been added. The counter is unsigned, so a condition v
    // >= 0 would hold forever and the decrement would wrap round to the largest value.
    if (v == 0) break;
  }
  return list;
}
