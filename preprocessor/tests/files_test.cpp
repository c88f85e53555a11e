// What prevo reads and writes beside the preprocessing: a write that fails
// is a numbered message with the system's reason; an output over the source
// is refused; a folder or a device as the source is refused; a failed run
// leaves the old output; line numbers past the int range are clamped.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "preprocessor/tests/run_prevo.h"

namespace {

const scratch_file source = {"x.c", "#include \"a.h\"\nint x;\n"};
const scratch_file header = {"a.h", "int a;\n"};

struct file_case {
  const char *name;
  const char *args;
  int message;
};

TEST(PrevoFiles, RefusedOrFailedWithANumberedMessage) {
  const file_case cases[] = {
      {"the output on a full device", "x.c /dev/full", 3261},
      {"the dependency list on a full device", "-LM-/dev/full x.c x.pre", 3261},
      {"the output over the source", "x.c x.c", 3260},
      {"a folder as the source", "sub x.pre", 3282},
      {"a full device as the source", "/dev/full x.pre", 3283},
  };
  for (const file_case &c : cases) {
    SCOPED_TRACE(c.name);
    prevo_result r = run_prevo({source, header, {"sub/keep", ""}}, c.args, nullptr, {"x.c"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.numbers, std::set<int>{c.message}) << r.err;
    EXPECT_EQ(r.written["x.c"], source.text);
    if (c.message == 3261) {
      EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
  }
}

TEST(PrevoFiles, FailedRunKeepsTheOldOutput) {
  prevo_result r = run_prevo({{"x.c", "#error stop\n"}, {"x.pre", "OLD"}}, "x.c x.pre", nullptr, {"x.pre"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.written["x.pre"], "OLD");
  r = run_prevo({{"x.c", "int x;\n"}, {"x.pre", "OLD"}}, "x.c x.pre", nullptr, {"x.pre"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.written["x.pre"].find("int x;"), std::string::npos);
}

TEST(PrevoFiles, LineNumbersPastTheIntRangeAreClamped) {
  prevo_result r = run_prevo({{"x.c", "#line 2147483646\nint a;\nint b;\nint c = __LINE__;\n"}}, "x.c -");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.numbers, std::set<int>{3285}) << r.err;
  EXPECT_NE(r.out.find("int c = 2147483647;"), std::string::npos) << r.out;
}

}  // namespace
