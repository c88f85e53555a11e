#include "driver/build.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/osdep.h"
#include "common/registry.h"
#include "driver/cgpass.h"
#include "driver/files.h"
#include "driver/frontend.h"
#include "driver/linkpass.h"
#include "driver/memory.h"
#include "driver/objread.h"
#include "driver/outpass.h"
#include "driver/outputs.h"
#include "driver/state.h"
#include "driver/summary.h"
#include "driver/symtab.h"
#include "driver/usb.h"

// ---- Stage times ----

namespace {
struct stage_time {
  std::string name;
  double ms;
};
std::vector<stage_time> stages;
int running_stage = -1;
double stage_opened;
timeval start_time;
bool clock_started;
}  // namespace

double elapsed_ms() {
  if (!clock_started) {
    gettimeofday(&start_time, nullptr);
    clock_started = true;
  }
  timeval now;
  gettimeofday(&now, nullptr);
  return (now.tv_sec - start_time.tv_sec) * 1000.0 + (now.tv_usec - start_time.tv_usec) / 1000.0;
}

void stage_begin(const char *name) {
  double now = elapsed_ms();
  if (running_stage >= 0) stages[size_t(running_stage)].ms += now - stage_opened;
  running_stage = -1;
  if (!name) return;
  for (size_t i = 0; i < stages.size(); i++)
    if (stages[i].name == name) running_stage = int(i);
  if (running_stage < 0) {
    stages.push_back({name, 0});
    running_stage = int(stages.size() - 1);
  }
  stage_opened = now;
}

void print_stage_times() {
  stage_begin(nullptr);
  int width = 0;
  for (const stage_time &s : stages) width = std::max(width, int(s.name.size()));
  printf("Compilation stage times:\n");
  for (const stage_time &s : stages) printf("%-*s%9.2f\n", width, s.name.c_str(), s.ms / 1000.0);
  printf("%-*s%9.2f secs\n", width, "TOTAL", elapsed_ms() / 1000.0);
  fflush(stdout);
}

// ---- Temporary and generated files ----

void make_temporaries() {
  for (std::string *name : {&drv.cg_temp, &drv.usb_temp, &drv.spool_temp}) {
    char *temp = os_tempname();
    *name = temp;
    xfree(temp);
  }
  drv.temps_made = true;
}

void delete_build_files() {
  if (drv.temps_made)
    for (const std::string *name : {&drv.cg_temp, &drv.usb_temp, &drv.spool_temp})
      if (!name->empty()) file_remove(name->c_str());
  for (const std::string &f : drv.generated_files) file_remove(f.c_str());
  stage_remove();
}

// ---- Input files ----

void classify_input(const char *name) {
  drv.input_count++;
  if (is_asm_source(name)) {
    drv.sources.push_back(name);
    drv.objects.push_back(obj_file(name, "obj"));
  } else if (ends_with(name, ".c") || ends_with(name, ".usb")) {
    drv.sources.push_back(name);
    drv.intermediates.push_back(obj_file(name, "parsk"));
  } else if (ends_with(name, ".parsk")) {
    drv.intermediates.push_back(name);
  } else if (ends_with(name, ".lpp")) {
    drv.pcode_libs.push_back(name);
  } else if (ends_with(name, ".obj") || ends_with(name, ".lib")) {
    drv.objects.push_back(name);
  } else if (ends_with(name, ".hex")) {
    drv.hex_inputs.push_back(name);
  } else {
    msg(894, name);
    return;
  }
  // These hold records from the first byte: said once, here, before a pass
  // would report what it could not read in them. Sources are the passes'.
  if (!is_asm_source(name) && !ends_with(name, ".c") && !ends_with(name, ".usb")) msg_input_not_empty(name);
}

void classify_inputs() {
  for (const std::string &name : drv.input_files) classify_input(name.c_str());
  if (drv.input_files.empty() && !drv.setoption) msg(939);
}

// The output follows the first source, else intermediate file, object or hex file.
void name_output() {
  if (!drv.out_name.empty()) return;
  for (const std::vector<std::string> *list : {&drv.sources, &drv.intermediates, &drv.objects, &drv.hex_inputs}) {
    if (list->empty()) continue;
    set_output_name(os_basename(list->front().c_str()));
    return;
  }
  msg(836);
}

// ---- Front end ----

