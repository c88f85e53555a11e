#include "assembler/quelm.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assembler/asm.h"
#include "assembler/chip.h"
#include "assembler/listing.h"
#include "assembler/objwrite.h"
#include "assembler/source.h"
#include "common/alert.h"
#include "common/osdep.h"
#include "common/registry.h"

namespace {

enum { MSG_WRITE_FAILED = 3261 };

// The outputs being made, each beside its name until whole: removed unless
// the run succeeds.
os_out_file object_file, listing_file;

asm_state *message_state = nullptr;
void message_origin() {
  if (message_state) asm_message_origin(message_state);
}

std::string replace_extension(const std::string &path, const char *ext) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
  return base + ext;
}

bool read_text(const std::string &path, std::string *text) {
  // A directory has no size to read and a device may never end.
  if (!msg_input_readable(path.c_str())) return false;
  msg_warn_if_empty(path.c_str());
  FILE *fp = fopen(path.c_str(), "rb");
  if (!fp) {
    msg(ASM_MSG_OPEN, "source", path.c_str());
    return false;
  }
  // The text is held to the end: it is sized to the file first, not grown
  // by doubling.
  if (fseek(fp, 0, SEEK_END) == 0) {
    long size = ftell(fp);
    if (size > 0) text->reserve(size_t(size));
    rewind(fp);
  }
  char buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, fp)) > 0) text->append(buf, n);
  fclose(fp);
  return true;
}

bool write_output(const std::string &path, asm_state *st, const std::string &text, bool assembly) {
  const char *kind = assembly ? "assembly" : "object";
  FILE *fp = path.empty() ? stdout : os_out_open(&object_file, path.c_str(), "wb");
  if (!fp) {
    msg(ASM_MSG_WRITE, kind, path.c_str());
    return false;
  }
  bool ok = assembly ? fwrite(text.data(), 1, text.size(), fp) == text.size()
                     : asm_write_object(st, fp, path.c_str());
  if (fp == stdout) {
    // The flush tells the system's reason, also for a write that failed
    // before it.
    if (!os_stream_flush(stdout)) ok = false;
    if (!ok && !msg_failed()) msg(MSG_WRITE_FAILED, kind, "standard output");
    return ok;
  }
  // Renamed into place once the listing is written too (quelm_run).
  if (!ok || fflush(fp) != 0 || ferror(fp)) {
    if (!msg_failed()) msg(MSG_WRITE_FAILED, kind, path.c_str());
    os_out_abandon(&object_file);
    return false;
  }
  return true;
}

}  // namespace

bool quelm_read_options(int argc, char **argv, quelm_options *o) {
  bool listing = false;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (a[0] != '-' || a[1] == '\0') {
      if (!o->source.empty()) {
        msg(ASM_MSG_USAGE);
        return false;
      }
      o->source = a;
      continue;
    }
    if (msg_common_option(a)) continue;
    if (!strcmp(a, "--ver")) {
      print_product_banner();
      exit(0);
    }
    if (!strncmp(a, "--opt=", 6)) continue;
    if (!strncmp(a, "-ver=", 5)) {
      o->version = a + 5;
      continue;
    }
    switch (a[1]) {
      case 'o':
        if (a[2]) o->output = a + 2;  // a bare -o asks for nothing more here
        continue;
      case 'a':
        if (!a[2]) {
          o->assembly_output = true;
          continue;
        }
        break;
      case 'x':
        if (!a[2]) {
          o->exclude_locals = true;
          continue;
        }
        break;
      case 'v':
      case 'n':
        if (!a[2]) continue;
        break;
      case 'C':
        if (a[2]) {
          o->chipdb = a + 2;
          continue;
        }
        break;
      case 'l':
        listing = true;
        o->listing = a + 2;
        continue;
      case 'E':
        if (!a[2] || (isdigit((unsigned char)a[2]) && !a[3])) {
          msg_set_format_mode(a[2] ? a[2] - '0' : 1);
          continue;
        }
        break;
      case 'W':
        msg_set_warn_level(atoi(a + 2));
        if (strchr(a, '!')) msg_set_warn_as_error(1);
        continue;
    }
    if (isdigit((unsigned char)a[1]) || !strncasecmp(a + 1, "pic", 3)) {
      o->chip = a + 1;
      continue;
    }
    msg(ASM_MSG_UNKNOWN_OPTION, a);
    return false;
  }
  if (o->source.empty()) {
    msg(ASM_MSG_USAGE);
    return false;
  }
  if (listing && o->listing.empty()) o->listing = replace_extension(o->source, ".lst");
  if (o->output.empty() && !o->assembly_output) o->output = replace_extension(o->source, ".obj");
  return true;
}

