// Whole builds with stand-in passes: a test installation whose bin folder
// holds a script for every pass that logs its arguments and writes what the
// next pass reads. Each case compares the passes run, their argument
// vectors, the exit status and the message numbers with an expected file.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "objtext.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

const std::string fixtures = std::string(TOVRA_TEST_DIR) + "/fixtures/build";
const char *const pass_programs[] = {"lumet", "prevo",   "parsk",  "codrel", "quelm", "jointa",
                                     "imprel", "tessik", "forvane", "bindle", "tallik"};

void replace_all(std::string &text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

struct build_run {
  int status;
  std::string output;  // standard output and standard error
};

// A test installation (bin with the stand-ins, dat, lib, include), a work
// folder the driver runs in and a folder for its temporary files.
class build_harness {
 public:
  build_harness() {
    inst = root_.path() + "/inst";
    work = root_.path() + "/work";
    tmp = root_.path() + "/tmp";
    for (const char *d : {"/inst/bin", "/inst/dat", "/inst/lib", "/inst/include", "/work", "/tmp"})
      fs::create_directories(root_.path() + d);
    for (const char *p : pass_programs) {
      fs::copy_file(fixtures + "/standin.sh", inst + "/bin/" + p);
      fs::permissions(inst + "/bin/" + p, fs::perms::owner_all);
    }
    for (const char *f : {"en_msgs.txt", "tovra-18.ini"})
      fs::copy_file(std::string(TOVRA_SOURCE_DIR) + "/dat/" + f, inst + "/dat/" + f);
    std::ofstream(inst + "/lib/doprnt.c") << "/* printf */\n";
    for (const char *f : {"main.c", "util.c", "lowlevel.as"}) write(f, "/* source */\n");
    registry_ = root_.path() + "/registry";
    build_run setup = run({"--setup=" + inst});
    EXPECT_EQ(setup.status, 0) << setup.output;
    fs::remove(log_path());
  }

  std::string write(const std::string &name, const std::string &contents) const {
    std::string path = work + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  std::string log_path() const { return root_.path() + "/log"; }
  std::string pid_path() const { return root_.path() + "/pid"; }

  // Starts tovra18 in the work folder; its output goes to a file, or to the
  // descriptor given.
  pid_t start(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {},
              int output_fd = -1) const {
    std::vector<std::string> words = {std::string(TOVRA_STAGE) + "/bin/tovra18"};
    words.insert(words.end(), args.begin(), args.end());
    std::map<std::string, std::string> all = {
        {"TOVRA18_REGISTRY", registry_}, {"STANDIN_LOG", log_path()}, {"STANDIN_MAP", fixtures + "/standin.map"},
        {"STANDIN_PID", pid_path()}, {"TMPDIR", tmp}};
    for (const auto &[name, value] : env) {
      std::string v = value;
      replace_all(v, "$FIXTURES", fixtures);
      all[name] = v;
    }
    std::string output = root_.path() + "/output";
    pid_t pid = fork();
    if (pid == 0) {
      for (const char *v : {"TOVRA18_OPTIONS", "TEMP", "TMP", "STANDIN_FAIL", "STANDIN_CRASH", "STANDIN_SLEEP", "STANDIN_WARN", "STANDIN_MINOR",
                            "STANDIN_SYMBOLS", "STANDIN_PRINTF", "STANDIN_RECORDS"})
        unsetenv(v);
      for (const auto &[name, value] : all) setenv(name.c_str(), value.c_str(), 1);
      if (chdir(work.c_str()) != 0) _exit(127);
      FILE *out = output_fd >= 0 ? (dup2(output_fd, fileno(stdout)) >= 0 ? stdout : nullptr)
                                 : freopen(output.c_str(), "w", stdout);
      if (!out || dup2(fileno(stdout), fileno(stderr)) < 0 || !freopen("/dev/null", "r", stdin)) _exit(127);
      // As a shell starts it, whatever the test runner does with SIGPIPE.
      signal(SIGPIPE, SIG_DFL);
      std::vector<char *> argv;
      for (std::string &w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }

  build_run wait(pid_t pid) const {
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(root_.path() + "/output")};
  }

  build_run run(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {}) const {
    return wait(start(args, env));
  }

  // Paths of the installation, the work and temporary folders, and the
  // temporary names (numbered by first use) in a stable form.
  std::string normalise(std::string text) const {
    std::map<std::string, std::string> temps;
    std::string prefix = tmp + "/tov";
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
      std::string name = text.substr(at, prefix.size() + 6);
      if (!temps.count(name)) temps[name] = "$TMP" + std::to_string(temps.size() + 1);
      text.replace(at, name.size(), temps[name]);
    }
    replace_all(text, inst, "$INST");
    replace_all(text, work, "$WORK");
    // The build's staging folder.
    for (size_t at = text.find(".tov"); at != std::string::npos; at = text.find(".tov", at + 1))
      if (text.size() >= at + 10) text.replace(at, 10, "$STAGE");
    return text;
  }

  // The logged runs of the named passes (all when none are named).
  std::string log(const std::vector<std::string> &passes = {}) const {
    std::istringstream in(normalise(read_file(log_path())));
    std::string line, kept;
    bool keep = false;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] != '\t')
        keep = passes.empty() || std::find(passes.begin(), passes.end(), line) != passes.end();
      if (keep) kept += line + "\n";
    }
    return kept;
  }

  std::vector<std::string> temporaries_left() const {
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(tmp)) left.push_back(e.path().filename().string());
    return left;
  }

  std::string inst, work, tmp;

 private:
  scratch_dir root_;
  std::string registry_;
};

