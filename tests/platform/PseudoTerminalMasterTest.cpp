#include "platform/linux/PseudoTerminalMaster.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace Velmo;

TEST(PseudoTerminalMaster, AProcessIsATerminalWhenOneOfItsOpenFilesIsAMasterSide)
{
    // A process table of links as /proc shows them.
    struct Case {
        pid_t pid;
        QStringList openFiles;
        bool terminal;
    };
    const Case cases[] = {
        {101, {"/dev/null", "pipe:[4711]", "/dev/ptmx", "socket:[12]"}, true},
        {102, {"/dev/pts/ptmx"}, true},
        // The slave side is what a shell in a terminal holds, not the terminal.
        {103, {"/dev/pts/3", "/dev/pts/3", "/dev/tty"}, false},
        {104, {"/home/ana/dev/ptmx", "anon_inode:[eventfd]"}, false},
        {105, {}, false},
    };
    QTemporaryDir proc;
    for (const Case &c : cases) {
        const QString folder = proc.filePath(QStringLiteral("%1/fd").arg(c.pid));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (qsizetype fd = 0; fd < c.openFiles.size(); ++fd)
            ASSERT_TRUE(QFile::link(c.openFiles[fd], QStringLiteral("%1/%2").arg(folder).arg(fd)));
    }
    for (const Case &c : cases)
        EXPECT_EQ(holdsPseudoTerminalMaster(c.pid, proc.path()), c.terminal) << c.pid;
    EXPECT_FALSE(holdsPseudoTerminalMaster(999, proc.path())) << "a process that is gone";
    EXPECT_FALSE(holdsPseudoTerminalMaster(0, proc.path()));
    EXPECT_FALSE(holdsPseudoTerminalMaster(-101, proc.path()));
}

TEST(PseudoTerminalMaster, ARealProcessOpeningAMasterBecomesATerminal)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    EXPECT_TRUE(holdsPseudoTerminalMaster(getpid()));
    ::close(master);
    EXPECT_FALSE(holdsPseudoTerminalMaster(getpid()));
}
