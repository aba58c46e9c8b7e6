// The IC3 engine's flat interface: each function tests its handle and its
// pointers, forwards to the engine environment inside a guard that keeps
// the engine's message in the handle, and hands results back in malloc
// buffers.

#include "ic3/front/zoltic3.h"

#include "ic3/front/environment.h"
#include "smt/api/stdiofilebuf.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/terms/utils/termination.h"

#include <memory>
#include <sstream>
#include <vector>

using namespace zolt;
using namespace zolt::flat;
using zolt::ic3::Prover;

namespace {

// The caller's search-bound function as the provers call it.
class CSearchBoundCallback : public Prover::SearchBoundCallback {
 public:
  CSearchBoundCallback(zolt_ic3_search_bound_callback f, void* user_data) : f_(f), user_data_(user_data) {}
  void operator()(int bound) const override { f_(bound, user_data_); }

 private:
  zolt_ic3_search_bound_callback f_;
  void* user_data_;
};

// The caller's parameter-region functions; a missing one always answers
// true.
class CParamRegionCallback : public Prover::ParamRegionCallback {
 public:
  CParamRegionCallback(zolt_ic3_param_region_callback region, zolt_ic3_param_layer_callback layer, void* user_data)
      : region_(region), layer_(layer), user_data_(user_data) {}
  // True lets the search go on, so a caller that installs only the layer function never stops it
  // at a region, and the other way round.
  bool operator()(const Term_* region) override { return region_ == nullptr || region_(H(region), user_data_) != 0; }
  bool operator()(int layer) override { return layer_ == nullptr || layer_(layer, user_data_) != 0; }

 private:
  zolt_ic3_param_region_callback region_;
  zolt_ic3_param_layer_callback layer_;
  void* user_data_;
};

// A caller error of the interface itself, kept like the engine's.
[[noreturn]] void refuse_null() { throw Exception("invalid null argument"); }

}  // namespace

// What the opaque handle points to. Members are destroyed in reverse order, so the adapters go
// before env, and nothing in env's destruction may call them.
struct zolt_ic3_record {
  // solver comes from the instance.get() of the zolt_env record, which keeps ownership, so that
  // record has to outlive this handle.
  explicit zolt_ic3_record(zolt::Environment* solver) : env(solver) {}

  ic3::Environment env;
  // Empty until the first failure and not cleared by a later success, so a caller must look at the
  // returned value first and read the text only after an error.
  std::string last_error;
  // The adapters in use; those they replaced stay until the handle goes,
  // since a prover kept between proves may still call them.
  std::unique_ptr<CSearchBoundCallback> search_bound;
  std::unique_ptr<CParamRegionCallback> param_region;
  std::vector<std::unique_ptr<Prover::SearchBoundCallback>> old_search_bounds;
  std::vector<std::unique_ptr<Prover::ParamRegionCallback>> old_param_regions;
};