// The expected file holds the status, the message numbers and the log; with
// TOVRA_UPDATE_EXPECTED set in the environment it is written instead.
void expect_matches(const std::string &name, const build_run &r, const std::string &log) {
  std::string numbers;
  for (unsigned n : tag_numbers(r.output)) numbers += " " + std::to_string(n);
  std::string actual = "status " + std::to_string(r.status) + "\nmessages" + numbers + "\n" + log;
  std::string path = fixtures + "/" + name + ".expected";
  if (getenv("TOVRA_UPDATE_EXPECTED")) std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, read_file(path)) << name << "\n" << r.output;
}

struct build_case {
  const char *name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::vector<std::string> passes;  // the passes the expected file holds; empty: all
};

const build_case build_cases[] = {
    {"one_c_file", {"--chip=18F452", "main.c"}, {}, {}},
    {"two_c_files", {"--chip=18F452", "main.c", "util.c"}, {}, {}},
    {"c_and_assembly", {"--chip=18F452", "--output=intel", "main.c", "lowlevel.as"}, {}, {}},
    {"compile_only", {"--chip=18F452", "-C", "main.c", "util.c", "lowlevel.as"}, {}, {}},
    {"stop_at_assembly", {"--chip=18F452", "-S", "main.c", "lowlevel.as"}, {}, {}},
    {"preprocess_only", {"--chip=18F452", "--pre", "main.c", "lowlevel.as"}, {}, {}},
    {"object_library", {"--chip=18F452", "--output=lib,intel", "main.c", "util.c"}, {}, {}},
    {"pcode_library", {"--chip=18F452", "--output=lpp", "main.c", "util.c"}, {}, {}},
    {"runtime_no_startup", {"--chip=18F452", "--output=intel", "--runtime=no_startup", "main.c"}, {}, {}},
    {"runtime_temporary_startup", {"--chip=18F452", "--output=intel", "--runtime=-keep", "main.c"}, {}, {"quelm", "jointa"}},
    {"runtime_without_clib", {"--chip=18F452", "--output=intel", "--runtime=-clib", "-Lmine", "main.c"}, {}, {"codrel", "jointa"}},
    {"runtime_clib_libraries", {"--chip=18F452", "--output=intel", "-Lmine", "--double=32", "--errata=lfsr", "main.c"}, {}, {"codrel", "jointa"}},
    {"failing_parser", {"--chip=18F452", "main.c", "util.c"}, {{"STANDIN_FAIL", "parsk"}}, {}},
    {"failing_listing", {"--chip=18F452", "-Q", "main.c", "util.c"}, {{"STANDIN_FAIL", "lumet"}}, {}},
    {"failing_compile_makes_no_library", {"--chip=18F452", "--output=lib", "-C", "main.c"}, {{"STANDIN_FAIL", "codrel"}}, {}},
    // The parser's feature records: the analysis runs first.
    {"printf_analysis", {"--chip=18F452", "--output=intel", "main.c"},
     {{"STANDIN_PRINTF", "_printf\\t5\\n_sprintf\\t16777216\\n"}, {"STANDIN_RECORDS", "1"}},
     {"lumet", "prevo", "parsk", "codrel"}},
    // None, but the code generated ahead read a feature name (from a
    // library): the analysis runs, and the code is generated again.
    {"printf_analysis_after_code", {"--chip=18F452", "--output=intel", "main.c"},
     {{"STANDIN_PRINTF", "_printf\\t5\\n"}}, {"lumet", "prevo", "parsk", "codrel"}},
    {"printf_analysis_after_own_assembly", {"--chip=18F452", "-S", "--opt=-asm", "main.c"},
     {{"STANDIN_PRINTF", "_printf\\t5\\n"}}, {"codrel"}},
    {"assembly_preprocessed", {"--chip=18F452", "--output=intel", "-P", "-N40", "-X", "lowlevel.as"}, {}, {}},
    {"interrupts_and_absolute_functions",
     {"--chip=18F452", "--output=intel", "--codeoffset=200", "--errata=+resetram", "-L-Pfoo=bar", "-L-Pbar=", "-L-N",
      "main.c"},
     {{"STANDIN_SYMBOLS", "$FIXTURES/program.sym"}}, {"jointa"}},
    {"output_formats",
     {"--chip=18F452", "--output=inhx032,bin,mot,cod,elf", "--fill=3FFF@0-1000", "--serial=1234@7F00",
      "--checksum=0-7FFF@7FFE", "--errata=+bsr15", "--runtime=+download", "main.c"},
     {}, {"imprel", "tessik", "forvane"}},
    {"fill_every_code_range", {"--chip=18F452", "--output=intel", "--fill=FFFF", "main.c"}, {}, {"tessik"}},
    {"fill_off", {"--chip=18F452", "--output=intel", "--fill=off", "main.c"}, {}, {"tessik"}},
    {"j_chip", {"--chip=18F25J10", "--output=intel", "main.c"}, {}, {"jointa", "tessik"}},
    {"cross_reference", {"--chip=18F452", "--output=intel", "--cr=main.crf", "main.c"}, {}, {"parsk", "tallik"}},
    {"morvel_ide", {"--chip=18F452", "--output=intel", "--ide=morvel", "main.c"}, {{"STANDIN_FAIL", "imprel"}},
     {"prevo", "parsk", "codrel", "jointa", "imprel"}},
    {"map_and_symbol_files", {"--chip=18F452", "--output=intel", "-M", "-Gprog.sym", "main.c"}, {}, {"jointa"}},
    {"debug_build_and_common_options",
     {"--chip=18F452", "--output=intel", "-D__DEBUG=1", "--debugger=icd2", "--warn=-2", "--errors=5",
      "--msgdisable=1234", "main.c"},
     {}, {"prevo", "codrel", "jointa"}},
    {"dependency_scan", {"--chip=18F452", "--scandep", "main.c", "lowlevel.as"}, {}, {}},
    {"studio_ide", {"--chip=18F452", "--ide=studio", "-C", "main.c"}, {}, {"prevo"}},
    {"realice_without_optimisation", {"--chip=18F452", "--output=intel", "--opt=none", "--debugger=realice", "main.c"},
     {}, {"parsk", "codrel", "quelm", "jointa"}},
};

