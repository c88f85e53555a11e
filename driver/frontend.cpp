/*
 * Builds and runs the argument lists of three passes for one source: the listing pass, the
 * preprocessor and the parser. Every setting is read from the shared driver state drv. Each pass
 * names its files by appending an extension to a base path prefix, so "main." gives "main.pre" and
 * "main.parsk", and the parser reads the preprocessor's "pre" file. When prototypes are asked for,
 * a successful parse is followed by proto_rewrite, which sorts the parser's "pro" file and wraps
 * it in PROTOTYPES conditionals.
 */
#include "driver/frontend.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/osdep.h"
#include "common/registry.h"
#include "common/vector.h"
#include "driver/arglist.h"
#include "driver/build.h"
#include "driver/chipinfo.h"
#include "driver/files.h"
#include "driver/outputs.h"
#include "driver/state.h"

enum { PASS_LISTING = 0, PASS_PREPROCESSOR = 1, PASS_PARSER = 2 };

// The source and base + "lst" are the pass's two arguments; the listing is also handed to
// arglist_output, and pass_run's result is returned.
bool pass_listing(const std::string &base, const char *source) {
  arglist *list = arglist_new(PASS_LISTING);
  arglist_add_copy(list, source);
  arglist_addf(list, "%slst", base.c_str());
  arglist_output(list, base + "lst");
  return pass_run(list);
}

// The debugger's macros and the first ROM range its executive takes.
struct debugger_macros {
  uint32_t debugger;
  const char *macros[2];
  const char *range_names;  // "%s_START" and "%s_END" follow "-D"
  bool realice_range;
};

// pp_target_args uses only the row whose debugger equals drv.debugger, so a build with no listed
// debugger gets none of these macros.
static const debugger_macros debugger_table[] = {
    {DEBUGGER_ICD2, {"-DSTUDIO_ICD=2", "-D__STUDIO_ICD__=2"}, "_ICDROM", false},
    {DEBUGGER_ICD3, {"-DSTUDIO_ICD=3", "-D__STUDIO_ICD__=3"}, "_ICDROM", true},
    {DEBUGGER_REALICE, {"-D__STUDIO_REALICE__=1", nullptr}, "_REALICEROM", true},
    {DEBUGGER_PICKIT2, {"-D__STUDIO_PICKIT__=2", nullptr}, "_PICKITROM", false},
    {DEBUGGER_PICKIT3, {"-D__STUDIO_PICKIT__=3", nullptr}, "_PICKITROM", false},
};

// For ICD3, realice_range is true, so realice_rom[0] is used, and a range starting at 32000 gives
// "-D_ICDROM_START=32000".
void pp_target_args(arglist *list) {
  const chip_record *chip = drv.chip;
  arglist_add_copy(list, "-D__TOVRA18__");
  arglist_addf(list, "-D_%s", chip->name);
  arglist_addf(list, "-D__%s", chip->name);
  arglist_add_copy(list, "-D_MPC_");
  arglist_add_copy(list, "-D_PIC18");
  arglist_add_copy(list, (drv.opt & OPT_SPEED) ? "-D__OPTIMIZE_SPEED__" : "-D__OPTIMIZE_SIZE__");
  // The two -S lists differ only in their last field, chosen by whether double is 32 bits.
  arglist_add_copy(list, drv.double_type == DOUBLE_32 ? "-S1,2,2,3,4,3,4" : "-S1,2,2,3,4,3,3");
  for (const debugger_macros &d : debugger_table) {
    if (drv.debugger != d.debugger) continue;
    for (const char *m : d.macros) arglist_add_copy(list, m);
    const chip_range &rom = d.realice_range ? chip->realice_rom[0] : chip->icd_rom[0];
    arglist_addf(list, "-D%s_START=%d", d.range_names, int(rom.lo));
    arglist_addf(list, "-D%s_END=%d", d.range_names, int(rom.hi));
  }
  arglist_addf(list, "-D_ROMSIZE=%d", int(chip->rom_size));
  arglist_addf(list, "-D_RAMSIZE=%d", int(chip->ram_size));
  arglist_addf(list, "-D_EEPROMSIZE=%d", int(chip->eeprom_size));
  arglist_addf(list, "-D_FLASH_ERASE_SIZE=%d", chip->flash_erase_size);
  arglist_addf(list, "-D_FLASH_WRITE_SIZE=%d", chip->flash_write_size);
  if (drv.errata & ERRATA_4000) arglist_add_copy(list, "-DERRATA_4000_BOUNDARY");
  // The whole errata mask goes in _ERRATA_TYPES, ERRATA_4000 included, beside the separate
  // boundary macro above.
  arglist_addf(list, "-D_ERRATA_TYPES=%d", int(drv.errata));
  if (drv.runtime & RUNTIME_PLIB) arglist_add_copy(list, "-D_PLIB");
}

