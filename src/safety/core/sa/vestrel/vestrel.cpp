// Reading the Vestrel task file with the push parser, and keeping the task
// read in each environment.
#include "safety/core/sa/vestrel/vestrel.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/sa/saOpt.h"
#include "safety/core/sa/utils/saUtils.h"

namespace {

// The environment's task and the name of the file it came from. It lives
// in the environment, so that a second environment (an implementation
// check's) reads and releases its own.
constexpr const char* kStateKey = "sa_vestrel_state";

// The record can exist without a task: task is null until a file has been read successfully, and
// again after a failed read. file names the source of task and means something only while task is
// set.
struct VestrelState {
  VestrelTask_ptr task = nullptr;
  std::string file;
};

// With create false a missing record gives null, so the getters can ask without leaving one
// behind. The environment stores a bare pointer, which VESTREL_reset_task_file takes out and
// deletes.
VestrelState* state_of(MarvoEnv_ptr env, bool create) {
  auto* state = static_cast<VestrelState*>(MarvoEnv_get_value(env, kStateKey));
  if (state == nullptr && create) {
    state = new VestrelState();
    MarvoEnv_set_value(env, kStateKey, state);
  }
  return state;
}

// What one load keeps between the parser's events.
struct ParseContext {
  VestrelTask_ptr task;
  StreamMgr_ptr streams;
  UStringMgr_ptr strings;
  // Not cleared during a load. Parsing goes on after a rejected element so that later errors are
  // reported too, and the load fails at the end.
  bool failed = false;
  // The current fault mode and common cause; a fault mode the task did not
  // take (its element was incomplete) is the context's to release.
  VestrelFaultMode* fm = nullptr;
  bool fm_owned = false;
  VestrelCommonCause* cc = nullptr;
  // Inside an fm or cc element, taken or not: a latent or cc_mode element
  // anywhere else has nothing to belong to.
  int in_fm = 0;
  int in_cc = 0;
};

// Deletes the mode only while the task has not taken it; otherwise VESTREL_task_free would delete
// it a second time.
void drop_current_fm(ParseContext* c) {
  if (c->fm != nullptr && !c->fm_owned) delete c->fm;
  c->fm = nullptr;
  c->fm_owned = false;
}

void reject(ParseContext* c, const char* format, const char* what) {
  StreamMgr_print_error(c->streams, format, what);
  c->failed = true;
}

// A probability: a whole number text, finite, from 0 to 1.
bool read_probability(const char* text, double* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtod does not reset errno, so an old ERANGE would make a good number look out of range.
  errno = 0;
  const double value = std::strtod(text, &end);
  // Text left after the number is refused, as in 0.5x. The isfinite test is needed for nan, which
  // would pass the range check below because both comparisons are false for it.
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
  if (value < 0.0 || value > 1.0) return false;
  *out = value;
  return true;
}

// A decimal integer that fits 32 bits.
bool read_int(const char* text, std::int32_t* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  // With base 10 fixed, 010 reads as 10 and 0x10 is refused at the x. The explicit 32-bit bounds
  // matter where long is wider.
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<std::int32_t>(value);
  return true;
}

bool is(const xmlChar* text, const char* name) { return std::strcmp(reinterpret_cast<const char*>(text), name) == 0; }

const char* str(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

void start_fm(ParseContext* c, const xmlChar** attributes) {
  ++c->in_fm;
  // Done before anything can be rejected, so that a latent element inside a rejected fm cannot
  // mark the mode before it.
  drop_current_fm(c);
  auto* fm = new VestrelFaultMode{};
  bool has_nominal = false;
  // libxml2 passes alternating names and values ended by a null name, or a null array when the
  // element has no attributes.
  for (const xmlChar** a = attributes; a != nullptr && a[0] != nullptr; a += 2) {
    const char* value = a[1] != nullptr ? str(a[1]) : "";
    if (is(a[0], "name")) {
      // An empty name leaves the one a history variable gave.
      if (*value != '\0' || fm->name == nullptr) fm->name = UStringMgr_find_string(c->strings, value);
    } else if (is(a[0], "nominal_value")) {
      fm->nominal_value = value;
      has_nominal = true;
    } else if (is(a[0], "probability") && read_probability(value, &fm->probability)) {
      // The value has already been stored by the condition. When the text is not a probability,
      // the chain falls through to the last branch and the attribute is reported as invalid.
      continue;
    } else if (is(a[0], "variable")) {
      fm->has_variable = true;
      fm->variable = value;
    } else if (is(a[0], "history") && *value != '\0') {
      string_ptr history = UStringMgr_find_string(c->strings, value);
      fm->history.push_back(VestrelHistoryEntry{"TRUE", history});
      // The history variable serves as the name while no non-empty one is known; a non-empty name
      // attribute that comes later still replaces it.
      if (fm->name == nullptr || *UStringMgr_get_string_text(fm->name) == '\0') fm->name = history;
    } else {
      delete fm;
      reject(c, "Invalid attribute: %s\n", str(a[0]));
      return;
    }
  }
  if (fm->name == nullptr || *UStringMgr_get_string_text(fm->name) == '\0') {
    delete fm;
    reject(c, "Missing attribute: %s\n", "name");
    return;
  }
  if (!has_nominal) {
    delete fm;
    reject(c, "Missing attribute: %s\n", "nominal_value");
    return;
  }
  // fault_modes owns the mode and fm_map only points to it. For a repeated name the map leads to
  // the later mode, while the list keeps both.
  c->task->fault_modes.push_back(fm);
  c->task->fm_map[fm->name] = fm;
  c->fm = fm;
  c->fm_owned = true;
}

void start_latent(ParseContext* c, const xmlChar** attributes) {
  // The depth counter is tested rather than c->fm, because a rejected fm also leaves c->fm null
  // and its latent child is not misplaced.
  if (c->in_fm == 0) {
    reject(c, "Invalid element: %s must be inside an fm element\n", "latent");
    return;
  }
  double probability = 0.0;
  bool given = false;
  for (const xmlChar** a = attributes; a != nullptr && a[0] != nullptr; a += 2) {
    if (!is(a[0], "probability") || !read_probability(a[1] != nullptr ? str(a[1]) : "", &probability)) {
      reject(c, "Invalid attribute: %s\n", str(a[0]));
      return;
    }
    given = true;
  }
  // Inside an fm element that was not taken there is nothing to mark.
  if (!given || c->fm == nullptr) return;
  c->fm->latent = true;
  c->fm->latent_probability = probability;
}

void start_obs(ParseContext* c, const xmlChar** attributes) {
  const char* name = nullptr;
  for (const xmlChar** a = attributes; a != nullptr && a[0] != nullptr; a += 2) {
    if (!is(a[0], "name")) {
      reject(c, "Invalid attribute: %s\n", str(a[0]));
      return;
    }
    name = a[1] != nullptr ? str(a[1]) : "";
  }
  // An empty name counts as given; only an absent attribute is refused here.
  if (name == nullptr) {
    reject(c, "Missing attribute: %s\n", "name");
    return;
  }
  c->task->observables.push_back(new VestrelObservable{name, false, ""});
}

void start_cc(ParseContext* c, const xmlChar** attributes) {
  ++c->in_cc;
  // Cleared first, so that modes inside a rejected cc are not added to the common cause before it.
  c->cc = nullptr;
  string_ptr name = nullptr;
  string_ptr fm = nullptr;
  // Stays 0 when the attribute is absent, which is accepted; name and fm are required.
  double probability = 0.0;
  for (const xmlChar** a = attributes; a != nullptr && a[0] != nullptr; a += 2) {
    const char* value = a[1] != nullptr ? str(a[1]) : "";
    if (is(a[0], "name")) {
      name = UStringMgr_find_string(c->strings, value);
    } else if (is(a[0], "fm")) {
      fm = UStringMgr_find_string(c->strings, value);
    } else if (!is(a[0], "probability") || !read_probability(value, &probability)) {
      reject(c, "Invalid attribute: %s\n", str(a[0]));
      return;
    }
  }
  if (name == nullptr) {
    reject(c, "Missing attribute: %s\n", "name");
    return;
  }
  if (fm == nullptr) {
    reject(c, "Missing attribute: %s\n", "fm");
    return;
  }
  auto* cc = new VestrelCommonCause{name, fm, probability, {}};
  // The map is keyed by the fault mode's name, so a second cc for the same fm replaces the first
  // there. common_causes keeps both and owns them.
  c->task->cc_map[fm] = cc;
  c->task->common_causes.push_back(cc);
  c->cc = cc;
}

void start_cc_mode(ParseContext* c, const xmlChar** attributes) {
  if (c->in_cc == 0) {
    reject(c, "Invalid element: %s must be inside a cc element\n", "cc_mode");
    return;
  }
  // -1 marks low and high as not given, so a written -1 is reported as missing. Other negative
  // values pass on to the checks in end_cc.
  VestrelCcMode mode{nullptr, -1, -1};
  for (const xmlChar** a = attributes; a != nullptr && a[0] != nullptr; a += 2) {
    const char* value = a[1] != nullptr ? str(a[1]) : "";
    if (is(a[0], "name")) {
      mode.name = UStringMgr_find_string(c->strings, value);
    } else if (is(a[0], "low") || is(a[0], "high")) {
      if (!read_int(value, is(a[0], "low") ? &mode.low : &mode.high)) {
        StreamMgr_print_error(c->streams, "Number was expected for '%s', got '%s' instead\n", str(a[0]), value);
        reject(c, "Invalid attribute: %s\n", str(a[0]));
        return;
      }
    } else {
      reject(c, "Invalid attribute: %s\n", str(a[0]));
      return;
    }
  }
  if (mode.name == nullptr) {
    reject(c, "Missing attribute: %s\n", "name");
  } else if (mode.low == -1) {
    reject(c, "Missing attribute: %s\n", "low");
  } else if (mode.high == -1) {
    reject(c, "Missing attribute: %s\n", "high");
  } else if (c->cc != nullptr) {
    // When the enclosing cc was rejected there is nothing to add to, and the mode is dropped after
    // its own checks.
    c->cc->modes.push_back(mode);
  }
}

// Checks the ranges once the element is complete and reports each broken rule separately. Zero is
// accepted and low may equal high: 2 to 2 passes, 3 to 1 fails. The common cause is already in the
// task by then, so a failure shows in c->failed and through it in the loader's status.
void end_cc(ParseContext* c) {
  if (c->in_cc > 0) --c->in_cc;
  if (c->cc == nullptr) return;
  for (const VestrelCcMode& m : c->cc->modes) {
    if (m.low < 0) {
      StreamMgr_print_error(c->streams, "Attribute 'low' must be a positive integer: %d\n", m.low);
      c->failed = true;
    }
    if (m.high < 0) {
      StreamMgr_print_error(c->streams, "Attribute 'high' must be a positive integer: %d\n", m.high);
      c->failed = true;
    }
    if (m.high < m.low) {
      StreamMgr_print_error(c->streams, "Attribute 'low' (%d) must be lesseror equal to <= 'high' (%d)\n", m.low,
                            m.high);
      c->failed = true;
    }
  }
  c->cc = nullptr;
}

bool is_container(const xmlChar* tag) {
  return is(tag, "vestrel") || is(tag, "fmlist") || is(tag, "obslist") || is(tag, "cclist");
}

// Feeds the parser from read(buffer, size) until it gives 0, always ending
// with the terminating call; 0 when the document was well formed.
template <typename Read>
int parse_chunks(ParseContext* c, Read&& read) {
  // The context goes in as the parser's user data and comes back as the first argument of the
  // handlers.
  xmlParserCtxtPtr parser =
      SA_Utils_parser_create(c, VESTREL_task_startElement, VESTREL_task_endElement, VESTREL_task_charHandler);
  if (parser == nullptr) return 1;
  char buffer[1024];
  int status = 0;
  bool more = true;
  while (status == 0 && more) {
    const int n = read(buffer, static_cast<int>(sizeof buffer));
    more = n > 0;
    // A last chunk of exactly the buffer's size is followed by the
    // terminating call, so that the parser always finishes the document.
    status = more ? xmlParseChunk(parser, buffer, n, 0) : xmlParseChunk(parser, nullptr, 0, 1);
  }
  if (status != 0) {
    // The error record belongs to the parser context, so it has to be printed before the parser is
    // released.
    const xmlError* error = xmlCtxtGetLastError(parser);
    if (error != nullptr && error->message != nullptr) {
      std::string message = error->message;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      StreamMgr_print_error(c->streams, "Error: %s at line %lu\n", message.c_str(),
                            static_cast<unsigned long>(error->line));
    }
  }
  SA_Utils_parser_free(parser);
  // A malformed document can stop inside an fm element, whose end handler then does not run.
  drop_current_fm(c);
  return status != 0 ? 1 : 0;
}

}  // namespace

// ---- Parser handlers -------------------------------------------------------

void VESTREL_task_startElement(void* context, const xmlChar* tag, const xmlChar** attributes) {
  auto* c = static_cast<ParseContext*>(context);
  // Containers carry no data and their nesting is not checked, so an fm element counts wherever it
  // stands.
  if (is_container(tag)) return;
  if (is(tag, "fm")) {
    start_fm(c, attributes);
  } else if (is(tag, "latent")) {
    start_latent(c, attributes);
  } else if (is(tag, "obs")) {
    start_obs(c, attributes);
  } else if (is(tag, "cc")) {
    start_cc(c, attributes);
  } else if (is(tag, "cc_mode")) {
    start_cc_mode(c, attributes);
  } else {
    // An unknown tag only warns: failed stays as it was, and the elements inside it are still
    // handled.
    StreamMgr_print_error(c->streams, "Warning: The tag %s is not valid and will be ignored.\n", str(tag));
  }
}

void VESTREL_task_endElement(void* context, const xmlChar* tag) {
  auto* c = static_cast<ParseContext*>(context);
  if (is(tag, "fm")) {
    // Lowered for rejected elements too, matching start_fm, which raises the counter before its
    // first check.
    if (c->in_fm > 0) --c->in_fm;
    drop_current_fm(c);
  } else if (is(tag, "cc")) {
    end_cc(c);
  } else if (!is_container(tag) && !is(tag, "latent") && !is(tag, "obs") && !is(tag, "cc_mode")) {
    StreamMgr_print_error(c->streams, "Warning: The tag %s is not valid and will be ignored.\n", str(tag));
  }
}

// Character data of the task file carries nothing: it is not kept.
void VESTREL_task_charHandler(void*, const xmlChar*, int) {}

// ---- Task records ------------------------------------------------------------

VestrelTask_ptr VESTREL_task_create(MarvoEnv_ptr env) {
  auto* task = new VestrelTask{};
  task->env = env;
  return task;
}

int VESTREL_task_free(VestrelTask_ptr task) {
  if (task == nullptr) return 0;
  // The three lists own the records. The maps point to the same objects, so deleting through them
  // as well would free those twice.
  for (VestrelFaultMode* fm : task->fault_modes) delete fm;
  for (VestrelObservable* obs : task->observables) delete obs;
  for (VestrelCommonCause* cc : task->common_causes) delete cc;
  delete task;
  return 0;
}

int VESTREL_task_load(VestrelTask_ptr task, const char* file) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(task->env);
  std::FILE* in = std::fopen(file, "rb");
  if (in == nullptr) {
    StreamMgr_print_error(streams, "Error: XML File \"%s\" does not exist\n", file);
    return 1;
  }
  ParseContext c;
  c.task = task;
  c.streams = streams;
  c.strings = MarvoEnv_get_string_mgr(task->env);
  bool read_error = false;
  const int status = parse_chunks(&c, [&](char* buffer, int size) {
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(size), in);
    // fread gives 0 both at the end of the file and on an error; without this flag a failed read
    // would pass for the end of the document.
    if (n == 0 && std::ferror(in)) read_error = true;
    return static_cast<int>(n);
  });
  if (read_error) StreamMgr_print_error(streams, "Error: XML File \"%s\" could not be read\n", file);
  if (std::fclose(in) != 0) StreamMgr_print_error(streams, "Warning: could not close XML File \"%s\"\n", file);
  // Malformed XML, a read error and rejected content each make the load fail. A failing fclose
  // only warns.
  return status != 0 || read_error || c.failed ? 1 : 0;
}

