/*
 * Keeps one heap record of texts and two function pointers for the whole process, reached through
 * data(), which allocates it on first access. Text setters go through set_text, which frees the
 * old copy and stores a new one, while getters hand out the stored pointer itself. A text obtained
 * from a getter therefore lasts only until the same field is set again or the record is freed.
 * MarvoCore_init_data overwrites whatever was set before it, so a tool with its own identity has
 * to set it afterwards. MarvoCore_free_data releases everything, and a later access starts again
 * from an empty record.
 */
#include "checker/core/cinit/cinitData.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitOptions.h"

namespace {

constexpr const char* kCoreName = "Marvo";
constexpr const char* kCoreVersion = "2.6.0";
constexpr const char* kCoreBuildDate = "Wed Jan 07 09:00:00 UTC 2026";
constexpr const char* kCoreEmail = "marvo-users@teld.example.org";
constexpr const char* kCoreWebsite = "https://teld.example.org/marvo";

// Each char* is null or a copy owned by the record. A text field added here must also join the
// list in MarvoCore_free_data, or its copy leaks. The two function pointers own nothing.
struct CoreData {
  char* tool_name = nullptr;
  char* tool_rc_file_name = nullptr;
  char* tool_version = nullptr;
  char* build_date = nullptr;
  char* prompt_string = nullptr;
  char* email = nullptr;
  char* website = nullptr;
  char* bug_report_message = nullptr;
  char* linked_addons = nullptr;
  char* library_name = nullptr;
  char* library_version = nullptr;
  char* library_build_date = nullptr;
  char* library_email = nullptr;
  char* library_website = nullptr;
  char* library_bug_report_message = nullptr;
  MarvoBannerFun banner_print_fun = nullptr;
  MarvoBatchFun batch_fun = nullptr;
};

CoreData* core_data = nullptr;

// Getters come through here too, so even a read after MarvoCore_free_data allocates a new record,
// with null fields, that needs freeing again.
CoreData* data() {
  if (core_data == nullptr) core_data = new CoreData();
  return core_data;
}

// Takes the address of the field because the pointer itself is replaced. The old copy goes before
// the new text is read, so text must not point into the field being set.
void set_text(char** field, const char* text) {
  MMfree(*field);
  *field = util_strsav(text);
}

}  // namespace

void MarvoCore_init_data() {
  std::string bug_report = std::string("Please report bugs to <") + kCoreEmail + ">";
  // This call also fills the rc file name, here ".marvorc", which is why the list has no separate
  // line for it.
  MarvoCore_set_tool_name(kCoreName);
  MarvoCore_set_tool_version(kCoreVersion);
  MarvoCore_set_build_date(kCoreBuildDate);
  MarvoCore_set_prompt_string("Marvo > ");
  MarvoCore_set_email(kCoreEmail);
  MarvoCore_set_website(kCoreWebsite);
  MarvoCore_set_bug_report_message(bug_report.c_str());
  MarvoCore_set_linked_addons("vestrel");
  MarvoCore_set_library_name(kCoreName);
  // The library version and the library's bug report message have no public setter, so both are
  // stored directly.
  set_text(&data()->library_version, kCoreVersion);
  MarvoCore_set_library_build_date(kCoreBuildDate);
  MarvoCore_set_library_email(kCoreEmail);
  MarvoCore_set_library_website(kCoreWebsite);
  set_text(&data()->library_bug_report_message, bug_report.c_str());
  // These defaults stay in force until a tool installs its own banner or batch function through
  // the same setters.
  MarvoCore_set_banner_print_fun(CInit_BannerPrint);
  MarvoCore_set_batch_fun(CInit_batch_main);
}

void MarvoCore_free_data() {
  // Runs before the null test, so the command line options are freed even when no record was ever
  // made.
  MarvoCore_free_cmd_line_options();
  // Looks at core_data itself, since data() would create a record just to have it freed.
  if (core_data == nullptr) return;
  CoreData* d = core_data;
  for (char* text : {d->tool_name, d->tool_rc_file_name, d->tool_version, d->build_date, d->prompt_string, d->email,
                     d->website, d->bug_report_message, d->linked_addons, d->library_name, d->library_version,
                     d->library_build_date, d->library_email, d->library_website, d->library_bug_report_message}) {
    MMfree(text);
  }
  delete core_data;
  // Clearing the pointer makes a second call harmless and lets data() build a fresh record instead
  // of using the deleted one.
  core_data = nullptr;
}

const char* MarvoCore_get_tool_name() { return data()->tool_name; }

// Keeps the rc file name in step with the tool name: "Marvo" gives ".marvorc", and an empty name
// gives ".rc". The argument is read again after the copy is stored, so it must not be the pointer
// returned by MarvoCore_get_tool_name.
void MarvoCore_set_tool_name(const char* name) {
  set_text(&data()->tool_name, name);
  std::string rc = ".";
  for (const char* p = name; p != nullptr && *p != '\0'; ++p) {
    // tolower is defined only for EOF and unsigned char values; without the cast a plain char
    // above 127 could arrive as a negative number.
    rc += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  rc += "rc";
  set_text(&data()->tool_rc_file_name, rc.c_str());
}

const char* MarvoCore_get_tool_rc_file_name() { return data()->tool_rc_file_name; }
const char* MarvoCore_get_tool_version() { return data()->tool_version; }
void MarvoCore_set_tool_version(const char* v) { set_text(&data()->tool_version, v); }
const char* MarvoCore_get_build_date() { return data()->build_date; }
void MarvoCore_set_build_date(const char* v) { set_text(&data()->build_date, v); }
const char* MarvoCore_get_prompt_string() { return data()->prompt_string; }
void MarvoCore_set_prompt_string(const char* v) { set_text(&data()->prompt_string, v); }
const char* MarvoCore_get_email() { return data()->email; }
void MarvoCore_set_email(const char* v) { set_text(&data()->email, v); }
const char* MarvoCore_get_website() { return data()->website; }
void MarvoCore_set_website(const char* v) { set_text(&data()->website, v); }
const char* MarvoCore_get_bug_report_message() { return data()->bug_report_message; }
void MarvoCore_set_bug_report_message(const char* v) { set_text(&data()->bug_report_message, v); }
const char* MarvoCore_get_linked_addons() { return data()->linked_addons; }
void MarvoCore_set_linked_addons(const char* v) { set_text(&data()->linked_addons, v); }

const char* MarvoCore_get_library_name() { return data()->library_name; }
void MarvoCore_set_library_name(const char* v) { set_text(&data()->library_name, v); }
const char* MarvoCore_get_library_version() { return data()->library_version; }
const char* MarvoCore_get_library_build_date() { return data()->library_build_date; }
void MarvoCore_set_library_build_date(const char* v) { set_text(&data()->library_build_date, v); }
const char* MarvoCore_get_library_email() { return data()->library_email; }
void MarvoCore_set_library_email(const char* v) { set_text(&data()->library_email, v); }
const char* MarvoCore_get_library_website() { return data()->library_website; }
void MarvoCore_set_library_website(const char* v) { set_text(&data()->library_website, v); }
const char* MarvoCore_get_library_bug_report_message() { return data()->library_bug_report_message; }

void MarvoCore_set_banner_print_fun(MarvoBannerFun fun) { data()->banner_print_fun = fun; }
MarvoBannerFun MarvoCore_get_banner_print_fun() { return data()->banner_print_fun; }
void MarvoCore_set_batch_fun(MarvoBatchFun fun) { data()->batch_fun = fun; }
MarvoBatchFun MarvoCore_get_batch_fun() { return data()->batch_fun; }

bool CInit_print_tool_compilation_mode() { return true; }
