// Diagnosis conditions and the conditions file.
#include "safety/core/diag/diagCondition.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "kit/Owned.h"
#include "safety/core/diag/diagUtils.h"

namespace {

// Turns the tagged lines of a conditions file into Diag_Condition records whose expressions are
// flattened in the copies of the twin plant. Diag_parseConditionsFile is the driver: it finds a
// line's type, checks it against the condition being built, strips the tag and hands the text to
// read_simple_line or read_ltl_context. These parse it, put the copy's context around the text's
// own and store the flattened nodes, with fatal reports caught and turned into Nil or false. A
// condition joins the list only when the next CONDITION_L line or the end of the file closes it.
// validate_diag_conditions then decides whether the list can be used.
struct LineTag {
  const char* text;
  int type;
};
// The four texts are all 12 characters long with their closing space, so one length serves both
// for comparing and for stripping. A tag of another length needs a table and a length of its own.
constexpr LineTag kLongTags[] = {{"CONDITION_L ", DIAG_LDC_CONDITION_L},
                                 {"CONDITION_R ", DIAG_LDC_CONDITION_R},
                                 {"RESTRICTION ", DIAG_LDC_RESTRICTION},
                                 {"CONTEXT_LTL ", DIAG_LDC_CONTEXT_LTL}};
// The closing space belongs to the tag: it keeps "CONTEXT_L " from matching a CONTEXT_LTL line,
// whose tenth character is a T.
constexpr LineTag kShortTags[] = {{"CONTEXT_L ", DIAG_LDC_CONTEXT_L}, {"CONTEXT_R ", DIAG_LDC_CONTEXT_R}};
constexpr std::size_t kLongTagLength = 12;
constexpr std::size_t kShortTagLength = 10;

// Whether a line of the type may come with the current condition.
bool line_is_in_order(int type, const Diag_Condition_ptr current) {
  switch (type) {
    case DIAG_LDC_CONDITION_L:
      // A left condition opens the first, still empty record or follows a finished pair. A second
      // CONDITION_L before the CONDITION_R is refused, because the record is then neither empty
      // nor complete.
      return Diag_Condition_is_empty(current) || Diag_Condition_is_complete(current);
    case DIAG_LDC_CONDITION_R:
      return current->condition_left != Nil && current->condition_right == Nil;
    case DIAG_LDC_RESTRICTION:
    case DIAG_LDC_CONTEXT_LTL:
    case DIAG_LDC_CONTEXT_L:
    case DIAG_LDC_CONTEXT_R:
      // Restrictions and contexts belong to the pair before them, so both conditions must be set
      // first.
      return Diag_Condition_is_complete(current);
    default:
      return false;
  }
}

// The copy context of a side with the text's own context (if it had one)
// inside it.
node_ptr side_context(MarvoEnv_ptr env, node_ptr own, const char* tag) {
  return attach_twin_tag(MarvoEnv_get_node_mgr(env), own, sym_intern(env, tag));
}

// The expression of a simple-expression text flattened in the copy of tag,
// and checked by the type checker; Nil when it does not read or is ill
// formed. A fatal report of the flattening counts as ill formed.
node_ptr flatten_simple_in(MarvoEnv_ptr env, node_ptr parsed, const char* tag) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  node_ptr result = Nil;
  const bool ran = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    // The parsed tree is CONTEXT(own context, body): the car goes into the copy's context and the
    // cdr is what gets flattened. Callers must have checked that the node is a CONTEXT.
    node_ptr flat = Compile_FlattenSexp(st, cdr(parsed), side_context(env, car(parsed), tag));
    // The result is assigned only after the type check passes, so an ill formed expression leaves
    // it Nil without any fatal report.
    if (TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), flat, Nil)) result = flat;
  });
  return ran ? result : Nil;
}

// The text as an LTL property: its parsed formula CONTEXT(own context,
// body), or Nil when it does not parse.
node_ptr parse_ltl_formula(MarvoEnv_ptr env, const char* text) {
  node_ptr formula = Nil;
  const bool ran = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    // The property serves only to get the text parsed. Its formula is still used after the
    // property is destroyed, so this relies on the nodes not going with it.
    Prop_ptr p = Prop_create_from_string(env, text, Prop_Ltl);
    if (p == nullptr) return;
    formula = Prop_get_expr(p);
    Prop_destroy(p);
  });
  // read_ltl_context takes the car and cdr of the result as context and body, which makes sense
  // for a CONTEXT node only.
  if (!ran || formula == Nil || node_get_type(formula) != CONTEXT) return Nil;
  return formula;
}

