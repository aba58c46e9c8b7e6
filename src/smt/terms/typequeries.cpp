// Type queries of the term manager: simple types by name, the checked
// function, array and compound type constructors, subtypes and finite
// domains.

#include "smt/terms/termmanager.h"

#include <cstdint>

namespace zolt {

namespace {

// 2 to the power bits as the number of values of t. A count of more bits
// than any memory holds would end the process inside the big-number
// library; it is refused instead.
QNumber count_of_patterns(const Type* t, std::size_t bits) {
  constexpr std::size_t max_counted_bits = std::size_t(1) << 32;
  if (bits > max_counted_bits) {
    throw TermManager::error("type " + t->to_str() + " has too many values to count: 2^" + std::to_string(bits));
  }
  return BVNumber::pow2(bits);
}

}  // namespace

const Type* TermManager::get_simple_type(const std::string& name, bool lookup_only) {
  if (!simple_types_.empty()) {
    auto it = simple_types_.find(name);
    if (it != simple_types_.end()) {
      return it->second;
    }
  }
  if (lookup_only) {
    return nullptr;
  }
  const Type* t = universe_->make_type(name);
  simple_types_[name] = t;
  return t;
}

bool TermManager::is_subtype(const Type* a, const Type* b) const { return universe_->is_subtype(a, b); }

const Type* TermManager::get_supertype(const Type* a, const Type* b) const {
  if (is_subtype(a, b)) {
    return b;
  }
  if (is_subtype(b, a)) {
    return a;
  }
  throw error("unrelated types: " + a->to_str() + " and " + b->to_str());
}

bool TermManager::is_finite_domain_type(const Type* t, QNumber* size) const {
  if (t == bool_type_) {
    if (size) {
      *size = QNumber(2);
    }
    return true;
  }
  unsigned long w = 0;
  if (is_bv_type(t, &w)) {
    if (size) {
      *size = count_of_patterns(t, w);
    }
    return true;
  }
  if (t == fprounding_type_) {
    if (size) {
      *size = QNumber(4);
    }
    return true;
  }
  if (!is_fp_type(t, nullptr, nullptr)) {
    auto it = enum_types_.find(t);
    if (it == enum_types_.end()) {
      return false;
    }
    if (size) {
      *size = QNumber(static_cast<long>(it->second.size()));
    }
    return true;
  }
  std::size_t e = 0, m = 0;
  if (!is_fp_type(t, &e, &m)) {
    // An FP pair whose width type names no format: nothing to count.
    return false;
  }
  if (size) {
    // Widths whose sum passes the word have more patterns than any count.
    *size = count_of_patterns(t, e >= SIZE_MAX - m ? SIZE_MAX : e + m + 1);
  }
  return true;
}

bool TermManager::is_function_type(const Type* t, std::vector<const Type*>* args, const Type** result) const {
  std::size_t n = t->get_num_components();
  if (n <= 2 || t->get_components()[0] != universe_->get_application_type()) {
    return false;
  }
  const std::vector<const Type*>& c = t->get_components();
  if (args) {
    args->clear();
    args->insert(args->end(), c.begin() + 1, c.end() - 1);
  }
  if (result) {
    *result = c[n - 1];
  }
  return true;
}

const Type* TermManager::get_compound_type(const std::vector<const Type*>& components) {
  for (const Type* c : components) {
    if (is_function_type(c) || (c == bool_type_ && forbid_bool_arguments_)) {
      throw error("Higher-order compound types not supported");
    }
  }
  return universe_->make_type(components);
}

const Type* TermManager::get_array_type(const Type* index, const Type* element) {
  if (forbid_bool_arguments_ && (index == bool_type_ || element == bool_type_)) {
    throw error("Arrays with Bool as argument are not supported");
  }
  if (is_function_type(index) || is_function_type(element)) {
    throw error("Arrays with functions as arguments are not supported");
  }
  type_scratch.clear();
  type_scratch.push_back(array_type_);
  type_scratch.push_back(index);
  type_scratch.push_back(element);
  return universe_->make_type(type_scratch);
}

const Type* TermManager::get_function_type(const std::vector<const Type*>& args, const Type* result) {
  // Everything is checked before the list is built: a refused call
  // changes nothing.
  for (const Type* a : args) {
    if (is_function_type(a)) {
      throw error("Higher-order functions not supported");
    }
    if (a == bool_type_ && forbid_bool_arguments_) {
      throw error("Functions with Bool arguments not supported");
    }
  }
  if (is_function_type(result)) {
    throw error("Higher-order functions not supported");
  }
  if (&args == &type_scratch) {
    type_scratch.insert(type_scratch.begin(), universe_->get_application_type());
  } else {
    type_scratch.clear();
    type_scratch.push_back(universe_->get_application_type());
    type_scratch.insert(type_scratch.end(), args.begin(), args.end());
  }
  type_scratch.push_back(result);
  return universe_->make_type(type_scratch);
}

}  // namespace zolt
