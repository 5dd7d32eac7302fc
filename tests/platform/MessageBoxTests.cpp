/*
 * Tests two message-box implementations that show no window. The console one prints each box as
 * "title: text" to a stream and answers from the answer it was built with, and the logging one
 * wraps it and appends one JSON object per box to a file. The scripted one records boxes and
 * answers from a queue. An empty title comes out as "DE_VERArivurERE" in the print, the log and
 * the record.
 */
#include "platform/ConsoleMessageBoxes.h"
#include "support/ScriptedMessageBoxes.h"

#include "support/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>

namespace qx {
namespace {

// Returns everything written to the stream so far, read in 512-byte chunks until fread yields
// nothing.
QByteArray readStream(std::FILE* f)
{
    // Writes left the position at the end, so without the rewind nothing would be read.
    std::rewind(f);
    QByteArray all;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        all.append(buf, qsizetype(n));
    return all;
}

TEST(MessageBoxes, ConsolePrintsAndLogFileGetsOneJsonLinePerBox)
{
    test::TempDir dir;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // Built to answer Yes: a Yes/No box gets Yes and an Ok-only box gets Ok, as the cases expect.
    ConsoleMessageBoxes console(BoxAnswer::Yes, out);
    const QString log = dir.file(QStringLiteral("dialogs.jsonl"));
    LoggingMessageBoxes logging(console, log);

    struct Case {
        QString text, title;
        BoxIcon icon;
        BoxButtons buttons;
        BoxAnswer answer;
        const char* json;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Verification Terminated."), QString(), BoxIcon::Information, BoxButtons::Ok, BoxAnswer::Ok,
         R"({"answer":"ok","buttons":"ok","icon":"information","text":"Verification Terminated.","title":"DE_VERArivurERE"})"},
        {QStringLiteral("line1\r\n\r\n\"quoted\""), QStringLiteral("User Favorites Verification"), BoxIcon::None,
         BoxButtons::YesNo, BoxAnswer::Yes,
         R"({"answer":"yes","buttons":"yesno","icon":"none","text":"line1\r\n\r\n\"quoted\"","title":"User Favorites Verification"})"},
        {QStringLiteral("x"), QStringLiteral("t"), BoxIcon::Exclamation, BoxButtons::Ok, BoxAnswer::Ok,
         R"({"answer":"ok","buttons":"ok","icon":"exclamation","text":"x","title":"t"})"},
        {QStringLiteral("y"), QStringLiteral("t"), BoxIcon::Critical, BoxButtons::Ok, BoxAnswer::Ok,
         R"({"answer":"ok","buttons":"ok","icon":"critical","text":"y","title":"t"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logging.show(c.text, c.title, c.icon, c.buttons), c.answer);

    const QList<QByteArray> lines = test::TempDir::read(log).split('\n');
    ASSERT_EQ(lines.size(), qsizetype(cases.size()) + 1);  // last one empty after the final newline
    for (size_t i = 0; i < cases.size(); ++i) {
        // Objects are compared rather than raw lines, so the key order of the log does not matter.
        // Text holding CR LF is escaped in the JSON and stays on its one line.
        const QJsonObject got = QJsonDocument::fromJson(lines.at(qsizetype(i))).object();
        const QJsonObject want = QJsonDocument::fromJson(cases[i].json).object();
        EXPECT_EQ(got, want) << lines.at(qsizetype(i)).constData();
    }
    EXPECT_TRUE(lines.last().isEmpty());

    // The console prints the text raw, CR LF and quotes included, and ends each box with a
    // newline.
    EXPECT_EQ(readStream(out),
              QByteArray("DE_VERArivurERE: Verification Terminated.\n"
                         "User Favorites Verification: line1\r\n\r\n\"quoted\"\n"
                         "t: x\nt: y\n"));
    std::fclose(out);
}

TEST(MessageBoxes, ScriptedRecordsAndAnswersFromQueue)
{
    ScriptedMessageBoxes boxes;
    int hookCalls = 0;
    // The hook runs once per show and already sees the substituted title on the box that was given
    // an empty one.
    boxes.setOnShow([&](const ScriptedMessageBoxes::Box& box) {
        ++hookCalls;
        EXPECT_FALSE(box.title.isEmpty());
    });
    // The Ok-only box takes Ok without using the queued answer. The first Yes/No box takes the
    // Yes, and the second gets No with the queue empty.
    boxes.queueAnswer(BoxAnswer::Yes);
    EXPECT_EQ(boxes.show(QStringLiteral("a"), QString(), BoxIcon::None, BoxButtons::Ok), BoxAnswer::Ok);
    EXPECT_EQ(boxes.show(QStringLiteral("b"), QStringLiteral("T"), BoxIcon::None, BoxButtons::YesNo), BoxAnswer::Yes);
    EXPECT_EQ(boxes.show(QStringLiteral("c"), QStringLiteral("T"), BoxIcon::None, BoxButtons::YesNo), BoxAnswer::No);
    ASSERT_EQ(boxes.boxes().size(), 3);
    EXPECT_EQ(boxes.boxes().at(0).title, QStringLiteral("DE_VERArivurERE"));
    EXPECT_EQ(boxes.boxes().at(1).answer, BoxAnswer::Yes);
    EXPECT_EQ(boxes.boxes().at(2).answer, BoxAnswer::No);
    EXPECT_EQ(hookCalls, 3);
}

}  // namespace
}  // namespace qx
