// A FUSE file system for power-cut tests: it passes every call through to a backing folder, but
// keeps the data written to a file in memory until that file is fsynced, and on command drops
// whatever was never fsynced, as a power cut does.
//
//   powercut_fs BACKING MOUNTPOINT [FUSE options]      (unmount with fusermount3 -u MOUNTPOINT)
//
// The model, chosen to match what NTFS shows after a cut (its journal keeps names and sizes, the
// data that was still in the cache is gone):
// - Metadata is lasting at once: create, mkdir, rename, unlink, rmdir, links, permissions, times,
//   extended attributes, and a file's size. A truncation (O_TRUNC, ftruncate) reaches the backing
//   file at once; a write that makes a file longer extends the backing file with zeros at once.
// - The bytes of a write stay in memory, in the order written, keyed by the backing inode. Reads
//   see them over the backing file. An fsync (or fdatasync) of any handle of the file writes all
//   of that file's pending bytes into the backing file and fsyncs it.
// - A cut drops every pending byte. A file then reads back with its lasting size: bytes it held
//   when last fsynced (or when the mount began) where it still reaches that far, zeros where it
//   grew since. So a file created and written but never fsynced reads as zeros of its size, and an
//   existing file overwritten in place and never fsynced keeps its old bytes.
//
// Control file: /.powercut in the mount's root (not listed). Writing a line runs the command
// before the write returns:
//   cut    drop every pending byte (the power cut)
//   sync   write every pending byte and fsync it (a clean shutdown: everything reached the disk)
// Reading it gives counters: pending files and bytes, fsyncs of files that had pending bytes,
// all fsync calls, cuts and syncs, one "name value" per line.
//
// It runs single-threaded, so calls never overlap. The kernel keeps no cached data or attributes
// (direct I/O, zero timeouts): after a cut every read comes here.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#define CONTROL_PATH "/.powercut"
#define CONTROL_FH UINT64_MAX

// One write not yet fsynced.
struct pending_write {
    off_t offset;
    size_t length;
    char* bytes;
};

// The pending writes of one backing inode. fd is our own duplicate of a writable handle: it lets a
// sync write the bytes after every handle is closed, and it keeps the inode (and so its number)
// alive while bytes are pending, even when the file is unlinked.
struct pending_file {
    ino_t ino;
    int fd;
    struct pending_write* writes;
    size_t count, capacity;
    struct pending_file* next;
};

static const char* g_backing; // absolute, no trailing slash
static struct pending_file* g_pending;
static unsigned long g_flushed_fsyncs, g_all_fsyncs, g_cuts, g_syncs;

// ---- the pending data ----

static struct pending_file* find_pending(ino_t ino) {
    for (struct pending_file* p = g_pending; p; p = p->next)
        if (p->ino == ino) return p;
    return NULL;
}

static void free_pending(struct pending_file* p) {
    for (size_t i = 0; i < p->count; ++i) free(p->writes[i].bytes);
    free(p->writes);
    close(p->fd);
    free(p);
}

static void drop_pending(ino_t ino) {
    for (struct pending_file** link = &g_pending; *link; link = &(*link)->next) {
        if ((*link)->ino == ino) {
            struct pending_file* p = *link;
            *link = p->next;
            free_pending(p);
            return;
        }
    }
}

static int add_write(int fd, ino_t ino, const char* buf, size_t size, off_t offset) {
    struct pending_file* p = find_pending(ino);
    if (!p) {
        p = calloc(1, sizeof *p);
        if (!p) return -ENOMEM;
        p->fd = dup(fd);
        if (p->fd < 0) {
            free(p);
            return -errno;
        }
        p->ino = ino;
        p->next = g_pending;
        g_pending = p;
    }
    // An append right after the last write (a copy loop) grows that write instead of adding one.
    if (p->count > 0) {
        struct pending_write* last = &p->writes[p->count - 1];
        if (last->offset + (off_t)last->length == offset) {
            char* grown = realloc(last->bytes, last->length + size);
            if (!grown) return -ENOMEM;
            memcpy(grown + last->length, buf, size);
            last->bytes = grown;
            last->length += size;
            return 0;
        }
    }
    if (p->count == p->capacity) {
        size_t capacity = p->capacity ? 2 * p->capacity : 8;
        struct pending_write* grown = realloc(p->writes, capacity * sizeof *grown);
        if (!grown) return -ENOMEM;
        p->writes = grown;
        p->capacity = capacity;
    }
    char* copy = malloc(size ? size : 1);
    if (!copy) return -ENOMEM;
    memcpy(copy, buf, size);
    p->writes[p->count++] = (struct pending_write){offset, size, copy};
    return 0;
}

