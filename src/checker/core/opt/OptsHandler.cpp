#include "checker/core/opt/OptsHandler.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/avl.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils.h"

namespace {

struct ValueEntry {
  ValueEntry* next;
  char* name;
  int code;
};

struct TriggerEntry {
  Opts_TriggerFnType fn;
  void* arg;
};

struct OptionRec {
  char* name;
  char* default_value;
  char* value;
  ValueEntry* values;
  bool is_public;
  Opts_CheckFnType check;
  Opts_ReturnFnType get;
  Option_Type type;
  Slist_ptr triggers;
  void* arg;
  // The current value as read by an integer, enum or bool getter, which
  // depend on the text alone: engines read such options (the verbose level
  // above all) thousands of times per check. Valid until the text changes.
  Option_ptr parsed = nullptr;
  bool parsed_valid = false;
};

char* copy_text(const char* s) { return s != nullptr ? util_strsav(s) : nullptr; }

ValueEntry* ovl_copy(const ValueEntry* list) {
  ValueEntry* head = nullptr;
  ValueEntry** tail = &head;
  for (const ValueEntry* v = list; v != nullptr; v = v->next) {
    *tail = new ValueEntry{nullptr, copy_text(v->name), v->code};
    tail = &(*tail)->next;
  }
  return head;
}

void ovl_free(ValueEntry* list) {
  while (list != nullptr) {
    ValueEntry* next = list->next;
    MMfree(list->name);
    delete list;
    list = next;
  }
}

void option_free(OptionRec* opt) {
  MMfree(opt->name);
  MMfree(opt->default_value);
  MMfree(opt->value);
  ovl_free(opt->values);
  for (Siter it = Slist_first(opt->triggers); !Siter_is_end(it); it = Siter_next(it)) {
    delete static_cast<TriggerEntry*>(Siter_element(it));
  }
  Slist_destroy(opt->triggers);
  delete opt;
}

}  // namespace

struct OptsHandler {
  UStringMgr_ptr strings;
  hash_ptr table;
  std::vector<std::pair<const char*, const char*>>* generator;
  std::size_t gen_pos;
  int longest_name;
  // Options found by the address of the name asked for: callers pass the
  // same literal every time, so most reads skip hashing the text. An entry
  // is used only when the text there still names its option, and all go
  // when an option is unregistered.
  std::unordered_map<const char*, OptionRec*> by_address;
};

