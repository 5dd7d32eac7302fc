#pragma once

#include "SuiteComponents.h"
#include "platform/files/DriveTable.h"
#include "platform/files/FileSystem.h"
#include "platform/files/ReadLimits.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace qx::suite {

// How the library obtains the suite's components, the drive table and the system
// directory. One process-wide instance (suite::factory()); tests replace it with fakes
// or with creators that fail. A creator that is empty or returns nothing makes the
// create* functions raise error 429.
struct SuiteFactory {
    std::function<std::unique_ptr<ServerSettings>()> serverSettings;
    std::function<std::unique_ptr<SettingsStore>()> settingsStore;
    std::function<std::unique_ptr<SystemInfo>()> systemInfo;
    std::function<std::unique_ptr<FavoritesFolder>()> favoritesFolder;
    std::function<std::unique_ptr<FavoritesStore>()> favoritesStore;
    std::function<DriveTable()> driveTable;    // empty: no drive mapped
    std::function<QString()> systemDirectory;  // empty: the platform default
    std::function<ReadLimits()> readLimits;    // empty: the defaults
    // How long a run waits for the favourites that another program holds; empty: the
    // default of [FavoritesFolder] LockWait.
    std::function<std::chrono::milliseconds()> favoritesLockWait;
    // Where the settings are kept, for messages about them; empty: not in a file.
    std::function<QString()> configurationFile;
    // How many existence tests a verification makes at once; empty or 0: chosen by the
    // file system (several on a network share, one at a time on a local disk).
    std::function<int()> testsInFlight;
    // Where a command-line verification writes its figures for monitoring; empty: nowhere.
    std::function<QString()> metricsFile;
    // How long a verification waits for a share to answer one existence test; empty: the
    // default of [FileSystem] LookupTimeout.
    std::function<std::chrono::milliseconds()> lookupTimeout;
};

// The factory the library uses now (the INI-backed one until replaced).
SuiteFactory& factory();
// Replaces the factory; returns the previous one.
SuiteFactory setFactory(SuiteFactory replacement);

// Replaces the factory for a scope (tests).
class ScopedFactory {
public:
    explicit ScopedFactory(SuiteFactory replacement) : previous_(setFactory(std::move(replacement))) {}
    ~ScopedFactory() { setFactory(std::move(previous_)); }
    ScopedFactory(const ScopedFactory&) = delete;
    ScopedFactory& operator=(const ScopedFactory&) = delete;

private:
    SuiteFactory previous_;
};

std::unique_ptr<ServerSettings> createServerSettings();
std::unique_ptr<SettingsStore> createSettingsStore();
std::unique_ptr<SystemInfo> createSystemInfo();
std::unique_ptr<FavoritesFolder> createFavoritesFolder();
std::unique_ptr<FavoritesStore> createFavoritesStore();
// A file-system object that maps drive names through the factory's drive table and
// reads files within the factory's limits.
FileSystem createFileSystem();
// How much of a file the library reads (and of a page it writes).
ReadLimits readLimits();
// The system directory ending with a separator, or empty.
QString systemDirectory();
// How long to wait for favourites another program holds.
std::chrono::milliseconds favoritesLockWait();
// The file the settings are kept in, or empty (for messages).
QString configurationFile();
// Existence tests a verification makes at once: a number from 1, or 0 for the file
// system's choice.
int testsInFlight();
// Where a command-line verification writes its figures for monitoring, or empty.
QString metricsFile();
// How long a verification waits for a share to answer one existence test.
std::chrono::milliseconds lookupTimeout();

}  // namespace qx::suite
