#include "driver/linkpass.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/memspace.h"
#include "common/osdep.h"
#include "driver/arglist.h"
#include "driver/build.h"
#include "driver/cgpass.h"
#include "driver/chipinfo.h"
#include "driver/files.h"
#include "driver/memory.h"
#include "driver/outputs.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "driver/symtab.h"
#include "objfile/io.h"

enum { PASS_ASSEMBLER = 4, PASS_LINKER = 5 };
// A start-up module of the user's own lies where the kept one would go.
enum { MSG_NOT_OUR_STARTUP = 3296 };

void assembler_target_args(arglist *list) {
  if (!(drv.errata & ERRATA_4000)) arglist_add_copy(list, "-n");
  arglist_addf(list, "-%s", drv.chip->name);
  if (drv.opt & OPT_ASM) {
    if (drv.opt & OPT_SPEED)
      arglist_add_copy(list, "--opt=speed");
    else if (drv.opt & OPT_SPACE)
      arglist_add_copy(list, "--opt=space");
  }
}

bool pass_assemble(const std::string &base, const char *source, bool user) {
  stage_begin("Assembler");
  arglist *list = arglist_new(PASS_ASSEMBLER);
  if (user) arglist_add_copy(list, "-v");
  if (drv.strip_locals) arglist_add_copy(list, "-x");
  if (drv.formats_in_force) arglist_add_copy(list, "-E1");
  if (drv.stop_at_asm) arglist_add_copy(list, "-a");
  if (drv.opt & (user ? OPT_ASMFILE : OPT_ASM)) arglist_add_copy(list, "-o");
  arglist_addf(list, "-C%s", drv.chip_db.c_str());
  arglist_addf(list, "-ver=V%s", version_text);
  if (drv.asmlist) {
    arglist_addf(list, "-l%slst", base.c_str());
    arglist_output(list, base + "lst");
    // The listing of an object is made by the final link.
    if (!drv.stop_at_asm) drv.listings_asked.push_back(base + "lst");
  }
  assembler_target_args(list);
  std::string output = base + (drv.stop_at_asm ? "as" : "obj");
  arglist_addf(list, "-o%s", output.c_str());
  arglist_output(list, output);
  arglist_add_copy(list, source);
  bool ok = pass_run(list);
  if (!ok && !drv.stop_at_asm) file_remove(output.c_str());
  return ok;
}

// "-A" and the class's range text, when the class has free ranges.
static void class_option(arglist *list, mem_class *cls) {
  char *text = cls_spec_string(cls, "-A", cls->name);
  if (text && *text) linker_option_add(list, text);
  xfree(text);
}

static mem_class *find_class(const char *name) { return ms_find_class(mem_spaces, name); }

