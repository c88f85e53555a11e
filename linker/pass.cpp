/*
 * Runs the linker's three passes over its inputs and decodes record bodies for the handlers. Each
 * pass opens every input in turn and either hands a library to libsel_read or reads one object's
 * records, calling the handler from the table for that record kind and pass. It then runs the
 * pass's finisher: placement and symbol output after pass 2, and the output flush, call sizes and
 * map after pass 3. lpos is the state every handler and the message hook share: pass, input index,
 * module, reader and skip flag. link_begin resets everything before the passes, and link_exit
 * checks every output before deciding whether to keep or drop them.
 */
#include "linker/pass.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/alert.h"
#include "linker/av.h"
#include "linker/call.h"
#include "linker/listing.h"
#include "linker/map.h"
#include "linker/options.h"
#include "linker/place.h"
#include "linker/reloc.h"
#include "linker/sym.h"
#include "linker/symfile.h"
#include "linker/text.h"

enum {
  MSG_CANT_OPEN = 141,
  MSG_INPUT_IS_OUTPUT = 398,
  MSG_BAD_RECORD = 517,
};

link_position lpos;
std::vector<link_input> linputs;
io_maps lmaps;
bool lmaps_set;
std::string lmachine;
uint8_t lversion_major, lversion_minor;
uint64_t linput_bytes;

