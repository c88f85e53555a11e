// bindle: builds and reorders object and p-code libraries.
#include <cstdlib>

#include "common/alert.h"
#include "common/osdep.h"
#include "librarian/bindle.h"

// Every exit, message-triggered ones included, comes through here, so a temporary library left by
// an interrupted store is removed first.
[[noreturn]] static void prog_exit(int status) {
  bindle_cleanup();
  exit(status);
}

int main(int argc, char **argv) {
  msg_set_component("bindle");
  os_end_on_stop_signals();
  msg_set_exit_hook(prog_exit);
  bindle_command cmd;
  if (!bindle_read_args(argc, argv, &cmd)) prog_exit(1);
  int status = bindle_run(cmd);
  prog_exit(status != 0 || msg_failed() ? 1 : 0);
}