// A truncation is lasting: pending bytes beyond the new end are gone with it.
static void clip_pending(ino_t ino, off_t size) {
    struct pending_file* p = find_pending(ino);
    if (!p) return;
    for (size_t i = 0; i < p->count; ++i) {
        struct pending_write* w = &p->writes[i];
        if (w->offset >= size)
            w->length = 0;
        else if (w->offset + (off_t)w->length > size)
            w->length = (size_t)(size - w->offset);
    }
}

// Writes the file's pending bytes in the order they came and fsyncs it; the pending list goes.
static int flush_pending(ino_t ino) {
    struct pending_file* p = find_pending(ino);
    if (!p) return 0;
    int result = 0;
    for (size_t i = 0; i < p->count && result == 0; ++i) {
        const struct pending_write* w = &p->writes[i];
        size_t done = 0;
        while (done < w->length) {
            ssize_t n = pwrite(p->fd, w->bytes + done, w->length - done, w->offset + (off_t)done);
            if (n < 0) {
                result = -errno;
                break;
            }
            done += (size_t)n;
        }
    }
    if (result == 0 && fsync(p->fd) < 0) result = -errno;
    if (result == 0) drop_pending(ino);
    return result;
}

// Lays the pending bytes over what was read from the backing file at offset.
static void overlay_pending(ino_t ino, char* buf, size_t got, off_t offset) {
    struct pending_file* p = find_pending(ino);
    if (!p) return;
    const off_t end = offset + (off_t)got;
    for (size_t i = 0; i < p->count; ++i) {
        const struct pending_write* w = &p->writes[i];
        const off_t from = w->offset > offset ? w->offset : offset;
        const off_t wend = w->offset + (off_t)w->length;
        const off_t to = wend < end ? wend : end;
        if (from < to) memcpy(buf + (from - offset), w->bytes + (from - w->offset), (size_t)(to - from));
    }
}

static void pending_totals(unsigned long* files, unsigned long long* bytes) {
    *files = 0;
    *bytes = 0;
    for (struct pending_file* p = g_pending; p; p = p->next) {
        ++*files;
        for (size_t i = 0; i < p->count; ++i) *bytes += p->writes[i].length;
    }
}

// ---- the control file ----

static int status_text(char* out, size_t size) {
    unsigned long files;
    unsigned long long bytes;
    pending_totals(&files, &bytes);
    return snprintf(out, size,
                    "pending_files %lu\npending_bytes %llu\nflushed_fsyncs %lu\nall_fsyncs %lu\ncuts %lu\nsyncs %lu\n",
                    files, bytes, g_flushed_fsyncs, g_all_fsyncs, g_cuts, g_syncs);
}

static int run_command(const char* buf, size_t size) {
    char command[16] = {0};
    size_t n = 0;
    while (n < size && n < sizeof command - 1 && buf[n] != '\n' && buf[n] != '\r' && buf[n] != ' ') {
        command[n] = buf[n];
        ++n;
    }
    if (strcmp(command, "cut") == 0) {
        while (g_pending) {
            struct pending_file* p = g_pending;
            g_pending = p->next;
            free_pending(p);
        }
        ++g_cuts;
        fprintf(stderr, "powercut_fs: cut\n");
        return 0;
    }
    if (strcmp(command, "sync") == 0) {
        while (g_pending) {
            int result = flush_pending(g_pending->ino);
            if (result < 0) return result;
        }
        ++g_syncs;
        return 0;
    }
    return -EINVAL;
}

// ---- pass-through ----

static int is_control(const char* path) {
    return strcmp(path, CONTROL_PATH) == 0;
}

// The backing path of a path in the mount.
static int backing_path(char* out, const char* path) {
    int n = snprintf(out, PATH_MAX, "%s%s", g_backing, path);
    return n < 0 || n >= PATH_MAX ? -ENAMETOOLONG : 0;
}

#define BACKING(var, path)                                                                                             \
    char var[PATH_MAX];                                                                                                \
    do {                                                                                                               \
        int r_ = backing_path(var, path);                                                                              \
        if (r_ < 0) return r_;                                                                                         \
    } while (0)

static void* pc_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->use_ino = 1;
    cfg->hard_remove = 1; // an unlinked open file is not renamed to .fuse_hidden*
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    return NULL;
}

