// What quelm reads and writes beside the assembly itself: a directory or a
// device given as the source is refused (a full device reads as endless
// zeros), an output that is the source is refused, and the object replaces
// an old one only when it was written whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const char *const good_source = "\tpsect\ttext,class=CODE,reloc=2\n_main:\n\treturn\n\tglobal\t_main\n";

run_result quelm_in(const std::string &dir, const std::string &args) {
  return run_in(dir, "timeout 20 " + staged_program("quelm") + " -18F452 " + args);
}

struct refused_case {
  const char *name;
  const char *args;     // %s: the scratch folder
  unsigned message;
};

TEST(QuelmFiles, InputsAndOutputsThatAreNoFilesAreRefused) {
  const refused_case cases[] = {
      {"a folder as the source", "sub", 3282},
      {"a full device as the source", "/dev/full", 3283},
      {"the object written over the source", "-omain.as main.as", 3260},
      {"the listing written over the source", "-lmain.as main.as", 3260},
      {"the object on a full device", "-o/dev/full main.as", 3261},
  };
  for (const refused_case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = make_scratch_dir("quelm_files");
    write_files(dir, {{"main.as", good_source}, {"sub/keep", ""}});
    run_result r = quelm_in(dir, c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    std::vector<unsigned> numbers = message_numbers(r.err);
    EXPECT_EQ(numbers, std::vector<unsigned>{c.message}) << r.err;
    EXPECT_EQ(read_file(dir + "/main.as"), good_source);
  }
}

TEST(QuelmFiles, FullDeviceNamesTheSystemsReason) {
  std::string dir = make_scratch_dir("quelm_files");
  write_files(dir, {{"main.as", good_source}});
  run_result r = quelm_in(dir, "-o/dev/full main.as");
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
}

// A run that fails leaves the old object as it was and nothing beside it.
TEST(QuelmFiles, FailedRunKeepsTheOldObject) {
  std::string dir = make_scratch_dir("quelm_files");
  write_files(dir, {{"main.as", "\tbogus\n"}, {"main.obj", "OLD"}});
  run_result r = quelm_in(dir, "-omain.obj main.as");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_file(dir + "/main.obj"), "OLD");
  run_result listing = run_in(dir, "ls");
  EXPECT_EQ(listing.out, "main.as\nmain.obj\n");
  write_file(dir + "/main.as", good_source);
  r = quelm_in(dir, "-omain.obj main.as");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_file(dir + "/main.obj"), "OLD");
}

}  // namespace
