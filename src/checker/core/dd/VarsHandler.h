// VarsHandler: hands out blocks of consecutive levels of the BDD variable
// order. A block that must stay together under reordering is a fixed group
// of the package's group tree (a physical block); a block inside another
// one is only remembered (a logical block). Blocks may be shared by several
// users and may nest; the handler follows their levels when the order
// changes. One handler per environment, under "+3_dd_vars_hand".
#ifndef TELD_CHECKER_CORE_DD_VARSHANDLER_H
#define TELD_CHECKER_CORE_DD_VARSHANDLER_H

#include <cstdio>

#include "checker/core/dd/dd.h"

typedef struct VarsHandler_TAG* VarsHandler_ptr;
// What a user holds of a block: released or dissolved through the handler,
// which frees it then.
typedef struct GroupInfo_TAG* GroupInfo_ptr;
#define VARS_HANDLER(x) (reinterpret_cast<VarsHandler_ptr>(x))

VarsHandler_ptr VarsHandler_create(DDMgr_ptr dd);
// Dissolves every block and frees the handler.
void VarsHandler_destroy(VarsHandler_ptr self);
DDMgr_ptr VarsHandler_get_dd_manager(VarsHandler_ptr self);

// Whether size levels from first_level with chunk can be a block: false
// when the range crosses a block's boundary or lies in a block of another
// chunk.
bool VarsHandler_can_group(VarsHandler_ptr self, int first_level, int size, int chunk);
// A handle on a block of size levels: the existing block of exactly that
// range (shared), a logical block inside a block (shared), or a new
// physical block at the first free range from from_level (new variables at
// the end when from_level is negative or no range is free). The block's
// first level goes to *obtained_level.
GroupInfo_ptr VarsHandler_reserve_group(VarsHandler_ptr self, int from_level, int size, int chunk, bool shared,
                                        int* obtained_level);
// Gives the handle back; true when its block went with it.
bool VarsHandler_release_group(VarsHandler_ptr self, GroupInfo_ptr handle);
// Removes the block of the handle, with every block nested in it, whoever
// holds them: their handles become invalid (levels -1).
void VarsHandler_dissolve_group(VarsHandler_ptr self, GroupInfo_ptr handle);
// Follows the order after a reordering or a change of the order.
void VarsHandler_update_levels(VarsHandler_ptr self);
void VarsHandler_print(VarsHandler_ptr self, std::FILE* stream);

int GroupInfo_get_first_level(GroupInfo_ptr handle);
int GroupInfo_get_last_level(GroupInfo_ptr handle);

#endif
