#include "driver/outputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/osdep.h"
#include "driver/files.h"
#include "driver/outpass.h"
#include "driver/state.h"

enum { MSG_CANNOT_WRITE = 3261, MSG_SAME_OBJECT = 3292 };

namespace {
std::string stage;
struct staged_output {
  std::string made;
  std::string final;
  bool image;
};
std::vector<staged_output> staged;
// Outputs put in place ahead of the others, each with where its old file
// waits (empty: there was none) until every output is in place.
struct early_output {
  std::string final;
  std::string old;
};
std::vector<early_output> early;
}  // namespace

const std::string &stage_dir() {
  if (!stage.empty()) return stage;
  std::string pattern = (drv.out_dir.empty() ? std::string(".") : drv.out_dir) + "/.tovXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    msg(MSG_CANNOT_WRITE, "work", pattern.c_str());
    prog_exit(1);
  }
  char *relative = os_rel_path(name.data());
  stage = relative ? relative : name.data();
  xfree(relative);
  return stage;
}

std::string stage_work(const char *name) { return stage_dir() + "/" + name; }

static std::string stage_named(const std::string &final, bool image) {
  for (const staged_output &s : staged)
    if (s.final == final) return s.made;
  std::string made = stage_work(os_basename(final.c_str()));
  for (const staged_output &s : staged)
    if (s.made == made) made = stage_work((std::to_string(staged.size()) + "." + os_basename(final.c_str())).c_str());
  staged.push_back({made, final, image});
  return made;
}

std::string stage_output(const std::string &final) { return stage_named(final, false); }

std::string stage_image(const std::string &final) { return stage_named(final, true); }

// Whether the staged file can be put in place: the folder exists and takes
// a new file, or the place is a device or pipe that can be written. Every
// output is checked before any is moved (errno set when one cannot be).
static bool destination_ready(const staged_output &s) {
  struct stat st;
  std::string place = s.final;
  char resolved[PATH_MAX];
  if (stat(place.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!S_ISREG(st.st_mode)) return access(place.c_str(), W_OK) == 0;
    if (realpath(place.c_str(), resolved)) place = resolved;  // a link is followed
  }
  char *folder = os_dirname(place.c_str());
  std::string dir = folder ? folder : ".";
  xfree(folder);
  if (stat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return access(dir.c_str(), W_OK | X_OK) == 0;
}

static bool install(const staged_output &s) {
  if (!os_file_exists(s.made.c_str())) return true;
  if (os_stop_signal()) return false;
  if (drv.verbose) msg_print("mv %s %s", s.made.c_str(), s.final.c_str());
  if (os_install_file(s.made.c_str(), s.final.c_str())) return true;
  msg(MSG_CANNOT_WRITE, "output", s.final.c_str());
  return false;
}

bool stage_install_one(const std::string &final) {
  for (const staged_output &s : staged) {
    if (s.final != final) continue;
    struct stat st;
    std::string old = stage_work(("was." + std::string(os_basename(final.c_str()))).c_str());
    bool kept = lstat(final.c_str(), &st) == 0 && S_ISREG(st.st_mode) && rename(final.c_str(), old.c_str()) == 0;
    early.push_back({final, kept ? old : ""});
    return install(s);
  }
  return true;
}

bool stage_install() {
  for (const staged_output &s : staged)
    if (os_file_exists(s.made.c_str()) && !destination_ready(s)) {
      msg(MSG_CANNOT_WRITE, "output", s.final.c_str());
      staged.clear();
      return false;
    }
  bool ok = true;
  for (bool images : {false, true})
    for (const staged_output &s : staged)
      if (s.image == images && ok) ok = install(s);
  staged.clear();
  if (ok) early.clear();
  return ok;
}

// Each pair's first text replaced by its second, in turn.
static void rename_in_text(const std::string &file, const std::vector<std::pair<std::string, std::string>> &names) {
  FILE *f = fopen(file.c_str(), "rb");
  if (!f) return;
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  size_t count = 0;
  for (const auto &[made, final] : names)
    for (size_t at = text.find(made); at != std::string::npos; at = text.find(made, at + final.size()), count++)
      text.replace(at, made.size(), final);
  if (!count || !(f = fopen(file.c_str(), "wb"))) return;
  fwrite(text.data(), 1, text.size(), f);
  close_written_file(f, "log", file);
}

void stage_rename_in_text(const std::string &file, const std::string &made, const std::string &final) {
  rename_in_text(file, {{made, final}});
}

void stage_final_names_in_text(const std::string &file) {
  if (stage.empty()) return;
  std::vector<std::pair<std::string, std::string>> names;
  for (const staged_output &s : staged) names.push_back({s.made, s.final});
  // A longer name first, so that none is cut by one it begins with.
  std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
  names.push_back({stage + "/", ""});
  rename_in_text(file, names);
}

int folder_lock(const std::string &folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (os_stop_signal()) prog_exit(2);
    if (errno != EINTR) break;
  }
  return fd;
}

void folder_unlock(int lock) {
  if (lock >= 0) close(lock);
}

