// Drawing support of fault trees: the points a node is drawn at, the boxes
// around them, and searches and deletions by point.
#include "checker/core/utils/fatal.h"
#include "safety/core/sa/ft/ft.h"

namespace {

bool is_end(ft_point p) { return p.x == 0 || p.y == 0; }

bool same(ft_point a, ft_point b) { return a.x == b.x && a.y == b.y; }

// The slot holding p among the used ones, or -1.
int find_point(const ft_coord_area* area, ft_point p) {
  for (int i = 0; i < FT_COORD_SLOTS && !is_end(area->slots[i]); ++i) {
    if (same(area->slots[i], p)) return i;
  }
  return -1;
}

// Removes position i of a list, moving the later elements down by one.
void list_remove_at(ft_list_ptr list, int i) {
  const int size = ft_list_get_size(list);
  for (int k = i; k + 1 < size; ++k) ft_list_set_child(list, k, ft_list_get(list, k + 1));
  // Drops the last slot; a chunk emptied by it goes from the chain.
  ft_list_ptr prev = nullptr;
  ft_list_ptr last = list;
  while (last->next != nullptr) {
    prev = last;
    last = last->next;
  }
  last->slots[last->count] = nullptr;
  --last->count;
  if (last->count < 0 && prev != nullptr) {
    prev->next = nullptr;
    delete last;
  }
}

}  // namespace

bool check_neighbour(ft_point p, ft_point c) {
  const double x = p.x;
  return c.x - 7.5 < x && x < c.x + 7.5 && c.y < p.y && static_cast<long long>(p.y) <= c.y + 14LL;
}

bool check_neigh_box(ft_point p, FaultTree_ptr node) {
  if (node->coords == nullptr) return false;
  for (int i = 0; i < FT_COORD_SLOTS; ++i) {
    if (check_neighbour(p, node->coords->slots[i])) return true;
  }
  return false;
}

ft_point ft_search_point_leaf(FaultTree_ptr node, ft_point p) {
  if (node->coords != nullptr && find_point(node->coords, p) >= 0) return p;
  return ft_point{0, 0};
}

FaultTree_ptr ft_add_point_coordarr(FaultTree_ptr node, ft_point p) {
  if (node->coords == nullptr) error_unreachable_code();
  if (find_point(node->coords, p) >= 0) return node;
  int free_slot = 0;
  while (free_slot < FT_COORD_SLOTS && !is_end(node->coords->slots[free_slot])) ++free_slot;
  // The area holds 200 points; one more would land in its zeroed tail.
  if (free_slot == FT_COORD_SLOTS) error_unreachable_code();
  node->coords->slots[free_slot] = p;
  return node;
}

FaultTree_ptr ft_delete_point_coordarr(FaultTree_ptr node, ft_point p) {
  if (node->coords == nullptr) return nullptr;
  const int at = find_point(node->coords, p);
  if (at < 0) return nullptr;
  for (int i = at; i + 1 < FT_COORD_SLOTS; ++i) node->coords->slots[i] = node->coords->slots[i + 1];
  node->coords->slots[FT_COORD_SLOTS - 1] = ft_point{0, 0};
  return node;
}

void ft_set_coordarr(FaultTree_ptr node) {
  if (node == nullptr) return;
  if (node->coords != nullptr) {
    for (ft_point& slot : node->coords->slots) slot = ft_point{0, 0};
  }
  if (node->children == nullptr) return;
  const int size = ft_list_get_size(node->children);
  for (int i = 0; i < size; ++i) ft_set_coordarr(ft_list_get(node->children, i));
}

FaultTree_ptr ft_search_by_point(FaultTree_ptr root, ft_point p) {
  if (root == nullptr) return nullptr;
  if (check_neigh_box(p, root)) return root;
  if (root->page == FT_PAGE_NONE || root->children == nullptr) return nullptr;
  const int size = ft_list_get_size(root->children);
  for (int i = 0; i < size; ++i) {
    FaultTree_ptr found = ft_search_by_point(ft_list_get(root->children, i), p);
    if (found != nullptr) return found;
  }
  return nullptr;
}

FaultTree_ptr ft_delete(FaultTree_ptr parent, FaultTree_ptr node, ft_point p) {
  if (node == nullptr) return nullptr;
  if (check_neigh_box(p, node)) {
    if (parent == nullptr || parent->children == nullptr) return nullptr;
    const int size = ft_list_get_size(parent->children);
    for (int i = 0; i < size; ++i) {
      if (check_neigh_box(p, ft_list_get(parent->children, i))) {
        list_remove_at(parent->children, i);
        return parent;
      }
    }
    return parent;
  }
  if (node->children != nullptr) {
    // The list may shrink under a deletion further down; its size is read
    // again at every step.
    for (int i = 0; i < ft_list_get_size(node->children); ++i) ft_delete(node, ft_list_get(node->children, i), p);
  }
  return nullptr;
}
