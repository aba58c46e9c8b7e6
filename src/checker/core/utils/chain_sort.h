// Stable bottom-up merge sort over a chain of nodes that have the fields
// `element` and `next`, used by the singly linked lists. Sorts in place
// without allocating: runs of length 1, 2, 4, ... are merged pass by pass
// until a pass makes a single merge.
#ifndef TELD_CHECKER_CORE_UTILS_CHAIN_SORT_H
#define TELD_CHECKER_CORE_UTILS_CHAIN_SORT_H

// Returns the new head of the null-terminated chain and stores its tail
// through `tail`. cmp(x, y, arg) <= 0 keeps x before y.
template <typename Node, typename Cmp>
Node* chain_merge_sort(Node* head, Cmp cmp, void* arg, Node** tail) {
  *tail = nullptr;
  if (head == nullptr) return nullptr;
  for (long run = 1;; run *= 2) {
    Node* p = head;
    Node* new_head = nullptr;
    Node* last = nullptr;
    int merges = 0;
    while (p != nullptr) {
      ++merges;
      Node* q = p;
      long left = 0;
      while (q != nullptr && left < run) {
        ++left;
        q = q->next;
      }
      long right = run;
      while (left > 0 || (right > 0 && q != nullptr)) {
        Node* take;
        if (left == 0) {
          take = q;
          q = q->next;
          --right;
        } else if (right == 0 || q == nullptr) {
          take = p;
          p = p->next;
          --left;
        } else if (cmp(p->element, q->element, arg) <= 0) {
          take = p;
          p = p->next;
          --left;
        } else {
          take = q;
          q = q->next;
          --right;
        }
        if (last != nullptr) {
          last->next = take;
        } else {
          new_head = take;
        }
        last = take;
      }
      p = q;
    }
    last->next = nullptr;
    head = new_head;
    if (merges <= 1) {
      *tail = last;
      return head;
    }
  }
}

#endif
