// The suite configuration: any bytes as the INI file that every suite component reads.
// Reading never fails on what the file holds, and a value a component stores reads back
// as stored, whatever else the file held.
#include "../FuzzCheck.h"
#include "platform/Error.h"
#include "platform/files/FileSystem.h"
#include "suite/IniConfig.h"
#include "suite/IniSuite.h"
#include "suite/SuiteComponents.h"
#include "suite/SuiteFactory.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using namespace qx::suite;

// Reads every value the tab, the engine and the host read from the configuration.
void readEverything()
{
    const auto server = createServerSettings();
    (void)server->GetQXServer();
    (void)server->GetQXDefaultServer();
    (void)server->vGetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue);
    (void)server->vGetValueName(0x12345678, QStringLiteral("A\\/B\\\\%"), QStringLiteral(""));
    const auto store = createSettingsStore();
    (void)store->UseType();
    (void)store->ClientPath();
    const auto info = createSystemInfo();
    (void)info->UserName();
    for (const char* drive : {"D:", "e:\\", "Z:"}) {
        QString name = QLatin1String(drive);
        (void)info->GetDriveTypeForName(name);
    }
    (void)createFavoritesFolder()->Location();
    const qx::FileSystem fs = createFileSystem();
    (void)fs.hostPath(QStringLiteral("D:\\Corvane\\QX_Server\\Docs\\index.htm"));
    (void)systemDirectory();
    QString reference = QStringLiteral("Docs\\index.htm");
    (void)createFavoritesStore()->GetCompleteFilePath(reference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir scratch;
    static unsigned serial = 0;
    QX_FUZZ_CHECK(scratch.isValid());
    // A new name for every input: the components reuse what they read from a file
    // whose size and times look unchanged, and two inputs written within the same clock
    // tick can look exactly alike.
    const QString path = scratch.filePath(QStringLiteral("Corvane-%1.ini").arg(++serial));
    {
        QFile file(path);
        QX_FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        QX_FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    const ScopedFactory suite(iniSuiteFactory(path));

    readEverything();

    // Storing goes through the same file; what was stored is what is read next.
    try {
        QString folder = QStringLiteral("/srv/corvane server/");
        createServerSettings()->SetQXServer(folder, true);
        QX_FUZZ_CHECK(createServerSettings()->vGetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue)
                      == QLatin1String("True"));
        QX_FUZZ_CHECK(createServerSettings()->GetQXServer() == folder);
        createServerSettings()->SetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue, QStringLiteral("False"));
        QX_FUZZ_CHECK(createServerSettings()->GetQXServer() == createServerSettings()->GetQXDefaultServer());
        createSettingsStore()->setUseType(QStringLiteral("Client"));
        QX_FUZZ_CHECK(createSettingsStore()->UseType() == QLatin1String("Client"));
    } catch (const qx::Error&) {
        // Only a file that cannot be written may refuse a value; this one can.
        QX_FUZZ_CHECK(false);
    }
    readEverything();

    QFile::remove(path);
    return 0;
}
