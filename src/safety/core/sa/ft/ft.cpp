// Fault-tree nodes and their chunked input lists: construction, access,
// search, canonical order, copy, release and the debugging printers.
#include "safety/core/sa/ft/ft.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/Vector.h"
#include "checker/core/utils/fatal.h"

namespace {

// A std::string must not be assigned a null pointer, so every text coming from a caller passes
// through here and null is stored as an empty string.
const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// Relies on the type constants being ordered, with BASIC the lowest and NULL the highest. A new
// type has to lie between them, or the tree walks will stop on it.
bool valid_type(std::uint32_t type) { return type >= FT_TYPE_BASIC && type <= FT_TYPE_NULL; }

// The same range without BASIC, so every valid type is either a leaf or a gate.
bool is_gate(FaultTree_ptr node) { return node->type >= FT_TYPE_AND && node->type <= FT_TYPE_NULL; }

FaultTree_ptr make_node(MarvoEnv_ptr env, std::uint32_t type, const char* name, const char* desc) {
  FaultTree_ptr node = new FaultTree{};
  node->env = env;
  node->name = text_or_empty(name);
  node->desc = text_or_empty(desc);
  node->type = type;
  // A latent_prob of -1.0 is what ft_set_latent_prob reads as not latent, so a new node starts out
  // consistent with its flag. Unlike ft_init, no coordinate area is allocated here.
  node->prob = -1.0;
  node->page = FT_PAGE_BUILT;
  node->latent_prob = -1.0;
  return node;
}

// The list is taken over as it is, not copied. ft_destroy_tree frees each node's list, so one list
// must not be given to two gates, though the nodes in it may be shared.
FaultTree_ptr make_gate(MarvoEnv_ptr env, std::uint32_t type, const char* name, const char* desc,
                        ft_list_ptr children) {
  FaultTree_ptr node = make_node(env, type, name, desc);
  node->children = children;
  return node;
}

// The chunk and slot of position i; invalid code outside the list.
ft_list_ptr locate(ft_list_ptr list, int i, int* slot) {
  if (list == nullptr || i < 0) error_unreachable_code();
  // Every chunk but the last is full, so whole chunks can be skipped by subtraction: position
  // FT_LIST_CHUNK is slot 0 of the second chunk.
  while (i >= FT_LIST_CHUNK) {
    list = list->next;
    if (list == nullptr) error_unreachable_code();
    i -= FT_LIST_CHUNK;
  }
  // count is the index of the last used slot, not a number of elements. It is -1 in an empty list,
  // so even position 0 is refused there.
  if (i > list->count) error_unreachable_code();
  *slot = i;
  return list;
}

}  // namespace

// ---- Construction -----------------------------------------------------------

FaultTree_ptr ft_init(MarvoEnv_ptr env) {
  FaultTree_ptr node = new FaultTree{};
  node->env = env;
  node->prob = -1.0;
  node->page = FT_PAGE_NONE;
  // The coordinate area belongs to the node and is deleted with it in ft_destroy_tree.
  node->coords = new ft_coord_area{};
  node->latent_prob = -1.0;
  return node;
}

// The texts are copied into the node, so the caller may pass temporaries, as event_of does.
FaultTree_ptr ft_make_leaf(MarvoEnv_ptr env, const char* name, const char* desc, const char* expr, const char* value) {
  FaultTree_ptr node = make_node(env, FT_TYPE_BASIC, name, desc);
  node->expr = text_or_empty(expr);
  node->value = text_or_empty(value);
  return node;
}

FaultTree_ptr ft_make_and(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children) {
  return make_gate(env, FT_TYPE_AND, name, desc, children);
}

FaultTree_ptr ft_make_pand(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children) {
  return make_gate(env, FT_TYPE_PAND, name, desc, children);
}

FaultTree_ptr ft_make_or(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children) {
  return make_gate(env, FT_TYPE_OR, name, desc, children);
}

FaultTree_ptr ft_make_ng(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children) {
  return make_gate(env, FT_TYPE_NULL, name, desc, children);
}

// Name and description are what ft_is_true_leaf looks at, so changing either one makes the leaf an
// ordinary one.
FaultTree_ptr ft_make_true_leaf(MarvoEnv_ptr env) { return ft_make_leaf(env, "true", "true", "true", "true"); }

FaultTree_ptr ft_make_false_leaf(MarvoEnv_ptr env) { return ft_make_leaf(env, "false", "false", "false", "false"); }

// ---- Access -------------------------------------------------------------------

