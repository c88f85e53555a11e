// Builds as build systems run them, with the real programs: two builds at
// once in one folder, a source named like the driver's work files, a disk
// that fills up. No user file may change and no failure may exit 0.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include "tests/e2e.h"

namespace fs = std::filesystem;
using e2e::folder;
using e2e::program;

namespace {

const char *const program_a =
    "unsigned char a_count;\nvoid main(void) { while (a_count < 7) a_count++; }\n";
const char *const program_b =
    "unsigned int b_total;\nunsigned char b_table[] = {1, 2, 3, 4};\n"
    "void main(void) { unsigned char i; for (i = 0; i < 4; i++) b_total += b_table[i] * 9; }\n";

struct setup {
  folder dir;
  setup() {
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "tmp");
    dir.write("registry", "");
  }
  std::string command(const std::string &args) const {
    return "cd '" + (dir / "work") + "' && TOVRA18_REGISTRY='" + (dir / "registry") + "' TMPDIR='" + (dir / "tmp") +
           "' " + program("tovra18") + " --chip=18F452 --output=intel " + args;
  }
  run_result build(const std::string &args) const { return run_in(dir.path, command(args)); }
};

std::vector<std::string> hidden_entries(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind(".tov", 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

// make -j: two programs built at the same time in one folder, with and
// without folders of their own, give the images of a build alone.
TEST(BuildFiles, TwoBuildsAtOnceInOneFolderGiveTheImagesOfSerialBuilds) {
  setup s;
  s.dir.write("work/a.c", program_a);
  s.dir.write("work/b.c", program_b);
  fs::create_directories(s.dir / "work/outa");
  fs::create_directories(s.dir / "work/outb");
  struct variant {
    const char *a_args, *b_args, *a_hex, *b_hex;
  };
  const variant variants[] = {
      {"a.c", "b.c", "a.hex", "b.hex"},
      {"--outdir=outa --objdir=outa a.c", "--outdir=outb --objdir=outb b.c", "outa/a.hex", "outb/b.hex"},
  };
  for (const variant &v : variants) {
    ASSERT_EQ(s.build(v.a_args).status, 0);
    ASSERT_EQ(s.build(v.b_args).status, 0);
    std::string a_alone = s.dir.read(std::string("work/") + v.a_hex), b_alone = s.dir.read(std::string("work/") + v.b_hex);
    ASSERT_FALSE(a_alone.empty());
    ASSERT_NE(a_alone, b_alone);
    for (int round = 0; round < 8; round++) {
      // Each through a shell of its own, with its own output files.
      auto both = [&](const char *args, const char *tag) {
        return std::async(std::launch::async, [&s, args, tag] {
          std::string cmd = s.command(args) + " >'" + (s.dir / tag) + ".out' 2>&1";
          int raw = system(cmd.c_str());
          return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        });
      };
      auto a = both(v.a_args, "a"), b = both(v.b_args, "b");
      int a_status = a.get(), b_status = b.get();
      EXPECT_EQ(a_status, 0) << s.dir.read("a.out");
      EXPECT_EQ(b_status, 0) << s.dir.read("b.out");
      EXPECT_EQ(s.dir.read(std::string("work/") + v.a_hex), a_alone) << v.a_args << " round " << round;
      EXPECT_EQ(s.dir.read(std::string("work/") + v.b_hex), b_alone) << v.b_args << " round " << round;
    }
  }
  EXPECT_TRUE(hidden_entries(s.dir / "work").empty());
  EXPECT_TRUE(fs::is_empty(s.dir / "tmp"));
}

// The same build in folders of other names, run again later: every file it
// makes is the same, byte for byte, in every format. The time stamps come
// from SOURCE_DATE_EPOCH; no name of the build's own work folder, or of a
// temporary file, is written into any file.
TEST(BuildFiles, TheSameBuildGivesTheSameFilesWhereverItRuns) {
  const char *const option_sets[] = {
      "-M --summary=mem,file --output=intel,mot,tek,aahex,ubrof,bin,inhx032,cod,cof,mcof,elf",
      "-M -Goff --runtime=-keep --output=mot,ubrof,cod,elf",
      "--asmlist -M -Gprog.sym --output=intel,mcof",
  };
  for (const char *options : option_sets) {
    std::map<std::string, std::string> first;
    for (const char *place : {"work", "a/much/longer/folder/work", "work", "b/work"}) {
      setup s;
      std::string work = s.dir / place;
      fs::create_directories(work);
      s.dir.write(std::string(place) + "/main.c", program_b);
      run_result r = run_in(s.dir.path, "cd '" + work + "' && SOURCE_DATE_EPOCH=1700000000 TOVRA18_REGISTRY='" +
                                            (s.dir / "registry") + "' TMPDIR='" + (s.dir / "tmp") + "' " +
                                            program("tovra18") + " --chip=18F452 -Q " + options + " main.c");
      ASSERT_EQ(r.status, 0) << options << r.out << r.err;
      std::map<std::string, std::string> files;
      for (const auto &e : fs::directory_iterator(work)) files[e.path().filename().string()] = read_file(e.path());
      if (first.empty()) {
        first = files;
        continue;
      }
      EXPECT_EQ(files.size(), first.size()) << options;
      for (const auto &[name, text] : first) EXPECT_TRUE(files[name] == text) << options << ": " << name << " in " << place;
    }
    if (first.count("main.cof")) {
      const std::string &cof = first["main.cof"];
      ASSERT_GT(cof.size(), 8u);
      EXPECT_EQ(uint8_t(cof[4]) | uint8_t(cof[5]) << 8 | uint8_t(cof[6]) << 16 | uint32_t(uint8_t(cof[7])) << 24,
                1700000000u);
    }
  }
}

// A source whose name begins with "-" is a file to every pass: none takes
// it, or a file named after it, for one of its options (to them -E names a
// file to append messages to).
TEST(BuildFiles, ASourceNamedLikeAnOptionBuilds) {
  setup s;
  s.dir.write("work/-Evictim.c", program_a);
  s.dir.write("work/victim.obj", "user's\n");
  for (const char *args : {"./-Evictim.c", "-- -Evictim.c"}) {
    fs::remove(s.dir / "work/-Evictim.hex");
    run_result r = s.build(args);
    EXPECT_EQ(r.status, 0) << args << r.out << r.err;
    EXPECT_TRUE(s.dir.exists("work/-Evictim.hex")) << args;
    EXPECT_EQ(s.dir.read("work/victim.obj"), "user's\n") << args;
  }
  for (const auto &e : fs::directory_iterator(s.dir / "work")) {
    std::string name = e.path().filename().string();
    if (name.find("victim") != std::string::npos) {
      EXPECT_TRUE(name == "victim.obj" || name.rfind("-Evictim.", 0) == 0) << name;
    }
  }
}

// Odd source names build the image of the same program under a plain name:
// one holding newlines (shaped as an instruction) reaches the assembly only
// where it cannot end a line (the start-up module's comment, the source
// lines an assembler listing interleaves); one whose work files ("x.parsk")
// reach the system's limit on a name is still written through temporaries.
TEST(BuildFiles, OddSourceNamesBuildTheSameImage) {
  setup s;
  s.dir.write("work/plain.c", program_a);
  for (const std::string &stem : {std::string("x\n\tnop\n;"), std::string(NAME_MAX - 6, 'n')}) {
    s.dir.write("work/" + stem + ".c", program_a);
    for (const char *options : {"", "--asmlist "}) {
      run_result plain = s.build(options + std::string("plain.c"));
      ASSERT_EQ(plain.status, 0) << options << plain.out << plain.err;
      run_result odd = s.build(options + ("'" + stem + ".c'"));
      EXPECT_EQ(odd.status, 0) << options << odd.out << odd.err;
      EXPECT_EQ(s.dir.read("work/" + stem + ".hex"), s.dir.read("work/plain.hex")) << options;
    }
  }
}

// A source may take the name the linker's output once had.
TEST(BuildFiles, ASourceNamedLikeTheLinkedObjectBuilds) {
  setup s;
  s.dir.write("work/l.c", program_a);
  run_result r = s.build("l.c");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(s.dir.exists("work/l.hex"));
}

// A program stopped by SIGTERM, SIGHUP, SIGINT or SIGPIPE (a reader that
// went away) while it reads its input, its outputs open: it ends at once, as
// SIGINT ends it, and leaves neither an output nor a temporary file. The
// input is a pipe the test holds open and never writes.
TEST(BuildFiles, AStopSignalLeavesNoOutputAndNoTemporary) {
  struct program_case {
    const char *name;
    std::vector<std::string> args;  // "in" is the pipe
    int status;                     // of its own; -1: it ends by the signal
  };
  const program_case cases[] = {
      {"prevo", {"in", "out.pre"}, -1},
      {"parsk", {"in", "out.parsk"}, 4},
      {"codrel", {"-PPIC18F452,1,0x7FFF,0,31,1,0", "in", "out.as"}, 151},
      {"jointa", {"-oout.obj", "-mout.map", "in"}, -1},
      {"imprel", {"in", "out.hex"}, -1},
      {"tallik", {"-Oout.crf", "in"}, -1},
      {"lumet", {"in", "out.lst"}, -1},
  };
  for (const program_case &c : cases) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) {
      SCOPED_TRACE(std::string(c.name) + " " + strsignal(sig));
      folder dir;
      fs::create_directories(dir / "tmp");
      std::string fifo = dir / "in";
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      std::vector<std::string> words = {staged_program(c.name)};
      words.insert(words.end(), c.args.begin(), c.args.end());
      pid_t pid = fork();
      if (pid == 0) {
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        int null = open("/dev/null", O_RDWR);
        if (chdir(dir.path.c_str()) != 0 || null < 0) _exit(127);
        for (int fd : {0, 1, 2}) dup2(null, fd);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) signal(s, SIG_DFL);
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
      }
      // Once the program holds the pipe and something beside it stands in
      // the folder, its outputs are open.
      int writer = -1;
      for (int i = 0; i < 500 && writer < 0; i++) {
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) usleep(10000);
      }
      ASSERT_GE(writer, 0);
      auto entries = [&dir] {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
      };
      for (int i = 0; i < 500 && entries().size() < 3; i++) usleep(10000);
      EXPECT_GT(entries().size(), 2u) << "no output was open";
      kill(pid, sig);
      int status = 0;
      pid_t ended = 0;
      for (int i = 0; i < 500 && ended == 0; i++) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) usleep(10000);
      }
      close(writer);
      if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      EXPECT_EQ(ended, pid) << "still running after the signal";
      if (c.status < 0)
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
      EXPECT_EQ(entries(), (std::vector<std::string>{"in", "tmp"}));
      EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
  }
}