static int pc_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    if (is_control(path)) {
        char text[512];
        memset(st, 0, sizeof *st);
        st->st_mode = S_IFREG | 0666;
        st->st_nlink = 1;
        st->st_uid = getuid();
        st->st_gid = getgid();
        st->st_size = status_text(text, sizeof text);
        return 0;
    }
    if (fi && fi->fh != CONTROL_FH) return fstat((int)fi->fh, st) < 0 ? -errno : 0;
    BACKING(real, path);
    return lstat(real, st) < 0 ? -errno : 0;
}

static int pc_access(const char* path, int mask) {
    if (is_control(path)) return 0;
    BACKING(real, path);
    return access(real, mask) < 0 ? -errno : 0;
}

static int pc_readlink(const char* path, char* buf, size_t size) {
    BACKING(real, path);
    ssize_t n = readlink(real, buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = '\0';
    return 0;
}

static int pc_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                      enum fuse_readdir_flags flags) {
    (void)offset, (void)fi, (void)flags;
    BACKING(real, path);
    DIR* dir = opendir(real);
    if (!dir) return -errno;
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = entry->d_ino;
        st.st_mode = (mode_t)(DTTOIF(entry->d_type));
        if (fill(buf, entry->d_name, &st, 0, 0)) break;
    }
    closedir(dir);
    return 0;
}

static int pc_mkdir(const char* path, mode_t mode) {
    BACKING(real, path);
    return mkdir(real, mode) < 0 ? -errno : 0;
}

static int pc_rmdir(const char* path) {
    BACKING(real, path);
    return rmdir(real) < 0 ? -errno : 0;
}

static int pc_symlink(const char* target, const char* path) {
    BACKING(real, path);
    return symlink(target, real) < 0 ? -errno : 0;
}

// A file's last name is going: its pending bytes can never be read again.
static void forget_if_last_link(const char* real) {
    struct stat st;
    if (lstat(real, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) drop_pending(st.st_ino);
}

static int pc_unlink(const char* path) {
    if (is_control(path)) return -EPERM;
    BACKING(real, path);
    forget_if_last_link(real);
    return unlink(real) < 0 ? -errno : 0;
}

static int pc_rename(const char* from, const char* to, unsigned int flags) {
    if (is_control(from) || is_control(to)) return -EPERM;
    BACKING(realFrom, from);
    BACKING(realTo, to);
    if (!(flags & RENAME_EXCHANGE)) forget_if_last_link(realTo);
    return renameat2(AT_FDCWD, realFrom, AT_FDCWD, realTo, flags) < 0 ? -errno : 0;
}

static int pc_link(const char* from, const char* to) {
    BACKING(realFrom, from);
    BACKING(realTo, to);
    return link(realFrom, realTo) < 0 ? -errno : 0;
}

static int pc_chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    if (is_control(path)) return 0;
    if (fi) return fchmod((int)fi->fh, mode) < 0 ? -errno : 0;
    BACKING(real, path);
    return chmod(real, mode) < 0 ? -errno : 0;
}

static int pc_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
    if (is_control(path)) return 0;
    if (fi) return fchown((int)fi->fh, uid, gid) < 0 ? -errno : 0;
    BACKING(real, path);
    return lchown(real, uid, gid) < 0 ? -errno : 0;
}

static int pc_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
    if (is_control(path)) return 0;
    struct stat st;
    if (fi) {
        if (ftruncate((int)fi->fh, size) < 0 || fstat((int)fi->fh, &st) < 0) return -errno;
    } else {
        BACKING(real, path);
        if (truncate(real, size) < 0 || lstat(real, &st) < 0) return -errno;
    }
    clip_pending(st.st_ino, size);
    return 0;
}

static int pc_utimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
    if (is_control(path)) return 0;
    if (fi) return futimens((int)fi->fh, tv) < 0 ? -errno : 0;
    BACKING(real, path);
    return utimensat(AT_FDCWD, real, tv, AT_SYMLINK_NOFOLLOW) < 0 ? -errno : 0;
}

// An open with O_TRUNC truncates at once, like ftruncate.
static int open_backing(const char* path, int flags, mode_t mode, struct fuse_file_info* fi) {
    BACKING(real, path);
    int fd = open(real, flags, mode);
    if (fd < 0) return -errno;
    if (flags & O_TRUNC) {
        struct stat st;
        if (fstat(fd, &st) == 0) drop_pending(st.st_ino);
    }
    fi->fh = (uint64_t)fd;
    return 0;
}

static int pc_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
    if (is_control(path)) {
        fi->fh = CONTROL_FH;
        return 0;
    }
    return open_backing(path, fi->flags, mode, fi);
}

static int pc_open(const char* path, struct fuse_file_info* fi) {
    if (is_control(path)) {
        fi->fh = CONTROL_FH;
        return 0;
    }
    return open_backing(path, fi->flags, 0, fi);
}