bool compile_source(const char *name) {
  std::string base = obj_file(name, "");
  const char *c_source = name;
  if (ends_with(name, ".usb")) {
    if (!usb_generate(name, drv.usb_temp.c_str())) return false;
    c_source = drv.usb_temp.c_str();
  }
  if (!drv.asmlist && !pass_listing(base, c_source)) return false;
  if (!pass_preprocess(base, c_source)) return false;
  if (drv.pre_only || drv.scandep) return true;
  return pass_parse(base);
}

static void assemble_source(const char *name) {
  if (drv.stop_at_asm) return;
  std::string base = obj_file(name, "");
  if (drv.preprocess_asm || drv.pre_only) {
    if (pass_preprocess(base, name) && !drv.pre_only && !drv.scandep)
      pass_assemble(base, (base + "pre").c_str(), true);
  } else if (!drv.scandep) {
    pass_assemble(base, name, true);
  }
}

static void front_end() {
  bool show_names = !drv.quiet && !drv.formats_in_force && drv.sources.size() > 1;
  // The printf source may join the list while it is walked.
  for (size_t i = 0; i < drv.sources.size(); i++) {
    std::string name = drv.sources[i];
    if (show_names) {
      printf("%s:\n", name.c_str());
      fflush(stdout);
    }
    if (is_asm_source(name.c_str()))
      assemble_source(name.c_str());
    else
      compile_source(name.c_str());
  }
}

// ---- Whole-program back end ----

static const char *const printf_features[] = {
    "SPCSIGN", "MANSIGN", "FILL",      "LEFT",      "LONG",     "ALTERN",     "UPCASE",
    "TEN",     "EIGHT",   "COUNT",     "UNSIGN",    "EFMT",     "GFMT",       "FFMT",
    "POINTER", "WIDTH",   "PRECISION", "STAR",      "STRING",   "CHAR",       "PERCPERC",
    "HEXUPCASE", "HEXLOWCASE", "CUSTOM_PRINTF", "RETVALUE",
    nullptr,  // "b" for "hh", which needs no code of its own
    "LDOUBLE",
};

static std::vector<std::string> codegen_inputs() {
  std::vector<std::string> inputs = drv.intermediates;
  inputs.insert(inputs.end(), drv.pcode_libs.begin(), drv.pcode_libs.end());
  return inputs;
}

// The code generator tells which printf features the program uses, in the
// list it writes to the file named; the library's printf is then compiled
// with only those. True when that added the printf source to the program.
static bool printf_analysis(const std::string &list) {
  if (!pass_codegen(list, codegen_inputs(), true)) return false;
  FILE *f = fopen(list.c_str(), "r");
  if (!f) {
    msg(141, "temp", list.c_str());
    return false;
  }
  uint32_t mask = 0;
  std::string line;
  while (read_text_line(f, line)) {
    std::vector<std::string> words = text_fields(line);
    if (words.empty()) continue;
    std::string name = words[0];
    for (char &c : name) c = char(toupper(uint8_t(c)));
    if (name[0] == '_') name.erase(0, 1);
    drv.pp_args.push_back("-D" + name);
    if (words.size() > 1) mask |= uint32_t(strtoul(words[1].c_str(), nullptr, 10));
  }
  fclose(f);
  if (!mask) return false;
  for (size_t bit = 0; bit < sizeof printf_features / sizeof *printf_features; bit++)
    if ((mask & (1u << bit)) && printf_features[bit]) drv.pp_args.push_back(std::string("-D") + printf_features[bit]);
  char *source = reg_install_path(REG_DIR_LIB, "doprnt.c");
  std::string path = source ? source : "doprnt.c";
  xfree(source);
  classify_input(path.c_str());
  compile_source(path.c_str());
  return true;
}

static std::string temporary() {
  char *temp = os_tempname();
  std::string name = temp;
  xfree(temp);
  return name;
}

static bool copy_stream(FILE *from, FILE *to) {
  char buffer[65536];
  size_t n;
  bool ok = true;
  while ((n = fread(buffer, 1, sizeof buffer, from)) > 0) ok = fwrite(buffer, 1, n, to) == n && ok;
  return ok && !ferror(from);
}

static std::string file_text(const std::string &path) {
  std::string text;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return text;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  return text;
}

// A guess: the parser writes a feature record as a directive line of its
// own. Libraries are not looked at: the code generation's own report is
// what is relied on.
static bool may_hold_feature_records(const std::string &path) {
  return !os_file_exists(path.c_str()) || file_text(path).find("[p f ") != std::string::npos;
}

