#pragma once
// Who may read the audit trail: the server lets the accounts of superusers
// and of those who may view (or edit) the users read it, so the program
// offers "История" to the same users.
#include "db/users.h"

namespace kovra {

bool MayReadHistory(RoleFlags role);

}  // namespace kovra
