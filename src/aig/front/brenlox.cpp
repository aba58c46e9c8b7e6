// The flat interface of the AIG engine collection: the handle, the proving
// pipeline of one run, witnesses as AIGER literal arrays and statistics.
#include "aig/front/brenlox.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "aig/graph/aiger.h"
#include "aig/engines/ic3/ic3.h"
#include "aig/front/invreduce.h"
#include "aig/front/litarray.h"
#include "aig/simplification/liveextract.h"
#include "aig/model/model.h"
#include "aig/model/opts.h"
#include "aig/front/proof.h"
#include "aig/model/prover.h"
#include "aig/simplification/seqsimpl.h"

namespace brenlox {

namespace {

// Adapts a C function pointer to the callback interface of the engines and passes the caller's
// pointer back unchanged. The call does not test fn for null, so brenlox_set_search_bound_callback
// creates an object only for a function that is there.
class CSearchBoundCallback : public Prover::SearchBoundCallback {
 public:
  CSearchBoundCallback(brenlox_search_bound_fn f, void* d) : fn(f), user_data(d) {}
  void operator()(int bound) const override { (void)fn(bound, user_data); }

 private:
  brenlox_search_bound_fn fn;
  void* user_data;
};

// Joins the region and layer functions of the C interface in one object with two overloads. A null
// function answers true, so a caller may install one of them and the search goes on as if the
// other had agreed.
class CParamRegionCallback : public Prover::ParamRegionCallback {
 public:
  CParamRegionCallback(brenlox_region_fn r, brenlox_layer_fn l, void* d) : region_fn(r), layer_fn(l), user_data(d) {}

  bool operator()(const std::vector<unsigned long>& region) override {
    if (region_fn == nullptr) return true;
    // The array handed out is the member buffer, refilled for each region, so the caller's
    // function has to copy what it wants to keep past its return.
    write_region(region, buffer);
    return region_fn(buffer.data(), user_data) != 0;
  }

  bool operator()(int layer) override { return layer_fn == nullptr || layer_fn(layer, user_data) != 0; }

 private:
  brenlox_region_fn region_fn;
  brenlox_layer_fn layer_fn;
  std::vector<int> buffer;
  void* user_data;
};

// Copies a vector into a malloc block, so that brenlox_free can release it. The bytes are copied
// with memcpy, so T must be trivially copyable. A failed allocation gives null, not an exception.
template <class T>
T* c_array(const std::vector<T>& v) {
  T* out = static_cast<T*>(std::malloc(v.size() * sizeof(T)));
  if (out != nullptr) std::memcpy(out, v.data(), v.size() * sizeof(T));
  return out;
}

char* c_text(const std::string& s) {
  // The extra byte holds the terminator that c_str supplies: "abc" takes 4 bytes.
  char* out = static_cast<char*>(std::malloc(s.size() + 1));
  if (out != nullptr) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// Writes `text` to a new private file beside `path` and renames it into
// place: a symbolic link is refused rather than followed, and a failed
// write leaves whatever was there before.
void write_file_safely(const std::string& path, const std::string& text) {
  const std::string failed = "cannot write the certificate file `" + path + "': ";
  struct stat st;
  // lstat looks at the link itself where stat would follow it. A path that does not exist yet
  // makes lstat fail and passes this test.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) throw Prover::error(failed + "it is a symbolic link");
  // The temporary name extends the target path, so both lie in one directory and rename can
  // replace the target in a single step. mkstemp overwrites the six X characters in place, which
  // is why it is given writable data.
  std::string tmp = path + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) throw Prover::error(failed + std::strerror(errno));
  std::FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    // close and unlink may change errno, so the reason for the failure is read before the cleanup.
    const int saved = errno;
    close(fd);
    unlink(tmp.c_str());
    throw Prover::error(failed + std::strerror(saved));
  }
  bool bad = std::fwrite(text.data(), 1, text.size(), file) != text.size();
  // fclose flushes what is still buffered, so a full disk may show up only here. It stands left of
  // the || so that the file is closed even when fwrite has already failed.
  bad = std::fclose(file) != 0 || bad;
  // rename is tried only after a complete write; on either failure the temporary file is removed
  // and the target is not touched.
  if (bad || std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    unlink(tmp.c_str());
    throw Prover::error(failed + std::strerror(saved));
  }
}

}  // namespace

