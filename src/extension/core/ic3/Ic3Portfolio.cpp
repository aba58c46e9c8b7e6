// The external IC3 portfolio: a property's model (VMT in SMT mode, AIGER in
// SAT mode) written to a child program named by "ic3.portfolio_exe", its
// status lines read from the child's error stream and its verdict and
// counterexample from its output, the three pipes served together so that
// neither side waits on a full pipe. Everything the child sends is
// untrusted: lines and the whole output have caps, numbers and literals
// range checks, terms may only name the encoder's variables.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "extension/core/ic3/Ic3Aiger.h"
#include "extension/core/ic3/Ic3SmtInt.h"
#include "extension/core/ic3/ic3Pkg.h"
#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"
#include "kit/Owned.h"
#include "smt/api/zoltrixutil.h"

namespace {

constexpr std::size_t kLineCap = 1 << 20;     // one line of the child
constexpr std::size_t kOutputCap = 64 << 20;  // all it writes on one stream
constexpr std::size_t kEngineNameCap = 80;

// The greatest bound each engine reported.
class BoundMap {
 public:
  // False when the stored bound is non-zero and not below the new one.
  bool update(const std::string& engine, int bound) {
    int& stored = bounds_[engine];
    if (stored != 0 && stored >= bound) return false;
    stored = bound;
    return true;
  }

 private:
  std::map<std::string, int> bounds_;
};

// Thrown by the exchange when the child breaks the protocol: the
// subprocess service then kills and reaps it before the answer goes on.
struct ProtocolFailure {
  int code;
};

// What one exchange needs besides the pipes.
struct Exchange {
  MarvoEnv_ptr env = nullptr;
  bool smt = true;
  std::string model;  // written to the child's input
  // SMT mode: the encoder the terms are read into.
  ZoltEnc_ptr enc = nullptr;
  // SAT mode: the greatest literal of the model, and whether a loop index
  // leads the witness.
  unsigned max_lit = 0;
  bool live = false;

  int result = -1;
  std::string engine;
  std::vector<zolt_term> terms;  // per state its terms and a null; a final null
  bool have_terms = false;
  std::vector<int> witness;
  bool have_witness = false;
};

void say(MarvoEnv_ptr env, const std::string& text) {
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "%s", text.c_str());
  StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
}

// The three pipes served by poll: the model written while the child's two
// streams are read into buffers, up to their caps.
struct Pipes {
  int fd[3];
  std::string data[3];  // [1] output, [2] error read so far
  bool open[3];
  std::size_t written = 0;

  Pipes(int in, int out, int err) : fd{in, out, err}, open{in >= 0, out >= 0, err >= 0} {}
  ~Pipes() {
    for (int i = 0; i < 3; ++i) close_one(i);
  }
  void close_one(int i) {
    if (open[i]) ::close(fd[i]);
    open[i] = false;
  }
  // Serves the pipes until stream wait_for (1 output, 2 error) holds a
  // complete line, more than a line may hold, or has ended.
  void pump(const std::string& model, int wait_for) {
    for (;;) {
      std::string& d = data[wait_for];
      if (d.find('\n') != std::string::npos || d.size() > kLineCap || !open[wait_for]) return;
      ErrorMgr_poll_interrupt();
      pollfd p[3];
      int n = 0;
      int which[3];
      if (open[0] && written < model.size()) {
        p[n] = {fd[0], POLLOUT, 0};
        which[n++] = 0;
      } else if (open[0]) {
        close_one(0);  // the end of the model for the child
      }
      for (int i = 1; i < 3; ++i) {
        if (open[i]) {
          p[n] = {fd[i], POLLIN, 0};
          which[n++] = i;
        }
      }
      if (n == 0) return;
      if (::poll(p, static_cast<nfds_t>(n), 200) < 0) {
        if (errno == EINTR) continue;
        throw ProtocolFailure{-1};
      }
      for (int k = 0; k < n; ++k) {
        const int i = which[k];
        if (p[k].revents == 0) continue;
        if (i == 0) {
          const ssize_t w = ::write(fd[0], model.data() + written, model.size() - written);
          // A child that stops reading early is no failure in itself: what
          // it answers decides.
          if (w < 0 && errno != EAGAIN && errno != EINTR) close_one(0);
          if (w > 0) written += static_cast<std::size_t>(w);
          continue;
        }
        char buf[65536];
        const ssize_t r = ::read(fd[i], buf, sizeof buf);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (r <= 0) {
          close_one(i);
          continue;
        }
        data[i].append(buf, static_cast<std::size_t>(r));
        if (data[i].size() > kOutputCap) throw ProtocolFailure{-1};
      }
    }
  }
  // The next line of stream i (without its new line); false at its end,
  // a partial last line dropped.
  bool line(int i, const std::string& model, std::string* out) {
    for (;;) {
      const std::size_t nl = data[i].find('\n');
      if (nl != std::string::npos) {
        if (nl > kLineCap) throw ProtocolFailure{-1};
        *out = data[i].substr(0, nl);
        data[i].erase(0, nl + 1);
        return true;
      }
      if (data[i].size() > kLineCap) throw ProtocolFailure{-1};
      if (!open[i]) return false;
      pump(model, i);
    }
  }
};

