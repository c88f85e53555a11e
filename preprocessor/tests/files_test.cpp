// What prevo reads and writes beside the preprocessing: a write that fails
// is a numbered message with the system's reason; an output over the source
// is refused; a folder or a device as the source is refused; a failed run
// leaves the old output; line numbers past the int range are clamped; too
// deep an include says how deep, and which file includes itself.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

// A chain of headers, h1.h including h2.h and so on, the last one "end".
std::vector<scratch_file> header_chain(int length) {
  std::vector<scratch_file> files = {{"x.c", "#include \"h1.h\"\n"}};
  for (int k = 1; k < length; k++)
    files.push_back({"h" + std::to_string(k) + ".h", "#include \"h" + std::to_string(k + 1) + ".h\"\n"});
  files.push_back({"h" + std::to_string(length) + ".h", "end\n"});
  return files;
}

// These once said "cannot open include file" of a file that is there.
TEST(PrevoFiles, IncludesTooDeepSayHowDeepAndWhoIncludesItself) {
  prevo_result r = run_prevo(header_chain(199), "x.c");
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_NE(r.out.find("\nend\n"), std::string::npos);

  r = run_prevo(header_chain(250), "x.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.numbers, std::set<int>{3342}) << r.err.substr(0, 2000);
  EXPECT_NE(r.err.find("#include \"h200.h\" nests files more than 200 deep"), std::string::npos) << r.err.substr(0, 2000);

  r = run_prevo({{"x.c", "#include \"a.h\"\n"}, {"a.h", "#include \"b.h\"\n"}, {"b.h", "#include \"a.h\"\n"}}, "x.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.numbers, std::set<int>{3343}) << r.err.substr(0, 2000);
  EXPECT_NE(r.err.find("includes itself: files nest more than 200 deep"), std::string::npos) << r.err.substr(0, 2000);

  // A header that includes itself under a guard is read twice, and is fine.
  r = run_prevo({{"x.c", "#include \"a.h\"\n"}, {"a.h", "#ifndef A\n#define A\nonce\n#include \"a.h\"\n#endif\n"}},
                "x.c");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.numbers, std::set<int>{}) << r.err;
}

}  // namespace