// The state behind one handle. init loads the circuit once, prove may then run repeatedly, and
// witness, stats and check_dump_witness read what the last run left in prover, result and
// prop_index.
class ProverState {
 public:
  // The model is given the address of the options member, which is declared first and so is
  // constructed before it and destroyed after it.
  ProverState() : model(std::make_unique<Model>(&options)), engine_model(std::make_unique<Model>(nullptr)) {}
  ProverState(const ProverState&) = delete;
  ProverState& operator=(const ProverState&) = delete;

  int init(aiger* a);
  int prove(unsigned index);
  void set_initial_clauses(const int* clauses);
  // The witness as AIGER literals; throws when it cannot be written.
  std::vector<int> witness();
  ProverStats stats();
  // The certificate of the last proof checked (1 valid, 0 invalid) or
  // written to `filename` as an SMT-LIB 2 script (0).
  int check_dump_witness(const char* filename);

  // Declared in the reverse of the order of destruction: the engine goes
  // before the model it works on and the callbacks it was handed.
  Options options;
  // The circuit as loaded. Witnesses are written and certificates checked in terms of this model,
  // whatever the engine worked on.
  std::unique_ptr<Model> model;
  std::unique_ptr<Model> engine_model;
  // Set by a failing call and not cleared by a successful one, so it has meaning only right after
  // a failure.
  std::string last_error;
  std::string option_value;
  // Clauses of AIGER literals, checked; each run carries them over into
  // the engine model's own manager.
  std::vector<std::vector<int>> initial_clauses;
  // The handle owns the callbacks and the prover gets plain pointers at the start of a run, so a
  // callback set afterwards takes effect with the next run.
  std::unique_ptr<CSearchBoundCallback> search_bound_cb;
  std::unique_ptr<CParamRegionCallback> region_cb;
  // Maps counterexamples of the engine model back to the loaded one.
  std::unique_ptr<SeqSimpl> simpl;
  // The stabilising constraints of a liveness run, for its certificate.
  std::unique_ptr<LiveConstraintExtractor> extractor;
  // The engine of the last run, kept because witnesses and statistics are read from it; null
  // before the first run.
  std::unique_ptr<Prover> prover;
  // Kept for their statistics until the next request.
  std::unique_ptr<ProofChecker> checker;
  std::unique_ptr<InvariantReducer> reducer;
  // 0 holds, 1 violated, 2 unknown, and -1 when there is no verdict, either because nothing has
  // run or because the last run threw.
  int result = -1;
  bool initialized = false;
  int prop_index = -1;

 private:
  void check_initial_clause_vars(const std::vector<std::vector<int>>& clauses) const;
  LitLists engine_initial_clauses() const;

  // Indices of the loaded model's inputs and latches from the circuit.
  std::unordered_set<long long> circuit_vars;
};

int ProverState::init(aiger* a) {
  if (initialized || a == nullptr) return -1;
  // A circuit that is refused leaves initialized false, so the handle may be offered another one.
  if (!model->init_from_aiger(a)) return -1;
  initialized = true;
  for (const AigList* vars : {&model->inputs(), &model->statevars()}) {
    for (const Aig v : *vars) {
      const AigerLit x = aiger_lit_of(v);
      // Variables above maxvar are left out of the set, so an initial clause cannot name them.
      if (x.index <= model->maxvar()) circuit_vars.insert(x.index);
    }
  }
  if (options.verb > 0) {
    std::cout << "initialized model with " << model->statevars().size() << " latches, " << model->inputs().size()
              << " inputs and " << model->properties().size() << " properties" << std::endl;
  }
  return 0;
}

