/*
 * Builds a suite::SuiteFactory whose creators all share one FakeSuiteState. Each creator counts
 * its creation under the component's name, throws the number set in failCreate if there is one,
 * and otherwise makes a fake that holds the same state. Each fake member first passes through
 * Base::call, which logs "Component.member" and throws if failCall names the component. Only then
 * does it read or write its state field. Values a test puts in the state after the factory is
 * built are still seen, because nothing is copied out at build time.
 */
#include "FakeSuite.h"

#include "platform/Error.h"

namespace qx::test {

namespace {

// Joins hive, key and value name with backslashes. For example, hive 1, key "A" and name "B" give
// "1\A\B". userServer and setUserServer build the same key, so a value set through SetValueName
// can be read back through userServer.
QString registryKey(qint32 hive, const QString& key, const QString& name)
{
    return QString::number(hive) + QLatin1Char('\\') + key + QLatin1Char('\\') + name;
}

class Base {
protected:
    Base(std::shared_ptr<FakeSuiteState> s, QString name) : s_(std::move(s)), name_(std::move(name)) {}
    // The call is logged before the failCall check, so a member that throws still shows in calls.
    // failCall is keyed by component name, so every member of that component fails with the same
    // number.
    void call(const char* member)
    {
        s_->calls << name_ + QLatin1Char('.') + QLatin1String(member);
        if (auto it = s_->failCall.constFind(name_); it != s_->failCall.constEnd())
            throw classicError(*it);
    }
    std::shared_ptr<FakeSuiteState> s_;
    QString name_;
};

class FakeServerSettings : public suite::ServerSettings, Base {
public:
    explicit FakeServerSettings(std::shared_ptr<FakeSuiteState> s)
        : Base(std::move(s), QStringLiteral("ServerSettings"))
    {
    }
    QString GetQXServer() override
    {
        call("GetQXServer");
        return s_->currentServer;
    }
    QString GetQXDefaultServer() override
    {
        call("GetQXDefaultServer");
        return s_->defaultServer;
    }
    // A true flag also stores "True" under the user-server value; a false flag leaves that value
    // as it was.
    void SetQXServer(QString& folder, bool flag) override
    {
        call("SetQXServer");
        s_->currentServer = folder;
        if (flag)
            s_->setUserServer(QStringLiteral("True"));
    }
    // A key never set yields an empty QString, because QMap::value returns a default-constructed
    // value.
    QString vGetValueName(qint32 hive, const QString& key, const QString& name) override
    {
        call("vGetValueName");
        return s_->registry.value(registryKey(hive, key, name));
    }
    void SetValueName(qint32 hive, const QString& key, const QString& name, const QString& value) override
    {
        call("SetValueName");
        s_->registry[registryKey(hive, key, name)] = value;
    }
};

class FakeSettingsStore : public suite::SettingsStore, Base {
public:
    explicit FakeSettingsStore(std::shared_ptr<FakeSuiteState> s) : Base(std::move(s), QStringLiteral("SettingsStore"))
    {
    }
    QString UseType() override
    {
        call("UseType");
        return s_->useType;
    }
    void setUseType(const QString& v) override
    {
        call("setUseType");
        s_->useType = v;
    }
    QString ClientPath() override
    {
        call("ClientPath");
        return s_->clientPath;
    }
};

class FakeSystemInfo : public suite::SystemInfo, Base {
public:
    explicit FakeSystemInfo(std::shared_ptr<FakeSuiteState> s) : Base(std::move(s), QStringLiteral("SystemInfo")) {}
    // A drive absent from driveTypes gives an empty string.
    QString GetDriveTypeForName(QString& drive) override
    {
        call("GetDriveTypeForName");
        return s_->driveTypes.value(drive);
    }
    QString UserName() override
    {
        call("UserName");
        return s_->userName;
    }
};

class FakeFavoritesFolder : public suite::FavoritesFolder, Base {
public:
    explicit FakeFavoritesFolder(std::shared_ptr<FakeSuiteState> s)
        : Base(std::move(s), QStringLiteral("FavoritesFolder"))
    {
    }
    QString Location() override
    {
        call("Location");
        return s_->location;
    }
};

class FakeFavoritesStore : public suite::FavoritesStore, Base {
public:
    explicit FakeFavoritesStore(std::shared_ptr<FakeSuiteState> s)
        : Base(std::move(s), QStringLiteral("FavoritesStore"))
    {
    }
    // Logs the ref and returns prefix plus ref. For example, prefix "/f/" and ref "a" give "/f/a".
    QString GetCompleteFilePath(QString& ref) override
    {
        call("GetCompleteFilePath");
        s_->storeCalls << QStringLiteral("GetCompleteFilePath ") + ref;
        return s_->completeFilePathPrefix + ref;
    }
    // The line is added to storeCalls before the hook runs, so onAddNodeToFav already finds its
    // own call recorded there.
    void AddNodeToFav(const QString& link) override
    {
        call("AddNodeToFav");
        s_->storeCalls << QStringLiteral("AddNodeToFav ") + link;
        if (s_->onAddNodeToFav)
            s_->onAddNodeToFav(link);
    }
    void AddBookFileToFav(QString& acro, QString& path, QString& name, qint32& kind) override
    {
        call("AddBookFileToFav");
        // The first arg fills %1 to %3 with the strings; the second fills %4 with the number. Acro
        // "X", path "p", name "n" and kind 3 log "AddBookFileToFav X|p|n|3".
        s_->storeCalls << QStringLiteral("AddBookFileToFav %1|%2|%3|%4").arg(acro, path, name).arg(kind);
    }
};

// The lambda holds the shared_ptr, so the state lives as long as any creator does. The creation is
// counted before the failCreate check, so a creation that throws is still counted.
template <class T, class Fake>
std::function<std::unique_ptr<T>()> creator(std::shared_ptr<FakeSuiteState> s, const QString& name)
{
    return [s, name]() -> std::unique_ptr<T> {
        s->created[name] += 1;
        if (auto it = s->failCreate.constFind(name); it != s->failCreate.constEnd())
            throw classicError(*it);
        return std::make_unique<Fake>(s);
    };
}

}  // namespace

QString FakeSuiteState::userServer() const
{
    return registry.value(registryKey(suite::kHKeyCurrentUser, suite::kCorvaneKey, suite::kUserServerValue));
}

void FakeSuiteState::setUserServer(const QString& value)
{
    registry[registryKey(suite::kHKeyCurrentUser, suite::kCorvaneKey, suite::kUserServerValue)] = value;
}

// Sums the creations of every component, including those that threw.
int FakeSuiteState::totalCreated() const
{
    int n = 0;
    for (int c : created)
        n += c;
    return n;
}

suite::SuiteFactory fakeFactory(const std::shared_ptr<FakeSuiteState>& state)
{
    suite::SuiteFactory f;
    f.serverSettings = creator<suite::ServerSettings, FakeServerSettings>(state, QStringLiteral("ServerSettings"));
    f.settingsStore = creator<suite::SettingsStore, FakeSettingsStore>(state, QStringLiteral("SettingsStore"));
    f.systemInfo = creator<suite::SystemInfo, FakeSystemInfo>(state, QStringLiteral("SystemInfo"));
    f.favoritesFolder = creator<suite::FavoritesFolder, FakeFavoritesFolder>(state, QStringLiteral("FavoritesFolder"));
    f.favoritesStore = creator<suite::FavoritesStore, FakeFavoritesStore>(state, QStringLiteral("FavoritesStore"));
    // Returns the state's value as it is at each call.
    f.driveTable = [state] { return state->drives; };
    f.systemDirectory = [state] { return state->systemDirectory; };
    return f;
}

}  // namespace qx::test
