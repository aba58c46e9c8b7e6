// The table of model preprocessors.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitInt.h"

namespace {

// Holds, per environment, the table of programs that can run over a model before it is read, and
// answers how each is called. init_preprocessors fills the table and quit_preprocessors deletes
// it, so the queries belong between the two. The queries for a single preprocessor first ask
// whether an option names the program's path, and fall back on the table only when it does not.
struct PreprocessorRow {
  std::string name;
  std::string file_name;
  std::string command;
};

using PreprocessorTable = std::vector<PreprocessorRow>;

PreprocessorTable* table_of(MarvoEnv_ptr env) {
  return static_cast<PreprocessorTable*>(MarvoEnv_get_value(env, ENV_PREPROCESSORS_LIST));
}

// Requires the exact name. The row stays inside the table, so the pointer is good until
// quit_preprocessors.
const PreprocessorRow* row_of(MarvoEnv_ptr env, const char* name) {
  PreprocessorTable* table = table_of(env);
  if (table == nullptr || name == nullptr) return nullptr;
  for (const PreprocessorRow& row : *table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Splits at blanks and tabs and drops empty words. Quotes have no special meaning, so a quoted
// argument with a blank inside comes out as two words.
std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The built-in preprocessors whose program may be given by an option.
struct BuiltIn {
  const char* name;
  const char* option;
};
// The first member must match the row names that init_preprocessors creates, since callers use one
// name for both lookups.
constexpr BuiltIn kBuiltIns[] = {{"cpp", "pp_cpp_path"}, {"m4", "pp_m4_path"}};

// The path of a built-in preprocessor named by its option, when set. A
// path that names no file is reported (fatal) and gives null.
const char* option_path(MarvoEnv_ptr env, const char* name, bool* from_option) {
  *from_option = false;
  // The result and the flag together tell three cases apart: a path; null with the flag set, where
  // an option was given but its file does not exist; and null with the flag clear, where the
  // caller should use the table.
  for (const BuiltIn& b : kBuiltIns) {
    if (std::strncmp(name, b.name, std::strlen(b.name)) != 0) continue;
    const char* path = cinit_preprocessor_path_option(env, b.option);
    if (path == nullptr || path[0] == '\0') return nullptr;
    *from_option = true;
    if (access(path, F_OK) == 0) return path;
    cinit_error_preprocessor(env, path);
    return nullptr;
  }
  return nullptr;
}

}  // namespace

void init_preprocessors(MarvoEnv_ptr env) {
  auto table = new PreprocessorTable();
  // The environment variable may carry arguments. With the default "cc -E -x c" the file name is
  // "cc" and the command is the whole text; without a blank, find gives npos and substr keeps
  // everything.
  const char* cpp = std::getenv("CPP");
  std::string cpp_command = cpp != nullptr ? cpp : "cc -E -x c";
  std::string cpp_file = cpp_command.substr(0, cpp_command.find(' '));
  table->push_back({"cpp", cpp_file, cpp_command});
  table->push_back({"m4", "m4", "m4"});
  MarvoEnv_set_value(env, ENV_PREPROCESSORS_LIST, table);
}

// Strings handed out from the rows by get_preprocessor_call and get_preprocessor_filename end with
// the table.
void quit_preprocessors(MarvoEnv_ptr env) {
  delete static_cast<PreprocessorTable*>(MarvoEnv_remove_value(env, ENV_PREPROCESSORS_LIST));
}

// A path from the option is returned alone, without the arguments of the table's command: "cc -E
// -x c" is replaced as a whole, not just its first word.
const char* get_preprocessor_call(MarvoEnv_ptr env, const char* name) {
  bool from_option;
  if (const char* path = option_path(env, name, &from_option)) return path;
  if (from_option) return nullptr;
  const PreprocessorRow* row = row_of(env, name);
  return row != nullptr ? row->command.c_str() : nullptr;
}

const char* get_preprocessor_filename(MarvoEnv_ptr env, const char* name) {
  bool from_option;
  if (const char* path = option_path(env, name, &from_option)) {
    // Keeps what follows the last slash, so "/usr/bin/m4" gives "m4"; a path without a slash is
    // returned unchanged.
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
  }
  if (from_option) return nullptr;
  const PreprocessorRow* row = row_of(env, name);
  return row != nullptr ? row->file_name.c_str() : nullptr;
}

std::vector<std::string> get_preprocessor_argv(MarvoEnv_ptr env, const char* name) {
  bool from_option;
  // The path is one element and is not split, so a directory name with a blank survives. The
  // table's command is split: "cc -E -x c" gives four words. An empty vector means that there is
  // nothing to run.
  if (const char* path = option_path(env, name, &from_option)) return {path};
  if (from_option) return {};
  const PreprocessorRow* row = row_of(env, name);
  return row != nullptr ? split_words(row->command) : std::vector<std::string>{};
}

int get_preprocessors_num(MarvoEnv_ptr env) {
  PreprocessorTable* table = table_of(env);
  return table != nullptr ? static_cast<int>(table->size()) : 0;
}

// Each name is followed by a blank, so the built-in table gives "cpp m4 ". The result is allocated
// even when there is no table, and the caller frees it.
char* get_preprocessor_names(MarvoEnv_ptr env) {
  std::string names;
  if (PreprocessorTable* table = table_of(env)) {
    for (const PreprocessorRow& row : *table) names += row.name + " ";
  }
  return util_strsav(names.c_str());
}
