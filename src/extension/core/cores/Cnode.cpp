// Formula tree nodes of core extraction, their polarity, printing and the
// counts over a tree.
#include "extension/core/cores/Cnode.h"

#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/wff/ExprMgr.h"

// Keeps a formula as a binary tree of heap nodes and computes text, sizes, polarity and operator
// counts over it by recursion. Each node links down to its operands and up to its parent, and the
// setters change one link at a time, so whoever builds a tree must set both directions. Polarity
// and replacement rely on the upward link, while printing, sizes, counts and destruction follow
// only the downward ones. Size and polarity are stored in the nodes and go stale when the tree
// changes, until they are computed again. The counts go into a separate record instead and leave
// the tree untouched.
struct Cnode_TAG {
  EnvObject_TAG parent;
  Cnode_ptr up;
  Cnode_ptr left;
  Cnode_ptr right;
  // Looked up in the environment's string manager by Cnode_set_value, or handed in ready-made; the
  // node does not release it.
  string_ptr value;
  // Stays 0 until set or until Cores_Cnode_compute_tree_size runs.
  int size;
  // Number of negating steps on the path from the root; its parity gives the polarity outside
  // equivalences.
  int negations;
  node_ptr original;
  int type;
  int polarity;
};

namespace {

// Frees this node alone: the operands, the text and the original expression are left as they are.
// Whole trees go through Cores_Cnode_destroy_tree.
void cnode_finalize(Object_ptr object, void* /*arg*/) {
  Cnode_ptr self = CNODE(object);
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

void cnode_init(Cnode_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  self->up = nullptr;
  self->left = nullptr;
  self->right = nullptr;
  self->value = nullptr;
  self->size = 0;
  self->negations = 0;
  self->original = Nil;
  self->type = 0;
  self->polarity = 0;
  OBJECT(self)->finalize = cnode_finalize;
}

// Operators come out fully parenthesised, so no precedence is needed: "&" over a and b gives "(a &
// b)", "!" over a gives "(! a)". An ARRAY node must have both operands, since they are read
// without a null check; a and 1 give "a[1]".
std::string cnode_text(const Cnode_ptr n) {
  const char* v = n->value != nullptr ? UStringMgr_get_string_text(n->value) : "";
  if (n->type == ARRAY) return cnode_text(n->left).append("[").append(cnode_text(n->right)).append("]");
  if (n->left != nullptr && n->right != nullptr) {
    return std::string("(")
        .append(cnode_text(n->left))
        .append(" ")
        .append(v)
        .append(" ")
        .append(cnode_text(n->right))
        .append(")");
  }
  // A single operand may hang on either side, and prints the same way.
  Cnode_ptr child = n->left != nullptr ? n->left : n->right;
  if (child != nullptr) return std::string("(").append(v).append(" ").append(cnode_text(child)).append(")");
  return v;
}

// Adds the subtree at n to d, which must start zeroed; depth is that of n, with the root at 1. For
// (x = y) & !c the AND, the EQUAL and the NOT make length 3, and c makes literals 1; x and y are
// not visited.
void cnode_tree_data(const Cnode_ptr n, int depth, Cnode_Cdata* d) {
  if (n == nullptr) return;
  if (Cnode_is_literal(n)) {
    d->literals++;
  } else if (Cnode_is_boolean(n)) {
    d->booleans++;
  } else {
    d->length++;
    switch (n->type) {
      case OR:
        d->ors++;
        break;
      case AND:
        d->ands++;
        break;
      case NOT:
        d->nots++;
        break;
      case OP_NEXT:
        d->nexts++;
        break;
      case UNTIL:
        d->untils++;
        break;
      case OP_FUTURE:
        d->futures++;
        break;
      case OP_GLOBAL:
        d->globals++;
        break;
      case RELEASES:
        d->releases++;
        break;
      case IMPLIES:
        d->implies++;
        break;
      case IFF:
        d->iffs++;
        break;
      // Comparisons, arrays and other kinds without a counter of their own still count in length.
      default:
        break;
    }
  }
  const bool atomic = Cnode_is_atomic(n);
  if (!atomic && n->left == nullptr && n->right == nullptr) {
    d->leafs++;
    // Depths start at 1, so 0 can mean that no minimum has been recorded yet.
    if (d->min_depth == 0 || d->min_depth > depth) d->min_depth = depth;
    if (d->max_depth < depth) d->max_depth = depth;
  }
  // Atomic nodes are counted as a unit, without descending into their operands.
  if (atomic) return;
  cnode_tree_data(n->left, depth + 1, d);
  cnode_tree_data(n->right, depth + 1, d);
}

}  // namespace

Cnode_ptr Cnode_create(MarvoEnv_ptr env) {
  auto self = static_cast<Cnode_ptr>(MMalloc(sizeof(Cnode_TAG)));
  cnode_init(self, env);
  return self;
}

void Cnode_destroy(Cnode_ptr self) { Object_destroy(OBJECT(self), nullptr); }

Cnode_ptr Cnode_get_parent(const Cnode_ptr self) { return self->up; }
void Cnode_set_parent(Cnode_ptr self, Cnode_ptr parent) { self->up = parent; }
Cnode_ptr Cnode_get_left(const Cnode_ptr self) { return self->left; }
void Cnode_set_left(Cnode_ptr self, Cnode_ptr left) { self->left = left; }
Cnode_ptr Cnode_get_right(const Cnode_ptr self) { return self->right; }
void Cnode_set_right(Cnode_ptr self, Cnode_ptr right) { self->right = right; }
string_ptr Cnode_get_value(const Cnode_ptr self) { return self->value; }
void Cnode_set_value(Cnode_ptr self, const char* text) {
  auto* strings = MarvoEnv_get_string_mgr(EnvObject_get_environment(ENV_OBJECT(self)));
  self->value = UStringMgr_find_string(strings, text);
}
void Cnode_set_string_value(Cnode_ptr self, string_ptr value) { self->value = value; }
int Cnode_get_size(const Cnode_ptr self) { return self->size; }
void Cnode_set_size(Cnode_ptr self, int size) { self->size = size; }
int Cnode_get_type(const Cnode_ptr self) { return self->type; }
void Cnode_set_type(Cnode_ptr self, int type) { self->type = type; }
int Cnode_get_negations(const Cnode_ptr self) { return self->negations; }
void Cnode_set_negations(Cnode_ptr self, int negations) { self->negations = negations; }
node_ptr Cnode_get_original(const Cnode_ptr self) { return self->original; }
void Cnode_set_original(Cnode_ptr self, node_ptr original) { self->original = original; }
int Cnode_get_polarity(const Cnode_ptr self) { return self->polarity; }
void Cnode_set_polarity(Cnode_ptr self, int polarity) { self->polarity = polarity; }

// Derives the node's polarity from its parent's, so the parent must be done first. For !(a -> b):
// the NOT has 0 negations and is positive, the implication has 1 and is negative, a has 2 and is
// positive, b has 1 and is negative.
void Cnode_update_polarity(Cnode_ptr parent, Cnode_ptr node, int side) {
  node->negations = 0;
  if (parent == nullptr) {
    // BOTH is sticky: once a node has it, neither this branch nor the parity rule below takes it
    // back.
    if (node->polarity != CNODE_POLARITY_BOTH) node->polarity = CNODE_POLARITY_POSITIVE;
    return;
  }
  // Below an equivalence an operand is used both ways.
  if (parent->type == IFF) {
    node->polarity = CNODE_POLARITY_BOTH;
    node->negations = parent->negations;
    return;
  }
  // The left side of an implication counts as negated, because a -> b is equivalent to !a | b.
  const int negating = parent->type == NOT || (parent->type == IMPLIES && side == CNODE_SIDE_LEFT) ? 1 : 0;
  node->negations = parent->negations + negating;
  // A parent used both ways passes that on to everything below it, whatever the parity.
  if (parent->polarity == CNODE_POLARITY_BOTH) {
    node->polarity = CNODE_POLARITY_BOTH;
  } else if (node->polarity != CNODE_POLARITY_BOTH) {
    node->polarity = node->negations % 2 == 0 ? CNODE_POLARITY_POSITIVE : CNODE_POLARITY_NEGATIVE;
  }
}

bool Cnode_is_literal(const Cnode_ptr self) { return self->type == ATOM || self->type == DOT; }

bool Cnode_is_atomic(const Cnode_ptr self) {
  switch (self->type) {
    case ARRAY:
    case FALSE:
    case TRUE:
    case CASE:
    case COLON:
    case IFTHENELSE:
    case ATOM:
    case NUMBER:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case DOT:
    case LSHIFT:
    case RSHIFT:
      return true;
    default:
      return false;
  }
}

bool Cnode_is_boolean(const Cnode_ptr self) {
  if (self->type == TRUE || self->type == FALSE) return true;
  // The null check must come before the text is read.
  if (self->type != NUMBER || self->value == nullptr) return false;
  // Compared as text, so only the exact spellings "0" and "1" qualify.
  const std::string text = UStringMgr_get_string_text(self->value);
  return text == "0" || text == "1";
}

bool Cnode_get_boolean_value(const Cnode_ptr self) {
  if (self->type == TRUE) return true;
  if (self->type == NUMBER) {
    return self->value == nullptr || std::string(UStringMgr_get_string_text(self->value)) != "0";
  }
  return false;
}

// The caller owns the returned buffer, which comes from MMalloc.
char* Cnode_sprint(const Cnode_ptr self) {
  const std::string text = cnode_text(self);
  auto* out = static_cast<char*>(MMalloc(text.size() + 1));
  text.copy(out, text.size());
  // std::string::copy writes no terminator, hence the extra byte and this line.
  out[text.size()] = '\0';
  return out;
}

void Cnode_print(const Cnode_ptr self, std::FILE* out) { std::fputs(cnode_text(self).c_str(), out); }

// Returns the root to use from now on: new_node if old_node had no parent, else the given root.
// old_node is neither freed nor changed, so it still points at its former parent, and stored sizes
// and polarities are not refreshed.
Cnode_ptr Cores_Cnode_replace(Cnode_ptr root, Cnode_ptr old_node, Cnode_ptr new_node) {
  Cnode_ptr up = old_node->up;
  if (up == nullptr) {
    new_node->up = nullptr;
    return new_node;
  }
  if (up->left == old_node) {
    up->left = new_node;
  } else {
    up->right = new_node;
  }
  new_node->up = up;
  return root;
}

// A literal is 1 whatever hangs below it; other nodes add 1 to their operands' sizes, so !a & b
// gives 1 + 2 + 1 = 4. Unlike the polarity pass, this also descends into atomic nodes: a[1] gives
// 3.
int Cores_Cnode_compute_tree_size(Cnode_ptr node) {
  if (node == nullptr) return 0;
  if (Cnode_is_literal(node)) {
    node->size = 1;
  } else {
    node->size = 1 + Cores_Cnode_compute_tree_size(node->left) + Cores_Cnode_compute_tree_size(node->right);
  }
  return node->size;
}

void Cores_Cnode_compute_polarity(Cnode_ptr node) {
  if (node == nullptr) return;
  int side = CNODE_SIDE_ROOT;
  // The side is read back from the parent's links, so the upward and downward links must agree
  // here.
  if (node->up != nullptr) side = node->up->left == node ? CNODE_SIDE_LEFT : CNODE_SIDE_RIGHT;
  // Must precede the recursion, as the operands read this node's negations and polarity.
  Cnode_update_polarity(node->up, node, side);
  if (Cnode_is_atomic(node)) return;
  Cores_Cnode_compute_polarity(node->left);
  Cores_Cnode_compute_polarity(node->right);
}

// Operands go first, because their links are gone once the node is freed. A node reachable twice
// would be freed twice, and a parent's link to the destroyed subtree is not cleared.
void Cores_Cnode_destroy_tree(Cnode_ptr node) {
  if (node == nullptr) return;
  Cores_Cnode_destroy_tree(node->left);
  Cores_Cnode_destroy_tree(node->right);
  Cnode_destroy(node);
}

// The new node has no parent and no polarity yet; the caller links it in, for instance through
// Cores_Cnode_replace.
Cnode_ptr Cores_Cnode_create_boolean_node(MarvoEnv_ptr env, bool value) {
  auto* exprs = MarvoEnv_get_expr_mgr(env);
  Cnode_ptr n = Cnode_create(env);
  n->type = value ? TRUE : FALSE;
  Cnode_set_value(n, value ? "TRUE" : "FALSE");
  n->size = 1;
  n->original = value ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
  return n;
}

Cnode_Cdata Cores_Cnode_get_tree_data(const Cnode_ptr node) {
  // Zeroing matters: the walk only increments the counters and treats a minimum depth of 0 as
  // unset. A null tree therefore yields all zeros.
  Cnode_Cdata d{};
  cnode_tree_data(node, 1, &d);
  return d;
}

int Cnode_Cdata_get_length(const Cnode_Cdata* self) { return self->length; }
int Cnode_Cdata_get_literals(const Cnode_Cdata* self) { return self->literals; }
int Cnode_Cdata_get_leafs(const Cnode_Cdata* self) { return self->leafs; }
int Cnode_Cdata_get_booleans(const Cnode_Cdata* self) { return self->booleans; }
int Cnode_Cdata_get_min_depth(const Cnode_Cdata* self) { return self->min_depth; }
int Cnode_Cdata_get_max_depth(const Cnode_Cdata* self) { return self->max_depth; }

int Cnode_Cdata_get_operator_count(const Cnode_Cdata* self, int kind) {
  switch (kind) {
    case OR:
      return self->ors;
    case AND:
      return self->ands;
    case NOT:
      return self->nots;
    case OP_NEXT:
      return self->nexts;
    case UNTIL:
      return self->untils;
    case OP_FUTURE:
      return self->futures;
    case OP_GLOBAL:
      return self->globals;
    case RELEASES:
      return self->releases;
    case IMPLIES:
      return self->implies;
    case IFF:
      return self->iffs;
    // A kind without a counter gives 0, even if such nodes were included in length.
    default:
      return 0;
  }
}

void Cores_Cnode_print_tree_data(std::FILE* out, const Cnode_Cdata* self, const char* label) {
  std::fprintf(out, "%s formula length: %d\n", label, self->length);
  std::fprintf(out, "%s formula literals: %d\n", label, self->literals);
  std::fprintf(out, "%s formula leafs: %d\n", label, self->leafs);
  std::fprintf(out, "%s formula booleans: %d\n", label, self->booleans);
  std::fprintf(out, "%s formula max depth: %d\n", label, self->max_depth);
  std::fprintf(out, "%s formula min depth: %d\n", label, self->min_depth);
  const struct {
    const char* name;
    int count;
  } ops[] = {{"OR", self->ors},         {"AND", self->ands},          {"NOT", self->nots},
             {"NEXT", self->nexts},     {"UNTIL", self->untils},      {"FUTURE", self->futures},
             {"GLOBAL", self->globals}, {"RELEASES", self->releases}, {"IMPLIES", self->implies},
             {"IFF", self->iffs}};
  for (const auto& op : ops) std::fprintf(out, "%s formula %s: %d\n", label, op.name, op.count);
}
