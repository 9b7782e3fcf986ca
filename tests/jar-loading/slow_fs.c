/* A slow file system for the loading tests, as a network home or a busy disk is: preloaded into a
 * JVM, each call that names a path under $SLOW_FS_DIR first sleeps $SLOW_FS_MS milliseconds. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

static void slow(const char *path) {
  const char *dir = getenv("SLOW_FS_DIR");
  const char *ms = getenv("SLOW_FS_MS");
  if (dir == NULL || ms == NULL || path == NULL || strncmp(path, dir, strlen(dir)) != 0) return;
  long delay = atol(ms);
  struct timespec pause = {delay / 1000, (delay % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
    /* Until the whole pause has passed. */
  }
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static mode_t modeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

int open(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  slow(path);
  return NEXT(open)(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  slow(path);
  return NEXT(open64)(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  slow(path);
  return NEXT(openat)(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  slow(path);
  return NEXT(openat64)(dir, path, flags, mode);
}

int mkdir(const char *path, mode_t mode) {
  slow(path);
  return NEXT(mkdir)(path, mode);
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
  return NEXT(stat64)(path, buf);
}

int lstat64(const char *path, struct stat64 *buf) {
  slow(path);
  return NEXT(lstat64)(path, buf);
}

int fstatat64(int dir, const char *path, struct stat64 *buf, int flags) {
  slow(path);
  return NEXT(fstatat64)(dir, path, buf, flags);
}

int stat(const char *path, struct stat *buf) {
  slow(path);
  return NEXT(stat)(path, buf);
}

int lstat(const char *path, struct stat *buf) {
  slow(path);
  return NEXT(lstat)(path, buf);
}
