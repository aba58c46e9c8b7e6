// The record of a validation property.
#include "tool/core/model/TeldValidationProp.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldUtils.h"

// Keeps a validation property as a plain record and writes it back in its source syntax. The
// record is built once by the create function; afterwards the setter here changes just the note on
// how the verdict was checked. Identifiers and formulas are shared nodes, whereas the list that
// holds the formulas belongs to the record and goes with it. The kind decides whether the
// assertion is printed and which keyword joins it to the formulas.
struct TeldValidationProp_TAG {
  node_ptr prop_id;
  node_ptr comp_id;
  node_ptr assertion;
  Olist_ptr props;  // owned, nodes shared
  ValidationType kind;
  TeldValidationChecked checked;  // how the stored verdict was checked
};

TeldValidationProp_ptr TeldValidationProp_create(MarvoEnv_ptr, node_ptr prop_id, node_ptr comp_id, Olist_ptr props,
                                                 node_ptr assertion, ValidationType kind) {
  // A null list becomes an empty one, so print and destroy can use props without a test. The empty
  // braces give checked its defaults, engine -1 and bound 0, which mean that no check has run yet.
  return new TeldValidationProp_TAG{prop_id, comp_id, assertion, props != nullptr ? props : Olist_create(), kind, {}};
}

void TeldValidationProp_destroy(TeldValidationProp_ptr self) {
  if (self == nullptr) return;
  // Frees the list but not the nodes in it, so a list got from TeldValidationProp_get_props must
  // not be used after this.
  Olist_destroy(self->props);
  delete self;
}

ValidationType TeldValidationProp_get_validation_type(TeldValidationProp_ptr self) { return self->kind; }
node_ptr TeldValidationProp_get_prop_id(TeldValidationProp_ptr self) { return self->prop_id; }
node_ptr TeldValidationProp_get_comp_id(TeldValidationProp_ptr self) { return self->comp_id; }
Olist_ptr TeldValidationProp_get_props(TeldValidationProp_ptr self) { return self->props; }
node_ptr TeldValidationProp_get_assertion(TeldValidationProp_ptr self) { return self->assertion; }
TeldValidationChecked TeldValidationProp_get_checked(TeldValidationProp_ptr self) { return self->checked; }
void TeldValidationProp_set_checked(TeldValidationProp_ptr self, const TeldValidationChecked& checked) {
  self->checked = checked;
}

const char* ValidationType_to_str(ValidationType kind) {
  switch (kind) {
    case VALIDATION_CONSISTENCY:
      return "CONSISTENCY";
    case VALIDATION_POSSIBILITY:
      return "POSSIBILITY";
    case VALIDATION_ENTAILMENT:
      return "ENTAILMENT";
  }
  // Reached just by a value outside the enumeration; a new kind needs its own case above and a
  // look at the print function.
  error_unreachable_code();
}

node_ptr TeldValidationProp_get_global_id(TeldValidationProp_ptr self, MarvoEnv_ptr env) {
  // Builds the pair comp_id.prop_id and resolves it against the Nil context, which makes the name
  // top-level.
  return CompileFlatten_concat_contexts(env, Nil,
                                        NodeMgr_find_node(node_env_node_mgr(env), DOT, self->comp_id, self->prop_id));
}

void TeldValidationProp_print(MarvoEnv_ptr env, TeldValidationProp_ptr self, std::FILE* out) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  std::fprintf(out, "%s NAME ", ValidationType_to_str(self->kind));
  print_node(printer, out, self->prop_id);
  std::fprintf(out, " %s ", ":=");
  // A consistency property has no assertion and goes straight to its list. A possibility p of f
  // under a and b prints as "POSSIBILITY NAME p := f GIVEN a, b;", and an entailment has BY in
  // place of GIVEN.
  if (self->kind == VALIDATION_POSSIBILITY || self->kind == VALIDATION_ENTAILMENT) {
    print_node(printer, out, self->assertion);
    std::fprintf(out, " %s ", self->kind == VALIDATION_POSSIBILITY ? "GIVEN" : "BY");
  }
  bool first = true;
  for (auto i = Olist_first(self->props); !Oiter_is_end(i); i = Oiter_next(i)) {
    if (!first) std::fprintf(out, ", ");
    print_node(printer, out, static_cast<node_ptr>(Oiter_element(i)));
    first = false;
  }
  std::fprintf(out, "%s\n", ";");
}
