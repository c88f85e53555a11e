// What every program needs of the host: temporary files, paths, environment,
// time, sorting, spawning programs, file status, 16-bit strings.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <ctime>

typedef int (*os_compare_fn)(const void *a, const void *b);

// Programming errors inside the common library stop the program with a
// message naming the failed expression and the module, in every build type.
[[noreturn]] void os_assert_fail(const char *expression, const char *module);
#define OS_ASSERT_NAMED(condition, text, module) \
  ((condition) ? (void)0 : os_assert_fail(text, module))
#define OS_ASSERT(condition, module) OS_ASSERT_NAMED(condition, #condition, module)

// A fresh temporary file name (TEMP, then TMP, then TMPDIR, then "/tmp"),
// created race-free and removed at program exit unless kept. A folder that
// takes no file stops the program with a message naming it and the reason.
char *os_tempname();
// The same for a folder of the program's own (mode 0700), removed at exit
// with the files in it.
char *os_tempdir();
void os_keep_temps(int flag);
// Removes the registered temporary files now (also run at exit).
void os_remove_temps();
// A fresh file beside the path (same folder, so a rename can replace the
// path), created race-free and registered as os_tempname's are.
char *os_tempname_beside(const char *path);
// Takes a registered name off the list (it was renamed away or is kept).
void os_forget_temp(const char *path);
// Puts the finished file `from` in the place of `to`: a rename where `to` is
// missing or a regular file (so readers see the old file or the whole new
// one), through a copy beside it when the two lie on different file systems;
// a device or pipe is written through, never removed. False with errno set
// when that fails; `from` is gone either way.
bool os_install_file(const char *from, const char *to);
// True when the two paths name one file: the same file when both exist, else
// the same absolute path.
bool os_same_path(const char *a, const char *b);

// SIGINT, SIGTERM, SIGHUP and SIGPIPE (each unless ignored at start) are
// recorded, nothing more; os_spawn then runs each program in a process group
// of its own and ends that group when one of them arrives.
void os_catch_stop_signals();
// For a program that writes outputs: the same signals end it at once, after
// the outputs not yet committed and the temporaries (unless kept) are
// removed. Then `last`, when given, runs with the signal (and may end the
// program with a status of its own, without returning); otherwise, or when
// it returns, the signal ends the program as it would have.
void os_end_on_stop_signals(void (*last)(int sig) = nullptr);
// The stop signal received, 0 while none has been.
int os_stop_signal();

char *os_progname();
char *os_quote(const char *text);
int os_setenv(const char *name, const char *value);
time_t os_time(time_t *out);
// The time a program records in what it writes: SOURCE_DATE_EPOCH when it
// holds a number of seconds (so that a build can be repeated byte for
// byte), else the current time. The broken-down form is in UTC for the
// former, in local time for the latter.
time_t os_build_time();
struct tm os_build_tm();
uint32_t os_platform_flags();

char *os_path_join(const char *dir, const char *name);
char *os_normalise(const char *path);
bool os_is_absolute(const char *path);
char *os_abs_path(const char *path);
char *os_rel_path(const char *path);
const char *os_basename(const char *path);
char *os_dirname(const char *path);
bool os_exists_exact_case(const char *path);

void os_qsort(void *base, size_t count, size_t size, os_compare_fn compare);
void *os_bsearch(const void *key, const void *base, size_t count, size_t size,
                 os_compare_fn compare);

// Runs the program and waits: its exit status, 128 + the signal number when
// a signal ended it, or -1 when it cannot be started. A name without "/" is
// searched for in PATH. The program gets SIGTERM when the one that started
// it ends first, however that ended (SIGKILL too), so that none lives on.
int os_spawn(const char *path, char *const argv[]);
// The same with the program's standard error written to the file named
// (created, or emptied first); -1 also when that cannot be arranged.
int os_spawn_errors_to(const char *path, char *const argv[], const char *error_path);
// Programs started from now on get this folder as their temporary folder
// (TEMP, TMP and TMPDIR); null: the program's own.
void os_spawn_temp_dir(const char *folder);

bool os_file_exists(const char *path);
// True when the open file and the path name one file (so writing the path
// would destroy what is being read).
bool os_same_file(FILE *open_file, const char *path);
bool os_is_dir(const char *path);

// What a path names, for a program about to read it whole: a directory or a
// device (which may never end, as /dev/zero does) is no input file.
enum os_path_kind { OS_PATH_MISSING, OS_PATH_FILE, OS_PATH_EMPTY_FILE, OS_PATH_DIR, OS_PATH_DEVICE, OS_PATH_PIPE };
os_path_kind os_path_kind_of(const char *path);

// An output written beside its final name and renamed into place only when
// whole: a failed run leaves the old file, or none, never a part of one. A
// path naming a device or a pipe is written through in place and never
// removed. The name being written is removed at exit unless committed.
struct os_out_file {
  FILE *fp;
  char *path;  // the final name
  char *temp;  // the name being written; null when written in place
  bool reopened;  // fp is a standard stream, left open after the commit
};
// Opens the output (mode "w" or "wb"); with a stream given, that stream is
// reopened on it (stdout for a program that writes there). Null with errno
// set when the file cannot be made.
FILE *os_out_open(os_out_file *out, const char *path, const char *mode, FILE *stream = nullptr);
// Flushes, checks every write and the close, and renames into place; false
// with errno set (EIO when only the stream's error flag tells) and nothing
// new left behind.
bool os_out_commit(os_out_file *out);
// Flushes and checks every write so far without closing: false with errno
// set when one failed. Outputs that belong together are all checked before
// any is renamed.
bool os_out_flush(os_out_file *out);
// os_out_flush for a stream the program was given (standard output).
bool os_stream_flush(FILE *stream);
// Closes and removes what was written; the old file stays.
void os_out_abandon(os_out_file *out);
// Removes every output not yet committed (also run at exit).
void os_out_remove_pending();
char *str_lower(char *text);
char *str_upper(char *text);

uint16_t *wstr_copy(uint16_t *dst, const uint16_t *src);
size_t wstr_len(const uint16_t *s);
uint16_t *wstr_dup(const uint16_t *s);
int wstr_cmp(const uint16_t *a, const uint16_t *b);
