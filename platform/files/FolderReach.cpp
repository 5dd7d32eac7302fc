/*
 * Checks whether a folder answers: it stats the path, opens it and reads until one name other than
 * "." or ".." turns up, turning each errno into a user's words through LookupVerdict::reasonFor.
 * The timed form runs the same check on a detached thread and waits for it on a condition
 * variable. Because the answer sits in a shared object, the thread can finish and write it after
 * the caller has given up.
 */
#include "FolderReach.h"

#include "LookupVerdict.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qx {

QString FolderReach::whyNot(const QString& hostPath)
{
    const QByteArray path = QFile::encodeName(hostPath);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return LookupVerdict::reasonFor(errno);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("It is not a folder.");
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return LookupVerdict::reasonFor(errno);
    // One name is enough: a share answers, and a mount point it is not mounted on is empty.
    bool holdsSomething = false;
    // readdir returns null both at the end and on error, so errno is cleared before each call to
    // tell the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            holdsSomething = true;
            break;
        }
        errno = 0;
    }
    // Taken before closedir, which may change errno.
    const int readError = holdsSomething ? 0 : errno;
    ::closedir(dir);
    if (readError != 0)
        return LookupVerdict::reasonFor(readError);
    if (!holdsSomething)
        return QStringLiteral("The folder is empty: is the share or disc it stands for mounted?");
    return {};
}

QString FolderReach::whyNot(const QString& hostPath, std::chrono::milliseconds timeout)
{
    // Shared with the look, which may outlive this call.
    struct Answer {
        std::mutex mutex;
        std::condition_variable given;
        std::optional<QString> why;
    };
    const auto answer = std::make_shared<Answer>();
    std::thread([answer, hostPath] {
        QString why = whyNot(hostPath);
        const std::lock_guard lock(answer->mutex);
        answer->why = std::move(why);
        answer->given.notify_all();
    }).detach();
    std::unique_lock lock(answer->mutex);
    // The predicate covers spurious wakeups and an answer given before the wait began.
    if (!answer->given.wait_for(lock, timeout, [&] { return answer->why.has_value(); }))
        return LookupVerdict::reasonFor(ETIMEDOUT);
    return *answer->why;
}

}  // namespace qx