int ProverState::prove(unsigned index) {
  // These objects work on the previous engine model, so they are released before it is replaced
  // below.
  prover.reset();
  extractor.reset();
  simpl.reset();
  // Reset first, so that a run ending in an exception leaves no verdict of an earlier run for
  // witness to use.
  result = -1;
  prop_index = int(index);
  const bool live = model->properties()[index].kind == Property::LIVE;
  // The engine works on a copy with a manager of its own, with the inputs
  // and latches at the loaded model's indices: its traces and invariants
  // are read back by index.
  engine_model = std::make_unique<Model>(nullptr);
  const bool simplifying = options.simpl != 0 || options.simpl_td > 0 || options.simpl_td_min > 0;
  // With full_cex alone nothing is simplified and the engine gets a plain copy of the model, yet
  // its traces still pass through simpl in witness.
  if (simplifying || options.full_cex) simpl = std::make_unique<SeqSimpl>(options, model.get());
  if (simplifying) {
    Model* simplified = simpl->simplify();
    // A positive depth means that the engine gets the decomposed model from td(); otherwise it
    // gets the simplified one.
    if (simpl->get_td_depth() > 0) {
      if (options.td_prefix_bmc && !live) {
        // The steps the decomposition cuts off, checked first.
        Options o(options);
        o.bmc_mindepth = 0;
        o.maxdepth = simpl->get_td_depth();
        simplified->copy_to(*engine_model);
        prover.reset(Prover::get("bmc", o, engine_model.get(), index));
        // Engines answer 0 for a violated property. The bounded prover and its model then stay in
        // place, since witness reads the trace from them.
        if (prover->prove() == 0) {
          result = 1;
          return result;
        }
        // The bounded prover goes before the model it was built on is replaced.
        prover.reset();
        engine_model = std::make_unique<Model>(nullptr);
      }
      simpl->td()->copy_to(*engine_model);
    } else {
      simplified->copy_to(*engine_model);
    }
  } else {
    model->copy_to(*engine_model);
  }
  // Extraction works on the engine model itself, so it has to come before the engine is built on
  // that model.
  if (live && options.simpl_live_extract > 0) {
    extractor = std::make_unique<LiveConstraintExtractor>(options, engine_model.get());
    (*extractor)(index);
  }
  // Built only now because the literals belong to the manager of the final engine model; an
  // earlier copy would have had a different manager.
  const LitLists clauses = engine_initial_clauses();
  prover.reset(Prover::get(options.algorithm, options, engine_model.get(), index));
  if (prover == nullptr) throw Prover::error("unknown algorithm `" + options.algorithm + "'");
  if (search_bound_cb) prover->set_search_bound_callback(search_bound_cb.get());
  if (region_cb) prover->set_param_region_callback(region_cb.get());
  prover->set_initial_clauses(clauses);
  const int answer = prover->prove();
  // The engines and the flat interface number verdicts differently: an engine's 1 (proved) becomes
  // 0, its 0 (violated) becomes 1, and any other answer becomes 2.
  result = answer == 1 ? 0 : answer == 0 ? 1 : 2;
  return result;
}

void ProverState::check_initial_clause_vars(const std::vector<std::vector<int>>& clauses) const {
  for (const auto& c : clauses) {
    for (const int l : c) {
      // Halving drops the sign bit: literals 6 and 7 both name variable 3.
      if (circuit_vars.count(l / 2) == 0) {
        throw Prover::error("initial clause literal " + std::to_string(l) + " names no input or latch of the model");
      }
    }
  }
}

void ProverState::set_initial_clauses(const int* clauses) {
  // Cleared before reading, so a list that is refused leaves no clauses at all, not the previous
  // ones.
  initial_clauses.clear();
  std::vector<std::vector<int>> read = read_clauses(clauses);
  // Before a model is loaded the variables are checked by the run.
  if (initialized) check_initial_clause_vars(read);
  initial_clauses = std::move(read);
}

