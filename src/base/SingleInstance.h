#pragma once
// "A top-level window with this title exists" across processes: the instance
// that owns a title listens on a per-user local socket named from it. A socket
// left behind by a crashed instance answers no connection and is taken over.

#include <QString>
#include <memory>

class QLocalServer;

class TInstanceClaim {
public:
    TInstanceClaim();
    ~TInstanceClaim();
    TInstanceClaim(const TInstanceClaim&) = delete;
    TInstanceClaim& operator=(const TInstanceClaim&) = delete;

    // Takes the title for this process. False when a live instance holds it.
    bool Claim(const QString& title);

private:
    std::unique_ptr<QLocalServer> server_;
};

// The socket of a title: per user, named from a digest of the exact title.
QString InstanceSocketPath(const QString& title);

// True when a live process holds the title.
bool InstanceHoldsTitle(const QString& title);