FaultTree_ptr ft_set_name(FaultTree_ptr node, const char* name) {
  node->name = text_or_empty(name);
  return node;
}

FaultTree_ptr ft_set_desc(FaultTree_ptr node, const char* desc) {
  node->desc = text_or_empty(desc);
  return node;
}

FaultTree_ptr ft_set_marvo_node(FaultTree_ptr node, const char* expr) {
  node->expr = text_or_empty(expr);
  return node;
}

FaultTree_ptr ft_set_marvo_value(FaultTree_ptr node, const char* value) {
  node->value = text_or_empty(value);
  return node;
}

// The type is stored unchecked; an invalid one is noticed only later, by the walks that test
// valid_type.
FaultTree_ptr ft_set_type(FaultTree_ptr node, std::uint32_t type) {
  node->type = type;
  return node;
}

FaultTree_ptr ft_set_prob(FaultTree_ptr node, double prob) {
  node->prob = prob;
  return node;
}

FaultTree_ptr ft_set_page(FaultTree_ptr node, std::int16_t page) {
  node->page = page;
  return node;
}

// The previous list is neither released nor copied. A caller that replaces one has to dispose of
// it first if nobody else holds it.
FaultTree_ptr ft_set_children(FaultTree_ptr node, ft_list_ptr children) {
  node->children = children;
  return node;
}

// Points into the node's own string, so it holds only until the name is set again or the node is
// deleted.
const char* ft_get_name(FaultTree_ptr node) { return node->name.c_str(); }
const char* ft_get_desc(FaultTree_ptr node) { return node->desc.c_str(); }
const char* ft_get_marvo_node(FaultTree_ptr node) { return node->expr.c_str(); }
const char* ft_get_marvo_value(FaultTree_ptr node) { return node->value.c_str(); }
std::uint32_t ft_get_type(FaultTree_ptr node) { return node->type; }
double ft_get_prob(FaultTree_ptr node) { return node->prob; }
std::int16_t ft_get_page(FaultTree_ptr node) { return node->page; }
ft_list_ptr ft_get_children(FaultTree_ptr node) { return node->children; }
MarvoEnv_ptr ft_get_env(FaultTree_ptr node) { return node->env; }
bool ft_is_latent(FaultTree_ptr node) { return node->latent; }
double ft_get_latent_prob(FaultTree_ptr node) { return node->latent_prob; }

// The value and the flag are changed together: 0.0 makes the node latent, and only -1.0 makes it
// not latent again.
FaultTree_ptr ft_set_latent_prob(FaultTree_ptr node, double p) {
  node->latent_prob = p;
  // A NaN compares unequal to -1.0 and so counts as latent.
  node->latent = !(p == -1.0);
  return node;
}

// ---- Predicates ---------------------------------------------------------------

bool ft_is_leaf(FaultTree_ptr node) { return node->type == FT_TYPE_BASIC; }

bool ft_is_true_leaf(FaultTree_ptr node) { return ft_is_leaf(node) && node->name == "true" && node->desc == "true"; }

bool ft_is_false_leaf(FaultTree_ptr node) { return ft_is_leaf(node) && node->name == "false" && node->desc == "false"; }

// Holds for a NULL gate with the constant leaf as its sole input, not for the bare leaf. The size
// is tested first because ft_list_get stops on an empty list.
bool ft_is_true(FaultTree_ptr node) {
  return node->type == FT_TYPE_NULL && node->children != nullptr && ft_list_get_size(node->children) == 1 &&
         ft_is_true_leaf(ft_list_get(node->children, 0));
}

bool ft_is_false(FaultTree_ptr node) {
  return node->type == FT_TYPE_NULL && node->children != nullptr && ft_list_get_size(node->children) == 1 &&
         ft_is_false_leaf(ft_list_get(node->children, 0));
}

// A gate with a page of its own counts as terminal too, although it has inputs.
bool ft_is_terminal(FaultTree_ptr node) { return node->type == FT_TYPE_BASIC || node->page == FT_PAGE_OWN; }

bool ft_has_children(FaultTree_ptr node) { return node->children != nullptr && ft_list_get_size(node->children) > 0; }

const char* ft_type2string(MarvoEnv_ptr, std::uint32_t type) {
  switch (type) {
    case FT_TYPE_BASIC:
      return "BASIC";
    case FT_TYPE_AND:
      return "AND";
    case FT_TYPE_PAND:
      return "PAND";
    case FT_TYPE_OR:
      return "OR";
    case FT_TYPE_NULL:
      return "NULL";
    default:
      error_unreachable_code();
  }
}

