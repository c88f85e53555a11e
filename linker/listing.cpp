/*
 * Rewrites an assembler's relocatable listing into the final listing, filling each patched field
 * with the value this link gives it. listing_rewrite checks the record's two names and opens the
 * relocatable listing and a pending output file. rewrite then copies text records, relocates and
 * prints field records, and hides both while a condition record evaluates nonzero. Each output
 * stays in written until listing_sound flushes it and listing_close commits or abandons it.
 */
#include "linker/listing.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/osdep.h"
#include "linker/options.h"
#include "linker/pass.h"
#include "linker/reloc.h"
#include "linker/text.h"

enum {
  MSG_WRITE_FAILED = 413,
  MSG_CANT_OPEN_LISTING = 524,
  MSG_LISTING_NOT_ASKED = 586,
  MSG_LISTING_WOULD_REPLACE = 587,
  OUT_BUFFER = 0x7000,
};

namespace {

// Output of one rewrite: text is gathered up to OUT_BUFFER bytes before each fwrite, and failed
// keeps a write error from being reported twice.
struct listing_out {
  FILE *fp;
  std::string text;
  bool failed;
};

// The listings of this link, renamed into place with its other outputs.
struct written_listing {
  os_out_file file;
  std::string path;
  bool failed;
};
// Owns each listing's pending file until listing_close. replaced_by also reads it, so two records
// cannot name the same final listing.
std::vector<std::unique_ptr<written_listing>> written;

void flush_text(listing_out *out) {
  if (out->text.empty()) return;
  // Only the first failed write is reported; later writes are still attempted.
  if (fwrite(out->text.data(), 1, out->text.size(), out->fp) != out->text.size() && !out->failed) {
    msg(MSG_WRITE_FAILED, "list file");
    out->failed = true;
  }
  out->text.clear();
}

void append(listing_out *out, const char *text, size_t n) {
  // Flushes before the text would reach OUT_BUFFER-1 bytes; a single longer piece is still
  // appended whole.
  if (out->text.size() + n > OUT_BUFFER - 1) flush_text(out);
  out->text.append(text, n);
}

// The patched field in its number of hexadecimal digits.
void print_field(listing_out *out, const uint8_t *field, uint32_t digits) {
  char buffer[1024];
  // The field is read in the link's byte order and masked to the digit count, so 3 digits of
  // 0x1234 print 234. Counts outside 1-8 print nothing.
  uint32_t v16 = io_get16(&lmaps, field), v32 = io_get32(&lmaps, field);
  int n = 0;
  switch (digits) {
    case 1: n = snprintf(buffer, sizeof buffer, "%1.1X", field[0] & 0xF); break;
    case 2: n = snprintf(buffer, sizeof buffer, "%2.2X", field[0]); break;
    case 3: n = snprintf(buffer, sizeof buffer, "%3.3X", v16 & 0xFFF); break;
    case 4: n = snprintf(buffer, sizeof buffer, "%4.4X", v16); break;
    case 5: n = snprintf(buffer, sizeof buffer, "%5.5lX", (unsigned long)(v32 & 0xFFFFF)); break;
    case 6: n = snprintf(buffer, sizeof buffer, "%6.6lX", (unsigned long)(v32 & 0xFFFFFF)); break;
    case 7: n = snprintf(buffer, sizeof buffer, "%7.7lX", (unsigned long)(v32 & 0xFFFFFFF)); break;
    case 8: n = snprintf(buffer, sizeof buffer, "%8.8lX", (unsigned long)v32); break;
    default: return;
  }
  append(out, buffer, (size_t)n);
}

// Reads records until one of another kind, a failed read or end of file; IDENT records are read
// and ignored.
void rewrite(FILE *in, listing_out *out, const char *name) {
  io_reader reader;
  io_reader_init(&reader, in, IO_MAX_BODY);
  reader.count_bytes = false;
  // The shared position points at the listing's reader and name during the loop and is switched
  // back after it, so the object reader resumes where it was.
  io_reader *object_reader = lpos.reader;
  lpos.reader = &reader;
  lpos.listing = name;
  // Set by each condition record: a nonzero value hides the text and fields that follow until the
  // next condition record, and a result with no value shows them.
  bool hidden = false;
  while (read_record_header(&reader)) {
    lpos.listing_record = reader.record_no;
    uint8_t kind = reader.kind;
    if (kind != IO_IDENT && kind != IO_LISTTEXT && kind != IO_LISTFIELD && kind != IO_CONDEXPR) break;
    if (!read_record_body(&reader)) break;
    if (kind == IO_LISTTEXT) {
      if (!hidden) append(out, (const char *)reader.body, reader.length);
    } else if (kind == IO_LISTFIELD) {
      if (hidden) continue;
      // The field body is 4 field bytes, then the offset, type and digit count, then the
      // expression from byte 7; a shorter body is reported and skipped.
      if (reader.length < 7) {
        link_bad_record(kind);
        continue;
      }
      text_write_piece();
      flush_record(&lout);
      uint8_t field[4];
      memcpy(field, reader.body, 4);
      uint32_t offset = reader.body[4];
      uint8_t type = reader.body[5];
      uint32_t digits = reader.body[6];
      body_cursor expr = {reader.body, reader.length, 7, false};
      reloc_listing_field(field, offset, type, &expr);
      print_field(out, field, digits);
    } else if (kind == IO_CONDEXPR) {
      body_cursor expr = body_of(&reader);
      reloc_expr_result r = reloc_eval(&expr, ltext.base, 0);
      hidden = r.has_value && r.value != 0;
    }
  }
  lpos.reader = object_reader;
  lpos.listing = nullptr;
}

// Where a final listing goes: a record names it, so only its file name is
// taken, and it is put beside the link's output; the folders a record names
// are never written. Empty when the name holds no file name.
std::string final_path(const std::string &named) {
  const char *base = os_basename(named.c_str());
  // A name with no base, or one made only of dots, gives an empty path, which the caller reports.
  if (!base || !*base || !strcmp(base, ".") || !strcmp(base, "..")) return "";
  char *dir = os_dirname(lopt.output.c_str());
  std::string path = dir ? std::string(dir) + "/" + base : std::string(base);
  xfree(dir);
  return path;
}

// A file this link reads or writes, or a listing it wrote already, that the
// listing would replace; null when there is none.
const std::string *replaced_by(const std::string &path, const std::string &relocatable) {
  // Compares against both listing names, every input and output of the link and each listing
  // already written; empty names are skipped.
  std::vector<const std::string *> taken = {&relocatable, &lopt.output, &lopt.map_file, &lopt.symfile,
                                            &lopt.short_symfile, &lopt.avmap};
  for (const std::string &input : lopt.inputs) taken.push_back(&input);
  for (const auto &w : written) taken.push_back(&w->path);
  for (const std::string *name : taken)
    if (!name->empty() && os_same_path(path.c_str(), name->c_str())) return name;
  return nullptr;
}

// The relocatable listing, a regular file: a name in a record must not
// open a device or a pipe.
FILE *open_relocatable(const std::string &path) {
  return os_path_kind_of(path.c_str()) == OS_PATH_FILE ? fopen(path.c_str(), "rb") : nullptr;
}

}  // namespace

