// WAV recording: the final stereo output, written to the file batch by
// batch as the mix ring is filled.
#pragma once

#include <cstdint>

bool WAVFormat_OpenFile(const char *file_name);
void WAVFormat_CloseFile();
bool WAVFormat_IsRecording();
// Appends ring frames first .. first + count - 1 (indices wrap at the ring's end).
void WAVFormat_Update(const int16_t (*ring)[2], uint32_t first, uint32_t count);
