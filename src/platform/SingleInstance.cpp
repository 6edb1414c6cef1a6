#include "platform/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstdio>

#include <unistd.h>

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "ok\n";
// How long a later start waits for the running instance's answer.
constexpr int kAnswerWait = 1000;

// The windows an operator works in, not menus, tooltips and the like.
bool isOperatorWindow(Qt::WindowType type) { return type == Qt::Window || type == Qt::Dialog; }

// The desktop the program shows on: the display, less an X screen number
// (":0.1" is a screen of the desktop ":0").
QByteArray desktopName()
{
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (!wayland.isEmpty())
        return "wayland:" + wayland;
    QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    display.remove(QRegularExpression(QStringLiteral("\\.\\d+$")));
    return display.toLocal8Bit();
}

} // namespace

QString SingleInstance::instanceName(const QString& programPath)
{
    QString name = QFileInfo(programPath).fileName();
    if (name.size() > 4 && name.at(name.size() - 4) == QLatin1Char('.'))
        name.chop(4);
    return name;
}

SingleInstance::SingleInstance(const QString& instanceName, QObject* parent)
    : QObject(parent), m_name(instanceName)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::markerPath() const
{
    // The user's own runtime folder; the user id and the desktop in the name
    // as well, for a system without one. Hashed: socket paths are short.
    const QByteArray key = m_name.toLower().toUtf8() + '|' + QByteArray::number(::getuid()) + '|' + desktopName();
    const QString name = QStringLiteral("/zov-instance-")
                         + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // A socket's path has room for about a hundred bytes.
    if (folder.isEmpty() || (folder + name).toLocal8Bit().size() > 90)
        folder = QDir::tempPath();
    return folder + name;
}

bool SingleInstance::raiseRunningInstance()
{
    m_lock = std::make_unique<QLockFile>(markerPath() + QStringLiteral(".lock"));
    // Only a lock whose holder has ended is stale, however old it is.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(kAnswerWait);
    for (;;) {
        if (m_lock->tryLock(0)) {
            listen();
            return false;
        }
        // No lock can be made at all: run unguarded.
        if (m_lock->error() != QLockFile::LockFailedError)
            return false;
        if (deadline.hasExpired()) {
            // The holder lives but does not answer: frozen, or busy outside
            // its event loop. It still gets the request once it runs again.
            std::fprintf(stderr, "%s: 이미 실행 중인 프로그램이 응답하지 않아 이 실행을 끝냅니다.\n",
                         qPrintable(m_name));
            return true;
        }
        if (askRunningInstance(deadline))
            return true;
        // The holder does not listen yet, or it has just ended: look again.
        QThread::msleep(unsigned(qBound(qint64(0), deadline.remainingTime(), qint64(50))));
    }
}

bool SingleInstance::askRunningInstance(const QDeadlineTimer& deadline)
{
    const auto remaining = [&deadline] { return int(qMax<qint64>(0, deadline.remainingTime())); };
    QLocalSocket socket;
    socket.connectToServer(markerPath() + QStringLiteral(".socket"));
    if (!socket.waitForConnected(remaining()))
        return false;
    socket.write(kRaise);
    // flush() may already have written everything, leaving nothing to wait for.
    if (!socket.flush())
        socket.waitForBytesWritten(remaining());
    // The connection drops if the holder ends first.
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
        socket.waitForReadyRead(remaining());
    return socket.canReadLine() && socket.readLine() == kRaised;
}

void SingleInstance::listen()
{
    const QString path = markerPath() + QStringLiteral(".socket");
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        // A socket left behind by a killed instance; we hold the lock, so it is ours to remove.
        QLocalServer::removeServer(path);
        m_server->listen(path);
    }
    // The window the operator worked in last; the program may not be active
    // when a request comes.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window && isOperatorWindow(window->type()))
            m_lastActive = window;
    });
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->canReadLine() && socket->readLine() == kRaise)
                    answer(socket);
            });
        }
    });
}

void SingleInstance::answer(QLocalSocket* socket)
{
    // The later start ends on the answer: give it before anything else.
    socket->write(kRaised);
    socket->flush();
    emit raiseRequested();
    bringForward();
}

void SingleInstance::bringForward()
{
    // A modal box or the login dialog first: the windows under it take no input.
    QWidget* window = QApplication::activeModalWidget();
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (!window && m_lastActive) {
        for (QWidget* w : windows) {
            if (w->windowHandle() == m_lastActive && w->isVisible())
                window = w;
        }
    }
    if (!window) {
        for (QWidget* w : windows) {
            if (w->isVisible() && isOperatorWindow(w->windowType()))
                window = w;
        }
    }
    // A request that came before any window existed is read only once an
    // event loop runs, and the first one runs with a box, the login dialog or
    // the entry form on screen. Nothing on screen: the program is ending.
    if (window)
        bringToFront(window);
}

void bringToFront(QWidget* window)
{
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->raise();
        window->activateWindow();
    }
}
