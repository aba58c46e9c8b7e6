/*
 * Keeps a table of typed command-line options, fills it from argument vectors or key/value pairs,
 * hands the values back by type, and prints a wrapped help listing. Options must be declared
 * before they are set, since an unknown one raises an error. Both setting paths end in set_value,
 * which validates the text and applies the priority rule, so they accept the same value syntax
 * once parse_args has reduced the spelling of a bool to true or false. Typed reads go through
 * find_set, which separates a wrong type from an option that is merely unset. Help groups are
 * numbered as they are first named, and an option takes the group current at its declaration.
 */
#include "smt/terms/utils/optparse.h"

#include "smt/terms/utils/sort.h"
#include "smt/terms/utils/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zolt {

// Passes the bare message to the base, then appends the details to its stream, as in "unknown
// option: depth, value: 5". The command-line part appears only when the caller had an argument to
// show.
OptionParser::error::error(const std::string& message, const std::string& name_, const std::string& value_,
                           const std::string& command_line_)
    : Exception(message, true), name(name_), value(value_), command_line(command_line_) {
  stream() << ": " << name << ", value: " << value;
  if (!command_line.empty()) {
    stream() << ", command-line: " << command_line;
  }
}

// Group 0 stands for options declared before a group is named; named groups count from 1.
OptionParser::OptionParser(OptionBoolStyle style) : bool_style_(style), last_index_(0), last_group_(0), cur_group_(0) {}

// ---------------------------------------------------------------------------
// Declarations

bool OptionParser::add_option(const std::string& key, const std::string& name, OptionType type,
                              const std::string& help) {
  // A repeated key is refused and leaves the first declaration and the index counter untouched.
  // The key identifies the option to the program, while the name is what parse_args matches; names
  // are not checked for duplicates.
  if (options_.find(key) != options_.end()) {
    return false;
  }
  options_.insert({key, Option(name, type, help, cur_group_, last_index_ + 1)});
  ++last_index_;
  return true;
}

bool OptionParser::add_option(const std::string& name, OptionType type, const std::string& help) {
  return add_option(name, name, type, help);
}

bool OptionParser::add_enum_value(const std::string& key, const std::string& value_name, int value,
                                  const std::string& help) {
  // Enum values can be added only after their option is declared with type OPT_ENUM. A repeated
  // value name also gives false and keeps the earlier entry.
  auto it = options_.find(key);
  if (it == options_.end() || it->second.type != OPT_ENUM) {
    return false;
  }
  return it->second.enum_values.insert({value_name, {value, help}}).second;
}

// Naming a known group again switches back to its id, so its options can be declared in several
// places and still print together. Ids grow in order of first use, which is also the order of
// groups in PRINT_BY_GROUP.
void OptionParser::set_cur_help_group(const std::string& group) {
  auto it = group_ids_.find(group);
  if (it != group_ids_.end()) {
    cur_group_ = it->second;
    return;
  }
  ++last_group_;
  group_ids_.insert({group, last_group_});
  group_names_.insert({last_group_, group});
  cur_group_ = last_group_;
}

bool OptionParser::set_option_help(const std::string& key, const std::string& help) {
  auto it = options_.find(key);
  if (it == options_.end()) {
    return false;
  }
  it->second.help = help;
  return true;
}

bool OptionParser::del_option(const std::string& key) { return options_.erase(key); }

// Drops the declarations along with their values and restarts both counters; the bool style given
// at construction stays.
void OptionParser::reset() {
  options_.clear();
  group_ids_.clear();
  group_names_.clear();
  last_index_ = 0;
  last_group_ = 0;
  cur_group_ = 0;
}

// ---------------------------------------------------------------------------
// Queries

bool OptionParser::has_option(const std::string& key, OptionType* type) const {
  auto it = options_.find(key);
  if (it == options_.end()) {
    return false;
  }
  if (type) {
    *type = it->second.type;
  }
  return true;
}

