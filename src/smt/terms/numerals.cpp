// Numerals of the term manager: one symbol and one term per rational value.

#include "smt/terms/termmanager.h"

namespace zolt {

const Term_* TermManager::make_number(int value) { return make_number(QNumber(static_cast<long>(value))); }

const Term_* TermManager::make_number(const QNumber& value) {
  if (!number_cache_.empty()) {
    auto hit = number_cache_.find(&value);
    if (hit != number_cache_.end()) {
      return hit->second;
    }
  }
  std::string text = value.to_str();
  const Symbol* s = signature_->get_symbol(text.c_str());
  const QNumber* recorded = nullptr;
  if (!s) {
    const Type* t = text.find('/') == std::string::npos ? int_type_ : real_type_;
    s = signature_->add_symbol(text.c_str(), t);
    recorded = &(numerals_[s] = value);
  } else {
    const Type* t = s->get_output_type();
    if (t != real_type_ && !universe_->is_subtype(t, real_type_)) {
      throw error("a symbol for " + text + " already exists, but it has the wrong type: " + t->to_str());
    }
    auto it = numerals_.find(s);
    if (it == numerals_.end()) {
      // A numeric symbol of this name that is not a numeral: taking it
      // over would give a user's symbol a value it never had.
      throw error("a symbol for " + text + " already exists, but it is not a numeral");
    }
    recorded = &it->second;
  }
  const Term_* term = bank_->make_term(s, nullptr);
  number_cache_[recorded] = term;
  return term;
}

}  // namespace zolt
