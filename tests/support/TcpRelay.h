#pragma once
// A TCP relay between the program and the test server, on a thread of its
// own (the program waits inside a statement on the test's thread). It stands
// for a network and a server that misbehave, without touching the shared
// test server: it can stop passing bytes, as a frozen server does, cut every
// connection right after (or right before) passing on a chosen message, and
// refuse new connections, as a server that cannot be reached.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

namespace testsupport {

class TcpRelay {
public:
    // Listens on 127.0.0.1 at a free port and relays to host:port.
    TcpRelay(const QString& host, int port);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return m_port; }

    // Stops passing bytes and taking new connections; what arrives waits in
    // the sockets, as with a stopped server process. With `thawAfterMs`, it
    // thaws by itself then, so that a program that waits without a bound
    // fails a test instead of hanging it.
    void freeze(int thawAfterMs = -1);
    // Passes on what waited, and goes on.
    void thaw();
    // At the next bytes from the program that hold `bytes`: passes them on
    // (or, with `passOn` false, drops them) and then closes every connection,
    // both sides; connections made later are closed at once while `refuseAfter`.
    void cutAt(const QByteArray& bytes, bool passOn, bool refuseAfter = false);
    // Whether such a cut happened.
    bool hasCut() const { return m_cut; }
    // New connections are accepted again.
    void acceptAgain() { m_refuse = false; }

private:
    void loop();
    void wake();

    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    QByteArray m_targetHost;
    int m_targetPort = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_frozen{false};
    QDeadlineTimer m_thawAt;  // set before m_frozen, read by the relay's thread after it
    std::atomic<bool> m_refuse{false};
    std::atomic<bool> m_cut{false};
    std::mutex m_cutMutex;
    QByteArray m_cutAt;
    bool m_cutPassOn = true;
    bool m_refuseAfterCut = false;
    std::thread m_thread;
};

} // namespace testsupport
