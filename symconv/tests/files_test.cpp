// What forvane reads and writes: an output named after an input (the image
// itself with -os19 and no name, the symbol file with -oquenlor) is refused
// with both named and the input left whole; a folder or a device as an input
// or as the debug description is refused, not read for ever; an output on a
// full device fails with the system's reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const char *const image = ":0400000001020304F2\n:00000001FF\n";
const char *const symbols = "_main 0 0 CODE\n%locals\nmain.obj\n";

struct file_case {
  const char *name;
  const char *args;
  unsigned message;
};

TEST(ForvaneFiles, NoInputIsLostOrReadForEver) {
  const file_case cases[] = {
      {"an image written over itself", "main.hex -os19", 3260},
      {"the symbol file written over itself", "main.sym -oquenlor", 3260},
      {"an output named after an input", "main.sym main.hex -oihex main.hex", 3260},
      {"a folder as the input", "sub -oihex out.hex", 3282},
      {"a full device as the input", "/dev/full -oihex out.hex", 3283},
      {"the debug description on a full device", "-p18F452 main.sym -ocoff out.cof", 3283},
      {"the output on a full device", "main.hex -oihex full.hex", 3261},
  };
  for (const file_case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = make_scratch_dir("forvane_files");
    write_files(dir, {{"main.hex", image}, {"main.sym", symbols}, {"sub/keep", ""}});
    // Links to a full device, which reads as endless zeros.
    ASSERT_EQ(run_in(dir, "ln -s /dev/full main.sdb && ln -s /dev/full full.hex").status, 0);
    run_result r = run_in(dir, "timeout 20 " + staged_program("forvane") + " " + c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    std::vector<unsigned> numbers = message_numbers(r.err);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), c.message), numbers.end()) << r.err;
    EXPECT_EQ(read_file(dir + "/main.hex"), image);
    EXPECT_EQ(read_file(dir + "/main.sym"), symbols);
    if (c.message == 3261) {
      EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
  }
}

// The refusal names both files.
TEST(ForvaneFiles, RefusalNamesOutputAndInput) {
  std::string dir = make_scratch_dir("forvane_files");
  write_files(dir, {{"main.hex", image}});
  run_result r = run_in(dir, staged_program("forvane") + " main.hex -os19");
  EXPECT_NE(r.err.find("\"main.hex\" would overwrite the input file \"main.hex\""), std::string::npos) << r.err;
  r = run_in(dir, staged_program("forvane") + " main.hex -os19 image");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(file_exists(dir + "/image.hex"));
}

}  // namespace