// Code may be generated ahead of the printf analysis unless the passes'
// command lines are shown, written or read (-V, --getoption, --setoption),
// no pass runs (--noexec), the temporaries stay (--nodel: they would
// differ), or the program seems to call printf-like functions.
static bool code_ahead_wanted() {
  if (drv.verbose || drv.getoption || drv.noexec || drv.nodel) return false;
  if (drv.setoption && !drv.pass_option_files[PASS_CODEGEN].empty()) return false;
  for (const std::string &f : drv.intermediates)
    if (may_hold_feature_records(f)) return false;
  return true;
}

// Copies a file made ahead to where the code generator would have written
// it; false when that cannot be written (the code generator then fails
// there itself).
static bool put_in_place(const std::string &made, const std::string &place) {
  FILE *from = fopen(made.c_str(), "rb");
  if (!from) return false;
  FILE *to = fopen(place.c_str(), "w");
  bool ok = to && copy_stream(from, to);
  fclose(from);
  if (to) ok = fclose(to) == 0 && ok;
  return ok;
}

// The printf analysis reads nothing but the feature records that the
// parser writes for calls of printf-like functions, and with its warnings
// hidden it mostly says nothing: a program without them has its code
// generated first, into files of its own, with its standard error kept
// aside and a report of what the analysis could show (codrel -L). When
// that run succeeded and its report names no feature and no message the
// analysis would show, the analysis would have found and said nothing
// (it does a part of the same work over the same inputs), and it is not
// run. Otherwise it runs as ever, to a list of its own; when it adds no
// printf source, the code made ahead stands. Either way the messages kept
// aside follow. True when the program's code generation is done.
static bool analyse_printf_use() {
  if (!code_ahead_wanted()) {
    printf_analysis(drv.cg_temp);
    return false;
  }
  codegen_files place = codegen_files_for(out_file(""));
  codegen_files ahead = {temporary(), place.assembly == drv.cg_temp ? drv.cg_temp : temporary(), temporary()};
  std::string errors = temporary();
  int status = pass_codegen_quietly(ahead, codegen_inputs(), errors);
  bool stands = status == 0 && file_text(ahead.report) == "0\n";
  if (!stands) {
    std::string list = temporary();
    stands = !printf_analysis(list) && !driver_failed() && status == 0;
    file_remove(list.c_str());
  }
  stands = stands && put_in_place(ahead.debug, place.debug) &&
           (ahead.assembly == place.assembly || put_in_place(ahead.assembly, place.assembly));
  if (stands) {
    FILE *kept = fopen(errors.c_str(), "rb");
    if (kept) {
      fflush(stderr);
      copy_stream(kept, stderr);
      fflush(stderr);
      fclose(kept);
    }
  }
  for (const std::string *name : {&ahead.debug, &ahead.report, &errors}) file_remove(name->c_str());
  if (ahead.assembly != place.assembly) file_remove(ahead.assembly.c_str());
  return stands;
}

static void back_end() {
  bool generated = !drv.pass1 && (drv.runtime & RUNTIME_CLIB) && analyse_printf_use();
  if (!drv.pass1 && !driver_failed()) {
    std::string base = out_file("");
    bool assemble = !drv.stop_at_asm || (drv.opt & (OPT_ASM | OPT_ASMFILE));
    bool listed = drv.asmlist && !drv.getoption && !drv.noexec;
    if ((generated || pass_codegen(base, codegen_inputs(), false)) && !(drv.output & OUT_LPP) && assemble &&
        pass_assemble(base, drv.cg_temp.c_str(), false) && listed)
      // The listing names the program's assembly as -S would name it, not
      // the temporary file it was read from.
      stage_rename_in_text(base + "lst", drv.cg_temp, base + "as");
  }
  if (!drv.pass1) drv.objects.insert(drv.objects.begin(), out_file("obj"));
}

// ---- Link and outputs ----

// The link stages need a symbol file and a map file even when the user
// wants neither: then they are work files.
static void link_files() {
  if (drv.symbol_off)
    drv.symbol_path = stage_work("link.sym");
  else
    drv.symbol_path = stage_output(drv.symbol_file.empty() ? out_file("sym") : drv.symbol_file);
  std::string map_wanted = !drv.map_file.empty() ? drv.map_file : drv.map_wanted ? out_file("map") : "";
  drv.map_path = map_wanted.empty() ? stage_work("link.map") : stage_output(map_wanted);
}