LitLists ProverState::engine_initial_clauses() const {
  // Repeated for each run, because clauses set before the circuit was loaded have not been checked
  // against it.
  check_initial_clause_vars(initial_clauses);
  AigManager& m = *engine_model->aigmgr();
  LitLists out;
  for (const auto& c : initial_clauses) {
    out.emplace_back();
    for (const int l : c) {
      // Looking the variable up by index works because the engine model keeps inputs and latches
      // at the loaded model's indices. Literal 7 becomes the negation of variable 3.
      const Aig v = m.aig_var(l / 2);
      out.back().push_back((l & 1) != 0 ? AigManager::aig_not(v) : v);
    }
  }
  return out;
}

std::vector<int> ProverState::witness() {
  const Prover::error failed("error computing witness");
  if (prover == nullptr) throw failed;
  const bool live = model->properties()[std::size_t(prop_index)].kind == Property::LIVE;
  LitLists lists;
  int loop = -1;
  const bool trace = result == 1;
  if (trace) {
    // A return of -2 means that the engine has no trace; an empty trace is treated as the same
    // failure.
    loop = prover->get_counterexample_trace(&lists);
    if (loop == -2 || lists.empty()) throw failed;
    if (simpl) {
      LitLists mapped;
      int mapped_loop = -1;
      simpl->get_trace(std::size_t(prop_index), lists, loop, mapped, mapped_loop);
      lists.swap(mapped);
      loop = mapped_loop;
    }
    // The reader tells the two forms apart by the property's kind alone.
    if ((live && loop < 0) || (live && std::size_t(loop) >= lists.size())) throw failed;
    // A loop found for a property that is not a liveness one is dropped, since a reader would take
    // its index for a literal.
    if (!live) loop = -1;
  } else if (result == 0 || result == 2) {
    // An unknown verdict is let through as well, because an engine may still have something to
    // report, such as a parameter region.
    if (!prover->get_final_invariant(&lists)) throw failed;
    // Reduction is limited to proved properties that are not liveness ones; the result of an
    // unknown run is written as the engine gave it.
    if (result == 0 && !live && options.reduce_inv) {
      reducer.reset();
      reducer = std::make_unique<InvariantReducer>(options, model.get());
      if (!reducer->reduce(prop_index, lists)) throw failed;
    }
  } else {
    throw failed;
  }
  // maxvar marks the end of the circuit's own variables, and the last argument tells the writer
  // whether these lists are a trace or clauses.
  return write_lit_lists(lists, loop, model->maxvar(), trace);
}

ProverStats ProverState::stats() {
  if (prover == nullptr) throw Prover::error("no prover available");
  ProverStats st = prover->get_stats();
  // Entries follow in a fixed order: engine, reducer, checker. One that does not exist adds an
  // empty list.
  for (const ProverStats& more :
       {reducer ? reducer->get_stats() : ProverStats(), checker ? checker->get_stats() : ProverStats()}) {
    st.insert(st.end(), more.begin(), more.end());
  }
  return st;
}