// ---- Child lists ----------------------------------------------------------------

ft_list_ptr ft_list_init() {
  ft_list_ptr list = new ft_list{};
  // -1 marks the list as empty, so that the first append raises it to 0 and fills slot 0.
  list->count = -1;
  return list;
}

// Despite its name this appends at the end and returns the same head. Nested calls therefore list
// the innermost node first: cons(q, cons(p, init)) holds p, then q. The head never changes, so
// other holders of the list see the new node too.
ft_list_ptr ft_list_cons(FaultTree_ptr node, ft_list_ptr list) {
  ft_list_ptr last = list;
  while (last->next != nullptr) last = last->next;
  // The last used slot is FT_LIST_CHUNK - 1 when the chunk is full, and the node then opens a new
  // chunk at slot 0. This keeps all chunks before the last one full, which locate and
  // ft_list_get_size depend on.
  if (last->count >= FT_LIST_CHUNK - 1) {
    ft_list_ptr chunk = ft_list_init();
    chunk->slots[0] = node;
    chunk->count = 0;
    last->next = chunk;
  } else {
    last->slots[++last->count] = node;
  }
  return list;
}

FaultTree_ptr ft_add_child(FaultTree_ptr gate, FaultTree_ptr node) {
  if (gate->children == nullptr) gate->children = ft_list_init();
  // The returned head can be ignored, since appending does not move it.
  ft_list_cons(node, gate->children);
  return gate;
}

FaultTree_ptr ft_list_get(ft_list_ptr list, int i) {
  int slot = 0;
  ft_list_ptr chunk = locate(list, i, &slot);
  return chunk->slots[slot];
}

// Replaces the node at an existing position only; a position past the end stops the program, so a
// list cannot be grown this way. The old node is not released.
void ft_list_set_child(ft_list_ptr list, int i, FaultTree_ptr node) {
  int slot = 0;
  ft_list_ptr chunk = locate(list, i, &slot);
  chunk->slots[slot] = node;
}

int ft_list_get_size(ft_list_ptr list) {
  int size = 0;
  for (; list->next != nullptr; list = list->next) size += FT_LIST_CHUNK;
  // Two chunks with slots 0 to 2 used in the second give FT_LIST_CHUNK + 3. For an empty list the
  // sum is 0 - 1 + 1 = 0. The list itself must not be null.
  return size + list->count + 1;
}

bool ft_list_is_empty(ft_list_ptr list) { return list->count == -1; }

// The nodes are shared between the two lists afterwards, not copied. The size is read before the
// loop, so the loop ends even if a list is appended to itself.
int ft_list_concat(ft_list_ptr source, ft_list_ptr target) {
  const int size = ft_list_get_size(source);
  for (int i = 0; i < size; ++i) ft_list_cons(ft_list_get(source, i), target);
  return size;
}

// Two nodes are the same here when their names are equal, even if they are different objects. The
// first position found is returned, or -1.
int ft_list_find(ft_list_ptr list, FaultTree_ptr node) {
  int position = 0;
  for (ft_list_ptr chunk = list; chunk != nullptr; chunk = chunk->next) {
    for (int s = 0; s <= chunk->count; ++s, ++position) {
      if (chunk->slots[s]->name == node->name) return position;
    }
  }
  return -1;
}

// Releases the chunks but not the nodes, which may still hang in a tree. Null is accepted, and
// next is read before its chunk is deleted.
void ft_list_destroy(ft_list_ptr list) {
  while (list != nullptr) {
    ft_list_ptr next = list->next;
    delete list;
    list = next;
  }
}

// ---- Search and collection ----------------------------------------------------

FaultTree_ptr ft_search_by_name(FaultTree_ptr root, const char* name) {
  if (root == nullptr) return nullptr;
  if (root->name == text_or_empty(name)) return root;
  if (root->children == nullptr) return nullptr;
  const int size = ft_list_get_size(root->children);
  for (int i = 0; i < size; ++i) {
    FaultTree_ptr found = ft_search_by_name(ft_list_get(root->children, i), name);
    if (found != nullptr) return found;
  }
  return nullptr;
}

namespace {

// The names in seen are those of the leaves listed so far: a tree of many
// cut sets names each basic fault in many of them.
void collect_leaves(FaultTree_ptr node, ft_list_ptr leaves, std::unordered_set<std::string>& seen) {
  if (!valid_type(node->type)) error_unreachable_code();
  if (node->type == FT_TYPE_BASIC) {
    // insert reports whether the name was new, so the test and the record are one step. Of several
    // leaves with one name, the first met stands for all.
    if (seen.insert(node->name).second) ft_list_cons(node, leaves);
    return;
  }
  if (node->children == nullptr) return;
  const int size = ft_list_get_size(node->children);
  for (int i = 0; i < size; ++i) collect_leaves(ft_list_get(node->children, i), leaves, seen);
}

}  // namespace

