#include "common/osdep.h"

#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"


// A temporary file or folder cannot be made (fatal: the folder, the reason).
enum { MSG_NO_TEMPORARY = 3290 };

void os_assert_fail(const char *expression, const char *module) {
  fflush(stdout);
  fprintf(stderr, "Assertion failed - %s (%s)\n", expression, module);
  abort();
}

// ---- Stop signals held while the lists change ----

namespace {
const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t stop_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : stop_signals) sigaddset(&set, sig);
  return set;
}

// A stop signal's handler walks the lists of temporaries and pending
// outputs; it must never see one half changed.
struct stop_signals_held {
  sigset_t previous;
  stop_signals_held() {
    sigset_t set = stop_signal_set();
    sigprocmask(SIG_BLOCK, &set, &previous);
  }
  ~stop_signals_held() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
  stop_signals_held(const stop_signals_held &) = delete;
  stop_signals_held &operator=(const stop_signals_held &) = delete;
};
}  // namespace

// ---- Temporary files ----

struct os_temp_node {
  char *path;
  bool folder;  // removed with the files in it
  os_temp_node *next;
};

static os_temp_node *temp_list;  // newest first
static int keep_temps;
static bool exit_handler_installed;

static void remove_temps_at_exit() {
  if (!keep_temps) os_remove_temps();
}

// A folder holds only files: the programs given one as their temporary
// folder make no folders in it.
static void remove_temp(const os_temp_node *node) {
  if (!node->folder) {
    unlink(node->path);
    return;
  }
  if (DIR *d = opendir(node->path)) {
    while (dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) unlinkat(dirfd(d), e->d_name, 0);
    closedir(d);
  }
  rmdir(node->path);
}

void os_remove_temps() {
  stop_signals_held held;
  while (os_temp_node *node = temp_list) {
    temp_list = node->next;
    remove_temp(node);
    xfree(node->path);
    xfree(node);
  }
}

void os_keep_temps(int flag) { keep_temps = flag; }

static void register_temp(const char *path, bool folder = false) {
  os_temp_node *node = static_cast<os_temp_node *>(xalloc(sizeof(os_temp_node)));
  if (!node) return;
  node->path = str_dup(path);
  node->folder = folder;
  node->next = nullptr;
  if (!node->path) {
    xfree(node);
    return;
  }
  stop_signals_held held;
  node->next = temp_list;
  temp_list = node;
  if (!exit_handler_installed) exit_handler_installed = atexit(remove_temps_at_exit) == 0;
}

// TEMP, then TMP, then TMPDIR; the first one set is used even when empty,
// which means the current directory.
static std::string temp_directory() {
  for (const char *name : {"TEMP", "TMP", "TMPDIR"}) {
    const char *value = getenv(name);
    if (value) return *value ? value : ".";
  }
  return "/tmp";
}

// A fresh file (or folder) of the temporary folder, made by the system
// under a name no one else can take first. A folder that takes none stops
// the program: a name made up instead could be taken, or planted as a link
// to another file, by anyone who can write there.
static char *make_temp(bool folder) {
  std::string dir = temp_directory();
  std::string pattern = dir + (dir.back() == '/' ? "" : "/") + "tovXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int error;
  {
    stop_signals_held held;  // made and registered before a stop signal can end the program
    int fd = -1;
    bool made = folder ? mkdtemp(name.data()) != nullptr : (fd = mkstemp(name.data())) >= 0;
    error = errno;
    if (made) {
      if (fd >= 0) close(fd);
      register_temp(name.data(), folder);
      return str_dup(name.data());
    }
  }
  errno = error;
  msg(MSG_NO_TEMPORARY, dir.c_str());
  msg_exit_failure(1);
}

char *os_tempname() { return make_temp(false); }

char *os_tempdir() { return make_temp(true); }

