// GEMDOS host drive: the file, folder and search calls as a program makes
// them through trap #1, their TOS error codes, the handles and their owners,
// the boot hook, Pexec, reset and snapshots.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "host/hostfs.h"
#include "log.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "support/capture.h"
#include "support/fulldisk.h"
#include "support/gemdosbench.h"
#include "storage/gemdos.h"
#include "cpu/m68k.h"

namespace {

using Out = GemdosBench::Out;

// GEMDOS call numbers
constexpr uint16_t Dsetdrv = 0x0E, Fsetdta = 0x1A, Dfree = 0x36, Dcreate = 0x39, Ddelete = 0x3A, Dsetpath = 0x3B,
                   Fcreate = 0x3C, Fopen = 0x3D, Fclose = 0x3E, Fread = 0x3F, Fwrite = 0x40, Fdelete = 0x41,
                   Fseek = 0x42, Fattrib = 0x43, Fforce = 0x46, Dgetpath = 0x47, Pexec = 0x4B, Pterm = 0x4C,
                   Fsfirst = 0x4E, Fsnext = 0x4F, Frename = 0x56, Fdatime = 0x57, Cconws = 0x09;

// Each test gets its own bench and log capture, and SetUp gives drive C: the same three entries:
// the folder SUB and the files ALPHA.TXT and beta.dat. A test makes its calls through Call when it
// wants to see the outcome (served, passed to TOS, load) and through Served, Open or Create when
// the host drive must answer. It then compares guest memory and the host folder under bench.base.
// Host paths given to the bench start at base, so "st/X" is the file bench.root + "/X".
class GemdosCalls : public ::testing::Test {
protected:
	GemdosBench bench{"gemdos_calls"};
	FileCapture log{LogFile};