// A source of the toolchain's own (the library's printf) is compiled with
// its own headers and macros: the user's -D, -U and -I are for the user's
// sources, and a user's stdio.h or -Dprintf=... would change the library.
static bool is_toolchain_source(const char *source) {
  // The answer is true only when the source's directory string equals the library install
  // directory exactly; with no install directory or no dirname it is false.
  char *lib = reg_install_dir(REG_DIR_LIB);
  std::string folder = lib ? lib : "";
  xfree(lib);
  char *dir = os_dirname(source);
  bool ours = !folder.empty() && dir && folder == dir;
  xfree(dir);
  return ours;
}

bool pass_preprocess(const std::string &base, const char *source) {
  stage_begin("Preprocessor");
  arglist *list = arglist_new(PASS_PREPROCESSOR);
  bool toolchain = is_toolchain_source(source);
  // user_pp_args holds indexes into pp_args; for a toolchain source every listed index is skipped,
  // while the driver's own arguments still go in.
  for (size_t k = 0; k < drv.pp_args.size(); k++)
    if (!toolchain || std::find(drv.user_pp_args.begin(), drv.user_pp_args.end(), k) == drv.user_pp_args.end())
      arglist_add_copy(list, drv.pp_args[k].c_str());
  if (drv.formats_in_force) arglist_add_copy(list, "-E1");
  if (drv.ide == IDE_MORVEL) {
    arglist_addf(list, "-LM-%s", obj_file(source, "d").c_str());
    arglist_output(list, obj_file(source, "d"));
  }
  else if (drv.scandep)
    arglist_add_copy(list, "-L");
  arglist_add_copy(list, "-D_AMBRITE_CODE_");
  arglist_addf(list, "-D_ZVQ_VER_MAJOR_=%d", 9);
  arglist_addf(list, "-D_ZVQ_VER_MINOR_=%d", 63);
  arglist_addf(list, "-D_ZVQ_VER_PATCH_=%d", 3);
  arglist_addf(list, "-D_ZVQ_EDITION_=%d", 2);
  // -N goes in only when the identifier length differs from 31; at 31 an assembler source still
  // gets 255.
  if (drv.ident_length != 31)
    arglist_addf(list, "-N%d", int(drv.ident_length));
  else if (is_asm_source(source))
    arglist_add_copy(list, "-N255");
  pp_target_args(list);
  if (drv.ide == IDE_STUDIO) {
    char *absolute = os_abs_path(source);
    arglist_add_owned(list, absolute ? absolute : str_dup(source));
  } else {
    arglist_add_copy(list, source);
  }
  bool dependencies = drv.scandep && drv.ide != IDE_MORVEL;
  arglist_addf(list, "%s%s", base.c_str(), dependencies ? "dep" : "pre");
  arglist_output(list, base + (dependencies ? "dep" : "pre"));
  return pass_run(list);
}

void parser_target_args(arglist *list) {
  for (const char *a : {"-Gstrings,const", "-M", "-B", "-Y", "-r", "-J"}) arglist_add_copy(list, a);
  if (drv.debugger == DEBUGGER_REALICE) arglist_add_copy(list, "-RI");
  vec *qualifiers = qualifier_list();
  for (uint32_t i = 0; i < vec_size(qualifiers); i++)
    arglist_add_owned(list, static_cast<char *>(vec_get(qualifiers, i)));
  vec_free(qualifiers);
}

