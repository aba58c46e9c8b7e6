// Array operators of the term manager: read, write and constant array, with
// one built-in symbol per operator and pair of index and element types.

#include "smt/terms/termmanager.h"

namespace zolt {

namespace {

// The default branch stands for the constant array, so a new kind of operator would need its own
// case here, in array_context and in make_array_symbol.
const char* array_prefix(SymbolTag::tag kind) {
  switch (kind) {
    case SymbolTag::ARRAY_READ:
      return "read_";
    case SymbolTag::ARRAY_WRITE:
      return "write_";
    default:
      return "const_";
  }
}

const char* array_context(SymbolTag::tag kind) {
  switch (kind) {
    case SymbolTag::ARRAY_READ:
      return "make_array_read";
    case SymbolTag::ARRAY_WRITE:
      return "make_array_write";
    default:
      return "make_array_const";
  }
}

}  // namespace

// Returns the one symbol for an operator and type pair, creating it on first use. Keys are type
// pointers, so repeated calls with the same Type objects yield the same symbol.
const Symbol* TermManager::make_array_symbol(SymbolTag::tag kind, const Type* index, const Type* element) {
  // The reference matters: the insertion at the end must reach the member table, not a copy.
  auto& cache = kind == SymbolTag::ARRAY_READ    ? array_read_symbols_
                : kind == SymbolTag::ARRAY_WRITE ? array_write_symbols_
                                                 : array_const_symbols_;
  ArrIndex key{index, element};
  auto it = cache.find(key);
  if (it != cache.end()) {
    return it->second;
  }
  // The array type first: it may fail, and it reuses the type scratch list.
  const Type* A = get_array_type(index, element);
  const Type* type = nullptr;
  switch (kind) {
    case SymbolTag::ARRAY_READ:
      type = make_function_type_scratch({A, index}, element);
      break;
    case SymbolTag::ARRAY_WRITE:
      type = make_function_type_scratch({A, index, element}, A);
      break;
    default:
      type = make_function_type_scratch({element}, A);
      break;
  }
  // The name encodes operator and types: if type_part yields Int and Real, a read symbol is called
  // read_Int_Real.
  std::string name = array_prefix(kind) + type_part(index) + "_" + type_part(element);
  const Symbol* s = add_interpreted_symbol(name.c_str(), type, kind);
  // The entry is cached only once the symbol exists, so an exception in the steps above leaves no
  // null behind for later lookups.
  cache.insert({key, s});
  return s;
}

const Symbol* TermManager::make_array_read_symbol(const Type* index, const Type* element) {
  return make_array_symbol(SymbolTag::ARRAY_READ, index, element);
}

const Symbol* TermManager::make_array_write_symbol(const Type* index, const Type* element) {
  return make_array_symbol(SymbolTag::ARRAY_WRITE, index, element);
}

const Symbol* TermManager::make_array_const_symbol(const Type* index, const Type* element) {
  return make_array_symbol(SymbolTag::ARRAY_CONST, index, element);
}

namespace {

// An array type has three components: the marker, the index type and the element type. The count
// is tested first so that component 0 is read only from a type of that size.
bool is_array_shaped(const TermManager& m, const Type* t) {
  return t->get_num_components() == 3 && t->get_components()[0] == m.get_array_marker_type();
}

}  // namespace

// The symbol comes first: making it may reuse the scratch lists.
const Term_* TermManager::make_array_term(SymbolTag::tag kind, const Type* A, const Term_* const* args, std::size_t n) {
  // Components 1 and 2 are read without a check, so callers must have passed A through
  // is_array_shaped.
  const Symbol* s = make_array_symbol(kind, A->get_components()[1], A->get_components()[2]);
  argument_scratch.assign(args, args + n);
  context_name_ = array_context(kind);
  return make_term(s, argument_scratch);
}

// The operator's types come from the sort of a alone; the sort of i plays no part in choosing the
// symbol.
const Term_* TermManager::make_array_read(const Term_* a, const Term_* i) {
  const Type* A = a->get_symbol()->get_output_type();
  if (!is_array_shaped(*this, A)) {
    throw error("type error. term " + a->to_shallow_str() + " is not an array");
  }
  const Term_* args[] = {a, i};
  return make_array_term(SymbolTag::ARRAY_READ, A, args, 2);
}

// As with reads, the array's own sort picks the symbol, so e does not influence the element type.
const Term_* TermManager::make_array_write(const Term_* a, const Term_* i, const Term_* e) {
  const Type* A = a->get_symbol()->get_output_type();
  if (!is_array_shaped(*this, A)) {
    throw error("type error. term " + a->to_shallow_str() + " is not an array");
  }
  const Term_* args[] = {a, i, e};
  return make_array_term(SymbolTag::ARRAY_WRITE, A, args, 3);
}

// The caller supplies the full array type because e reveals at most the element type, never the
// index type.
const Term_* TermManager::make_array_const(const Type* A, const Term_* e) {
  if (!is_array_shaped(*this, A)) {
    throw error("type error. type " + A->to_str() + " is not an array");
  }
  // The address of the single parameter serves as an array of length one; make_array_term copies
  // it before building the term.
  return make_array_term(SymbolTag::ARRAY_CONST, A, &e, 1);
}

// Matches by the recorded tag, not by the symbol's name. Either output pointer may be null, and on
// a false result neither is written.
bool TermManager::is_array_op(SymbolTag::tag kind, const Symbol* s, const Type** index, const Type** element) const {
  auto it = symbol_tags_.find(s);
  if (it == symbol_tags_.end() || it->second != kind) {
    return false;
  }
  // A constant array takes only an element, so its array type is found in the result. Reads and
  // writes take the array as first argument, which is component 1 of the function type.
  const Type* A = kind == SymbolTag::ARRAY_CONST ? s->get_output_type() : s->get_type()->get_component(1);
  if (index) {
    *index = A->get_component(1);
  }
  if (element) {
    *element = A->get_component(2);
  }
  return true;
}

bool TermManager::is_array_read(const Symbol* s, const Type** index, const Type** element) const {
  return is_array_op(SymbolTag::ARRAY_READ, s, index, element);
}

bool TermManager::is_array_write(const Symbol* s, const Type** index, const Type** element) const {
  return is_array_op(SymbolTag::ARRAY_WRITE, s, index, element);
}

bool TermManager::is_array_const(const Symbol* s, const Type** index, const Type** element) const {
  return is_array_op(SymbolTag::ARRAY_CONST, s, index, element);
}

}  // namespace zolt
