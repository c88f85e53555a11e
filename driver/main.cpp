// tovra18: the compiler driver.
#include "common/alert.h"
#include "driver/build.h"
#include "driver/driver.h"
#include "driver/option_table.h"
#include "driver/outputs.h"
#include "driver/state.h"
#include "driver/summary.h"

int main(int argc, char **argv) {
  msg_set_component("driver");
  // Message routines end the program through prog_exit, the same call main ends with.
  msg_set_exit_hook(prog_exit);
  // Memory-map summaries are printed by summary_memmap.
  memmap_printer = summary_memmap;
  driver_start(argc, argv);
  driver_read_options(argc, argv);
  driver_check_options();
  classify_inputs();
  name_output();
  check_output_names();
  driver_build();
  prog_exit(driver_failed());
}
