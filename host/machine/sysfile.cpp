// The host system's file replacement for the program (platform/hostsys.h):
// the whole new contents go to "<target>.tmp" beside the target, which is
// synced, renamed over the target, and the target's folder synced, so that
// the target is at every moment the old file or the new one, whatever stops
// the process or the machine.
//
// The target is the file that path names once symbolic links are followed
// (a link stays a link). What an in-place rewrite of the target would
// respect is respected here too: a target that exists must be a regular
// file that this process may open for writing, and the new file gets its
// mode (and, where allowed, its owner). The temporary file is never opened
// through a link: any earlier one is removed and the new one made exclusively
// (beside it under a name of its own when a folder holds the name).
//
// Also the reading of a file, the program's (sys_open_regular) and the
// script player's (open_regular): opened without waiting and kept only when
// it is a regular file, so that a FIFO or a device in its place never holds
// anything up.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/machine/lower.h"
#include "platform/hostsys.h"

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path's links

// path with its symbolic links followed as far as they lead (the last one
// may name a file that does not exist yet); false on a loop or an error.
bool resolve(const std::string &path, std::string *out) {
  std::string p = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st{};
    if (lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      *out = p;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      *out = p;
      return true;
    }
    char buf[PATH_MAX];
    ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return false;
    std::string link(buf, static_cast<size_t>(n));
    if (link[0] == '/') {
      p = link;
    } else {
      size_t slash = p.rfind('/');
      p = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + link;
    }
  }
  return false;
}

std::string folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_all(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool sync_folder(const std::string &folder) {
#ifdef __EMSCRIPTEN__
  // In the browser the page stores the folder itself once it has changed.
  (void)folder;
  return true;
#else
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // A file system that cannot sync a folder (EINVAL) keeps it by itself.
  bool ok = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return ok;
#endif
}

}  // namespace

int host::open_regular(const char *path, struct stat *st, bool *special) {
  *special = false;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    close(fd);
    *special = true;
    return -1;
  }
  // A regular file never blocks; its reads wait as usual again.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

extern "C" {

int sys_replace_file(const char *path, const void *data, unsigned long size) {
  if (!path || !*path || (!data && size > 0)) return -1;
  std::string target;
  if (!resolve(path, &target)) return -1;
  struct stat old{};
  bool exists = stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return -1;
  if (exists) {
    // A file nobody may write was made read-only on purpose: even a process
    // that could write it anyway (the superuser) leaves it as it is.
    if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0) return -1;
    // The rewrite in place needed the right to write the file itself.
    int probe = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe < 0) return -1;
    close(probe);
  }
  std::string tmp = target + ".tmp";
  unlink(tmp.c_str());
  const mode_t mode = exists ? (old.st_mode & 07777) : 0666;  // new: as fopen makes it
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0 && errno == EEXIST) {
    // The name is held by what is not ours to remove (a folder): the new
    // contents take a name of their own beside it, made with the same mode.
    tmp = target + ".tmp-XXXXXX";
    fd = mkostemp(tmp.data(), O_CLOEXEC);
    const mode_t mask = umask(0);
    umask(mask);
    if (fd >= 0 && !exists && fchmod(fd, mode & ~mask) != 0) {
      close(fd);
      unlink(tmp.c_str());
      return -1;
    }
  }
  if (fd < 0) return -1;
  bool ok = write_all(fd, static_cast<const char *>(data), size);
  if (ok && exists) {
    // open() applied the umask: the old file's mode and owner, where allowed.
    if (fchmod(fd, old.st_mode & 07777) != 0) ok = false;
    struct stat now{};
    if (ok && fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
      int r = fchown(fd, old.st_uid, old.st_gid);
      (void)r;  // only the superuser may give a file away; the contents are what count
    }
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return -1;
  }
  return sync_folder(folder_of(target)) ? 0 : -1;
}

FILE *sys_open_regular(const char *path) {
  if (!path || !*path) return nullptr;
  struct stat st{};
  bool special = false;
  const int fd = host::open_regular(path, &st, &special);
  if (fd < 0) {
    if (special) std::fprintf(stderr, "gemhost: %s is not a regular file; it is not read\n", path);
    else if (errno != ENOENT) std::fprintf(stderr, "gemhost: cannot read %s (%s)\n", path, std::strerror(errno));
    return nullptr;
  }
  FILE *f = fdopen(fd, "r");
  if (!f) close(fd);
  return f;
}

void sys_replace_cleanup(const char *path) {
  if (!path || !*path) return;
  std::string target;
  if (!resolve(path, &target)) return;
  const std::string tmp = target + ".tmp";
  struct stat st{};
  // Only a file of our own making: never a folder, never through a link.
  if (lstat(tmp.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
    unlink(tmp.c_str());
}

}  // extern "C"
