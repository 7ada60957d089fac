#include "db/login_context.h"

namespace kovra {

LoginContext& Login() {
  static LoginContext context;
  return context;
}

}  // namespace kovra
