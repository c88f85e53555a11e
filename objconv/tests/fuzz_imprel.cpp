// libFuzzer target: imprel on any object file. The first byte chooses the
// output format (Intel, Motorola with symbols, Tektronix, binary, record
// binary, COFF, the relocating executables) and a fill; the rest is the
// object. Any bytes must become an image, or be refused with messages,
// without a crash, a read outside a buffer or a hang.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fuzz_program.h"
#include "tests/support/fuzz_quiet.h"

int imprel_program_main(int argc, char **argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_quiet_messages();
  if (size < 1) return 0;
  static const char *const formats[] = {"-I", "-MA", "-T", "-TE", "-B", "-UB", "-U", "-H",
                                        "-D", "-8",  "-E", "-A",  "-N", "-L",  "-M", "-i"};
  uint8_t choice = data[0];
  std::string input = fuzz_input_file("fuzz_imprel", data + 1, size - 1);
  std::vector<std::string> words = {"imprel", "--emax=4294967295", "-16,2", formats[choice & 15]};
  if (choice & 16) words.push_back("-F");
  if (choice & 32) words.push_back("-V");
  if (choice & 64) words.push_back("-S/dev/null");
  words.push_back(input);
  words.push_back("/dev/null");
  fuzz_run_program(imprel_program_main, words);
  return 0;
}
