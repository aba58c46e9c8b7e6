// OrdGroups: the wished BDD variable order, as an ordered sequence of
// groups of variable names that should stand together.
#ifndef TELD_CHECKER_CORE_ENC_ORDGROUPS_H
#define TELD_CHECKER_CORE_ENC_ORDGROUPS_H

#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"

typedef struct OrdGroups_TAG* OrdGroups_ptr;

OrdGroups_ptr OrdGroups_create();
void OrdGroups_destroy(OrdGroups_ptr self);
OrdGroups_ptr OrdGroups_copy(const OrdGroups_ptr self);

// The number of a new, empty group.
int OrdGroups_create_group(OrdGroups_ptr self);
// Records group as the name's group and appends the name to the group's
// list unless it is there already. A name moved this way stays in the
// list of its earlier group as well.
void OrdGroups_add_variable(OrdGroups_ptr self, node_ptr name, int group);
void OrdGroups_add_variables(OrdGroups_ptr self, NodeList_ptr names, int group);
// Owned by self.
NodeList_ptr OrdGroups_get_vars_in_group(const OrdGroups_ptr self, int group);
// The recorded group, or -1.
int OrdGroups_get_var_group(const OrdGroups_ptr self, node_ptr name);
int OrdGroups_get_size(const OrdGroups_ptr self);

#endif
