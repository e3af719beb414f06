/* A test's own layer under the program (LD_PRELOAD): the copy that a log's check begins with (of the
 * database, not of its log, into "*.log-check.*" or a restore's archive "*.pre_restore.*") waits
 * VARNO_SLOW_LOG_CHECK_MS milliseconds first, so that a start on a small file takes as long as one on a
 * large shop's file. Every other copy passes straight through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static int is_check_copy(int fd) {
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  size_t len = (size_t)n;
  return (strstr(path, ".log-check.") != NULL || strstr(path, ".pre_restore.") != NULL) &&
         !(len > 4 && strcmp(path + len - 4, "-wal") == 0);
}

ssize_t copy_file_range(int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t len, unsigned int flags) {
  static ssize_t (*real)(int, off_t*, int, off_t*, size_t, unsigned int);
  if (!real) real = (ssize_t(*)(int, off_t*, int, off_t*, size_t, unsigned int))dlsym(RTLD_NEXT, "copy_file_range");
  const char* ms = getenv("VARNO_SLOW_LOG_CHECK_MS");
  if (ms && is_check_copy(fd_out) && lseek(fd_out, 0, SEEK_CUR) == 0) {
    long wait = atol(ms);
    struct timespec ts = {wait / 1000, (wait % 1000) * 1000000L};
    nanosleep(&ts, NULL);
  }
  return real(fd_in, off_in, fd_out, off_out, len, flags);
}