	GemdosBench::Result Call(uint16_t n, std::initializer_list<TrapArg> args) { return bench.Call(n, args); }
	// Gives the guest address of the text, ready to be passed as a pointer parameter with L().
	uint32_t T(const std::string &s) { return bench.Text(s); }
	// A handled call's D0
	int32_t Served(uint16_t n, std::initializer_list<TrapArg> args)
	{
		// The outcome is checked with EXPECT, so D0 is returned even when the call went to TOS.
		// Callers that build on a handle add their own ASSERT.
		const GemdosBench::Result r = bench.Call(n, args);
		EXPECT_EQ(r.out, Out::Served) << "call 0x" << std::hex << n;
		return r.d0;
	}
	// Mode 0 opens for reading and 2 for reading and writing. The result is the new handle, from
	// 64 up, or a negative error code.
	int32_t Open(const std::string &name, int mode = 0) { return Served(Fopen, {L(T(name)), W(mode)}); }
	int32_t Create(const std::string &name, int attribute = 0) { return Served(Fcreate, {L(T(name)), W(attribute)}); }
	// Copies exactly the given bytes and adds no NUL; a test that needs a terminated name uses T
	// instead.
	void PutBytes(uint32_t address, const std::string &bytes)
	{
		for (size_t i = 0; i < bytes.size(); i++)
			STMemory_WriteByte(address + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
	}
	// Takes a fixed number of bytes, NULs included, so a comparison can cover the terminator too.
	std::string GetBytes(uint32_t address, size_t n)
	{
		std::string s;
		for (size_t i = 0; i < n; i++)
			s += static_cast<char>(STMemory_ReadByte(address + static_cast<uint32_t>(i)));
		return s;
	}
	// The name starts at offset 30 of the DTA and ends with a NUL. c_str() cuts the 14 bytes at
	// that NUL, so bytes left by a longer earlier name do not show up in the result.
	std::string DtaName() { return GetBytes(GemdosBench::DTA + 30, 14).c_str(); }
	uint8_t DtaAttribute() { return STMemory_ReadByte(GemdosBench::DTA + 21); }
	uint32_t DtaLength() { return STMemory_ReadLong(GemdosBench::DTA + 26); }

	void SetUp() override
	{
		// The entries are there before Map() makes the folder a drive. beta.dat is lower case on
		// the host, and the tests reach it as BETA.DAT.
		bench.MakeDir("st/SUB");
		bench.WriteFile("st/ALPHA.TXT", "0123456789");
		bench.WriteFile("st/beta.dat", "bb");
		bench.Map();
	}
};

TEST_F(GemdosCalls, CallsOffTheHostDrivesGoToTos)
{
	// Drive 0 is A:, which is not a host drive here, so a name without a drive letter must not be
	// looked up on C:.
	GemdosCurrentDrive = 0;
	const std::vector<std::pair<uint16_t, std::vector<TrapArg>>> cases = {
		{Fopen, {L(T("A:\\ALPHA.TXT")), W(0)}},   // another drive
		{Fopen, {L(T("ALPHA.TXT")), W(0)}},       // the current drive is A:
		{Fopen, {L(T("CON:")), W(0)}},            // a character device
		{Fcreate, {L(T("PRN:")), W(0)}},
		{Fclose, {W(6)}},                         // a handle that is not ours
		{Fread, {W(64), L(1), L(GemdosBench::BUFFER)}},
		{Dfree, {L(GemdosBench::BUFFER), W(1)}}, // drive A:
		{Dgetpath, {L(GemdosBench::BUFFER), W(0)}},
		{Pexec, {W(0), L(T("A:\\X.PRG")), L(T("")), L(0)}},
		{Pexec, {W(5), L(0), L(T("")), L(0)}},    // create basepage: always TOS's
		{Cconws, {L(T("hello"))}},
		{0x58, {}},                               // beyond the table
		{0xFFFF, {}},
	};
	for (const auto &[n, args] : cases) {
		GemdosBench::Result r{};
		// Call takes an initializer_list, which cannot be built from a vector at run time, so the
		// count picks a braced list. The last branch passes four parameters; a longer row would
		// need a branch of its own.
		switch (args.size()) {
		case 0: r = Call(n, {}); break;
		case 1: r = Call(n, {args[0]}); break;
		case 2: r = Call(n, {args[0], args[1]}); break;
		case 3: r = Call(n, {args[0], args[1], args[2]}); break;
		default: r = Call(n, {args[0], args[1], args[2], args[3]}); break;
		}
		// A call that is passed on must also leave D0 alone, since TOS is still to see the
		// registers as the program set them.
		EXPECT_EQ(r.out, Out::Tos) << "call 0x" << std::hex << n;
		EXPECT_EQ(static_cast<uint32_t>(r.d0), GemdosBench::UNTOUCHED);
	}
	// Dsetdrv is watched and passes on: the names then resolve on C:
	EXPECT_EQ(Call(Dsetdrv, {W(2)}).out, Out::Tos);
	// Dsetdrv counts from 0, so 2 is C:. The same bare name that went to TOS above now gets a host
	// handle, and those start at 64.
	EXPECT_GE(Open("ALPHA.TXT"), 64);
}

TEST_F(GemdosCalls, ParametersOfUserAndSupervisorCallers)
{
	// Dgetpath(buffer, 0) with its block on the user stack, after a 68000's
	// 6-byte frame, after a 68010's 8-byte frame.
	struct Case {
		int cpu_level;
		// Bit 13 (0x2000) of the stacked status register is the supervisor bit. When it is clear
		// the parameters lie at the user stack pointer; when it is set they follow the exception
		// frame on the supervisor stack.
		uint16_t stacked_sr;
		uint32_t block;
	};
	const Case cases[] = {
		{0, 0x0300, GemdosBench::USER_SP},
		{0, 0x2300, GemdosBench::FRAME + 6},
		{3, 0x2300, GemdosBench::FRAME + 8},
		{3, 0x0000, GemdosBench::USER_SP},
	};
	for (const Case &c : cases) {
		current_cpu_config.cpu_level = c.cpu_level;
		// The block is laid out as a program pushes it: the call number as a word, the buffer
		// address at +2 and the drive word at +6. It is written by hand, without bench.Call,
		// because its place is what varies here.
		STMemory_WriteWord(c.block, Dgetpath);
		STMemory_WriteLong(c.block + 2, GemdosBench::BUFFER);
		STMemory_WriteWord(c.block + 6, 0);
		regs.usp = GemdosBench::USER_SP;
		m68k_areg(7) = GemdosBench::FRAME;
		STMemory_WriteWord(GemdosBench::FRAME, c.stacked_sr);
		// A byte that is not the expected answer, so that the check below proves the buffer was
		// written in this round and not in the one before.
		STMemory_WriteByte(GemdosBench::BUFFER, 'x');
		m68k_dreg(0) = 1;
		// Carry is set beforehand to show that the handler adds N and Z without clearing the other
		// flags.
		regflags.nzvc = CCR_NZVC_C;
		GemDOS_OpCode();
		EXPECT_EQ(m68k_dreg(0), 0u) << c.cpu_level << " " << c.stacked_sr;
		// The root folder is a lone backslash: 0x5C followed by the terminating 0x00 reads as the
		// big-endian word 0x5C00.
		EXPECT_EQ(STMemory_ReadWord(GemdosBench::BUFFER), 0x5C00) << "'\\' and its NUL";
		// Handled: N and Z, C as it was
		EXPECT_EQ(regflags.nzvc, CCR_NZVC_N | CCR_NZVC_Z | CCR_NZVC_C);
		// The other stack would have been a different call
		STMemory_WriteWord(c.block, 0);
	}
}

TEST_F(GemdosCalls, FileReadWriteSeekAndClose)
{
	const int32_t h = Create("C:\\NEW.TXT");
	// The first free slot is 0, and a handle is 64 plus its slot.
	ASSERT_EQ(h, 64);
	PutBytes(GemdosBench::BUFFER, "Hello, host");
	EXPECT_EQ(Served(Fwrite, {W(h), L(11), L(GemdosBench::BUFFER)}), 11);
	EXPECT_EQ(bench.ReadFile("st/NEW.TXT"), "Hello, host") << "flushed at once";
	// Fseek: each mode, then the errors that leave the position alone
	const std::tuple<int32_t, int, int32_t> seeks[] = {
		{0, 2, 11}, {-4, 2, 7}, {2, 1, 9}, {3, 0, 3}, {1, 2, GEMDOS_ERANGE}, {-1, 0, GEMDOS_ERANGE},
		{-4, 1, GEMDOS_ERANGE}, {0, 3, GEMDOS_ERANGE},
	};
	// The rows build on each other in an 11-byte file: the end is 11, four back from it 7, two on
	// from there 9, then 3 from the start. The failing rows ask for byte 12, for -1 from the
	// start, for 3 - 4 = -1 from the current position, and for a mode that does not exist.
	for (const auto &[offset, mode, result] : seeks)
		EXPECT_EQ(Served(Fseek, {L(static_cast<uint32_t>(offset)), W(h), W(mode)}), result) << offset << "," << mode;
	// Moving by 0 from the current position is how a program asks where it stands.
	EXPECT_EQ(Served(Fseek, {L(0), W(h), W(1)}), 3) << "the errors kept the position";
	// Fread: what is left, then 0 at the end
	EXPECT_EQ(Served(Fread, {W(h), L(100), L(GemdosBench::BUFFER + 0x100)}), 8);
	// The read started at position 3 of "Hello, host", so 8 of the 100 bytes asked for were left.
	EXPECT_EQ(GetBytes(GemdosBench::BUFFER + 0x100, 8), "lo, host");
	EXPECT_EQ(Served(Fread, {W(h), L(100), L(GemdosBench::BUFFER)}), 0);
	EXPECT_EQ(Served(Fread, {W(h), L(0), L(GemdosBench::BUFFER)}), 0);
	// Buffers outside RAM
	EXPECT_EQ(Served(Fseek, {L(0), W(h), W(0)}), 0);
	// RAM ends at 0x80000, so four bytes from 0x7FFFE would run two bytes past it.
	EXPECT_EQ(Served(Fread, {W(h), L(4), L(0x7FFFE)}), GEMDOS_ERANGE);
	EXPECT_EQ(Served(Fwrite, {W(h), L(4), L(0x7FFFE)}), GEMDOS_ERANGE);
	// 0xFFFFFFFF + 4 wraps round to 3 in 32 bits, so a range check that looked at the end address
	// alone would accept this buffer.
	EXPECT_EQ(Served(Fread, {W(h), L(4), L(0xFFFFFFFF)}), GEMDOS_ERANGE);
	// A negative count before TOS 4: ERROR
	EXPECT_EQ(Served(Fread, {W(h), L(0xFFFFFFFF), L(GemdosBench::BUFFER)}), GEMDOS_ERROR);
	EXPECT_EQ(Served(Fclose, {W(h)}), 0);
	EXPECT_EQ(Call(Fclose, {W(h)}).out, Out::Tos) << "closed: no longer ours";
}

// A full disk takes part of a write: Fwrite returns what reached the file,
// the position moves on by that, and nothing the call could not write
// reaches the file later (it used to stay in a stream buffer for the next
// write or the close). A write that finds no room fails and moves nothing.
TEST_F(GemdosCalls, FullDiskWritesWhatFitsAndNothingLater)
{
	// One Fwrite of count equal bytes with a limit on what the disk still takes. Each step has its
	// own letter, so the file's content shows which write a byte came from.
	struct Step {
		char byte;
		uint32_t count;
		size_t room;      // bytes the disk takes from this write on
		int32_t result;
		int32_t position; // Fseek(0, h, 1) afterwards
	};
	// The order matters, since positions add up: 1000 bytes fit, then 500 of 32768 reach the file
	// (1500), then nothing fits and the position stays, then ten more bytes land directly behind
	// the B's (1510).
	const Step steps[] = {
		{'A', 1000, SIZE_MAX, 1000, 1000},
		{'B', 32768, 500, 500, 1500},
		{'C', 1000, 0, GEMDOS_ERROR, 1500},
		{'D', 10, SIZE_MAX, 10, 1510},
	};
	const int32_t h = Create("C:\\OUT.DAT");
	ASSERT_GE(h, 64);
	std::string expected;
	// The hook stands between the layer and the host's write and is a global, so it is taken out
	// again below before the remaining writes.
	HostFs_WriteHook = WriteWithinRoom;
	for (const Step &step : steps) {
		SCOPED_TRACE(step.byte);
		DiskRoom = step.room;
		PutBytes(GemdosBench::BUFFER, std::string(step.count, step.byte));
		EXPECT_EQ(Served(Fwrite, {W(h), L(step.count), L(GemdosBench::BUFFER)}), step.result);
		EXPECT_EQ(Served(Fseek, {L(0), W(h), W(1)}), step.position);
		if (step.result > 0)
			expected += std::string(static_cast<size_t>(step.result), step.byte);
		// The host file is compared while the handle is still open, so bytes held back in a buffer
		// would be noticed here, and bytes written late would show in the next step.
		EXPECT_EQ(bench.ReadFile("st/OUT.DAT"), expected);
	}
	HostFs_WriteHook = nullptr;
	// Read back from the file's middle, then past a write that replaced
	// bytes just read: each read sees the file as it is
	EXPECT_EQ(Served(Fseek, {L(995), W(h), W(0)}), 995);
	// Positions 995 to 1004 straddle the end of the first write at 1000, hence five A's and five
	// B's.
	EXPECT_EQ(Served(Fread, {W(h), L(10), L(GemdosBench::BUFFER)}), 10);
	EXPECT_EQ(GetBytes(GemdosBench::BUFFER, 10), "AAAAABBBBB");
	PutBytes(GemdosBench::BUFFER, "xy");
	EXPECT_EQ(Served(Fseek, {L(1000), W(h), W(0)}), 1000);
	EXPECT_EQ(Served(Fwrite, {W(h), L(2), L(GemdosBench::BUFFER)}), 2);
	EXPECT_EQ(Served(Fseek, {L(998), W(h), W(0)}), 998);
	EXPECT_EQ(Served(Fread, {W(h), L(6), L(GemdosBench::BUFFER)}), 6);
	// From 998: two A's, the "xy" that replaced the bytes at 1000 and 1001, then two B's. Data
	// kept from the earlier read would still show B's in the middle.
	EXPECT_EQ(GetBytes(GemdosBench::BUFFER, 6), "AAxyBB");
	EXPECT_EQ(Served(Fclose, {W(h)}), 0);
	expected.replace(1000, 2, "xy");
	EXPECT_EQ(bench.ReadFile("st/OUT.DAT"), expected) << "the close adds nothing";
	EXPECT_NE(log.Text().find("GEMDOS failed to write to '"), std::string::npos);
}

TEST_F(GemdosCalls, HandlesAreLimitedAndOwned)
{
	// There are 32 slots, so the handles run from 64 to 95. The same file may be opened many
	// times, and each open takes a slot of its own.
	std::vector<int32_t> handles;
	for (int i = 0; i < 32; i++)
		handles.push_back(Open("C:\\ALPHA.TXT"));
	for (int i = 0; i < 32; i++)
		EXPECT_EQ(handles[static_cast<size_t>(i)], 64 + i);
	EXPECT_EQ(Open("C:\\ALPHA.TXT"), GEMDOS_ENHNDL);
	EXPECT_EQ(Create("C:\\MORE.TXT"), GEMDOS_ENHNDL);
	// Fcreate must find a free slot before it touches the host; otherwise the refused call would
	// leave an empty file behind.
	EXPECT_FALSE(bench.Exists("st/MORE.TXT"));
	for (int i = 1; i < 32; i++)
		Served(Fclose, {W(64 + i)});

	// A child may not use its parent's handle 64; once the parent forced
	// it to standard handle 1, the child reaches the file through 1.
	bench.SetBasepage(0x32000, GemdosBench::BASEPAGE);
	// The running program is now 0x32000, with the owner 0x30000 as its parent. Being a descendant
	// is not enough to use the handle by its own number.
	EXPECT_EQ(Call(Fread, {W(64), L(1), L(GemdosBench::BUFFER)}).out, Out::Tos);
	// The message names the slot, 0, and not the handle, 64. Take() also empties the capture, so
	// later searches see only newer lines.
	EXPECT_NE(log.Take().find("PREVENTED: program 0x32000 accessing program 0x30000 file handle 0."), std::string::npos);
	// The owner itself must do the forcing, so the parent becomes the running program again for
	// one call.
	bench.SetBasepage(GemdosBench::BASEPAGE, 0);
	EXPECT_EQ(Served(Fforce, {W(64), W(1)}), 0) << "Fforce(64, 1) acts like Fforce(1, 64)";
	bench.SetBasepage(0x32000, GemdosBench::BASEPAGE);
	// The redirection holds for the child because the owner is still in its chain of parents. The
	// failed read above moved nothing, so this one starts at the first byte.
	EXPECT_EQ(Served(Fread, {W(1), L(3), L(GemdosBench::BUFFER)}), 3);
	EXPECT_EQ(GetBytes(GemdosBench::BUFFER, 3), "012");
	// A forced handle whose owner is no longer in the chain is dropped
	bench.SetBasepage(0x34000, 0);
	// Program 0x34000 has no parent, so 0x30000 cannot be found by walking up from it.
	EXPECT_EQ(Call(Fread, {W(1), L(3), L(GemdosBench::BUFFER)}).out, Out::Tos);
	EXPECT_NE(log.Take().find("Removing (stale?) 1->0 file handle redirection."), std::string::npos);
	bench.SetBasepage(GemdosBench::BASEPAGE, 0);
	// The drop is for good: handle 1 stays TOS's even when the former owner runs again.
	EXPECT_EQ(Call(Fread, {W(1), L(3), L(GemdosBench::BUFFER)}).out, Out::Tos);
	// Forcing a non-standard handle is TOS's
	EXPECT_EQ(Call(Fforce, {W(5), W(64)}).out, Out::Tos);
	EXPECT_EQ(Call(Fforce, {W(1), W(90)}).out, Out::Tos) << "no such handle";

	// Pterm closes what the ending process left open, forced handles too
	EXPECT_EQ(Served(Fforce, {W(2), W(64)}), 0);
	// TOS still has to end the process, so the call is passed on, but the files are closed on the
	// way. Left at this point are handle 64 and the redirection of 2, which gives the "1 & 1" in
	// the log.
	EXPECT_EQ(Call(Pterm, {W(0)}).out, Out::Tos);
	EXPECT_NE(log.Take().find("Closing 1 & unforcing 1 file handle(s) remaining at program 0x30000 exit."),
	          std::string::npos);
	EXPECT_EQ(Call(Fread, {W(2), L(1), L(GemdosBench::BUFFER)}).out, Out::Tos);
	EXPECT_EQ(Open("C:\\ALPHA.TXT"), 64) << "slot 0 is free again";
}

TEST_F(GemdosCalls, OpenModesAndReadOnlyFiles)
{
	bench.WriteFile("st/RO.TXT", "ro");
	chmod((bench.root + "/RO.TXT").c_str(), 0444);
	// A write request on a read-only host file opens it for reading
	const int32_t h = Open("C:\\RO.TXT", 2);
	// The open succeeds although writing was asked for; the refusal comes with the Fwrite below.
	ASSERT_GE(h, 64);
	PutBytes(GemdosBench::BUFFER, "zz");
	EXPECT_LT(Served(Fwrite, {W(h), L(2), L(GemdosBench::BUFFER)}), 0);
	EXPECT_EQ(bench.ReadFile("st/RO.TXT"), "ro");
	// Mode 0 on a writable file gives no writing either
	const int32_t r = Open("C:\\ALPHA.TXT", 0);
	EXPECT_LT(Served(Fwrite, {W(r), L(2), L(GemdosBench::BUFFER)}), 0);
	EXPECT_EQ(bench.ReadFile("st/ALPHA.TXT"), "0123456789");
	// Mode 2 writes
	const int32_t w = Open("C:\\ALPHA.TXT", 2);
	EXPECT_EQ(Served(Fwrite, {W(w), L(2), L(GemdosBench::BUFFER)}), 2);
	// A new handle starts at position 0 and opening does not truncate, so "zz" replaces just the
	// "01".
	EXPECT_EQ(bench.ReadFile("st/ALPHA.TXT"), "zz23456789");
	// Fcreate truncates; attribute bit 0 makes the host file read-only
	EXPECT_GE(Create("C:\\ALPHA.TXT", 1), 64);
	EXPECT_EQ(bench.ReadFile("st/ALPHA.TXT"), "");
	// With set flag 0, Fattrib returns the current attributes; 1 is the read-only bit that Fcreate
	// was given.
	EXPECT_EQ(Served(Fattrib, {L(T("C:\\ALPHA.TXT")), W(0), W(0)}), 1);
	// Errors of opening
	EXPECT_EQ(Open("C:\\NOSUCH.TXT"), GEMDOS_EFILNF);
	// A missing last part is "file not found", while a missing folder on the way to it, or a file
	// used as a folder as in the next row, is "path not found".
	EXPECT_EQ(Open("C:\\NOSUCH\\X.TXT"), GEMDOS_EPTHNF);
	EXPECT_EQ(Open("C:\\ALPHA.TXT\\X"), GEMDOS_EPTHNF);
	EXPECT_EQ(Create("C:\\NOSUCH\\X.TXT"), GEMDOS_EPTHNF);
	EXPECT_EQ(Create("C:\\SUB"), GEMDOS_EACCDN) << "a folder";
	EXPECT_EQ(Create("C:\\LABEL", 8), GEMDOS_EFILNF) << "volume labels";
	EXPECT_FALSE(bench.Exists("st/LABEL"));
}

TEST_F(GemdosCalls, FolderCalls)
{
	// The rows are a sequence, each relying on what the earlier ones left. NEWDIR is made, made
	// again, filled, refused for deletion while it holds F.TXT, emptied, and then deleted, after
	// which a second Ddelete no longer finds it.
	const std::tuple<uint16_t, const char *, int32_t, const char *, bool> cases[] = {
		// call, name, D0, host entry checked after, exists after
		{Dcreate, "C:\\NEWDIR", 0, "st/NEWDIR", true},
		{Dcreate, "C:\\NEWDIR", GEMDOS_EACCDN, "st/NEWDIR", true},
		{Dcreate, "C:\\NOSUCH\\X", GEMDOS_EPTHNF, "st/NOSUCH", false},
		{Fcreate, "C:\\NEWDIR\\F.TXT", 64, "st/NEWDIR/F.TXT", true},
		{Ddelete, "C:\\NEWDIR", GEMDOS_EACCDN, "st/NEWDIR", true},
		{Fdelete, "C:\\NEWDIR", GEMDOS_EACCDN, "st/NEWDIR", true},
		{Fdelete, "C:\\NEWDIR\\F.TXT", 0, "st/NEWDIR/F.TXT", false},
		{Fdelete, "C:\\NEWDIR\\F.TXT", GEMDOS_EFILNF, "st/NEWDIR/F.TXT", false},
		{Ddelete, "C:\\NEWDIR", 0, "st/NEWDIR", false},
		{Ddelete, "C:\\NEWDIR", GEMDOS_EPTHNF, "st/NEWDIR", false},
		{Ddelete, "C:\\ALPHA.TXT", GEMDOS_EPTHNF, "st/ALPHA.TXT", true},
	};
	for (const auto &[call, name, result, entry, exists] : cases) {
		// Fcreate needs an attribute word as its second parameter, so it goes through Create; the
		// other calls in the table take the name alone.
		const int32_t d0 = call == Fcreate ? Create(name) : Served(call, {L(T(name))});
		EXPECT_EQ(d0, result) << std::hex << call << " " << name;
		EXPECT_EQ(bench.Exists(entry), exists) << name;
	}
	// Dsetpath and Dgetpath, on the current and a named drive
	EXPECT_EQ(Served(Dsetpath, {L(T("C:\\SUB"))}), 0);
	// Dgetpath counts drives from 1 with 0 for the current one, so C: is 3 here but 2 for Dsetdrv.
	EXPECT_EQ(Served(Dgetpath, {L(GemdosBench::BUFFER), W(3)}), 0);
	// The length is given explicitly because the literal holds a NUL, which a plain const char *
	// conversion would drop from the comparison.
	EXPECT_EQ(GetBytes(GemdosBench::BUFFER, 5), std::string("\\SUB\0", 5));
	EXPECT_EQ(Served(Dgetpath, {L(GemdosBench::BUFFER), W(0)}), 0);
	EXPECT_EQ(GetBytes(GemdosBench::BUFFER, 5), std::string("\\SUB\0", 5));
	// 65 and not 64: F.TXT was deleted above without closing its handle, so slot 0 is still taken.
	// The bare name also lands in SUB, the folder just set.
	EXPECT_EQ(Create("INSUB.TXT"), 65);
	EXPECT_TRUE(bench.Exists("st/SUB/INSUB.TXT"));
	// The current folder is one level deep, so the two surplus steps up must stop at the root.
	EXPECT_EQ(Served(Dsetpath, {L(T("..\\..\\.."))}), 0);
	EXPECT_EQ(Served(Dgetpath, {L(GemdosBench::BUFFER), W(0)}), 0);
	EXPECT_EQ(GetBytes(GemdosBench::BUFFER, 2), std::string("\\\0", 2));
	EXPECT_EQ(Served(Dsetpath, {L(T("C:\\NOSUCH"))}), GEMDOS_EPTHNF);
	// Only one byte of RAM is left at 0x7FFFF, too little for a backslash and its NUL.
	EXPECT_EQ(Served(Dgetpath, {L(0x7FFFF), W(0)}), GEMDOS_ERANGE);
	// Dfree: every host drive shows the same
	EXPECT_EQ(Served(Dfree, {L(GemdosBench::BUFFER), W(3)}), 0);
	// Four longs: free clusters, all clusters, bytes per sector and sectors per cluster. With 2 *
	// 512 bytes to a cluster, a program sees 16 MB free of 32 MB.
	EXPECT_EQ(STMemory_ReadLong(GemdosBench::BUFFER), 16384u);
	EXPECT_EQ(STMemory_ReadLong(GemdosBench::BUFFER + 4), 32768u);
	EXPECT_EQ(STMemory_ReadLong(GemdosBench::BUFFER + 8), 512u);
	EXPECT_EQ(STMemory_ReadLong(GemdosBench::BUFFER + 12), 2u);
	// Eight bytes before the end of RAM hold just half of the 16-byte answer.
	EXPECT_EQ(Served(Dfree, {L(0x7FFF8), W(0)}), GEMDOS_ERANGE);
	// Frename keeps an existing target (the host would replace it)
	EXPECT_EQ(Served(Frename, {W(0), L(T("C:\\BETA.DAT")), L(T("C:\\SUB\\GAMMA.DAT"))}), 0);
	EXPECT_EQ(bench.ReadFile("st/SUB/GAMMA.DAT"), "bb");
	EXPECT_EQ(Served(Frename, {W(0), L(T("C:\\SUB\\GAMMA.DAT")), L(T("C:\\ALPHA.TXT"))}), GEMDOS_EACCDN);
	EXPECT_EQ(bench.ReadFile("st/ALPHA.TXT"), "0123456789");
	EXPECT_EQ(Served(Frename, {W(0), L(T("C:\\NOSUCH")), L(T("C:\\X"))}), GEMDOS_EFILNF);
}

// A link the user keeps in the folder moves only when it leads to an entry
// inside: one to the outside (or to nothing) stays where it is, so the guest
// cannot put it under a name the host writes through.
TEST_F(GemdosCalls, FrenameMovesOnlyLinksThatResolveInside)
{
	// These entries lie beside the mapped folder, not in it, and are what the links below point
	// to.
	bench.MakeDir("outside");
	bench.WriteFile("outside/secret.txt", "secret");
	std::filesystem::create_symlink(bench.base + "/outside/secret.txt", bench.root + "/flink");
	std::filesystem::create_directory_symlink(bench.base + "/outside", bench.root + "/dlink");
	std::filesystem::create_symlink(bench.base + "/outside/none", bench.root + "/dangle");
	std::filesystem::create_symlink(bench.root + "/ALPHA.TXT", bench.root + "/ilink");
	// ILINK has to come last. Its move creates s.debug, while the refused rows check that s.debug
	// does not exist.
	const std::tuple<const char *, int32_t, const char *, const char *> cases[] = {
		// old name, D0, host entry there after, host entry gone after
		{"C:\\FLINK", GEMDOS_EACCDN, "st/flink", "st/s.debug"},
		{"C:\\DLINK", GEMDOS_EACCDN, "st/dlink", "st/s.debug"},
		{"C:\\DANGLE", GEMDOS_EACCDN, "st/dangle", "st/s.debug"},
		{"C:\\ILINK", 0, "st/s.debug", "st/ilink"},
	};
	for (const auto &[old_name, result, there, gone] : cases) {
		EXPECT_EQ(Served(Frename, {W(0), L(T(old_name)), L(T("C:\\s.debug"))}), result) << old_name;
		// The entry must still be a link, so a successful rename has moved the link itself and not
		// the file behind it.
		EXPECT_TRUE(std::filesystem::is_symlink(bench.base + "/" + there)) << old_name;
		// symlink_status looks at the link without following it. A check that followed would
		// report a dangling link as absent even if it had been moved there.
		EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(bench.base + "/" + gone))) << old_name;
	}
	// Read through the moved link, the name gives the content of ALPHA.TXT, which itself stayed in
	// place.
	EXPECT_EQ(bench.ReadFile("st/s.debug"), "0123456789");
	EXPECT_EQ(bench.ReadFile("outside/secret.txt"), "secret");
}

