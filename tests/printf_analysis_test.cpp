// The driver generates a program's code ahead of its printf analysis, and
// runs the analysis only when it cannot be sure what it would say. A build
// must not show it: its files, messages and exit status are those of a
// build that runs the analysis first, which --nodel (under which no code
// is generated ahead) gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

using e2e::folder;
using e2e::program;

struct build_result {
  int status;
  std::string said;                          // standard output and standard error
  std::map<std::string, std::string> files;  // of the work folder
};

// The program built in a folder of its own that already holds stale
// output files.
build_result build(const std::string &source, const std::string &options, bool analysis_first) {
  folder dir;
  std::filesystem::create_directories(dir / "work");
  std::filesystem::create_directories(dir / "tmp");
  dir.write("registry", "");
  dir.write("work/main.c", source);
  dir.write("work/main.sdb", "old\n");
  dir.write("work/main.as", "old\n");
  // The start-up module quotes the command line: --nodel comes through the
  // options variable.
  std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' TMPDIR='" + (dir / "tmp") + "' TOVRA18_OPTIONS='" +
                    (analysis_first ? "--nodel" : "") + "' ";
  int status = dir.run("cd work && " + env + program("tovra18") + " --chip=18F452 " + options + " main.c");
  build_result r{status, dir.read("out") + dir.read("err"), {}};
  for (const auto &entry : std::filesystem::directory_iterator(dir / "work"))
    r.files[entry.path().filename().string()] = read_file(entry.path().string());
  return r;
}

TEST(PrintfAnalysis, ABuildIsTheSameWhetherTheAnalysisRunsFirstOrNot) {
  struct program_case {
    const char *name;
    const char *source;
  };
  const program_case programs[] = {
      {"plain", "unsigned char x;\nvoid main(void) { x = 4; }\n"},
      {"warnings", "unsigned char x;\nint g(int n) { return n * 3; }\nvoid main(void) { x = 4; }\n"},
      {"library routines", "unsigned long a, b;\nfloat c;\nvoid main(void) { a = a / b; c = c * (float)a; }\n"},
      // The analysis fails: nothing of the code generation may show.
      {"recursion", "int f(int n) { return n ? f(n - 1) + 1 : 0; }\nunsigned char x;\nvoid main(void) { x = f(3); }\n"},
      // The analysis warns, as the code generation does after it.
      {"recursion allowed", "#pragma warning warning 1089\nint f(int n) { return n ? f(n - 1) + 1 : 0; }\n"
                            "unsigned char x;\nvoid main(void) { x = f(3); }\n"},
      // The analysis passes, the code generation fails.
      {"warnings as errors", "#pragma warning error 520\nunsigned char x;\nint g(int n) { return n * 3; }\n"
                             "void main(void) { x = 4; }\n"},
      {"no main", "unsigned char x;\nint g(int n) { return n * 3; }\n"},
      {"printf", "#include <stdio.h>\nunsigned char x;\nvoid putch(char c) { x = c; }\n"
                 "void main(void) { printf(\"%d\\n\", x); }\n"},
  };
  for (const char *options : {"--output=intel", "-S --opt=-asm"}) {
    for (const program_case &p : programs) {
      build_result ahead = build(p.source, options, false);
      build_result first = build(p.source, options, true);
      std::string what = std::string(p.name) + " with " + options;
      EXPECT_EQ(ahead.status, first.status) << what;
      EXPECT_EQ(ahead.said, first.said) << what;
      // --nodel leaves intermediate files behind: the others must agree.
      for (const auto &[name, text] : ahead.files) {
        ASSERT_TRUE(first.files.count(name)) << what << ": " << name;
        EXPECT_EQ(text, first.files[name]) << what << ": " << name;
      }
    }
  }
}

}  // namespace
