#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 300;

bool SomeoneListens(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    const bool connected = socket.waitForConnected(kConnectTimeoutMs);
    socket.abort();
    return connected;
}

} // namespace

// Per-user folder for the sockets: the runtime folder when the desktop has
// one, else the temporary folder with the user id in the name.
QString InstanceSocketPath(const QString& title) {
    const QByteArray digest =
        QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return QDir(folder).filePath(
        QStringLiteral("sevra-%1-%2").arg(getuid()).arg(QString::fromLatin1(digest)));
}

TInstanceClaim::TInstanceClaim() = default;
TInstanceClaim::~TInstanceClaim() = default;

bool TInstanceClaim::Claim(const QString& title) {
    const QString path = InstanceSocketPath(title);
    // Two instances started together must not both find the socket stale.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(2 * kConnectTimeoutMs))
        return false;
    if (SomeoneListens(path))
        return false;
    QLocalServer::removeServer(path); // left behind by an instance that crashed
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        server_.reset();
        return false;
    }
    // A probe only asks whether we are here; close what it opened.
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* probe = server_->nextPendingConnection()) {
            probe->abort();
            probe->deleteLater();
        }
    });
    return true;
}

bool InstanceHoldsTitle(const QString& title) {
    return SomeoneListens(InstanceSocketPath(title));
}
