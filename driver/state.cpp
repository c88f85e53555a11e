/*
 * Holds the one driver_state of a build and the routines that begin and end it. driver_init fills
 * in the defaults, hooks and temporaries, and set_output_name and set_output_dir work out where
 * outputs go. show_banner prints the product line once and then redirects standard error.
 * prog_exit turns failures, a stop signal or output that could not be written into the exit
 * status, after it has deleted the build files.
 */
#include "driver/state.h"

#include <cstdlib>
#include <unistd.h>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/osdep.h"
#include "common/registry.h"
#include "driver/build.h"
#include "driver/chipinfo.h"
#include "driver/files.h"
#include "driver/memory.h"

driver_state drv;

const char *const pass_names[PASS_COUNT] = {"lumet", "prevo",  "parsk",   "codrel", "quelm", "jointa",
                                            "imprel", "tessik", "forvane", "bindle", "tallik"};

const char *const version_text = "9.63PL3";
const char *const product_line = "Quenlor C PRO for the PIC18 MCU Family";

bool driver_failed() { return drv.failed_passes != 0 || msg_failed(); }

void prog_exit(int status) {
  // A zero status becomes 1 after a failed pass or a failing message, and a stop signal makes the
  // status 2 whatever it was before.
  if (status == 0 && driver_failed()) status = 1;
  if (os_stop_signal()) status = 2;
  delete_build_files();
  // Messages or a summary that could not be written (a full disk, a closed
  // output) leave the user without what they asked for: not a success.
  bool lost = fflush(stdout) != 0 || ferror(stdout);
  // stderr is flushed even when stdout already failed, because `lost` is tested last in the
  // expression.
  lost = fflush(stderr) != 0 || ferror(stderr) || lost;
  if (lost && status == 0) status = 1;
  exit(status);
}


void show_banner() {
  // Later calls do nothing, so standard error is redirected only once.
  if (drv.banner_shown) return;
  drv.banner_shown = true;
  if (!drv.quiet) printf("%s  V%s\n", product_line, version_text);
  fflush(stdout);
  fflush(stderr);
  // Both streams are flushed before dup2 so that text already buffered goes where it was meant to
  // go. After this, writes to standard error go to the -E file if one is open, otherwise to
  // standard output.
  dup2(drv.error_file ? fileno(drv.error_file) : fileno(stdout), fileno(stderr));
}

void driver_init() {
  drv.initialised = true;
  // A stop signal is only recorded; the pass runner ends the running pass
  // and the build then exits through prog_exit (status 2).
  os_catch_stop_signals();
  char *install = reg_install_dir(REG_DIR_ROOT);
  // A missing installation folder is reported, but start-up carries on with the relative fallbacks
  // below.
  if (!install) msg(1228);
  xfree(install);
  char *db = reg_install_path(REG_DIR_DAT, "tovra-18.ini");
  // Assigning to the std::string copies the text, so the buffer can be freed on the next line.
  drv.chip_db = db ? db : "tovra-18.ini";
  xfree(db);
  char *include = reg_install_dir(REG_DIR_INCLUDE);
  drv.include_option = std::string("-I") + (include ? include : "include");
  xfree(include);
  drv.pp_args = {"-DQUENLOR_C", "-SP1,1,1,1,1,1,1"};
  // The positions in user_pp_args index pp_args, which was just replaced, so old positions would
  // be stale.
  drv.user_pp_args.clear();
  chipinfo_set_hooks(chip_size_hook, chip_range_hook);
  memory_spaces_new();
  make_temporaries();
}

void set_output_dir(const char *path) {
  if (!os_is_dir(path)) {
    msg(1180, path);
    return;
  }
  char *absolute = os_abs_path(path);
  // Naming a different folder a second time is reported and the first one is kept. Naming the same
  // folder again is accepted quietly, because the std::string comparison is by content.
  if (drv.out_dir_set && drv.out_dir != absolute)
    msg(1255, absolute, drv.out_dir.c_str());
  else
    drv.out_dir = absolute;
  drv.out_dir_set = true;
  xfree(absolute);
}

void set_output_name(const char *path) {
  if (char *dir = os_dirname(path)) {
    // An empty directory part is treated as the root folder.
    set_output_dir(*dir ? dir : "/");
    xfree(dir);
  }
  std::string name = os_basename(path);
  // A name ending in '.' is kept as given. Otherwise the last extension is replaced, or a '.' is
  // added. For example "prog.c" becomes "prog.hex" ("prog.obj" when compiling only), and "prog"
  // becomes "prog.hex".
  if (name.empty() || name.back() != '.') {
    size_t dot = name.rfind('.');
    name = dot == std::string::npos ? name + "." : name.substr(0, dot + 1);
    name += drv.compile_only ? "obj" : "hex";
  }
  drv.out_name = name;
}