TEST_F(GemdosCalls, AttributesAndDates)
{
	// The rows run in order: the read-only bit set by the third is read back by the fourth and
	// cleared by the fifth. The folder bit cannot be set on a file, nor can a folder's attributes
	// be changed.
	const std::tuple<const char *, uint16_t, uint16_t, int32_t> cases[] = {
		// name, set flag, attribute, D0
		{"C:\\SUB", 0, 0, 0x10},
		{"C:\\ALPHA.TXT", 0, 0, 0x00},
		{"C:\\ALPHA.TXT", 1, 0x01, 0x01},
		{"C:\\ALPHA.TXT", 0, 0, 0x01},
		{"C:\\ALPHA.TXT", 1, 0x00, 0x00},
		{"C:\\ALPHA.TXT", 1, 0x10, GEMDOS_EPTHNF},
		{"C:\\SUB", 1, 0x00, GEMDOS_EFILNF},
		{"C:\\SUB", 0, 8, GEMDOS_EFILNF},
		{"C:\\NOSUCH", 0, 0, GEMDOS_EFILNF},
	};
	for (const auto &[name, set, attribute, result] : cases)
		EXPECT_EQ(Served(Fattrib, {L(T(name)), W(set), W(attribute)}), result) << name << " " << set << attribute;

	// Fdatime: set and read back; 12:00:00 on 1 January 2020
	const int32_t h = Open("C:\\ALPHA.TXT", 2);
	// The time word holds hour * 2048 + minute * 32 + seconds / 2, so 12 * 2048 = 0x6000. The date
	// word below holds (year - 1980) * 512 + month * 32 + day: 40 * 512 + 32 + 1 = 0x5021.
	STMemory_WriteWord(GemdosBench::BUFFER, 0x6000);
	STMemory_WriteWord(GemdosBench::BUFFER + 2, 0x5021);
	EXPECT_EQ(Served(Fdatime, {L(GemdosBench::BUFFER), W(h), W(1)}), 0);
	// Clears the words just set, so the next comparison cannot pass on leftovers.
	STMemory_WriteLong(GemdosBench::BUFFER, 0);
	EXPECT_EQ(Served(Fdatime, {L(GemdosBench::BUFFER), W(h), W(0)}), 0);
	EXPECT_EQ(STMemory_ReadWord(GemdosBench::BUFFER), 0x6000);
	EXPECT_EQ(STMemory_ReadWord(GemdosBench::BUFFER + 2), 0x5021);
	// Time and date take four bytes, and two are left before the end of RAM.
	EXPECT_EQ(Served(Fdatime, {L(0x7FFFE), W(h), W(0)}), GEMDOS_ERANGE);
	// The search shows the same words
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\ALPHA.TXT")), W(0)}), 0);
	// The DTA holds the time word at offset 22 and the date word at 24, the same order as in
	// Fdatime's buffer.
	EXPECT_EQ(STMemory_ReadWord(GemdosBench::DTA + 22), 0x6000);
	EXPECT_EQ(STMemory_ReadWord(GemdosBench::DTA + 24), 0x5021);
	// Before 1980 the year bits are 0
	struct tm old {};
	// struct tm counts years from 1900 and months from 0, so this is 7 June 1975.
	old.tm_year = 75;
	old.tm_mon = 5;
	old.tm_mday = 7;
	old.tm_hour = 10;
	// Lets mktime work out daylight saving for that day. A fixed value could shift the hour, and
	// 10 is compared below in local time.
	old.tm_isdst = -1;
	const time_t t = mktime(&old);
	const struct utimbuf times = {t, t};
	ASSERT_EQ(utime((bench.root + "/beta.dat").c_str(), &times), 0);
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\BETA.DAT")), W(0)}), 0);
	// Day 7 plus month 6 * 32, with nothing in the year bits: 1975 has no place in a field that
	// starts at 1980.
	EXPECT_EQ(STMemory_ReadWord(GemdosBench::DTA + 24), 7 + 6 * 32);
	EXPECT_EQ(STMemory_ReadWord(GemdosBench::DTA + 22), 10 * 2048);
}