static int pc_read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
    (void)path;
    if (fi->fh == CONTROL_FH) {
        char text[512];
        int n = status_text(text, sizeof text);
        if (offset >= n) return 0;
        size_t count = (size_t)(n - offset) < size ? (size_t)(n - offset) : size;
        memcpy(buf, text + offset, count);
        return (int)count;
    }
    int fd = (int)fi->fh;
    ssize_t got = pread(fd, buf, size, offset);
    if (got < 0) return -errno;
    struct stat st;
    if (got > 0 && fstat(fd, &st) == 0) overlay_pending(st.st_ino, buf, (size_t)got, offset);
    return (int)got;
}

static int pc_write(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
    (void)path;
    if (fi->fh == CONTROL_FH) {
        int result = run_command(buf, size);
        return result < 0 ? result : (int)size;
    }
    int fd = (int)fi->fh;
    struct stat st;
    if (fstat(fd, &st) < 0) return -errno;
    // The new size is metadata, lasting at once; the new bytes are not.
    if (offset + (off_t)size > st.st_size && ftruncate(fd, offset + (off_t)size) < 0) return -errno;
    int result = add_write(fd, st.st_ino, buf, size, offset);
    return result < 0 ? result : (int)size;
}

static int pc_statfs(const char* path, struct statvfs* st) {
    (void)path;
    return statvfs(g_backing, st) < 0 ? -errno : 0;
}

static int pc_release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    if (fi->fh != CONTROL_FH) close((int)fi->fh);
    return 0;
}

static int pc_fsync(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path, (void)datasync;
    if (fi->fh == CONTROL_FH) return 0;
    struct stat st;
    if (fstat((int)fi->fh, &st) < 0) return -errno;
    ++g_all_fsyncs;
    if (find_pending(st.st_ino)) {
        ++g_flushed_fsyncs;
        return flush_pending(st.st_ino);
    }
    return fsync((int)fi->fh) < 0 ? -errno : 0;
}

static int pc_setxattr(const char* path, const char* name, const char* value, size_t size, int flags) {
    BACKING(real, path);
    return lsetxattr(real, name, value, size, flags) < 0 ? -errno : 0;
}

static int pc_getxattr(const char* path, const char* name, char* value, size_t size) {
    if (is_control(path)) return -ENODATA;
    BACKING(real, path);
    ssize_t n = lgetxattr(real, name, value, size);
    return n < 0 ? -errno : (int)n;
}

static int pc_listxattr(const char* path, char* list, size_t size) {
    if (is_control(path)) return 0;
    BACKING(real, path);
    ssize_t n = llistxattr(real, list, size);
    return n < 0 ? -errno : (int)n;
}

static int pc_removexattr(const char* path, const char* name) {
    BACKING(real, path);
    return lremovexattr(real, name) < 0 ? -errno : 0;
}

static const struct fuse_operations kOperations = {
    .init = pc_init,
    .getattr = pc_getattr,
    .access = pc_access,
    .readlink = pc_readlink,
    .readdir = pc_readdir,
    .mkdir = pc_mkdir,
    .rmdir = pc_rmdir,
    .symlink = pc_symlink,
    .unlink = pc_unlink,
    .rename = pc_rename,
    .link = pc_link,
    .chmod = pc_chmod,
    .chown = pc_chown,
    .truncate = pc_truncate,
    .utimens = pc_utimens,
    .create = pc_create,
    .open = pc_open,
    .read = pc_read,
    .write = pc_write,
    .statfs = pc_statfs,
    .release = pc_release,
    .fsync = pc_fsync,
    .setxattr = pc_setxattr,
    .getxattr = pc_getxattr,
    .listxattr = pc_listxattr,
    .removexattr = pc_removexattr,
};

int main(int argc, char* argv[]) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s BACKING MOUNTPOINT [FUSE options]\n", argv[0]);
        return 2;
    }
    static char backing[PATH_MAX];
    if (!realpath(argv[1], backing)) {
        perror(argv[1]);
        return 2;
    }
    g_backing = backing;
    // FUSE sees: the mount point, single-threaded, the kernel checking permissions, then the rest.
    char** args = calloc((size_t)argc + 4, sizeof *args);
    if (!args) return 1;
    int n = 0;
    args[n++] = argv[0];
    args[n++] = argv[2];
    args[n++] = "-s";
    args[n++] = "-odefault_permissions,fsname=powercut,subtype=powercut";
    for (int i = 3; i < argc; ++i) args[n++] = argv[i];
    int status = fuse_main(n, args, &kOperations, NULL);
    free(args);
    return status;
}