// The pattern of a temporary beside the path: the same folder, the path's
// own name between head and tail. The name is cut so that the temporary's
// stays within the system's limit: a file may be named up to the limit and
// must still be written through a temporary.
static std::string beside_pattern(const std::string &path, const char *head, const char *tail) {
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(start);
  size_t room = NAME_MAX - strlen(head) - strlen(tail);
  if (name.size() > room) name.resize(room);
  return path.substr(0, start) + head + name + tail;
}

// A name beside the path: the same folder, a hidden name that holds the
// path's own and a unique tail.
char *os_tempname_beside(const char *path) {
  std::string pattern = beside_pattern(path, ".", ".tovXXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  stop_signals_held held;
  int fd = mkstemp(name.data());
  if (fd < 0) return nullptr;
  close(fd);
  register_temp(name.data());
  return str_dup(name.data());
}

void os_forget_temp(const char *path) {
  stop_signals_held held;
  for (os_temp_node **link = &temp_list; *link; link = &(*link)->next) {
    os_temp_node *node = *link;
    if (strcmp(node->path, path) != 0) continue;
    *link = node->next;
    xfree(node->path);
    xfree(node);
    return;
  }
}

// Every byte of the file `from` written to the open descriptor, checked.
static bool copy_to_fd(const char *from, int to) {
  int in = open(from, O_RDONLY);
  if (in < 0) return false;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = write(to, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        ok = false;
      } else {
        done += w;
      }
    }
    if (!ok) break;
  }
  int saved = errno;
  close(in);
  errno = saved;
  return ok;
}

static mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool os_install_file(const char *from, const char *to) {
  // A link to a file is followed: the file is replaced, the link stays.
  // Any other link (/dev/stdout) is written through.
  std::string target = to;
  struct stat st;
  if (lstat(to, &st) == 0 && S_ISLNK(st.st_mode) && stat(to, &st) == 0 && S_ISREG(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(to, resolved)) target = resolved;
  }
  bool exists = stat(target.c_str(), &st) == 0;
  bool ok;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    ok = false;
  } else if (exists && !S_ISREG(st.st_mode)) {
    int fd = open(target.c_str(), O_WRONLY | O_TRUNC);
    ok = fd >= 0 && copy_to_fd(from, fd);
    int saved = errno;
    if (fd >= 0 && close(fd) != 0 && ok) ok = false, saved = errno;
    errno = saved;
  } else {
    mode_t mode = exists ? st.st_mode & 07777 : new_file_mode();
    ok = chmod(from, mode) == 0 && rename(from, target.c_str()) == 0;
    if (!ok && errno == EXDEV) {
      char *beside = os_tempname_beside(target.c_str());
      int fd = beside ? open(beside, O_WRONLY | O_TRUNC) : -1;
      ok = fd >= 0 && copy_to_fd(from, fd) && fsync(fd) == 0;
      int saved = errno;
      if (fd >= 0 && close(fd) != 0 && ok) ok = false, saved = errno;
      if (ok) ok = chmod(beside, mode) == 0 && rename(beside, target.c_str()) == 0, saved = errno;
      if (beside) {
        if (!ok) unlink(beside);
        os_forget_temp(beside);
        xfree(beside);
      }
      errno = saved;
    }
  }
  int saved = errno;
  unlink(from);
  errno = saved;
  return ok;
}

bool os_same_path(const char *a, const char *b) {
  if (!a || !b) return false;
  struct stat sa, sb;
  bool has_a = stat(a, &sa) == 0, has_b = stat(b, &sb) == 0;
  if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (has_a != has_b) return false;
  char *abs_a = os_abs_path(a), *abs_b = os_abs_path(b);
  bool same = abs_a && abs_b && strcmp(abs_a, abs_b) == 0;
  xfree(abs_a);
  xfree(abs_b);
  return same;
}

// ---- Stop signals ----

static void unlink_pending_outputs();

