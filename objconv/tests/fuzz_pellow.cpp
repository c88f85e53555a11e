// libFuzzer target: pellow on any object file, which it rewrites in place
// (the copy is renamed over the file). Any bytes must be stripped, or be
// refused with messages leaving the file as it was, without a crash, a
// read outside a buffer or a hang.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fuzz_program.h"
#include "tests/support/fuzz_quiet.h"

int pellow_program_main(int argc, char **argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_quiet_messages();
  std::string input = fuzz_input_file("fuzz_pellow", data, size);
  fuzz_run_program(pellow_program_main, {"pellow", "--emax=4294967295", "-main,_start,x", input});
  return 0;
}
