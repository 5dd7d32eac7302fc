#include "platform/xml/Xml.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace qx::xml {
namespace {

// A favourites file is loaded, changed and saved back by every run: whatever load()
// accepts must come back from its own saved copy unchanged, or the next run finds no
// favourites. libxml2 writes namespace names unescaped, so names it cannot write back
// are refused on load instead.
TEST(XmlSaveBack, EveryAcceptedNamespaceNameSurvivesSaving)
{
    struct Case {
        const char* what;
        QByteArray document;
        bool accepted;
    };
    const Case cases[] = {
        {"plain URI", R"(<a xmlns="urn:qx" xmlns:p="http://example.com/ns"><p:b/></a>)", true},
        {"escaped ampersand", R"(<a xmlns:p="http://example.com/?a=1&amp;b=2"><p:b/></a>)", true},
        {"escaped quotes", R"(<a xmlns:p='http://example.com/"q"'><p:b/></a>)", true},
        {"less-than sign", R"(<a xmlns:p="http://x&lt;y"><p:b/></a>)", false},
        {"less-than, default namespace", R"(<a><b xmlns="urn:&lt;"/></a>)", false},
        {"line break", R"(<a xmlns:p="urn:a&#10;b"><p:b/></a>)", false},
        {"tab", R"(<a><b xmlns:p="urn:a&#9;b"/></a>)", false},
        {"carriage return", R"(<a xmlns="urn:a&#13;b"/>)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const QString path = dir.write(QStringLiteral("QX_TOC.xml"), c.document);
        Document doc;
        const bool loaded = doc.load(path, qx::ReadLimits{});
        EXPECT_EQ(loaded, c.accepted) << doc.parseError().toStdString();
        if (!loaded) {
            EXPECT_TRUE(doc.parseError().contains(QLatin1String("namespace"))) << doc.parseError().toStdString();
            continue;
        }
        const QByteArray first = doc.toXml();
        doc.save(path);
        Document again;
        const bool reloaded = again.load(path, qx::ReadLimits{});
        EXPECT_TRUE(reloaded) << again.parseError().toStdString();
        if (reloaded) {
            EXPECT_EQ(again.toXml(), first);
        }
    }
}

}  // namespace
}  // namespace qx::xml
