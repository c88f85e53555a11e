// Shared by the libFuzzer targets that run a whole program in process: the
// target is linked with -Wl,--wrap=exit, so that the program's exit (at its
// end, after a fatal message, past the error limit) returns to the target
// instead of ending the fuzzer; what the run left on disk (temporaries,
// outputs not renamed into place) is removed first. Header-only, as the
// targets are built by clang from their sources alone.
#pragma once
#include <dirent.h>
#include <setjmp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/osdep.h"

extern "C" [[noreturn]] void __real_exit(int status);

inline jmp_buf *&fuzz_program_target() {
  static jmp_buf *target;
  return target;
}

// Defined here, not inline: the linker needs it for every exit it wraps,
// libFuzzer's own included. A target includes this header once.
extern "C" [[noreturn]] __attribute__((used)) void __wrap_exit(int status) {
  if (jmp_buf *target = fuzz_program_target()) {
    fuzz_program_target() = nullptr;
    os_remove_temps();
    os_out_remove_pending();
    longjmp(*target, 1);
  }
  __real_exit(status);
}

// The descriptors open now.
inline std::set<int> fuzz_open_descriptors() {
  std::set<int> fds;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') fds.insert(atoi(e->d_name));
    closedir(d);
  }
  return fds;
}

// Runs the program's entry with the words given (argv[0] first); the exit
// that ends it comes back here. A program left to the system to close its
// files at exit would otherwise use up the descriptors over many runs.
inline void fuzz_run_program(int (*entry)(int, char **), std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  msg_reset_counts();
  std::set<int> before = fuzz_open_descriptors();
  jmp_buf here;
  if (setjmp(here) == 0) {
    fuzz_program_target() = &here;
    entry(int(words.size()), argv.data());
  }
  fuzz_program_target() = nullptr;
  os_remove_temps();
  os_out_remove_pending();
  // The context names a word of this run, freed with it.
  msg_set_context(nullptr, nullptr, nullptr, nullptr);
  for (int fd : fuzz_open_descriptors())
    if (fd > 2 && !before.count(fd)) close(fd);
}

// The bytes as a file of this process's own, for the program to read.
inline std::string fuzz_input_file(const char *stem, const uint8_t *data, size_t size) {
  std::string path = "/tmp/" + std::string(stem) + "_" + std::to_string(getpid());
  if (FILE *f = fopen(path.c_str(), "wb")) {
    fwrite(data, 1, size, f);
    fclose(f);
  }
  return path;
}

// A name of this process's own for an output: the programs are never given
// a system path such as a device to write over.
inline std::string fuzz_output_file(const char *stem, const char *suffix) {
  return "/tmp/" + std::string(stem) + "_" + std::to_string(getpid()) + suffix;
}

inline void fuzz_remove_outputs(const std::vector<std::string> &paths) {
  for (const std::string &p : paths) remove(p.c_str());
}
