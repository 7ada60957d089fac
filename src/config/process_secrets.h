#pragma once
// The program holds passwords from login to exit (it reconnects with them):
// no core dump or debugger of another user reads them, and what it writes is
// its user's only.

namespace kovra {

// Not dumpable (no core file, no ptrace by others, /proc/PID/mem closed) and
// files and folders made from now on for the owner only (umask 077).
void KeepSecretsFromOthers();

}  // namespace kovra
