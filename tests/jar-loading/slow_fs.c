/* A slow file system for the loading tests, as a network home or a busy disk is: preloaded into a
 * JVM, each call that names a path under $SLOW_FS_DIR first sleeps $SLOW_FS_MS milliseconds. With
 * $SLOW_FS_LOG set, each file or folder made there is named in that file, one "made PATH" line
 * each, so that a test sees even what was made and removed at once. With $SLOW_FS_GONE set to
 * "FILE:FOLDER", the first open of FILE is preceded by the removal of the empty FOLDER, as a sweep of
 * another JVM may remove it just then; the log names it, "removed FOLDER". With $SLOW_FS_REPLACED
 * naming a file, the second look at its attributes is preceded by its replacement with a new empty
 * file, as a sweep may replace a lock file while a start waits for it: "replaced FILE". With
 * $SLOW_FS_PLACED set to "FILE:COPY", the first open that makes FILE is preceded by the placing of
 * COPY, a small file that holds "a copy placed meanwhile\n", in its folder, made with mode 0700
 * where missing, as another JVM of the version may place a copy just then and end: "placed COPY".
 * With $SLOW_FS_SHARED naming a folder, its first making is preceded by its making with mode 0777,
 * as another user's process may make it just then, writable by all: "shared FOLDER". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int under(const char *path);

static void slow(const char *path) {
  const char *ms = getenv("SLOW_FS_MS");
  if (ms == NULL || !under(path)) return;
  long delay = atol(ms);
  struct timespec pause = {delay / 1000, (delay % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
    /* Until the whole pause has passed. */
  }
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static int under(const char *path) {
  const char *dir = getenv("SLOW_FS_DIR");
  return dir != NULL && path != NULL && strncmp(path, dir, strlen(dir)) == 0;
}

/* Whether the call may make what the path names: it is under the folder and not there yet. */
static int making(const char *path, int flags) {
  return (flags & O_CREAT) && under(path) && getenv("SLOW_FS_LOG") != NULL && access(path, F_OK) != 0;
}

