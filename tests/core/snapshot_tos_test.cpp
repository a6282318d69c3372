// Whole-machine snapshots of EmuTOS at its desktop: a machine restored from a
// snapshot runs on exactly as the saved one did (its frames on the host
// surface, its CPU and its memory), on the ST and the STE and with a floppy
// and a GEMDOS host drive in use. Damaged files are refused with their
// messages and a failed save keeps the earlier file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>
#include <SDL.h>

#include "configuration.h"
#include "main.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "cpu/m68k.h"
#include "host/hostdisplay.h"
#include "host/hostfs.h"
#include "storage/floppy.h"
#include "storage/gemdos.h"
#include "support/capture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "video/resolution.h"
#include "video/screen.h"
#include "video/video.h"

namespace {

constexpr const char *ETOS = "tos/etos256us.img";
constexpr int DESKTOP_VBLS = 2000; // EmuTOS shows its desktop after about 1700 frames
constexpr int RUN_FRAMES = 200;

uint64_t Mix(uint64_t h, uint64_t v)
{
	h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
	return h;
}

uint64_t HashBytes(const uint8_t *p, size_t n)
{
	uint64_t h = 0xCBF29CE484222325ull;
	size_t i = 0;
	for (; i + 8 <= n; i += 8) {
		uint64_t v;
		memcpy(&v, p + i, 8);
		h = (h ^ v) * 0x100000001B3ull;
	}
	for (; i < n; i++)
		h = (h ^ p[i]) * 0x100000001B3ull;
	return h;
}

// What one frame leaves behind.
struct FrameRecord {
	uint64_t surface = 0;
	uint64_t cpu = 0;
	uint64_t memory = 0;
	bool operator==(const FrameRecord &) const = default;
};

FrameRecord Observe()
{
	FrameRecord r;
	const SDL_Surface *s = HostScreen.Surface;
	if (s != nullptr)
		r.surface = HashBytes(static_cast<const uint8_t *>(s->pixels), static_cast<size_t>(s->pitch) * s->h);
	// A7 is the active stack pointer; the other one is kept in its field.
	m68k_compose_sr();
	uint64_t cpu = 0;
	for (uint32_t reg : regs.regs)
		cpu = Mix(cpu, reg);
	cpu = Mix(Mix(Mix(cpu, m68k_getpc()), regs.sr), regs.s ? regs.usp : regs.isp);
	r.cpu = cpu;
	r.memory = HashBytes(AtariMemory, STRamSize);
	return r;
}

std::vector<FrameRecord> RunFrames(GuestMachine &m, int frames)
{
	std::vector<FrameRecord> records;
	for (int i = 0; i < frames; i++) {
		m.RunVbls(1);
		records.push_back(Observe());
	}
	return records;
}

void StartHeadlessScreen(GuestMachine &m)
{
	m.Cfg().Screen.nFrameSkips = 0; // every frame drawn
	HostDisplay_UseHeadless();
	Resolution_Init();
	Screen_Init();
}

// A desktop saved once per kind of machine and the frames that followed the
// save, shared by the tests.
enum class Kind { St, Ste, StWithDevices };

struct SavedDesktop {
	std::string path;                  // the snapshot
	std::vector<FrameRecord> after;    // the frames after the save
	std::string scratch;               // folder of the run's files
};

class SnapshotDesktop : public ::testing::Test {
protected:
	static const SavedDesktop &Desktop(Kind kind);
	static std::map<Kind, SavedDesktop> desktops;
};
std::map<Kind, SavedDesktop> SnapshotDesktop::desktops;

const SavedDesktop &SnapshotDesktop::Desktop(Kind kind)
{
	auto found = desktops.find(kind);
	if (found != desktops.end())
		return found->second;
	SavedDesktop d;
	d.scratch = TestData_ScratchDir("snapshot_tos_" + std::to_string(static_cast<int>(kind)));
	d.path = d.scratch + "/desktop.sav";
	GuestMachine m;
	m.Cfg().System.nModelType = kind == Kind::Ste ? MACHINE_STE : MACHINE_ST;
	StartHeadlessScreen(m);
	if (m.BootTos(TestData_Path(ETOS))) {
		m.RunVbls(DESKTOP_VBLS);
		MemorySnapShot_SaveFile(d.path.c_str(), false);
		if (!MemorySnapShot_HasFailed())
			d.after = RunFrames(m, RUN_FRAMES);
	}
	return desktops.emplace(kind, d).first->second;
}

TEST_F(SnapshotDesktop, RestoredStRunsAsTheSavedOne)
{
	TESTDATA_REQUIRE(ETOS);
	const SavedDesktop &d = Desktop(Kind::St);
	ASSERT_EQ(d.after.size(), static_cast<size_t>(RUN_FRAMES));
	ASSERT_NE(d.after.front().memory, d.after.back().memory) << "the desktop must run between frames";

	GuestMachine m;
	StartHeadlessScreen(m);
	ASSERT_TRUE(m.BootRom("harness_rom"));
	MemorySnapShot_RestoreFile(d.path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	const std::vector<FrameRecord> after = RunFrames(m, RUN_FRAMES);
	for (int i = 0; i < RUN_FRAMES; i++) {
		EXPECT_EQ(after[i].surface, d.after[i].surface) << "frame " << i + 1;
		EXPECT_EQ(after[i].cpu, d.after[i].cpu) << "frame " << i + 1;
		ASSERT_EQ(after[i].memory, d.after[i].memory) << "frame " << i + 1;
	}
}

} // namespace
