// BeFsm: the machine of bounded model checking. The initial, invariant and
// transition constraints and the justice constraints of a boolean machine
// as untimed BEs over a BE encoding; the BEs belong to the encoding's BE
// manager, the machine never frees them.
#ifndef TELD_CHECKER_CORE_FSM_BE_BEFSM_H
#define TELD_CHECKER_CORE_FSM_BE_BEFSM_H

#include "checker/core/be/be.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"

typedef struct BeFsm_TAG* BeFsm_ptr;
#define BE_FSM(x) (reinterpret_cast<BeFsm_ptr>(x))

// Stores the five as given; the fairness list is a cons list of BEs (null
// for none). The encoding is shared, not owned.
BeFsm_ptr BeFsm_create(BeEnc_ptr be_enc, be_ptr init, be_ptr invar, be_ptr trans, node_ptr list_of_be_fairness);
// The BE machine of a boolean machine: the justice formulas with temporal
// operators are dropped (with a warning at verbose level above 0), the
// others converted; compassion is not carried over.
BeFsm_ptr BeFsm_create_from_sexp_fsm(BeEnc_ptr be_enc, BoolSexpFsm_ptr bfsm);
// The same encoding, BEs and fairness list (shared, not copied).
BeFsm_ptr BeFsm_copy(BeFsm_ptr self);
// Frees the record only.
void BeFsm_destroy(BeFsm_ptr self);

BeEnc_ptr BeFsm_get_be_encoding(const BeFsm_ptr self);
be_ptr BeFsm_get_init(const BeFsm_ptr self);
be_ptr BeFsm_get_invar(const BeFsm_ptr self);
be_ptr BeFsm_get_trans(const BeFsm_ptr self);
node_ptr BeFsm_get_fairness_list(const BeFsm_ptr self);

// self becomes the synchronous product with other: other's fairness BEs go
// to the front of self's list on new cells (a copy sharing the old list
// keeps it), init, invar and trans are conjoined.
void BeFsm_apply_synchronous_product(BeFsm_ptr self, const BeFsm_ptr other);

#endif