int VESTREL_task_load_text(VestrelTask_ptr task, const char* text, std::size_t length) {
  ParseContext c;
  c.task = task;
  c.streams = MarvoEnv_get_stream_mgr(task->env);
  c.strings = MarvoEnv_get_string_mgr(task->env);
  std::size_t at = 0;
  const int status = parse_chunks(&c, [&](char* buffer, int size) {
    // at never passes length, so the subtraction cannot wrap. With the 1024-byte buffer, 2500
    // bytes arrive as 1024, 1024 and 452, and the following 0 ends the document.
    const std::size_t n = std::min(static_cast<std::size_t>(size), length - at);
    std::memcpy(buffer, text + at, n);
    at += n;
    return static_cast<int>(n);
  });
  return status != 0 || c.failed ? 1 : 0;
}

// ---- The environment's task ----------------------------------------------------

VestrelTask_ptr VESTREL_get_task_info(MarvoEnv_ptr env) {
  // The task remains the state's: the pointer goes stale when another file is read or the state is
  // reset.
  VestrelState* state = state_of(env, false);
  return state != nullptr ? state->task : nullptr;
}

// The text returned belongs to the state, so a caller that needs it beyond the next read or reset
// must copy it.
const char* VESTREL_get_current_task_file(MarvoEnv_ptr env) {
  VestrelState* state = state_of(env, false);
  return state != nullptr && state->task != nullptr ? state->file.c_str() : nullptr;
}

