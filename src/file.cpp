// Placeholder bodies; being implemented.
#include "file.h"


void File_StripTrailingSeparators(char *path) {}
size_t File_AppendSeparator(char *path) { return {}; }
bool File_EndsWithSeparator(const char *path) { return {}; }
bool File_ExtensionMatches(const char *name, const char *suffix) { return {}; }
bool File_ReplaceExtension(const char *name, const char *old_suffix, char *dest, const char *new_suffix) { return {}; }
bool File_Exists(const char *path) { return {}; }
bool File_DirExists(const char *path) { return {}; }
long File_GetSize(const char *path) { return {}; }
bool File_ConfirmOverwrite(const char *path) { return {}; }
bool File_Save(const char *path, const uint8_t *data, size_t length, bool ask) { return {}; }
uint8_t * File_ReadAll(const char *path, long *size, const char *const extensions[]) { return nullptr; }
char * File_FindPossibleExtFileName(const char *path, const char *const extensions[]) { return nullptr; }
void File_SplitPath(const char *path, char *dir, char *name, char *ext) {}
char * File_MakePath(const char *dir, const char *name, const char *ext) { return nullptr; }
void File_ShrinkName(char *dest, const char *name, int width) {}
void File_MakeAbsoluteName(char *path) {}
void File_MakeAbsoluteUnlessStream(char *path) {}
void File_TrimToExistingDir(char *path) {}
void File_StripDirLevels(char *path, int n) {}
void File_ResolveDotDirs(char *path) {}
FILE * File_Open(const char *path, const char *mode) { return nullptr; }
FILE * File_Close(FILE *fp) { return nullptr; }
bool File_Lock(FILE *fp) { return {}; }
void File_Unlock(FILE *fp) {}
bool File_InputAvailable(FILE *fp) { return {}; }
