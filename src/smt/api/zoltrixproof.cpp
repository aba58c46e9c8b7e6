// Flat interface: the proof of the last unsatisfiable check, handed out as
// the records of a proof manager built over the engine's proof, with the
// records' accessors.

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/proofmanager.h"

using namespace zolt;
using namespace zolt::flat;

namespace {

ExternalProof* node(zolt_proof p) { return static_cast<ExternalProof*>(p.impl); }

}  // namespace

extern "C" {

zolt_proof_manager zolt_get_proof_manager(zolt_env e) {
  // The flat convention gives this one no guard: anything but a proof to
  // export is the null handle.
  try {
    Environment* env = rec(e)->instance.get();
    proof::Proof* p = env->get_dpll()->get_unsat_proof();
    if (!p) {
      return zolt_proof_manager{nullptr};
    }
    return zolt_proof_manager{new ProofManager(env->get_term_manager(), env->get_dpll(), env->get_theory_manager(), p)};
  } catch (...) {
    return zolt_proof_manager{nullptr};
  }
}

void zolt_destroy_proof_manager(zolt_proof_manager pm) { delete static_cast<ProofManager*>(pm.impl); }

zolt_proof zolt_get_proof(zolt_proof_manager pm) {
  auto* m = static_cast<ProofManager*>(pm.impl);
  if (!m) {
    return zolt_proof{nullptr};
  }
  try {
    return zolt_proof{m->get()};
  } catch (...) {
    return zolt_proof{nullptr};
  }
}

size_t zolt_proof_id(zolt_proof p) { return node(p) ? static_cast<size_t>(node(p)->get_id()) : 0; }

int zolt_proof_is_term(zolt_proof p) { return node(p) && node(p)->is_term() ? 1 : 0; }

zolt_term zolt_proof_get_term(zolt_proof p) {
  return node(p) && node(p)->is_term() ? H(node(p)->get_term()) : zolt_error_term;
}

const char* zolt_proof_get_name(zolt_proof p) { return node(p) ? node(p)->get_name() : nullptr; }

int zolt_proof_get_arity(zolt_proof p) { return node(p) ? static_cast<int>(node(p)->get_arity()) : 0; }

zolt_proof zolt_proof_get_child(zolt_proof p, int i) {
  if (!node(p) || i < 0) {
    return zolt_proof{nullptr};
  }
  return zolt_proof{node(p)->get_child(static_cast<std::size_t>(i))};
}

}  // extern "C"
