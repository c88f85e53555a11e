// libFuzzer target: tessik on any hex text. The first byte chooses the
// edits (fill, checksum, serial, find and replace, the output format); the
// rest is the one input file. Any text must be merged, or refused with
// messages, without a crash, a read outside a buffer or a hang.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fuzz_program.h"
#include "tests/support/fuzz_quiet.h"

int tessik_program_main(int argc, char **argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_quiet_messages();
  if (size < 1) return 0;
  uint8_t choice = data[0];
  std::string input = fuzz_input_file("fuzz_tessik", data + 1, size - 1);
  std::string out = fuzz_output_file("fuzz_tessik", ".hex"), log = fuzz_output_file("fuzz_tessik", ".log");
  std::vector<std::string> words = {"tessik", "--emax=4294967295", input, "-O" + out};
  if (choice & 1) words.push_back("-FILL=FFFF@0-3F");
  if (choice & 2) words.push_back("-CK=0-FF@100w2");
  if (choice & 4) words.push_back("-SERIAL=1234@200");
  if (choice & 8) words.push_back("-FIND=0012@0-FFFF/2,REPLACE=3456");
  if (choice & 16) words.push_back("-FORMAT=INHX8M,8");
  if (choice & 32) words.push_back("-logfile=" + log);
  if (choice & 64) words.push_back("-MASK=3FFF@0-1FFF");
  if (choice & 128) words.push_back("-SIZE");
  fuzz_run_program(tessik_program_main, words);
  fuzz_remove_outputs({out, log});
  return 0;
}
