// libFuzzer target: prevo on any source text. The first byte chooses the
// options (comments kept, the make-style dependency list, identifier length);
// the rest is the source. Any text must be preprocessed, or refused with
// messages, without a crash, a read outside a buffer or a hang.
#include <cstdint>
#include <string>
#include <vector>

#include "preprocessor/prevo.h"
#include "tests/support/fuzz_program.h"
#include "tests/support/fuzz_quiet.h"

namespace {

int run_prevo(int argc, char **argv) { prevo_main(argc, argv); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_quiet_messages();
  if (size < 1) return 0;
  uint8_t choice = data[0];
  std::string source = fuzz_input_file("fuzz_prevo", data + 1, size - 1);
  std::string out = fuzz_output_file("fuzz_prevo", ".pre"), deps = fuzz_output_file("fuzz_prevo", ".d");
  std::vector<std::string> words = {"prevo", "--emax=4294967295", "-DFUZZ=1", "-I/tmp"};
  if (choice & 1) words.push_back("-C");
  if (choice & 2) words.push_back("-LM-" + deps);
  if (choice & 4) words.push_back("-N63");
  if (choice & 8) words.push_back("-S1,2,2,4,4,4");
  words.push_back(source);
  words.push_back(out);
  fuzz_run_program(run_prevo, words);
  fuzz_remove_outputs({out, deps});
  return 0;
}
