// The writer where the file system neither swaps two names nor renames only
// onto a free name (NFS, some FUSE file systems): before anything else runs,
// this program makes every renameat2 that asks for either fail as there,
// with EINVAL, and then runs the tests of how the commit names the file
// (whole_file_writer_naming.cpp) under that rule.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>  // renameat2
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/sys/safe_file_test_files.h"
#include "tests/platform/sys/whole_file_writer_fixture.h"

namespace {

using writer_test::EitherTemporaryTest;
using writer_test::Old;
using writer_test::Temporary;
using writer_test::WholeFileWriterTest;

// Makes renameat2 with any flags fail with EINVAL in this process and every
// thread and child it starts later. Empty when done, else why not.
std::string RefuseRenameFlags()
{
#if defined(__x86_64__)
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
        // The flags, an unsigned int: the low half of the argument.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) != 0) {
        return std::string("the system allows no system call filter: ") + std::strerror(errno);
    }
    return {};
#else
    return "the system call filter is written for x86-64 only";
#endif
}

// Without the refusal the tests here would test the names swapped in one
// step once more.
using NoNameSwapTest = WholeFileWriterTest;

TEST_F(NoNameSwapTest, RenamesThatSwapOrKeepATakenNameAreRefused)
{
    test_files::WriteBytes(folder_.Path() / "a", Old);
    test_files::WriteBytes(folder_.Path() / "b", Old);
    for (const unsigned flags : {unsigned{RENAME_NOREPLACE}, unsigned{RENAME_EXCHANGE}}) {
        errno = 0;
        EXPECT_EQ(::renameat2(AT_FDCWD, PathOf("a").c_str(), AT_FDCWD, PathOf("c").c_str(), flags), -1) << flags;
        EXPECT_EQ(errno, EINVAL) << flags;
    }
    EXPECT_EQ(::renameat2(AT_FDCWD, PathOf("a").c_str(), AT_FDCWD, PathOf("b").c_str(), 0), 0);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"b"});
}

INSTANTIATE_TEST_SUITE_P(NoNameSwap, EitherTemporaryTest,
                         ::testing::Values(Temporary::UnnamedWherePossible, Temporary::NamedOnly),
                         writer_test::TemporaryName);

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread is bound by it.
    writer_test::unmetNeed = RefuseRenameFlags();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
