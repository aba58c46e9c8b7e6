#ifndef ZOLT_OPT_OPTATTRIBUTES_H
#define ZOLT_OPT_OPTATTRIBUTES_H

// The attributes of one objective command of an SMT-LIB 2 script: its
// weight, its id and whether its term is read as signed.

#include <string>

namespace zolt {

class Term_;

namespace opt {

class OptAttributes {
 public:
  OptAttributes() = default;

  void set_weight(const Term_* t) { weight_ = t; }
  void set_id(const std::string& id) { id_ = id; }
  void set_signed(bool s) { signed_ = s; }
  void reset();

  const Term_* get_weight() const { return weight_; }
  const std::string& get_id() const { return id_; }
  bool get_signed() const { return signed_; }

 private:
  const Term_* weight_ = nullptr;
  std::string id_;
  bool signed_ = false;
};

}  // namespace opt
}  // namespace zolt

#endif
