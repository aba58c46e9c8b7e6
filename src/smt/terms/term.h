#ifndef ZOLT_TERMS_TERM_H
#define ZOLT_TERMS_TERM_H

// One node of the term DAG: a symbol applied to its arguments, which are
// stored inline right after the symbol. Only the term bank makes terms.

#include "smt/terms/signature.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zolt {

class TermBank;

class Term_ {
 public:
  Term_(std::size_t id, const Symbol* s) : id_(id), symbol_(s) {}
  Term_(const Term_&) = delete;
  Term_& operator=(const Term_&) = delete;

  uint64_t get_id() const { return id_; }
  const Symbol* get_symbol() const { return symbol_; }
  std::size_t get_arity() const { return symbol_->get_arity(); }
  const Term_* get_child(std::size_t i) const { return args()[i]; }
  const Term_* operator[](std::size_t i) const { return args()[i]; }
  const Term_* const* begin() const { return args(); }
  const Term_* const* end() const { return args() + get_arity(); }

  void set_child(std::size_t i, const Term_* t) { args()[i] = t; }

  // Prefix text of the whole term: a constant is its symbol's name, an
  // application "(f a1 ... an)".
  std::string to_str() const;
  // One level only: "(f _ _)" for a binary application.
  std::string to_shallow_str() const;

  // Bytes taken by a term with n arguments.
  static constexpr std::size_t size_for(std::size_t n) { return 2 * sizeof(uint64_t) + n * sizeof(void*); }

 private:
  friend class TermBank;

  const Term_** args() { return reinterpret_cast<const Term_**>(this + 1); }
  const Term_* const* args() const { return reinterpret_cast<const Term_* const*>(this + 1); }

  uint64_t id_;
  const Symbol* symbol_;
};

static_assert(sizeof(Term_) == 16, "a term is two words followed by its arguments");

}  // namespace zolt

#endif
