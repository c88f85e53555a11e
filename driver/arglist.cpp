#include "driver/arglist.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/llist.h"
#include "common/osdep.h"
#include "common/registry.h"
#include "common/vector.h"
#include "driver/outputs.h"
#include "driver/state.h"

arglist *arglist_new(int pass) {
  arglist *list = static_cast<arglist *>(xalloc(sizeof(arglist)));
  list->pass = pass;
  list->items = ll_new();
  return list;
}

void arglist_free(arglist *list) {
  if (!list) return;
  for (ll_node *n = ll_head(list->items); n; n = ll_node_next(n)) {
    arglist_item *item = static_cast<arglist_item *>(ll_node_item(n));
    xfree(item->text);
    xfree(item);
  }
  ll_free(list->items);
  for (uint32_t i = 0; i < vec_size(list->outputs); i++) xfree(vec_get(list->outputs, i));
  vec_free(list->outputs);
  xfree(list);
}

static arglist_item *item_new(uint32_t flags, char *text) {
  arglist_item *item = static_cast<arglist_item *>(xalloc(sizeof(arglist_item)));
  item->text = text;
  item->flags = flags;
  return item;
}

void arglist_add(arglist *list, uint32_t flags, char *text) {
  if (text) ll_append(list->items, item_new(flags, text));
}

void arglist_prepend_flags(arglist *list, uint32_t flags, char *text) {
  if (text) ll_prepend(list->items, item_new(flags, text));
}

void arglist_add_owned(arglist *list, char *text) { arglist_add(list, ARG_FIXED, text); }

void arglist_add_copy_flags(arglist *list, uint32_t flags, const char *text) {
  if (text) arglist_add(list, flags, str_dup(text));
}

void arglist_add_copy(arglist *list, const char *text) { arglist_add_copy_flags(list, ARG_FIXED, text); }

void arglist_addf(arglist *list, const char *format, ...) {
  va_list args;
  va_start(args, format);
  arglist_add(list, ARG_FIXED, vstrfmt(format, args));
  va_end(args);
}

void arglist_addf_flags(arglist *list, uint32_t flags, const char *format, ...) {
  va_list args;
  va_start(args, format);
  arglist_add(list, flags, vstrfmt(format, args));
  va_end(args);
}

void arglist_prepend(arglist *list, char *text) { arglist_prepend_flags(list, ARG_FIXED, text); }

void arglist_prependf(arglist *list, const char *format, ...) {
  va_list args;
  va_start(args, format);
  arglist_prepend_flags(list, ARG_FIXED, vstrfmt(format, args));
  va_end(args);
}

void arglist_prependf_flags(arglist *list, uint32_t flags, const char *format, ...) {
  va_list args;
  va_start(args, format);
  arglist_prepend_flags(list, flags, vstrfmt(format, args));
  va_end(args);
}

void arglist_prepend_copy_flags(arglist *list, uint32_t flags, const char *text) {
  if (text) arglist_prepend_flags(list, flags, str_dup(text));
}

void arglist_output(arglist *list, const std::string &path) {
  if (!list->outputs) list->outputs = vec_new_default();
  vec_push(list->outputs, str_dup(path.c_str()));
}

// ---- The pass runner ----

static arglist_item *node_item(ll_node *n) { return static_cast<arglist_item *>(ll_node_item(n)); }

static void item_free(arglist_item *item) {
  xfree(item->text);
  xfree(item);
}

// --getoption: the configurable arguments, one a line.
static void write_option_file(const arglist *list, const char *path) {
  FILE *f = fopen(path, "w+");
  if (!f) {
    msg(899, path, pass_names[list->pass]);
    return;
  }
  for (ll_node *n = ll_head(list->items); n; n = ll_node_next(n))
    if (node_item(n)->flags & ARG_CONFIGURABLE) fprintf(f, "%s\n", node_item(n)->text);
  close_written_file(f, "option", path);
}

// --setoption: the file's lines replace the configurable arguments in order;
// left-over arguments go, left-over lines follow the last replaced argument
// (or end the list) as fixed arguments.
static void read_option_file(arglist *list, const char *path) {
  FILE *f = fopen(path, "r");
  if (!f) {
    msg(899, path, pass_names[list->pass]);
    return;
  }
  std::vector<std::string> lines;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, f)) {
    size_t n = strlen(buffer);
    if (n && buffer[n - 1] == '\n') buffer[--n] = 0;
    lines.push_back(buffer);
  }
  fclose(f);

  size_t used = 0;
  ll_node *last_replaced = nullptr;
  for (ll_node *n = ll_head(list->items); n;) {
    ll_node *next = ll_node_next(n);
    arglist_item *item = node_item(n);
    if (item->flags & ARG_CONFIGURABLE) {
      if (used < lines.size()) {
        xfree(item->text);
        item->text = str_dup(lines[used++].c_str());
        last_replaced = n;
      } else {
        item_free(static_cast<arglist_item *>(ll_unlink(list->items, n)));
      }
    }
    n = next;
  }
  for (; used < lines.size(); used++) {
    arglist_item *item = item_new(ARG_FIXED, str_dup(lines[used].c_str()));
    if (last_replaced) {
      ll_insert_after(list->items, last_replaced, item);
      last_replaced = ll_node_next(last_replaced);
    } else {
      ll_append(list->items, item);
    }
  }
}

