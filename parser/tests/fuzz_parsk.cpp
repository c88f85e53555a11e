// libFuzzer target: parsk on any preprocessed text. The first byte chooses
// the options (bit keyword, unsigned char, long long, source comments, the
// 24-bit type); the rest is the source. Any text must be parsed into
// intermediate code, or refused with messages, without a crash, a read
// outside a buffer, a stack overflow or a hang.
#include <cstdint>
#include <string>
#include <vector>

#include "parser/parsk.h"
#include "tests/support/fuzz_program.h"
#include "tests/support/fuzz_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_quiet_messages();
  if (size < 1) return 0;
  uint8_t choice = data[0];
  std::string source = fuzz_input_file("fuzz_parsk", data + 1, size - 1);
  std::vector<std::string> words = {"parsk", "--emax=4294967295"};
  if (choice & 1) words.push_back("-B");
  if (choice & 2) words.push_back("-U");
  if (choice & 4) words.push_back("-O");
  if (choice & 8) words.push_back("-S");
  if (choice & 16) words.push_back("-J");
  if (choice & 32) words.push_back("-Fp");
  words.push_back(source);
  std::string out = fuzz_output_file("fuzz_parsk", ".ic");
  words.push_back(out);
  fuzz_run_program(parsk_main, words);
  fuzz_remove_outputs({out});
  return 0;
}
