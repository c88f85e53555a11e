// The staged codrel as the driver runs it: C sources through prevo and
// parsk, a p-code library made by bindle, the debug side file and the printf
// feature list it writes, and its command line, inputs and failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const std::string EDF = "--edf=" TOVRA_STAGE "/dat/en_msgs.txt";
const std::string CHIP = "-PPIC18F452,1,0x7FFF,0,31,1,0";
const char VERSION[] = "Version 3.2 Quenlor Software Intermediate Code\n";
const char HEADER[] = "opt subtitle \"Quenlor Software Ambrite Code Generator build 4692\"\n\n\tprocessor\tPIC18F452\n";

std::string prog(const char *name) { return "'" + staged_program(name) + "'"; }

// Each C source through prevo and parsk into <name>.ic.
std::string compile(const std::vector<std::string> &names, const std::string &parsk_options = "") {
  std::string line;
  for (const std::string &n : names)
    line += prog("prevo") + " " + n + ".c | " + prog("parsk") + " " + EDF + " " + parsk_options + " - " + n +
            ".ic && ";
  return line;
}

class CodrelProgram : public testing::Test {
 protected:
  void SetUp() override { dir = make_scratch_dir("codrel_"); }
  run_result run(const std::string &command) { return run_in(dir, command); }
  // The program with the stand-in for selection and emission: these tests
  // watch the whole-program phases, which need every statement covered.
  std::string codrel(const std::string &args) { return prog("codrel_standin") + " " + EDF + " " + args; }
  std::string real_codrel(const std::string &args) { return prog("codrel") + " " + EDF + " " + args; }
  std::string dir;
};