// The new list belongs to the caller, who releases it with ft_list_destroy; the leaves in it
// remain part of the tree.
ft_list_ptr ft_get_leaves(FaultTree_ptr root) {
  ft_list_ptr leaves = ft_list_init();
  std::unordered_set<std::string> seen;
  if (root != nullptr) collect_leaves(root, leaves, seen);
  return leaves;
}

void ft_make_list_of_pages(FaultTree_ptr root, ft_list_ptr list) {
  if (root == nullptr) return;
  // The walk goes on below such a node, so pages nested in pages are listed as well, the outer one
  // first.
  if (root->page == FT_PAGE_OWN) ft_list_cons(root, list);
  if (root->children == nullptr) return;
  const int size = ft_list_get_size(root->children);
  for (int i = 0; i < size; ++i) ft_make_list_of_pages(ft_list_get(root->children, i), list);
}

// ---- Canonical order ----------------------------------------------------------

int ft_cmp(FaultTree_ptr a, FaultTree_ptr b) {
  if (!valid_type(a->type) || !valid_type(b->type)) error_unreachable_code();
  if (a->type != b->type) return a->type < b->type ? -1 : 1;
  if (a->type == FT_TYPE_BASIC) return std::strcmp(a->desc.c_str(), b->desc.c_str());
  const int na = a->children != nullptr ? ft_list_get_size(a->children) : 0;
  const int nb = b->children != nullptr ? ft_list_get_size(b->children) : 0;
  // A gate with two inputs comes before one of the same type with three, whatever those inputs
  // are.
  if (na != nb) return na < nb ? -1 : 1;
  for (int i = 0; i < na; ++i) {
    const int c = ft_cmp(ft_list_get(a->children, i), ft_list_get(b->children, i));
    if (c != 0) return c;
  }
  return 0;
}

int ft_vector_cmp(void* a, void* b, void*) {
  return ft_cmp(static_cast<FaultTree_ptr>(a), static_cast<FaultTree_ptr>(b));
}

// Sorts from the bottom up, because ft_cmp needs sorted inputs to compare two gates. The inputs
// are rearranged within the existing lists, so no node or list is replaced.
void ft_order(FaultTree_ptr root) {
  if (root == nullptr) return;
  // An explicit post-order walk: a gate is met twice, first to push its
  // inputs (marked entries) and then, once they are all sorted, to sort it.
  struct Entry {
    FaultTree_ptr node;
    bool push_children;
  };
  std::vector<Entry> stack{{root, true}};
  Vector_ptr scratch = Vector_create();
  while (!stack.empty()) {
    // Taken as a copy, since the pushes below may move the stack's storage and leave a reference
    // dangling.
    const Entry top = stack.back();
    FaultTree_ptr node = top.node;
    if (!valid_type(node->type)) error_unreachable_code();
    if (node->type == FT_TYPE_BASIC) {
      stack.pop_back();
    } else if (top.push_children) {
      // The mark is cleared before the inputs go on top, so this entry comes up again only after
      // all of them have been dealt with.
      stack.back().push_children = false;
      if (node->children != nullptr) {
        const int size = ft_list_get_size(node->children);
        for (int i = 0; i < size; ++i) stack.push_back({ft_list_get(node->children, i), true});
      }
    } else {
      stack.pop_back();
      // The order of a priority gate's inputs is its meaning and must stay. Its inputs have been
      // sorted internally all the same, since they were pushed like any others.
      if (node->type == FT_TYPE_PAND || node->children == nullptr) continue;
      const int size = ft_list_get_size(node->children);
      // Emptied but kept, so that one vector serves every gate.
      Vector_resize(scratch, 0, nullptr);
      for (int i = 0; i < size; ++i) Vector_push(scratch, ft_list_get(node->children, i));
      Vector_sort(scratch, ft_vector_cmp, nullptr);
      for (int i = 0; i < size; ++i)
        ft_list_set_child(node->children, i, static_cast<FaultTree_ptr>(Vector_get(scratch, i)));
    }
  }
  Vector_destroy(scratch);
}

// ---- Copy and release ----------------------------------------------------------

