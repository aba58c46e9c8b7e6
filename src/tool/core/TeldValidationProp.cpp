// The record of a validation property.
#include "tool/core/TeldValidationProp.h"

#include "checker/core/utils/fatal.h"

// Bundles the parts of a validation property in one heap record that owns its property list but
// merely refers to the nodes. Creation takes the list over, the getters lend the stored pointers,
// and destruction releases list and record.
struct TeldValidationProp_TAG {
  node_ptr prop_id;
  node_ptr comp_id;
  node_ptr assertion;
  Olist_ptr props;  // owned, nodes shared
  ValidationType kind;
};

TeldValidationProp_ptr TeldValidationProp_create(MarvoEnv_ptr, node_ptr prop_id, node_ptr comp_id, Olist_ptr props,
                                                 node_ptr assertion, ValidationType kind) {
  // The braces follow the order of the fields, so assertion comes before props although the
  // parameters have it the other way round. A null list becomes an empty one, so
  // TeldValidationProp_get_props has a list to return.
  return new TeldValidationProp_TAG{prop_id, comp_id, assertion, props != nullptr ? props : Olist_create(), kind};
}

void TeldValidationProp_destroy(TeldValidationProp_ptr self) {
  if (self == nullptr) return;
  Olist_destroy(self->props);
  delete self;
}

ValidationType TeldValidationProp_get_validation_type(TeldValidationProp_ptr self) { return self->kind; }
node_ptr TeldValidationProp_get_prop_id(TeldValidationProp_ptr self) { return self->prop_id; }
node_ptr TeldValidationProp_get_comp_id(TeldValidationProp_ptr self) { return self->comp_id; }
Olist_ptr TeldValidationProp_get_props(TeldValidationProp_ptr self) { return self->props; }
node_ptr TeldValidationProp_get_assertion(TeldValidationProp_ptr self) { return self->assertion; }

const char* ValidationType_to_str(ValidationType kind) {
  switch (kind) {
    case VALIDATION_CONSISTENCY: return "CONSISTENCY";
    case VALIDATION_POSSIBILITY: return "POSSIBILITY";
    case VALIDATION_ENTAILMENT: return "ENTAILMENT";
  }
  // Reached only by a value outside the three kinds.
  error_unreachable_code();
}
