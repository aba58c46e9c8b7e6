#ifndef ZOLT_TERMS_TYPEUNIVERSE_H
#define ZOLT_TERMS_TYPEUNIVERSE_H

// Types of the SMT vocabulary and the universe that hash-conses them and keeps
// their subtype relation.

#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace zolt {

class TypeUniverse;

// A sort: simple (a name, no components) or compound (components, no name).
// Types are immutable and compared by pointer.
class Type {
 public:
  Type(uint64_t id, std::string name, std::vector<const Type*> components)
      : id_(id), name_(std::move(name)), components_(std::move(components)) {}
  Type(const Type&) = delete;
  Type& operator=(const Type&) = delete;

  uint64_t get_id() const { return id_; }
  bool is_simple() const { return components_.empty(); }
  std::size_t get_num_components() const { return components_.size(); }
  const std::vector<const Type*>& get_components() const { return components_; }

  // The name of a simple type; a compound type has none and throws.
  const std::string& get_name() const;
  // Component i (0-based); throws for a simple type or an index too large.
  const Type* get_component(std::size_t i) const;
  // The name, or "T(<id>)" when the name is empty.
  std::string to_str() const;

 private:
  friend class TypeUniverse;

  uint64_t id_;
  std::string name_;
  std::vector<const Type*> components_;
};

std::ostream& operator<<(std::ostream& out, const Type& t);
std::ostream& operator<<(std::ostream& out, const Type* t);

class TypeUniverse {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  struct Type_hash {
    uint64_t operator()(const Type* t) const;
  };
  struct Type_eq {
    bool operator()(const Type* a, const Type* b) const;
  };

  TypeUniverse();
  ~TypeUniverse();
  TypeUniverse(const TypeUniverse&) = delete;
  TypeUniverse& operator=(const TypeUniverse&) = delete;

  // The marker that stands first in the component list of function types.
  const Type* get_application_type() const { return &app_type_; }

  const Type* make_type(const std::string& name);
  const Type* make_type(const std::vector<const Type*>& components);
  const Type* make_type(std::initializer_list<const Type*> components) {
    return make_type(std::vector<const Type*>(components));
  }

  bool is_subtype(const Type* a, const Type* b) const;
  void set_subtype(const Type* super, const Type* sub);

  // Takes t out of the universe; it stays readable until the next gc().
  void remove_type(const Type* t);
  // Deletes every type not in keep, also those removed before; a removed
  // type that keep holds stays allocated.
  void gc(const hsh::HashSet<const Type*>& keep);

  // Number of registered types (the application type not counted).
  std::size_t size() const { return types_.size(); }

 private:
  const Type* lookup_or_add(Type& key);

  hsh::HashSet<Type*, Type_hash, Type_eq> types_;
  hsh::HashMap<const Type*, const Type*> subtypes_;
  uint64_t next_id_;
  Type app_type_;
  hsh::HashSet<const Type*> pending_;
};

}  // namespace zolt

#endif