namespace {

// Runs f on a handle; a null handle gives err at once, an engine failure
// gives err with its message kept.
template <class R, class F>
R guarded(zolt_ic3 h, R err, F&& f) {
  if (h == nullptr) {
    return err;
  }
  try {
    // The handle is known to be non-null here. The callers' lambdas use h->env freely because this
    // is the first point where they run.
    return f();
  } catch (const Exception& x) {
    h->last_error = x.get_msg();
  } catch (const TerminationTest::terminated&) {
    // This exception is caught apart from Exception and its text is fixed here; the caller sees
    // the same err value as for any other failure.
    h->last_error = "interrupted";
  }
  // Both handlers end here. R is deduced from err alone, which is why callers pass a typed null
  // such as static_cast<char*>(nullptr): a bare nullptr would make R the type of nullptr itself.
  return err;
}

// Runs f on a handle for a function whose success is 0.
template <class F>
int run(zolt_ic3 h, F&& f) {
  return guarded(h, -1, [&] {
    f();
    return 0;
  });
}

zolt_term* term_array(const std::vector<const Term_*>& terms) { return copy_handles<zolt_term>(terms); }

// Counts and indices leave as int so that -1 stays free to mean failure.
int to_int(std::size_t n) { return static_cast<int>(n); }

// Leaves the range test to the engine: 3 stays 3, while -1 and -7 both become UINT64_MAX, which no
// list can hold as an index.
uint64_t to_index(int i) {
  // A negative index is out of range like any other that is too large.
  return i < 0 ? UINT64_MAX : static_cast<uint64_t>(i);
}

// The text is made whole before it reaches the FILE, so that a failure
// writes nothing.
template <class W>
int write_file(zolt_ic3 h, FILE* f, W&& write) {
  return run(h, [&] {
    if (f == nullptr) {
      refuse_null();
    }
    std::ostringstream text;
    write(text);
    StdioFileBuf buf(f);
    std::ostream out(&buf);
    out << text.str();
    // Text may still sit in buf until this call, so a failed write can show only now; the throw
    // turns it into -1 with a message.
    if (!buf.flush_out()) {
      throw Exception("cannot write the model to the file");
    }
  });
}

}  // namespace

