/*
 * Keeps the process-wide SuiteFactory, turns its creators into components or error 429, and turns
 * its optional sources into values with defaults. Every call reads factory() anew, so setFactory
 * or a ScopedFactory takes effect at the next creation. The factory itself is built on first use
 * from the default INI factory.
 */
#include "SuiteFactory.h"

#include "IniSuite.h"
#include "SettingsTable.h"
#include "platform/Error.h"
#include "platform/files/SystemDirectory.h"

namespace qx::suite {

namespace {

// A creator that is missing, gives nothing or reports 429 itself all mean the same to
// the caller: the component is not available on this machine. Other errors of a
// creator travel unchanged.
template <class T>
std::unique_ptr<T> create(const std::function<std::unique_ptr<T>()>& creator)
{
    if (!creator)
        throw classicError(err::CannotCreateObject);
    std::unique_ptr<T> component;
    try {
        component = creator();
    } catch (const Error& e) {
        // A creator's own 429 is replaced by a fresh classicError of the same number, matching the
        // empty and null cases; any other Error is rethrown as it was.
        if (e.number() == err::CannotCreateObject)
            throw classicError(err::CannotCreateObject);
        throw;
    }
    if (!component)
        throw classicError(err::CannotCreateObject);
    return component;
}

}  // namespace

SuiteFactory& factory()
{
    static SuiteFactory current = defaultIniSuiteFactory();
    return current;
}

SuiteFactory setFactory(SuiteFactory replacement)
{
    // The old factory is moved out before the replacement is moved in, so the caller gets back the
    // creators that were in force.
    SuiteFactory previous = std::move(factory());
    factory() = std::move(replacement);
    return previous;
}

std::unique_ptr<ServerSettings> createServerSettings()
{
    return create(factory().serverSettings);
}

std::unique_ptr<SettingsStore> createSettingsStore()
{
    return create(factory().settingsStore);
}

std::unique_ptr<SystemInfo> createSystemInfo()
{
    return create(factory().systemInfo);
}

std::unique_ptr<FavoritesFolder> createFavoritesFolder()
{
    return create(factory().favoritesFolder);
}

std::unique_ptr<FavoritesStore> createFavoritesStore()
{
    return create(factory().favoritesStore);
}

FileSystem createFileSystem()
{
    const auto& source = factory().driveTable;
    // The file size limit comes from readLimits(), so a factory without a drive table still keeps
    // its configured limits.
    return FileSystem(source ? source() : DriveTable{}, readLimits().fileSize);
}

ReadLimits readLimits()
{
    const auto& source = factory().readLimits;
    return source ? source() : ReadLimits{};
}

QString systemDirectory()
{
    const auto& source = factory().systemDirectory;
    return qx::systemDirectory(source ? source() : QString());
}

std::chrono::milliseconds favoritesLockWait()
{
    const auto& source = factory().favoritesLockWait;
    // No source: the setting's default, 20 seconds, returned as 20000 milliseconds.
    return source ? source() : std::chrono::seconds(*settings::kLockWait.byDefault);
}

QString configurationFile()
{
    const auto& source = factory().configurationFile;
    return source ? source() : QString();
}

int testsInFlight()
{
    const auto& source = factory().testsInFlight;
    return source ? source() : 0;
}

QString metricsFile()
{
    const auto& source = factory().metricsFile;
    return source ? source() : QString();
}

std::chrono::milliseconds lookupTimeout()
{
    const auto& source = factory().lookupTimeout;
    // No source: the default of 30 seconds, returned as 30000 milliseconds.
    return source ? source() : std::chrono::seconds(*settings::kLookupTimeout.byDefault);
}

}  // namespace qx::suite
