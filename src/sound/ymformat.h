// YM register-dump recording.
#pragma once

void YMFormat_AddFrame(); // once per emulated frame, before Sound_EndOfFrame