// The record holds the relocatable listing's path, then the final listing's name. A relocatable
// link does nothing, and with norlf set the listing is reported as not asked for.
void listing_rewrite() {
  if (lopt.relocatable) return;
  body_cursor c = body_of(lpos.reader);
  std::string rel = body_string(&c);
  std::string final_name = body_string(&c);
  if (c.bad) return link_bad_record(IO_LISTRELOC);
  if (lopt.norlf) {
    msg(MSG_LISTING_NOT_ASKED, final_name.c_str());
    return;
  }
  FILE *in = open_relocatable(rel);
  // A relative path that fails as given is tried again from the folder of the object holding the
  // record.
  if (!in && lpos.module) {
    // Beside the object that names it.
    char *dir = os_dirname(lpos.module->path.c_str());
    if (dir) {
      std::string beside = std::string(dir) + "/" + rel;
      in = open_relocatable(beside);
      if (in) rel = beside;
      xfree(dir);
    }
  }
  if (!in) {
    msg(MSG_CANT_OPEN_LISTING, rel.c_str());
    return;
  }
  std::string path = final_path(final_name);
  if (path.empty()) {
    fclose(in);
    msg(MSG_CANT_OPEN_LISTING, final_name.c_str());
    return;
  }
  if (const std::string *replaced = replaced_by(path, rel)) {
    fclose(in);
    msg(MSG_LISTING_WOULD_REPLACE, path.c_str(), replaced->c_str());
    return;
  }
  auto listing = std::make_unique<written_listing>();
  listing->path = path;
  listing_out out = {os_out_open(&listing->file, path.c_str(), "w"), std::string(), false};
  if (!out.fp) {
    fclose(in);
    msg(MSG_CANT_OPEN_LISTING, path.c_str());
    return;
  }
  static char in_buffer[OUT_BUFFER];
  setvbuf(in, in_buffer, _IOFBF, sizeof in_buffer);
  out.text.reserve(OUT_BUFFER);
  rewrite(in, &out, rel.c_str());
  flush_text(&out);
  fclose(in);
  listing->failed = out.failed;
  written.push_back(std::move(listing));
}

// Flushes each listing not yet failed; a new failure is reported, marked, and makes the result
// false.
bool listing_sound() {
  bool sound = true;
  for (const auto &w : written)
    if (!w->failed && !os_out_flush(&w->file)) {
      msg(MSG_WRITE_FAILED, w->path.c_str());
      w->failed = true;
      sound = false;
    }
  return sound;
}

// Commits each listing when KEEP and not failed and abandons it otherwise, then forgets them all
// so a later call does nothing.
void listing_close(bool keep) {
  for (const auto &w : written) {
    if (!keep || w->failed)
      os_out_abandon(&w->file);
    else if (!os_out_commit(&w->file))
      msg(MSG_WRITE_FAILED, w->path.c_str());
  }
  written.clear();
}