// The shown command line: the program, then the arguments after argv[0],
// each in double quotes when it holds white space so that its bounds show.
static void show_command(const char *path, char *const *argv) {
  std::string line = drv.verbose > 1 ? path : os_basename(path);
  for (int i = 1; argv[i]; i++) {
    char *quoted = os_quote(argv[i]);
    line += std::string(" ") + quoted;
    xfree(quoted);
  }
  printf("%s\n", line.c_str());
  fflush(stdout);
}

// The common arguments in front of the pass's own, and the whole argument
// vector (pointing into the list); the program's path, null when the
// installation has none.
static char *command_of(arglist *list, std::vector<char *> &argv) {
  const char *name = pass_names[list->pass];
  // Each common argument goes in front, so they are put there last first.
  if (drv.errors) arglist_prependf(list, "--emax=%d", int(drv.errors));
  if (drv.msgdisable_given) arglist_prependf(list, "--msgdisable=%s", drv.msgdisable.c_str());
  arglist_prependf(list, "--edf=%s", msg_file_name());
  if (drv.warn) arglist_prependf(list, "-W%d", int32_t(drv.warn));
  arglist_prependf(list, "%s", name);
  for (ll_node *n = ll_head(list->items); n; n = ll_node_next(n)) argv.push_back(node_item(n)->text);
  argv.push_back(nullptr);
  return reg_install_path(REG_DIR_BIN, name);
}

// What a pass writes while it makes an output: a draft beside it, named
// after it with a dot and six letters or digits, renamed into place when
// whole and removed by the pass when it fails, but left when a signal
// killed it. The drafts there now, of every output of the list.
static std::vector<std::string> output_drafts(const arglist *list) {
  std::vector<std::string> drafts;
  for (uint32_t i = 0; i < vec_size(list->outputs); i++) {
    const char *output = static_cast<const char *>(vec_get(list->outputs, i));
    char *folder = os_dirname(output);
    std::string dir = folder ? folder : ".";
    xfree(folder);
    std::string stem = std::string(os_basename(output)) + ".";
    DIR *d = opendir(dir.c_str());
    if (!d) continue;
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0) continue;
      bool draft = true;
      for (size_t k = stem.size(); k < name.size(); k++) draft = draft && isalnum(uint8_t(name[k]));
      if (draft) drafts.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  return drafts;
}

// The drafts a failed pass left that were not there before it ran.
static void remove_left_drafts(const arglist *list, const std::vector<std::string> &before) {
  for (const std::string &draft : output_drafts(list))
    if (std::find(before.begin(), before.end(), draft) == before.end()) unlink(draft.c_str());
}

// Passes make their temporary files in a folder of the build's own, so
// that nothing of a pass killed by a signal is left behind.
static void give_passes_a_temp_folder() {
  static bool given;
  if (given) return;
  given = true;
  char *folder = os_tempdir();
  os_spawn_temp_dir(folder);
  xfree(folder);
}

void pass_count_failure(int pass, int status) {
  drv.failed_passes++;
  if (!drv.formats_in_force) msg(908, pass_names[pass], status);
}

bool pass_run(arglist *list) {
  const char *name = pass_names[list->pass];
  const std::string &option_file = drv.pass_option_files[list->pass];
  if (drv.getoption) {
    if (!option_file.empty()) write_option_file(list, option_file.c_str());
    arglist_free(list);
    return true;
  }
  bool skipped = false;
  if (drv.setoption && !option_file.empty()) {
    if (strcasecmp(option_file.c_str(), "off") == 0)
      skipped = true;
    else
      read_option_file(list, option_file.c_str());
  }

  std::vector<char *> argv;
  char *path = command_of(list, argv);
  bool ok = true;
  if (drv.verbose && !skipped) show_command(path ? path : name, argv.data());
  if (!drv.noexec && !skipped) {
    give_passes_a_temp_folder();
    std::vector<std::string> drafts = output_drafts(list);
    int status = path ? os_spawn(path, argv.data()) : -1;
    if (status > 128) remove_left_drafts(list, drafts);
    if (os_stop_signal()) prog_exit(2);
    if (status == -1) {
      // The spawn service gives no reason; the file's own status does.
      int error = ENOENT;
      if (path) error = access(path, X_OK) != 0 ? errno : ENOEXEC;
      msg(900, path ? path : name, strerror(error));
    }
    if (status != 0) {
      pass_count_failure(list->pass, status);
      ok = false;
    }
  }
  xfree(path);
  arglist_free(list);
  return ok;
}

int pass_run_quietly(arglist *list, const char *errors) {
  std::vector<char *> argv;
  char *path = command_of(list, argv);
  give_passes_a_temp_folder();
  std::vector<std::string> drafts = output_drafts(list);
  int status = path ? os_spawn_errors_to(path, argv.data(), errors) : -1;
  if (status > 128) remove_left_drafts(list, drafts);
  if (os_stop_signal()) prog_exit(2);
  xfree(path);
  arglist_free(list);
  return status;
}
