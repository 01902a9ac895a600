// Random bytes as a backup archive: the check must refuse or accept without
// a crash, a hang or a leak, and hand out the database exactly when it accepts.

#include "BackupArchive.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TArchiveCheck check = CheckArchiveBytes(bytes);
    if (check.Problem == TArchiveProblem::None && check.Database.isEmpty())
        std::abort(); // accepted, yet nothing to restore
    if (check.Problem != TArchiveProblem::None && !check.Database.isEmpty())
        std::abort(); // refused, yet a database handed out
    return 0;
}