// The flattened formula of a parsed LTL formula CONTEXT(context, body);
// Nil after a fatal report.
node_ptr flatten_ltl(MarvoEnv_ptr env, node_ptr formula) {
  node_ptr result = Nil;
  const bool ran = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    // The property goes also when the flattening reports.
    teld::Owned<Prop_destroy> p(Prop_create_partial(env, formula, Prop_Ltl));
    result = Prop_get_flattened_expr(p.get(), MarvoEnv_get_symb_table(env));
  });
  return ran ? result : Nil;
}

// Reads the LTL context of the line into the condition: the text is read
// as a formula on its own, and each copy's context then put on the formula
// read, so that no text can reach out of its copy.
bool read_ltl_context(MarvoEnv_ptr env, Diag_Condition_ptr condition, const char* text) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const bool verbose = opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 3);
  if (verbose) {
    // These texts only show the shape of the two formulas; they are never parsed. The real ones
    // are built from the tree below.
    StreamMgr_print_output(streams, "LTL context left string: '(%s) IN %s'.\n", text, DIAG_TWIN_L);
    StreamMgr_print_output(streams, "LTL context right string: '(%s) IN %s'.\n", text, DIAG_TWIN_R);
  }
  node_ptr formula = parse_ltl_formula(env, text);
  if (formula == Nil) {
    StreamMgr_print_error(streams, "Error: invalid LTL context (%s).\n", text);
    return false;
  }
  if (verbose) StreamMgr_print_output(streams, "LTL context properties created.\n");
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // Both results wait here until the second copy has flattened too, so a failure leaves the
  // condition's LTL contexts as they were.
  node_ptr sides[2] = {Nil, Nil};
  const char* tags[2] = {DIAG_TWIN_L, DIAG_TWIN_R};
  for (int i = 0; i < 2; ++i) {
    // The body is shared between the copies and only the context differs: CONTEXT(c, f) becomes
    // CONTEXT(c inside the copy's tag, f), once for each tag.
    node_ptr in_copy = NodeMgr_find_node(nodes, CONTEXT, side_context(env, car(formula), tags[i]), cdr(formula));
    sides[i] = flatten_ltl(env, in_copy);
    if (sides[i] == Nil) {
      StreamMgr_print_error(streams, "Error: invalid LTL context (%s).\n", text);
      return false;
    }
  }
  Diag_Condition_set_ltl_context_left(condition, sides[0]);
  Diag_Condition_set_ltl_context_right(condition, sides[1]);
  if (verbose) StreamMgr_print_output(streams, "LTL context processed.\n");
  return true;
}