namespace {

OptionRec* find_option(OptsHandler_ptr self, const char* name) {
  if (name == nullptr) return nullptr;
  auto seen = self->by_address.find(name);
  if (seen != self->by_address.end() && std::strcmp(seen->second->name, name) == 0) return seen->second;
  string_ptr key = UStringMgr_find_string(self->strings, name);
  auto opt = static_cast<OptionRec*>(find_assoc(self->table, key));
  if (opt != nullptr) self->by_address[name] = opt;
  return opt;
}

OptionRec* find_option_or_die(OptsHandler_ptr self, const char* name) {
  OptionRec* opt = find_option(self, name);
  if (opt == nullptr) error_unreachable_code();
  return opt;
}

void* check_arg(const OptionRec* opt) { return opt->values != nullptr ? static_cast<void*>(opt->values) : opt->arg; }

// Runs every trigger, newest first, even after a veto.
bool run_triggers(OptsHandler_ptr self, OptionRec* opt, const char* value, Trigger_Action action) {
  bool ok = true;
  // Most options have no trigger, and a read of one is on hot paths.
  if (Slist_is_empty(opt->triggers)) return ok;
  // A trigger may add or remove triggers of other options only; take a
  // snapshot so that the walk stays valid regardless.
  std::vector<TriggerEntry> entries;
  for (Siter it = Slist_first(opt->triggers); !Siter_is_end(it); it = Siter_next(it)) {
    entries.push_back(*static_cast<TriggerEntry*>(Siter_element(it)));
  }
  for (const TriggerEntry& t : entries) {
    ok = t.fn(self, opt->name, value, action, t.arg) && ok;
  }
  return ok;
}

// The value stored after the triggers accepted `value`. The option record is
// looked up again: a trigger may have run arbitrary code in between.
void store_value(OptionRec* opt, const char* value) {
  if (value == opt->value) return;
  char* fresh = copy_text(value);
  MMfree(opt->value);
  opt->value = fresh;
  opt->parsed_valid = false;
}

// Reads the text with strtol in base 10; false when the text is null,
// empty, has characters left over, overflows an int or is the error value.
bool read_int(const char* text, int* out) {
  if (text == nullptr || text[0] == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  if (v == OPTS_ERROR_CODE) return false;
  *out = static_cast<int>(v);
  return true;
}

bool opts_check_string(OptsHandler_ptr, const char*, void*) { return true; }
Option_ptr opts_get_string(OptsHandler_ptr, const char* value, void*) { return const_cast<char*>(value); }

bool opts_isinteger(OptsHandler_ptr, const char* value, void*) {
  int v;
  return read_int(value, &v);
}
Option_ptr opts_getinteger(OptsHandler_ptr, const char* value, void*) {
  int v;
  if (!read_int(value, &v)) return OPTS_VALUE_ERROR;
  return reinterpret_cast<Option_ptr>(static_cast<intptr_t>(v));
}

bool opt_enum_check(OptsHandler_ptr, const char* value, void* arg) {
  if (value == nullptr) return false;
  for (auto v = static_cast<const ValueEntry*>(arg); v != nullptr; v = v->next) {
    if (std::strcmp(v->name, value) == 0) return true;
  }
  return false;
}
Option_ptr opt_enum_get(OptsHandler_ptr, const char* value, void* arg) {
  if (value != nullptr) {
    for (auto v = static_cast<const ValueEntry*>(arg); v != nullptr; v = v->next) {
      if (std::strcmp(v->name, value) == 0) {
        return reinterpret_cast<Option_ptr>(static_cast<intptr_t>(v->code));
      }
    }
  }
  return OPTS_VALUE_ERROR;
}

bool register_option(OptsHandler_ptr self, const char* name, const char* default_value, ValueEntry* values,
                     Opts_CheckFnType check, Opts_ReturnFnType get, bool is_public, Option_Type type, void* arg) {
  if (name == nullptr || find_option(self, name) != nullptr) {
    ovl_free(values);
    return false;
  }
  auto opt = new OptionRec{copy_text(name),
                           copy_text(default_value),
                           copy_text(default_value),
                           values,
                           is_public,
                           check,
                           get,
                           type,
                           Slist_create(),
                           arg,
                           nullptr,
                           false};
  insert_assoc(self->table, UStringMgr_find_string(self->strings, name), opt);
  const int len = static_cast<int>(std::strlen(name));
  if (len > self->longest_name) self->longest_name = len;
  return true;
}

assoc_retval free_option_cb(void*, void* value, void*) {
  option_free(static_cast<OptionRec*>(value));
  return ASSOC_DELETE;
}

// The options in table order.
std::vector<OptionRec*> all_options(OptsHandler_ptr self) {
  std::vector<OptionRec*> out;
  assoc_foreach(
      self->table,
      [](void*, void* value, void* arg) -> assoc_retval {
        static_cast<std::vector<OptionRec*>*>(arg)->push_back(static_cast<OptionRec*>(value));
        return ASSOC_CONTINUE;
      },
      &out);
  return out;
}

Option_ptr value_of(OptsHandler_ptr self, OptionRec* opt, bool of_default) {
  run_triggers(self, opt, opt->value, ACTION_GET);
  const char* text = of_default ? opt->default_value : opt->value;
  if (text == nullptr) return nullptr;
  const bool pure = opt->get == opts_getinteger || opt->get == opt_enum_get;
  if (of_default || !pure) return opt->get(self, text, check_arg(opt));
  if (!opt->parsed_valid) {
    opt->parsed = opt->get(self, text, check_arg(opt));
    opt->parsed_valid = true;
  }
  return opt->parsed;
}

Option_ptr get_value(OptsHandler_ptr self, const char* name, bool of_default) {
  OptionRec* opt = find_option(self, name);
  if (opt == nullptr) return OPTS_VALUE_ERROR;
  return value_of(self, opt, of_default);
}

char* string_representation(OptsHandler_ptr self, const char* name, bool of_default) {
  OptionRec* opt = find_option_or_die(self, name);
  run_triggers(self, opt, opt->value, ACTION_GET);
  const char* text = of_default ? opt->default_value : opt->value;
  return util_strsav(text != nullptr ? text : "NULL");
}

Option_ptr checked_value(OptsHandler_ptr self, const char* name, bool of_default) {
  Option_ptr v = value_of(self, find_option_or_die(self, name), of_default);
  if (v == OPTS_VALUE_ERROR) error_unreachable_code();
  return v;
}

int as_int(Option_ptr v) { return static_cast<int>(reinterpret_cast<intptr_t>(v)); }

bool bool_value(OptsHandler_ptr self, const char* name, bool of_default) {
  OptionRec* opt = find_option_or_die(self, name);
  Option_ptr v = value_of(self, opt, of_default);
  const char* text = of_default ? opt->default_value : opt->value;
  if (text == nullptr) error_unreachable_code();
  return v != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------

OptsHandler_ptr OptsHandler_create() {
  auto self = new OptsHandler;
  self->strings = UStringMgr_create();
  self->table = new_assoc();
  if (self->table == nullptr) error_unreachable_code();
  self->generator = nullptr;
  self->gen_pos = 0;
  self->longest_name = 0;
  return self;
}

void OptsHandler_destroy(OptsHandler_ptr self) {
  if (self == nullptr) return;
  delete self->generator;
  assoc_foreach(self->table, free_option_cb, nullptr);
  free_assoc(self->table);
  UStringMgr_destroy(self->strings);
  delete self;
}

bool OptsHandler_register_option(OptsHandler_ptr self, const char* name, const char* default_value,
                                 Opts_CheckFnType check, Opts_ReturnFnType get, bool is_public, Option_Type type,
                                 void* arg) {
  return register_option(self, name, default_value, nullptr, check, get, is_public, type, arg);
}

bool OptsHandler_register_generic_option(OptsHandler_ptr self, const char* name, const char* default_value,
                                         bool is_public) {
  return register_option(self, name, default_value, nullptr, opts_check_string, opts_get_string, is_public,
                         GENERIC_OPTION, nullptr);
}

bool OptsHandler_register_user_option(OptsHandler_ptr self, const char* name, const char* value) {
  return register_option(self, name, value, nullptr, opts_check_string, opts_get_string, true, USER_OPTION, nullptr);
}

bool OptsHandler_register_int_option(OptsHandler_ptr self, const char* name, int default_value, bool is_public) {
  const std::string text = std::to_string(default_value);
  return register_option(self, name, text.c_str(), nullptr, opts_isinteger, opts_getinteger, is_public, INTEGER_OPTION,
                         nullptr);
}

bool OptsHandler_register_enum_option(OptsHandler_ptr self, const char* name, const char* default_value,
                                      const Opts_EnumRec pairs[], int count, bool is_public) {
  ValueEntry* values = nullptr;
  for (int i = 0; i < count; ++i) {
    values = new ValueEntry{values, copy_text(pairs[i].v), pairs[i].e};
  }
  return register_option(self, name, default_value, values, opt_enum_check, opt_enum_get, is_public, ENUM_OPTION,
                         nullptr);
}

bool OptsHandler_register_bool_option(OptsHandler_ptr self, const char* name, bool default_value, bool is_public) {
  auto zero = new ValueEntry{nullptr, copy_text(OPTS_FALSE_VALUE), 0};
  auto one = new ValueEntry{zero, copy_text(OPTS_TRUE_VALUE), 1};
  return register_option(self, name, default_value ? OPTS_TRUE_VALUE : OPTS_FALSE_VALUE, one, opt_enum_check,
                         opt_enum_get, is_public, BOOL_OPTION, nullptr);
}

bool OptsHandler_unregister_option(OptsHandler_ptr self, const char* name) {
  OptionRec* opt = find_option(self, name);
  if (opt == nullptr) return false;
  remove_assoc(self->table, UStringMgr_find_string(self->strings, name));
  self->by_address.clear();
  option_free(opt);
  return true;
}

bool OptsHandler_is_option_registered(OptsHandler_ptr self, const char* name) {
  return find_option(self, name) != nullptr;
}

bool OptsHandler_is_option_public(OptsHandler_ptr self, const char* name) {
  OptionRec* opt = find_option(self, name);
  return opt != nullptr && opt->is_public;
}

#define OPTS_TYPE_QUERY(fn, kind)                   \
  bool fn(OptsHandler_ptr self, const char* name) { \
    OptionRec* opt = find_option(self, name);       \
    return opt != nullptr && opt->type == (kind);   \
  }
OPTS_TYPE_QUERY(OptsHandler_is_user_option, USER_OPTION)
OPTS_TYPE_QUERY(OptsHandler_is_bool_option, BOOL_OPTION)
OPTS_TYPE_QUERY(OptsHandler_is_int_option, INTEGER_OPTION)
OPTS_TYPE_QUERY(OptsHandler_is_enum_option, ENUM_OPTION)
OPTS_TYPE_QUERY(OptsHandler_is_generic_option, GENERIC_OPTION)
#undef OPTS_TYPE_QUERY

void OptsHandler_get_enum_option_values(OptsHandler_ptr self, const char* name, char*** values, int* num_values) {
  OptionRec* opt = find_option(self, name);
  int n = 0;
  if (opt != nullptr) {
    for (ValueEntry* v = opt->values; v != nullptr; v = v->next) ++n;
  }
  char** out = static_cast<char**>(MMalloc(sizeof(char*) * (n > 0 ? n : 1)));
  int i = 0;
  if (opt != nullptr) {
    for (ValueEntry* v = opt->values; v != nullptr; v = v->next) out[i++] = util_strsav(v->name);
  }
  *values = out;
  *num_values = n;
}

node_ptr OptsHandler_get_enum_option_values_as_node(OptsHandler_ptr self, MarvoEnv_ptr env, const char* name,
                                                    int* num_values) {
  OptionRec* opt = find_option(self, name);
  NodeMgr_ptr nodemgr = MarvoEnv_get_node_mgr(env);
  node_ptr list = new_list();
  int n = 0;
  if (opt != nullptr) {
    for (ValueEntry* v = opt->values; v != nullptr; v = v->next) {
      list = Node_conslist_add(nodemgr, list, sym_intern(env, v->name));
      ++n;
    }
  }
  *num_values = n;
  return reverse(list);
}

bool OptsHandler_set_option_value(OptsHandler_ptr self, const char* name, const char* value) {
  OptionRec* opt = find_option(self, name);
  if (opt == nullptr) return false;
  if (!opt->check(self, value, check_arg(opt))) return false;
  if (!run_triggers(self, opt, value, ACTION_SET)) return false;
  store_value(opt, value);
  return true;
}

bool OptsHandler_set_enum_option_value(OptsHandler_ptr self, const char* name, const char* value) {
  return OptsHandler_set_option_value(self, name, value);
}

bool OptsHandler_set_int_option_value(OptsHandler_ptr self, const char* name, int value) {
  const std::string text = std::to_string(value);
  return OptsHandler_set_option_value(self, name, text.c_str());
}

bool OptsHandler_set_bool_option_value(OptsHandler_ptr self, const char* name, bool value) {
  OptionRec* opt = find_option(self, name);
  if (opt == nullptr) return false;
  const char* text = value ? OPTS_TRUE_VALUE : OPTS_FALSE_VALUE;
  if (!run_triggers(self, opt, text, ACTION_SET)) return false;
  store_value(opt, text);
  return true;
}

bool OptsHandler_reset_option_value(OptsHandler_ptr self, const char* name) {
  OptionRec* opt = find_option(self, name);
  if (opt == nullptr) return false;
  // The triggers get a copy: one of them may change this very option.
  char* old = copy_text(opt->value);
  const bool ok = run_triggers(self, opt, old, ACTION_RESET);
  MMfree(old);
  if (!ok) return false;
  store_value(opt, opt->default_value);
  return true;
}

Option_ptr OptsHandler_get_option_value(OptsHandler_ptr self, const char* name) { return get_value(self, name, false); }

Option_ptr OptsHandler_get_option_default_value(OptsHandler_ptr self, const char* name) {
  return get_value(self, name, true);
}

char* OptsHandler_get_string_representation_option_value(OptsHandler_ptr self, const char* name) {
  return string_representation(self, name, false);
}

char* OptsHandler_get_string_representation_option_default_value(OptsHandler_ptr self, const char* name) {
  return string_representation(self, name, true);
}

char* OptsHandler_get_string_option_value(OptsHandler_ptr self, const char* name) {
  return static_cast<char*>(checked_value(self, name, false));
}

char* OptsHandler_get_string_option_default_value(OptsHandler_ptr self, const char* name) {
  return static_cast<char*>(checked_value(self, name, true));
}

int OptsHandler_get_enum_option_value(OptsHandler_ptr self, const char* name) {
  return as_int(checked_value(self, name, false));
}

int OptsHandler_get_enum_option_default_value(OptsHandler_ptr self, const char* name) {
  return as_int(checked_value(self, name, true));
}

int OptsHandler_get_int_option_value(OptsHandler_ptr self, const char* name) {
  return as_int(checked_value(self, name, false));
}

int OptsHandler_get_int_option_default_value(OptsHandler_ptr self, const char* name) {
  return as_int(checked_value(self, name, true));
}

bool OptsHandler_get_bool_option_value(OptsHandler_ptr self, const char* name) { return bool_value(self, name, false); }

bool OptsHandler_get_bool_option_default_value(OptsHandler_ptr self, const char* name) {
  return bool_value(self, name, true);
}

bool OptsHandler_add_option_trigger(OptsHandler_ptr self, const char* name, Opts_TriggerFnType trigger, void* arg) {
  OptionRec* opt = find_option(self, name);
  if (opt == nullptr) return false;
  Slist_push(opt->triggers, new TriggerEntry{trigger, arg});
  return true;
}

bool OptsHandler_remove_option_trigger(OptsHandler_ptr self, const char* name, Opts_TriggerFnType trigger) {
  OptionRec* opt = find_option(self, name);
  if (opt == nullptr) return false;
  for (Siter it = Slist_first(opt->triggers); !Siter_is_end(it); it = Siter_next(it)) {
    auto entry = static_cast<TriggerEntry*>(Siter_element(it));
    if (entry->fn == trigger) {
      Slist_remove(opt->triggers, entry);
      delete entry;
      return true;
    }
  }
  return false;
}

void Opts_Gen_init(OptsHandler_ptr self) {
  if (self->generator != nullptr) error_unreachable_code_msg("Opts_GenInit: Unable to allocate generator\n");
  self->generator = new std::vector<std::pair<const char*, const char*>>();
  for (OptionRec* opt : all_options(self)) self->generator->emplace_back(opt->name, opt->value);
  self->gen_pos = 0;
}

bool Opts_Gen_next(OptsHandler_ptr self, char** name, char** value) {
  if (self->generator == nullptr || self->gen_pos >= self->generator->size()) return false;
  const auto& entry = (*self->generator)[self->gen_pos++];
  *name = const_cast<char*>(entry.first);
  *value = const_cast<char*>(entry.second);
  return true;
}

void Opts_Gen_deinit(OptsHandler_ptr self) {
  delete self->generator;
  self->generator = nullptr;
  self->gen_pos = 0;
}

void OptsHandler_print_all_options(OptsHandler_ptr self, std::FILE* file, bool print_private) {
  avl_tree* sorted = avl_init_table(Utils_strcasecmp);
  for (OptionRec* opt : all_options(self)) {
    if (opt->is_public || print_private) avl_insert(sorted, opt->name, opt->value);
  }
  avl_generator* gen;
  char* name;
  void* value;
  avl_foreach_item(sorted, gen, AVL_FORWARD, &name, &value) {
    std::fprintf(file, "%s ", name);
    const int pad = self->longest_name - static_cast<int>(std::strlen(name)) + 1;
    for (int i = 0; i < pad; ++i) std::fputc(' ', file);
    if (value != nullptr) {
      std::fprintf(file, " \"%s\"\n", static_cast<const char*>(value));
    } else {
      std::fprintf(file, " NULL\n");
    }
  }
  avl_free_table(sorted, nullptr, nullptr);
}

void OptsHandler_copy(OptsHandler_ptr src, OptsHandler_ptr dest) {
  for (OptionRec* opt : all_options(src)) {
    OptionRec* there = find_option(dest, opt->name);
    if (there == nullptr) {
      register_option(dest, opt->name, opt->default_value, ovl_copy(opt->values), opt->check, opt->get, opt->is_public,
                      opt->type, nullptr);
      there = find_option(dest, opt->name);
    }
    // Copy whenever the texts differ, a missing text included: the copy
    // keeps every value of the source.
    const bool same = (there->value == nullptr && opt->value == nullptr) ||
                      (there->value != nullptr && opt->value != nullptr && std::strcmp(there->value, opt->value) == 0);
    if (!same) OptsHandler_set_option_value(dest, opt->name, opt->value);
  }
}

void OptsHandler_generate_test(OptsHandler_ptr self, std::FILE* file, bool unset) {
  const char* command = unset ? "unset" : "set";
  std::fprintf(file, "COMMAND %s\n", command);
  std::fprintf(file, "MODELS nomodelneeded\n");
  std::fprintf(file, "OPTS {\"-h\", FAIL[usage: %s]}\n", command);
  std::fprintf(file, "OPTS ");
  auto line = [file](const char* name, const char* value, bool pass) {
    std::fprintf(file, " {%s %s, %s}\n|", name, value, pass ? "PASS[]" : "FAIL[]");
  };
  for (OptionRec* opt : all_options(self)) {
    if (!opt->is_public) continue;
    const char* name = opt->name;
    if (unset) {
      std::fprintf(file, " {%s, PASS[]}\n|", name);
      continue;
    }
    if (std::strcmp(name, "output_word_format") == 0) {
      for (const char* v : {"2", "8", "10", "16"}) line(name, v, true);
      for (const char* v : {"1", "7"}) line(name, v, false);
    } else if (std::strcmp(name, "sat_solver") == 0) {
      line(name, "zchaff", true);
      line(name, "tinsat", true);
      line(name, "iamnotasatsolver", false);
    } else if (std::strcmp(name, "pp_list") == 0) {
      for (const char* v : {"m4", "\"m4 cpp\"", "\"cpp\""}) line(name, v, true);
    } else if (std::strcmp(name, "bmc_loopback") == 0) {
      line(name, "\"*\"", true);
    } else if (std::strcmp(name, "bmc_inc_invar_alg") == 0) {
      for (const char* v : {"zigzag", "dual", "falsification"}) line(name, v, true);
    } else if (std::strcmp(name, "bmc_invar_alg") == 0) {
      for (const char* v : {"classic", "een-sorensson"}) line(name, v, true);
    } else {
      switch (opt->type) {
        case BOOL_OPTION:
          std::fprintf(file, " {%s, PASS[]}\n|", name);
          line(name, "1", true);
          line(name, "0", true);
          line(name, "2", false);
          break;
        case ENUM_OPTION:
          for (ValueEntry* v = opt->values; v != nullptr; v = v->next) line(name, v->name, true);
          line(name, "__i_am_not_valid__", false);
          break;
        case INTEGER_OPTION:
          for (const char* v : {"1", "2", "3"}) line(name, v, true);
          line(name, "NaN", false);
          break;
        case GENERIC_OPTION:
          line(name, "\"\"", true);
          line(name, "custom_string", true);
          break;
        case USER_OPTION:
          break;
      }
    }
  }
}