namespace {

// Set only once the text output has opened, so link_exit closes outputs only when there are
// outputs to close.
bool outputs_open;
// Owns every module record; the inputs point into it.
std::vector<std::unique_ptr<module_record>> modules;

// Message context: the text and line shown by the next message.
std::string context_file;
// Kept in a variable that outlives the hook, because msg_set_context is handed a pointer to it.
int context_line;
// Set by link_set_line_context; while set, the line record's file and line win over every other
// context.
bool line_context;
std::string line_file;
int line_number;

// The tail is measured by a's length, so b matches only when it is as long as a, as the upper-case
// spellings passed here are; a name shorter than the suffix never matches.
bool ends_with(const std::string &name, const char *a, const char *b) {
  size_t n = strlen(a);
  if (name.size() < n) return false;
  const char *tail = name.c_str() + name.size() - n;
  return !strcmp(tail, a) || !strcmp(tail, b);
}

// Pass 1: the byte order and version of the module; the first IDENT's go
// to the output and the map.
void record_ident() {
  const io_reader *r = lpos.reader;
  io_ident ident;
  // A malformed IDENT is reported with message 517 and changes neither the module nor the byte
  // order.
  if (!io_ident_parse(r->body, r->length, &ident)) return link_bad_record(IO_IDENT);
  if (lpos.module) {
    lpos.module->major = ident.major;
    lpos.module->minor = ident.minor;
  }
  // io_ident_accept is given the byte-order maps and their set flag; when it returns true this
  // IDENT's version becomes the output's and the map's, and the record is copied to the output
  // unless lopt.raw is set.
  if (io_ident_accept(&lmaps, &lmaps_set, &ident)) {
    lversion_major = ident.major;
    lversion_minor = ident.minor;
    // A machine named in the options takes the place of the record's one in the map.
    map_ident(ident.major, ident.minor, lopt.machine.empty() ? ident.machine : lopt.machine.c_str());
    if (!lopt.raw) text_write_always(IO_IDENT, r->length, r->body);
  }
  // Every IDENT read overwrites lmachine, so the last one read wins; place_all passes it to
  // avmap_read.
  lmachine = ident.machine;
}

// A handler takes no arguments: it reads the current record through lpos.reader and lpos.module.
typedef void (*record_handler)();

// Handlers by record kind (0: the begin-module step) and pass; null skips.
const record_handler handlers[IO_KIND_LAST + 1][3] = {
    /* begin module */ {nullptr, nullptr, sym_module_begin},
    /* TEXT */ {nullptr, text_size, text_copy},
    /* PSECT */ {sym_record_psect, nullptr, nullptr},
    /* RELOC */ {nullptr, nullptr, reloc_apply},
    /* SYM */ {sym_record_sym, sym_record_sym, sym_record_sym},
    /* START */ {nullptr, nullptr, text_start},
    /* END */ {nullptr, sym_module_end, sym_module_end},
    /* IDENT */ {record_ident, nullptr, nullptr},
    /* XPSECT */ {sym_record_xpsect, nullptr, nullptr},
    /* SEGMENT */ {nullptr, nullptr, nullptr},
    /* XSYM */ {nullptr, nullptr, nullptr},
    /* SIGNAT */ {sym_record_signat, nullptr, nullptr},
    /* FNINFO */ {call_record_fninfo, nullptr, nullptr},
    /* FNCONF */ {call_record_fnconf, nullptr, nullptr},
    /* SEGSTART */ {nullptr, nullptr, text_segstart},
    /* PSECTLIM */ {sym_record_psectlim, nullptr, nullptr},
    /* LISTRELOC */ {nullptr, nullptr, listing_rewrite},
    /* LISTTEXT */ {nullptr, nullptr, nullptr},
    /* LISTFIELD */ {nullptr, nullptr, nullptr},
    /* CONDEXPR */ {reloc_condexpr, reloc_condexpr, reloc_condexpr},
    /* ABSRANGE */ {sym_record_absrange, nullptr, nullptr},
    /* SPACELIM */ {sym_record_spacelim, nullptr, nullptr},
    /* FNGROUP */ {call_record_fngroup, nullptr, nullptr},
    /* PSECTBOUND */ {sym_record_psectbound, nullptr, nullptr},
};

// Placement runs before sym_resolve and sym_write_all, so symbols are resolved and written against
// placed psects; relocatable output skips resolution.
void finish_pass2() {
  place_all();
  if (!lopt.relocatable) sym_resolve();
  sym_lines_finish();
  sym_write_all();
}

// Text is flushed before the relocatable call graph and text_finish are written, and call sizes
// are added before map_finish prints the map.
void finish_pass3() {
  text_flush();
  if (lopt.relocatable) call_write_relocatable();
  text_finish();
  call_add_sizes();
  map_finish();
}

// Equal names match at once; otherwise both must exist and share device and inode, so a link or a
// differently spelt path to the output is caught, and a missing output never matches.
bool same_file(const std::string &a, const std::string &b) {
  if (a == b) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

// ---- record bodies ----

body_cursor body_of(const io_reader *r) { return {r->body, r->length, 0, false}; }

namespace {

// pos is compared with length before the subtraction so that length - pos cannot wrap; once bad,
// the cursor stays bad and every later read gets null.
const uint8_t *take(body_cursor *c, uint32_t size) {
  if (c->bad || c->pos > c->length || c->length - c->pos < size) {
    c->bad = true;
    return nullptr;
  }
  const uint8_t *p = c->body + c->pos;
  c->pos += size;
  return p;
}

}  // namespace

// A short body gives 0 and marks the cursor bad, so callers check bad or body_at_end once after
// all their reads.
uint32_t body_u8(body_cursor *c) {
  const uint8_t *p = take(c, 1);
  return p ? *p : 0;
}

uint32_t body_u16(body_cursor *c) {
  const uint8_t *p = take(c, 2);
  // Multi-byte values use lmaps, the byte order taken from the IDENT record.
  return p ? io_get16(&lmaps, p) : 0;
}

uint32_t body_u32(body_cursor *c) {
  const uint8_t *p = take(c, 4);
  return p ? io_get32(&lmaps, p) : 0;
}

// io_skip_string gives the offset past the string, or a negative value when the string runs off
// the body; the string returned points into the body itself.
const char *body_string(body_cursor *c) {
  if (c->bad) return "";
  long next = io_skip_string(c->body, c->length, c->pos);
  if (next < 0) {
    c->bad = true;
    return "";
  }
  const char *s = (const char *)c->body + c->pos;
  c->pos = (uint32_t)next;
  return s;
}

// A bad cursor counts as at its end, so a loop reading entries stops on the first short one.
bool body_at_end(const body_cursor *c) { return c->bad || c->pos >= c->length; }

void link_bad_record(uint8_t kind) {
  const char *name = io_kind_name(kind);
  // A kind that io_kind_name cannot name is reported as "unknown".
  msg(MSG_BAD_RECORD, name ? name : "unknown");
}

bool link_version_at_least(int major, int minor) {
  const module_record *m = lpos.module;
  if (!m) return false;
  // For example, a module of version 3.5 passes a check for 3.4 or 3.5 but fails 3.6 and 4.0;
  // outside a module the answer is false.
  return m->major > major || (m->major == major && m->minor >= minor);
}

void link_trace(int level, const char *format, ...) {
  if (lopt.debug < level) return;
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
}

// ---- message context ----

std::string link_module_text(const module_record *m) {
  // No module gives empty text; a library member reads as "path(name)".
  if (!m) return "";
  if (m->in_library) return m->path + "(" + m->name + ")";
  return m->path;
}

module_record *link_module_at(uint16_t file_index, uint16_t module_index) {
  if (file_index >= linputs.size()) return nullptr;
  link_input &in = linputs[file_index];
  // For a library the module index picks one of the modules pulled from it, null when out of
  // range; a plain object has one module and ignores the index.
  if (in.library) return module_index < in.pulled.size() ? in.pulled[module_index] : nullptr;
  return in.module;
}

void link_set_line_context(const char *file, int line) {
  // A null file turns the line context off and leaves the old file and line in place unused.
  line_context = file != nullptr;
  if (file) {
    line_file = file;
    line_number = line;
  }
}

// Context precedence: a line record chosen by the relocation code, then a relocatable listing and
// its record, then the current module and record number, then the input file alone, else no
// context at all.
void link_message_hook() {
  if (line_context) {
    msg_set_context(line_file.c_str(), &line_number, nullptr, nullptr);
    return;
  }
  if (lpos.listing) {
    context_file = lpos.listing;
    context_line = (int)lpos.listing_record;
  } else if (lpos.module) {
    context_file = link_module_text(lpos.module);
    context_line = lpos.reader ? (int)lpos.reader->record_no : 0;
  } else if (lpos.file_index != NO_INPUT && lpos.file_index < linputs.size()) {
    context_file = linputs[lpos.file_index].name;
    context_line = 0;
  } else {
    msg_set_context(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  // A line of 0 passes no line pointer, so the message shows the file alone.
  msg_set_context(context_file.c_str(), context_line ? &context_line : nullptr, nullptr, nullptr);
}

// ---- start and end ----

void link_begin() {
  // Every piece of link state is reset, and the message hook is installed last, once the state it
  // reads is valid.
  link_options_reset();
  lpos = link_position();
  lpos.file_index = NO_INPUT;
  linputs.clear();
  modules.clear();
  outputs_open = false;
  // Little-endian until an IDENT record sets the byte order.
  lmaps = io_little_endian;
  lmaps_set = false;
  lmachine.clear();
  lversion_major = lversion_minor = 0;
  linput_bytes = 0;
  line_context = false;
  sym_reset();
  sym_init();
  place_reset();
  call_reset();
  avmap_reset();
  msg_set_pre_hook(link_message_hook);
}

// An input that is the output stops at once with message 398; an empty or unreadable input is
// reported, skipped and makes the result false, while the inputs after it are still recorded.
bool link_add_inputs() {
  linputs.clear();
  bool ok = true;
  for (const std::string &name : lopt.inputs) {
    if (same_file(name, lopt.output)) {
      msg(MSG_INPUT_IS_OUTPUT, name.c_str());
      return false;
    }
    // A folder, a device or an empty file holds no object to link.
    if (!msg_input_not_empty(name.c_str())) {
      ok = false;
      continue;
    }
    link_input in;
    in.name = name;
    // The kind of input is chosen by suffix: a library, a symbol-only file or, otherwise, an
    // object.
    in.library = ends_with(name, ".lib", ".LIB");
    in.symbols_only = ends_with(name, ".syf", ".SYF");
    linputs.push_back(std::move(in));
  }
  return ok;
}

bool link_open_outputs() {
  // outputs_open is set once the text output exists, so a failed symbol file still lets link_exit
  // close the text output and the map.
  if (!map_open()) return false;
  if (!text_open_output(lopt.output.c_str())) return false;
  outputs_open = true;
  if (!symfile_open()) return false;
  map_banner();
  return true;
}

void link_exit(int status) {
  fflush(stdout);
  if (outputs_open) {
    // A failed link leaves the old outputs, or none: every one is checked
    // whole before any is renamed into place.
    bool keep = status == 0 && !msg_failed();
    if (keep) {
      // The four checks are made into separate variables before they are combined, so each one
      // runs and reports its own failure.
      bool text_ok = text_output_sound(), sym_ok = symfile_sound(), map_ok = map_sound();
      bool listings_ok = listing_sound();
      keep = text_ok && sym_ok && map_ok && listings_ok;
    }
    // Each close can itself fail; a failure then stops every later output from being kept.
    text_close_output(keep);
    keep = keep && !msg_failed();
    symfile_close(keep);
    keep = keep && !msg_failed();
    map_close(keep);
    keep = keep && !msg_failed();
    listing_close(keep);
    // A message that failed the link turns a zero status into 1.
    if (msg_failed() && status == 0) status = 1;
  }
  link_end();
  exit(status);
}

void link_end() {
  // Drops any listing that is still open.
  listing_close(false);  // any not yet put in place
  sym_reset();
  linputs.clear();
  modules.clear();
}

// ---- passes ----

module_record *link_new_module() {
  // Records are held by unique_ptr, so the pointers handed out stay valid while the vector grows.
  modules.push_back(std::make_unique<module_record>());
  return modules.back().get();
}

void link_read_module(FILE *fp, module_record *module, bool symbols_only) {
  io_reader reader;
  io_reader_init(&reader, fp, IO_MAX_BODY);
  lpos.reader = &reader;
  lpos.module = module;
  lpos.skip = false;
  int pass = lpos.pass;
  // The handler table is indexed by pass - 1; a symbol-only file has no begin-module step.
  if (!symbols_only && handlers[0][pass - 1]) handlers[0][pass - 1]();
  bool ended = false;
  while (read_record_header(&reader) && read_record_body(&reader)) {
    uint8_t kind = reader.kind;
    // END is handled even while skipping, and reading stops at the first END.
    if (kind == IO_END) {
      if (handlers[IO_END][pass - 1]) handlers[IO_END][pass - 1]();
      ended = true;
      break;
    }
    // A false CONDEXPR sets skip, and records up to END are then ignored.
    if (lpos.skip) continue;
    // A symbol-only input keeps its symbols but drops code, relocation and psect attribute
    // records.
    if (symbols_only && (kind == IO_TEXT || kind == IO_RELOC || kind == IO_XPSECT)) continue;
    if (handlers[kind][pass - 1]) handlers[kind][pass - 1]();
  }
  // A module cut short still hands its contributions on, so that the
  // passes agree on every psect's size.
  if (!ended && pass >= 2) sym_add_contributions(nullptr);
  // Counted on every pass, so the total includes each input's bytes once for every pass that reads
  // it.
  linput_bytes += reader.bytes_read;
  lpos.reader = nullptr;
  lpos.module = nullptr;
  lpos.skip = false;
}

void link_run_pass(int pass) {
  lpos.pass = pass;
  for (size_t i = 0; i < linputs.size(); i++) {
    link_input &in = linputs[i];
    lpos.file_index = (uint16_t)i;
    // An input that could not be opened is reported once and skipped in later passes.
    if (in.unreadable) continue;
    FILE *fp = fopen(in.name.c_str(), "rb");
    if (!fp) {
      msg(MSG_CANT_OPEN, in.library ? "library" : "object", in.name.c_str());
      in.unreadable = true;
      continue;
    }
    // One static buffer serves every input, because each file is closed before the next one is
    // opened.
    static char buffer[0x7000];
    setvbuf(fp, buffer, _IOFBF, sizeof buffer);
    if (in.library) {
      libsel_read(fp, &in, (uint16_t)i);
    } else {
      // An object's module record is made the first time the object is read and reused by later
      // passes, so its state carries across them.
      if (!in.module) {
        in.module = link_new_module();
        in.module->path = in.name;
        in.module->name = in.name;
        in.module->file_index = (uint16_t)i;
      }
      link_read_module(fp, in.module, in.symbols_only);
    }
    fclose(fp);
  }
  // Cleared before the finisher, so its messages are not tied to the last input.
  lpos.file_index = NO_INPUT;
  if (pass == 2) finish_pass2();
  if (pass == 3) finish_pass3();
}