// Gives null for an unknown key. Writing through the pointer bypasses the validation and the
// priority rule in set_value, and the pointer must not be used after its option is deleted or the
// parser is reset.
Option* OptionParser::get_option(const std::string& key) {
  auto it = options_.find(key);
  return it == options_.end() ? nullptr : &it->second;
}

// The empty string is static because the result is a reference and must outlive the call when the
// key is unknown.
const std::string& OptionParser::get_option_help(const std::string& key) const {
  static const std::string empty;
  auto it = options_.find(key);
  return it == options_.end() ? empty : it->second.help;
}

// Shared lookup of the typed getters. Callers with fewer than three acceptable types repeat one.
// An unknown key and an unset option both give null, so a getter returns false and leaves its
// output alone.
const Option* OptionParser::find_set(const std::string& key, OptionType a, OptionType b, OptionType c,
                                     const char* kind) const {
  auto it = options_.find(key);
  if (it == options_.end()) {
    return nullptr;
  }
  const Option& o = it->second;
  // The type is checked before is_set, so reading an option as the wrong kind throws even when no
  // value was given.
  if (o.type != a && o.type != b && o.type != c) {
    throw error(std::string("option is not of kind ") + kind, key, "");
  }
  return o.is_set ? &o : nullptr;
}

bool OptionParser::get_bool_option(const std::string& key, bool* out) const {
  const Option* o = find_set(key, OPT_BOOL, OPT_BOOL, OPT_BOOL, "bool");
  if (!o) {
    return false;
  }
  *out = o->bool_value;
  return true;
}

bool OptionParser::get_int_option(const std::string& key, int* out) const {
  // Enums are accepted here because apply_value stores the number of the chosen enum value in
  // int_value.
  const Option* o = find_set(key, OPT_UINT, OPT_INT, OPT_ENUM, "int");
  if (!o) {
    return false;
  }
  *out = o->int_value;
  return true;
}

bool OptionParser::get_float_option(const std::string& key, float* out) const {
  const Option* o = find_set(key, OPT_FLOAT, OPT_FLOAT, OPT_FLOAT, "float");
  if (!o) {
    return false;
  }
  *out = o->float_value;
  return true;
}

bool OptionParser::get_str_option(const std::string& key, std::string* out) const {
  const Option* o = find_set(key, OPT_STR, OPT_STR, OPT_STR, "string");
  if (!o) {
    return false;
  }
  *out = o->str_value;
  return true;
}

// A flag carries no value, so being set is its whole state. The type is not checked: an option of
// another type also gives true once set.
bool OptionParser::get_flag_option(const std::string& key) const {
  auto it = options_.find(key);
  return it != options_.end() && it->second.is_set;
}

// Adds to whatever keys already holds; the set is not cleared first.
void OptionParser::get_options_set(hsh::HashSet<std::string>& keys) const {
  for (const auto& kv : options_) {
    if (kv.second.is_set) {
      keys.insert(kv.first);
    }
  }
}

// ---------------------------------------------------------------------------
// Setting values

namespace {

// Screens text before strtol, which by itself would skip leading blanks, accept a plus sign and
// stop quietly at trailing junk such as "12x".
bool all_digits(const std::string& v, bool allow_minus) {
  if (v.empty()) {
    return false;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c >= '0' && c <= '9') {
      continue;
    }
    if (c == '-' && i == 0 && allow_minus) {
      continue;
    }
    return false;
  }
  return true;
}

bool to_int(const std::string& v, int& out) {
  // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would reject
  // a good number. The INT bounds matter where long is wider than int: 2147483648 then fits long
  // without ERANGE but exceeds a 32-bit INT_MAX. OPT_UINT values share this upper limit.
  errno = 0;
  long n = std::strtol(v.c_str(), nullptr, 10);
  if (errno == ERANGE || n < INT_MIN || n > INT_MAX) {
    return false;  // out of range: refused rather than wrapped
  }
  out = static_cast<int>(n);
  return true;
}

