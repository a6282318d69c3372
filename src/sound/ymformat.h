// YM register-dump recording: the fourteen sound registers once per
// emulated frame, kept in memory and written as a "YM3!" file at the stop.
#pragma once

bool YMFormat_StartRecording(const char *file_name);
void YMFormat_StopRecording();
bool YMFormat_IsRecording();
void YMFormat_AddFrame(); // once per emulated frame, before Sound_EndOfFrame