TEST(driver_build, pass_sequences_and_argument_vectors) {
  for (const build_case &c : build_cases) {
    build_harness h;
    build_run r = h.run(c.args, c.env);
    expect_matches(c.name, r, h.log(c.passes));
    EXPECT_TRUE(h.temporaries_left().empty()) << c.name << ": " << ::testing::PrintToString(h.temporaries_left());
  }
}


// Code generated ahead of the printf analysis stands only where the
// analysis would have let it: its messages follow the analysis's, and when
// the analysis fails nothing of it is left.
TEST(driver_build, code_generated_ahead_of_the_printf_analysis) {
  struct ahead_case {
    const char *name;
    std::map<std::string, std::string> env;
    int status;
    std::string said;       // the stand-ins' lines of the output
    size_t codrel_runs;
    std::string assembly;   // main.as after the build (it held "old")
  };
  const ahead_case cases[] = {
      {"clean", {}, 0, "", 1, "codrel output\n"},
      {"minor warning", {{"STANDIN_MINOR", "codrel"}}, 0, "codrel: stand-in minor warning\n", 1, "codrel output\n"},
      {"warning", {{"STANDIN_WARN", "codrel"}}, 0, "codrel analysis: stand-in warning\ncodrel: stand-in warning\n", 2,
       "codrel output\n"},
      {"failing", {{"STANDIN_FAIL", "codrel"}}, 1, "codrel: stand-in failure\n", 2, "old\n"},
  };
  for (const ahead_case &c : cases) {
    build_harness h;
    h.write("main.as", "old\n");
    build_run r = h.run({"--chip=18F452", "-S", "--opt=-asm", "main.c"}, c.env);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
    std::string said;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
      if (line.find("stand-in") != std::string::npos) said += line + "\n";
    EXPECT_EQ(said, c.said) << c.name;
    std::string log = h.log({"codrel"});
    size_t runs = 0;
    for (size_t at = log.find("codrel\n"); at != std::string::npos; at = log.find("codrel\n", at + 1)) runs++;
    EXPECT_EQ(runs, c.codrel_runs) << c.name << "\n" << log;
    EXPECT_EQ(read_file(h.work + "/main.as"), c.assembly) << c.name;
    EXPECT_TRUE(h.temporaries_left().empty()) << c.name << ": " << ::testing::PrintToString(h.temporaries_left());
  }
}