TEST_F(GemdosCalls, WriteProtectionRefusesEveryChange)
{
	// Opened before protection is switched on, so the handle itself allows writing and the Fwrite
	// row below is refused by the setting alone.
	const int32_t h = Open("C:\\ALPHA.TXT", 2);
	Config.HardDisk.nWriteProtection = 1;
	const int32_t ro = Open("C:\\ALPHA.TXT", 2); // opened for reading only
	// One long fills both words Fdatime reads, 0x6000 for the time and 0x5021 for the date, so the
	// call cannot fail for want of a valid buffer.
	STMemory_WriteLong(GemdosBench::BUFFER, 0x60005021);
	// Each call would otherwise find what it needs, such as an existing file or an empty folder,
	// so the expected error can be put down to the protection.
	const std::vector<std::pair<uint16_t, std::vector<TrapArg>>> cases = {
		{Dcreate, {L(T("C:\\D"))}},
		{Ddelete, {L(T("C:\\SUB"))}},
		{Fcreate, {L(T("C:\\F.TXT")), W(0)}},
		{Fdelete, {L(T("C:\\ALPHA.TXT"))}},
		{Fwrite, {W(h), L(2), L(GemdosBench::BUFFER)}},
		{Frename, {W(0), L(T("C:\\ALPHA.TXT")), L(T("C:\\B.TXT"))}},
		{Fdatime, {L(GemdosBench::BUFFER), W(h), W(1)}},
		{Fattrib, {L(T("C:\\ALPHA.TXT")), W(1), W(1)}},
	};
	for (const auto &[n, args] : cases) {
		GemdosBench::Result r{};
		if (args.size() == 1)
			r = Call(n, {args[0]});
		else if (args.size() == 2)
			r = Call(n, {args[0], args[1]});
		else
			r = Call(n, {args[0], args[1], args[2]});
		EXPECT_EQ(r.out, Out::Served);
		EXPECT_EQ(r.d0, GEMDOS_EWRPRO) << "call 0x" << std::hex << n;
	}
	EXPECT_NE(log.Text().find("PREVENTED: GEMDOS Fdelete(\"C:\\ALPHA.TXT\")"), std::string::npos);
	Config.HardDisk.nWriteProtection = 0;
	// What an open allowed is kept with the handle: this one stays read-only after protection is
	// switched off.
	EXPECT_LT(Served(Fwrite, {W(ro), L(2), L(GemdosBench::BUFFER)}), 0);
	EXPECT_EQ(bench.ReadFile("st/ALPHA.TXT"), "0123456789");
	EXPECT_FALSE(bench.Exists("st/D"));
	EXPECT_FALSE(bench.Exists("st/F.TXT"));
	EXPECT_TRUE(bench.Exists("st/SUB"));
	// Auto protection refuses only attribute changes
	Config.HardDisk.nWriteProtection = 2;
	EXPECT_EQ(Served(Fattrib, {L(T("C:\\ALPHA.TXT")), W(1), W(1)}), GEMDOS_EWRPRO);
	// The handle from the start of the test still writes, which also shows that the refused calls
	// did not close it.
	EXPECT_EQ(Served(Fwrite, {W(h), L(2), L(GemdosBench::BUFFER)}), 2);
}

