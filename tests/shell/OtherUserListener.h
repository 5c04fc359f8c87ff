// Another local user, for the single-instance tests: "nobody" (the tests run as root in
// CI, which may act as any user). OtherUserListener is a process of that user listening
// on a local socket at a path, as a user who got to our socket's place first would: it
// answers a hand-over as a running Velmo does and keeps what it was sent.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Velmo::Testing {

// The uid and gid of "nobody", when this process may act as them (it runs as root).
struct OtherUser {
    uid_t uid;
    gid_t gid;
};
inline std::optional<OtherUser> otherUser()
{
    const passwd *nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody || nobody->pw_uid == 0)
        return std::nullopt;
    return OtherUser{nobody->pw_uid, nobody->pw_gid};
}

class OtherUserListener {
public:
    OtherUserListener(const QString &path, OtherUser user)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(std::min<qsizetype>(name.size(), sizeof address.sun_path - 1)));
        if (::pipe2(m_ready, O_CLOEXEC) != 0 || ::pipe2(m_report, O_CLOEXEC) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0)
            serve(address, user); // never returns
        ::close(m_ready[1]);
        ::close(m_report[1]);
        char ready = 0;
        m_listening = m_child > 0 && ::read(m_ready[0], &ready, 1) == 1 && ready == '1';
    }
    ~OtherUserListener()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        for (int fd : {m_ready[0], m_report[0]})
            if (fd >= 0)
                ::close(fd);
    }
    OtherUserListener(const OtherUserListener &) = delete;
    OtherUserListener &operator=(const OtherUserListener &) = delete;

    bool isListening() const { return m_listening; }

    // What the one peer it accepted sent, once that peer has gone.
    QByteArray received()
    {
        QByteArray bytes;
        char buffer[4096];
        pollfd wait{m_report[0], POLLIN, 0};
        while (::poll(&wait, 1, 10000) == 1) {
            const ssize_t count = ::read(m_report[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            bytes.append(buffer, count);
        }
        return bytes;
    }

private:
    // The child: a copy of a threaded process, so system calls only, then _exit.
    [[noreturn]] void serve(const sockaddr_un &address, OtherUser user)
    {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool becameOther = ::setgroups(0, nullptr) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0
                                 && ::setresuid(user.uid, user.uid, user.uid) == 0;
        const bool listening = becameOther && listener >= 0
                               && ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                               && ::listen(listener, 4) == 0;
        const char ready = listening ? '1' : '0';
        (void)!::write(m_ready[1], &ready, 1);
        if (!listening)
            ::_exit(1);
        const int peer = ::accept(listener, nullptr, nullptr);
        char request[16384];
        size_t size = 0;
        // A hand-over ends with an empty line; the peer may also leave without one.
        while (size < sizeof request) {
            const ssize_t count = ::read(peer, request + size, sizeof request - size);
            if (count <= 0)
                break;
            size += size_t(count);
            if (size >= 2 && request[size - 1] == '\n' && request[size - 2] == '\n') {
                (void)!::write(peer, "ok\n", 3);
                break;
            }
        }
        (void)!::write(m_report[1], request, size);
        ::_exit(0);
    }

    pid_t m_child = -1;
    int m_ready[2] = {-1, -1};
    int m_report[2] = {-1, -1};
    bool m_listening = false;
};

} // namespace Velmo::Testing
