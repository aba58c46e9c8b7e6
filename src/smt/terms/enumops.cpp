// Enumerated types of the term manager: named simple types with a fixed set
// of constant value symbols.

#include "smt/terms/termmanager.h"

#include <cctype>

namespace zolt {

namespace {

// Names of width types: a decimal width, or exponent and significand widths
// joined by a colon.
bool is_width_type_name(const std::string& name) {
  std::size_t colons = 0;
  for (char c : name) {
    if (c == ':') {
      ++colons;
    } else if (!std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return !name.empty() && colons <= 1;
}

}  // namespace

const Type* TermManager::get_enum_type(const std::string& name, const std::vector<std::string>& values) {
  if (const Type* t = get_simple_type(name, true)) {
    auto it = enum_types_.find(t);
    if (it == enum_types_.end()) {
      throw error("type `" + name + "' already declared");
    }
    // The same domain in any order: every name a value of t, no value
    // named twice, none left out.
    const hsh::HashSet<const Symbol*>& domain = it->second;
    hsh::HashSet<const Symbol*> named;
    for (const std::string& v : values) {
      const Symbol* s = signature_->get_symbol(v.c_str());
      if (!s || s->get_type() != t || !domain.count(s) || !named.insert(s).second) {
        throw error("enum type `" + name + "' already declared, but with different domain");
      }
    }
    if (named.size() != domain.size()) {
      throw error("enum type `" + name + "' already declared, but with different domain");
    }
    return t;
  }
  // The manager's own types keep their meaning: none of them becomes an
  // enumeration, even when no one has asked for it by name yet.
  const Type* standard[] = {bool_type_, real_type_, int_type_, array_type_, bv_type_, fprounding_type_, fp_type_};
  for (const Type* s : standard) {
    if (s->get_name() == name) {
      throw error("type `" + name + "' already declared");
    }
  }
  if (is_width_type_name(name)) {
    throw error("type `" + name + "' already declared");
  }
  const Type* t = get_simple_type(name, false);
  hsh::HashSet<const Symbol*>& domain = enum_types_[t];
  for (const std::string& v : values) {
    if (signature_->get_symbol(v.c_str())) {
      throw error("symbol `" + v + "' already declared");
    }
    // Value names obey the rules of user symbols: a quoted name would be
    // taken for a bound variable, a numeric one for a numeral.
    domain.insert(make_symbol(v, t));
  }
  return t;
}

bool TermManager::is_enum_type(const Type* t, hsh::HashSet<const Symbol*>* values) const {
  auto it = enum_types_.find(t);
  if (it == enum_types_.end()) {
    return false;
  }
  if (values) {
    *values = it->second;
  }
  return true;
}

bool TermManager::is_enum_value(const Symbol* s) const {
  auto it = enum_types_.find(s->get_type());
  return it != enum_types_.end() && it->second.count(s) != 0;
}

}  // namespace zolt