bool parse_int(const std::string& text, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || v < INT_MIN || v > INT_MAX) return false;
  while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (*end != '\0') return false;
  *value = static_cast<int>(v);
  return true;
}

// A term the child sent: a literal over the encoder's variables (or
// uninterpreted functions) only.
bool term_is_ours(ZoltEnc_ptr enc, zolt_term t) {
  zolt_env e = ZoltEnc_get_environment(enc);
  auto known = [&](zolt_term x) {
    if (zolt_term_is_uf(e, x) != 0 || zolt_term_is_number(e, x) != 0 || zolt_term_is_boolean_constant(e, x) != 0 ||
        zolt_term_is_enum_value(e, x) != 0) {
      return true;
    }
    node_ptr var = Nil;
    int time = -1;
    ZoltEnc_timed_var_from_term(enc, x, &var, &time);
    return var != Nil;
  };
  if (zolt_term_is_not(e, t) != 0) t = zolt_term_get_arg(t, 0);
  if (zolt_term_is_equal(e, t) != 0 || zolt_term_is_iff(e, t) != 0) {
    return known(zolt_term_get_arg(t, 0)) && known(zolt_term_get_arg(t, 1));
  }
  return known(t);
}

// The exchange after the child started: 1 with a verdict read, 0 when the
// child closed its error stream without a solution line; a protocol
// failure throws.
int communicate(int in, int out, int err, Exchange* x) {
  Pipes pipes(in, out, err);
  for (int i = 0; i < 3; ++i) {
    if (pipes.fd[i] >= 0) ::fcntl(pipes.fd[i], F_SETFL, ::fcntl(pipes.fd[i], F_GETFL) | O_NONBLOCK);
  }
  BoundMap bounds;
  std::string line;
  for (;;) {
    if (!pipes.line(2, x->model, &line)) return 0;
    if (line.empty()) throw ProtocolFailure{-1};
    const char kind = line[0];
    if (kind == 'u') {
      // "u", the bound (blanks before it allowed), a blank, the engine.
      const std::size_t digits = line.find_first_not_of(' ', 1);
      const std::size_t blank = digits == std::string::npos ? std::string::npos : line.find(' ', digits);
      int bound = 0;
      if (blank == std::string::npos || !parse_int(line.substr(digits, blank - digits), &bound)) {
        throw ProtocolFailure{-1};
      }
      const std::string engine = line.substr(blank + 1);
      if (engine.empty()) throw ProtocolFailure{-1};
      if (bounds.update(engine, bound)) {
        say(x->env, "-- engine " + engine + " reached bound " + std::to_string(bound) + "\n");
      }
      continue;
    }
    if (kind == 'e' && x->smt) {
      if (line.size() < 3) throw ProtocolFailure{-1};
      const std::string rest = line.substr(2);
      const std::size_t blank = rest.find(' ');
      const std::string engine = rest.substr(0, blank);
      const std::string message = blank == std::string::npos ? "" : rest.substr(blank + 1);
      if (engine.empty()) throw ProtocolFailure{-1};
      if (message == "error computing counterexample trace") {
        say(x->env, "-- engine " + engine + " could not compute a counterexample trace\n");
        continue;
      }
      say(x->env, "-- engine " + engine + " internal error: " + message + "\n");
      throw ProtocolFailure{-1};
    }
    if (kind == '.') {
      if (line.size() < 3) throw ProtocolFailure{-1};
      x->engine = line.substr(2, kEngineNameCap);
      say(x->env, "-- solution found by engine " + line.substr(2) + "\n");
      pipes.close_one(2);
      break;
    }
    throw ProtocolFailure{-1};
  }
  // The verdict, then the counterexample.
  if (!pipes.line(1, x->model, &line) || !parse_int(line, &x->result)) throw ProtocolFailure{-1};
  if (x->result != 1) return 1;
  bool any = false;
  if (x->smt) {
    bool after_end_of_state = false;
    zolt_env e = ZoltEnc_get_environment(x->enc);
    while (pipes.line(1, x->model, &line)) {
      any = true;
      if (!line.empty() && line[0] == ';') {
        if (after_end_of_state) {
          x->terms.push_back(zolt_error_term);
          x->have_terms = true;
          return 1;
        }
        x->terms.push_back(zolt_error_term);
        after_end_of_state = true;
        continue;
      }
      after_end_of_state = false;
      zolt_term t = zolt_from_string(e, line.c_str());
      if (ZOLT_ERROR_TERM(t) || !term_is_ours(x->enc, t)) throw ProtocolFailure{-1};
      x->terms.push_back(t);
    }
  } else {
    std::size_t frames = 0;
    bool after_zero = false;
    bool first = true;
    while (pipes.line(1, x->model, &line)) {
      const char* p = line.c_str();
      for (;;) {
        while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '\0') break;
        if (!std::isdigit(static_cast<unsigned char>(*p))) throw ProtocolFailure{-1};
        char* end = nullptr;
        errno = 0;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (errno != 0 || v > INT_MAX) throw ProtocolFailure{-1};
        p = end;
        any = true;
        const bool loop_index = x->live && first;
        first = false;
        if (!loop_index && v > x->max_lit) throw ProtocolFailure{-1};
        x->witness.push_back(static_cast<int>(v));
        if (loop_index) continue;
        if (v == 0) {
          if (after_zero) {
            // The loop index names one of the frames.
            if (x->live && (x->witness[0] < 1 || static_cast<std::size_t>(x->witness[0]) > frames)) {
              throw ProtocolFailure{-1};
            }
            x->have_witness = true;
            return 1;
          }
          ++frames;
          after_zero = true;
        } else {
          after_zero = false;
        }
      }
    }
  }
  // The output ended before the end marker.
  x->terms.clear();
  x->witness.clear();
  if (any) throw ProtocolFailure{-1};
  return 1;
}

