// The emitter: writes one back-end's handlers and tables as C++ files.
//
// Files of a back-end <name> (all in the output folder):
//   <name>_handlers.h            declarations of every handler and table
//   <name>_line<0-f>.cpp         the handlers of opcode line 0-F
//   <name>_table_<model>.cpp     the table of one CPU level
// and, for all back-ends together, handler_tables.h (the table
// declarations that cpu/handlertable.cpp enters into the matrix).
//
// A handler is written once per table level; when the text is the same on
// every level (the rule) one function serves all tables, otherwise the
// later levels' variants are named handler_<name>_<opcode>_<model>, unless
// the back-end names each handler by the tables that hold it once all are
// written (Backend::final_handler_name).
// Output is deterministic (ascending opcodes, fixed order of levels), and a
// file whose content is unchanged is not rewritten, so only the changed
// opcode lines are compiled again.
#pragma once

#include <string>
#include <vector>

#include "cpu/gen/backend.h"
#include "cpu/gen/describe.h"

// Whether `backend` is set up whole, else `error` says how not: its levels
// of its class and each once; each table of one of its levels and in a
// file of its own (two tables of one model and suffix would be one file);
// its level groups holding each of its levels exactly once and no other.
bool Emit_CheckBackend(const Backend &backend, std::string &error);

// Writes every file of `backend` into `folder` (nothing where
// Emit_CheckBackend refuses it); false after an I/O error
// or a fault of the generator's input (a base no family or two families
// claim, a family's body the generator refuses), each said on stderr.
bool Emit_Backend(Backend &backend, const Description &description, const std::string &folder);

// Writes the body of `h` (its form and level) by `family`, with the
// back-end's last touch; false with `message` naming the back-end, the
// opcode, the form and the family when the body is at fault (a step its
// sequencer refuses, a step out of order, a block misused, no begin() or
// no exit, no fixed main path to derive the declared count from).
struct Family;
bool Emit_WriteHandler(Handler &h, const Family &family, std::string &message);

// Writes handler_tables.h for the back-ends given; false (said on stderr)
// where two tables claim one slot of the handler matrix.
bool Emit_TableHeader(const std::vector<Backend *> &backends, const std::string &folder);

// The names of every file a run for `backends` writes, handler_tables.h
// included.
std::vector<std::string> Emit_Files(const std::vector<Backend *> &backends);
// Removes from `folder` each file that the generator wrote (its first line
// says so) and `kept` does not name: the output of a back-end no longer
// built, a table it no longer writes, a temporary file a failed run left.
// Any other file stays.
bool Emit_RemoveOthers(const std::string &folder, const std::vector<std::string> &kept);
// The whole output for `backends`: each back-end's files, handler_tables.h,
// and, when all of it is written, no other file of the generator's in the
// folder. False after any fault, each said on stderr.
bool Emit_All(const std::vector<Backend *> &backends, const Description &description, const std::string &folder);

// Replaces `path` with `text` through a temporary file and a rename, unless
// it already holds exactly that text.
bool Emit_WriteIfChanged(const std::string &path, const std::string &text);

// 68000, 68010 ... for levels 0-5.
int Emit_ModelOfLevel(int level);