// Every image is made in the staging folder; true when all were.
static bool image_outputs() {
  std::string hex = stage_image(out_file("hex"));
  bool ok = pass_tohex(hex, drv.output & (OUT_INTEL | OUT_INHX032));
  // The symbol converter finds the debug file beside the program's object.
  bool debug_formats = (drv.output & ((0x80000u << 1) - OUT_COD)) != 0;
  if (ok && debug_formats) ok = stage_install_one(out_file("sdb"));
  for (uint32_t bit = OUT_COD; ok && bit <= 0x80000; bit <<= 1)
    if (drv.output & bit) ok = pass_symconvert(hex, drv.symbol_path, bit);
  for (uint32_t bit = OUT_TEK; ok && bit <= OUT_BINARY; bit <<= 1)
    if (drv.output & bit) ok = pass_tohex(stage_image(out_file(output_extension(bit))), bit);
  return ok;
}

static void link() {
  link_files();
  symt_reset();
  if (drv.ide == IDE_MORVEL) {
    os_setenv("ZVQ_ERR_FORMAT", "Error #%n: %f; %l: %s");
    os_setenv("ZVQ_WARN_FORMAT", "Warning #%n: %f; %l: %s");
    os_setenv("ZVQ_MSG_FORMAT", "Advisory #%n: %f; %l: %s");
  }
  drv.linked_object = stage_work("l.obj");
  symt_set_function_list(stage_work("funclist").c_str());
  bool linked = link_stages();
  // The link's text files name the files where the user finds them, before
  // the symbol converter reads the symbol file.
  if (linked && !drv.getoption && !drv.noexec)
    for (const std::string *file : {&drv.symbol_path, &drv.map_path}) stage_final_names_in_text(*file);
  bool made = linked && image_outputs() && !driver_failed() && !drv.getoption && !drv.noexec;
  if (drv.sources.size() == 1 && drv.input_count == 1 && drv.objects.size() == 1) {
    file_remove(drv.objects.front().c_str());
    if (drv.asmlist) file_remove(replace_ext(drv.objects.front().c_str(), "rlf").c_str());
  }
  // The summaries read the map file and the hex log where they were made
  // (a map file may go to a device or pipe that cannot be read back), when
  // the passes ran: else nothing was linked. The outputs then replace the
  // old ones, only when all of them were made whole, the images last.
  if (linked && !drv.getoption && !drv.noexec)
    summary_after_link(drv.map_path.c_str(), stage_output(out_file("hxl")));
  if (made && !drv.cross_ref_file.empty()) made = pass_xref();
  // A failure of the summaries or of the listing leaves the old files too.
  if (made && !driver_failed()) stage_install();
}

void driver_build() {
  if (drv.cross_ref && !driver_failed()) {
    drv.cross_ref_temp = stage_work("tallik.tmp");
    int fd = open(drv.cross_ref_temp.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
    if (fd >= 0) close(fd);
  }
  show_banner();
  if (drv.formats_in_force) {
    static char out_buffer[512], err_buffer[512];
    setvbuf(stdout, out_buffer, _IOLBF, sizeof out_buffer);
    setvbuf(stderr, err_buffer, _IOLBF, sizeof err_buffer);
  }

  // A failed pass or a reported error stops the build before its next stage.
  if (!driver_failed()) {
    drv.pp_args.push_back(drv.include_option);
    front_end();
  }
  if (!driver_failed() && (drv.output & OUT_LPP)) {
    pass_librarian(true);
  } else if (!driver_failed()) {
    // Only a build that goes on to code generation or a link needs the
    // objects read; objects not made yet (-S, --noexec) cannot be.
    bool reads_objects = !drv.pre_only && !drv.scandep && !drv.stop_at_asm && !(drv.output & OUT_LIB) &&
                         !drv.noexec && !drv.getoption;
    if (reads_objects) link_order(drv.objects);
    if (!driver_failed() && !drv.pre_only && !drv.scandep && !drv.intermediates.empty()) back_end();
    describe_psects();
    if (!driver_failed() && !drv.stop_at_asm && !drv.compile_only && !drv.scandep && !(drv.output & OUT_LIB)) link();
    if (!driver_failed() && (drv.output & OUT_LIB)) pass_librarian(false);
  }
  // What a build without a link made (the debug file of -C or -S).
  if (!driver_failed() && !drv.getoption && !drv.noexec) stage_install();
  if (drv.time) print_stage_times();
}
