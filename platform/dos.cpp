// DOS services on the host.
#include "platform/dos.h"

// Stands in for the DOS file services without reaching the host: opening gives null, reads and
// writes move nothing, and lookups, deletion and spawning report failure. Closing, seeking and
// dos_fputs still return 0, and fnsplit leaves its output buffers unwritten.
dos_file *dos_fopen(const char *, const char *) { return nullptr; }
int dos_fclose(dos_file *) { return 0; }
size_t dos_fread(void *, size_t, size_t, dos_file *) { return 0; }
size_t dos_fwrite(const void *, size_t, size_t, dos_file *) { return 0; }
int dos_fgetc(dos_file *) { return EOF; }
int dos_fputs(const char *, dos_file *) { return 0; }
int dos_fprintf(dos_file *, const char *, ...) { return 0; }
int dos_fseek(dos_file *, long, int) { return 0; }
long dos_ftell(dos_file *) { return 0; }
int dos_ferror(dos_file *) { return 0; }
int dos_fileno(dos_file *) { return -1; }
long filelength(int) { return -1; }
int dos_unlink(const char *) { return -1; }
bool dos_exists(const char *) { return false; }
void fnsplit(const char *, char *, char *, char *, char *) {}
int spawnlp(int, const char *, const char *, ...) { return -1; }
