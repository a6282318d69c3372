// A bench for the GEMDOS host drive: 512 KB of ST RAM, a booted "TOS" whose
// current process has a basepage and a DTA, a scratch folder that holds the
// drive's root (and folders beside it), and GEMDOS calls made the way the
// cartridge's trap #1 entry makes them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "configuration.h"
#include "log.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "support/trapcall.h"


class GemdosBench {
public:
	static constexpr uint32_t BASEPAGE = 0x30000;
	static constexpr uint32_t DTA = 0x31000;
	static constexpr uint32_t BUFFER = 0x40000;   // 64 KB for data
	static constexpr uint32_t USER_SP = 0x7000;   // a user-mode caller's parameters
	static constexpr uint32_t FRAME = 0x8000;     // the trap's exception frame
	static constexpr uint32_t UNTOUCHED = 0xDEADBEEF;

	explicit GemdosBench(const std::string &name);
	~GemdosBench();
	GemdosBench(const GemdosBench &) = delete;
	GemdosBench &operator=(const GemdosBench &) = delete;

	// Maps the configured folder (root by default) as drive C: and resets
	// the layer, the current drive then being C:.
	void Map();

	enum class Out { Tos, Served, Load };
	struct Result {
		Out out;
		int32_t d0;
	};
	// One call from user mode; D0 holds UNTOUCHED before it.
	Result Call(uint16_t number, std::initializer_list<TrapArg> args);
	// A NUL-terminated string in RAM; its address
	uint32_t Text(const std::string &text);
	// Switches the current process (Pexec'd children)
	void SetBasepage(uint32_t basepage, uint32_t parent);

	// Host side
	std::string base; // scratch folder
	std::string root; // drive C:'s folder, base/st
	void MakeDir(const std::string &relative);
	void WriteFile(const std::string &relative, const std::string &content);
	std::string ReadFile(const std::string &relative) const;
	bool Exists(const std::string &relative) const;

private:
	ConfigParams saved_config;
	CpuRegFile saved_regs;
	CpuCondCodes saved_flags;
	CpuConfig saved_cpu;
	uint64_t saved_traces;
	uint16_t saved_version;
	int saved_level;
	uint32_t next_text = 0x20000;
};
