// A guest program plays a tone on the YM2149 of the default ST; the
// machine's sound, recorded to a WAV file while it runs headless, holds
// that tone at the frequency the chip's clock and the period give.
#include <gtest/gtest.h>

#include <string>

#include "sound/sound.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "../sound/soundprobe.h"

TEST(GuestSound, ToneProgrammedByTheGuestIsRecordedAtItsFrequency)
{
	const std::string path = TestData_ScratchDir("guest_ymtone") + "/tone.wav";
	GuestMachine machine;
	ASSERT_TRUE(machine.BootRom("ymtone_rom"));
	ASSERT_TRUE(Sound_StartRecording(path.c_str()));
	machine.RunVbls(100);
	Sound_StopRecording();
	EXPECT_EQ(machine.ReadLong(0x400), 0x600DF00Du);
	EXPECT_EQ(machine.ReadByte(0x404), 0x01) << "the coarse period reads back";

	const SoundProbeWav wav = SoundProbe_ReadWav(path);
	ASSERT_TRUE(wav.ok);
	EXPECT_EQ(wav.rate, 44100u);
	EXPECT_EQ(wav.data_size, wav.left.size() * 4);
	// The ROM leaves the sync at its power-on 60 Hz (TOS would choose 50 Hz):
	// 100 frames of 263 lines of 508 cycles, 734.54 output frames each.
	EXPECT_NEAR(static_cast<double>(wav.left.size()), 100 * 44100 / (8021247.0 / (263 * 508)), 2);
	EXPECT_EQ(wav.left, wav.right);
	EXPECT_NEAR(SoundProbe_Frequency(wav.left, 44100), 2005311.0 / (16 * 284), 0.5);
}