static void placement(arglist *list, bool final) {
  unsigned long offset = drv.chip->code_offset;
  switch (drv.interrupt_flags & 3) {
    case 0: linker_option_addf(list, "-preset_vec=0%lXh,intcode,intcodelo,powerup,init,end_init%s", offset, ""); break;
    case 1:
      linker_option_addf(list, "-preset_vec=0%lXh,intcode=0%lXh,intcodelo,powerup,init,end_init%s", offset,
                         offset + 8, "");
      break;
    case 2:
      linker_option_addf(list, "-preset_vec=0%lXh,intcode,intcodelo=0%lxh,powerup,init,end_init%s", offset,
                         offset + 24, "");
      break;
    case 3:
      linker_option_addf(list, "-preset_vec=0%lXh,intcode=0%lXh,intcodelo=0%lxh,powerup,init,end_init%s", offset,
                         offset + 8, offset + 24, "");
      break;
  }
  mem_class *bigram = find_class("BIGRAM");
  unsigned long top = bigram ? cls_free_top(bigram) : 0;
  linker_option_addf(list, "-pramtop=0%lXh", ((top - 1) | 0xFF) + 1);
  if (cls_free_size(find_class("SMALLCONST"))) linker_option_add(list, "-psmallconst=SMALLCONST");
  if (cls_free_size(find_class("MEDIUMCONST"))) linker_option_add(list, "-pmediumconst=MEDIUMCONST");
  linker_option_add(list, "-pconst=CONST");

  // The final link places only the parameter psects the program has.
  if (!final || symt_psect_known("rparam")) linker_option_add(list, "-prparam=COMRAM");
  for (int i = 0; i < drv.chip->bank_count; i++) {
    char name[32];
    snprintf(name, sizeof name, "BANK%d", i);
    bool wanted = final ? symt_psect_known(("param" + std::to_string(i)).c_str()) : find_class(name) != nullptr;
    if (wanted) linker_option_addf(list, "-pparam%d=BANK%d", i, i);
  }

  if (mem_class *far = find_class("FARRAM"))
    class_option(list, far);
  else
    linker_option_add(list, "-AFARRAM=00h-00h");
  static const struct {
    const char *cls;
    const char *option;
  } special_classes[] = {
      {"CONFIG", "-pconfig=CONFIG"}, {"IDLOC", "-pidloc=IDLOC"}, {"EEDATA", "-peeprom_data=EEDATA"}};
  for (const auto &special : special_classes) {
    if (mem_class *cls = find_class(special.cls)) {
      class_option(list, cls);
      linker_option_add(list, special.option);
    }
  }
  if (strchr(drv.chip->name, 'J') || strchr(drv.chip->name, 'j')) {
    // The next-to-last erase block of the flash, whose last block ends in
    // the configuration words: eight bytes of them on most parts, sixteen on
    // those with eight words, so the block boundary is taken from the flash's
    // end rather than from the code space's.
    unsigned long block = unsigned(drv.chip->flash_erase_size > 0 ? drv.chip->flash_erase_size : 1);
    unsigned long flash_end = (drv.chip->rom_size + block - 1) / block * block;
    linker_option_addf(list, "-pjflash_buffer=0%lXh", flash_end - 2 * block);
  }
  linker_option_add(list, "-prdata=COMRAM,nvrram=COMRAM,nvbit=COMRAM,rbss=COMRAM,rbit=COMRAM");
  linker_option_add(list, "-pfarbss=FARRAM,fardata=FARRAM");
  linker_option_add(list, "-pintsave_regs=BIGRAM,bigbss=BIGRAM,bigdata=BIGRAM");
  if (symt_sym_defined("__Odata") && symt_sym_value("__Odata") <= 15)
    linker_option_addf(list, "-pdata=BANK%u", unsigned(symt_sym_value("__Odata")));
  linker_option_add(list, "-pbss=RAM");
  linker_option_add(list, "-pidata=CODE,irdata=CODE,ibigdata=CODE,ifardata=CODE");
  if (drv.checksum.given) linker_option_addf(list, "-pchecksum=0%Xh", unsigned(drv.checksum.destination));
  if (drv.serial_given) linker_option_addf(list, "-pserial=0%Xh", unsigned(drv.serial_address));
}

void link_placement(arglist *list) { placement(list, false); }

void link_placement_final(arglist *list) {
  placement(list, true);
  if ((drv.errata & ERRATA_RESETRAM) && symt_psect_size("nvram") + symt_psect_size("nvbit") != 0) msg(1232);
}

void absolute_psect_placement(arglist *list) {
  if (drv.absolute_placements++ == 0) return;
  mem_space *code = ms_find(mem_spaces, "code");
  symt_next_symbol(SYMT_ITER_RESET);
  while (const char *name = symt_next_symbol(SYMT_ITER_NEXT)) {
    const char *underscore = strrchr(name, '_');
    if (!underscore || strcmp(underscore, "_absaddr") != 0) continue;
    std::string function(name, underscore);
    uint32_t address = symt_sym_value(name);
    linker_option_addf(list, "-p%s_text=%lXh", function.c_str(), (unsigned long)address);
    uint32_t size = symt_sym_value(("__end_of" + function).c_str()) - symt_sym_value(function.c_str());
    if (code && size) ms_add_range_all(code, RNG_USED, address, block_last(address, size), 0);
  }
}

