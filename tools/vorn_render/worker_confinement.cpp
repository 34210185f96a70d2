// The worker's seccomp filter, through libseccomp: see worker_confinement.h.
#include "tools/vorn_render/worker_confinement.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn::render {
namespace {

// What a worker does between items and while it draws and encodes a picture: memory,
// descriptors it has (reading, writing, their state and the socket to the pool), time, and
// ending itself (a signal only to itself: abort, a sanitizer's report).
constexpr int kAllowed[] = {
    SCMP_SYS(read),         SCMP_SYS(write),        SCMP_SYS(readv),
    SCMP_SYS(writev),       SCMP_SYS(pread64),      SCMP_SYS(pwrite64),
    SCMP_SYS(lseek),        SCMP_SYS(close),        SCMP_SYS(fstat),
    SCMP_SYS(fcntl),        SCMP_SYS(dup),
    SCMP_SYS(recvmsg),      SCMP_SYS(sendmsg),      SCMP_SYS(recvfrom),
    SCMP_SYS(sendto),       SCMP_SYS(ftruncate),    SCMP_SYS(brk),
    SCMP_SYS(mmap),         SCMP_SYS(munmap),       SCMP_SYS(mremap),
    SCMP_SYS(mprotect),     SCMP_SYS(madvise),      SCMP_SYS(futex),
    SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
    SCMP_SYS(gettimeofday), SCMP_SYS(sched_yield),  SCMP_SYS(getpid),
    SCMP_SYS(gettid),       SCMP_SYS(getppid),      SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
    SCMP_SYS(pause),        SCMP_SYS(restart_syscall), SCMP_SYS(exit),
    SCMP_SYS(exit_group),
    // A pipe opens nothing outside the process; the sanitizers' runtime makes one to test
    // whether memory can be read (their checks of a vtable, for one).
    SCMP_SYS(pipe),         SCMP_SYS(pipe2),
};

}  // namespace

bool ConfineWorker(std::string& error) {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    error = std::string("no new privileges: ") + std::strerror(errno);
    return false;
  }
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (filter == nullptr) {
    error = "the seccomp filter cannot be made";
    return false;
  }
  int result = 0;
  for (int call : kAllowed) {
    if (result == 0) result = seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
  }
  // The status of a descriptor held (fstat's form of the call), never of a path.
  if (result == 0) {
    result = seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
                              SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
  }
  if (result == 0) {
    result = seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                              SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(getpid())));
  }
  if (result == 0) result = seccomp_load(filter);
  seccomp_release(filter);
  if (result != 0) {
    error = std::string("the seccomp filter is refused: ") + std::strerror(-result);
    return false;
  }
  return true;
}

}  // namespace vorn::render
