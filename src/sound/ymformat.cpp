// YM register-dump recording. Nothing is recorded until recording is built.
#include "sound/ymformat.h"

void YMFormat_AddFrame() {}
