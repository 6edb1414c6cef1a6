#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <unistd.h>

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "ok\n";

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
    for (;;) {
        if (m_lock->tryLock(0)) {
            listen();
            return false;
        }
        // No lock can be made at all: run unguarded.
        if (m_lock->error() != QLockFile::LockFailedError)
            return false;
        if (askRunningInstance())
            return true;
        // The holder does not listen yet, or it has just ended: look again.
        QThread::msleep(100);
    }
}

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(markerPath() + QStringLiteral(".socket"));
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kRaise);
    // flush() may already have written everything, leaving nothing to wait for.
    if (!socket.flush())
        socket.waitForBytesWritten(1000);
    // The running instance answers once its window is on screen, however long
    // it takes to start; the connection drops if it ends first.
    QByteArray answer;
    while (socket.state() == QLocalSocket::ConnectedState && !answer.contains('\n')) {
        socket.waitForReadyRead(1000);
        answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer.startsWith(kRaised);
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
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().startsWith(kRaise))
                    return;
                if (m_answering)
                    answer(socket);
                else
                    m_waiting << socket;
            });
        }
    });
}

void SingleInstance::answerRaiseRequests()
{
    m_answering = true;
    const QList<QPointer<QLocalSocket>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QLocalSocket>& socket : waiting) {
        if (socket)
            answer(socket);
    }
}

void SingleInstance::answer(QLocalSocket* socket)
{
    emit raiseRequested();
    socket->write(kRaised);
    socket->flush();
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
