// Host directories worked out once at start-up: the working directory, the
// user's home, the user's program folder (~/.dovrin) and the data folder
// beside the executable.
#pragma once

// Computes the four folders from argv[0], the environment (HOME, PATH) and
// the working directory; the getters return "" until then.
void Paths_Init(const char *program);
const char *Paths_GetWorkingDir();
const char *Paths_GetUserHome();
const char *Paths_GetUserConfigDir();
const char *Paths_GetDataDir();
