#ifndef ZOLT_TERMS_SIGNATURE_H
#define ZOLT_TERMS_SIGNATURE_H

// Named, typed function symbols and the symbol table of one term manager.

#include "smt/terms/typeuniverse.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zolt {

class Signature;

// A function symbol: a constant when its arity is 0. The name text belongs
// to the signature.
class Symbol {
 public:
  Symbol(std::size_t id, const char* name, std::size_t arity, const Type* type)
      : id_(id), name_(name), arity_(arity), type_(type) {}
  Symbol(const Symbol&) = delete;
  Symbol& operator=(const Symbol&) = delete;

  uint64_t get_id() const { return id_; }
  const char* get_name() const { return name_; }
  std::size_t get_arity() const { return static_cast<std::size_t>(arity_); }
  const Type* get_type() const { return type_; }
  // An abstract constant stands for a model value of a type without
  // numerals; only the term manager's maker of such constants sets it.
  bool is_abstract_constant() const { return abstract_; }
  // The result type of a function symbol, the type itself for a constant.
  const Type* get_output_type() const { return arity_ ? type_->get_components().back() : type_; }

 private:
  friend class Signature;

  uint64_t id_;
  const char* name_;
  std::size_t name_length_ = 0;
  uint64_t name_hash_ = 0;
  uint64_t arity_;
  const Type* type_;
  bool abstract_ = false;
};

class Signature {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // A name as the tables know it: its text with the length and hash taken
  // once. Names are as long as the hierarchy they come from is deep, and a
  // table that hashed the text at every look-up, insertion and growth (and
  // compared texts before hashes) paid for each character many times.
  struct Name {
    const char* text;
    std::size_t length;
    uint64_t hash;
  };
  static Name name_of(const char* text);
  struct Name_hash {
    uint64_t operator()(const Name& n) const { return n.hash; }
  };
  struct Name_eq {
    bool operator()(const Name& a, const Name& b) const {
      return a.hash == b.hash && a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0;
    }
  };

  using Table = hsh::HashMap<Name, Symbol*, Name_hash, Name_eq>;
  using const_iterator = Table::const_iterator;

  explicit Signature(TypeUniverse* universe);
  ~Signature();
  Signature(const Signature&) = delete;
  Signature& operator=(const Signature&) = delete;

  // Declares name with type t, or returns the symbol already declared under
  // that name with the same type (a removed one is brought back).
  const Symbol* add_symbol(const char* name, const Type* t);
  const Symbol* get_symbol(const char* name) const;
  void remove_symbol(const char* name);
  void mark_abstract_constant(const Symbol* s);

  std::size_t compute_arity(const Type* t) const;

  void gc(const hsh::HashSet<const Symbol*>& keep);
  void gc_removed();

  const_iterator begin() const { return symbols_.begin(); }
  const_iterator end() const { return symbols_.end(); }
  // Number of live symbols.
  std::size_t size() const { return symbols_.size(); }

 private:
  static void destroy(Symbol* s);
  static Name key_of(const Symbol* s) { return Name{s->name_, s->name_length_, s->name_hash_}; }

  TypeUniverse* universe_;
  Table symbols_;
  uint64_t next_id_;
  Table removed_;
  std::vector<Symbol*> pending_;
};

}  // namespace zolt

#endif
