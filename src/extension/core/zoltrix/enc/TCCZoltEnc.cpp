// The theory-consistency encoder: an SMT encoder with a literal-consistency
// checker over its own solver environment.
#include "extension/core/zoltrix/enc/TCCZoltEnc.h"

#include "extension/core/zoltrix/enc/ZoltEnc_private.h"
#include "extension/core/zoltrix/zoltrixCompat.h"

struct TCCZoltEnc_TAG {
  ZoltEnc_TAG parent;
  zolt_tcc_env tcc_env = nullptr;
};

namespace {

void tcczolt_enc_deinit(TCCZoltEnc_ptr self) {
  // The checker works on the encoder's solver environment: it goes first.
  if (self->tcc_env != nullptr) zolt_destroy_tcc_env(self->tcc_env);
  self->tcc_env = nullptr;
  zolt_enc_deinit(&self->parent);
}

void tcczolt_enc_finalize(Object_ptr object, void*) {
  TCCZoltEnc_ptr self = TCC_ZOLT_ENC(object);
  tcczolt_enc_deinit(self);
  delete self;
}

void tcczolt_enc_init(TCCZoltEnc_ptr self, BddEnc_ptr bdd_enc, int) {
  static const char* const no_options[] = {nullptr, nullptr};
  zolt_enc_init(&self->parent, bdd_enc, false, true, no_options);
  self->tcc_env = zolt_create_tcc_env(self->parent.env);
  // Words reach the checker through their bits, whatever the option says.
  ZoltEnc_set_native_word_support(&self->parent, false);
  zolt_tcc_add_theory(self->tcc_env, 4);
  OBJECT(self)->finalize = tcczolt_enc_finalize;
}

}  // namespace

TCCZoltEnc_ptr TCCZoltEnc_create(BddEnc_ptr bdd_enc, int flag) {
  auto self = new TCCZoltEnc_TAG();
  tcczolt_enc_init(self, bdd_enc, flag);
  return self;
}

void TCCZoltEnc_destroy(TCCZoltEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

zolt_tcc_env TCCZoltEnc_get_tcc_environment(TCCZoltEnc_ptr self) { return self->tcc_env; }

zolt_env TCCZoltEnc_get_zolt_environment(TCCZoltEnc_ptr self) { return self->parent.env; }

zolt_term TCCZoltEnc_expr_to_term(TCCZoltEnc_ptr self, node_ptr expr) {
  return ZoltEnc_expr_to_term(ZOLT_ENC(self), expr);
}
