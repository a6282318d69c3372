// Programs a test runs (the dovrin program, mtools, ffprobe, a56, scripts),
// started without a shell: each argument reaches the program whole,
// whatever blanks or quotes the paths of the checkout and the scratch
// folders hold, and the redirections are files opened for it.
#pragma once

#include <string>
#include <vector>

#include "support/processwait.h"

struct Command {
	// The program (a path, or a name found as Command_Find finds it) and its arguments.
	std::vector<std::string> args = {};
	std::string dir = {};              // its working folder; empty: the test's
	std::vector<std::string> env = {}; // NAME=VALUE, each over the test's own NAME
	// Standard input from this file (empty: /dev/null, no user at a
	// console); standard output into this file, emptied first (empty: the
	// test's own); standard error into this file (empty: where the output
	// goes). Relative names count from `dir`.
	std::string in = {}, out = {}, err = {};
};

// Runs the command to its end; its wait status (WIFEXITED, WEXITSTATUS),
// or an exit value of 127 when it could not be started. With `limits` the
// wait is bounded by the program's progress (support/processwait.h): a
// program that passes them is killed (WIFSIGNALED) and *why says why.
int Command_Run(const Command &command, const ProcessWaitLimits *limits = nullptr, std::string *why = nullptr);
// The same, with what it writes to its standard output (and to its
// standard error, when `err` is empty) in *text.
int Command_Read(const Command &command, std::string *text);

// The command as a shell would take it, for a failure's message.
std::string Command_Text(const Command &command);

// The path of a program: a name with a '/' as it is, else the first of that
// name in PATH or in the system folders Debian's packages install into and
// an ordinary user's PATH leaves out (mkfs.fat is in /usr/sbin); empty
// when there is none.
std::string Command_Find(const std::string &name);

// `text` as one word of a shell command line (single quotes), and the words
// of such a line: split at blanks, a part in single quotes taken as it is.
// Options given to a test's helper as one text are read as Command_Words.
std::string Command_Quote(const std::string &text);
std::vector<std::string> Command_Words(const std::string &text);
