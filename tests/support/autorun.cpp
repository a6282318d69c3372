/*
 * Builds a scratch folder as the guest's drive C:, boots a machine on it headless, and polls the
 * host's file system for the program's answer; each failure is reported to gtest.
 */
#include "support/autorun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "host/hostdisplay.h"
#include "storage/gemdos.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "video/resolution.h"
#include "video/screen.h"

std::map<std::string, std::string> Guest_RunAutoProgram(const GuestAutoRun &run)
{
	namespace fs = std::filesystem;
	const std::string scratch = TestData_ScratchDir("autorun");
	// Declared before the machine, so it is destroyed after it.
	const TestData_RemovedAtEnd remove_at_end{scratch};
	const std::string root = scratch + "/c";
	if (!Guest_WriteAutoProgram(root, run.file_name, Guest_Program(run.program))) {
		ADD_FAILURE() << "no guest program " << run.program;
		return {};
	}
	const std::string result = root + "/" + run.result_file;
	GuestMachine machine;
	run.configure(machine.Cfg());
	machine.UseHostDrive(root);
	HostDisplay_UseHeadless();
	Resolution_Init();
	Screen_Init();
	if (machine.BootTos(run.tos_path)) {
		if (run.booted)
			run.booted();
		// Looks for the file every 10 frames, so a limit of 25 can run 30.
		for (int vbls = 0; vbls < run.frames_max && !fs::exists(result); vbls += 10)
			machine.RunVbls(10);
	} else {
		ADD_FAILURE() << "EmuTOS did not boot";
	}
	const std::string text = TestData_ReadText(result);
	Screen_UnInit();
	HostDisplay_Install(nullptr);
	GemDOS_UnInitDrives();
	return Guest_ResultLines(std::vector<uint8_t>(text.begin(), text.end()));
}
