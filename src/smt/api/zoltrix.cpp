// Flat interface: result buffers, version texts, the last error text,
// configurations and the creation and destruction of envs.

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/terms/utils/version.h"

#include <sstream>
#include <streambuf>

namespace zolt {

CConfigurationSetter::~CConfigurationSetter() = default;

namespace flat {

namespace {

// An input stream buffer over a caller's stdio stream; it reads in blocks
// of 8192 bytes and never closes or repositions the stream.
class StdioInBuf : public std::streambuf {
 public:
  explicit StdioInBuf(FILE* f) : f_(f) {}

 protected:
  int_type underflow() override {
    // Unread bytes are handed out first; reading again here would overwrite them.
    if (gptr() < egptr()) {
      return traits_type::to_int_type(*gptr());
    }
    // A null stream acts as an empty one, and a read error ends the input just as the end of the
    // file does.
    std::size_t n = f_ ? std::fread(buf_, 1, sizeof buf_, f_) : 0;
    if (n == 0) {
      return traits_type::eof();
    }
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  FILE* f_;
  char buf_[8192];
};

// Loads configuration text into a new config; the half-built config goes
// away when the text is refused.
zolt_config load_config(std::istream& in) {
  auto r = std::make_unique<ConfigRecord>();
  try {
    r->setter.load(in, 2);
  } catch (const Exception&) {
    return zolt_error_config;
  }
  // Release hands the record to the caller's handle, to be deleted by zolt_destroy_config.
  return zolt_config{r.release()};
}

zolt_env make_env(zolt_config cfg, TermManager* shared) {
  auto* c = static_cast<ConfigRecord*>(cfg.impl);
  try {
    // zolt_set_option changes only the setter, so its options reach the config here, before the
    // instance is built from it.
    c->setter.update_config(&c->config);
    auto r = std::make_unique<EnvRecord>();
    // A null shared comes from zolt_create_env; zolt_create_shared_env passes the sibling's term
    // manager, so both envs work on the same terms.
    r->instance = shared ? std::make_unique<Environment>(&c->config, shared, true)
                         : std::make_unique<Environment>(&c->config, true);
    return zolt_env{r.release()};
  } catch (const Exception&) {
    return zolt_error_env;
  }
}

}  // namespace
}  // namespace flat
}  // namespace zolt

using namespace zolt;
using namespace zolt::flat;

extern "C" {

void zolt_free(void* mem) { std::free(mem); }

char* zolt_get_version(void) {
  return guarded_silent<char*>(nullptr, [] { return copy_text(program_version()); });
}

const char* zolt_last_error_message(zolt_env e) {
  // The text belongs to the env's record: the pointer is good only until last_error changes or the
  // env is destroyed. A handle without a record gets a fixed text instead.
  return e.impl != nullptr ? rec(e)->last_error.c_str() : "no environment: its creation failed";
}

zolt_config zolt_create_config(void) { return zolt_config{new ConfigRecord}; }

zolt_config zolt_create_default_config(const char* logic_name) {
  if (!logic_name) {
    return zolt_error_config;
  }
  auto r = std::make_unique<ConfigRecord>();
  try {
    // The defaults are loaded before the logic is selected, and an Exception from either step
    // discards the record.
    r->setter.load_default();
    r->setter.set_active_config(logic_name);
  } catch (const Exception&) {
    return zolt_error_config;
  }
  return zolt_config{r.release()};
}

zolt_config zolt_parse_config(const char* data) {
  if (!data) {
    return zolt_error_config;
  }
  // The stream works on its own copy of the text.
  std::istringstream in(data);
  return load_config(in);
}

zolt_config zolt_parse_config_file(FILE* f) {
  if (!f) {
    return zolt_error_config;
  }
  // The buffer is declared before the stream so that it outlives it. The caller's FILE stays open,
  // with its position moved by what was read.
  StdioInBuf buf(f);
  std::istream in(&buf);
  return load_config(in);
}

void zolt_destroy_config(zolt_config cfg) { delete static_cast<ConfigRecord*>(cfg.impl); }

int zolt_set_option(zolt_config cfg, const char* key, const char* value) {
  auto* c = static_cast<ConfigRecord*>(cfg.impl);
  return guarded_silent(-1, [&] {
    c->setter.set_option(key, value, 0);
    return 0;
  });
}

zolt_env zolt_create_env(zolt_config cfg) { return make_env(cfg, nullptr); }

zolt_env zolt_create_shared_env(zolt_config cfg, zolt_env sibling) { return make_env(cfg, tmgr(sibling)); }

void zolt_destroy_env(zolt_env e) { delete rec(e); }

int zolt_set_termination_test(zolt_env e, zolt_termination_test func, void* user_data) {
  EnvRecord* r = rec(e);
  // Tested before the lambda, which dereferences the record.
  if (r == nullptr) return -1;
  return guarded_silent(-1, [&] {
    // The instance receives the address of this field, so the pair lives in the env's record and
    // not on the stack. A second call overwrites it. What user_data points to remains the caller's
    // to keep alive.
    r->termination_test.func = func;
    r->termination_test.user_data = user_data;
    r->instance->set_termination_test(&r->termination_test);
    return 0;
  });
}

}  // extern "C"