int communicate_cb(int in, int out, int err, void* data) {
  return communicate(in, out, err, static_cast<Exchange*>(data));
}

// Runs the program of the option on the exchange: the subprocess
// service's answer (a protocol failure's code after the child was killed
// and reaped).
int run_portfolio(MarvoEnv_ptr env, Exchange* x, const char* what) {
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (!OptsHandler_is_option_registered(opts, IC3_PORTFOLIO_EXE_OPTION)) {
    ErrorMgr_rpterr(errors, "%s portfolio executable not set\n", what);
  }
  const char* exe = OptsHandler_get_string_option_value(opts, IC3_PORTFOLIO_EXE_OPTION);
  if (exe == nullptr) ErrorMgr_rpterr(errors, "%s portfolio executable not set\n", what);
  const std::string path = exe;
  if (!Utils_exe_file_exists(path.c_str())) {
    ErrorMgr_rpterr(errors, "%s portfolio executable '%s' not found\n", what, path.c_str());
  }
  // An argument vector, never a shell.
  std::vector<std::string> args = {path, x->smt ? "--smt" : "--sat", "-c", x->live ? "live" : "single"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int answer = -1;
  try {
    answer = zolt_subprocess_popen(path.c_str(), argv.data(), communicate_cb, x, 7, nullptr);
  } catch (const ProtocolFailure& f) {
    answer = f.code;
  }
  // Exit status 1 without a solution line: the portfolio had no verdict.
  if (answer == 1 && x->engine.empty()) return 1;
  if (answer != 1) ErrorMgr_rpterr(errors, "error %d while executing %s\n", answer, what);
  return answer;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int Ic3_smt_check_property_portfolio(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts) {
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  Exchange x;
  x.env = env;
  x.smt = true;
  teld::Owned<ZoltEnc_destroy> enc(Ic3_smt_create_mencoder_extended(env, nullptr));
  x.enc = enc.get();
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  if (fsm == nullptr) ErrorMgr_internal_error(errors, "the property to check has no scalar FSM");
  // The tableau layer and the rewriter outlive the child: its terms are
  // read into the encoder and decoded through them.
  struct Layer {
    ZoltEnc_ptr enc;
    SymbTable_ptr st;
    SymbLayer_ptr layer = nullptr;
    ~Layer() {
      if (layer != nullptr) ic3_smt_remove_tableau_layer(enc, st, layer);
    }
  } layer{enc.get(), SexpFsm_get_symb_table(fsm)};
  teld::Owned<Prop_destroy> live(nullptr);
  ZoltPropRewriterGuard rewriter(nullptr);
  Prop_ptr checked = nullptr;
  int kind = 1;
  if (Prop_get_type(prop) == Prop_Ltl) {
    FlatHierarchy_ptr h = nullptr;
    Ic3_smt_ltl2livesignal(enc.get(), prop, &h, &layer.layer);
    teld::Owned<FlatHierarchy_destroy> own_h(h);
    live.reset(ic3_smt_livesignal2prop(enc.get(), fsm, h));
    checked = live.get();
    kind = 2;
    x.live = true;
  } else if (Prop_get_type(prop) == Prop_Invar) {
    rewriter.reset(
        ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, false, enc.get(), Zolt_get_zolt_encoding(env)));
    checked = Prop_Rewriter_rewrite(PROP_REWRITER(rewriter.get()));
  } else {
    ErrorMgr_internal_error(errors, "the portfolio checks invariants and LTL properties only");
  }
  {
    int idx = -1;
    zolt_ic3 h = ic3_smt_setup_solver(env, enc.get(), checked, kind, &idx);
    const Ic3SmtEngine* engine = Ic3_smt_get_engine(env);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* mem = open_memstream(&text, &size);
    engine->to_vmtlib_file(h, mem);
    std::fclose(mem);
    engine->destroy(h);
    x.model.assign(text != nullptr ? text : "", size);
    std::free(text);
  }
  if (run_portfolio(env, &x, "zolt_ic3") == 1 && !x.engine.empty()) {
    if (x.result == 1) {
      Prop_set_status(checked, Prop_False);
      if (opts->cex && x.have_terms) {
        Trace_ptr trace = ic3_smt_create_trace(x.terms.data(), enc.get(), -1, MarvoEnv_get_expr_mgr(env));
        Trace_set_desc(trace, (upper(x.engine) + " counterexample").c_str());
        Prop_set_trace(checked, TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace) + 1);
      }
    } else if (x.result == 0) {
      Prop_set_status(checked, Prop_True);
    }
  }
  if (rewriter != nullptr) {
    Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter.get()));
  } else {
    Prop_set_status(prop, Prop_get_status(checked));
    Prop_set_trace(prop, Prop_get_trace(checked));
  }
  return 0;
}

