// IDE controller: task-file registers, image handles, sector buffer.

#include "storage/ide.h"

int IdePartitionCount = 0;
