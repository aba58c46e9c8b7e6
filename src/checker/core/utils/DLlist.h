// DLlist: a doubly linked list whose record is also its end position. The
// last node's next field is the list record; the record's own next field is
// always null, which is what marks the end. Stepping back from the end
// reaches the last element.
#ifndef TELD_CHECKER_CORE_UTILS_DLLIST_H
#define TELD_CHECKER_CORE_UTILS_DLLIST_H

typedef struct DLlist_TAG* DLlist_ptr;
typedef struct DLnode_TAG* DLiter;

DLlist_ptr DLlist_create();
void DLlist_destroy(DLlist_ptr list);
DLlist_ptr DLlist_copy(DLlist_ptr list);
DLlist_ptr DLlist_copy_reversed(DLlist_ptr list);
void DLlist_reverse(DLlist_ptr list);
DLiter DLlist_prepend(DLlist_ptr list, void* element);
DLiter DLlist_append(DLlist_ptr list, void* element);
void* DLlist_delete_first(DLlist_ptr list);
void* DLlist_delete_last(DLlist_ptr list);
int DLlist_get_size(DLlist_ptr list);
bool DLlist_is_empty(DLlist_ptr list);
DLiter DLlist_first(DLlist_ptr list);
DLiter DLlist_end(DLlist_ptr list);
bool DLiter_is_first(DLiter it);
bool DLiter_is_end(DLiter it);
DLiter DLiter_next(DLiter it);
DLiter DLiter_prev(DLiter it);
void* DLiter_element(DLiter it);
DLiter DLlist_insert_after(DLlist_ptr list, DLiter it, void* element);
DLiter DLlist_insert_before(DLlist_ptr list, DLiter it, void* element);
DLiter DLlist_delete(DLlist_ptr list, DLiter it, void** out);

typedef struct StreamMgr* StreamMgr_ptr;
// Self-check of the list operations, reported on the output stream; a
// failing check is an unreachable-code report.
void dl_list_testing_function(StreamMgr_ptr streams);

#define DLLIST_FOREACH(list, iter) for ((iter) = DLlist_first(list); !DLiter_is_end(iter); (iter) = DLiter_next(iter))

#endif
