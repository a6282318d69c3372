// The Falcon's on-board IDE port: a master and a slave drive behind the
// task-file window at 0xF00000-0xF0003F, their sectors in host image files.
#pragma once

extern int IdePartitionCount; // partitions on the master and slave images
