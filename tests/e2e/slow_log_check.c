/* A test's own layer under the program (LD_PRELOAD): the copy that a log's check begins with (of the
 * database, not of its log, into "*.log-check.*" or a restore's archive "*.pre_restore.*") waits first, so
 * that a start on a small file takes as long as one on a large shop's file: until the file that
 * VARNO_SLOW_LOG_CHECK_RELEASE names exists (the test has seen what it waits for), and never longer than
 * VARNO_SLOW_LOG_CHECK_MS milliseconds. Every other copy passes straight through. */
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

static long long now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Looks for the release file every 20 ms until it is there or `wait` ms have gone by. */
static void hold(long wait, const char* release) {
  const long long end = now_ms() + wait;
  const struct timespec step = {0, 20 * 1000000L};
  while (now_ms() < end) {
    if (release && *release && access(release, F_OK) == 0) return;
    nanosleep(&step, NULL);
  }
}

ssize_t copy_file_range(int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t len, unsigned int flags) {
  static ssize_t (*real)(int, off_t*, int, off_t*, size_t, unsigned int);
  if (!real) real = (ssize_t(*)(int, off_t*, int, off_t*, size_t, unsigned int))dlsym(RTLD_NEXT, "copy_file_range");
  const char* ms = getenv("VARNO_SLOW_LOG_CHECK_MS");
  if (ms && is_check_copy(fd_out) && lseek(fd_out, 0, SEEK_CUR) == 0) hold(atol(ms), getenv("VARNO_SLOW_LOG_CHECK_RELEASE"));
  return real(fd_in, off_in, fd_out, off_out, len, flags);
}
