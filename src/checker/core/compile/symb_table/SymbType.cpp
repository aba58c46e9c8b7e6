// Symbol types.
#include "checker/core/compile/symb_table/SymbType.h"

#include "bdd/util.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/fatal.h"

struct SymbType_TAG {
  EnvObject_TAG parent;
  SymbTypeTagCode tag;
  node_ptr body;
  bool memory_shared;
};

static void symb_type_finalize(Object_ptr object, void*) {
  SymbType_ptr self = SYMB_TYPE(object);
  if (self->memory_shared) return;
  if (self->tag == TAG_ENUM && self->body != Nil) {
    NodeMgr_ptr nodes = (NodeMgr_ptr)MarvoEnv_get_value(ENV_OBJ_GET_ENV(self), ENV_NODE_MGR);
    setcar(self->body, Nil);
    NodeMgr_free_node(nodes, self->body);
  }
  self->body = (node_ptr)(uintptr_t)0xffffffffu;  // makes late uses visible
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

static SymbType_ptr symb_type_new(MarvoEnv_ptr env, SymbTypeTagCode tag, node_ptr body,
                                  bool shared) {
  SymbType_ptr self = (SymbType_ptr)MMalloc(sizeof(SymbType_TAG));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = symb_type_finalize;
  self->tag = tag;
  self->memory_shared = shared;
  if (tag == TAG_ENUM) {
    bool ints = false, syms = false;
    for (node_ptr l = body; l != Nil; l = cdr(l)) {
      switch (node_get_type(car(l))) {
        case NUMBER: ints = true; break;
        case ATOM: case DOT: case ARRAY: case BIT: syms = true; break;
        default: error_unreachable_code();
      }
    }
    const int sort = ints && syms ? ENUM_SORT_INTEGER_AND_SYMBOLIC
                     : ints       ? ENUM_SORT_INTEGER
                                  : ENUM_SORT_SYMBOLIC;
    NodeMgr_ptr nodes = (NodeMgr_ptr)MarvoEnv_get_value(env, ENV_NODE_MGR);
    self->body = NodeMgr_new_node(nodes, sort, body, Nil);
  } else {
    self->body = body;
  }
  return self;
}

SymbType_ptr SymbType_create(MarvoEnv_ptr env, SymbTypeTagCode tag, node_ptr body) {
  return symb_type_new(env, tag, body, false);
}

SymbType_ptr SymbType_create_memory_sharing_type(MarvoEnv_ptr env, SymbTypeTagCode tag,
                                                 node_ptr body) {
  return symb_type_new(env, tag, body, true);
}

void SymbType_destroy_memory_sharing_type(SymbType_ptr self) {
  self->memory_shared = false;
  Object_destroy(OBJECT(self), nullptr);
}

void SymbType_destroy(SymbType_ptr self) { Object_destroy(OBJECT(self), nullptr); }

SymbType_ptr SymbType_copy(const SymbType_ptr self) {
  node_ptr body = self->tag == TAG_ENUM ? SymbType_get_enum_type_values(self) : self->body;
  return SymbType_create(ENV_OBJ_GET_ENV(self), self->tag, body);
}

SymbTypeTagCode SymbType_get_tag(const SymbType_ptr self) { return self->tag; }

static int enum_sort(const SymbType_ptr self) { return node_get_type(self->body); }

bool SymbType_is_enum(const SymbType_ptr self) { return self->tag == TAG_ENUM; }
bool SymbType_is_boolean(const SymbType_ptr self) { return self->tag == TAG_BOOLEAN; }
bool SymbType_is_integer(const SymbType_ptr self) { return self->tag == TAG_INTEGER; }
bool SymbType_is_real(const SymbType_ptr self) { return self->tag == TAG_REAL; }
bool SymbType_is_function(const SymbType_ptr self) { return self->tag == TAG_FUNCTION; }
bool SymbType_is_continuous(const SymbType_ptr self) { return self->tag == TAG_CONTINUOUS; }
bool SymbType_is_clock(const SymbType_ptr self) { return self->tag == TAG_CLOCK; }
bool SymbType_is_signed_word(const SymbType_ptr self) { return self->tag == TAG_SIGNED_WORD; }
bool SymbType_is_unsigned_word(const SymbType_ptr self) {
  return self->tag == TAG_UNSIGNED_WORD;
}
bool SymbType_is_word(const SymbType_ptr self) {
  return self->tag == TAG_SIGNED_WORD || self->tag == TAG_UNSIGNED_WORD;
}
bool SymbType_is_word_1(const SymbType_ptr self) {
  return self->tag == TAG_UNSIGNED_WORD && SymbType_get_word_width(self) == 1;
}
bool SymbType_is_wordarray(const SymbType_ptr self) { return self->tag == TAG_WORDARRAY; }
bool SymbType_is_array(const SymbType_ptr self) { return self->tag == TAG_ARRAY; }
bool SymbType_is_set(const SymbType_ptr self) {
  return self->tag >= TAG_BOOLEAN_SET && self->tag <= TAG_INTEGER_SYMBOLIC_SET;
}
bool SymbType_is_intarray(const SymbType_ptr self) { return self->tag == TAG_INTARRAY; }
bool SymbType_is_error(const SymbType_ptr self) { return self->tag == TAG_ERROR; }
bool SymbType_is_statement(const SymbType_ptr self) { return self->tag == TAG_STATEMENT; }
bool SymbType_is_infinite_precision(const SymbType_ptr self) {
  return self->tag == TAG_INTEGER || self->tag == TAG_REAL || self->tag == TAG_CONTINUOUS ||
         self->tag == TAG_CLOCK;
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
  return self->tag == TAG_ENUM && llength(car(self->body)) == 1;
}
bool SymbType_is_memory_shared(const SymbType_ptr self) { return self->memory_shared; }

int SymbType_get_word_width(const SymbType_ptr self) { return node_get_int(self->body); }
node_ptr SymbType_get_enum_type_values(const SymbType_ptr self) { return car(self->body); }