int quelm_run(const quelm_options &o) {
  // The state lives until the process ends: freeing its many small records
  // one by one took a fifth of the run, and the system takes them back at once.
  static asm_state *kept;
  delete kept;
  kept = new asm_state;
  asm_state &st = *kept;
  st.source = o.source;
  st.exclude_locals = o.exclude_locals;
  st.keep_line_text = !o.listing.empty();
  msg_set_context(o.source.c_str(), &st.line, nullptr, nullptr);
  message_state = &st;
  msg_set_pre_hook(message_origin);
  struct origin_end {
    ~origin_end() {
      msg_set_pre_hook(nullptr);
      message_state = nullptr;
    }
  } origin_end;

  // With an object the listing is made relocatable beside it, and the link
  // writes the listing named; without one it is written at once.
  bool relocatable_listing = !o.listing.empty() && !o.assembly_output;
  if (relocatable_listing) {
    st.listing_relocatable = replace_extension(o.output, ".rlf");
    st.listing_final = o.listing;
  }
  const std::string &listing_path = relocatable_listing ? st.listing_relocatable : o.listing;
  const char *source = o.source.c_str();
  for (const std::string *output : {&o.output, &listing_path, &o.listing})
    if (!output->empty() && !msg_output_not_input(output->c_str(), &source, 1)) return 1;
  std::string text;
  if (!read_text(o.source, &text)) {
    quelm_cleanup();
    return 1;
  }
  asm_read_source(&st, text);
  std::string chip = !o.chip.empty() ? o.chip : st.processor;
  if (!o.chipdb.empty() && !chip.empty()) chip_sfr_start(o.chipdb.c_str(), chip.c_str(), &st.sfr_start);
  asm_finish(&st);
  if (msg_failed()) {
    quelm_cleanup();
    return 1;
  }
  if (!write_output(o.output, &st, text, o.assembly_output)) {
    quelm_cleanup();
    return 1;
  }
  if (!listing_path.empty()) {
    std::string title = os_basename(o.listing.c_str());
    FILE *fp = os_out_open(&listing_file, listing_path.c_str(), relocatable_listing ? "wb" : "w");
    bool written = fp && (relocatable_listing ? asm_listing_write_relocatable(&st, fp, listing_path.c_str(),
                                                                              o.version.c_str(), title)
                                              : asm_listing_write_text(&st, fp, o.version.c_str(), title));
    if (!fp) {
      msg(ASM_MSG_WRITE, "listing", listing_path.c_str());
    } else if (!written || !os_out_commit(&listing_file)) {
      os_out_abandon(&listing_file);
      if (!msg_failed()) msg(MSG_WRITE_FAILED, "listing", listing_path.c_str());
    }
  }
  if (msg_failed()) {
    quelm_cleanup();
    return 1;
  }
  if (object_file.fp && !os_out_commit(&object_file)) {
    msg(MSG_WRITE_FAILED, o.assembly_output ? "assembly" : "object", o.output.c_str());
    return 1;
  }
  return 0;
}

void quelm_cleanup() {
  os_out_abandon(&object_file);
  os_out_abandon(&listing_file);
}