int ProverState::check_dump_witness(const char* filename) {
  if (result == 1) throw Prover::error("counterexample checking has not been implemented yet");
  // Only a proved property has a certificate, so an unknown verdict and a run that threw are
  // refused here.
  if (result != 0 || prover == nullptr) throw Prover::error("invalid prover state");
  LitLists invariant;
  if (!prover->get_final_invariant(&invariant)) throw Prover::error("error computing witness");
  const Property& prop = model->properties()[std::size_t(prop_index)];
  const bool live = prop.kind == Property::LIVE;
  if (!live && options.reduce_inv) {
    // A local reducer, unlike the one in witness, so its figures do not appear in the statistics.
    InvariantReducer r(options, model.get());
    if (!r.reduce(prop_index, invariant)) throw Prover::error("error in invariant reduction");
  }
  checker.reset();
  // The invariant's literals belong to the engine model's manager while the checker works on the
  // loaded model, so each is replaced in place by its import. One map serves the whole invariant.
  AigManager& dst = *model->aigmgr();
  AigManager::AigMap map;
  for (auto& c : invariant) {
    for (auto& l : c) l = dst.import(l, *engine_model->aigmgr(), map);
  }
  if (live) {
    // The liveness certificate needs the k-liveness counter, which is read from IC3; with any
    // other engine the request fails.
    const IC3* ic3 = dynamic_cast<const IC3*>(prover.get());
    if (ic3 == nullptr || prop.get_fairness() == nullptr) {
      throw Prover::error("liveness witness checking is available only for k-liveness");
    }
    // The extractor and simpl pointers are null when the run did not use those steps.
    checker = std::make_unique<KLiveProofChecker>(ic3->get_klive_counter(), extractor.get(), simpl.get());
  } else {
    checker = std::make_unique<InvarProofChecker>(simpl.get());
  }
  try {
    if (filename != nullptr) {
      // The whole script is built in memory first, so an exception while producing it leaves the
      // file as it was.
      std::ostringstream script;
      checker->dump_smt2(script, options, model.get(), prop_index, invariant);
      write_file_safely(filename, script.str());
      return 0;
    }
    // check reports a bad certificate by throwing, so reaching the next line means valid.
    // Exceptions other than invalid pass on to guarded and become -1.
    checker->check(options, model.get(), prop_index, invariant);
    return 1;
  } catch (const ProofChecker::invalid&) {
    return 0;
  }
}

}  // namespace brenlox

// Gives the opaque C type its definition, so that a handle can be used directly as a ProverState.
struct brenlox_prover : brenlox::ProverState {};

namespace {

// Runs `f` on the handle; an exception becomes the handle's last error and
// the result `fail`.
template <class T, class F>
T guarded(brenlox_prover* h, T fail, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    h->last_error = e.what();
  } catch (...) {
    h->last_error = "unknown error";
  }
  return fail;
}

}  // namespace