// A disk that fills up during the build: the build fails with the system's
// reason and leaves no image. A small file system of the test's own, where
// the test may mount one (as root); skipped elsewhere.
TEST(BuildFiles, AFullDiskFailsTheBuildAndLeavesNoImage) {
  setup s;
  std::string mount_point = s.dir / "work/full";
  fs::create_directories(mount_point);
  if (geteuid() != 0 || mount("tovra_full", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  struct unmount_at_end {
    std::string path;
    ~unmount_at_end() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{mount_point};
  s.dir.write("work/main.c", program_b);
  s.dir.write("work/full/main.hex", "old image\n");
  // Each size of free room fails at another step of the build: in a pass,
  // which names the file it could not write, or in the driver's own writing
  // (the start-up module, the outputs put in place), which gives the
  // system's reason.
  bool system_reason_seen = false;
  for (int room_kb : {0, 4, 8, 16, 24}) {
    std::string filler = mount_point + "/filler";
    fs::remove(filler);
    fs::remove(mount_point + "/main.obj");
    {
      std::ofstream f(filler, std::ios::binary);
      std::string block(1024, 'x');
      for (int kb = 0; kb < 64 - 4 - room_kb; kb++) f << block;
    }
    run_result r = s.build("--outdir=full --objdir=full main.c");
    std::string said = r.out + r.err;
    EXPECT_NE(r.status, 0) << room_kb << "\n" << said;
    bool reason = said.find("No space left on device") != std::string::npos;
    system_reason_seen = system_reason_seen || reason;
    EXPECT_TRUE(reason || said.find("full/") != std::string::npos) << room_kb << "\n" << said;
    for (const char *output : {"main.sym", "main.cof", "main.sdb", "main.hxl", "funclist", "l.obj"})
      EXPECT_FALSE(s.dir.exists(std::string("work/full/") + output)) << room_kb << " " << output;
    EXPECT_EQ(s.dir.read("work/full/main.hex"), "old image\n") << room_kb;
    EXPECT_TRUE(hidden_entries(mount_point).empty()) << room_kb;
  }
  EXPECT_TRUE(system_reason_seen);
  EXPECT_TRUE(fs::is_empty(s.dir / "tmp"));
}

// Each program that writes to a disk that is full says so with the system's
// reason, fails, and leaves no file of its own there. Outputs named on the
// command line and standard output sent there by the shell (whose empty
// file stays: "shell.*") alike. A small file system of the test's own, as
// above.
TEST(BuildFiles, AFullDiskIsReportedWithTheSystemsReasonByEveryProgram) {
  folder dir;
  std::string full = dir / "full";
  fs::create_directories(full);
  if (geteuid() != 0 || mount("tovra_full", full.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  struct unmount_at_end {
    std::string path;
    ~unmount_at_end() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{full};
  {
    std::ofstream f(full + "/filler", std::ios::binary);
    f << std::string(64 * 1024, 'x');
  }
  dir.write("m.c", "int x;\nvoid main(void) { x = 1; }\n");
  dir.write("m.pre", "int x;\nvoid main(void) { x = 1; }\n");
  dir.write("main.as", "\tpsect\ttext,class=CODE,reloc=2\n_main:\n\treturn\n\tglobal\t_main\n");
  ASSERT_EQ(dir.run(program("quelm") + " -18F452 -omain.obj main.as"), 0) << dir.read("err");
  struct full_case {
    std::string command;
    int status;
    unsigned message;
  };
  const full_case cases[] = {
      {program("lumet") + " m.c full/m.lst", 255, 3261},
      {program("lumet") + " m.c > full/shell.lst", 255, 3261},
      {program("parsk") + " m.pre full/m.parsk", 1, 3261},
      {program("parsk") + " m.pre > full/shell.parsk", 1, 234},
      {program("quelm") + " -18F452 -ofull/main.obj main.as", 1, 3261},
      {program("quelm") + " -18F452 -a main.as > full/shell.as", 1, 3261},
      {program("bindle") + " r full/main.lib main.obj", 1, 3261},
  };
  for (const full_case &c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(dir.run(c.command), c.status);
    std::string err = dir.read("err");
    EXPECT_EQ(message_numbers(err), std::vector<unsigned>{c.message}) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    for (const auto &e : fs::directory_iterator(full)) {
      std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "filler" || name.rfind("shell.", 0) == 0) << "left " << name;
    }
  }
}

// An input given empty: a source (C, assembly) is valid but yields nothing,
// so its translator warns and goes on; a format that holds a header or
// records from its first byte (intermediate code, objects, libraries, hex
// images, symbol files) is refused with an error naming it, and nothing is
// written.
TEST(BuildFiles, AnEmptyInputIsNamedByEveryProgram) {
  folder dir;
  for (const char *name : {"e.c", "e.pre", "e.as", "e.parsk", "e.obj", "e.lib", "e.lpp", "e.hex", "e.sym"})
    dir.write(name, "");
  dir.write("main.c", "unsigned char x;\nvoid main(void) { x = 1; }\n");
  fs::create_directories(dir / "registry_home");
  std::string driver = "TOVRA18_REGISTRY='" + (dir / "registry") + "' TMPDIR='" + (dir / "registry_home") + "' " +
                       program("tovra18") + " --chip=18F452 -Q ";
  struct empty_case {
    std::string command;
    int status;
    unsigned message;
    const char *output;  // that it must not write, or null
  };
  const empty_case cases[] = {
      {program("prevo") + " e.c o.pre", 0, 3331, nullptr},
      {program("parsk") + " e.pre o.parsk", 0, 3331, nullptr},
      {program("quelm") + " -18F452 -oq.obj e.as", 0, 3331, nullptr},
      {program("codrel") + " -PPIC18F452,1,0x7FFF,0,31,1,0 e.parsk o.as", 1, 3330, "o.as"},
      {program("jointa") + " -oo.obj e.obj", 1, 3330, "o.obj"},
      {program("jointa") + " -oo.obj e.lib", 1, 3330, "o.obj"},
      {program("imprel") + " e.obj o.hex", 1, 3330, "o.hex"},
      {program("pellow") + " -n_x e.obj", 1, 3330, nullptr},
      {program("tessik") + " e.hex -Oo.hex", 1, 3330, "o.hex"},
      {program("forvane") + " e.sym -ocoff o.cof", 1, 3330, "o.cof"},
      {program("bindle") + " r o.lib e.obj", 1, 3330, "o.lib"},
      {program("bindle") + " o e.lib", 1, 3330, nullptr},
      {driver + "main.c e.obj", 1, 3330, "main.hex"},
      {driver + "main.c e.lib", 1, 3330, "main.hex"},
      {driver + "main.c e.hex", 1, 3330, "main.hex"},
      {driver + "main.c e.lpp", 1, 3330, "main.hex"},
  };
  for (const empty_case &c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(dir.run(c.command), c.status) << dir.read("out") << dir.read("err");
    std::string said = dir.read("out") + dir.read("err");
    std::vector<unsigned> numbers = message_numbers(said);
    EXPECT_TRUE(std::find(numbers.begin(), numbers.end(), c.message) != numbers.end()) << said;
    if (c.status != 0 && !numbers.empty()) {
      EXPECT_EQ(numbers.front(), c.message) << said;
    }
    if (c.output) {
      EXPECT_FALSE(dir.exists(c.output));
    }
  }
  for (const char *name : {"e.obj", "e.lib"}) EXPECT_EQ(dir.read(name), "") << name;
}

// The librarian replaces its library whole: a folder, a pipe (which would
// also block the reading) or a device named as the library is refused and
// stays what it was.
TEST(BuildFiles, TheLibrarianRefusesALibraryThatIsNoFile) {
  folder dir;
  fs::create_directories(dir / "folder.lib");
  ASSERT_EQ(mkfifo((dir / "pipe.lib").c_str(), 0600), 0);
  std::vector<std::pair<std::string, unsigned>> cases = {{"folder.lib", 3282}, {"pipe.lib", 3283}};
  // A device node of the test's own (as root): one that reads as endless zeros.
  if (geteuid() == 0 && mknod((dir / "zero.lib").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0)
    cases.push_back({"zero.lib", 3283});
  for (const auto &[name, message] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dir.run("timeout 10 " + program("bindle") + " o " + name), 1);
    EXPECT_EQ(message_numbers(dir.read("err")), std::vector<unsigned>{message}) << dir.read("err");
    struct stat st;
    ASSERT_EQ(lstat((dir / name).c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
  }
}
