/*
 * Pins the exact text LoadResString returns for each known id and the error it raises for an id it
 * does not know.
 */
#include "platform/Error.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Guards every text of the string table, character for character.
TEST(StringTable, EveryIdHasItsExactText)
{
    // Each text must match character for character, leading and trailing spaces included: 2004
    // begins with a space and 2011 ends with one. Some ids share a text, such as 103 and 112 or
    // 113 and 118, and each must still resolve on its own.
    const std::vector<std::pair<int, QString>> table{
        {101, QStringLiteral("Select area to manage:")},
        {102,
         QStringLiteral(
             "Note: Changes made from this tab affect only the Corvane client on which the QX Administration utility is running.")},
        {103, QStringLiteral("Corvane Server Selection")},
        {104, QStringLiteral("Use:")},
        {105, QStringLiteral("&System default server")},
        {106, QStringLiteral("&User preferred server")},
        {107, QStringLiteral("CD-&ROM")},
        {108, QStringLiteral("&Browse...")},
        {109, QStringLiteral("Path to selected server:")},
        {112, QStringLiteral("Corvane Server Selection")},
        {113, QStringLiteral("Verify User Favorites")},
        {114, QStringLiteral("Valid")},
        {115, QStringLiteral("Invalid")},
        {116, QStringLiteral("&Verify")},
        {117, QStringLiteral("Cancel v&erification")},
        {118, QStringLiteral("Verify User Favorites")},
        {119, QStringLiteral("Path to current user favorites:")},
        {1001, QStringLiteral("Error in Initializing DERuroriZIV")},
        {1002, QStringLiteral("Error in Browsing System Default Server")},
        {1003, QStringLiteral("Error in Browsing User Preferred Server")},
        {1004, QStringLiteral("Error in Browsing CD ROM")},
        {1005, QStringLiteral("Error Finding the Install Type")},
        {1006, QStringLiteral("Error in Accessing System Information")},
        {1007, QStringLiteral("Error in getting QXTOC path")},
        {1008, QStringLiteral("Error in creating report xml file")},
        {1009, QStringLiteral("Error in user favorites verification")},
        {1010, QStringLiteral("Error in Verifying Book xml file")},
        {1012, QStringLiteral("Error in forming the path of the favorite link.")},
        {1013, QStringLiteral("Error in checking heading nodes of the book")},
        {1014, QStringLiteral("Error in getting the bookmark associated with the link")},
        {1015, QStringLiteral("Error in transforming report Xml to HTML")},
        {1016, QStringLiteral("Error in adding report file to favorite infrastructure")},
        {1017, QStringLiteral("Error in accessing verify report xsl file")},
        {1018, QStringLiteral("Error forming the path of the favorite link")},
        {1019, QStringLiteral("Error in launching the QX Delivery Engine")},
        {1020, QStringLiteral("Error in Accessing the Connected Server Location")},
        {1021, QStringLiteral("Could not open the file.:")},
        {1022, QStringLiteral("Error in Verifying favorites.")},
        {2001, QStringLiteral("Invalid CD - Insert Corvane CD in CD-drive")},
        {2002,
         QStringLiteral("When using an alternate (e.g. networked) server, look for server location with a shared "
                        "DXR_Server folder and navigate to and select the Docs folder within this location "
                        "(i.e. ..\\DXR_Server\\ Corvane\\Docs\\)\" _")},
        {2003, QStringLiteral("Selecting user preferred server")},
        {2004, QStringLiteral(" User Favorite Verification Report is generated")},
        {2005, QStringLiteral("The generated report is saved in:")},
        {2006, QStringLiteral("Number of bad links found:")},
        {2007, QStringLiteral("Do you want to view the report now?")},
        {2008, QStringLiteral("OK")},
        {2009, QStringLiteral("Bad")},
        {2010, QStringLiteral("Verification process cancelled.")},
        {2011, QStringLiteral("Currently there are no user favorites available to verify. ")},
        {3001, QStringLiteral("Verification Terminated.")},
    };
    // The id is streamed with each failure, so a mismatch names the entry that broke.
    for (const auto& [id, text] : table)
        EXPECT_EQ(LoadResString(id), text) << id;
}

TEST(StringTable, UnknownIdRaises326)
{
    // Ids 110, 111, 1011 and 2012 fall in gaps between known ids, and 0 and -1 lie below all of
    // them. Each must raise rather than return a text.
    for (int id : {0, 110, 111, 1011, 2012, -1}) {
        try {
            LoadResString(id);
            // Reached only if LoadResString returned, so a found id fails the test instead of
            // being caught below.
            ADD_FAILURE() << "id " << id << " found";
        } catch (const Error& e) {
            // Every unknown id raises the same ResourceNotFound number. Its description must carry
            // the id, so the message shows which id was asked for.
            EXPECT_EQ(e.number(), err::ResourceNotFound);
            EXPECT_TRUE(e.description().contains(QString::number(id))) << e.what();
        }
    }
}

}  // namespace
}  // namespace qx
