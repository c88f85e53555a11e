// libFuzzer target: imprel on any object file. The first byte chooses the
// output format (Intel, Motorola with and without symbols, Tektronix,
// record binary), relocation and byte order; the rest is the object. Any
// bytes must become an image, or be refused with messages, without a
// crash, a read outside a buffer or a hang. The memory images (binary,
// header, executables) and fills are left out: an object placed at
// 0xFC000000 rightly makes gigabytes of fill, no hang but too slow here.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fuzz_program.h"
#include "tests/support/fuzz_quiet.h"

int imprel_program_main(int argc, char **argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_quiet_messages();
  if (size < 1) return 0;
  static const char *const formats[] = {"-I", "-MA", "-T", "-TE", "-UB", "-M", "-i", "-I"};
  uint8_t choice = data[0];
  std::string input = fuzz_input_file("fuzz_imprel", data + 1, size - 1);
  std::string out = fuzz_output_file("fuzz_imprel", ".out"), syms = fuzz_output_file("fuzz_imprel", ".sym");
  std::vector<std::string> words = {"imprel", "--emax=4294967295", "-16,2", formats[choice & 7]};
  if (choice & 8) words.push_back("-R");
  if (choice & 32) words.push_back("-V");
  if (choice & 64) words.push_back("-S" + syms);
  words.push_back(input);
  words.push_back(out);
  fuzz_run_program(imprel_program_main, words);
  fuzz_remove_outputs({out, syms});
  return 0;
}
