#pragma once
// One instance per program file, user and desktop. The first instance holds a
// lock file named after the instance name, the user and the display, in the
// user's runtime folder, and listens on a local socket beside it. A later start
// finds the lock held: it asks the running instance over the socket to come to
// the front, waits for the answer, and ends. A held lock is a running instance
// whether or not its holder answers yet (it may still be starting, at its login
// for one); only a lock whose holder is gone is taken over. No message either way.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The program file's name without its folder and without a four-character
    // extension such as ".exe" when it has one.
    static QString instanceName(const QString& programPath);

    explicit SingleInstance(const QString& instanceName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance runs and has brought itself to the front:
    // the caller ends with exit code 0 without showing a window. False when
    // this is the first instance (or no lock can be made at all).
    bool raiseRunningInstance();

    // The main window is on screen: requests held until now, and every later
    // one, are answered by raiseRequested().
    void answerRaiseRequests();

    // The lock file and the socket, without their endings.
    QString markerPath() const;

signals:
    // A later start asked this instance to come to the front.
    void raiseRequested();

private:
    bool askRunningInstance();
    void listen();
    void answer(QLocalSocket* socket);

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_answering = false;
    QList<QPointer<QLocalSocket>> m_waiting;
};

// What a raise request does to the main window: restore it when minimised,
// otherwise bring it to the front.
void bringToFront(QWidget* window);
