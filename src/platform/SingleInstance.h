#pragma once
// One instance per program file, user and desktop. The first instance holds a
// lock file named after the instance name, the user and the display, in the
// user's runtime folder, and listens on a local socket beside it from the
// moment it holds the lock. A later start finds the lock held: it asks the
// running instance over the socket to come to the front and ends, answered or
// not, within a second. The running instance answers whenever its event loop
// runs, also under a message box or its login dialog. Only a lock whose holder
// is gone is taken over.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWidget;
class QWindow;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The program file's name without its folder and without a four-character
    // extension such as ".exe" when it has one.
    static QString instanceName(const QString& programPath);

    explicit SingleInstance(const QString& instanceName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance runs: it was asked to come to the front, and
    // the caller ends with exit code 0 without showing a window. False when
    // this is the first instance (or no lock can be made at all); it answers
    // later starts from now on.
    bool raiseRunningInstance();

    // The lock file and the socket, without their endings.
    QString markerPath() const;

signals:
    // A later start asked this instance to come to the front.
    void raiseRequested();

private:
    bool askRunningInstance(const QDeadlineTimer& deadline);
    void listen();
    void answer(QLocalSocket* socket);
    void bringForward();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QPointer<QWindow> m_lastActive;
};

// What a raise request does to a window: restore it when minimised, otherwise
// bring it to the front.
void bringToFront(QWidget* window);