// The start-up module for the stage, written and assembled; false when its
// file cannot be made. A failed assembly ends the build at once.
static bool make_startup(bool prelink, const std::string &base) {
  std::string source = base + "as";
  bool keep = (drv.runtime & RUNTIME_KEEP) != 0;
  // Written aside and renamed into place whole.
  char *aside = os_tempname_beside(source.c_str());
  FILE *f = aside ? fopen(aside, "w") : nullptr;
  if (!f) {
    msg(141, "runtime startup", source.c_str());
    xfree(aside);
    return false;
  }
  int stage = prelink ? STARTUP_PRELINK : STARTUP_FINAL_LINK;
  startup_header(f, stage);
  // A configuration setting the chip refuses stops the build before a link
  // could write an image without it.
  uint32_t errors = msg_error_count();
  startup_write(f, stage);
  bool written = close_written_file(f, "runtime startup", source);
  if (written && !os_install_file(aside, source.c_str())) {
    written = false;
    msg(3261, "runtime startup", source.c_str());
  }
  if (!written) unlink(aside);
  os_forget_temp(aside);
  xfree(aside);
  if (!written || msg_error_count() != errors) return false;
  uint32_t asmlist = drv.asmlist;
  drv.asmlist = keep;
  bool assembled = pass_assemble(base, source.c_str(), true);
  drv.asmlist = asmlist;
  if (!assembled) prog_exit(1);
  return true;
}

// The final listings the LISTRELOC records of an object name.
static std::vector<std::string> listings_named(const std::string &object) {
  std::vector<std::string> names;
  if (os_path_kind_of(object.c_str()) != OS_PATH_FILE) return names;
  FILE *f = fopen(object.c_str(), "rb");
  if (!f) return names;
  io_reader r;
  io_reader_init(&r, f, IO_MAX_BODY);
  while (io_next_record(&r, IO_KIND_LAST) == IO_FRAME_RECORD && r.kind != IO_END) {
    if (r.kind != IO_LISTRELOC) continue;
    long second = io_skip_string(r.body, r.length, 0);
    if (second >= 0 && io_skip_string(r.body, r.length, uint32_t(second)) >= 0)
      names.push_back(reinterpret_cast<const char *>(r.body) + second);
  }
  fclose(f);
  return names;
}

// The final link writes each listing an object names, under its file name
// only, beside its output in the staging folder; the build keeps those it
// asked for: a listing this build named goes where it was named, any other
// beside the build's outputs, never over an input.
static void stage_listings(const std::vector<std::string> &objects) {
  std::vector<const char *> inputs;
  for (const std::string &input : drv.input_files) inputs.push_back(input.c_str());
  for (const std::string &object : objects)
    for (const std::string &named : listings_named(object)) {
      const char *base = os_basename(named.c_str());
      if (!base || !*base || !strcmp(base, ".") || !strcmp(base, "..")) continue;
      std::string final = named;
      if (std::find(drv.listings_asked.begin(), drv.listings_asked.end(), named) == drv.listings_asked.end()) {
        char *joined = os_path_join(drv.out_dir.c_str(), base);
        char *relative = joined ? os_rel_path(joined) : nullptr;
        final = relative ? relative : joined ? joined : base;
        xfree(relative);
        xfree(joined);
      }
      // Staged where the link writes it (a name another output took already
      // is refused by the link).
      if (msg_output_not_input(final.c_str(), inputs.data(), inputs.size())) stage_output(final);
    }
}