// Also under --nodel: the work files left there are this build's alone and
// the outputs have left it.
void stage_remove() {
  if (stage.empty()) return;
  // A build that did not put its outputs in place takes back those it put
  // there ahead of the others.
  for (const early_output &e : early) {
    if (e.old.empty()) {
      if (drv.verbose) msg_print("del %s", e.final.c_str());
      unlink(e.final.c_str());
    } else {
      if (drv.verbose) msg_print("mv %s %s", e.old.c_str(), e.final.c_str());
      rename(e.old.c_str(), e.final.c_str());
    }
  }
  early.clear();
  if (DIR *d = opendir(stage.c_str())) {
    while (dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) unlink((stage + "/" + e->d_name).c_str());
    closedir(d);
  }
  rmdir(stage.c_str());
  stage.clear();
}

bool close_written_file(FILE *file, const char *kind, const std::string &path) {
  bool ok = fflush(file) == 0 && !ferror(file);
  int error = errno;
  if (fclose(file) != 0 && ok) ok = false, error = errno;
  if (!ok) {
    errno = error ? error : EIO;
    msg(MSG_CANNOT_WRITE, kind, path.c_str());
  }
  return ok;
}

// ---- Outputs that would land on inputs ----

namespace {
struct named_output {
  std::string path;
  bool written;  // the build may write it
};

std::vector<named_output> build_outputs() {
  std::vector<named_output> outputs;
  auto add = [&outputs](const std::string &path, bool written) {
    if (!path.empty()) outputs.push_back({path, written});
  };
  bool links = !drv.stop_at_asm && !drv.compile_only && !drv.scandep && !(drv.output & (OUT_LIB | OUT_LPP));
  add(drv.symbol_file, links);
  add(drv.map_file, links);
  add(drv.cross_ref_file, links);
  add(drv.error_file_name, true);
  if (!drv.out_name.empty()) {
    add(out_file(drv.compile_only ? "obj" : "hex"), true);
    add(out_file("obj"), !drv.pass1 && !drv.sources.empty());
    add(out_file("as"), drv.stop_at_asm != 0);
    add(out_file("lib"), (drv.output & OUT_LIB) != 0);
    add(out_file("lpp"), (drv.output & OUT_LPP) != 0);
    for (uint32_t bit = OUT_TEK; bit <= OUT_BINARY; bit <<= 1)
      add(out_file(output_extension(bit)), links && (drv.output & bit));
  }
  for (const std::string &source : drv.sources) {
    bool assembly = is_asm_source(source.c_str());
    add(obj_file(source.c_str(), assembly ? "obj" : "parsk"), true);
    // The relocatable listing beside the object, and the listing.
    for (const char *ext : {"rlf", "lst"}) add(obj_file(source.c_str(), ext), assembly && drv.asmlist);
  }
  if (!drv.out_name.empty())
    for (const char *ext : {"rlf", "lst"}) add(out_file(ext), drv.asmlist && !drv.sources.empty());
  bool keep = (drv.runtime & RUNTIME_KEEP) && !(drv.runtime & RUNTIME_NO_STARTUP);
  for (const char *ext : {"as", "obj", "rlf", "lst"}) add(obj_file("startup", ext), links && keep);
  return outputs;
}
}  // namespace

// A C program and an assembly source (or two assembly sources) whose
// objects would take one name: the second would overwrite the first.
static void check_object_names() {
  bool assembled = !drv.stop_at_asm && !drv.pre_only && !drv.scandep;
  if (!assembled) return;
  std::vector<std::pair<std::string, std::string>> made;  // object, the input it comes from
  if (!drv.pass1 && !drv.intermediates.empty()) {
    std::string program = drv.intermediates.front();
    for (const std::string &source : drv.sources)
      if (!is_asm_source(source.c_str())) {
        program = source;
        break;
      }
    made.push_back({out_file("obj"), program});
  }
  for (const std::string &source : drv.sources) {
    if (!is_asm_source(source.c_str())) continue;
    std::string object = obj_file(source.c_str(), "obj");
    for (const auto &[other, from] : made)
      if (os_same_path(other.c_str(), object.c_str())) msg(MSG_SAME_OBJECT, from.c_str(), source.c_str(), object.c_str());
    made.push_back({object, source});
  }
}

void check_output_names() {
  check_object_names();
  bool error_file_clashes = false;
  std::vector<const char *> inputs;
  for (const std::string &input : drv.input_files) inputs.push_back(input.c_str());
  for (const named_output &out : build_outputs())
    if (out.written && !msg_output_not_input(out.path.c_str(), inputs.data(), inputs.size()) &&
        out.path == drv.error_file_name)
      error_file_clashes = true;
  if (error_file_clashes || drv.error_file_name.empty()) return;
  const char *name = drv.error_file_name.c_str();
  FILE *f;
  if (drv.error_file_append) {
    // Appends to the file, or creates it.
    if ((f = fopen(name, "r+")))
      fseek(f, 0, SEEK_END);
    else
      f = fopen(name, "w");
  } else {
    f = fopen(name, "w");
  }
  if (!f) {
    msg(141, "error", name);
    return;
  }
  drv.error_file = f;
}
