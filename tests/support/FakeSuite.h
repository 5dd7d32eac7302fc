#pragma once

#include "suite/SuiteFactory.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace qx::test {

// An in-memory suite for tests. Every component created by factory() reads and writes
// this one state, and every creation and call is counted, so a test can tell what the
// library contacted. Set failCreate for a component name ("ServerSettings", ...) to make
// its creation raise 429; set failCall to make every member of it raise that error.
struct FakeSuiteState {
    QString currentServer;
    QString defaultServer;
    QMap<QString, QString> registry;  // key: "<hive>\\<key>\\<value name>"
    QString useType;
    QString clientPath;
    QString userName;
    QString location;
    QMap<QString, QString> driveTypes;  // "D:" -> "CD-ROM drive"
    DriveTable drives;
    QString systemDirectory;

    // FavoritesStore behaviour: GetCompleteFilePath returns completeFilePathPrefix + ref.
    QString completeFilePathPrefix;
    QStringList
        storeCalls;  // "AddNodeToFav <link>", "AddBookFileToFav <acro>|<path>|<name>|<n>", "GetCompleteFilePath <ref>"
    // Runs inside AddNodeToFav (e.g. to write the new book into a fixture file).
    std::function<void(const QString&)> onAddNodeToFav;

    QMap<QString, int> created;  // component name -> creations
    QStringList calls;           // "ServerSettings.GetQXServer", ...
    QMap<QString, long> failCreate;
    QMap<QString, long> failCall;

    QString userServer() const;  // the stored "User Server" value
    void setUserServer(const QString& value);
    int totalCreated() const;
};

// A factory over the shared state (kept alive by the factory's creators).
suite::SuiteFactory fakeFactory(const std::shared_ptr<FakeSuiteState>& state);

}  // namespace qx::test