bool pass_link(bool prelink, const std::string &startup_base) {
  stage_begin("Linker");
  symt_reset();
  if (!prelink) symt_read(drv.symbol_path.c_str());

  arglist *list = arglist_new(PASS_LINKER);
  static const char *const callgraph_forms[] = {"-cs", "-cn", "-cc", "-cf"};
  arglist_add_copy(list, callgraph_forms[drv.callgraph & 3]);
  arglist_addf(list, "-h+%s", drv.symbol_path.c_str());
  arglist_add_copy(list, "-z");
  // Listings: the start-up module's when it is kept, the others with
  // --asmlist; a link without them says so of each listing an object names.
  bool startup = !(drv.runtime & RUNTIME_NO_STARTUP);
  bool listings = drv.asmlist || (startup && (drv.runtime & RUNTIME_KEEP));
  if (prelink) {
    arglist_add_copy(list, "-w9");
    if (!drv.debug_build || !listings) arglist_add_copy(list, "--norlf");
  } else if (!listings) {
    arglist_add_copy(list, "--norlf");
  }
  arglist_addf(list, "-Q%s", drv.chip->name);
  // The prelink's object, read by nothing, is a work file of its own.
  arglist_addf(list, "-o%s", prelink ? stage_work("prelink.obj").c_str() : drv.linked_object.c_str());
  for (const std::string &option : drv.linker_options) {
    size_t equals = option.find('=');
    if (equals == std::string::npos)
      arglist_add_copy(list, option.c_str());
    else if (option.back() != '=')
      arglist_add_copy_flags(list, ARG_CONFIGURABLE, option.c_str());
  }
  arglist_addf(list, "-M%s", drv.map_path.c_str());
  if (drv.formats_in_force) arglist_add_copy(list, "-E1");
  absolute_psect_placement(list);

  mem_space *code = ms_find(mem_spaces, "code"), *data = ms_find(mem_spaces, "data");
  for (mem_space *space : {code, data}) {
    if (!space || (space == data && data == code)) continue;
    for (mem_class *cls = space->classes; cls; cls = cls->next) class_option(list, cls);
  }

  if (!startup) {
    link_placement_final(list);
  } else {
    if (!make_startup(prelink, startup_base)) {
      arglist_free(list);
      return false;
    }
    if (prelink)
      link_placement(list);
    else
      link_placement_final(list);
  }

  if (drv.runtime && startup) arglist_addf(list, "%sobj", startup_base.c_str());
  for (const std::string &object : drv.objects) arglist_add_copy(list, object.c_str());
  if (!prelink && listings) {
    std::vector<std::string> objects;
    if (drv.runtime && startup) objects.push_back(startup_base + "obj");
    if (drv.asmlist)
      for (const std::string &object : drv.objects)
        if (!ends_with(object.c_str(), ".lib")) objects.push_back(object);
    stage_listings(objects);
  }
  if (drv.debugger == DEBUGGER_REALICE) arglist_add_copy(list, installed_library("pic-rio.lib").c_str());
  if (drv.runtime & RUNTIME_CLIB)
    for (const std::string &name : drv.link_inputs)
      arglist_add_copy(list, installed_library(lib_variant_prefix() + name + ".lib").c_str());
  return pass_run(list);
}

bool link_stages() {
  // Kept (--runtime=keep), the start-up module is made in the object folder,
  // where it stays; but never over a module of the user's own. Otherwise it
  // is a work file of the build's own folder.
  bool keep = (drv.runtime & RUNTIME_KEEP) && !(drv.runtime & RUNTIME_NO_STARTUP);
  std::string kept = obj_file("startup", "as");
  if (keep && os_file_exists(kept.c_str()) && !startup_written_here(kept.c_str())) {
    msg(MSG_NOT_OUR_STARTUP, kept.c_str());
    keep = false;
  }
  std::string base = keep ? obj_file("startup", "") : stage_work("startup.");
  // The symbol file is a new one of the staging folder: the final link reads
  // only what this build's prelink wrote. A start-up module kept in the
  // object folder is that folder's until the final link has read it, so
  // that another build there cannot put its own in between.
  int lock = keep ? folder_lock(drv.obj_dir) : -1;
  bool ok = true;
  if (!(drv.runtime & RUNTIME_NO_STARTUP)) ok = pass_link(true, base);
  if (ok) ok = pass_link(false, base);
  folder_unlock(lock);
  if (ok) {
    symt_reset();
    symt_read(drv.symbol_path.c_str());
  }
  return ok;
}
