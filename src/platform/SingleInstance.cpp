#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

namespace {
const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "ok\n";
}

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

QString SingleInstance::key() const
{
    // Per user, so that two users of one machine do not meet; hashed, since
    // socket names are short and must not carry odd characters.
    const QByteArray user = qgetenv("USER").isEmpty() ? qgetenv("USERNAME") : qgetenv("USER");
    const QByteArray hash = QCryptographicHash::hash(m_name.toLower().toUtf8() + '|' + user, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("zov-instance-") + QString::fromLatin1(hash);
}

bool SingleInstance::raiseRunningInstance()
{
    m_lock = std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + key() + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(key());
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(kRaise);
    // flush() may already have written everything, leaving nothing to wait for.
    if (!socket.flush())
        socket.waitForBytesWritten(2000);
    // The answer tells us the running instance really took the request.
    if (!socket.waitForReadyRead(3000))
        return false;
    return socket.readAll().startsWith(kRaised);
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(key())) {
        // A socket left behind by a killed instance; we hold the lock, so it is ours to remove.
        QLocalServer::removeServer(key());
        m_server->listen(key());
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().startsWith(kRaise))
                    return;
                emit raiseRequested();
                socket->write(kRaised);
                socket->flush();
            });
        }
    });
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