// Validates v for the option's kind; stores it when `store` is true.
bool apply_value(Option& o, const std::string& v, bool store) {
  // Each case finishes its checks before writing, so a refused value leaves the option as it was.
  switch (o.type) {
    case OPT_BOOL: {
      if (v != "true" && v != "false") {
        return false;
      }
      if (store) {
        o.bool_value = v == "true";
      }
      return true;
    }
    case OPT_UINT:
    case OPT_INT: {
      int n;
      if (!all_digits(v, o.type == OPT_INT) || !to_int(v, n)) {
        return false;
      }
      if (store) {
        o.int_value = n;
      }
      return true;
    }
    // Accepts digits with at most one decimal point; signs and exponents are refused, so "1.5"
    // passes while "-1.5" and "1e3" do not.
    case OPT_FLOAT: {
      if (v.empty()) {
        return false;
      }
      bool point = false;
      for (char c : v) {
        if (c == '.' && !point) {
          point = true;
        } else if (c < '0' || c > '9') {
          return false;
        }
      }
      if (store) {
        o.float_value = static_cast<float>(std::strtod(v.c_str(), nullptr));
      }
      return true;
    }
    case OPT_STR:
      if (store) {
        o.str_value = v;
      }
      return true;
    // There is nothing to store for a flag; set_value records it through is_set.
    case OPT_FLAG:
      return v.empty();
    case OPT_ENUM: {
      auto it = o.enum_values.find(v);
      if (it == o.enum_values.end()) {
        return false;
      }
      if (store) {
        o.int_value = it->second.first;
      }
      return true;
    }
  }
  return false;
}

// The priority rule: a setting at an equal or stronger (lower) priority
// replaces the stored one; a weaker one is only validated.
bool set_value(Option& o, const std::string& v, int priority) {
  // With a value stored at priority 2, a setting at 2 or 1 replaces it and one at 3 does not.
  // Equal priority lets the later setting win, so a repeated argument overrides the earlier one.
  bool store = !o.is_set || priority <= o.priority;
  if (!apply_value(o, v, store)) {
    return false;
  }
  if (store) {
    o.is_set = true;
    o.priority = priority;
  }
  return true;
}

}  // namespace

// Looks up by key rather than by name, and takes bool text as it stands: "TRUE" is refused here,
// while parse_args lower-cases it under BOOL_STYLE_VALUE.
void OptionParser::parse_option(const std::string& key, const std::string& value, int priority) {
  auto it = options_.find(key);
  if (it == options_.end()) {
    throw error("unknown option", key, value);
  }
  if (!set_value(it->second, value, priority)) {
    throw error("bad value for option", key, value);
  }
}

void OptionParser::split_option(const std::string& arg, std::string* name, std::string* value,
                                std::string* prefix) const {
  // Drops exactly one leading character, so "--x" yields the name "-x".
  std::string rest = arg.empty() ? std::string() : arg.substr(1);
  if (bool_style_ == BOOL_STYLE_NO_PREFIX && rest.compare(0, 3, "no_") == 0) {
    *prefix = "no_";
    rest = rest.substr(3);
  } else {
    prefix->clear();
  }
  // Splitting at the first '=' lets a value contain more of them: "-x=a=b" gives name "x" and
  // value "a=b". "-x=" and "-x" both give an empty value.
  std::size_t eq = rest.find('=');
  if (eq != std::string::npos) {
    *value = rest.substr(eq + 1);
    *name = rest.substr(0, eq);
  } else {
    value->clear();
    *name = rest;
  }
}

