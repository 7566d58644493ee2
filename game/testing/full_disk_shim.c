/* A full disk for a program started by a test, preloaded into it
   (LD_PRELOAD): once the file named by VELMORA_FULL_DISK_AFTER exists, every
   write of bytes into a file under the folder VELMORA_FULL_DISK_UNDER fails
   with ENOSPC, as on a disk that has filled up. Creating, renaming and
   removing files still work, as they do on a full disk. Each refused write
   adds a line to the file VELMORA_FULL_DISK_LOG (when set), so that a test
   knows the program met the full disk. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*write_function)(int, const void*, size_t);

static write_function real_write(void) {
  static write_function next = NULL;
  if (next == NULL) next = (write_function)dlsym(RTLD_NEXT, "write");
  return next;
}

static int disk_is_full(int fd) {
  const char* under = getenv("VELMORA_FULL_DISK_UNDER");
  const char* after = getenv("VELMORA_FULL_DISK_AFTER");
  if (under == NULL || after == NULL || *under == 0 || access(after, F_OK) != 0) return 0;
  char link[64];
  char path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = 0;
  const size_t length = strlen(under);
  return strncmp(path, under, length) == 0 && (path[length] == '/' || path[length] == 0);
}

static void note_refused(int fd) {
  const char* log = getenv("VELMORA_FULL_DISK_LOG");
  if (log == NULL || *log == 0) return;
  const int out = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) return;
  char link[64];
  char line[PATH_MAX + 2];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, line, PATH_MAX);
  if (n < 0) n = 0;
  line[n++] = '\n';
  (void)real_write()(out, line, (size_t)n);
  close(out);
}

ssize_t write(int fd, const void* data, size_t size) {
  if (size > 0 && disk_is_full(fd)) {
    note_refused(fd);
    errno = ENOSPC;
    return -1;
  }
  return real_write()(fd, data, size);
}
