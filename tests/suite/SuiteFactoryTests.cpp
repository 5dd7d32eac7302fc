/*
 * Checks the free create functions against the SuiteFactory that ScopedFactory installs. A
 * component's creator is broken while the factory is still local, and its create function must
 * then raise CannotCreateObject, while FileNotFound passes through unchanged. Nested scopes must
 * hand back the outer factory. File lookups and the system directory follow the factory's drive
 * table and systemDirectory, with a fallback when those are null. Each case builds its own
 * FakeSuiteState.
 */
#include "suite/SuiteFactory.h"

#include "support/FakeSuite.h"
#include "support/TempDir.h"

#include "platform/Error.h"
#include "support/ErrorNumber.h"

#include <gtest/gtest.h>

#include <functional>

using qx::test::errorNumberOf;

namespace qx::suite {
namespace {

using Create = std::function<void()>;

struct Component {
    const char* name;
    std::function<void(SuiteFactory&, int)> breakCreator;  // 0 empty, 1 null, 2 throws 429, 3 throws 53
    Create create;
};

// Any value above 2 falls to the default branch and throws FileNotFound. Case 2's error carries
// "registry" as its argument.
template <class T>
void breakIt(std::function<std::unique_ptr<T>()>& creator, int how)
{
    switch (how) {
    case 0: creator = nullptr; break;
    case 1: creator = [] { return std::unique_ptr<T>(); }; break;
    case 2:
        creator = []() -> std::unique_ptr<T> {
            throw classicError(err::CannotCreateObject, QStringLiteral("registry"));
        };
        break;
    default: creator = []() -> std::unique_ptr<T> { throw classicError(err::FileNotFound); }; break;
    }
}

// Built once, on the first call. Each entry pairs a way to break one creator with the create
// function that must then fail, so the 5 entries times the 4 cases below make 20 checks.
const std::vector<Component>& components()
{
    static const std::vector<Component> all{
        {"ServerSettings", [](SuiteFactory& f, int how) { breakIt(f.serverSettings, how); },
         [] { createServerSettings(); }},
        {"SettingsStore", [](SuiteFactory& f, int how) { breakIt(f.settingsStore, how); },
         [] { createSettingsStore(); }},
        {"SystemInfo", [](SuiteFactory& f, int how) { breakIt(f.systemInfo, how); }, [] { createSystemInfo(); }},
        {"FavoritesFolder", [](SuiteFactory& f, int how) { breakIt(f.favoritesFolder, how); },
         [] { createFavoritesFolder(); }},
        {"FavoritesStore", [](SuiteFactory& f, int how) { breakIt(f.favoritesStore, how); },
         [] { createFavoritesStore(); }},
    };
    return all;
}

TEST(SuiteFactory, ComponentThatCannotBeCreatedRaises429AndOtherErrorsPassUnchanged)
{
    struct Case {
        int how;
        long expected;
    };
    const Case cases[] = {{0, err::CannotCreateObject},
                          {1, err::CannotCreateObject},
                          {2, err::CannotCreateObject},
                          {3, err::FileNotFound}};
    for (const Component& c : components()) {
        for (const Case& k : cases) {
            auto state = std::make_shared<test::FakeSuiteState>();
            SuiteFactory f = test::fakeFactory(state);
            // The break is made on f before the move, and ScopedFactory then owns the broken
            // factory until this iteration ends.
            c.breakCreator(f, k.how);
            ScopedFactory scope(std::move(f));
            EXPECT_EQ(errorNumberOf(c.create), k.expected) << c.name << " case " << k.how;
        }
    }
    // A default-constructed factory must raise too, and the text checked is the classic
    // description of error 429.
    try {
        SuiteFactory f;
        ScopedFactory scope(std::move(f));
        createServerSettings();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.description(), QStringLiteral("ActiveX component can't create object"));
    }
}

TEST(SuiteFactory, ScopedFactoryRestoresThePreviousOne)
{
    auto outer = std::make_shared<test::FakeSuiteState>();
    outer->currentServer = QStringLiteral("outer");
    ScopedFactory outerScope(test::fakeFactory(outer));
    {
        auto inner = std::make_shared<test::FakeSuiteState>();
        inner->currentServer = QStringLiteral("inner");
        ScopedFactory innerScope(test::fakeFactory(inner));
        EXPECT_EQ(createServerSettings()->GetQXServer(), QStringLiteral("inner"));
    }
    EXPECT_EQ(createServerSettings()->GetQXServer(), QStringLiteral("outer"));
    // The count is 1, not 2, because the first call ran under the inner scope and was counted in
    // inner's state.
    EXPECT_EQ(outer->created.value(QStringLiteral("ServerSettings")), 1);
}

TEST(SuiteFactory, FileSystemAndSystemDirectoryFollowTheFactory)
{
    test::TempDir dir;
    auto state = std::make_shared<test::FakeSuiteState>();
    state->drives.set(QLatin1Char('D'), dir.mkdir(QStringLiteral("cd")), QStringLiteral("CD-ROM drive"));
    state->systemDirectory = dir.mkdir(QStringLiteral("system"));
    ScopedFactory scope(test::fakeFactory(state));
    dir.write(QStringLiteral("cd/Corvane/marker.xml"), "<m/>");
    // Drive D maps to dir/cd, so this path reaches the file written just above, through the
    // factory's drive table.
    EXPECT_TRUE(createFileSystem().FileExists(QStringLiteral("D:\\Corvane\\marker.xml")));
    EXPECT_TRUE(systemDirectory().startsWith(dir.file(QStringLiteral("system"))));

    SuiteFactory bare = test::fakeFactory(state);
    bare.driveTable = nullptr;
    bare.systemDirectory = nullptr;
    // This scope nests inside the first. With driveTable null the D: path no longer resolves, and
    // with systemDirectory null the result is the fixed fallback.
    ScopedFactory bareScope(std::move(bare));
    EXPECT_FALSE(createFileSystem().FileExists(QStringLiteral("D:\\Corvane\\marker.xml")));
    EXPECT_EQ(systemDirectory(), QStringLiteral("/etc/corvane/"));
}

}  // namespace
}  // namespace qx::suite