bool pass_parse(const std::string &base) {
  stage_begin("Parser");
  arglist *list = arglist_new(PASS_PARSER);
  arglist_add_copy(list, "-v");
  if (drv.ident_length != 31) arglist_addf(list, "-N%d", int(drv.ident_length));
  if (drv.formats_in_force) arglist_add_copy(list, "-E1");
  if (drv.stop_at_asm || drv.asmlist) arglist_add_copy(list, "-S");
  if (drv.cross_ref) arglist_addf(list, "-c%s", drv.cross_ref_temp.c_str());
  if (drv.strict) arglist_add_copy(list, "-strict");
  if (drv.proto) {
    arglist_addf(list, "-p%spro", base.c_str());
    arglist_output(list, base + "pro");
  }
  arglist_add_copy(list, "-u");
  arglist_add_copy(list, "-fp");
  if (drv.ide == IDE_MORVEL) arglist_addf(list, "--fipath=%s", drv.obj_dir.c_str());
  parser_target_args(list);
  arglist_addf(list, "%spre", base.c_str());
  arglist_addf(list, "%sparsk", base.c_str());
  arglist_output(list, base + "parsk");
  arglist_add_copy(list, drv.spool_temp.c_str());
  bool ok = pass_run(list);
  // The prototype file is rewritten only after a successful run, and not when drv.getoption or
  // drv.noexec is set.
  if (ok && drv.proto && !drv.getoption && !drv.noexec) proto_rewrite(base);
  return ok;
}

// Cuts a prototype at the "(" matching the last ")" before the last ";". For "int f(int
// (*g)(void), char c);" the walk back reaches depth 0 at the "(" after f, giving "int f();". A
// line without ";", ")" or a matching "(" comes back unchanged.
std::string proto_old_style(const std::string &line) {
  size_t semicolon = line.rfind(';');
  if (semicolon == std::string::npos) return line;
  // Walk back to the ")" that closes the list, then to its "(".
  size_t close = line.find_last_of(')', semicolon);
  if (close == std::string::npos) return line;
  int depth = 0;
  for (size_t i = close + 1; i-- > 0;) {
    if (line[i] == ')') depth++;
    if (line[i] == '(' && --depth == 0) return line.substr(0, i) + "();\n";
  }
  return line;
}

static void report_file_error(const std::string &name) { msg_print("%s: %s", name.c_str(), strerror(errno)); }

static void write_block(FILE *f, const std::vector<std::string> &lines) {
  fputs("#if        PROTOTYPES\n", f);
  for (const std::string &l : lines) fputs(l.c_str(), f);
  fputs("#else /* PROTOTYPES */\n", f);
  for (const std::string &l : lines) fputs(proto_old_style(l).c_str(), f);
  fputs("#endif /* PROTOTYPES */\n\n", f);
}

void proto_rewrite(const std::string &base) {
  std::string path = base + "pro";
  FILE *f = fopen(path.c_str(), "r");
  if (!f) {
    report_file_error(path);
    return;
  }
  std::vector<std::string> lines;
  std::string line;
  for (int c; (c = fgetc(f)) != EOF;) {
    line += char(c);
    // Each stored line keeps its "\n", so none is empty and l[0] below always exists.
    if (c == '\n') lines.push_back(std::move(line)), line.clear();
  }
  if (!line.empty()) lines.push_back(line + "\n");
  fclose(f);
  std::sort(lines.begin(), lines.end());

  if (!(f = fopen(path.c_str(), "w"))) {
    report_file_error(path);
    return;
  }
  // Dropping the last character of base turns "main." into "main", so the header names main.c.
  std::string name = base.substr(0, base.size() - 1);
  // After the sort, every line from the first one beginning with "s" onward goes to the static
  // block, and all earlier lines go to the extern block.
  auto first_static = std::find_if(lines.begin(), lines.end(), [](const std::string &l) { return l[0] == 's'; });
  std::vector<std::string> externs(lines.begin(), first_static), statics(first_static, lines.end());
  fprintf(f, "/* Prototypes from %s.c */\n\n", name.c_str());
  fputs("/* extern functions - include these in a header file */\n\n", f);
  write_block(f, externs);
  // The extern block is written even when empty; the static block only when there are statics.
  if (!statics.empty()) {
    fprintf(f, "/* static functions - include these in %s.c only */\n\n", name.c_str());
    write_block(f, statics);
  }
  close_written_file(f, "prototype", path);
}
