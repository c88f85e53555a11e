// The build's own files: outputs are made in a staging folder beside the
// output folder and put in place only when the build succeeded, so a failed
// or interrupted build leaves the user's old files (or none), never a new
// half-made one; work files that no user names live there too. Before any
// pass runs, an output that would land on one of the build's inputs stops
// the build.
#pragma once
#include <cstdio>
#include <string>

// The staging folder, made on first use in the output folder.
const std::string &stage_dir();
// Where the output bound for `final` is made during the build; the pair is
// remembered for stage_install.
std::string stage_output(const std::string &final);
// The same for a program image, which is put in place after every other
// output, so that a build that could not put them all leaves the old image.
std::string stage_image(const std::string &final);
// Puts the one staged output bound for `final` in place now, ahead of the
// others (a pass reads it there); should the build not put every output in
// place, the old file (or none) comes back when the staging folder goes.
bool stage_install_one(const std::string &final);
// A work file of the build, named as given, in the staging folder.
std::string stage_work(const char *name);
// Puts every staged output that was made in its place, the images last,
// once every place is known to take its file (message 3261 with the
// system's reason when one does not, and nothing is moved); false, with the
// rest left, at the first that failed.
bool stage_install();
// Removes the staging folder and what is left in it.
void stage_remove();

// Holds the folder for this build alone (other builds that ask wait) until
// unlocked or the end of the build; -1 when no lock could be taken.
int folder_lock(const std::string &folder);
void folder_unlock(int lock);
// Where a text file names the staged file, it names the final one instead.
void stage_rename_in_text(const std::string &file, const std::string &made, const std::string &final);
// The same for every staged output, and a work file of the staging folder
// by its name alone: what a build writes names no folder of its own, so
// that the same build gives the same files wherever and whenever it runs.
void stage_final_names_in_text(const std::string &file);

// Message 3260 for every output that names an input file; opens the -E
// error file (held back until now, so it cannot empty a source first).
void check_output_names();

// Writes and closes a text file the driver makes itself; false (message 3261
// with the system's reason) when a write or the close failed.
bool close_written_file(FILE *file, const char *kind, const std::string &path);
