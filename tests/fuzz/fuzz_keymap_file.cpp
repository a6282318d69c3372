// Feeds its input to the keymap as a remap file, then maps every host key
// code a table could hold and some beyond: each result must be an ST
// scancode (1-114) or no key at all.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "configuration.h"
#include "fuzzscratch.h"
#include "io/keymap.h"
#include "log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const std::string path = [] {
		Configuration_SetDefaults();
		Config.Keyboard.nKeymapType = KEYMAP_LOADED;
		TextLogLevel = LOG_FATAL; // the parse warnings of every bad line
		return Fuzz_ScratchDir("keymap") + "/keys.map";
	}();
	Fuzz_WriteFile(path, data, size);
	Keymap_LoadRemapFile(path.c_str());
	for (int32_t key = -300; key < 1400; key++) {
		HostKeyEvent event = {0, key, 0};
		const uint8_t scancode = Keymap_HostKeyToScancode(&event);
		if (scancode != KEYMAP_NO_SCANCODE && (scancode == 0 || scancode > 114))
			abort();
	}
	return 0;
}
