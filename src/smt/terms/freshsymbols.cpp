// Symbols that preprocessing components declare for themselves.

#include "smt/terms/freshsymbols.h"

namespace zolt {

const Symbol* FreshSymbols::get(TermManager* mgr, const std::string& name, const Type* type) {
  auto known = made_.find(name);
  // The symbol made earlier counts only while the signature still holds it
  // under that name with that type.
  if (known != made_.end() && mgr->get_signature()->get_symbol(known->second->get_name()) == known->second &&
      known->second->get_type() == type) {
    return known->second;
  }
  const Symbol* s = mgr->make_symbol(mgr->get_unused_symbol_name(name), type);
  made_[name] = s;
  return s;
}

}  // namespace zolt