// Reads one tagged line of a simple expression into the condition.
bool read_simple_line(MarvoEnv_ptr env, Diag_Condition_ptr condition, int type, const char* text) {
  node_ptr tree = Nil;
  // Starts as a failure, and is set back to one after a fatal report, so that only a parse that
  // ran to its end can count as read.
  int status = 1;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                        [&] { status = Parser_ReadSimpExprFromString(env, text, &tree); })) {
    status = 1;
  }
  // The parser's tree holds the expression in its car. It must be a CONTEXT node, since
  // flatten_simple_in splits it into context and body.
  if (status != 0 || tree == Nil || car(tree) == Nil || node_get_type(car(tree)) != CONTEXT) return false;
  node_ptr parsed = car(tree);
  // A RESTRICTION sets both flags and is flattened twice, once in each copy; the other types set
  // just one.
  const bool left = type == DIAG_LDC_CONDITION_L || type == DIAG_LDC_RESTRICTION || type == DIAG_LDC_CONTEXT_L;
  const bool right = type == DIAG_LDC_CONDITION_R || type == DIAG_LDC_RESTRICTION || type == DIAG_LDC_CONTEXT_R;
  node_ptr l = Nil;
  node_ptr r = Nil;
  // All flattening is done before the record is touched. A restriction that fails in the right
  // copy therefore does not leave its left half behind in the lists.
  if (left && (l = flatten_simple_in(env, parsed, DIAG_TWIN_L)) == Nil) return false;
  if (right && (r = flatten_simple_in(env, parsed, DIAG_TWIN_R)) == Nil) return false;
  switch (type) {
    case DIAG_LDC_CONDITION_L:
      Diag_Condition_set_condition_left(condition, l);
      break;
    case DIAG_LDC_CONDITION_R:
      Diag_Condition_set_condition_right(condition, r);
      break;
    case DIAG_LDC_RESTRICTION:
      Diag_Condition_add_path_restriction(condition, l, r);
      break;
    case DIAG_LDC_CONTEXT_L:
      // Left and right contexts share one list; the copy an entry belongs to shows only in its
      // flattened names.
      Diag_Condition_add_context(condition, l);
      break;
    case DIAG_LDC_CONTEXT_R:
      Diag_Condition_add_context(condition, r);
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace

// The memory comes without a constructor, so each field is given its starting value by hand, and a
// new field must be set here too. The three lists exist from the start, which lets the adders
// append without a null check.
Diag_Condition_ptr Diag_Condition_create() {
  auto* self = static_cast<Diag_Condition_ptr>(MMalloc(sizeof(Diag_Condition_TAG)));
  self->number = -1;
  self->property_index = -1;
  self->processed = false;
  self->condition_left = Nil;
  self->condition_right = Nil;
  self->tle = Nil;
  self->restrictions_left = NodeList_create();
  self->restrictions_right = NodeList_create();
  self->contexts = NodeList_create();
  self->ltl_context_left = Nil;
  self->ltl_context_right = Nil;
  return self;
}

// Releases the record and its three lists but not the expression nodes, which are merely referred
// to. Null is accepted because the file reader clears its pointer once the list has taken the last
// condition.
void Diag_Condition_destroy(Diag_Condition_ptr self) {
  if (self == nullptr) return;
  NodeList_destroy(self->restrictions_left);
  NodeList_destroy(self->restrictions_right);
  NodeList_destroy(self->contexts);
  MMfree(self);
}

// Pops and destroys until the list is empty, then destroys the list itself; the caller's pointer
// is dead afterwards.
void Diag_Condition_destroy_list(Slist_ptr conditions) {
  if (conditions == nullptr) return;
  while (!Slist_is_empty(conditions)) Diag_Condition_destroy(static_cast<Diag_Condition_ptr>(Slist_pop(conditions)));
  Slist_destroy(conditions);
}

// Not the opposite of Diag_Condition_is_complete: a record with only its left condition is
// neither, and that is how the file reader notices a missing CONDITION_R.
bool Diag_Condition_is_empty(const Diag_Condition_ptr self) {
  return self->condition_left == Nil && self->condition_right == Nil;
}
bool Diag_Condition_is_complete(const Diag_Condition_ptr self) {
  return self->condition_left != Nil && self->condition_right != Nil;
}
bool Diag_Condition_has_ltl_context(const Diag_Condition_ptr self) {
  return self->ltl_context_left != Nil && self->ltl_context_right != Nil;
}

// The size is read after the push, so the first condition gets 1. As pushes go to the front, a
// list of three holds the numbers 3, 2, 1 from front to back.
void Diag_Condition_register(Diag_Condition_ptr self, Slist_ptr list) {
  Slist_push(list, self);
  self->number = Slist_get_size(list);
}

void Diag_Condition_set_condition_left(Diag_Condition_ptr self, node_ptr condition) {
  self->condition_left = condition;
}
void Diag_Condition_set_condition_right(Diag_Condition_ptr self, node_ptr condition) {
  self->condition_right = condition;
}
node_ptr Diag_Condition_get_condition_left(const Diag_Condition_ptr self) { return self->condition_left; }
node_ptr Diag_Condition_get_condition_right(const Diag_Condition_ptr self) { return self->condition_right; }
void Diag_Condition_set_ltl_context_left(Diag_Condition_ptr self, node_ptr context) {
  self->ltl_context_left = context;
}
void Diag_Condition_set_ltl_context_right(Diag_Condition_ptr self, node_ptr context) {
  self->ltl_context_right = context;
}
node_ptr Diag_Condition_get_ltl_context_left(const Diag_Condition_ptr self) { return self->ltl_context_left; }
node_ptr Diag_Condition_get_ltl_context_right(const Diag_Condition_ptr self) { return self->ltl_context_right; }

// Both lists grow in the same call, which keeps entry i of one paired with entry i of the other.
void Diag_Condition_add_path_restriction(Diag_Condition_ptr self, node_ptr left, node_ptr right) {
  NodeList_append(self->restrictions_left, left);
  NodeList_append(self->restrictions_right, right);
}
void Diag_Condition_add_context(Diag_Condition_ptr self, node_ptr context) { NodeList_append(self->contexts, context); }
int Diag_Condition_get_num_contexts(const Diag_Condition_ptr self) { return NodeList_get_length(self->contexts); }
node_ptr Diag_Condition_get_tle(const Diag_Condition_ptr self) { return self->processed ? self->tle : Nil; }

void Diag_Condition_print(const Diag_Condition_ptr self, MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  StreamMgr_print_output(streams, "Condition %d\n", self->number);
  StreamMgr_nprint_output(streams, printer, "condition_left: '%N'\n", self->condition_left);
  StreamMgr_nprint_output(streams, printer, "condition_right: '%N'\n", self->condition_right);
  // Each format must take exactly one node. LTL contexts and the top-level event are not in the
  // table and are not printed.
  const struct {
    NodeList_ptr list;
    const char* format;
  } lists[] = {{self->restrictions_left, "restriction (L): '%N'\n"},
               {self->restrictions_right, "restriction (R): '%N'\n"},
               {self->contexts, "context: '%N'\n"}};
  for (const auto& l : lists) {
    for (ListIter it = NodeList_get_first_iter(l.list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      StreamMgr_nprint_output(streams, printer, l.format, static_cast<node_ptr>(NodeList_get_elem_at(l.list, it)));
    }
  }
}

// The length must exceed the tag's, so a bare "CONDITION_L " of 12 characters is unknown.
// "CONTEXT_L x" has 11 characters, skips the long tags and matches a short one; a longer CONTEXT_L
// line fails the long comparisons first and then matches too. Leading blanks are not skipped.
int identify_ldc_line_type(const char* line) {
  const std::size_t n = std::strlen(line);
  if (n > kLongTagLength) {
    for (const LineTag& t : kLongTags) {
      if (std::strncmp(line, t.text, kLongTagLength) == 0) return t.type;
    }
  }
  if (n > kShortTagLength) {
    for (const LineTag& t : kShortTags) {
      if (std::strncmp(line, t.text, kShortTagLength) == 0) return t.type;
    }
  }
  return DIAG_LDC_UNKNOWN;
}

// Advances by the type's tag length without looking at the text, so the type must be the one
// identify_ldc_line_type gave for this very line. For "CONTEXT_R a = 1" the result starts at "a =
// 1", ten characters in.
const char* strip_ldc_linetag(const char* line, int type) {
  switch (type) {
    case DIAG_LDC_CONDITION_L:
    case DIAG_LDC_CONDITION_R:
    case DIAG_LDC_RESTRICTION:
    case DIAG_LDC_CONTEXT_LTL:
      return line + kLongTagLength;
    case DIAG_LDC_CONTEXT_L:
    case DIAG_LDC_CONTEXT_R:
      return line + kShortTagLength;
    default:
      return line;
  }
}

Slist_ptr Diag_parseConditionsFile(MarvoEnv_ptr env, const char* path, bool skip_restrictions, bool skip_contexts) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    StreamMgr_print_error(streams, "Error: Diagnosability conditions file '%s' cannot be read.\n", path);
    return nullptr;
  }
  Slist_ptr conditions = Slist_create();
  // The condition being built stays outside the list until it is registered, so on failure it and
  // the list can be released separately with nothing freed twice.
  Diag_Condition_ptr current = Diag_Condition_create();
  int number = 0;
  const DiagLinesStatus status = diag_for_each_line(file, &number, [&](char* text, int line) {
    const int type = identify_ldc_line_type(text);
    bool ok = line_is_in_order(type, current);
    // A further CONDITION_L closes the finished pair before its own text is read. If that text
    // then fails, the pair goes with the list and the fresh record on its own.
    if (ok && type == DIAG_LDC_CONDITION_L && Diag_Condition_is_complete(current)) {
      Diag_Condition_register(current, conditions);
      current = Diag_Condition_create();
    }
    const bool skipped =
        (type == DIAG_LDC_RESTRICTION && skip_restrictions) ||
        ((type == DIAG_LDC_CONTEXT_LTL || type == DIAG_LDC_CONTEXT_L || type == DIAG_LDC_CONTEXT_R) && skip_contexts);
    // A skipped line has passed the order check but its expression is never parsed, so a malformed
    // one goes unreported. CONDITION lines cannot be skipped.
    if (ok && !skipped) {
      // The stripped text is const while trim is given a writable buffer, hence the copy. The item
      // may point into it, so body must outlive the reads below.
      std::string body(strip_ldc_linetag(text, type));
      const char* item = trim(body.data());
      if (type == DIAG_LDC_CONTEXT_LTL) {
        // A condition takes one LTL context; a second line is refused before it is parsed.
        // CONTEXT_L and CONTEXT_R lines may repeat and pile up in the list.
        ok = !Diag_Condition_has_ltl_context(current) && read_ltl_context(env, current, item);
      } else {
        ok = read_simple_line(env, current, type, item);
      }
    }
    if (!ok) StreamMgr_print_error(streams, "Error in diagnosability conditions file at line %d.\n", line);
    return ok;
  });
  if (status == DIAG_LINES_READ_ERROR) {
    StreamMgr_print_error(streams, "An error occurred while reading the diagnosability conditions from disk.\n");
  } else if (status == DIAG_LINES_TOO_LONG) {
    StreamMgr_print_error(
        streams, "Error in diagnosability conditions file at line %d (maximum line length exceeded).\n", number);
  }
  // Any ending but a full read fails the whole file, so conditions registered before the bad line
  // are not returned either.
  bool failed = status != DIAG_LINES_DONE;
  if (!failed) {
    // The last pair has no CONDITION_L after it to close it, so it is registered here, and the
    // pointer is cleared because the list now holds the record.
    if (Diag_Condition_is_complete(current)) {
      Diag_Condition_register(current, conditions);
      current = nullptr;
    } else if (!Diag_Condition_is_empty(current)) {
      StreamMgr_print_error(streams, "Error in diagnosability conditions file at line %d.\n", number);
      failed = true;
    }
  }
  Diag_Condition_destroy(current);
  std::fclose(file);
  if (failed) {
    Diag_Condition_destroy_list(conditions);
    return nullptr;
  }
  return conditions;
}

