/*
 * Tests the operating-system layer: temporary file and folder names and their removal, path text
 * operations, file identity and replacement, sorting and searching, and running programs under
 * stop signals. It also covers output files that replace their target only when finished, and
 * small text, environment and time helpers. Cases that need a fresh process start the host_probe
 * program through the shell and read its standard output, so cleanup at exit and fatal messages
 * can be seen. scratch_dir gives a test its own folder, and scoped_env restores environment
 * variables afterwards, so cases do not leak into each other.
 */
#include "common/osdep.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/alloc.h"

namespace fs = std::filesystem;

namespace {

// Sets (or unsets, with nullopt) an environment variable for one scope.
class scoped_env {
 public:
  // Remembers whether the variable was set, and to what, before changing it. An empty string is a
  // value and is set, not removed.
  scoped_env(const char *name, std::optional<std::string> value) : name_(name) {
    if (const char *old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // Puts back the earlier value, or unsets the variable if there was none.
  ~scoped_env() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  // Empty when the variable was unset at construction.
  std::optional<std::string> old_;
};

// A fresh empty folder, removed with everything in it at the end of the test.
class scratch_dir {
 public:
  scratch_dir() {
    std::string pattern = (fs::temp_directory_path() / "osdep_test.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer with a unique suffix and creates the folder;
    // pattern.data() gives it the writable buffer it needs.
    path_ = mkdtemp(pattern.data());
  }
  ~scratch_dir() { fs::remove_all(path_); }
  const fs::path &path() const { return path_; }
  // Gives a string rather than a path, so results pass straight to c_str() and to the os_
  // functions.
  std::string operator/(const std::string &name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Runs a command and gives its standard output.
std::string run(const std::string &command) {
  std::string out;
  // popen runs the text through /bin/sh, so variable assignments and redirections in it work. Only
  // standard output is read, which is why callers add 2>&1 to see error text.
  FILE *pipe = popen(command.c_str(), "r");
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  // Text after the last newline is dropped, so a final line without a newline is not returned.
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Copies an allocated result and releases it with xfree; null becomes "(null)".
std::string take(char *s) {
  std::string out = s ? s : "(null)";
  xfree(s);
  return out;
}

// ---- Temporary files ----

TEST(OsTemp, FolderComesFromTheFirstVariableSet) {
  // TEMP is tried before TMP and TMPDIR, and a trailing separator is dropped, so names never hold
  // "//". An empty TEMP gives the folder ".", and with none set the folder is /tmp.
  scratch_dir d1, d2, d3;
  using opt = std::optional<std::string>;
  struct {
    opt temp, tmp, tmpdir;
    std::string folder;
  } cases[] = {
      {d1.path().string(), d2.path().string(), d3.path().string(), d1.path().string()},
      {std::nullopt, d2.path().string() + "/", d3.path().string(), d2.path().string()},
      {std::nullopt, std::nullopt, d3.path().string(), d3.path().string()},
      {std::string(""), d2.path().string(), std::nullopt, "."},  // an empty TEMP is not passed over
      {std::nullopt, std::nullopt, std::nullopt, "/tmp"},
  };
  for (const auto &c : cases) {
    scoped_env e1("TEMP", c.temp), e2("TMP", c.tmp), e3("TMPDIR", c.tmpdir);
    std::string name = take(os_tempname());
    EXPECT_EQ(fs::path(name).parent_path().string(), c.folder) << name;
    EXPECT_EQ(name.find("//"), std::string::npos) << name;
    // Each name is created on the spot, and os_remove_temps deletes every name handed out so far.
    EXPECT_TRUE(os_file_exists(name.c_str())) << "created at once: " << name;
    os_remove_temps();
    EXPECT_FALSE(os_file_exists(name.c_str())) << name;
  }
}

TEST(OsTemp, NamesAreDistinctAndRemovedTogether) {
  scratch_dir dir;
  scoped_env e("TEMP", dir.path().string());
  std::vector<std::string> names;
  for (int i = 0; i < 20; i++) names.push_back(take(os_tempname()));
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  // std::unique returns end only when no two neighbours in the sorted copy are equal, so the
  // twenty names were distinct.
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
  os_remove_temps();
  // The folder is empty afterwards, so removal took every file and nothing else was left.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// No name is made up in place of one the system could not make: another
// user could take it first, or plant it as a link to a file of ours. The
// program stops, naming the folder and the reason.
TEST(OsTemp, AFolderThatTakesNoFileStopsTheProgram) {
  for (const char *kind : {"temps", "folder"}) {
    // --edf reaches msg_common_option in host_probe, which loads the message text. The echo prints
    // the child's exit status after its combined output.
    std::string out = run("TEMP=/nonexistent/folder " HOST_PROBE " " + std::string(kind) +
                          " 1 --edf=" TOVRA_STAGE "/dat/en_msgs.txt 2>&1; echo status $?");
    EXPECT_EQ(out, "(3290) cannot make a temporary file in \"/nonexistent/folder\": No such file or directory\n"
                   "status 1\n")
        << kind;
  }
}

// A temporary folder goes at exit with the files put in it.
TEST(OsTemp, AFolderIsRemovedWithItsFiles) {
  scratch_dir dir;
  // The child makes one folder under TEMP and puts a file in it before exiting. The scratch folder
  // being empty afterwards shows that the folder went together with its file.
  std::vector<std::string> made = lines_of(run("TEMP=" + dir.path().string() + " " HOST_PROBE " folder 1"));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(fs::path(made[0]).parent_path(), dir.path());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(OsTemp, ProgramRemovesItsTemporaryFilesAtExitUnlessKept) {
  scratch_dir dir;
  std::string env = "TEMP=" + dir.path().string() + " ";
  // The names are checked after the child has exited, so their absence shows removal at exit.
  std::vector<std::string> removed = lines_of(run(env + HOST_PROBE " temps 3"));
  ASSERT_EQ(removed.size(), 3u);
  for (const std::string &name : removed) EXPECT_FALSE(os_file_exists(name.c_str())) << name;

  // keep makes the child call os_keep_temps(1) first, so these files remain until scratch_dir
  // removes them.
  std::vector<std::string> kept = lines_of(run(env + HOST_PROBE " temps 2 keep"));
  ASSERT_EQ(kept.size(), 2u);
  for (const std::string &name : kept) EXPECT_TRUE(os_file_exists(name.c_str())) << name;
}

// ---- Paths ----

TEST(OsPath, JoinUsesOneSeparator) {
  struct {
    const char *dir, *name, *joined;
  } cases[] = {
      {"a", "b", "a/b"},
      {"a/", "/b", "a/b"},
      {"/", "b", "/b"},
      {"a/", "b/c", "a/b/c"},
      {"", "b", nullptr},
      {nullptr, "b", nullptr},
  };
  // Extra separators at the seam are dropped. An empty or null folder gives null rather than the
  // bare name.
  for (const auto &c : cases) {
    char *joined = os_path_join(c.dir, c.name);
    if (c.joined)
      EXPECT_STREQ(joined, c.joined) << c.dir << " + " << c.name;
    else
      EXPECT_EQ(joined, nullptr);
    xfree(joined);
  }
}

TEST(OsPath, NormaliseRemovesDotsRunsAndTrailingSeparators) {
  struct {
    const char *path, *normal;
  } cases[] = {
      {"/a/./b//c/../d", "/a/b/d"},
      {"a//b///c", "a/b/c"},
      {"/a/b/", "/a/b"},
      {"/", "/"},
      {"//", "/"},
      {"/..", "/"},
      {"/a/..", "/"},
      {"a/..", "."},
      {"a/../../b", "../b"},
      {"../../x", "../../x"},
      {"a/.", "a"},
      {"./a", "./a"},
      {"./..", ".."},
      {"a/.../b", "a/.../b"},
      {"a/..b/c", "a/..b/c"},
      {"", ""},
  };
  // The cases cover these rules: "." parts and repeated separators go, and "x/.." cancels out.
  // ".." stays at the root, and leading ".." parts of a relative path are kept. A result that
  // would be empty becomes ".", while empty input stays empty. Names that merely start with dots
  // are ordinary names.
  for (const auto &c : cases) EXPECT_EQ(take(os_normalise(c.path)), c.normal) << c.path;
}

TEST(OsPath, BasenameDirnameAndAbsolute) {
  struct {
    const char *path, *base, *dir;
    bool absolute;
  } cases[] = {
      {"/usr/bin/prog", "prog", "/usr/bin", true},
      {"bin/prog", "prog", "bin", false},
      {"prog", "prog", nullptr, false},
      {"/prog", "prog", "/", true},
      {"dir/", "", "dir", false},
      {"a\\b", "a\\b", nullptr, false},
  };
  // Only "/" separates, so a backslash is part of the name, and a name with no separator has a
  // null folder. os_dirname's result is released with xfree; os_basename's is not.
  for (const auto &c : cases) {
    EXPECT_STREQ(os_basename(c.path), c.base) << c.path;
    char *dir = os_dirname(c.path);
    if (c.dir)
      EXPECT_STREQ(dir, c.dir) << c.path;
    else
      EXPECT_EQ(dir, nullptr) << c.path;
    xfree(dir);
    EXPECT_EQ(os_is_absolute(c.path), c.absolute) << c.path;
  }
  EXPECT_EQ(os_basename(nullptr), nullptr);
  EXPECT_EQ(os_dirname(nullptr), nullptr);
  EXPECT_FALSE(os_is_absolute(nullptr));
}

// Runs the body with the current directory set to `dir`.
template <typename F>
void in_directory(const fs::path &dir, F body) {
  // EXPECT failures inside body don't return early, so the old directory is put back after them.
  fs::path old = fs::current_path();
  fs::current_path(dir);
  body();
  fs::current_path(old);
}

TEST(OsPath, AbsoluteAndRelativeToTheCurrentDirectory) {
  scratch_dir scratch;
  fs::create_directories(scratch.path() / "work" / "sub");
  fs::create_directories(scratch.path() / "workshop");
  // The resolved forms are used so that expected texts match what the current directory reports.
  std::string work = fs::canonical(scratch.path() / "work").string();
  std::string root = fs::canonical(scratch.path()).string();
  in_directory(work, [&] {
    // A relative path is joined to the current folder and then normalised.
    EXPECT_EQ(take(os_abs_path("sub/../x.c")), work + "/x.c");
    EXPECT_EQ(take(os_abs_path(".")), work);
    EXPECT_EQ(take(os_abs_path("/a//b/")), "/a/b");
    // Paths under the current folder come back relative to it. Anything outside comes back
    // absolute and normalised.
    EXPECT_EQ(take(os_rel_path(work.c_str())), ".");
    EXPECT_EQ(take(os_rel_path((work + "/sub/f.c").c_str())), "sub/f.c");
    EXPECT_EQ(take(os_rel_path("sub/./f.c")), "sub/f.c");
    // A sibling whose name begins with the current folder's name is not under it.
    EXPECT_EQ(take(os_rel_path("../workshop/f.c")), root + "/workshop/f.c");
    EXPECT_EQ(take(os_rel_path("..")), root);
  });
  in_directory("/", [&] {
    // From the root every absolute path lies under the current folder, so the leading separator is
    // dropped, and the root itself gives ".".
    EXPECT_EQ(take(os_rel_path("/usr/bin")), "usr/bin");
    EXPECT_EQ(take(os_rel_path("/")), ".");
  });
}

TEST(OsPath, ExactCaseExistence) {
  scratch_dir dir;
  std::ofstream(dir / "Mixed.txt") << "x";
  fs::create_directory(dir.path() / "Sub");
  std::ofstream(dir / "Sub/File.c") << "x";
  struct {
    std::string path;
    bool exists;
  } cases[] = {
      {dir / "Mixed.txt", true},
      {dir / "mixed.txt", false},
      {dir / "MIXED.TXT", false},
      {dir / "Sub/File.c", true},
      {dir / "Sub/file.c", false},
      {dir / "sub/File.c", false},
      {dir / "Sub", true},
      {dir / "missing", false},
  };
  // Each component, folders included, must match the stored name letter for letter. Relative paths
  // are looked up from the current folder.
  for (const auto &c : cases) EXPECT_EQ(os_exists_exact_case(c.path.c_str()), c.exists) << c.path;
  in_directory(dir.path(), [] {
    EXPECT_TRUE(os_exists_exact_case("Mixed.txt"));
    EXPECT_FALSE(os_exists_exact_case("mixed.txt"));
  });
}

TEST(OsFile, ExistenceAndFolders) {
  scratch_dir dir;
  std::ofstream(dir / "f") << "x";
  EXPECT_TRUE(os_file_exists((dir / "f").c_str()));
  EXPECT_FALSE(os_is_dir((dir / "f").c_str()));
  EXPECT_TRUE(os_is_dir(dir.path().c_str()));
  EXPECT_FALSE(os_file_exists((dir / "g").c_str()));
  EXPECT_FALSE(os_is_dir((dir / "g").c_str()));
  EXPECT_FALSE(os_file_exists(nullptr));
}

// A program must not open for writing the file it is reading, whatever name
// (a link, a relative path) the second one is given by.
TEST(OsFile, SameFileThroughAnotherName) {
  scratch_dir dir;
  std::ofstream(dir / "f") << "x";
  std::ofstream(dir / "g") << "x";
  ASSERT_EQ(symlink((dir / "f").c_str(), (dir / "link").c_str()), 0);
  FILE *open_file = fopen((dir / "f").c_str(), "r");
  ASSERT_NE(open_file, nullptr);
  // The open stream is compared with a path, so a symbolic link to the open file counts as the
  // same file. A different file or a missing path does not.
  EXPECT_TRUE(os_same_file(open_file, (dir / "f").c_str()));
  EXPECT_TRUE(os_same_file(open_file, (dir / "link").c_str()));
  EXPECT_FALSE(os_same_file(open_file, (dir / "g").c_str()));
  EXPECT_FALSE(os_same_file(open_file, (dir / "missing").c_str()));
  fclose(open_file);
}

// A finished file replaces the old one whole: by rename, keeping the old
// file's mode; the file a link names is replaced and the link stays; a pipe
// (like a device) is written through and stays; a folder is refused.
TEST(OsFile, InstallPutsAFinishedFileInPlace) {
  scratch_dir dir;
  auto made = [&](const std::string &text) {
    std::ofstream(dir / "made") << text;
    return dir / "made";
  };
  auto text_of = [](const fs::path &p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::ofstream(dir / "old") << "old";
  chmod((dir / "old").c_str(), 0640);
  // made always writes the same name; each install consumes it, and the next call makes it again.
  EXPECT_TRUE(os_install_file(made("new").c_str(), (dir / "old").c_str()));
  EXPECT_EQ(text_of(dir / "old"), "new");
  struct stat st;
  ASSERT_EQ(stat((dir / "old").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(fs::exists(dir / "made"));

  // A target that does not exist yet is simply created.
  EXPECT_TRUE(os_install_file(made("fresh").c_str(), (dir / "fresh").c_str()));
  EXPECT_EQ(text_of(dir / "fresh"), "fresh");

  ASSERT_EQ(symlink((dir / "old").c_str(), (dir / "link").c_str()), 0);
  EXPECT_TRUE(os_install_file(made("through link").c_str(), (dir / "link").c_str()));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(text_of(dir / "old"), "through link");

  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // The read end is opened first, without blocking. Opening a FIFO for writing waits for a reader,
  // so without this the install would hang.
  int reader = open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(os_install_file(made("piped").c_str(), (dir / "pipe").c_str()));
  char buffer[16] = {};
  // Five bytes arrive, the text without a terminator; buffer was zeroed, so it still reads as a C
  // string.
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "piped");
  close(reader);
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));

  fs::create_directory(dir / "folder");
  // A folder target fails with errno set to EISDIR and is left in place.
  EXPECT_FALSE(os_install_file(made("x").c_str(), (dir / "folder").c_str()));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(OsFile, SamePathThroughAnotherName) {
  scratch_dir dir;
  std::ofstream(dir / "f") << "x";
  ASSERT_EQ(symlink((dir / "f").c_str(), (dir / "link").c_str()), 0);
  fs::create_directory(dir / "sub");
  // Links and ".." are resolved. Paths that do not exist yet still compare, as long as their
  // folder exists.
  EXPECT_TRUE(os_same_path((dir / "f").c_str(), (dir / "link").c_str()));
  EXPECT_TRUE(os_same_path((dir / "f").c_str(), (dir / "sub/../f").c_str()));
  EXPECT_TRUE(os_same_path((dir / "new").c_str(), (dir / "sub/../new").c_str()));
  EXPECT_FALSE(os_same_path((dir / "f").c_str(), (dir / "new").c_str()));
  // A null second path compares false.
  EXPECT_FALSE(os_same_path((dir / "f").c_str(), nullptr));
}

// ---- Sorting and searching ----

int compare_ints(const void *a, const void *b) {
  // Returns -1, 0 or 1 without subtracting, so large values cannot overflow.
  int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
  return x < y ? -1 : x > y;
}

TEST(OsSort, SortsLikeTheStandardSort) {
  std::mt19937 random(18);
  // The fixed seed makes the data repeatable. Values below 3 give many duplicates and values below
  // 1000000 give few, so both kinds are checked against std::sort, from empty input upward.
  for (size_t count : {0, 1, 2, 3, 7, 100, 1000}) {
    for (int range : {3, 1000000}) {
      std::vector<int> data(count);
      for (int &x : data) x = int(random() % range);
      std::vector<int> expected = data;
      std::sort(expected.begin(), expected.end());
      os_qsort(data.data(), data.size(), sizeof(int), compare_ints);
      EXPECT_EQ(data, expected) << count << " elements below " << range;
    }
  }
  std::vector<int> same(500, 4);  // equal elements must terminate
  os_qsort(same.data(), same.size(), sizeof(int), compare_ints);
  EXPECT_EQ(same, std::vector<int>(500, 4));
}

TEST(OsSort, OneElementNeedsNoComparisonAndNullBaseStops) {
  int one = 5;
  // A captureless lambda converts to the function pointer os_qsort takes. It fails the test if it
  // is ever called.
  os_qsort(&one, 1, sizeof one, [](const void *, const void *) -> int {
    ADD_FAILURE() << "compared a single element";
    return 0;
  });
  // A null base with a nonzero count is an assertion failure; the message must name vbase and then
  // match "osdep".
  EXPECT_DEATH(os_qsort(nullptr, 2, sizeof(int), compare_ints), "vbase.*osdep");
}

TEST(OsSort, LargeElementsMoveWhole) {
  struct big {
    int key;
    char fill[1200];
  };
  std::vector<big> data(40);
  for (size_t i = 0; i < data.size(); i++) {
    data[i].key = int((i * 17) % 40);
    memset(data[i].fill, data[i].key, sizeof data[i].fill);
  }
  // Each element is well over a machine word, so swaps must move all of it. compare_ints works
  // here because key is the first member. Since 17 and 40 share no factor, the keys 0..39 each
  // appear once. The fill byte at the far end must travel with its key.
  os_qsort(data.data(), data.size(), sizeof(big), compare_ints);
  for (size_t i = 0; i < data.size(); i++) {
    EXPECT_EQ(data[i].key, int(i));
    EXPECT_EQ(data[i].fill[1199], char(i));
  }
}

TEST(OsSort, BinarySearchFindsPresentKeysOnly) {
  int data[] = {1, 3, 5, 7, 9, 11};
  // Keys 0..12 fall before, between and after the six odd entries. A hit must be the element's own
  // address.
  for (int key = 0; key <= 12; key++) {
    int *found = static_cast<int *>(os_bsearch(&key, data, 6, sizeof(int), compare_ints));
    if (key % 2)
      EXPECT_EQ(found, std::find(data, data + 6, key)) << key;
    else
      EXPECT_EQ(found, nullptr) << key;
  }
  int key = 1;
  // A zero count finds nothing.
  EXPECT_EQ(os_bsearch(&key, data, 0, sizeof(int), compare_ints), nullptr);
}

// ---- Programs ----

int spawn(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // argv points into args, which lives until os_spawn returns. argv[0] is also the program to run;
  // a bare name such as true is found through the search path.
  return os_spawn(argv[0], argv.data());
}

TEST(OsSpawn, GivesTheExitStatusOrMinusOne) {
  scratch_dir dir;
  std::ofstream(dir / "not-executable") << "#!/bin/sh\nexit 0\n";
  struct {
    std::vector<std::string> argv;
    int status;
  } cases[] = {
      {{"true"}, 0},
      {{"false"}, 1},
      {{"/bin/sh", "-c", "exit 7"}, 7},
      {{"no-such-program-anywhere"}, -1},
      {{dir / "missing"}, -1},
      {{dir / "not-executable"}, -1},
      {{dir.path().string()}, -1},
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15},
      // Arguments arrive as given, white space and quotes included.
      {{"/bin/sh", "-c", "test \"$1\" = 'a b' && test \"$2\" = '\"q\"'", "sh", "a b", "\"q\""}, 0},
  };
  // A program that cannot be started, because it is missing, not executable or a folder, gives -1.
  // A program killed by a signal gives 128 plus the signal number, so SIGTERM gives 143.
  for (const auto &c : cases) EXPECT_EQ(spawn(c.argv), c.status) << c.argv[0];
  // A null argument list still runs the program.
  EXPECT_EQ(os_spawn("true", nullptr), 0);
}

// A stop signal is recorded, and the running program's whole group ends
// with it: here the shell's sleeping child too. In a child process, which
// the handlers belong to.
TEST(OsSpawn, AStopSignalEndsTheRunningProgramsGroup) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    // Each signal runs in a fresh child, so the installed handlers and the recorded stop signal
    // never reach the test process; the child reports through its exit status only.
    pid_t pid = fork();
    if (pid == 0) {
      // Neither ignored nor blocked, whatever the test runner left.
      signal(sig, SIG_DFL);
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, sig);
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
      os_catch_stop_signals();
      // The shell signals its parent, which is the child, and then execs sleep. So the sleeping
      // process is the one that must be ended. The spawn must return well within the 20 seconds,
      // and a status above 128 shows that it was killed.
      std::string line = "kill -" + std::to_string(sig) + " $PPID; exec sleep 20";
      time_t start = time(nullptr);
      int status = spawn({"/bin/sh", "-c", line});
      bool quick = time(nullptr) - start < 10;
      // Nothing more is started once a stop signal came.
      bool refused = spawn({"true"}) != 0;
      // _exit skips the atexit handlers and stream buffers inherited from the test process, so the
      // child leaves only its status.
      _exit(quick && refused && os_stop_signal() == sig && status > 128 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sig;
  }
}

std::string whole(const fs::path &p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An output replaces its old file only when whole: a dropped or failed one
// leaves the old file and nothing beside it; a link is followed, so the
// file it names is replaced; the old file's mode is kept.
TEST(OsOutFile, RenamedIntoPlaceOnlyWhenWhole) {
  scratch_dir dir;
  fs::path target = dir / "out.hex", link = dir / "link.hex";
  std::ofstream(target) << "old";
  chmod(target.c_str(), 0640);
  // The output is opened through the link, so the file replaced later is out.hex, and link.hex
  // stays a link.
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  os_out_file out;
  FILE *f = os_out_open(&out, link.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("half", f);
  fflush(f);
  // Written text goes elsewhere until commit, so the target still reads "old" after a flush.
  EXPECT_EQ(whole(target), "old");
  os_out_abandon(&out);
  EXPECT_EQ(whole(target), "old");
  // Only out.hex and link.hex are left, so abandoning removed the side file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

  f = os_out_open(&out, link.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  // Commit finishes the side file and installs it. The count of two again shows that nothing was
  // left beside the target.
  ASSERT_TRUE(os_out_commit(&out));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(whole(target), "new");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A file named up to the system's limit is still written through a
// temporary beside it, whose name would pass the limit if it held the
// file's whole; the temporary goes when the file is in place.
TEST(OsOutFile, ANameAtTheLimitIsWritten) {
  scratch_dir dir;
  // Two lengths: six short of NAME_MAX, and exactly NAME_MAX.
  for (size_t length : {size_t(NAME_MAX) - 6, size_t(NAME_MAX)}) {
    fs::path target = dir / std::string(length, 'n');
    os_out_file out;
    FILE *f = os_out_open(&out, target.c_str(), "w");
    ASSERT_NE(f, nullptr) << length;
    fputs("out", f);
    ASSERT_TRUE(os_out_commit(&out)) << length;
    EXPECT_EQ(whole(target), "out") << length;

    // The temporary is made in the target's own folder, and it is then installed over the target.
    char *beside = os_tempname_beside(target.c_str());
    ASSERT_NE(beside, nullptr) << length;
    EXPECT_EQ(fs::path(beside).parent_path(), dir.path()) << length;
    std::ofstream(beside) << "installed";
    EXPECT_TRUE(os_install_file(beside, target.c_str())) << length;
    os_forget_temp(beside);
    xfree(beside);
    EXPECT_EQ(whole(target), "installed") << length;
    fs::remove(target);
    // After the target is removed the folder is empty, so neither the commit nor the install left
    // a temporary.
    EXPECT_TRUE(fs::is_empty(dir.path())) << length;
  }
}

// A device is written through and never replaced: a full one fails the
// commit with the system's reason, and the node stays a device.
TEST(OsOutFile, DeviceWrittenThroughWithItsError) {
  os_out_file out;
  FILE *f = os_out_open(&out, "/dev/full", "w");
  ASSERT_NE(f, nullptr);
  // No temporary is made for a device; writes go straight to it.
  EXPECT_EQ(out.temp, nullptr);
  fputs("data", f);
  EXPECT_FALSE(os_out_commit(&out));
  // Writes to /dev/full fail with ENOSPC, and commit passes the reason on through errno.
  EXPECT_EQ(errno, ENOSPC);
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// What a path names, for a program about to read it whole.
TEST(OsFile, PathKinds) {
  scratch_dir dir;
  std::ofstream(dir / "f") << "x";
  std::ofstream(dir / "empty");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(os_path_kind_of((dir / "f").c_str()), OS_PATH_FILE);
  EXPECT_EQ(os_path_kind_of((dir / "empty").c_str()), OS_PATH_EMPTY_FILE);
  EXPECT_EQ(os_path_kind_of(dir.path().c_str()), OS_PATH_DIR);
  EXPECT_EQ(os_path_kind_of((dir / "pipe").c_str()), OS_PATH_PIPE);
  EXPECT_EQ(os_path_kind_of("/dev/full"), OS_PATH_DEVICE);
  EXPECT_EQ(os_path_kind_of((dir / "missing").c_str()), OS_PATH_MISSING);
  EXPECT_TRUE(os_same_path((dir / "f").c_str(), (dir / "./f").c_str()));
  EXPECT_FALSE(os_same_path((dir / "f").c_str(), (dir / "empty").c_str()));
}

TEST(OsSpawn, ProgramPathIsTheRunningExecutable) {
  std::string self = take(os_progname());
  EXPECT_TRUE(os_is_absolute(self.c_str())) << self;
  // The path is absolute, and its last part is this test's own binary name.
  EXPECT_EQ(fs::path(self).filename(), "osdep_test");
}

// ---- Texts, environment, time ----

TEST(OsText, QuoteOnlyTextsWithWhiteSpace) {
  struct {
    const char *text, *quoted;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
  };
  for (const auto &c : cases) EXPECT_EQ(take(os_quote(c.text)), c.quoted);
}

TEST(OsText, CaseChangesInPlace) {
  char text[] = "MiXed 1.c";
  // str_lower changes the text in place and returns its argument; the space, digit and dot are
  // left as they are. str_upper then works on the same buffer.
  EXPECT_EQ(str_lower(text), text);
  EXPECT_STREQ(text, "mixed 1.c");
  EXPECT_STREQ(str_upper(text), "MIXED 1.C");
  EXPECT_EQ(str_lower(nullptr), nullptr);
}

TEST(OsText, WideStrings) {
  const uint16_t hello[] = {'h', 0xe9, 'l', 0x4e2d, 0};
  // Length is counted in 16-bit units up to the zero, so this string has 4.
  EXPECT_EQ(wstr_len(hello), 4u);
  uint16_t *copy = wstr_dup(hello);
  EXPECT_EQ(wstr_cmp(copy, hello), 0);
  uint16_t buffer[8];
  EXPECT_EQ(wstr_copy(buffer, hello), buffer);
  EXPECT_EQ(wstr_cmp(buffer, hello), 0);
  const uint16_t shorter[] = {'h', 0xe9, 0};
  const uint16_t higher[] = {'h', 0xff00, 0};  // compared unsigned
  // The result is exactly -1, 0 or 1, and a string that is a prefix of another sorts first.
  EXPECT_EQ(wstr_cmp(shorter, hello), -1);
  EXPECT_EQ(wstr_cmp(hello, shorter), 1);
  EXPECT_EQ(wstr_cmp(higher, hello), 1);
  xfree(copy);
}

TEST(OsEnvironment, SetAndTime) {
  // A null name returns 0, and a value containing "=" is stored whole.
  EXPECT_EQ(os_setenv(nullptr, "x"), 0);
  EXPECT_EQ(os_setenv("OSDEP_TEST_VARIABLE", "a=b"), 0);
  EXPECT_STREQ(getenv("OSDEP_TEST_VARIABLE"), "a=b");
  unsetenv("OSDEP_TEST_VARIABLE");

  time_t stored = 0;
  // The time is both returned and stored through the pointer, as time() does.
  time_t now = os_time(&stored);
  EXPECT_EQ(now, stored);
  EXPECT_LE(std::abs(now - time(nullptr)), 2);
  EXPECT_STREQ(getenv("TZ"), "EST0EDT");
  EXPECT_EQ(os_platform_flags(), 0x10000u);
}

}  // namespace
