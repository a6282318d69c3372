// YM2149 synthesis and the sound mix ring.
#pragma once

void Sound_EndOfFrame(); // once per emulated frame: finishes the frame's sound