namespace {
volatile sig_atomic_t stop_signal;
bool catching_stop_signals;
void (*last_on_stop)(int sig);

void record_stop_signal(int sig) { stop_signal = sig; }
// Only there so that a child's end wakes the wait below.
void note_child(int) {}

// Async-signal-safe: the lists are never half changed while a stop signal
// can arrive, and nothing here allocates.
void end_on_stop_signal(int sig) {
  unlink_pending_outputs();
  // A folder goes only when empty: walking one is not safe in a handler.
  for (os_temp_node *node = temp_list; node && !keep_temps; node = node->next)
    node->folder ? rmdir(node->path) : unlink(node->path);
  if (last_on_stop) last_on_stop(sig);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

// A signal ignored at start stays ignored (nohup, a background job).
void catch_each_stop_signal(void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_mask = stop_signal_set();
  sa.sa_handler = handler;  // no SA_RESTART: a wait is cut short
  for (int sig : stop_signals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(sig, &sa, nullptr);
  }
}
}  // namespace

void os_catch_stop_signals() {
  catch_each_stop_signal(record_stop_signal);
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = note_child;
  sa.sa_flags = SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, nullptr);
  catching_stop_signals = true;
}

void os_end_on_stop_signals(void (*last)(int sig)) {
  last_on_stop = last;
  catch_each_stop_signal(end_on_stop_signal);
}

int os_stop_signal() { return stop_signal; }

// ---- Program, environment, time ----

char *os_progname() {
  char buffer[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0) return nullptr;
  buffer[n] = '\0';
  return str_dup(buffer);
}

char *os_quote(const char *text) {
  if (!text) return nullptr;
  for (const char *p = text; *p; p++)
    if (isspace(static_cast<unsigned char>(*p))) return strfmt("\"%s\"", text);
  return str_dup(text);
}

int os_setenv(const char *name, const char *value) {
  if (!name) return 0;
  return setenv(name, value ? value : "", 1);
}

time_t os_time(time_t *out) {
  static bool zone_set;
  if (!zone_set) {
    setenv("TZ", "EST0EDT", 1);
    tzset();
    zone_set = true;
  }
  return time(out);
}

// Seconds since 1970 up to the end of year 9999, as reproducible builds
// define the variable; anything else is not taken.
static bool source_date_epoch(time_t *out) {
  const char *text = getenv("SOURCE_DATE_EPOCH");
  if (!text || !*text || strlen(text) > 12) return false;
  unsigned long long value = 0;
  for (const char *p = text; *p; p++) {
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    value = value * 10 + unsigned(*p - '0');
  }
  if (value > 253402300799ull) return false;
  *out = time_t(value);
  return true;
}

time_t os_build_time() {
  time_t when;
  return source_date_epoch(&when) ? when : time(nullptr);
}

struct tm os_build_tm() {
  struct tm parts {};
  time_t when;
  if (source_date_epoch(&when)) {
    gmtime_r(&when, &parts);
  } else {
    when = time(nullptr);
    localtime_r(&when, &parts);
  }
  return parts;
}

// Neither Windows family: the plain flag.
uint32_t os_platform_flags() { return 0x10000; }

// ---- Paths ----

char *os_path_join(const char *dir, const char *name) {
  if (!dir || !*dir || !name) return nullptr;
  size_t dir_len = strlen(dir);
  if (dir[dir_len - 1] == '/') dir_len--;
  if (*name == '/') name++;
  return strfmt("%.*s/%s", int(dir_len), dir, name);
}