void OptionParser::parse_args(int argc, const char* const* argv, std::vector<std::string>& rest, int priority) {
  // Starts at 1 because argv[0] is the program name. Settings are applied as the loop goes, so
  // when an argument throws, those before it stay in effect and rest holds the plain arguments met
  // so far.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    bool is_option = !arg.empty() && (arg[0] == '-' || (arg[0] == '+' && bool_style_ == BOOL_STYLE_PLUS_MINUS));
    if (!is_option) {
      rest.push_back(arg);
      continue;
    }
    std::string name, value, prefix;
    split_option(arg, &name, &value, &prefix);
    Option* opt = nullptr;
    // The table is keyed by key, so matching the typed name needs a scan.
    for (auto& kv : options_) {
      if (kv.second.name == name) {
        opt = &kv.second;
        break;
      }
    }
    if (!opt) {
      throw error("unknown option", name, value, arg);
    }
    // In this style a bool needs an explicit value. It is lower-cased because apply_value compares
    // with lower-case words, and the unsigned char cast keeps tolower defined for negative chars.
    if (bool_style_ == BOOL_STYLE_VALUE) {
      if (opt->type == OPT_BOOL) {
        if (value.empty()) {
          throw error("bad option format", name, value, arg);
        }
        for (char& c : value) {
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
      }
    } else {
      // In the other two styles the spelling itself gives a bool its value, so an explicit one is
      // refused. With the prefix style "-a" becomes "true" and "-no_a" becomes "false"; with plus
      // and minus, "+a" and "-a" do the same.
      bool negative = bool_style_ == BOOL_STYLE_NO_PREFIX ? prefix == "no_" : arg[0] == '-';
      if (negative) {
        if (opt->type != OPT_BOOL || !value.empty()) {
          throw error("bad option format", name, value, arg);
        }
        value = "false";
      } else if (opt->type == OPT_BOOL) {
        if (!value.empty()) {
          throw error("bad option format", name, value, arg);
        }
        value = "true";
      }
    }
    if (!set_value(*opt, value, priority)) {
      throw error("bad option format", name, value, arg);
    }
  }
}

// ---------------------------------------------------------------------------
// Help listing

namespace {

// Orders by type or group fall back to index or name, so entries within one section have an order
// of their own.
struct OptionComparator {
  OptionPrintOrder order;
  bool operator()(const Option* a, const Option* b) const {
    switch (order) {
      case PRINT_BY_INDEX:
        return a->index < b->index;
      case PRINT_BY_NAME:
        return a->name < b->name;
      case PRINT_BY_TYPE_INDEX:
        return a->type != b->type ? a->type < b->type : a->index < b->index;
      case PRINT_BY_TYPE_NAME:
        return a->type != b->type ? a->type < b->type : a->name < b->name;
      case PRINT_BY_GROUP:
        return a->group != b->group ? a->group < b->group : a->name < b->name;
    }
    return false;
  }
};

// Returns at least one line, even for empty text, which print_help relies on when it prints the
// first line separately. Paragraphs that fit keep their spacing; longer ones are rebuilt from
// their words with single blanks.
std::vector<std::string> break_lines(const std::string& text, long width) {
  std::vector<std::string> lines;
  bool has_newline = text.find('\n') != std::string::npos;
  if (width <= 0) {
    // no room to wrap: only the text's own line breaks apply
    width = LONG_MAX;
  }
  if (static_cast<long>(text.size()) <= width && !has_newline) {
    lines.push_back(text);
    return lines;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (static_cast<long>(para.size()) <= width) {
      lines.push_back(para);
    } else {
      str::Tokenizer::TokenizerImpl<str::IsSpace> tok(para, str::IsSpace());
      std::string line;
      for (auto h = tok.begin(); h != tok.end(); h.second = tok.next_pos()) {
        const std::string& word = tok.cur_token();
        // The line already ends in a blank, so the extra 1 is for the blank that follows the new
        // word. At width 10, "abc " plus "defgh" makes 4 + 1 + 5 = 10 and still fits.
        if (static_cast<long>(line.size() + 1 + word.size()) > width) {
          lines.push_back(line);
          line.clear();
        }
        line += word;
        line += ' ';
      }
      lines.push_back(line);
    }
    if (nl == std::string::npos) {
      break;
    }
    start = nl + 1;
  }
  return lines;
}

}  // namespace