extern "C" {

// Does not use guarded, since there is no handle yet to keep a message in: a null instance and an
// engine failure both give just a null handle.
zolt_ic3 zolt_create_ic3(zolt_env e) {
  if (e.impl == nullptr) {
    return nullptr;
  }
  try {
    return new zolt_ic3_record(rec(e)->instance.get());
  } catch (const Exception&) {
    return nullptr;
  }
}

// A null handle is fine, as delete ignores it. The text from zolt_ic3_last_error_message dies with
// the handle.
void zolt_destroy_ic3(zolt_ic3 h) { delete h; }

// Lends the handle's own buffer, unlike the functions that return malloc copies: it must not be
// freed, and the next failing call may change or move it.
const char* zolt_ic3_last_error_message(zolt_ic3 h) { return h == nullptr ? nullptr : h->last_error.c_str(); }

int zolt_ic3_set_verbosity(zolt_ic3 h, int level) {
  return run(h, [&] {
    // A negative level widens to the largest one.
    h->env.set_verbosity(static_cast<uint64_t>(static_cast<int64_t>(level)));
  });
}

int zolt_ic3_setopt(zolt_ic3 h, const char* name, const char* value) {
  return run(h, [&] {
    if (name == nullptr || value == nullptr) {
      refuse_null();
    }
    h->env.set_option(name, value);
  });
}

int zolt_ic3_parse_opts(zolt_ic3 h, const char* text) {
  return run(h, [&] {
    if (text == nullptr) {
      refuse_null();
    }
    h->env.parse_options(text);
  });
}

char* zolt_ic3_opthelp(zolt_ic3 h) {
  return guarded(h, static_cast<char*>(nullptr), [&] { return copy_text(h->env.options_help()); });
}

int zolt_ic3_add_state_var(zolt_ic3 h, zolt_term cur, zolt_term next) {
  return run(h, [&] { h->env.add_state_var(T(cur), T(next)); });
}

int zolt_ic3_set_init(zolt_ic3 h, zolt_term f) {
  return run(h, [&] { h->env.set_init(T(f)); });
}

int zolt_ic3_set_trans(zolt_ic3 h, zolt_term f) {
  return run(h, [&] { h->env.set_trans(T(f)); });
}

int zolt_ic3_add_invar_property(zolt_ic3 h, zolt_term f) { return zolt_ic3_add_property(h, f, 1); }

// Success is the new property's index, and 0 is a valid one, so failure has to be tested as a
// negative result and not as non-zero.
int zolt_ic3_add_property(zolt_ic3 h, zolt_term f, int kind) {
  return guarded(h, -1, [&] { return to_int(h->env.add_property(T(f), kind)); });
}

int zolt_ic3_add_init_constraint(zolt_ic3 h, zolt_term f) {
  return run(h, [&] { h->env.add_init_constraint(T(f)); });
}

int zolt_ic3_add_step_constraint(zolt_ic3 h, zolt_term f, int step) {
  return run(h, [&] { h->env.add_step_constraint(T(f), step); });
}

int zolt_ic3_add_trans_constraint(zolt_ic3 h, zolt_term f) {
  return run(h, [&] { h->env.add_trans_constraint(T(f)); });
}

int zolt_ic3_add_param(zolt_ic3 h, zolt_term p) {
  return run(h, [&] { h->env.add_param(T(p)); });
}

int zolt_ic3_add_predicate(zolt_ic3 h, zolt_term p) {
  return run(h, [&] { h->env.add_predicate(T(p)); });
}

int zolt_ic3_set_kzeno_time_var(zolt_ic3 h, zolt_term v) {
  return run(h, [&] { h->env.set_kzeno_time_var(T(v)); });
}

int zolt_ic3_set_kzeno_bound(zolt_ic3 h, int prop_idx, zolt_term bound) {
  return run(h, [&] { h->env.set_kzeno_bound(to_index(prop_idx), T(bound)); });
}

// With n 0 nothing is added, values may be null and the result is 0. Predicates go in one by one
// and the loop undoes nothing: if values[2] is refused, values[0] and values[1] have already been
// handed over.
int zolt_ic3_add_diverging_var(zolt_ic3 h, zolt_term var, unsigned n, const zolt_term* values) {
  return run(h, [&] {
    if (n > 0 && values == nullptr) {
      refuse_null();
    }
    for (unsigned i = 0; i < n; ++i) {
      h->env.add_diverging_var_predicate(T(var), T(values[i]));
    }
  });
}

int zolt_ic3_init(zolt_ic3 h, int mode) {
  return run(h, [&] { h->env.initialize(mode); });
}

int zolt_ic3_set_search_bound_callback(zolt_ic3 h, zolt_ic3_search_bound_callback cb, void* user_data) {
  return run(h, [&] {
    // Moving the old adapter away leaves search_bound null, so with a null cb the engine is given
    // null below and the callback is switched off. Destroying the old one here instead could leave
    // a kept prover with a dangling pointer.
    if (h->search_bound) {
      h->old_search_bounds.push_back(std::move(h->search_bound));
    }
    if (cb != nullptr) {
      h->search_bound = std::make_unique<CSearchBoundCallback>(cb, user_data);
    }
    h->env.set_search_bound_callback(h->search_bound.get());
  });
}

int zolt_ic3_set_param_region_callbacks(zolt_ic3 h, zolt_ic3_param_region_callback region,
                                        zolt_ic3_param_layer_callback layer, void* user_data) {
  return run(h, [&] {
    if (h->param_region) {
      h->old_param_regions.push_back(std::move(h->param_region));
    }
    // One adapter carries both functions, so each call replaces the pair: passing only region
    // drops a layer function set earlier, and two nulls detach both.
    if (region != nullptr || layer != nullptr) {
      h->param_region = std::make_unique<CParamRegionCallback>(region, layer, user_data);
    }
    h->env.set_param_region_callback(h->param_region.get());
  });
}

// Has its own handlers in place of guarded because a prover error carries a code that must reach
// the caller, where guarded could return only one fixed value.
int zolt_ic3_prove(zolt_ic3 h, int prop_idx) {
  if (h == nullptr) {
    return ZOLT_IC3_ERROR;
  }
  try {
    return h->env.prove(to_index(prop_idx)) ? ZOLT_IC3_HOLDS : ZOLT_IC3_VIOLATED;
  } catch (const Prover::error& x) {
    h->last_error = x.get_msg();
    return x.code();
  } catch (const Exception& x) {
    h->last_error = x.get_msg();
  } catch (const TerminationTest::terminated&) {
    h->last_error = "interrupted";
  }
  return ZOLT_IC3_ERROR;
}

zolt_term* zolt_ic3_witness(zolt_ic3 h) {
  return guarded(h, static_cast<zolt_term*>(nullptr), [&] { return term_array(h->env.witness()); });
}

// For a violated live property this is the position of the state that the last one repeats: with
// five states and loopback 2, state 4 closes the loop on state 2.
int zolt_ic3_witness_loopback(zolt_ic3 h) {
  return guarded(h, -1, [&] { return h->env.witness_loopback(); });
}

int zolt_ic3_witness_klive_data(zolt_ic3 h, zolt_term* counter, zolt_term* time) {
  // Either result pointer may be null when the caller wants only the other term. The engine is
  // asked in any case, so its failure is reported even if both are null.
  return run(h, [&] {
    const auto [c, t] = h->env.witness_klive_data();
    if (counter != nullptr) {
      *counter = H(c);
    }
    if (time != nullptr) {
      *time = H(t);
    }
  });
}

zolt_term* zolt_ic3_witness_diverging_vars(zolt_ic3 h) {
  return guarded(h, static_cast<zolt_term*>(nullptr), [&] {
    std::vector<const Term_*> vars = h->env.witness_diverging_vars();
    // The caller gets no length, so the list needs an end mark. With no diverging variables the
    // result is an array holding just the null, which differs from the null pointer of a failure.
    vars.push_back(nullptr);
    return term_array(vars);
  });
}

char** zolt_ic3_stats(zolt_ic3 h) {
  return guarded(h, static_cast<char**>(nullptr), [&] {
    const Prover::Stats stats = h->env.stats();
    // Two texts per entry and the closing null: three statistics take 2 * 3 + 1 = 7 pointers.
    char** out = static_cast<char**>(alloc_buffer((2 * stats.size() + 1) * sizeof(char*)));
    std::size_t n = 0;
    try {
      for (const auto& [name, value] : stats) {
        // The right side is evaluated before n++, so if copy_text throws, n still counts just the
        // texts already stored.
        out[n++] = copy_text(name);
        out[n++] = copy_text(value);
      }
    } catch (...) {
      // Malloc memory is not released by unwinding, so it is freed by hand. Slots from n on are
      // uninitialised and must not be touched; the rethrow lets guarded record the message.
      for (std::size_t i = 0; i < n; ++i) {
        std::free(out[i]);
      }
      std::free(out);
      throw;
    }
    out[n] = nullptr;
    return out;
  });
}

int zolt_ic3_num_state_vars(zolt_ic3 h) {
  return guarded(h, -1, [&] { return to_int(h->env.num_state_vars()); });
}

int zolt_ic3_get_state_var(zolt_ic3 h, int idx, zolt_term* cur, zolt_term* next) {
  return run(h, [&] {
    if (cur == nullptr || next == nullptr) {
      refuse_null();
    }
    // Both terms are fetched before either result is written, so a bad index leaves *cur and *next
    // as they were.
    const auto [c, n] = h->env.get_state_var(to_index(idx));
    *cur = H(c);
    *next = H(n);
  });
}

zolt_term zolt_ic3_get_init(zolt_ic3 h) {
  return guarded(h, zolt_error_term, [&] { return H(h->env.get_init()); });
}

zolt_term zolt_ic3_get_trans(zolt_ic3 h) {
  return guarded(h, zolt_error_term, [&] { return H(h->env.get_trans()); });
}

int zolt_ic3_num_properties(zolt_ic3 h) {
  return guarded(h, -1, [&] { return to_int(h->env.num_properties()); });
}

zolt_term zolt_ic3_get_property(zolt_ic3 h, int idx) {
  return guarded(h, zolt_error_term, [&] { return H(h->env.get_property(to_index(idx))); });
}

int zolt_ic3_get_property_kind(zolt_ic3 h, int idx) {
  // The error value is 0 because zolt_ic3_add_property refuses that kind, so no property can have
  // it.
  return guarded(h, 0, [&] { return h->env.get_property_kind(to_index(idx)); });
}

int zolt_ic3_num_params(zolt_ic3 h) {
  return guarded(h, -1, [&] { return to_int(h->env.num_params()); });
}

zolt_term zolt_ic3_get_param(zolt_ic3 h, int idx) {
  return guarded(h, zolt_error_term, [&] { return H(h->env.get_param(to_index(idx))); });
}

int zolt_ic3_num_predicates(zolt_ic3 h) {
  return guarded(h, -1, [&] { return to_int(h->env.num_predicates()); });
}

zolt_term zolt_ic3_get_predicate(zolt_ic3 h, int idx) {
  return guarded(h, zolt_error_term, [&] { return H(h->env.get_predicate(to_index(idx))); });
}

int zolt_ic3_from_vmtlib_file(zolt_ic3 h, FILE* f) {
  return run(h, [&] {
    if (f == nullptr) {
      refuse_null();
    }
    StdioFileBuf buf(f);
    std::istream in(&buf);
    h->env.from_vmt(in);
  });
}

int zolt_ic3_to_vmtlib_file(zolt_ic3 h, FILE* f) {
  return write_file(h, f, [&](std::ostream& out) { h->env.to_vmt(out); });
}

int zolt_ic3_to_smtlib2_horn_file(zolt_ic3 h, FILE* f) {
  return write_file(h, f, [&](std::ostream& out) { h->env.to_horn(out); });
}

int zolt_ic3_from_vmtlib(zolt_ic3 h, const char* text) {
  return run(h, [&] {
    if (text == nullptr) {
      refuse_null();
    }
    // The braces matter: with parentheses this line would declare a function named in. The stream
    // works on its own copy of the text.
    std::istringstream in{std::string(text)};
    h->env.from_vmt(in);
  });
}

char* zolt_ic3_to_vmtlib(zolt_ic3 h) {
  return guarded(h, static_cast<char*>(nullptr), [&] {
    std::ostringstream out;
    // The whole text is produced before the malloc copy is made, so an engine failure leaves no
    // buffer behind.
    h->env.to_vmt(out);
    return copy_text(out.str());
  });
}

char* zolt_ic3_to_smtlib2_horn(zolt_ic3 h) {
  return guarded(h, static_cast<char*>(nullptr), [&] {
    std::ostringstream out;
    h->env.to_horn(out);
    return copy_text(out.str());
  });
}

zolt_ic3_learnt_info zolt_ic3_get_learnt_info(zolt_ic3 h) {
  // The C type is only a label for a Prover::LearntInfo pointer. The setter and the destroy
  // function cast it back, so no other pointer may be passed to them.
  return guarded(h, static_cast<zolt_ic3_learnt_info>(nullptr),
                 [&] { return reinterpret_cast<zolt_ic3_learnt_info>(h->env.get_learnt_info()); });
}

int zolt_ic3_set_learnt_info(zolt_ic3 h, zolt_ic3_learnt_info info) {
  // Failure gives 1 here, not -1 as in the other setters, so callers should test for non-zero. The
  // handed-in object is not deleted here and remains the caller's to destroy.
  return guarded(h, 1, [&] {
    h->env.set_learnt_info(reinterpret_cast<const Prover::LearntInfo*>(info));
    return 0;
  });
}

// The cast back gives delete the real type, so its destructor runs; zolt_free would not do that.
// Null is accepted.
void zolt_ic3_destroy_learnt_info(zolt_ic3_learnt_info info) { delete reinterpret_cast<Prover::LearntInfo*>(info); }

// Takes no handle, so a failure gives null without a text. The result is a fresh copy for the
// caller to free.
char* zolt_ic3_get_version(void) {
  try {
    return copy_text(ic3::get_version());
  } catch (const Exception&) {
    return nullptr;
  }
}

const char* zolt_ic3_get_version_id(void) {
  // Built once, on the first call, and kept until the program ends, so the returned pointer stays
  // valid and must not be freed, unlike that of zolt_ic3_get_version.
  static const std::string id = ic3::get_version_id();
  return id.c_str();
}

}  // extern "C"