// Collapses runs of "/", drops "." components after the first, lets ".."
// remove the component before it and drops a trailing "/" (the root stays).
// A relative path that cancels out entirely becomes ".". The result is never
// longer than the path, so it is built in one buffer that remembers where each
// kept component starts.
char *os_normalise(const char *path) {
  if (!path) return nullptr;
  if (!*path) return str_dup("");
  bool absolute = *path == '/';
  char *out = static_cast<char *>(xalloc(strlen(path) + 2));
  size_t n = absolute ? 1 : 0;
  out[0] = '/';
  std::vector<size_t> starts;
  auto last_is = [&](const char *name) {
    size_t length = strlen(name);
    return !starts.empty() && n - starts.back() == length && memcmp(out + starts.back(), name, length) == 0;
  };
  auto drop_last = [&] {
    n = starts.size() == 1 ? (absolute ? 1 : 0) : starts.back() - 1;
    starts.pop_back();
  };
  const char *p = path;
  while (*p) {
    while (*p == '/') p++;
    if (!*p) break;
    size_t length = strcspn(p, "/");
    bool dot = length == 1 && p[0] == '.';
    bool dotdot = length == 2 && p[0] == '.' && p[1] == '.';
    const char *part = p;
    p += length;
    if (dot && (absolute || !starts.empty())) continue;
    if (dotdot) {
      if (last_is(".")) {
        drop_last();  // "./.." is ".."
      } else if (!starts.empty() && !last_is("..")) {
        drop_last();
        continue;
      } else if (absolute) {
        continue;  // nothing is above the root
      }
    }
    if (!starts.empty()) out[n++] = '/';
    starts.push_back(n);
    memcpy(out + n, part, length);
    n += length;
  }
  if (n == 0) out[n++] = '.';
  out[n] = '\0';
  return out;
}

bool os_is_absolute(const char *path) { return path && *path == '/'; }

