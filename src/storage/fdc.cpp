// WD1772 floppy controller. Drive selection is ignored until the
// controller is built.
#include "storage/fdc.h"

void FDC_SetDriveSide(uint8_t, uint8_t) {}
