#ifndef ZOLT_UTILS_OPTPARSE_H
#define ZOLT_UTILS_OPTPARSE_H

// Typed option table: options are declared with a key, a command-line name,
// a value kind and a help text, set from text (with priorities: a lower
// number is a stronger setting) and read back with typed getters.

#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

enum OptionType {
  OPT_BOOL = 0,
  OPT_UINT = 1,
  OPT_INT = 2,
  OPT_FLOAT = 3,
  OPT_STR = 4,
  OPT_FLAG = 5,
  OPT_ENUM = 6,
};

enum OptionBoolStyle {
  BOOL_STYLE_NO_PREFIX = 0,   // -name / -no_name
  BOOL_STYLE_PLUS_MINUS = 1,  // +name / -name
  BOOL_STYLE_VALUE = 2,       // -name=true / -name=false
};

enum OptionPrintOrder {
  PRINT_BY_INDEX = 0,
  PRINT_BY_NAME = 1,
  PRINT_BY_TYPE_INDEX = 2,
  PRINT_BY_TYPE_NAME = 3,
  PRINT_BY_GROUP = 4,
};

enum OptionPrintStyle {
  PRINT_STYLE_TAB = 0,
  PRINT_STYLE_COLUMNS = 1,
  PRINT_STYLE_INDENTED = 2,
};

class Option {
 public:
  // value name -> (value, help text), in byte-wise name order
  using EnumTable = std::map<std::string, std::pair<int, std::string>>;

  Option() : Option("", OPT_FLAG, "", 0, 0) {}
  Option(const std::string& name, OptionType type, const std::string& help, int group, int index)
      : name(name), type(type), help(help), group(group), is_set(false), index(index), priority(0) {}

  std::string name;
  OptionType type;
  std::string help;
  int group;
  bool is_set;
  int index;
  int priority;
  EnumTable enum_values;  // empty until the first enum value is added

  // The stored value; only the member of the option's kind is meaningful.
  bool bool_value = false;
  int int_value = 0;
  float float_value = 0.0f;
  std::string str_value;
};

class OptionParser {
 public:
  class error : public Exception {
   public:
    error(const std::string& message, const std::string& name, const std::string& value,
          const std::string& command_line = "");
    std::string name;
    std::string value;
    std::string command_line;
  };

  explicit OptionParser(OptionBoolStyle style = BOOL_STYLE_NO_PREFIX);

  bool add_option(const std::string& key, const std::string& name, OptionType type, const std::string& help);
  bool add_option(const std::string& name, OptionType type, const std::string& help);
  bool add_enum_value(const std::string& key, const std::string& value_name, int value, const std::string& help);
  void set_cur_help_group(const std::string& group);
  bool set_option_help(const std::string& key, const std::string& help);
  bool del_option(const std::string& key);
  void reset();

  bool has_option(const std::string& key, OptionType* type = nullptr) const;
  Option* get_option(const std::string& key);
  const std::string& get_option_help(const std::string& key) const;

  // True when the option is declared and set; only then the value is
  // written. Asking an option of another kind throws an error.
  bool get_bool_option(const std::string& key, bool* out) const;
  bool get_int_option(const std::string& key, int* out) const;
  bool get_float_option(const std::string& key, float* out) const;
  bool get_str_option(const std::string& key, std::string* out) const;
  bool get_flag_option(const std::string& key) const;
  void get_options_set(hsh::HashSet<std::string>& keys) const;

  void parse_option(const std::string& key, const std::string& value, int priority);
  void parse_args(int argc, const char* const* argv, std::vector<std::string>& rest, int priority);
  void split_option(const std::string& arg, std::string* name, std::string* value, std::string* prefix) const;

  void print_help(std::ostream& out, const std::string& title, OptionPrintOrder order, OptionPrintStyle style);

  OptionBoolStyle get_bool_style() const { return bool_style_; }

 private:
  const Option* find_set(const std::string& key, OptionType a, OptionType b, OptionType c, const char* getter) const;
  std::string head_of(const Option& o) const;

  hsh::HashMap<std::string, Option> options_;
  OptionBoolStyle bool_style_;
  int last_index_;
  hsh::HashMap<std::string, int> group_ids_;
  hsh::HashMap<int, std::string> group_names_;
  int last_group_;
  int cur_group_;
};

}  // namespace zolt

#endif
