/*
 * Reads a compiled-code stream either from a NUL-ended string or from a file with an optional byte
 * limit. lex_getc yields the bytes, drops carriage returns and, when descramble is set, XORs each
 * file byte with a running counter and an entry of lib_scramble_table. lex_token splits
 * blank-separated tokens into one shared buffer. It consumes any token that starts with a double
 * quote as a line marker and updates the symbol position from it. The other functions build on
 * these two to check a character, skip to "]", read a line and check the version line.
 */
#include "codegen/model/lexin.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codegen/model/messages.h"
#include "codegen/model/symbols.h"
#include "common/alert.h"
#include "common/alloc.h"
#include "common/osdep.h"
#include "objfile/lib.h"

namespace {

// The token returned by lex_token lives here until the next call; characters past LEX_TOKEN_MAX
// are dropped.
char token_buffer[LEX_TOKEN_MAX + 1];
std::string source_folder;

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A line marker: the number is the new line; the rest of the line, when the
// marker did not end it, names the new file.
void read_line_marker(lex_stream *s, const char *token) {
  int line = atoi(token + 1);
  std::string file;
  // last_end is the character that ended the token; if it was a newline or end of input, the
  // marker has no file name and the position's file becomes null.
  if (s->last_end != '\n' && s->last_end != EOF) {
    int c;
    while ((c = lex_getc(s)) != EOF && c != '\n') file += char(c);
    s->last_end = c;
    size_t start = file.find_first_not_of(" \t");
    file = start == std::string::npos ? "" : file.substr(start);
    while (!file.empty() && (file.back() == ' ' || file.back() == '\t')) file.pop_back();
    // A name that the rest of a line cannot hold comes as a C string literal.
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"') {
      char *name = str_unquote(file.data() + 1, file.size() - 2);
      file = name;
      xfree(name);
    }
  }
  // When a source folder is set, the file's base name in that folder is used only if such a file
  // exists.
  if (!file.empty() && !source_folder.empty()) {
    std::string candidate = source_folder + "/" + os_basename(file.c_str());
    if (os_file_exists(candidate.c_str())) file = candidate;
  }
  sym_set_position(file.empty() ? nullptr : file.c_str(), line);
}

}  // namespace

lex_stream *lex_open_text(const char *text) {
  lex_stream *s = static_cast<lex_stream *>(xalloc(sizeof(lex_stream)));
  s->text = text ? text : "";
  // -1 means no byte limit; a text stream ends at its NUL.
  s->remaining = -1;
  return s;
}

lex_stream *lex_open_file(FILE *file, long count) {
  lex_stream *s = static_cast<lex_stream *>(xalloc(sizeof(lex_stream)));
  s->file = file;
  s->remaining = count;
  return s;
}

void lex_close(lex_stream *s) { xfree(s); }

int lex_getc(lex_stream *s) {
  for (;;) {
    // Reaching end of file sets remaining to 0, so later calls stop here without reading the file
    // again.
    if (s->remaining == 0) return EOF;
    if (!s->file) {
      unsigned char c = static_cast<unsigned char>(s->text[s->pos]);
      if (c == 0) return EOF;
      s->pos++;
      return c;
    }
    int c = getc_unlocked(s->file);  // one thread reads a stream: no lock
    if (c == EOF) {
      s->remaining = 0;
      return EOF;
    }
    if (s->remaining > 0) s->remaining--;
    if (s->descramble) {
      s->counter++;
      c ^= s->counter ^ lib_scramble_table[s->counter % 32];
    }
    // A carriage return is skipped only after it has been counted against remaining and passed
    // through the XOR step.
    if (c == '\r') continue;
    return c;
  }
}

const char *lex_token(lex_stream *s) {
  for (;;) {
    int c;
    do c = lex_getc(s);
    while (c != EOF && is_blank(c));
    if (c == EOF) {
      s->last_end = EOF;
      return nullptr;
    }
    size_t n = 0;
    while (c != EOF && !is_blank(c)) {
      if (n < LEX_TOKEN_MAX) token_buffer[n++] = char(c);
      c = lex_getc(s);
    }
    token_buffer[n] = 0;
    s->last_end = c;
    if (token_buffer[0] != '"') return token_buffer;
    // After a line marker the loop reads on, so callers never see marker tokens.
    read_line_marker(s, token_buffer);
  }
}

bool lex_expect(lex_stream *s, char expected) {
  int c;
  do c = lex_getc(s);
  while (c != EOF && is_blank(c));
  if (c == expected) return true;
  char seen[2] = {char(c == EOF ? 0 : c), 0};
  msg(MSG_UNEXPECTED_IN_CODE, c == EOF ? "end of input" : seen);
  return false;
}

void lex_skip_record(lex_stream *s) {
  while (const char *tok = lex_token(s))
    if (strcmp(tok, "]") == 0) return;
}

void lex_expect_close(lex_stream *s) {
  const char *tok = lex_token(s);
  if (tok && strcmp(tok, "]") == 0) return;
  msg(MSG_UNEXPECTED_IN_CODE, tok ? tok : "end of input");
  // The rest of the record up to "]" is skipped; at end of input there is nothing to skip.
  if (tok) lex_skip_record(s);
}

bool lex_gets(char *buffer, size_t size, lex_stream *s) {
  size_t n = 0;
  int c = 0;
  while (n + 1 < size && (c = lex_getc(s)) != EOF && c != '\n') buffer[n++] = char(c);
  buffer[n] = 0;
  if (c != '\n' && c != EOF && n + 1 >= size) {
    // The line was longer than the buffer: the rest is dropped.
    while ((c = lex_getc(s)) != EOF && c != '\n') {
    }
  }
  // False only when end of input came before any character; an empty line that ends in a newline
  // is still true.
  return n > 0 || c == '\n';
}

bool lex_check_version(lex_stream *s) {
  char line[LEX_VERSION_LINE];
  int major = 0, minor = 0;
  bool read = lex_gets(line, sizeof line, s);
  // The major number must match and the minor must be at least the required one: with 3.2
  // required, "Version 3.5" passes but "Version 4.0" fails.
  if (read && sscanf(line, "Version %d.%d", &major, &minor) == 2 && major == LEX_VERSION_MAJOR &&
      minor >= LEX_VERSION_MINOR)
    return true;
  msg(MSG_CODE_VERSION_TOO_OLD, LEX_VERSION_MAJOR, LEX_VERSION_MINOR);
  return false;
}

void lex_set_source_folder(const char *folder) { source_folder = folder ? folder : ""; }