static void tell(const char *what, const char *path) {
  const char *name = getenv("SLOW_FS_LOG");
  if (name == NULL) return;
  int out = NEXT(open)(name, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (out < 0) return;
  char line[4200];
  int n = snprintf(line, sizeof line, "%s %s\n", what, path);
  /* One write with O_APPEND: the lines of JVMs that make files at once do not mix. */
  if (n > 0 && (size_t)n < sizeof line && write(out, line, (size_t)n) != n) {
    /* A line lost shows as a file unaccounted for. */
  }
  close(out);
}

/* What a "FILE:WHAT" setting names after its colon when the path is FILE; else null. */
static const char *forFile(const char *variable, const char *path) {
  const char *setting = getenv(variable);
  const char *colon = setting == NULL ? NULL : strchr(setting, ':');
  if (colon == NULL || path == NULL || strlen(path) != (size_t)(colon - setting) ||
      strncmp(path, setting, (size_t)(colon - setting)) != 0) {
    return NULL;
  }
  return colon + 1;
}

/* Before the first open of the named file: its folder goes, once in the process. */
static void gone(const char *path) {
  static int done;
  /* FILE:FOLDER: before FILE is first opened, FOLDER goes. */
  const char *folder = forFile("SLOW_FS_GONE", path);
  if (done || folder == NULL) return;
  done = 1;
  if (NEXT(rmdir)(folder) == 0) tell("removed", folder);
}

/* Before the first open that makes the named file: another file is placed, once in the process. */
static void placed(const char *path, int flags) {
  static int done;
  /* FILE:COPY: before FILE is made, COPY is placed; the log names it as placed, not as made. */
  const char *copy = forFile("SLOW_FS_PLACED", path);
  if (done || copy == NULL || !(flags & O_CREAT) || access(path, F_OK) == 0) return;
  done = 1;
  char folder[4096];
  const char *slash = strrchr(copy, '/');
  if (slash == NULL || (size_t)(slash - copy) >= sizeof folder) return;
  memcpy(folder, copy, (size_t)(slash - copy));
  folder[slash - copy] = '\0';
  NEXT(mkdir)(folder, 0700);
  int fd = NEXT(open)(copy, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return;
  static const char text[] = "a copy placed meanwhile\n";
  int whole = write(fd, text, sizeof text - 1) == (ssize_t)(sizeof text - 1);
  close(fd);
  /* A copy cut short was not placed whole: the log leaves it out. */
  if (whole) tell("placed", copy);
}

/* Before the second look at the named file's attributes: a new file takes its name, once. */
static void replaced(const char *path) {
  static int looks;
  const char *name = getenv("SLOW_FS_REPLACED");
  if (name == NULL || path == NULL || strcmp(path, name) != 0 || ++looks != 2) return;
  if (NEXT(unlink)(path) != 0) return;
  int fd = NEXT(open)(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return;
  close(fd);
  tell("replaced", path);
}

/* Before the first making of the named folder: another process makes it first, writable by all, once. */
static void shared(const char *path) {
  static int done;
  const char *name = getenv("SLOW_FS_SHARED");
  if (done || name == NULL || path == NULL || strcmp(path, name) != 0) return;
  done = 1;
  if (NEXT(mkdir)(path, 0777) == 0 && chmod(path, 0777) == 0) tell("shared", path);
}

static int noted(int fd, const char *path, int creating) {
  if (fd >= 0 && creating) tell("made", path);
  return fd;
}

/* What every open does first; whether it may make the file. */
static int beforeOpen(const char *path, int flags) {
  slow(path);
  gone(path);
  placed(path, flags);
  return making(path, flags);
}

static mode_t modeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

int open(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  int creating = beforeOpen(path, flags);
  return noted(NEXT(open)(path, flags, mode), path, creating);
}

int open64(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  int creating = beforeOpen(path, flags);
  return noted(NEXT(open64)(path, flags, mode), path, creating);
}

int openat(int dir, const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  int creating = beforeOpen(path, flags);
  return noted(NEXT(openat)(dir, path, flags, mode), path, creating);
}

int openat64(int dir, const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  int creating = beforeOpen(path, flags);
  return noted(NEXT(openat64)(dir, path, flags, mode), path, creating);
}

int mkdir(const char *path, mode_t mode) {
  slow(path);
  shared(path);
  int creating = making(path, O_CREAT);
  return noted(NEXT(mkdir)(path, mode), path, creating) < 0 ? -1 : 0;
}

int rename(const char *from, const char *to) {
  slow(from);
  return NEXT(rename)(from, to);
}

int unlink(const char *path) {
  slow(path);
  return NEXT(unlink)(path);
}

int rmdir(const char *path) {
  slow(path);
  return NEXT(rmdir)(path);
}

int stat64(const char *path, struct stat64 *buf) {
  slow(path);
  replaced(path);
  return NEXT(stat64)(path, buf);
}

int lstat64(const char *path, struct stat64 *buf) {
  slow(path);
  replaced(path);
  return NEXT(lstat64)(path, buf);
}

int fstatat64(int dir, const char *path, struct stat64 *buf, int flags) {
  slow(path);
  replaced(path);
  return NEXT(fstatat64)(dir, path, buf, flags);
}

int stat(const char *path, struct stat *buf) {
  slow(path);
  replaced(path);
  return NEXT(stat)(path, buf);
}

int lstat(const char *path, struct stat *buf) {
  slow(path);
  replaced(path);
  return NEXT(lstat)(path, buf);
}

/* Where the JVM has it, it reads attributes through statx. */
int statx(int dir, const char *path, int flags, unsigned int mask, struct statx *buf) {
  slow(path);
  replaced(path);
  return NEXT(statx)(dir, path, flags, mask, buf);
}