TEST_F(CodrelProgram, AProgramOfSeveralFilesAndALibrary) {
  write_files(dir, {
      {"main.c", "struct point { int x; int y; };\n"
                 "extern int scale(int v);\n"
                 "extern unsigned char total;\n"
                 "static const char greeting[] = \"hi\";\n"
                 "struct point origin = { 1, 2 };\n"
                 "void main(void) { total = (unsigned char)scale(origin.x) + greeting[0]; }\n"},
      {"util.c", "unsigned char total;\n"},
      // The library lists b before a, and only a is needed at first.
      {"a.c", "extern int twice(int v);\nint scale(int v) { return twice(v) + 1; }\n"},
      {"b.c", "int twice(int v) { return v + v; }\n"},
      {"c.c", "int unused(int v) { return v; }\n"},
  });
  run_result r = run(compile({"main", "util", "a", "b", "c"}) + prog("bindle") + " r lib.lpp b.ic c.ic a.ic && " +
                     codrel("-Dout.sdb " + CHIP + " -OGF -Aout.as main.ic util.ic lib.lpp"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(message_numbers(r.err), std::vector<unsigned>{1090}) << r.err;
  std::string as = read_file(dir + "/out.as");
  EXPECT_EQ(as.rfind(HEADER, 0), 0u) << as;
  for (const char *line : {"_scale:\n", "_twice:\n", "\tFNCALL\t_scale,_twice\n", "_greeting:\n", "\tend\n"})
    EXPECT_NE(as.find(line), std::string::npos) << line;
  EXPECT_EQ(as.find("_unused"), std::string::npos) << "a module nothing needs is not loaded";
  EXPECT_EQ(read_file(dir + "/out.sdb"),
            "[p GLOBOPT SPEEDOPT ]\n"
            "[d version 1.1 ]\n"
            "[d edition pro ]\n"
            "[d chip PIC18F452 ]\n"
            "\"4 main.c\n"
            "[s S1 point 4 `i 1 x 2 0 `i 1 y 2 2 ]\n"
            "\"2 a.c\n"
            "[v _scale `(i  1 e 0 0 ]\n"
            "\"1 b.c\n"
            "[v _twice `(i  1 e 0 0 ]\n"
            "\"6 main.c\n"
            "[v _main `(v  1 e 0 0 ]\n"
            "\"4\n"
            "[v _greeting `[3]DCc  1 s 3 0 ]\n"
            "\"5\n"
            "[v _origin `S1  1 e 4 0 ]\n"
            "\"6\n"
            "[v _main `(v  1 e 0 0 ]\n"
            "{\n"
            "} 0\n"
            "\"2 a.c\n"
            "[v _scale `(i  1 e 0 0 ]\n"
            "{\n"
            "[v scale@v `i  1 p 2 0 ]\n"
            "} 0\n"
            "\"1 b.c\n"
            "[v _twice `(i  1 e 0 0 ]\n"
            "{\n"
            "[v twice@v `i  1 p 2 0 ]\n"
            "} 0\n");
}

TEST_F(CodrelProgram, PrintfFeatureList) {
  write_files(dir, {{"p.c", "#pragma printf_check printf\n"
                            "int printf(const char *fmt, ...);\n"
                            "void main(void) { printf(\"%d %s\\n\", 5, \"x\"); }\n"},
                    {"q.c", "void main(void) { }\n"}});
  run_result r = run(compile({"p", "q"}, "-fp") + codrel("-F -Dnone.sdb -Afeatures p.ic") + " && " +
                     codrel("-Fp -Aempty q.ic"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/features"), "_printf\t8650880\n");
  EXPECT_EQ(read_file(dir + "/empty"), "");
  EXPECT_FALSE(file_exists(dir + "/none.sdb")) << "-F before -D opens no debug file";
}

// A code generation reports what a printf analysis of its inputs could
// show: the message lines the analysis's warning level (9) would not hide,
// then the names that carry feature words.
TEST_F(CodrelProgram, AnalysisReportBesideTheCode) {
  write_files(dir, {{"p.c", "#pragma printf_check printf\n"
                            "int printf(const char *fmt, ...);\n"
                            "void main(void) { printf(\"%d %s\\n\", 5, \"x\"); }\n"},
                    {"q.c", "unsigned char x;\nint g(int n) { return n * 3; }\nvoid main(void) { }\n"},
                    {"r.c", "#pragma warning warning 1089\nint f(int n) { return n ? f(n - 1) : 0; }\n"
                            "void main(void) { f(1); }\n"}});
  struct {
    const char *input;
    std::string report;
    std::vector<unsigned> messages;
  } cases[] = {
      {"p", "0\n_printf\n", {}},
      {"q", "0\n", {520, 1090}},  // warnings the analysis hides
      {"r", "1\n", {1089}},  // an error shown as a warning, at any level
  };
  for (const auto &c : cases) {
    std::string name = c.input;
    run_result r = run(compile({name}, "-fp") + codrel(CHIP + " -L" + name + ".report -A" + name + ".as " + name + ".ic"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(message_numbers(r.err), c.messages) << r.err;
    EXPECT_EQ(read_file(dir + "/" + name + ".report"), c.report) << name;
    EXPECT_NE(read_file(dir + "/" + name + ".as").find("_main:"), std::string::npos) << name << ": the code is made too";
  }

  run_result unwritable = run(codrel(CHIP + " -Lmissing/report -Aq.as q.ic"));
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(message_numbers(unwritable.err), (std::vector<unsigned>{520, 1090, 378})) << unwritable.err;
}

TEST_F(CodrelProgram, FeatureListModeAfterTheDebugFileLeavesItEmpty) {
  write_files(dir, {{"in.ic", std::string(VERSION) + "[v _x `i 1 e ]\n"}});
  run_result r = run(codrel("-Dlate.sdb -F -Aout in.ic"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(file_exists(dir + "/late.sdb"));
  EXPECT_EQ(read_file(dir + "/late.sdb"), "");
}

TEST_F(CodrelProgram, AnInputWithErrorsGivesOnlyTheHeader) {
  write_files(dir, {{"bad.ic", std::string(VERSION) + "[v _x `i 1 e ]\n[e = _x -> 1 `i ]\n[a 1 97 0 ]\n"},
                    {"old.ic", "Version 3.1\n[v _y `i 1 e ]\n"}});
  struct {
    const char *input;
    std::vector<unsigned> messages;
  } cases[] = {{"bad.ic", {714}}, {"old.ic", {718}}};
  for (const auto &c : cases) {
    run_result r = run(codrel(CHIP + " -Dout.sdb " + c.input + " out.as"));
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_EQ(message_numbers(r.err), c.messages) << r.err;
    EXPECT_EQ(read_file(dir + "/out.as"), HEADER) << c.input;
  }
}

// A full device for the assembly or the debug file is a numbered message
// with the system's reason and exit status 1, never a quiet success.
// A device as the input (a full one reads as endless zeros) is refused, not
// read for ever.
TEST_F(CodrelProgram, DeviceInputIsRefused) {
  for (const char *args : {"/dev/full out.as", "-Aout.as /dev/full"}) {
    run_result r = run("timeout 20 " + codrel(CHIP + " " + args));
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(message_numbers(r.err), std::vector<unsigned>{3283}) << r.err;
  }
}

TEST_F(CodrelProgram, WritesToAFullDeviceFail) {
  write_files(dir, {{"in.ic", std::string(VERSION) + "[v _x `i 1 e ]\n"}});
  for (const char *args : {"-D/dev/full in.ic out.as", "in.ic /dev/full"}) {
    run_result r = run(codrel(CHIP + " " + args));
    EXPECT_EQ(r.status, 1) << args;
    std::vector<unsigned> numbers = message_numbers(r.err);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 3261u), numbers.end()) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  }
}

TEST_F(CodrelProgram, InputsOutputsAndCommandFiles) {
  write_files(dir, {{"in.ic", std::string(VERSION) + "[v _x `i 1 e ]\n"},
                    {"cmds", CHIP + "\nin.ic\nfromfile.as\n"}});
  run_result r = run(codrel(CHIP) + " < in.ic > stdout.as");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/stdout.as").rfind(HEADER, 0), 0u) << "standard input, standard output";

  r = run(prog("codrel") + " @cmds");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(file_exists(dir + "/fromfile.as"));

  r = run(codrel("-Aout.as in.ic missing.ic missing.lpp"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(message_numbers(r.err), (std::vector<unsigned>{140, 140})) << r.err;
  EXPECT_NE(r.err.find("\n(140) cannot open library file \"missing.lpp\""), std::string::npos)
      << "a library is not reported at a position of the source read before it\n" << r.err;

  r = run(codrel("nosuch.ic out.as"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(message_numbers(r.err), std::vector<unsigned>{141});

  r = run(codrel("-Ano/such/dir/out.as in.ic"));
  EXPECT_EQ(message_numbers(r.err), std::vector<unsigned>{378});
  EXPECT_EQ(r.status, 1);
  r = run(codrel("-Dno/such/dir/out.sdb in.ic out.as"));
  EXPECT_EQ(message_numbers(r.err), std::vector<unsigned>{461});
  EXPECT_EQ(r.status, 1);
}

TEST_F(CodrelProgram, MessagesGoToTheFileOfMinusE) {
  write_files(dir, {{"in.ic", "Version 2.0\n"}});
  run_result r = run(codrel("-E31 in.ic out.as"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(message_numbers(read_file(dir + "/31")), std::vector<unsigned>{718});
}

TEST_F(CodrelProgram, AStackSizePragmaReachesTheCodeGenerator) {
  write_files(dir, {{"s.c", "#pragma stack_size USR_MODE 0x40\nvoid main(void) { }\n"},
                    {"n.c", "#pragma stack_size 64\nvoid main(void) { }\n"}});
  run_result r = run(compile({"s", "n"}) + codrel("s.ic s.as") + "; " + codrel("n.ic n.as"));
  EXPECT_NE(read_file(dir + "/s.as").find("\tGLOBAL __USR_MODE\n\t__USR_MODE\tEQU 040h\n"), std::string::npos);
  EXPECT_EQ(message_numbers(r.err), std::vector<unsigned>{735}) << "a size without a name: " << r.err;
}

// The trees of a function after each stage of building its statements:
// 2 * 3 folded and n - 1 - i put in order, the loop's bound worked out once
// before the loop, the ?: taken apart into jumps and j++ made j += 1. The
// trace changes nothing in the code.
TEST_F(CodrelProgram, TheTreesAfterEachStageOnRequest) {
  write_files(dir, {{"t.c", "unsigned char count(const unsigned char *a, unsigned char n, unsigned char i)\n"
                            "{\n"
                            "    unsigned char j, hits = 0;\n"
                            "    for (j = 0; j < n - 1 - i; j++)\n"
                            "        hits += a[j] ? 2 * 3 : 1;\n"
                            "    return hits;\n"
                            "}\n"
                            "unsigned char table[8];\n"
                            "volatile unsigned char total;\n"
                            "void main(void) { total = count(table, 8, 1); }\n"}});
  const std::string options = CHIP + " -PCOMRAM=0h-5Fh -PRAM=60h-5FFh t.ic ";
  run_result plain = run(compile({"t"}) + real_codrel(options + "plain.as"));
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  run_result r = run("TOVRA18_TRACE_TREES=1 " + real_codrel(options + "traced.as"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/traced.as"), read_file(dir + "/plain.as"));
  const std::string head = "\t:U:(uc _count:(uc\n\t=:uc count@hits:uc 0`uc\n\t=:uc count@j:uc 0`uc\n";
  const std::string bound = "+:i -:i ->:i count@n:uc `i ->:i count@i:uc `i -1`i";
  const std::string hoisted_bound = "\t=:i _count$1:i " + bound + "\n";
  const std::string loop_top = "\t$U:l 1000000005`l\n\t:U:l 1000000002`l\n";
  const std::string choice =
      "\t=+:uc count@hits:uc ?:uc !=:b *U:Cuc +:*Cuc count@a:*Cuc count@j:uc 0`Cuc ::uc 6`uc 1`uc\n";
  const std::string tail = "\t:U:l 1000000003`l\n\t):uc count@hits:uc\n\t$UE:l 1000000001`l\n\t:UE:l 1000000001`l\n";
  const struct {
    const char *stage;
    std::string trees;
  } stages[] = {
      {"folding", head + loop_top + choice + "\t++:uc count@j:uc 1`uc\n\t:U:l 1000000005`l\n" +
                      "\t$:b <:b ->:i count@j:uc `i " + bound + " 1000000002`l\n" + tail},
      {"hoisting", head + hoisted_bound + loop_top + choice + "\t++:uc count@j:uc 1`uc\n\t:U:l 1000000005`l\n" +
                       "\t$:b <:b ->:i count@j:uc `i _count$1:i 1000000002`l\n" + tail},
      {"rewriting", head + hoisted_bound + loop_top +
                        "\t$:b !=:b *U:Cuc +:*Cuc count@a:*Cuc count@j:uc 0`Cuc 400000001`l\n"
                        "\t=+:uc count@hits:uc 1`uc\n\t$U:l 400000002`l\n\t:U:l 400000001`l\n"
                        "\t=+:uc count@hits:uc 6`uc\n\t:U:l 400000002`l\n\t=+:uc count@j:uc 1`uc\n"
                        "\t:U:l 1000000005`l\n\t$:b <:b ->:i count@j:uc `i _count$1:i 1000000002`l\n" + tail},
  };
  // Each build of the function prints the three stages again; the last
  // build's are the trees its code is chosen from.
  size_t last = r.err.rfind("_count after folding:\n");
  ASSERT_NE(last, std::string::npos) << r.err;
  std::string built = r.err.substr(last);
  for (const auto &s : stages) {
    std::string heading = "_count after " + std::string(s.stage) + ":\n";
    size_t at = built.find(heading);
    ASSERT_NE(at, std::string::npos) << s.stage << "\n" << built;
    at += heading.size();
    size_t end = at;
    while (end < built.size() && built[end] == '\t') end = built.find('\n', end) + 1;
    EXPECT_EQ(built.substr(at, end - at), s.trees) << s.stage;
    built = built.substr(end);
  }
}

// codrel waiting on a pipe for its input gets SIGINT; its exit status.
int status_after_interrupt(bool ignored) {
  int in[2];
  if (pipe(in) != 0) return -1;
  std::string path = staged_program("codrel");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    signal(SIGINT, ignored ? SIG_IGN : SIG_DFL);
    execl(path.c_str(), "codrel", CHIP.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  close(in[0]);
  if (write(in[1], VERSION, sizeof VERSION - 1) < 0) return -1;
  sleep(1);
  kill(pid, SIGINT);
  usleep(200000);
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CodrelInterrupt, StopsWith151UnlessInterruptsWereIgnored) {
  EXPECT_EQ(status_after_interrupt(false), 151);
  EXPECT_EQ(status_after_interrupt(true), 0) << "an ignored interrupt stays ignored";
}

// Everyday C that once drew false warnings or lost code: subtracting one
// from an index or a pointer, a truncating cast over a choice of constants,
// a loop on a post-decrement, and choices lowered through temporaries in a
// function prepared more than once. Only the one genuinely unused
// parameter is reported, and the loop keeps its test.
TEST_F(CodrelProgram, EverydayExpressionsCompileWithoutFalseWarnings) {
  write_files(dir, {{"t.c", "typedef struct { unsigned limb[4]; unsigned char used; } big_t;\n"
                            "big_t big;\n"
                            "char tmp[8], letters[26];\n"
                            "const char *cursor = \"hello\";\n"
                            "static void set(big_t *b, long d, unsigned char borrow)\n"
                            "{\n"
                            "    b->limb[b->used - 1] = (unsigned)(d + (borrow ? 0x10000L : 0));\n"
                            "    b->used = b->limb[1] ? 2 : b->limb[0] ? 1 : 0;\n"
                            "}\n"
                            "static unsigned char count(unsigned n, unsigned char unused)\n"
                            "{\n"
                            "    unsigned char c = 0;\n"
                            "    while (n-- > 0)\n"
                            "        c++;\n"
                            "    return c;\n"
                            "}\n"
                            "int main(void)\n"
                            "{\n"
                            "    char *p = tmp + sizeof tmp - 1;\n"
                            "    *p = letters[*cursor - 'a'];\n"
                            "    set(&big, -5, 1);\n"
                            "    big.used += count(3, 0);\n"
                            "    return big.used + *p;\n"
                            "}\n"}});
  run_result r = run(compile({"t"}) + codrel(CHIP + " t.ic out.as"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "t.c: 11: (1090) \"unused\" is never used (warning)\n");
  std::string as = read_file(dir + "/out.as");
  size_t body = as.find("\n_count:\n"), end = as.find("__end_of_count:", body);
  ASSERT_NE(body, std::string::npos) << as;
  EXPECT_NE(as.substr(body, end - body).find("\t; $\n"), std::string::npos)
      << "the loop still tests n\n" << as.substr(body, end - body);
}

// The parser's corpus of valid programs as one whole program, through the
// real code selection: what codrel says of it is what a careful reader of
// the sources would say too (two parameters no code reads, and recursion
// where autos live at fixed addresses), besides the operators no pattern
// covers yet.
TEST_F(CodrelProgram, TheParsersCorpusAsOneProgram) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(TOVRA_PARSER_CORPUS)) {
    std::filesystem::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
    if (entry.path().extension() == ".c") names.push_back(entry.path().stem());
  }
  std::sort(names.begin(), names.end());
  std::string inputs;
  for (const std::string &n : names) inputs += " " + n + ".ic";
  run_result r = run(compile(names) + real_codrel(CHIP + " -Aall.as" + inputs));
  EXPECT_EQ(r.status, 1) << r.err;
  // Statements the starter patterns do not cover are named by operator,
  // until the error limit; everything else said is as before.
  std::vector<std::string> lines;
  size_t uncovered = 0;
  std::istringstream said(r.err);
  for (std::string line; std::getline(said, line);) {
    bool by_operator = line.find("(702) no code pattern covers operator \"") != std::string::npos ||
                       line.find("(706) no code pattern fits operator \"") != std::string::npos;
    uncovered += by_operator;
    if (!by_operator && line.find("too many errors") == std::string::npos) lines.push_back(line);
  }
  EXPECT_GT(uncovered, 0u) << r.err;
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "calc.c: 42: (1089) recursive call to function \"_primary\": its parameters and autos live "
                       "at fixed addresses",
                       "calc.c: 59: (1089) recursive call to function \"_term\": its parameters and autos live at "
                       "fixed addresses",
                       "calc.c: 81: (1089) recursive call to function \"_expression\": its parameters and autos "
                       "live at fixed addresses",
                       "lists.c: 146: (1089) recursive call to function \"_merge_sort\": its parameters and autos "
                       "live at fixed addresses",
                       "lists.c: 182: (1090) \"context\" is never used (warning)",
                       "registers.c: 55: (1090) \"t\" is never used (warning)",
                       "sorting.c: 33: (1089) recursive call to function \"_quick_sort\": its parameters and autos "
                       "live at fixed addresses",
                   }));
}

}  // namespace