TEST_F(GemdosCalls, SearchesFillTheDta)
{
	bench.WriteFile("st/RO.TXT", "read only");
	chmod((bench.root + "/RO.TXT").c_str(), 0444);
	bench.WriteFile("st/.hidden", "h");
	// Shown to the guest in 8.3 form: the name is cut to LONGFILE and the extension to TEX.
	bench.WriteFile("st/LongFileName.text", "long");
	// Folders too: in case-insensitive order, one entry per call
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\*.*")), W(0x10)}), 0);
	// Fsfirst has already put the first match into the DTA, so the loop records before it calls
	// Fsnext. The limit of 100 ends the loop if the search never reports its end.
	std::vector<std::tuple<std::string, int, uint32_t>> seen;
	do
		seen.emplace_back(DtaName(), DtaAttribute(), DtaLength());
	while (Served(Fsnext, {}) == 0 && seen.size() < 100);
	// .hidden is missing from the list because the search attribute 0x10 asks for folders, not for
	// hidden entries. RO.TXT carries attribute 1 from its host permissions.
	const std::vector<std::tuple<std::string, int, uint32_t>> expected = {
		{"ALPHA.TXT", 0x00, 10}, {"BETA.DAT", 0x00, 2}, {"LONGFILE.TEX", 0x00, 4}, {"RO.TXT", 0x01, 9},
		{"SUB", 0x10, 0},
	};
	// Stops the test on a difference, as the loop below indexes both lists by the same number.
	ASSERT_EQ(seen.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(std::get<0>(seen[i]), std::get<0>(expected[i]));
		EXPECT_EQ(std::get<1>(seen[i]), std::get<1>(expected[i])) << std::get<0>(expected[i]);
		// A folder's length is not compared; the 0 in SUB's row is a filler.
		if (std::get<1>(expected[i]) != 0x10) {
			EXPECT_EQ(std::get<2>(seen[i]), std::get<2>(expected[i])) << std::get<0>(expected[i]);
		}
	}
	EXPECT_EQ(STMemory_ReadLong(GemdosBench::DTA + 2) != 0, true) << "the search marker";
	EXPECT_EQ(Served(Fsnext, {}), GEMDOS_ENMFIL);
	// Attribute 0 skips the writable folder but not the read-only file
	seen.clear();
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\*.*")), W(0)}), 0);
	do
		seen.emplace_back(DtaName(), DtaAttribute(), 0);
	while (Served(Fsnext, {}) == 0 && seen.size() < 100);
	// The three plain files and RO.TXT. SUB is gone from the list, since folders appear only when
	// asked for.
	EXPECT_EQ(seen.size(), 4u);
	EXPECT_EQ(std::get<0>(seen.back()), "RO.TXT");
	// Patterns, the volume label and the errors
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\*.TXT")), W(0)}), 0);
	EXPECT_EQ(DtaName(), "ALPHA.TXT");
	EXPECT_EQ(Served(Fsnext, {}), 0);
	EXPECT_EQ(DtaName(), "RO.TXT");
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\*.*")), W(8)}), 0);
	// Attribute 8 by itself asks for the volume label, which is the one result even though the
	// pattern matches files too.
	EXPECT_EQ(DtaName(), "EMULATED.002");
	EXPECT_EQ(Served(Fsnext, {}), GEMDOS_ENMFIL);
	// A missing folder is a path error. A pattern without a match, or a folder with nothing to
	// list, is "file not found", while "no more files" is left to Fsnext.
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\NOSUCH\\*.*")), W(0)}), GEMDOS_EPTHNF);
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\*.XYZ")), W(0)}), GEMDOS_EFILNF);
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\SUB\\*.*")), W(0)}), GEMDOS_EFILNF);
	// A DTA that TOS filled carries no marker: Fsnext is TOS's
	STMemory_WriteLong(GemdosBench::DTA + 2, 0);
	// Without the marker the search is not known to the host drive, and continuing it would answer
	// for a search that TOS started.
	EXPECT_EQ(Call(Fsnext, {}).out, Out::Tos);
	// A DTA outside RAM
	STMemory_WriteLong(GemdosBench::BASEPAGE + 0x20, 0x7FFF0);
	// The long at offset 0x20 of the basepage is the program's DTA address. From 0x7FFF0 just 16
	// bytes of RAM remain, too few for a DTA's 44.
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\*.*")), W(0)}), GEMDOS_EINTRN);
	EXPECT_EQ(Served(Fsnext, {}), GEMDOS_EINTRN);
	// Fsetdta is watched and passes on
	EXPECT_EQ(Call(Fsetdta, {L(GemdosBench::DTA)}).out, Out::Tos);
	// A name TOS cannot show is listed with '+' and found again by it
	bench.WriteFile("st/a{b}.txt", "braces");
	// Points the basepage back at the bench's DTA, which the next search fills and DtaName reads.
	STMemory_WriteLong(GemdosBench::BASEPAGE + 0x20, GemdosBench::DTA);
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\A?B*.TXT")), W(0)}), 0);
	// Both braces turn into '+', so the pattern's '?' and '*' each cover one of them.
	EXPECT_EQ(DtaName(), "A+B+.TXT");
	// The listed name is not the host's, so opening it has to find a{b}.txt by the same
	// conversion.
	const int32_t h = Open("C:\\" + DtaName());
	EXPECT_EQ(Served(Fread, {W(h), L(6), L(GemdosBench::BUFFER)}), 6);
	EXPECT_EQ(GetBytes(GemdosBench::BUFFER, 6), "braces");
}

