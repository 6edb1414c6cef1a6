#pragma once
// A TCP relay between the program and the test server, on a thread of its
// own (the program waits inside a statement on the test's thread). It stands
// for a network and a server that misbehave, without touching the shared
// test server: it can stop passing bytes, as a frozen server does (at once
// or right after a chosen message), cut every connection right after (or
// right before) passing on a chosen message, leave the server with sessions
// whose client vanished, and refuse new connections, as a server that cannot
// be reached.

#include <QByteArray>
#include <memory>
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
    // Once, at the next server bytes (on any connection) that hold
    // `serverBytes`: passes them on up to the end of that text, then freezes
    // as freeze(thawAfterMs) does. The rest of those bytes waits, and is
    // passed on first at the thaw. So a client finds the server silent right
    // after a chosen message, such as the ReadyForQuery that ends a login.
    void freezeAfter(const QByteArray& serverBytes, int thawAfterMs = -1);
    // Passes on what waited, and goes on.
    void thaw();
    enum class Cut {
        BeforeProgramBytes, // the program's bytes that hold them are dropped
        AfterProgramBytes,  // ... passed on whole
        AfterServerBytes,   // the server's bytes are passed on up to their end, the rest dropped
        HalfOpen,           // as BeforeProgramBytes, but only the program's sides are closed
    };
    // At the next bytes that hold `bytes`, as `how` says, every connection is
    // closed, both sides; connections made later are closed at once while
    // `refuseAfter`. HalfOpen leaves the server's sides open, neither read nor
    // written until the relay goes: the server keeps each session, with its
    // transaction and locks, until its own timeouts end it, as when a client
    // machine vanishes without a word.
    void cutAt(const QByteArray& bytes, Cut how, bool refuseAfter = false);
    // Whether such a cut happened.
    bool hasCut() const { return m_cut; }
    // From now on a cancel request (a connection that opens with one) is
    // swallowed: never passed on, never answered, its connection kept open
    // until the relay goes, as by a network that loses it.
    void swallowCancelRequests() { m_swallowCancels = true; }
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
    std::atomic<bool> m_swallowCancels{false};
    std::mutex m_cutMutex;  // guards the texts armed by cutAt and freezeAfter
    QByteArray m_cutAt;
    Cut m_cutHow = Cut::AfterProgramBytes;
    bool m_refuseAfterCut = false;
    QByteArray m_freezeAt;
    int m_freezeThawAfterMs = -1;
    std::thread m_thread;
};

class TestDatabase;

// The alias of `database` (PostgreSQL) reached through a new relay, with the
// given StatementTimeout; the next statement opens a session through it.
std::unique_ptr<TcpRelay> relayTheAlias(TestDatabase& database, int statementTimeout);

} // namespace testsupport