extern "C" {

brenlox_prover* brenlox_new(void) {
  try {
    // An exception here has no handle to keep its message, so the caller sees only null.
    return new brenlox_prover();
  } catch (...) {
    return nullptr;
  }
}

int brenlox_init(brenlox_prover* h, aiger* a) {
  if (h == nullptr) return -1;
  return guarded(h, -1, [&] { return h->init(a); });
}

int brenlox_setopt(brenlox_prover* h, const char* name, const char* value) {
  if (h == nullptr || name == nullptr || value == nullptr) return -1;
  return guarded(h, -1, [&] {
    h->options.set(name, value);
    return 0;
  });
}

const char* brenlox_getopt(brenlox_prover* h, const char* name) {
  if (h == nullptr || name == nullptr) return nullptr;
  // The cast makes T a const char*; a bare nullptr would deduce nullptr_t, to which the string
  // pointer does not convert.
  return guarded(h, static_cast<const char*>(nullptr), [&] {
    // The value is copied into the handle so that the returned pointer outlives this call; the
    // next successful lookup overwrites it.
    h->option_value = h->options.get(name);
    return h->option_value.c_str();
  });
}

char* brenlox_opthelp(brenlox_prover* h) {
  if (h == nullptr) return nullptr;
  return guarded(h, static_cast<char*>(nullptr), [&] {
    std::ostringstream out;
    h->options.print_help(out, "");
    return brenlox::c_text(out.str());
  });
}

int brenlox_set_search_bound_callback(brenlox_prover* h, brenlox_search_bound_fn fn, void* user_data) {
  if (h == nullptr) return -1;
  return guarded(h, -1, [&] {
    h->search_bound_cb.reset();
    if (fn != nullptr) h->search_bound_cb = std::make_unique<brenlox::CSearchBoundCallback>(fn, user_data);
    return 0;
  });
}

int brenlox_set_param_region_callbacks(brenlox_prover* h, brenlox_region_fn region, brenlox_layer_fn layer,
                                       void* user_data) {
  if (h == nullptr) return -1;
  return guarded(h, -1, [&] {
    h->region_cb.reset();
    // One function is enough for an adapter. With both null none is created, and prove then
    // registers nothing with the engine.
    if (region != nullptr || layer != nullptr) {
      h->region_cb = std::make_unique<brenlox::CParamRegionCallback>(region, layer, user_data);
    }
    return 0;
  });
}

int brenlox_set_initial_clauses(brenlox_prover* h, const int* clauses) {
  // A null array is refused and leaves the stored clauses alone; clearing them takes the array 0,
  // 0.
  if (h == nullptr || clauses == nullptr) return -1;
  return guarded(h, -1, [&] {
    h->set_initial_clauses(clauses);
    return 0;
  });
}

int brenlox_prove(brenlox_prover* h, unsigned index) {
  // These refusals bypass guarded, so the last error message keeps whatever text it had.
  if (h == nullptr || !h->initialized || index >= h->model->properties().size()) return -1;
  return guarded(h, -1, [&] { return h->prove(index); });
}

int* brenlox_witness(brenlox_prover* h) {
  if (h == nullptr) return nullptr;
  std::vector<int> w;
  // Does its own catching instead of using guarded, so that every failure gets the one message the
  // interface promises, whatever was thrown.
  try {
    w = h->witness();
  } catch (...) {
    h->last_error = "error computing witness";
    return nullptr;
  }
  return brenlox::c_array(w);
}

char** brenlox_stats(brenlox_prover* h) {
  if (h == nullptr) return nullptr;
  // The return type is spelled out because the lambda returns both nullptr and a char**, which
  // would not deduce to one type.
  return guarded(h, static_cast<char**>(nullptr), [&]() -> char** {
    const brenlox::ProverStats stats = h->stats();
    // calloc zeroes the slots, so the last one is already the closing null. Three statistics take
    // 7 slots: 0 to 5 for names and values, 6 for the null.
    char** out = static_cast<char**>(std::calloc(2 * stats.size() + 1, sizeof(char*)));
    if (out == nullptr) return nullptr;
    for (std::size_t i = 0; i < stats.size(); ++i) {
      out[2 * i] = brenlox::c_text(stats[i].first);
      out[2 * i + 1] = brenlox::c_text(stats[i].second);
      if (out[2 * i] == nullptr || out[2 * i + 1] == nullptr) {
        // Frees everything up to and including the current pair; whichever of its two strings
        // failed is null, which free ignores.
        for (std::size_t j = 0; j <= 2 * i + 1; ++j) std::free(out[j]);
        std::free(out);
        return nullptr;
      }
    }
    return out;
  });
}

int brenlox_check_witness(brenlox_prover* h) { return brenlox_do_check_dump_witness(h, nullptr); }

int brenlox_dump_check_witness(brenlox_prover* h, const char* filename) {
  // Refused here because a null name passed on would select checking instead of writing.
  if (filename == nullptr) return -1;
  return brenlox_do_check_dump_witness(h, filename);
}

int brenlox_do_check_dump_witness(brenlox_prover* h, const char* filename) {
  if (h == nullptr) return -1;
  return guarded(h, -1, [&] { return h->check_dump_witness(filename); });
}

// Empty until something fails. The text belongs to the handle, so the caller must not free it, and
// a later failure may change it.
const char* brenlox_last_error_message(brenlox_prover* h) { return h == nullptr ? nullptr : h->last_error.c_str(); }

void brenlox_delete(brenlox_prover* h) { delete h; }

// For blocks from malloc and calloc only, such as those of c_array, c_text and brenlox_stats; the
// handle itself goes to brenlox_delete.
void brenlox_free(void* block) { std::free(block); }

}  // extern "C"