static std::string current_directory() {
  char buffer[PATH_MAX + 1];
  return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

char *os_abs_path(const char *path) {
  if (!path) return nullptr;
  if (os_is_absolute(path)) return os_normalise(path);
  char *joined = os_path_join(current_directory().c_str(), path);
  char *result = os_normalise(joined);
  xfree(joined);
  return result;
}

char *os_rel_path(const char *path) {
  char *absolute = os_abs_path(path);
  if (!absolute) return nullptr;
  std::string cwd = current_directory();
  if (!cwd.empty() && cwd.back() == '/') cwd.pop_back();  // the root
  size_t n = cwd.size();
  if (strncmp(absolute, cwd.c_str(), n) != 0 || (absolute[n] != '/' && absolute[n] != '\0'))
    return absolute;
  const char *rest = absolute[n] == '/' ? absolute + n + 1 : absolute + n;
  char *result = str_dup(*rest ? rest : ".");
  xfree(absolute);
  return result;
}

const char *os_basename(const char *path) {
  if (!path) return nullptr;
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The part before the last "/"; a name directly under the root gives "/".
char *os_dirname(const char *path) {
  if (!path) return nullptr;
  const char *slash = strrchr(path, '/');
  if (!slash) return nullptr;
  if (slash == path) return str_dup("/");
  return strfmt("%.*s", int(slash - path), path);
}

bool os_exists_exact_case(const char *path) {
  if (!path || !*path) return false;
  const char *name = os_basename(path);
  if (!*name) return os_file_exists(path);
  char *dir = os_dirname(path);
  DIR *d = opendir(dir ? dir : ".");
  xfree(dir);
  if (!d) return false;
  bool found = false;
  while (dirent *entry = readdir(d))
    if (strcmp(entry->d_name, name) == 0) {
      found = true;
      break;
    }
  closedir(d);
  return found;
}

// ---- Sorting and searching ----

static void swap_bytes(char *a, char *b, size_t size) {
  for (size_t k = 0; k < size; k++) {
    char t = a[k];
    a[k] = b[k];
    b[k] = t;
  }
}

// Quicksort without recursion: the larger part of each partition waits on a
// stack while the smaller one is sorted, so the stack stays logarithmic.
void os_qsort(void *base, size_t count, size_t size, os_compare_fn compare) {
  if (count < 2) return;
  OS_ASSERT_NAMED(base, "vbase", "osdep");
  char local_pivot[800];
  char *pivot = local_pivot;
  if (size >= sizeof local_pivot) {
    pivot = static_cast<char *>(malloc(size));
    if (!pivot) return;
  }
  char *elements = static_cast<char *>(base);
  auto at = [&](ptrdiff_t i) { return elements + size_t(i) * size; };

  struct range {
    ptrdiff_t low, high;
  };
  range stack[2 * sizeof(size_t) * CHAR_BIT];
  int depth = 0;
  stack[depth++] = {0, ptrdiff_t(count - 1)};
  while (depth) {
    range r = stack[--depth];
    while (r.low < r.high) {
      memcpy(pivot, at((r.low + r.high) / 2), size);
      ptrdiff_t i = r.low, j = r.high;
      do {
        while (compare(at(i), pivot) < 0) i++;
        while (compare(pivot, at(j)) < 0) j--;
        if (i <= j) {
          if (i != j) swap_bytes(at(i), at(j), size);
          i++;
          j--;
        }
      } while (i <= j);
      if (j - r.low < r.high - i) {
        if (r.high - i >= 1) stack[depth++] = {i, r.high};
        r.high = j;
      } else {
        if (j - r.low >= 1) stack[depth++] = {r.low, j};
        r.low = i;
      }
    }
  }
  if (pivot != local_pivot) free(pivot);
}

void *os_bsearch(const void *key, const void *base, size_t count, size_t size,
                 os_compare_fn compare) {
  if (count == 0 || !base) return nullptr;
  const char *elements = static_cast<const char *>(base);
  ptrdiff_t low = 0, high = ptrdiff_t(count - 1);
  while (low <= high) {
    ptrdiff_t middle = (low + high) / 2;
    const char *element = elements + size_t(middle) * size;
    int order = compare(key, element);
    if (order == 0) return const_cast<char *>(element);
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return nullptr;
}

// ---- Programs ----

static int exit_status_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

static char *spawn_temp_folder;

void os_spawn_temp_dir(const char *folder) {
  xfree(spawn_temp_folder);
  spawn_temp_folder = folder ? str_dup(folder) : nullptr;
}

namespace {
struct spawn_setup {
  const char *path;
  char *const *argv;
  const char *error_path;  // standard error goes there, or null
  bool own_group;          // a process group of its own
  const sigset_t *mask;    // the signal mask the program starts with
};

// The child, between fork and exec; on failure its reason goes up the pipe.
[[noreturn]] void child_exec(const spawn_setup &setup, pid_t parent, int report) {
  if (setup.own_group) setpgid(0, 0);
  // The program must not outlive the one that started it, however that one
  // ends: a killed build would otherwise leave it running on its own,
  // holding the caller's pipes. A parent already gone has not sent it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  // Signals ignored by whoever started us are not the program's to ignore.
  for (int sig : stop_signals) signal(sig, SIG_DFL);
  signal(SIGCHLD, SIG_DFL);
  sigprocmask(SIG_SETMASK, setup.mask, nullptr);
  if (spawn_temp_folder)
    for (const char *name : {"TEMP", "TMP", "TMPDIR"}) setenv(name, spawn_temp_folder, 1);
  bool ready = true;
  if (setup.error_path) {
    int fd = open(setup.error_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ready = fd >= 0 && dup2(fd, STDERR_FILENO) >= 0;
  }
  if (ready) execvp(setup.path, setup.argv);
  int error = errno;
  if (write(report, &error, sizeof error) < 0) {
  }
  _exit(127);
}

// The child's process id, or -1 with errno set when the program could not
// be started (the child is then reaped).
pid_t start_child(const spawn_setup &setup) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    child_exec(setup, parent, report[1]);
  }
  close(report[1]);
  if (pid < 0) {
    int error = errno;
    close(report[0]);
    errno = error;
    return -1;
  }
  int error = 0;
  ssize_t n;
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n != ssize_t(sizeof error)) return pid;  // the exec closed the pipe: it runs
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  errno = error;
  return -1;
}
}  // namespace

// With stop signals caught: the program runs in a process group of its own
// (a terminal's interrupt reaches the driver alone), and a stop signal ends
// that whole group; the wait sleeps with the signals blocked but for the
// sleep itself, so none can slip in between a test and the sleep.
static int spawn_and_wait_stoppable(spawn_setup setup) {
  if (stop_signal) return 128 + stop_signal;
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGCHLD);
  for (int sig : stop_signals) sigaddset(&blocked, sig);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  setup.own_group = true;
  setup.mask = &previous;
  int result = -1;
  pid_t pid = start_child(setup);
  if (pid > 0) {
    bool ended = false;
    for (;;) {
      if (stop_signal && !ended) {
        kill(-pid, stop_signal == SIGINT ? SIGINT : SIGTERM);
        ended = true;
      }
      int status;
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        result = exit_status_of(status);
        break;
      }
      if (done < 0 && errno != EINTR) break;
      if (done == 0) sigsuspend(&previous);
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

// The exit status of the program; a program ended by a signal gives 128 plus
// the signal number, as shells report it; -1 when it cannot be started.
static int spawn_and_wait(const char *path, char *const argv[], const char *error_path) {
  if (!path || !*path) return -1;
  char *fallback[] = {const_cast<char *>(path), nullptr};
  fflush(nullptr);  // the child must not see our pending output after its own
  spawn_setup setup = {path, argv ? argv : fallback, error_path, false, nullptr};
  if (catching_stop_signals) return spawn_and_wait_stoppable(setup);
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  setup.mask = &mask;
  pid_t pid = start_child(setup);
  if (pid < 0) return -1;
  int status;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return exit_status_of(status);
}

int os_spawn(const char *path, char *const argv[]) { return spawn_and_wait(path, argv, nullptr); }

int os_spawn_errors_to(const char *path, char *const argv[], const char *error_path) {
  return spawn_and_wait(path, argv, error_path);
}

// ---- Files and texts ----

bool os_file_exists(const char *path) {
  struct stat st;
  return path && stat(path, &st) == 0;
}

bool os_same_file(FILE *open_file, const char *path) {
  struct stat sa, sb;
  return open_file && path && fstat(fileno(open_file), &sa) == 0 && stat(path, &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool os_is_dir(const char *path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

os_path_kind os_path_kind_of(const char *path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return OS_PATH_MISSING;
  if (S_ISDIR(st.st_mode)) return OS_PATH_DIR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return OS_PATH_PIPE;
  if (!S_ISREG(st.st_mode)) return OS_PATH_DEVICE;
  return st.st_size == 0 ? OS_PATH_EMPTY_FILE : OS_PATH_FILE;
}

// ---- Outputs renamed into place ----

// Names being written, removed at exit (a fatal message ends a program
// through exit) or on a stop signal unless committed first. Kept apart from
// the temporaries, which a program may ask to keep. Changed only with the
// stop signals held, so that their handler may walk it.
static std::vector<std::string> pending_outputs;

static void unlink_pending_outputs() {
  for (const std::string &name : pending_outputs) unlink(name.c_str());
}

void os_out_remove_pending() {
  stop_signals_held held;
  unlink_pending_outputs();
  pending_outputs.clear();
}

static void add_pending_output(const char *name) {
  static bool handler_installed;
  stop_signals_held held;
  if (!handler_installed) handler_installed = atexit(os_out_remove_pending) == 0;
  pending_outputs.push_back(name);
}

static void forget_pending_output(const char *name) {
  stop_signals_held held;
  for (size_t k = 0; k < pending_outputs.size(); k++)
    if (pending_outputs[k] == name) {
      pending_outputs.erase(pending_outputs.begin() + long(k));
      return;
    }
}

static void out_release(os_out_file *out) {
  xfree(out->path);
  xfree(out->temp);
  out->path = out->temp = nullptr;
  out->fp = nullptr;
  out->reopened = false;
}

// A standard stream stays open, so that the program may still flush it at
// exit; its error flag and flush tell what a close would.
static int out_close(os_out_file *out) {
  if (!out->reopened) return fclose(out->fp);
  return fflush(out->fp);
}

// The system's reason for a write that failed earlier, which the stream
// only flags: one more byte is written to the copy, which is thrown away,
// or to the device (never to a pipe, whose reader would see it).
static int out_write_error(os_out_file *out) {
  int saved = errno;
  struct stat st;
  if (out->temp || (fstat(fileno(out->fp), &st) == 0 && S_ISCHR(st.st_mode))) {
    clearerr(out->fp);
    errno = 0;
    if ((fputc('\n', out->fp) == EOF || fflush(out->fp) != 0) && errno) return errno;
  }
  return saved ? saved : EIO;
}

FILE *os_out_open(os_out_file *out, const char *path, const char *mode, FILE *stream) {
  *out = {nullptr, nullptr, nullptr, stream != nullptr};
  struct stat st;
  bool exists = stat(path, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe: written through, never replaced.
    out->fp = stream ? freopen(path, mode, stream) : fopen(path, mode);
    if (out->fp) out->path = str_dup(path);
    return out->fp;
  }
  // A link is followed, so that the file it names is replaced, not the link.
  char resolved[PATH_MAX];
  std::string target = exists && realpath(path, resolved) ? resolved : path;
  std::string pattern = beside_pattern(target, "", ".XXXXXX");
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  stop_signals_held held;  // made and registered before a stop signal can end the program
  int fd = mkstemp(temp.data());
  if (fd < 0 && exists && errno == EACCES) {
    // A folder that takes no new file, holding a file that may be written:
    // written in place, as nothing else can be done.
    out->fp = stream ? freopen(path, mode, stream) : fopen(path, mode);
    if (out->fp) out->path = str_dup(path);
    return out->fp;
  }
  if (fd < 0) return nullptr;
  add_pending_output(temp.data());
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, exists ? st.st_mode & 07777 : 0666 & ~mask);
  if (stream) {
    close(fd);
    out->fp = freopen(temp.data(), mode, stream);
  } else {
    out->fp = fdopen(fd, mode);
    if (!out->fp) close(fd);
  }
  if (!out->fp) {
    int saved = errno;
    unlink(temp.data());
    forget_pending_output(temp.data());
    errno = saved;
    return nullptr;
  }
  out->path = str_dup(target.c_str());
  out->temp = str_dup(temp.data());
  return out->fp;
}

bool os_out_flush(os_out_file *out) {
  if (!out->fp) return true;
  int error = 0;
  if (fflush(out->fp) != 0) error = errno;
  if (!error && ferror(out->fp)) error = out_write_error(out);
  errno = error;
  return error == 0;
}

bool os_stream_flush(FILE *stream) {
  os_out_file given = {stream, nullptr, nullptr, true};
  return os_out_flush(&given);
}

bool os_out_commit(os_out_file *out) {
  if (!out->fp) return false;
  int error = 0;
  if (fflush(out->fp) != 0) error = errno;
  if (!error && ferror(out->fp)) error = out_write_error(out);
  if (out_close(out) != 0 && !error) error = errno;
  if (out->temp) {
    if (!error && rename(out->temp, out->path) != 0) error = errno;
    if (error) unlink(out->temp);
    forget_pending_output(out->temp);
  }
  out_release(out);
  errno = error;
  return error == 0;
}

void os_out_abandon(os_out_file *out) {
  if (out->fp) out_close(out);
  if (out->temp) {
    unlink(out->temp);
    forget_pending_output(out->temp);
  }
  out_release(out);
}

char *str_lower(char *text) {
  for (char *p = text; p && *p; p++) *p = char(tolower(static_cast<unsigned char>(*p)));
  return text;
}

char *str_upper(char *text) {
  for (char *p = text; p && *p; p++) *p = char(toupper(static_cast<unsigned char>(*p)));
  return text;
}

uint16_t *wstr_copy(uint16_t *dst, const uint16_t *src) {
  uint16_t *d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

size_t wstr_len(const uint16_t *s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

uint16_t *wstr_dup(const uint16_t *s) {
  if (!s) return nullptr;
  uint16_t *copy = static_cast<uint16_t *>(xalloc((wstr_len(s) + 1) * sizeof(uint16_t)));
  return copy ? wstr_copy(copy, s) : nullptr;
}

int wstr_cmp(const uint16_t *a, const uint16_t *b) {
  while (*a && *a == *b) a++, b++;
  return *a < *b ? -1 : *a > *b ? 1 : 0;
}