// Also used by print_help to measure the column width, so the measured and printed heads must come
// from this same function.
std::string OptionParser::head_of(const Option& o) const {
  switch (o.type) {
    case OPT_BOOL:
      if (bool_style_ == BOOL_STYLE_NO_PREFIX) {
        return " -[no_]" + o.name;
      }
      if (bool_style_ == BOOL_STYLE_PLUS_MINUS) {
        return " (+|-)" + o.name;
      }
      return " -" + o.name + "=BOOL";
    case OPT_UINT:
    case OPT_INT:
      return " -" + o.name + "=INT";
    case OPT_FLOAT:
      return " -" + o.name + "=FLOAT";
    case OPT_STR:
      return " -" + o.name + "=STR";
    case OPT_FLAG:
      return " -" + o.name;
    case OPT_ENUM:
      return " -" + o.name + "=ENUM";
  }
  return " -" + o.name;
}

void OptionParser::print_help(std::ostream& out, const std::string& title, OptionPrintOrder order,
                              OptionPrintStyle style) {
  if (!title.empty()) {
    out << title << '\n';
  }
  std::vector<const Option*> opts;
  for (const auto& kv : options_) {
    opts.push_back(&kv.second);
  }
  // Sorts pointers into the table, leaving the options themselves in place; they are valid because
  // no option is added or removed during printing.
  sortimpl::sort(opts.data(), opts.size(), OptionComparator{order});

  long indent = 0;
  long width = 0;
  if (style == PRINT_STYLE_INDENTED) {
    indent = 10;
    width = 70;
  } else if (style == PRINT_STYLE_COLUMNS) {
    std::size_t longest = 0;
    for (const Option* o : opts) {
      longest = std::max(longest, head_of(*o).size());
    }
    // The extra 1 keeps a blank between the longest head and its text. A longest head of 20 gives
    // indent 21 and width 59, filling 80 columns; a head of 79 or more leaves no width, and
    // break_lines then stops wrapping.
    indent = static_cast<long>(longest) + 1;
    width = 80 - indent;
  }
  const std::string blanks(static_cast<std::size_t>(indent), ' ');

  bool first_group = true;
  int prev_group = 0;
  for (const Option* o : opts) {
    // first_group is needed because prev_group starts at 0, which is also the id of the ungrouped
    // options; without it their heading would be skipped.
    if (order == PRINT_BY_GROUP && (first_group || o->group != prev_group)) {
      if (!first_group) {
        out << '\n';
      }
      first_group = false;
      prev_group = o->group;
      auto g = group_names_.find(o->group);
      // Group 0 has no registered name, so it gets an empty one and its heading prints as a blank
      // line.
      if (g == group_names_.end()) {
        g = group_names_.insert({o->group, std::string()}).first;
      }
      out << g->second << '\n';
    }
    std::string head = head_of(*o);
    out << head;
    std::string help = o->help;
    if (o->type == OPT_ENUM && !o->enum_values.empty()) {
      help += "\nPossible values:";
      for (const auto& ev : o->enum_values) {
        help += "\n- " + ev.first + " : " + ev.second.second;
      }
    }
    // This exact help text marks an option whose head is listed with no description.
    if (help == "deprecated") {
      out << '\n';
      continue;
    }
    // Tab style writes the help unwrapped, with its own line breaks and no indentation after them.
    if (style == PRINT_STYLE_TAB) {
      out << '\t' << help << '\n';
      continue;
    }
    std::vector<std::string> lines = break_lines(help, width);
    if (style == PRINT_STYLE_INDENTED) {
      out << '\n' << blanks;
    } else {
      // Pads from the end of the head to the text column; the continuation lines below reach the
      // same column through blanks.
      for (long col = static_cast<long>(head.size()); col < indent; ++col) {
        out << ' ';
      }
    }
    out << lines[0] << '\n';
    for (std::size_t i = 1; i < lines.size(); ++i) {
      out << blanks << lines[i] << '\n';
    }
  }
  out.flush();
}

}  // namespace zolt