Trace_ptr Ic3_aiger_check_property_portfolio(MarvoEnv_ptr env, Prop_ptr prop, const Ic3BrenloxOpts* opts,
                                             BddEnc_ptr enc) {
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  Prop_compute_ground_sexp_fsm(env, prop);
  teld::Owned<Duz2Aig_destroy> translator(Duz2Aig_create(enc, Prop_get_bool_sexp_fsm(prop)));
  Duz2Aig_set_property(translator.get(), prop);
  Exchange x;
  x.env = env;
  x.smt = false;
  x.live = opts->live;
  {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* mem = open_memstream(&text, &size);
    Duz2Aig_dump(translator.get(), mem, false);
    std::fclose(mem);
    x.model.assign(text != nullptr ? text : "", size);
    std::free(text);
  }
  aiger* model = Duz2Aig_get_aiger_manager(translator.get());
  // Literals of the model: up to twice its greatest variable, plus one.
  unsigned max_var = 0;
  if (std::sscanf(x.model.c_str(), "aag %u", &max_var) != 1) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "the AIGER model could not be written");
  }
  x.max_lit = 2 * max_var + 1;
  Trace_ptr trace = nullptr;
  if (run_portfolio(env, &x, "brenlox") == 1 && !x.engine.empty()) {
    if (x.result == 1) {
      Prop_set_status(prop, Prop_False);
      if (opts->cex && x.have_witness) {
        trace = ic3_aiger_create_trace(env, x.witness.data(), opts, aiger_is_reencoded(model) != 0, bool_enc,
                                       translator.get());
        Trace_set_desc(trace, (upper(x.engine) + " counterexample").c_str());
        Prop_set_trace(prop, TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace) + 1);
      }
    } else if (x.result == 0) {
      Prop_set_status(prop, Prop_True);
    }
  }
  return trace;
}
