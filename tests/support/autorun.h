// EmuTOS with a guest program in the AUTO folder of a host drive, run until
// the program has written its result file.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "configuration.h"

// What Guest_RunAutoProgram runs: EmuTOS from `tos_path` with NAME_prg.s
// (`program`) in the AUTO folder of host drive C: as `file_name`, until the
// program has written `result_file` into C:'s root or `frames_max` frames
// have passed. `configure` sets up the machine before its boot (model, CPU);
// `booted`, when given, runs once TOS has been started.
struct GuestAutoRun {
	std::string tos_path;
	const char *program;
	const char *file_name;
	const char *result_file;
	std::function<void(ConfigParams &)> configure;
	int frames_max = 1500;
	std::function<void()> booted;
};
// The result file's "NAME=value" lines (empty when it never came).
std::map<std::string, std::string> Guest_RunAutoProgram(const GuestAutoRun &run);
