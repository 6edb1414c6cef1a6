#pragma once
// One instance per program file and user. The first instance holds a lock
// file named after the instance name and listens on a local socket of the same
// name; a second start finds the lock taken, asks the running instance over
// the socket to come to the front, and ends. When the running instance cannot
// be reached, the new one starts as a first instance. No message either way.

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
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

    // True when another instance runs and has been asked to come to the front:
    // the caller ends with exit code 0 without showing a window.
    bool raiseRunningInstance();

signals:
    // A later start asked this instance to come to the front.
    void raiseRequested();

private:
    void listen();
    QString key() const;

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

// What a raise request does to the main window: restore it when minimised,
// otherwise bring it to the front.
void bringToFront(QWidget* window);