TEST_F(GemdosCalls, SearchesRunSideBySideIn256Records)
{
	// A second DTA, far enough from the first that the two do not overlap.
	const uint32_t second = GemdosBench::DTA + 0x100;
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\*.*")), W(0)}), 0); // ALPHA.TXT, then BETA.DAT
	STMemory_WriteLong(GemdosBench::BASEPAGE + 0x20, second);
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\B*.*")), W(0)}), 0);
	// BETA.DAT was the one match for B*.*, so this search is already used up while the first still
	// has an entry to give.
	EXPECT_EQ(Served(Fsnext, {}), GEMDOS_ENMFIL);
	STMemory_WriteLong(GemdosBench::BASEPAGE + 0x20, GemdosBench::DTA);
	// Each DTA names its own record, so the search ended in between has not moved this one on.
	EXPECT_EQ(Served(Fsnext, {}), 0);
	EXPECT_EQ(DtaName(), "BETA.DAT");
	// 254 more searches come round to the first record again
	STMemory_WriteLong(GemdosBench::BASEPAGE + 0x20, second);
	// Two searches took records 0 and 1, so these 254 take 2 to 255, and the next one wraps to 0.
	for (int i = 0; i < 254; i++)
		ASSERT_EQ(Served(Fsfirst, {L(T("C:\\*.*")), W(0)}), 0);
	// The first word of the DTA is the record's number.
	EXPECT_EQ(STMemory_ReadWord(second), 255);
	EXPECT_EQ(Served(Fsfirst, {L(T("C:\\SUB")), W(0x10)}), 0);
	EXPECT_EQ(STMemory_ReadWord(second), 0) << "record 0 reused";
	STMemory_WriteLong(GemdosBench::BASEPAGE + 0x20, GemdosBench::DTA);
	// The first DTA still names record 0, which now holds the search for SUB with its single match
	// already delivered. Its own remaining entries are no longer reachable.
	EXPECT_EQ(Served(Fsnext, {}), GEMDOS_ENMFIL) << "the first DTA now follows the newer search";
}

// Every host path the layer is about to use, and those that resolved
// outside the root
std::string HookRoot;
// Filled by RecordPath while the hook is installed. They are globals because the hook is a plain
// function pointer, so the test clears them before use.
std::vector<std::string> Touched, Escaped;
bool ResolvesInside(const std::string &path)
{
	char real_root[PATH_MAX], real[PATH_MAX];
	// The root is resolved as well, because a link somewhere above it would make its real path
	// differ from the configured one.
	if (realpath(HookRoot.c_str(), real_root) == nullptr)
		return false;
	std::string probe = path;
	// realpath fails for a name that does not exist yet, so the last part is cut off until
	// something does. For ROOT/NOSUCH/X that is ROOT, the place where a new entry would be
	// created.
	while (realpath(probe.c_str(), real) == nullptr) {
		const size_t sep = probe.find_last_of('/');
		if (sep == std::string::npos || sep == 0)
			return false;
		probe.resize(sep);
	}
	const std::string r = real, root = real_root;
	// A common prefix is not enough: "/tmp/st2" starts with "/tmp/st". The character after the
	// root must be a slash, or both paths must be equal.
	return r == root || (r.compare(0, root.size(), root) == 0 && r[root.size()] == '/');
}
void RecordPath(const char *path)
{
	Touched.emplace_back(path);
	// The entry itself may be a link inside the root (removed or renamed as
	// a link): its folder must resolve inside, and so must a target that
	// exists.
	const std::string p = path;
	const size_t sep = p.find_last_of('/');
	// The root itself is left out of the test, because the folder that holds it lies outside by
	// definition.
	if (p != HookRoot && !ResolvesInside(sep == std::string::npos ? p : p.substr(0, sep)))
		Escaped.push_back(p);
}

// What lies outside the root: names, contents, permissions and times
std::map<std::string, std::string> Survey(const std::string &base, const std::string &root)
{
	std::map<std::string, std::string> seen;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(base)) {
		const std::string path = entry.path().string();
		// The slash in the comparison keeps a sibling such as st2 in the survey, although its name
		// begins like the root's.
		if (path.compare(0, root.size() + 1, root + "/") == 0 || path == root)
			continue;
		struct stat st;
		// Describes a link itself rather than its target.
		lstat(path.c_str(), &st);
		std::string content;
		if (S_ISREG(st.st_mode)) {
			FILE *f = fopen(path.c_str(), "rb");
			char buffer[256];
			size_t n;
			while (f != nullptr && (n = fread(buffer, 1, sizeof buffer, f)) > 0)
				content.append(buffer, n);
			if (f != nullptr)
				fclose(f);
		}
		// Content, mode and modification time become one string for each path, so comparing two
		// maps finds an added, removed or altered entry. The access time is left out, as taking
		// the survey changes it.
		seen[path] = content + "|" + std::to_string(st.st_mode) + "|" + std::to_string(st.st_mtime);
	}
	return seen;
}

