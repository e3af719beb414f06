/* A power cut's memory, preloaded into a process under test: what a file system keeps of one folder when
 * the power goes is only what was synced. Each fsync or fdatasync of a file in the folder $POWER_CUT_DIR
 * (or in a folder inside it, from which it may be renamed into the folder) copies the file's content as it
 * stands at the call into $POWER_CUT_STORE/<inode>, and
 * each sync of the folder itself writes its names with their inodes to $POWER_CUT_STORE/names, one
 * "<inode> <name>" a line. Writes, renames, removals and creations that no sync followed leave no trace, as
 * after a cut; the test rebuilds the folder from the store (a file's content from its last sync, a name
 * from the folder's last sync, the state before the process for everything never synced). */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static int (*next_fsync)(int);
static int (*next_fdatasync)(int);

/* Writes `text`, or else the whole content of `src_fd`, to store/<name> through a temporary name, so that
 * a half-made copy is never read as the file's synced content. */
static void store_put(const char* store, const char* name, int src_fd, const char* text) {
  char tmp[PATH_MAX], final_path[PATH_MAX];
  /* One temporary name per process: several processes under the shim may sync the same file at once. */
  snprintf(tmp, sizeof tmp, "%s/.%s.%d.part", store, name, (int)getpid());
  snprintf(final_path, sizeof final_path, "%s/%s", store, name);
  int out = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return;
  if (text) {
    size_t len = strlen(text);
    if (write(out, text, len) != (ssize_t)len) {
      close(out);
      return;
    }
  } else {
    char buf[65536];
    off_t at = 0;
    for (;;) {
      ssize_t n = pread(src_fd, buf, sizeof buf, at);
      if (n <= 0) break;
      if (write(out, buf, (size_t)n) != n) {
        close(out);
        return;
      }
      at += n;
    }
  }
  close(out);
  rename(tmp, final_path);
}

static void record_names(const char* dir, const char* store) {
  DIR* d = opendir(dir);
  if (!d) return;
  size_t cap = 4096, len = 0;
  char* text = malloc(cap);
  if (!text) {
    closedir(d);
    return;
  }
  text[0] = '\0';
  for (struct dirent* e; (e = readdir(d)) != NULL;) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    char line[NAME_MAX + 32];
    int n = snprintf(line, sizeof line, "%llu %s\n", (unsigned long long)e->d_ino, e->d_name);
    if (n <= 0) continue;
    if (len + (size_t)n + 1 > cap) {
      char* bigger = realloc(text, cap * 2 + (size_t)n);
      if (!bigger) break;
      text = bigger;
      cap = cap * 2 + (size_t)n;
    }
    memcpy(text + len, line, (size_t)n + 1);
    len += (size_t)n;
  }
  closedir(d);
  store_put(store, "names", -1, text);
  free(text);
}

/* Notes what a sync of `fd` makes durable, when `fd` is the folder or a regular file under it. */
static void remember(int fd) {
  const char* dir = getenv("POWER_CUT_DIR");
  const char* store = getenv("POWER_CUT_STORE");
  if (!dir || !store) return;
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  size_t dir_len = strlen(dir);
  pthread_mutex_lock(&lock);
  if (S_ISDIR(st.st_mode) && strcmp(path, dir) == 0) {
    record_names(dir, store);
  } else if (S_ISREG(st.st_mode) && strncmp(path, dir, dir_len) == 0 && path[dir_len] == '/') {
    /* Read through a descriptor of its own: the caller's may be open for writing only. */
    int in = open(link, O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
      char name[32];
      snprintf(name, sizeof name, "%llu", (unsigned long long)st.st_ino);
      store_put(store, name, in, NULL);
      close(in);
    }
  }
  pthread_mutex_unlock(&lock);
}

int fsync(int fd) {
  if (!next_fsync) next_fsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  remember(fd);
  return next_fsync(fd);
}

int fdatasync(int fd) {
  if (!next_fdatasync) next_fdatasync = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  remember(fd);
  return next_fdatasync(fd);
}