int VESTREL_read_task_file(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const char* file = get_sa_vestrel_task_file(MarvoEnv_get_opts_handler(env));
  if (file == nullptr) {
    StreamMgr_print_error(streams, "Warning: VESTREL task file not set\n");
    return 1;
  }
  VestrelState* state = state_of(env, true);
  if (state->task != nullptr) {
    // The name alone decides: the same file is not read again even if its contents have changed.
    // Calling VESTREL_reset_task_file first forces a new read.
    if (state->file == file) return 0;
    // The old task goes before the new file is tried, so a failure below leaves the environment
    // with no task rather than the previous one.
    const int released = VESTREL_task_free(state->task);
    state->task = nullptr;
    state->file.clear();
    if (released != 0) return released;
  }
  VestrelTask_ptr task = VESTREL_task_create(env);
  const int status = VESTREL_task_load(task, file);
  if (status != 0) {
    // What was accepted before a failure is not kept: no task counts as read.
    VESTREL_task_free(task);
    return status;
  }
  // Both fields are set only after a successful load, which keeps the name in step with the task.
  state->task = task;
  state->file = file;
  return 0;
}

int VESTREL_reset_task_file(MarvoEnv_ptr env) {
  // Taking the record out first means the environment no longer refers to it while it is deleted.
  // Its task may be null after a failed read, which VESTREL_task_free accepts.
  auto* state = static_cast<VestrelState*>(MarvoEnv_remove_value(env, kStateKey));
  if (state == nullptr) return 0;
  const int status = VESTREL_task_free(state->task);
  delete state;
  return status;
}