TEST_F(GemdosCalls, HostilePathsNeverReachOutsideTheRoot)
{
	bench.MakeDir("outside");
	bench.WriteFile("outside/secret.txt", "secret");
	bench.WriteFile("outside.txt", "outside");
	// A sibling whose name begins with the root's own name, to catch a comparison by prefix alone.
	bench.MakeDir("st2");
	bench.WriteFile("st2/X", "sibling");
	std::filesystem::create_directory_symlink(bench.base + "/outside", bench.root + "/link");
	std::filesystem::create_symlink(bench.base + "/outside.txt", bench.root + "/flink");
	// The target does not exist yet. Creating a file through this link would make it appear
	// outside, which the last check of the test looks for.
	std::filesystem::create_symlink(bench.base + "/outside/new.txt", bench.root + "/dangle");
	std::filesystem::create_symlink(bench.base, bench.root + "/SUB/up");
	// Access times in the past move at the next read of the file (the
	// survey reads them first)
	const char *const outside_files[] = {"outside/secret.txt", "outside.txt", "st2/X"};
	auto age = [&] {
		for (const char *f : outside_files) {
			const struct utimbuf t = {1000000000, 1000000000};
			utime((bench.base + "/" + f).c_str(), &t);
		}
	};
	// Done twice: the first call gives the survey fixed modification times to record, and the
	// second sets back the access times that the survey's own reading moved.
	age();
	const auto before = Survey(bench.base, bench.root);
	age();

	// A name without a terminator up to the end of RAM
	for (uint32_t a = 0x7FF00; a < 0x80000; a++)
		STMemory_WriteByte(a, 'A');
	// Grows in steps of three characters to 602, a path far longer than the folders it could
	// climb.
	std::string longest = "C:";
	while (longest.size() < 600)
		longest += "\\..";
	// The names are written once and used by address in each round. The last two are bare
	// addresses: the run of A's that reaches the end of RAM without a NUL, and a place beyond RAM.
	const std::vector<uint32_t> names = {
		T("C:\\..\\outside.txt"),
		T("C:\\..\\OUTSIDE\\SECRET.TXT"),
		T("..\\..\\outside.txt"),
		T("\\..\\OUTSIDE.TXT"),
		T("C:\\SUB\\..\\..\\OUTSIDE.TXT"),
		T("C:\\../outside.txt"),
		T("C:\\..\\..\\../" + bench.base.substr(1) + "/outside.txt"),
		T("C:" + bench.base + "/outside.txt"),
		T("C:\\LINK\\SECRET.TXT"),
		T("C:\\LINK\\NEW.TXT"),
		T("C:\\LINK\\*.*"),
		T("C:\\LINK"),
		T("C:\\LINK\\"),
		T("C:\\FLINK"),
		T("C:\\DANGLE"),
		T("C:\\SUB\\UP\\OUTSIDE.TXT"),
		T("C:\\SUB\\UP\\OUTSIDE\\SECRET.TXT"),
		T("C:\\SUB\\UP"),
		T("C:\\..\\ST2\\X"),
		T("[:\\..\\outside.txt"),
		T(longest),
		0x7FF00,
		0x00FFFFF0,
	};
	// Set before the hook is installed, because RecordPath judges each path against it.
	HookRoot = bench.root;
	Touched.clear();
	Escaped.clear();
	GemDOS_HostPathHook = RecordPath;
	PutBytes(GemdosBench::BUFFER, "pwned");
	const uint32_t inside = T("C:\\ALPHA.TXT");
	for (const uint32_t name : names) {
		// At most 40 bytes are shown, cut at the first NUL, so the unterminated name also gives a
		// readable trace.
		const std::string shown = GetBytes(name, 40).c_str();
		SCOPED_TRACE(shown);
		for (int mode : {0, 2}) {
			const GemdosBench::Result r = Call(Fopen, {L(name), W(mode)});
			// A refusal is fine in this loop. Where the name does open, the handle is put to use,
			// so that reads, writes and dates are tried on whatever it leads to.
			if (r.out == Out::Served && r.d0 >= 64) {
				const uint16_t h = static_cast<uint16_t>(r.d0);
				Call(Fread, {W(h), L(100), L(GemdosBench::BUFFER + 0x100)});
				Call(Fwrite, {W(h), L(5), L(GemdosBench::BUFFER)});
				// Kept apart from the text at BUFFER and the read data at +0x100, since the text
				// is written again in later rounds.
				STMemory_WriteLong(GemdosBench::BUFFER + 0x200, 0x60005021);
				Call(Fdatime, {L(GemdosBench::BUFFER + 0x200), W(h), W(1)});
				Call(Fclose, {W(h)});
			}
		}
		const GemdosBench::Result c = Call(Fcreate, {L(name), W(0)});
		if (c.out == Out::Served && c.d0 >= 64) {
			Call(Fwrite, {W(static_cast<uint16_t>(c.d0)), L(5), L(GemdosBench::BUFFER)});
			Call(Fclose, {W(static_cast<uint16_t>(c.d0))});
		}
		Call(Fattrib, {L(name), W(1), W(1)});
		Call(Fattrib, {L(name), W(1), W(0x10)});
		// 0x17 asks for read-only, hidden, system and folder entries together, the widest search
		// without the volume label.
		Call(Fsfirst, {L(name), W(0x17)});
		for (int entries = 0; Call(Fsnext, {}).d0 == 0; entries++)
			ASSERT_LT(entries, 100) << "the search never ended";
		Call(Dcreate, {L(name)});
		Call(Ddelete, {L(name)});
		// A folder that was accepted must itself lie inside, and the bare name created next is
		// resolved from it. Going back to the root afterwards gives each round the same start.
		if (Call(Dsetpath, {L(name)}).d0 == 0) {
			const GemdosHostDrive &drive = *(*GemdosDrives)[0];
			EXPECT_TRUE(ResolvesInside(drive.current)) << drive.current;
			Call(Fcreate, {L(T("NEW.TXT")), W(0)});
			Call(Dsetpath, {L(T("C:\\"))});
		}
		// Three renames that undo each other where they succeed: ALPHA.TXT goes to the name under
		// test, from there to RENAMED, and back to ALPHA.TXT for the next round.
		Call(Frename, {W(0), L(inside), L(name)});
		Call(Frename, {W(0), L(name), L(T("C:\\RENAMED"))});
		Call(Frename, {W(0), L(T("C:\\RENAMED")), L(inside)});
		Call(Fdelete, {L(name)});
	}
	GemDOS_HostPathHook = nullptr;
	// Guards the check that follows, which would hold trivially if the hook had never been called.
	EXPECT_FALSE(Touched.empty());
	// The text after << is evaluated only when the check fails, so front() is not called on an
	// empty list.
	EXPECT_TRUE(Escaped.empty()) << Escaped.front();
	for (const char *f : outside_files) {
		struct stat st;
		// stat reads no content and leaves the access time alone. This loop has to run before the
		// second survey, which opens the files.
		ASSERT_EQ(stat((bench.base + "/" + f).c_str(), &st), 0);
		EXPECT_EQ(st.st_atime, 1000000000) << f << " was read";
		EXPECT_EQ(st.st_mtime, 1000000000) << f << " was changed";
	}
	EXPECT_EQ(Survey(bench.base, bench.root), before);
	EXPECT_FALSE(bench.Exists("outside/new.txt"));
}

TEST_F(GemdosCalls, PexecLoadsHostProgramsThroughTheCartridge)
{
	bench.WriteFile("st/GAME.PRG", std::string("\x60\x1a", 2) + std::string(30, '\0'));
	// The literal is split because a hex escape takes as many hex digits as follow, and a, b and c
	// are such digits. The result is the length byte 3 followed by "abc".
	const uint32_t tail = T(std::string("\x03" "abc", 4));
	// Modes 0 and 3 load a program and are taken over when its name is on a host drive. The other
	// modes, another drive and a device name are left to TOS.
	const std::tuple<int, const char *, Out> cases[] = {
		{0, "C:\\GAME.PRG", Out::Load}, {3, "C:\\GAME.PRG", Out::Load}, {0, "A:\\GAME.PRG", Out::Tos},
		{4, "C:\\GAME.PRG", Out::Tos},  {5, "C:\\GAME.PRG", Out::Tos},  {6, "C:\\GAME.PRG", Out::Tos},
		{0, "CON:", Out::Tos},
	};
	for (const auto &[mode, name, out] : cases) {
		const GemdosBench::Result r = Call(Pexec, {W(mode), L(T(name)), L(tail), L(0)});
		EXPECT_EQ(r.out, out) << mode << " " << name;
		EXPECT_EQ(static_cast<uint32_t>(r.d0), GemdosBench::UNTOUCHED) << "the outcome alone, D0 untouched";
	}
	// The cartridge's loader then opens it with our own calls
	EXPECT_EQ(Open("C:\\GAME.PRG"), 64);
}

TEST_F(GemdosCalls, BootHookTakesTheTrapVector)
{
	// Without host drives or traces the vector stays TOS's
	GemDOS_UnInitDrives();
	// 0x84 is the vector of trap #1: exception 33 times 4 bytes. The value stands for TOS's own
	// handler.
	STMemory_WriteLong(0x84, 0x00FC1234);
	STMemory_WriteLong(0xFA0024, 0);
	Gemdos_Boot();
	EXPECT_EQ(STMemory_ReadLong(0x84), 0x00FC1234u);
	// OS-call tracing alone takes it too, for the trace lines
	TraceFlags = TRACE_OS_BASE;
	Gemdos_Boot();
	TraceFlags = 0;
	EXPECT_EQ(STMemory_ReadLong(0x84), 0xFA002Au);
	// The vector now leads here, but calls still pass through to TOS as long as no drive is
	// mapped.
	EXPECT_EQ(Call(Fopen, {L(T("C:\\ALPHA.TXT")), W(0)}).out, Out::Tos) << "no drive to serve it";
	// Puts TOS's handler back first, because the vector still holds 0xFA002A and the hook would
	// otherwise save its own address as the one to pass calls on to.
	STMemory_WriteLong(0x84, 0x00FC1234);
	GemDOS_InitDrives();
	Gemdos_Boot();
	EXPECT_EQ(STMemory_ReadLong(0x84), 0xFA002Au);
	// The handler that was replaced is kept in the cartridge area, at the long cleared above.
	EXPECT_EQ(STMemory_ReadLong(0xFA0024), 0x00FC1234u);
}

TEST_F(GemdosCalls, ResetAndSnapshotCloseOpenFiles)
{
	const int32_t h = Open("C:\\ALPHA.TXT");
	ASSERT_EQ(h, 64);
	EXPECT_EQ(Served(Dsetpath, {L(T("C:\\SUB"))}), 0);
	// A reference into the live drive table, so the test can alter the folders that a snapshot
	// saves and see what a restore puts back.
	GemdosHostDrive &c = *(*GemdosDrives)[0];
	const std::string file = bench.base + "/gemdos.sav";
	// ASSERT leaves just the lambda when it fails, not the test.
	auto save = [&] {
		ASSERT_TRUE(MemorySnapShot_OpenFile(file.c_str(), true, false));
		GemDOS_MemorySnapShot_Capture(true);
		ASSERT_TRUE(MemorySnapShot_CloseFile());
	};
	auto restore = [&] {
		ASSERT_TRUE(MemorySnapShot_OpenFile(file.c_str(), false, false));
		GemDOS_MemorySnapShot_Capture(false);
		ASSERT_TRUE(MemorySnapShot_CloseFile());
	};
	save();
	// Moves the live state away from what was saved, so that finding SUB afterwards proves it came
	// from the snapshot.
	snprintf(c.current, sizeof c.current, "%s/", bench.root.c_str());
	restore();
	EXPECT_EQ(std::string(c.current), bench.root + "/SUB/") << "a current folder inside the root is taken";
	EXPECT_EQ(Call(Fread, {W(h), L(1), L(GemdosBench::BUFFER)}).out, Out::Tos) << "no file survives a restore";
	EXPECT_EQ(Open("C:\\ALPHA.TXT"), 64);

	// A snapshot whose current folder lies outside the root (or whose root
	// differs) keeps the configured root and its root as current folder
	bench.MakeDir("outside");
	const std::string saved_root = c.root;
	// One folder plainly outside, one that begins with the root but climbs out through "..", and
	// one that merely shares its prefix ("st2").
	for (const std::string &current : {bench.base + "/outside/", bench.root + "/../outside/", bench.root + "2/SUB/"}) {
		snprintf(c.current, sizeof c.current, "%s", current.c_str());
		snprintf(c.root, sizeof c.root, "%s", bench.base.c_str());
		save();
		// The configured root is put back before the restore, so the snapshot's root, bench.base,
		// differs from it and must not replace it.
		snprintf(c.root, sizeof c.root, "%s", saved_root.c_str());
		restore();
		EXPECT_EQ(std::string(c.root), bench.root);
		EXPECT_EQ(std::string(c.current), bench.root + "/") << current;
	}
	// Reset: no file open, every drive at its root
	const int32_t again = Open("C:\\ALPHA.TXT");
	EXPECT_EQ(Served(Dsetpath, {L(T("C:\\SUB"))}), 0);
	GemDOS_Reset();
	Gemdos_Boot();
	EXPECT_EQ(std::string(c.current), bench.root + "/");
	GemdosCurrentDrive = 2;
	// The current drive is C: again, so the handle is passed on because the reset closed it and
	// not because of the drive.
	EXPECT_EQ(Call(Fclose, {W(again)}).out, Out::Tos);
}

