// Sound mix ring. Nothing is generated until the YM2149 is built.
#include "sound/sound.h"

void Sound_EndOfFrame() {}
