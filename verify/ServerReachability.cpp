#include "ServerReachability.h"

#include "platform/StringTable.h"
#include "platform/files/FolderReach.h"

namespace {

constexpr int kUnreachableText = 3003;
const QString kCrLf2 = QStringLiteral("\r\n\r\n");

// Whether the folder names a place on this machine: a drive without a root, a network
// share or a web address does not (FileSystem sends them below a device, where nothing is).
bool namesNoPlace(const QString& mapped)
{
    return mapped.startsWith(QLatin1String("/dev/null/"));
}

}  // namespace

// The folder as written, mapped without a look at it: the look is the one made under the
// timeout.
QString ServerReachability::whyNot(const qx::FileSystem& fs, const QString& server, std::chrono::milliseconds timeout)
{
    if (server.trimmed().isEmpty())
        return {};
    const QString mapped = fs.mapped(server);
    if (namesNoPlace(mapped))
        return QStringLiteral(
            "No folder of this machine stands for it (a drive without a folder, a network share "
            "or a web address).");
    return qx::FolderReach::whyNot(mapped, timeout);
}

bool ServerReachability::confirm(const qx::FileSystem& fs, const QString& server, std::chrono::milliseconds timeout,
                                 qx::MessageBoxes& boxes)
{
    const QString why = whyNot(fs, server, timeout);
    if (why.isEmpty())
        return true;
    const QString mapped = fs.mapped(server);
    const QString shown = namesNoPlace(mapped) ? server : mapped;
    boxes.inform(qx::LoadResString(kUnreachableText) + kCrLf2 + shown + kCrLf2 + why, QString(),
                 qx::BoxIcon::Exclamation);
    return false;
}
