/*
 * Writes two side files. The cross-reference stream is opened for appending, and each writer skips
 * its work while the stream is null. It gets a "~" line naming each input file, a "name line"
 * record for each use and a "#"-prefixed record for each named definition. The prototype file goes
 * through an os_out_file: proto_commit puts it in place only when every write succeeded, and
 * proto_close abandons it otherwise. proto_write emits a function's static or extern declaration
 * and then checks an old-style definition's parameters against an earlier prototype.
 */
#include "parser/xref.h"

#include <cstdio>
#include <string>

#include "common/alert.h"
#include "common/osdep.h"
#include "parser/exprbuild.h"
#include "parser/messages.h"
#include "parser/parsk.h"
#include "parser/symbols.h"
#include "parser/types.h"

FILE *xref_stream;

namespace {

FILE *proto_stream;
// Written beside its name and renamed into place only when whole.
os_out_file proto_file;

// True only for the "(void)" form: exactly one void parameter with no pointer levels and no
// derivation.
bool lone_void(const param_list *pl) {
  return pl && pl->count == 1 && pl->types[0].code == TC_VOID && !pl->types[0].ptr && !pl->types[0].kind;
}

// A non-null list is read at its last entry, so it must hold at least one.
bool ends_in_ellipsis(const param_list *pl) {
  if (!pl) return false;
  const type_t &last = pl->types[pl->count - 1];
  return last.code == TC_ELLIPSIS && !last.ptr && !last.kind;
}

}  // namespace

bool xref_open(const char *path, const char *input_name) {
  // Append mode keeps what the file already holds; this input's records follow its own "~" header
  // line.
  xref_stream = fopen(path, "a");
  if (!xref_stream) {
    msg(MSG_CANT_OPEN_XREF, "xref", path);
    return false;
  }
  fprintf(xref_stream, "~%s\n", input_name);
  return true;
}

void xref_use(const char *name, int line) {
  if (xref_stream) fprintf(xref_stream, "%s %d\n", name, line);
}

void xref_define(const symbol *s) {
  // Symbols with an empty name are not recorded as definitions.
  if (xref_stream && s->name[0]) fprintf(xref_stream, "#%s %d\n", s->name, (int)s->line);
}

void xref_file(const char *name) {
  if (xref_stream) fprintf(xref_stream, "~%s\n", name);
}

void xref_close() {
  if (xref_stream) fclose(xref_stream);
  xref_stream = nullptr;
}

bool proto_open(const char *path, bool report_with_perror) {
  proto_stream = os_out_open(&proto_file, path, "w");
  if (!proto_stream) {
    if (report_with_perror) perror(path);
    else msg(MSG_CANT_OPEN, "output", path);
    return false;
  }
  return true;
}

void proto_write(symbol *fn, const std::vector<symbol *> &params) {
  type_t ft = type_strip(fn->type);
  const param_list *declared = ft.params;
  bool prototype = declared != nullptr && !ft.old_style;
  // With no listed parameters, the definition counts as old-style when the function type has no
  // list at all; otherwise a clear SF_VARIADIC flag on the first parameter marks it.
  bool old_definition = params.empty() ? !declared : !(params[0]->flags & SF_VARIADIC);
  if (proto_stream) {
    std::string list;
    // Under proto_no_oldstyle an old-style definition is written with an empty "()"; a function
    // with no parameters otherwise gets "(void)".
    if (popt.proto_no_oldstyle && old_definition) {
      list = "";
    } else if (params.empty()) {
      list = popt.proto_no_oldstyle && !declared ? "" : "void";
    } else {
      for (size_t i = 0; i < params.size(); i++) {
        if (i) list += ", ";
        list += type_text(params[i]->type);
      }
      if (ends_in_ellipsis(declared)) list += ", ...";
    }
    std::string line = fn->cls == SC_STATIC ? "static " : "extern ";
    // Only SC_STATIC gets "static"; every other class is written as "extern".
    line += type_declaration_text(type_result(ft), std::string(fn->name) + "(" + list + ")");
    fprintf(proto_stream, "%s;\n", line.c_str());
  }
  // An old-style definition is held to an earlier prototype.
  if (!old_definition || !prototype || lone_void(declared)) return;
  // The trailing ellipsis is not counted. For example, a prototype (int, char, ...) has count 3
  // and fixed 2, so the definition must list exactly two parameters.
  size_t fixed = declared->count - (ends_in_ellipsis(declared) ? 1 : 0);
  if (fixed != params.size()) {
    msg(MSG_PARAMETER_COUNT_DIFFERS_FROM_PROTOTYPE, fn->name);
    return;
  }
  // A listed parameter meets the prototype's in its promoted type, as C
  // has it, or in its own type, which calls through the prototype pass.
  for (size_t i = 0; i < fixed; i++) {
    if (!type_equal(declared->types[i], params[i]->type, true) &&
        !type_equal(declared->types[i], expr_argument_promoted(params[i]->type), true)) {
      msg(MSG_PARAMETER_DIFFERS_FROM_PROTOTYPE, (int)(i + 1), fn->name);
      // Both types are printed only at a negative warning level.
      if (popt.warn_level < 0) type_describe_pair(params[i]->type, declared->types[i], " / ");
    }
  }
}

bool proto_commit() {
  if (!proto_stream) return true;
  // The stream is cleared first, so later proto_write and proto_close calls do nothing whatever
  // the commit returns.
  proto_stream = nullptr;
  // The path is taken before os_out_commit so the failure message can still name it.
  std::string path = proto_file.path ? proto_file.path : "";
  if (os_out_commit(&proto_file)) return true;
  msg(MSG_WRITE_FAILED, "prototype", path.c_str());
  return false;
}

void proto_close() {
  // Only an uncommitted file is abandoned; after proto_commit the stream is already null.
  if (proto_stream) os_out_abandon(&proto_file);
  proto_stream = nullptr;
}
