// The file selector: a modal dialog listing a host folder (folders first)
// or a folder inside a zip archive, 16 rows with a scroll bar.
#pragma once

#include <cstddef>

// Runs the selector from path_and_name (a folder, or a folder and a file
// name; may be null or empty). Returns the chosen full path (malloc'd; the
// caller frees it) or null. With zip_path_out, archives can be entered, and
// on OK it receives a malloc'd string: the member chosen inside the archive,
// or "" when none was entered. allow_new lets a name that does not exist yet
// be typed.
char *SDLGui_FileSelect(const char *title, const char *path_and_name, char **zip_path_out, bool allow_new);

// The selector on a configuration path (FILE_PATH_MAX bytes) with its
// shortened copy in display (display_width + 1 bytes). A chosen file (one
// that exists, or any name with allow_new) goes to both; a chosen folder or
// a missing file empties both. True whenever something was chosen.
bool DlgFileSelect_Browse(const char *title, char *display, char *config_path, int display_width, bool allow_new);

// For the tests: the selector's object array (rows, folder line, scroll bar)
struct DialogObject;
DialogObject *DlgFileSelect_Dialog();