FaultTree_ptr ft_copy(MarvoEnv_ptr env, FaultTree_ptr node) {
  if (!valid_type(node->type)) error_unreachable_code();
  FaultTree_ptr copy = ft_init(env);
  copy->name = node->name;
  copy->desc = node->desc;
  copy->expr = node->expr;
  copy->value = node->value;
  copy->type = node->type;
  copy->prob = node->prob;
  // ft_init has already set the value for a node that is not latent, so only a latent one needs
  // the call, which sets the flag as well.
  if (node->latent) ft_set_latent_prob(copy, node->latent_prob);
  if (is_gate(node)) {
    // A copied gate always gets a list, even if the source had none, so its children may be read
    // without a null check.
    copy->children = ft_list_init();
    if (node->children != nullptr) {
      const int size = ft_list_get_size(node->children);
      for (int i = 0; i < size; ++i) ft_list_cons(ft_copy(env, ft_list_get(node->children, i)), copy->children);
    }
  }
  return copy;
}

void ft_free(FaultTree_ptr* node) {
  FaultTree_ptr n = *node;
  if (n == nullptr) return;
  if (!valid_type(n->type)) error_unreachable_code();
  if (is_gate(n) && n->children != nullptr) {
    ft_list_destroy(n->children->next);
    n->children->next = nullptr;
  }
  *node = nullptr;
}

void ft_destroy_tree(FaultTree_ptr root) {
  if (root == nullptr) return;
  // Gates may share inputs: every node is collected once before any goes.
  std::unordered_set<FaultTree_ptr> seen{root};
  std::vector<FaultTree_ptr> work{root};
  // The vector grows during the loop, so it is walked by index; iterators could be invalidated by
  // the pushes. It ends when no unseen node is left.
  for (size_t k = 0; k < work.size(); ++k) {
    for (ft_list_ptr chunk = work[k]->children; chunk != nullptr; chunk = chunk->next) {
      for (int s = 0; s <= chunk->count; ++s) {
        FaultTree_ptr child = chunk->slots[s];
        // Only the first meeting of a node queues it, so a leaf under two gates is deleted once.
        if (child != nullptr && seen.insert(child).second) work.push_back(child);
      }
    }
  }
  for (FaultTree_ptr node : work) {
    // Safe for leaves without a list, since ft_list_destroy accepts null, as delete does for
    // missing coordinates.
    ft_list_destroy(node->children);
    delete node->coords;
    delete node;
  }
}

// ---- Debugging printers ----------------------------------------------------------

void ft_print_node(FaultTree_ptr node) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(node->env);
  StreamMgr_print_output(streams, "Node:\n");
  StreamMgr_print_output(streams, "  name:        %s\n", node->name.c_str());
  StreamMgr_print_output(streams, "  description: %s\n", node->desc.c_str());
  StreamMgr_print_output(streams, "  type         %s\n\n", ft_type2string(node->env, node->type));
  if (node->coords == nullptr) return;
  for (int i = 0; i < FT_COORD_SLOTS; ++i) {
    const ft_point p = node->coords->slots[i];
    // The first slot with a zero in either coordinate marks the end of the used ones.
    if (p.x == 0 || p.y == 0) break;
    StreamMgr_print_output(streams, "  coord.x       %d\n", p.x);
    StreamMgr_print_output(streams, "  coord.y       %d\n", p.y);
  }
}

namespace {

// The level serves both as label and as depth: the root, at level 1, is indented by two columns
// and its inputs by four. A shared input is printed once under each gate that holds it.
void print_preorder(FaultTree_ptr node, int level) {
  // A blank left-aligned in a field two columns per level wide.
  const std::string indent(2 * level, ' ');
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(node->env), "%s >>> Level %d\n", indent.c_str(), level);
  ft_print_node(node);
  if (node->children == nullptr) return;
  const int size = ft_list_get_size(node->children);
  for (int i = 0; i < size; ++i) print_preorder(ft_list_get(node->children, i), level + 1);
}

}  // namespace

void ft_print_tree_preorder(FaultTree_ptr root) {
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(root->env), "Printing tree...\n");
  print_preorder(root, 1);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(root->env), "...done!\n\n");
}

void ft_print_list(std::FILE* stream, ft_list_ptr list) {
  std::fprintf(stream, "\nPrint list...\n");
  const int size = ft_list_get_size(list);
  std::fprintf(stream, "List size: %d\n", size);
  for (int i = 0; i < size; ++i) ft_print_node(ft_list_get(list, i));
  std::fprintf(stream, "...done!\n\n");
}