bool validate_diag_conditions(MarvoEnv_ptr env, Slist_ptr conditions, const Diag_LoadOptions_ptr options) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // A null list counts as empty and gets the same message.
  const int n = conditions != nullptr ? Slist_get_size(conditions) : 0;
  if (n == 0) {
    StreamMgr_print_error(streams, "Error: No diagnosability conditions where specified.\n");
    return false;
  }
  if (n > 1) {
    StreamMgr_print_error(streams,
                          "Error: The diag addon supports at the moment only a single diagnosability condition.\n");
    return false;
  }
  auto* condition = static_cast<Diag_Condition_ptr>(Slist_top(conditions));
  // Null options count as no invariant encoding, so LTL contexts then pass.
  if (Diag_Condition_has_ltl_context(condition) && options != nullptr && options->invariant_encoding) {
    StreamMgr_print_error(streams,
                          "Error: Reduction to invariant checking is not possible with LTL contexts for "
                          "diagnosability analysis.\n");
    return false;
  }
  return true;
}

node_ptr parse_ltl_prop_to_expr(MarvoEnv_ptr env, const char* text) {
  // Takes the same two steps as read_ltl_context but adds no copy context, so the formula is
  // flattened in the context it was parsed with. Nil must stop here, as flatten_ltl would make a
  // property of it.
  node_ptr formula = parse_ltl_formula(env, text);
  return formula != Nil ? flatten_ltl(env, formula) : Nil;
}