TEST(driver_build, a_pass_that_cannot_be_started_fails_the_build) {
  build_harness h;
  fs::remove(h.inst + "/bin/forvane");
  build_run r = h.run({"--chip=18F452", "main.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tag_numbers(r.output), (std::vector<unsigned>{900, 908})) << r.output;
  EXPECT_NE(r.output.find("No such file or directory"), std::string::npos) << r.output;
  EXPECT_TRUE(h.temporaries_left().empty());
}

TEST(driver_build, per_pass_option_files) {
  build_harness h;
  // --getoption starts no pass; each linker run rewrites the file.
  build_run got = h.run({"--chip=18F452", "--output=intel", "--getoption=jointa,link.opt", "main.c"});
  EXPECT_EQ(got.status, 0) << got.output;
  EXPECT_EQ(h.log(), "");
  std::string options = read_file(h.work + "/link.opt");
  EXPECT_EQ(options.rfind("-ACODE=00h-03FFFhx2\n", 0), 0u) << options;
  EXPECT_EQ(options.find("-pparam0=BANK0"), std::string::npos);  // the final link's set
  EXPECT_NE(options.find("\n-pidata=CODE,irdata=CODE,ibigdata=CODE,ifardata=CODE\n"), std::string::npos);

  // More lines than either link stage has configurable arguments.
  std::string many_lines;
  for (int i = 1; i <= 45; i++) many_lines += "-pline" + std::to_string(i) + "=CODE\n";
  struct option_case {
    const char *name;
    const char *option;
    const char *file;  // contents of the option file
    std::vector<std::string> passes;
  };
  const option_case cases[] = {
      {"setoption_empty_file", "--setoption=jointa,link.opt", "", {"jointa"}},
      {"setoption_fewer_lines", "--setoption=jointa,link.opt", "-ACODE=0-1FFF\n-pfirst=CODE\n-psecond=CODE\n", {"jointa"}},
      {"setoption_more_lines", "--setoption=jointa,link.opt", many_lines.c_str(), {"jointa"}},
      {"setoption_fixed_pass", "--setoption=imprel,conv.opt", "-x\n-y\n", {"imprel"}},
      {"setoption_off", "--setoption=tessik,OFF", nullptr, {"imprel", "tessik"}},
  };
  for (const option_case &c : cases) {
    build_harness each;
    if (c.file) each.write(strchr(c.option, ',') + 1, c.file);
    build_run r = each.run({"--chip=18F452", "--output=intel", "-L-pbss=80h", c.option, "main.c"});
    expect_matches(c.name, r, each.log(c.passes));
  }

  build_harness missing;
  build_run r = missing.run({"--chip=18F452", "--setoption=jointa,nofile", "main.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tag_numbers(r.output), std::vector<unsigned>{899}) << r.output;
  EXPECT_EQ(missing.log({"jointa"}), "");
  EXPECT_TRUE(missing.temporaries_left().empty());
}

TEST(driver_build, arguments_reach_passes_whole_and_are_shown_with_minus_v) {
  build_harness h;
  h.write("my dir/main.c", "/* source */\n");
  build_run once = h.run({"--chip=18F452", "--output=intel", "-Q", "-V", "my dir/main.c"});
  EXPECT_EQ(once.status, 0) << once.output;
  EXPECT_NE(h.log({"lumet"}).find("\tmy dir/main.c\n"), std::string::npos) << h.log({"lumet"});
  std::string shown = h.normalise(once.output);
  EXPECT_EQ(shown.rfind("lumet --edf=$INST/dat/en_msgs.txt \"my dir/main.c\" main.lst\n", 0), 0u) << shown;

  build_run twice = h.run({"--chip=18F452", "--output=intel", "-Q", "-V", "-V", "--noexec", "main.c"});
  EXPECT_EQ(twice.status, 0) << twice.output;
  shown = h.normalise(twice.output);
  EXPECT_EQ(shown.rfind("$INST/bin/lumet --edf=$INST/dat/en_msgs.txt main.c main.lst\n", 0), 0u) << shown;
  EXPECT_NE(shown.find("\n$INST/bin/tessik "), std::string::npos);
  // --noexec starts nothing, and nothing fails for the files it did not make.
  EXPECT_TRUE(tag_numbers(twice.output).empty()) << twice.output;
}

TEST(driver_build, noexec_runs_no_pass) {
  build_harness h;
  build_run r = h.run({"--chip=18F452", "-Q", "--noexec", "main.c", "lowlevel.as"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
  EXPECT_FALSE(fs::exists(h.log_path()));
  EXPECT_TRUE(h.temporaries_left().empty());
}

TEST(driver_build, time_lists_stages_in_order_of_first_use) {
  build_harness h;
  build_run r = h.run({"--chip=18F452", "-Q", "--output=intel", "--time", "main.c"});
  EXPECT_EQ(r.status, 0) << r.output;
  size_t at = r.output.find("Compilation stage times:\n");
  ASSERT_NE(at, std::string::npos) << r.output;
  std::vector<std::string> names;
  std::istringstream lines(r.output.substr(at));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (line.size() > 5 && line.compare(line.size() - 5, 5, " secs") == 0) line.resize(line.size() - 5);
    names.push_back(line.substr(0, line.find_last_not_of(" .0123456789") + 1));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Preprocessor", "Parser", "Code generator", "Assembler", "Linker",
                                             "Output file conversion", "TOTAL"}));
  EXPECT_NE(r.output.find(" secs\n"), std::string::npos);
}

TEST(driver_build, an_interrupted_build_exits_2_without_temporaries) {
  build_harness h;
  pid_t pid = h.start({"--chip=18F452", "--output=intel", "--runtime=-keep", "main.c"}, {{"STANDIN_SLEEP", "parsk"}});
  std::string pid_file = h.pid_path();
  for (int i = 0; i < 500 && !fs::exists(pid_file); i++) usleep(10000);
  ASSERT_TRUE(fs::exists(pid_file));
  usleep(50000);
  kill(pid, SIGINT);
  build_run r = h.wait(pid);
  pid_t sleeper = std::stoi(read_file(pid_file));
  kill(sleeper, SIGKILL);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_TRUE(h.temporaries_left().empty()) << ::testing::PrintToString(h.temporaries_left());
}


// The final module is written from the prelink's symbol file; its body is
// the one the start-up tests expect for that file. A module of ours from an
// earlier build is replaced; a start-up module of the user's own is not.
TEST(driver_build, runtime_keep_leaves_the_start_up_module_beside_the_objects) {
  std::vector<std::string> args = {"--chip=18F452", "--runtime=+config", "--warn=-1", "--output=intel", "main.c"};
  std::map<std::string, std::string> env = {
      {"STANDIN_SYMBOLS", std::string(TOVRA_TEST_DIR) + "/fixtures/startup/program.sym"}};
  build_harness h;
  build_run r = h.run(args, env);
  // The symbol file sets a configuration word the chip does not have.
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(tag_numbers(r.output), (std::vector<unsigned>{1311, 1311, 1311, 1311, 1311, 1311, 1354}));
  std::string module = read_file(h.work + "/startup.as");
  std::string body = read_file(std::string(TOVRA_TEST_DIR) + "/fixtures/startup/final_18F452.as");
  ASSERT_GT(module.size(), body.size());
  EXPECT_EQ(module.substr(module.size() - body.size()), body);
  EXPECT_EQ(module.rfind("\n\t; Quenlor C PRO for the PIC18 MCU Family V9.63PL3\n\n\t; Auto-generated runtime startup "
                         "code for final link stage.\n\n\t;\n\t; Compiler options:\n\t;\n\t; --chip=18F452 "
                         "--runtime=+config --warn=-1 --output=intel main.c\n\t;\n\n\n",
                         0),
            0u);
  EXPECT_TRUE(fs::exists(h.work + "/startup.obj"));
  EXPECT_NE(h.log({"quelm"}).find("\t-lstartup.lst\n"), std::string::npos);

  h.write("startup.as", module + "; old\n");
  EXPECT_EQ(h.run(args, env).status, 1);
  EXPECT_EQ(read_file(h.work + "/startup.as"), module);

  // The user's own module stays; the build's is a work file of its own.
  h.write("startup.as", "; my start-up code\n");
  fs::remove(h.work + "/startup.obj");
  build_run mine = h.run(args, env);
  EXPECT_EQ(tag_numbers(mine.output).front(), 3296u) << mine.output;
  EXPECT_EQ(read_file(h.work + "/startup.as"), "; my start-up code\n");
  EXPECT_FALSE(fs::exists(h.work + "/startup.obj"));
  EXPECT_NE(h.log({"quelm"}).find("\t$STAGE/startup.as\n"), std::string::npos);
  EXPECT_TRUE(h.temporaries_left().empty());
}


// What the user's own objects define and say of their functions reaches the
// code generator; the objects follow the program's own in the link.
TEST(driver_build, user_objects_tell_the_code_generator_what_they_define) {
  build_harness h;
  h.write("user.obj", object_text()
                          .define("_helper")
                          .define("_main")
                          .define("__x")
                          .define("plain")
                          .record(IO_FNINFO, object_text::bytes({5}) + object_text::text("_helper") +
                                                 object_text::u32(2) + object_text::u32(3) + object_text::bytes({1}) +
                                                 object_text::text("_helper") + object_text::text("_other"))
                          .end());
  build_run r = h.run({"--chip=18F452", "--output=intel", "main.c", "user.obj"});
  expect_matches("user_objects", r, h.log({"codrel", "jointa"}));
}


// A ".usb" description is compiled through the C written from it; a bad
// one is reported and its source skipped.
TEST(driver_build, usb_descriptions_are_compiled_as_c) {
  build_harness h;
  h.write("gadget.usb", read_file(std::string(TOVRA_TEST_DIR) + "/fixtures/usb/custom.usb"));
  build_run r = h.run({"--chip=18F452", "--output=intel", "-C", "gadget.usb"});
  expect_matches("usb_description", r, h.log({"lumet", "prevo", "parsk"}));

  build_harness bad;
  bad.write("broken.usb", "no such keyword\n");
  build_run failed = bad.run({"--chip=18F452", "--output=intel", "-C", "broken.usb", "main.c"});
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_EQ(bad.log({"lumet"}), "lumet\n\t--edf=$INST/dat/en_msgs.txt\n\tmain.c\n\tmain.lst\n");
  EXPECT_EQ(bad.log({"codrel"}), "");
}


// -E makes the error file the standard error of the driver and its passes.
TEST(driver_build, the_error_file_takes_every_message) {
  build_harness h;
  build_run r = h.run({"--chip=18F452", "-Eerrors.txt", "main.c"}, {{"STANDIN_FAIL", "parsk"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output.find("stand-in failure"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(h.work + "/errors.txt"), "parsk: stand-in failure\n");
}


// Without a prelink the final link has no symbol file of this build to read;
// one left by an earlier build must not steer it.
TEST(driver_build, no_startup_ignores_an_old_symbol_file) {
  build_harness h;
  h.write("main.sym", read_file(fixtures + "/program.sym"));
  build_run r = h.run({"--chip=18F452", "--output=intel", "--runtime=no_startup", "main.c"});
  EXPECT_EQ(r.status, 0) << r.output;
  std::string link = h.log({"jointa"});
  EXPECT_NE(link.find("\t-o$STAGE/l.obj\n"), std::string::npos);
  EXPECT_EQ(link.find("-pparam1=BANK1"), std::string::npos) << link;
  EXPECT_EQ(link.find("-prparam=COMRAM"), std::string::npos) << link;
}

}  // namespace

namespace {

// The work folder's entries, each name with its contents.
std::map<std::string, std::string> folder_files(const std::string &folder) {
  std::map<std::string, std::string> files;
  for (const auto &e : fs::directory_iterator(folder))
    files[e.path().filename().string()] = e.is_regular_file() ? read_file(e.path().string()) : "<not a file>";
  return files;
}

}  // namespace

// An output option naming one of the build's inputs stops the build before
// anything is written, naming both; the input stays as it was.
TEST(driver_build, an_output_named_after_an_input_is_refused) {
  const std::vector<std::vector<std::string>> cases = {
      {"-Emain.c", "main.c"},         {"-E+main.c", "main.c"},         {"-Mmain.c", "main.c"},
      {"-Gmain.c", "main.c"},         {"--cr=main.c", "main.c"},       {"main.c", "util.obj", "-Outil"},
      {"main.c", "boot.hex", "-Oboot"}, {"main.c", "startup.as"},       {"-S", "main.c", "main.as"},
      {"main.c", "util.obj", "-O./sub/../util"},
  };
  for (const std::vector<std::string> &c : cases) {
    build_harness h;
    for (const char *f : {"util.obj", "boot.hex", "startup.as", "main.as"}) h.write(f, std::string("user's ") + f);
    fs::create_directories(h.work + "/sub");
    std::map<std::string, std::string> before = folder_files(h.work);
    std::vector<std::string> args = {"--chip=18F452", "--output=intel"};
    args.insert(args.end(), c.begin(), c.end());
    build_run r = h.run(args);
    std::string what = ::testing::PrintToString(c);
    EXPECT_EQ(r.status, 1) << what << r.output;
    EXPECT_EQ(tag_numbers(r.output), std::vector<unsigned>{3260}) << what << r.output;
    EXPECT_EQ(h.log(), "") << what;
    EXPECT_EQ(folder_files(h.work), before) << what;
    EXPECT_TRUE(h.temporaries_left().empty()) << what;
  }
  // -O naming an input's base name is fine where the extensions differ.
  build_harness h;
  EXPECT_EQ(h.run({"--chip=18F452", "--output=intel", "-Omain", "main.c"}).status, 0);
}

// The outputs are made aside and put in place only when every one of them
// was made: a failed link or image step leaves the old files as they were
// and the work folder without the build's own files.
TEST(driver_build, a_failed_build_leaves_the_old_outputs) {
  for (const char *failing : {"jointa", "imprel", "tessik", "forvane"}) {
    build_harness h;
    for (const char *f : {"main.hex", "main.sym", "main.map", "main.sdb", "main.hxl", "main.cof", "l.obj"})
      h.write(f, std::string("old ") + f);
    std::map<std::string, std::string> before = folder_files(h.work);
    build_run r = h.run({"--chip=18F452", "--output=intel,mcof", "-M", "main.c"}, {{"STANDIN_FAIL", failing}});
    EXPECT_EQ(r.status, 1) << failing << r.output;
    std::map<std::string, std::string> after = folder_files(h.work);
    // The debug file goes beside the object just before the symbol converter
    // reads it there, and back when the build fails.
    for (const auto &[name, text] : before) EXPECT_EQ(after[name], text) << failing << " " << name;
    for (const auto &[name, text] : after)
      EXPECT_TRUE(before.count(name) || name == "main.lst" || name == "main.pre" || name == "main.parsk" ||
                  name == "startup.as" || name == "startup.obj" || name == "startup.lst" || name == "main.obj")
          << failing << " left " << name;
    EXPECT_TRUE(h.temporaries_left().empty()) << failing;
  }
  // A build that succeeds replaces them; the user's l.obj is not the linker's.
  build_harness h;
  h.write("main.hex", "old\n");
  h.write("l.obj", "user's\n");
  build_run r = h.run({"--chip=18F452", "--output=intel", "main.c"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(h.work + "/main.hex"), "imprel output\n");
  EXPECT_EQ(read_file(h.work + "/l.obj"), "user's\n");
  for (const auto &[name, text] : folder_files(h.work)) EXPECT_NE(name.rfind(".tov", 0), 0u) << name;
}

// Files a build names for itself belong to it alone: the linked object,
// the raw cross-reference file, the function list and the start-up module
// are made in the staging folder, and a start-up module of the user's own
// in the object folder stays.
TEST(driver_build, work_files_take_no_user_files_name) {
  build_harness h;
  for (const char *f : {"l.obj", "tallik.tmp", "funclist", "startup.as", "obj/funclist", "obj/startup.as"})
    h.write(f, std::string("user's ") + f);
  std::map<std::string, std::string> before = folder_files(h.work), before_obj = folder_files(h.work + "/obj");
  build_run r = h.run({"--chip=18F452", "--output=intel", "--objdir=obj", "--cr=main.crf", "main.c"},
                      {{"STANDIN_SYMBOLS", "$FIXTURES/program.sym"}});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(tag_numbers(r.output), std::vector<unsigned>{3296}) << r.output;
  std::map<std::string, std::string> after = folder_files(h.work), after_obj = folder_files(h.work + "/obj");
  for (const auto &[name, text] : before) EXPECT_EQ(after[name], text) << name;
  for (const auto &[name, text] : before_obj) EXPECT_EQ(after_obj[name], text) << name;
  EXPECT_FALSE(fs::exists(h.work + "/obj/startup.obj"));
  EXPECT_EQ(read_file(h.work + "/main.crf"), "tallik output\n");
  std::string log = h.log({"parsk", "jointa", "imprel", "tallik"});
  EXPECT_EQ(log.find("l.obj\n"), log.find("$STAGE/l.obj\n") + 7) << log;
  EXPECT_NE(log.find("\t-c$STAGE/tallik.tmp\n"), std::string::npos) << log;
  EXPECT_TRUE(h.temporaries_left().empty());
}

// -G or -M naming a device writes through it; the node stays. A private node, in
// the test's own folder, only where the test may make one.
TEST(driver_build, a_device_named_as_an_output_is_written_through) {
  build_harness h;
  std::string node = h.work + "/nulldev";
  if (geteuid() != 0 || mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "needs root";
  // A full device: the build fails with the system's reason and the old
  // image stays.
  std::string full = h.work + "/fulldev";
  ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  for (const char *option : {"-Gfulldev", "-Mfulldev"}) {
    h.write("main.hex", "old\n");
    build_run r = h.run({"--chip=18F452", "--output=intel", option, "main.c"},
                        {{"STANDIN_SYMBOLS", "$FIXTURES/program.sym"}});
    EXPECT_EQ(r.status, 1) << option << r.output;
    EXPECT_EQ(tag_numbers(r.output), std::vector<unsigned>{3261}) << option << r.output;
    EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << option << r.output;
    EXPECT_EQ(read_file(h.work + "/main.hex"), "old\n") << option;
  }
  // The map file is read for the summaries before it is written through.
  for (const char *option : {"-Gnulldev", "-Mnulldev"}) {
    build_run r = h.run({"--chip=18F452", "--output=intel", option, "main.c"},
                        {{"STANDIN_SYMBOLS", "$FIXTURES/program.sym"}});
    EXPECT_EQ(r.status, 0) << option << r.output;
    EXPECT_NE(r.output.find("Memory Summary:"), std::string::npos) << option << r.output;
    struct stat st;
    ASSERT_EQ(stat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << option;
    EXPECT_EQ(st.st_rdev, makedev(1, 3)) << option;
  }
}

// SIGINT, SIGTERM and SIGHUP each end the running pass (and what it
// started) and the build, status 2, with nothing of the build left.
TEST(driver_build, a_stop_signal_ends_the_pass_and_leaves_nothing) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (const char *pass : {"parsk", "jointa"}) {
      build_harness h;
      pid_t pid = h.start({"--chip=18F452", "--output=intel", "--cr=main.crf", "main.c"}, {{"STANDIN_SLEEP", pass}});
      std::string pid_file = h.pid_path();
      for (int i = 0; i < 500 && read_file(pid_file).empty(); i++) usleep(10000);
      ASSERT_FALSE(read_file(pid_file).empty());
      pid_t sleeper = std::stoi(read_file(pid_file));
      kill(pid, sig);
      build_run r = h.wait(pid);
      EXPECT_EQ(r.status, 2) << sig << pass << r.output;
      // The stand-in ended with the driver, not after it.
      EXPECT_NE(kill(sleeper, 0), 0) << sig << pass;
      if (kill(sleeper, 0) == 0) kill(sleeper, SIGKILL);
      EXPECT_TRUE(h.temporaries_left().empty()) << sig << pass << ::testing::PrintToString(h.temporaries_left());
      for (const auto &[name, text] : folder_files(h.work))
        EXPECT_TRUE(name == "main.c" || name == "util.c" || name == "lowlevel.as" || name == "main.lst" ||
                    name == "main.pre" || name == "main.parsk" || name == "main.obj" || name == "startup.as" ||
                    name == "startup.obj")
            << sig << pass << " left " << name;
    }
  }
}

// tovra18 | head -1: the reader is gone before the build ends. The build
// stops as on any stop signal, status 2, with nothing of it left.
TEST(driver_build, a_closed_output_pipe_ends_the_build_and_leaves_nothing) {
  build_harness h;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  pid_t pid = h.start({"--chip=18F452", "--output=intel", "main.c"}, {}, ends[1]);
  close(ends[1]);
  build_run r = h.wait(pid);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(h.temporaries_left().empty()) << ::testing::PrintToString(h.temporaries_left());
  for (const auto &[name, text] : folder_files(h.work))
    EXPECT_TRUE(name == "main.c" || name == "util.c" || name == "lowlevel.as") << " left " << name;
}

// A build killed outright (a CI job's time limit, the OOM killer) takes its
// running pass with it: none goes on alone holding the caller's pipe.
TEST(driver_build, a_killed_build_leaves_no_pass_running) {
  for (const char *pass : {"prevo", "jointa"}) {
    build_harness h;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t pid = h.start({"--chip=18F452", "--output=intel", "main.c"}, {{"STANDIN_SLEEP", pass}}, ends[1]);
    close(ends[1]);
    std::string pid_file = h.pid_path();
    for (int i = 0; i < 500 && read_file(pid_file).empty(); i++) usleep(10000);
    ASSERT_FALSE(read_file(pid_file).empty()) << pass;
    pid_t sleeper = std::stoi(read_file(pid_file));
    kill(pid, SIGKILL);
    h.wait(pid);
    // The pipe ends when its last writer, the pass, is gone.
    bool ended = false;
    for (int i = 0; i < 500 && !ended; i++) {
      pollfd p = {ends[0], POLLIN, 0};
      char buffer[4096];
      ended = poll(&p, 1, 10) == 1 && read(ends[0], buffer, sizeof buffer) == 0;
    }
    close(ends[0]);
    EXPECT_TRUE(ended) << pass << ": the pipe is still held";
    // Gone, or a zombie that whoever adopted it has not reaped yet.
    std::string stat;
    bool running = true;
    for (int i = 0; i < 500 && running; i++) {
      stat = read_file("/proc/" + std::to_string(sleeper) + "/stat");
      running = !stat.empty() && stat.find(") Z ") == std::string::npos;
      if (running) usleep(10000);
    }
    EXPECT_FALSE(running) << pass << ": still running: " << stat;
    if (running) kill(sleeper, SIGKILL);
  }
}

// A pass that dies by a signal (a crash, or killed from outside) leaves
// neither the draft of its output nor its temporary files: the build fails
// and its folders hold what a failed pass leaves.
TEST(driver_build, a_pass_killed_by_a_signal_leaves_no_files) {
  for (const char *pass : {"prevo", "parsk", "codrel", "quelm"}) {
    build_harness h;
    build_run r = h.run({"--chip=18F452", "--output=intel", "main.c", "lowlevel.as"}, {{"STANDIN_CRASH", pass}});
    EXPECT_EQ(r.status, 1) << pass << r.output;
    EXPECT_NE(r.output.find("139"), std::string::npos) << pass << r.output;
    for (const auto &[name, text] : folder_files(h.work))
      EXPECT_EQ(std::count(name.begin(), name.end(), '.'), 1) << pass << " left " << name;
    EXPECT_TRUE(h.temporaries_left().empty()) << pass << ::testing::PrintToString(h.temporaries_left());
  }
  build_harness h;
  pid_t pid = h.start({"--chip=18F452", "--output=intel", "main.c"}, {{"STANDIN_SLEEP", "parsk"}});
  std::string pid_file = h.pid_path();
  for (int i = 0; i < 500 && read_file(pid_file).empty(); i++) usleep(10000);
  ASSERT_FALSE(read_file(pid_file).empty());
  kill(std::stoi(read_file(pid_file)), SIGKILL);
  build_run r = h.wait(pid);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(tag_numbers(r.output), std::vector<unsigned>{908}) << r.output;
  for (const auto &[name, text] : folder_files(h.work)) EXPECT_NE(name.rfind("main.parsk", 0), 0u) << name;
  EXPECT_TRUE(h.temporaries_left().empty()) << ::testing::PrintToString(h.temporaries_left());
}

// A file whose name begins with "-" reaches every pass as a file, never as
// one of its options; "--" ends the driver's options as it does GCC's.
TEST(driver_build, names_beginning_with_a_dash_stay_file_names) {
  const std::vector<std::vector<std::string>> cases = {
      {"./-Evictim.c"}, {"--", "-Evictim.c"}, {"--", "./-Evictim.c"}};
  for (const std::vector<std::string> &c : cases) {
    build_harness h;
    h.write("-Evictim.c", "/* source */\n");
    h.write("victim.obj", "user's\n");
    std::vector<std::string> args = {"--chip=18F452", "--output=intel"};
    args.insert(args.end(), c.begin(), c.end());
    build_run r = h.run(args);
    std::string what = ::testing::PrintToString(c);
    EXPECT_EQ(r.status, 0) << what << r.output;
    EXPECT_EQ(h.log({"lumet"}), "lumet\n\t--edf=$INST/dat/en_msgs.txt\n\t./-Evictim.c\n\t./-Evictim.lst\n") << what;
    // Every file a pass is given stands apart from its options.
    std::istringstream lines(h.log());
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(line.find("\t-Evictim"), std::string::npos) << what << line;
    EXPECT_TRUE(fs::exists(h.work + "/-Evictim.hex")) << what;
    EXPECT_EQ(read_file(h.work + "/victim.obj"), "user's\n") << what;
  }
  // After "--" not even a legacy chip option is one.
  build_harness h;
  h.write("-18F452.c", "/* source */\n");
  build_run r = h.run({"--chip=18F452", "--output=intel", "--", "-18F452.c"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(tag_numbers(r.output).empty()) << r.output;
  EXPECT_NE(h.log({"lumet"}).find("\t./-18F452.c\n"), std::string::npos) << h.log({"lumet"});
}

// A temporary folder that takes no file stops the build with the folder and
// the reason, before any pass runs; no name is made up in its place.
TEST(driver_build, a_temporary_folder_that_takes_no_file_stops_the_build) {
  build_harness h;
  build_run r = h.run({"--chip=18F452", "main.c"}, {{"TMPDIR", h.tmp + "/missing"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tag_numbers(r.output), std::vector<unsigned>{3290}) << r.output;
  EXPECT_NE(r.output.find(h.tmp + "/missing\": No such file or directory"), std::string::npos) << r.output;
  EXPECT_EQ(h.log(), "");
}

// A failure after the link (the cross-reference listing, an output that
// cannot be put where it was named) moves no output: the old image, debug
// and symbol files stay, and none of the build's own is left.
TEST(driver_build, a_failure_after_the_link_leaves_the_old_outputs) {
  struct late_case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::vector<unsigned> messages;
  };
  const late_case cases[] = {
      {{"--cr=main.crf"}, {{"STANDIN_FAIL", "tallik"}}, {908}},
      {{"--cr=missing/main.crf"}, {}, {3261}},
      {{"-Mmissing/main.map"}, {}, {3261}},
      {{"-Gmissing/main.sym"}, {}, {3261}},
      {{"-Mfolder"}, {}, {3261}},
  };
  for (const late_case &c : cases) {
    build_harness h;
    fs::create_directories(h.work + "/folder");
    for (const char *f : {"main.hex", "main.sym", "main.cof", "main.sdb"}) h.write(f, std::string("old ") + f);
    std::map<std::string, std::string> before = folder_files(h.work);
    std::vector<std::string> args = {"--chip=18F452", "--output=intel,mcof"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("main.c");
    std::string what = ::testing::PrintToString(c.args);
    build_run r = h.run(args, c.env);
    EXPECT_EQ(r.status, 1) << what << r.output;
    EXPECT_EQ(tag_numbers(r.output), c.messages) << what << r.output;
    std::map<std::string, std::string> after = folder_files(h.work);
    for (const auto &[name, text] : before) EXPECT_EQ(after[name], text) << what << " " << name;
    for (const auto &[name, text] : after)
      EXPECT_TRUE(before.count(name) || name == "main.lst" || name == "main.pre" || name == "main.parsk" ||
                  name == "main.obj" || name == "startup.as" || name == "startup.obj" || name == "startup.lst")
          << what << " left " << name;
    EXPECT_TRUE(fs::is_empty(h.work + "/folder")) << what;
  }
}

// -O naming a folder is refused before anything is written.
TEST(driver_build, an_output_name_naming_a_folder_is_refused) {
  for (const char *option : {"-Osub/", "-O.", "-O..", "-Osub/.."}) {
    build_harness h;
    fs::create_directories(h.work + "/sub");
    std::map<std::string, std::string> before = folder_files(h.work);
    build_run r = h.run({"--chip=18F452", option, "main.c"});
    EXPECT_EQ(r.status, 1) << option << r.output;
    EXPECT_EQ(tag_numbers(r.output), std::vector<unsigned>{3293}) << option << r.output;
    EXPECT_EQ(h.log(), "") << option;
    EXPECT_EQ(folder_files(h.work), before) << option;
    EXPECT_TRUE(fs::is_empty(h.work + "/sub")) << option;
  }
}
