// The back-ends the generator can write, and the build's list of those it
// writes. The list is the build's (CPUGEN_BACKENDS in
// src/cpu/gen/CMakeLists.txt), given to dovrin_cpugen on its command line,
// so CMake's outputs and the generator's back-ends are one list: each
// entry "<name>:<table>,<table>..." names a back-end of the catalogue and
// its table files (<name>_table_<table>.cpp: the model and the suffix),
// which must be the tables the back-end writes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cpu/gen/backend.h"

// The back-end called `name` (Backend::name()), null when the catalogue
// has none.
std::unique_ptr<Backend> Catalogue_Make(const std::string &name);

// The back-ends of the build's list, in its order; false with `error`
// saying why for an entry that is not "<name>:<tables>", a name the
// catalogue lacks or listed twice, tables other than those the back-end
// writes, or a back-end of the catalogue the list leaves out.
bool Catalogue_FromList(const std::vector<std::string> &list, std::vector<std::unique_ptr<Backend>> &backends,
                        std::string &error);

// The names of every back-end of the catalogue.
std::vector<std::string> Catalogue_Names();

// The tables of `backend` as the list names them ("68000,68010,68000_dup1").
std::string Catalogue_Tables(const Backend &backend);
