#include "pages/shared/history_rights.h"

namespace kovra {

// The bits whose grants include SELECT on audit_trail (src/db/users.cpp).
bool MayReadHistory(RoleFlags role) {
  return (role & (PRIV_SUPERUSER | PRIV_VIEW_USERS | PRIV_EDIT_USERS)) != 0;
}

}  // namespace kovra
