// The fast mode's instruction stream takes an instruction near the end of
// the memory it reads in place through the fast handler's twin in the
// alternate indirect-access table, which reads every word through the bank
// map (src/cpu/stream.cpp). A fast handler without a twin would read its
// words in place past that end: every one the selection installs, on every
// level, has one.
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/exceptions.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/readcpu.h"
#include "cpu/stream.h"
#include "support/cpucore.h"

namespace {

class FastStreamTwins : public CpuCoreTest {
protected:
	void SetUp() override
	{
		CpuCoreTest::SetUp();
		if (decoded_instruction_table == nullptr) {
			readcpu_build_table();
			readcpu_merge_table();
		}
		saved_hook = m68k_post_select_hook;
		m68k_post_select_hook = nullptr;
	}
	void TearDown() override
	{
		m68k_post_select_hook = saved_hook;
		CpuCoreTest::TearDown();
	}

	void (*saved_hook)() = nullptr;
};

TEST_F(FastStreamTwins, EveryInstalledFastHandlerHasItsTwin)
{
	struct Case {
		uint32_t model, fpu;
	};
	const Case cases[] = {{68000, 0},     {68010, 0},     {68020, 68881}, {68030, 68882},
	                      {68040, 68040}, {68060, 68060}, {68000, 68881}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.model << " with FPU " << c.fpu);
		current_cpu_config = CpuConfig{};
		current_cpu_config.cpu_model = c.model;
		current_cpu_config.fpu_model = c.fpu;
		testing::internal::CaptureStderr();
		m68k_select_handlers();
		testing::internal::GetCapturedStderr();
		int twinless = 0;
		for (uint32_t opcode = 0; opcode < 65536; opcode++) {
			const cpuop_func handler = opcode_handler_table[opcode];
			if (handler == m68k_handler_illegal || handler == m68k_handler_unimplemented_060)
				continue;
			if (m68k_stream_twin(handler) == handler && twinless++ < 5)
				ADD_FAILURE() << std::hex << "opcode " << opcode << " has no twin";
		}
		EXPECT_EQ(twinless, 0);
	}
}

} // namespace
