// The bookmark of a link when letter case or characters outside ASCII decide whether the
// link ends with a document extension.
#include "VerifyFixture.h"

namespace {

TEST_F(CVerifyUserFavTest, BookmarkFollowsTheFirstExtensionInAnyCaseAndAlphabet)
{
    const struct {
        const char* link;
        const char* bookmark;
    } cases[] = {
        {"x.htm#a.PDF", ""},
        {"x.pdf#a.pdf", "#a.pdf"},
        {"x.htm#y.htm", "#y.htm"},
        {"a.xml#b.XmL", "#b.XmL"},
        {"a#b.HTML", ""},
        {"a#b.HtMl#c", "#c"},
        {"\xc3\x9cn\xc3\xaf"
         "code.htm#top",
         "#top"},
        {"\xc3\x9cn\xc3\xaf#a.HTM", ""},
        {"\xc4\xb0.htm#a.htm", "#a.htm"},
        {"\xc4\xb0#a.PDF", ""},
        {"caf\xc3\xa9#\xc3\xa9t\xc3\xa9", "#\xc3\xa9t\xc3\xa9"},
    };
    auto engine = bare();
    for (const auto& c : cases)
        EXPECT_EQ(funReturnBookmark(*engine, QString::fromUtf8(c.link)), QString::fromUtf8(c.bookmark)) << c.link;
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

}  // namespace
