/*
 * Changes process-wide settings; files that already exist keep their modes.
 */
#include "config/process_secrets.h"

#include <sys/prctl.h>
#include <sys/stat.h>

namespace kovra {

void KeepSecretsFromOthers() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  umask(077);
}

}  // namespace kovra