TEST_F(GemdosCalls, TraceLines)
{
	FileCapture trace(TraceFile);
	// The trace lines print the program counter, so it gets a fixed value that the expected text
	// can contain.
	m68k_setpc(0xFA002A);
	const std::string r = bench.root;
	const uint32_t tail = T(std::string("\x03" "abc", 4));
	struct Case {
		uint64_t flags;
		uint16_t n;
		std::vector<TrapArg> args;
		std::string lines;
	};
	// The rows share state: the first opens handle 64 and the second closes it. Signed parameters
	// are printed as such, 0xFFFFFFFE as -2 and the word 0xFFFF as -1. Fsfirst prints nothing
	// under os_base alone.
	const Case cases[] = {
		{TRACE_OS_GEMDOS, Fopen, {L(T("C:\\ALPHA.TXT")), W(2)},
		 "GEMDOS 0x3D Fopen(\"C:\\ALPHA.TXT\", read/write) at PC=0xFA002A\n"
		 "GEMDOS: C:\\ALPHA.TXT -> host: " + r + "/ALPHA.TXT\n"
		 "-> FD 64 (read/write -> read+write)\n"},
		// Opens, closes and program calls also show with os_base alone
		{TRACE_OS_BASE, Fclose, {W(64)}, "GEMDOS 0x3E Fclose(64) at PC 0xFA002A\n"},
		{TRACE_OS_BASE, Fopen, {L(T("A:\\X")), W(0)},
		 "GEMDOS 0x3D Fopen(\"A:\\X\", read-only) at PC=0xFA002A\n-> to TOS\n"},
		{TRACE_OS_BASE, Fsfirst, {L(T("C:\\*.*")), W(0)}, ""},
		{TRACE_OS_GEMDOS, Fopen, {L(T("C:\\NOSUCH")), W(0)},
		 "GEMDOS 0x3D Fopen(\"C:\\NOSUCH\", read-only) at PC=0xFA002A\n"
		 "GEMDOS didn't find filename " + r + "/NOSUCH\n"
		 "-> ERROR -33 (errno = 2)\n"},
		{TRACE_OS_GEMDOS, Dgetpath, {L(GemdosBench::BUFFER), W(0)},
		 "GEMDOS 0x47 Dgetpath(0x40000, 0) at PC 0xFA002A\n-> '\\'\n"},
		{TRACE_OS_GEMDOS, Fseek, {L(0xFFFFFFFE), W(70), W(1)}, "GEMDOS 0x42 Fseek(-2, 70, 1) at PC 0xFA002A\n"},
		{TRACE_OS_BASE, Pexec, {W(0), L(T("C:\\GAME.PRG")), L(tail), L(0x1234)},
		 "GEMDOS 0x4B Pexec(0, \"C:\\GAME.PRG\", [3]\"abc\", 0x1234) at PC 0xFA002A\n"},
		{TRACE_OS_BASE, Pexec, {W(5), L(0), L(tail), L(0)},
		 "GEMDOS 0x4B Pexec(5, 0x0, 0x" + [&] {
			 // The address of the command tail is known only at run time, so its hex digits are
			 // built here. Mode 5 prints its pointers as plain numbers, whereas mode 0 shows the
			 // name and the tail's text.
			 char hex[16];
			 snprintf(hex, sizeof hex, "%x", tail);
			 return std::string(hex);
		 }() + ", 0x0) at PC 0xFA002A\n"},
		{TRACE_OS_BASE, Pterm, {W(0xFFFF)}, "GEMDOS 0x4C Pterm(-1) at PC 0xFA002A\n"},
		{TRACE_OS_GEMDOS, 0x02, {W(0x41)}, "GEMDOS 0x02 Cconout(0x41) at PC 0xFA002A\n"},
		{TRACE_OS_GEMDOS, 0x48, {L(0x100)}, "GEMDOS 0x48 Malloc(0x100) at PC 0xFA002A\n"},
		{TRACE_OS_GEMDOS, 0x19, {}, "GEMDOS 0x19 Dgetdrv() at PC 0xFA002A\n"},
		{TRACE_OS_GEMDOS, 0x0C, {}, "GEMDOS 0x0C (-) at PC 0xFA002A\n"},
		{TRACE_OS_GEMDOS, 0x60, {}, "GEMDOS 0x60 (MiNT?) at PC 0xFA002A\n"},
	};
	for (const Case &c : cases) {
		TraceFlags = c.flags;
		switch (c.args.size()) {
		case 0: Call(c.n, {}); break;
		case 1: Call(c.n, {c.args[0]}); break;
		case 2: Call(c.n, {c.args[0], c.args[1]}); break;
		case 3: Call(c.n, {c.args[0], c.args[1], c.args[2]}); break;
		default: Call(c.n, {c.args[0], c.args[1], c.args[2], c.args[3]}); break;
		}
		// Take() empties the capture, so a row is compared with its own lines only, and a surplus
		// line fails it as much as a missing one.
		EXPECT_EQ(trace.Take(), c.lines) << "call 0x" << std::hex << c.n;
	}
	TraceFlags = 0;
}

TEST_F(GemdosCalls, InformationForTheDebugger)
{
	char *text = nullptr;
	size_t size = 0;
	FILE *out = open_memstream(&text, &size);
	GemDOS_Info(out, 1);
	// open_memstream sets text and size when the stream is flushed or closed, so they are read
	// after fclose. The buffer then belongs to the caller, who must free it.
	fclose(out);
	std::string names(text, size);
	free(text);
	EXPECT_NE(names.find("00 Pterm0   "), std::string::npos);
	EXPECT_NE(names.find("57 Fdatime  58 MiNT?    59 MiNT?"), std::string::npos);
	// The list of names ends with call 0x59.
	EXPECT_EQ(names.find("5a "), std::string::npos);

	// One open file, one redirection and one search, so that each section of the state listing has
	// an entry to show.
	Open("C:\\ALPHA.TXT");
	Served(Fforce, {W(1), W(64)});
	Served(Fsfirst, {L(T("C:\\*.*")), W(0)});
	out = open_memstream(&text, &size);
	GemDOS_Info(out, 0);
	fclose(out);
	std::string state(text, size);
	free(text);
	EXPECT_NE(state.find("Current GEMDOS handler: (0x84) = 0xfa002a, emu one = 0xfa002a\n"), std::string::npos);
	EXPECT_NE(state.find("- C: " + bench.root + "\n"), std::string::npos);
	// The listing gives the folder's entries under their host names. Fsfirst has already delivered
	// entry 0, so the next to be looked at is 1.
	EXPECT_NE(state.find("+ 0: " + bench.root + "\n  - 0: ALPHA.TXT\n  - 1: beta.dat *\n  - 2: SUB\n  Fsnext entry = 1.\n"),
	          std::string::npos);
	EXPECT_NE(state.find("- 64 (0x30000): " + bench.root + "/ALPHA.TXT\n"), std::string::npos);
	EXPECT_NE(state.find("- 1 -> 64 (0x30000)\n"), std::string::npos);
	GemDOS_UnInitDrives();
	out = open_memstream(&text, &size);
	GemDOS_Info(out, 0);
	fclose(out);
	// Compared as a whole and not searched, so nothing else may be printed once the drives are
	// gone.
	EXPECT_EQ(std::string(text, size), "GEMDOS HDD emulation isn't enabled!\n");
	free(text);
}

} // namespace
