/*
 * Tests the error reporting helpers. It covers the Reporter's ways of turning an Error into one
 * message box and a stored text, and the wrappers that run a procedure's body and report, pass on,
 * silence or ignore what it throws. It also covers the conversion of any exception in flight into
 * an Error and the table of classic descriptions. ScriptedMessageBoxes records the boxes, and the
 * reporter writes each shown text into the string it was given, so a test reads both.
 */
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QStringList>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

namespace qx {
namespace {

// Each way of showing an error, called on the Reporter and bound to a procedure's title
// as the form reportErrors takes: either way one box, and its text left in the sink.
TEST(ErrorReport, EachFormShowsOneBoxAndLeavesItsTextInTheSink)
{
    // One error takes its description from the classic table; the other has a negative application
    // number and a description of its own.
    const Error cannotCreate(err::CannotCreateObject, classicDescription(err::CannotCreateObject));
    const Error appDefined(err::ObjectErrorBase + 1021, QStringLiteral("Could not open the file.:: /x.xsl"));
    using Form = std::function<void(const Error&)>;

    // Each case gives a way to report directly and the same way bound to a title as a function for
    // reportErrors; both must give the same box and text.
    struct Case {
        const char* name;
        Error error;
        std::function<void(const Reporter&, const Error&)> call;
        std::function<Form(const Reporter&)> bound;
        QString text;
        QString title;
        BoxIcon icon;
    };
    const QString cd = QStringLiteral("ctlClientTab optButCD_Click");
    const QString transform = QStringLiteral("CVerifyUserFav::TransformRprtXmltoHTML");
    const QString ok = QStringLiteral("frmServerBrowse cmdOK_Click");
    const QString init = QStringLiteral("CVerifyUserFav::Class_Initialize()");
    const QString drive = QStringLiteral("frmServerBrowse dlbDrive_Change");
    const QString check = QStringLiteral("CVerifyUserFav::CheckReportXmlFile");
    const QString lead = QStringLiteral("Lead");
    // The expected texts show the forms. The full form is a lead picked by the first number, a
    // space, the error number, a colon and the description. Bare drops the lead but keeps the
    // space. numberOnly drops the space too. descriptionOnly gives the description alone. withLead
    // puts the lead and a colon before the description, and with an empty title the box gets a
    // fixed title.
    const std::vector<Case> cases{
        {"string-table text", cannotCreate, [&](const Reporter& r, const Error& e) { r.report(1004, cd, e); },
         [&](const Reporter& r) -> Form { return r.withText(1004, cd); },
         QStringLiteral("Error in Browsing CD ROM 429: ActiveX component can't create object"), cd,
         BoxIcon::Information},
        {"negative number keeps its sign", appDefined,
         [&](const Reporter& r, const Error& e) { r.report(1015, transform, e); },
         [&](const Reporter& r) -> Form { return r.withText(1015, transform); },
         QStringLiteral("Error in transforming report Xml to HTML -2147220483: Could not open the file.:: /x.xsl"),
         transform, BoxIcon::Information},
        {"bare, with the leading blank", cannotCreate, [&](const Reporter& r, const Error& e) { r.reportBare(ok, e); },
         [&](const Reporter& r) -> Form { return r.bare(ok); },
         QStringLiteral(" 429: ActiveX component can't create object"), ok, BoxIcon::Information},
        {"number only, critical", cannotCreate,
         [&](const Reporter& r, const Error& e) { r.reportNumber(init, e, BoxIcon::Critical); },
         [&](const Reporter& r) -> Form { return r.numberOnly(init, BoxIcon::Critical); },
         QStringLiteral("429: ActiveX component can't create object"), init, BoxIcon::Critical},
        {"description only", classicError(err::DeviceUnavailable),
         [&](const Reporter& r, const Error& e) { r.reportDescription(drive, e); },
         [&](const Reporter& r) -> Form { return r.descriptionOnly(drive); }, QStringLiteral("Device unavailable"),
         drive, BoxIcon::Information},
        {"lead", classicError(err::PathNotFound),
         [&](const Reporter& r, const Error& e) { r.reportLead(lead, check, e); },
         [&](const Reporter& r) -> Form { return r.withLead(lead, check); }, QStringLiteral("Lead: Path not found"),
         check, BoxIcon::Information},
        {"lead without a title", classicError(err::PathNotFound),
         [&](const Reporter& r, const Error& e) { r.reportLead(lead, QString(), e); },
         [&](const Reporter& r) -> Form { return r.withLead(lead, QString()); }, QStringLiteral("Lead: Path not found"),
         QStringLiteral("DE_VERArivurERE"), BoxIcon::Information},
    };
    for (const Case& c : cases) {
        for (const bool bound : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bound ? ", bound for reportErrors" : ", called on the Reporter"));
            ScriptedMessageBoxes boxes;
            // The stored text starts non-empty, so each case shows that the reporter overwrites
            // it.
            QString errMsg = QStringLiteral("stale");
            const Reporter reporter(boxes, errMsg);
            if (bound) {
                int steps = 0;
                // reportErrors returns false when the body threw, and the body runs just once. The
                // error is thrown from inside so that it reaches the bound form as a real
                // exception.
                EXPECT_FALSE(reportErrors(c.bound(reporter), [&] {
                    ++steps;
                    throw c.error;
                }));
                EXPECT_EQ(steps, 1);
            } else {
                c.call(reporter, c.error);
            }
            ASSERT_EQ(boxes.boxes().size(), 1);
            const auto& box = boxes.boxes().first();
            EXPECT_EQ(errMsg, c.text);
            EXPECT_EQ(box.text, c.text);
            EXPECT_EQ(box.title, c.title);
            EXPECT_EQ(box.icon, c.icon);
            // Every form shows an Ok-only box, whatever its icon.
            EXPECT_EQ(box.buttons, BoxButtons::Ok);
        }
    }
}

TEST(ErrorReport, ComposeAndPassOn)
{
    // The composed text is the lead, a space, the number, a colon and the classic description of
    // 62.
    EXPECT_EQ(composeErrorText(QStringLiteral("Error Finding the Install Type"), classicError(62)),
              QStringLiteral("Error Finding the Install Type 62: Input past end of file"));
    try {
        // passOn never returns: it throws again, keeping the number and description and taking the
        // given title as its source.
        passOn(classicError(err::Overflow, QStringLiteral("inner")), QStringLiteral("ctlClientTab Server_Change"));
        FAIL() << "passOn returned";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::Overflow);
        EXPECT_EQ(e.description(), QStringLiteral("Overflow"));
        EXPECT_EQ(e.source(), QStringLiteral("ctlClientTab Server_Change"));
    }
    int after = 0;
    // ignoreErrors swallows the throw, so execution reaches the next call.
    ignoreErrors([] { throw classicError(err::FileNotFound); });
    ignoreErrors([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

// Report as a helper around a procedure's body: the procedure goes on after the body.
TEST(ErrorReport, ReportErrorsHandsOnWhatTheBodyGives)
{
    ScriptedMessageBoxes boxes;
    QString errMsg;
    const Reporter reporter(boxes, errMsg);
    // A body with no result gives true when it finishes without throwing.
    EXPECT_TRUE(reportErrors(reporter.bare(QStringLiteral("t")), [] {}));
    // A body with a result hands it on; after an error there is none, and the procedure
    // gives its neutral result.
    EXPECT_EQ(reportErrors(reporter.bare(QStringLiteral("t")), [] { return 7; }), std::optional<int>(7));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // After a throw the result is empty, and the bare form shows one box: a leading blank, then
    // the number and the description.
    EXPECT_EQ(reportErrors(reporter.bare(QStringLiteral("t")), []() -> int { throw classicError(err::Overflow); }),
              std::nullopt);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().first().text, QStringLiteral(" 6: Overflow"));
}

TEST(ErrorReport, PassOnErrorsRenamesTheSourceAndKeepsTheRest)
{
    EXPECT_EQ(passOnErrors(QStringLiteral("CVerifyUserFav::GenerateXMLTag"), [] { return 3; }), 3);
    try {
        // The thrown error's source is replaced by the given title, while its number and
        // description pass through unchanged.
        passOnErrors(QStringLiteral("ctlClientTab Server_Change"),
                     [] { throw Error(err::PathNotFound, QStringLiteral("Path not found"), QStringLiteral("inner")); });
        FAIL() << "the error was not passed on";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::PathNotFound);
        EXPECT_EQ(e.description(), QStringLiteral("Path not found"));
        EXPECT_EQ(e.source(), QStringLiteral("ctlClientTab Server_Change"));
    }
}

// Silent handling tells nobody but the caller and the qx.swallowed category, which is off
// unless the logging rules turn it on.
TEST(ErrorReport, SilenceErrorsHandsTheErrorBackAndLogsOnlyWhenAskedTo)
{
    // The list is static because the handler is a lambda without captures, which lets it convert
    // to the function pointer qInstallMessageHandler takes.
    static QStringList lines;
    // Restores the previous handler and clears the filter rules on every exit from a loop pass,
    // including an ASSERT that returns early.
    struct Capture {
        QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                lines << QLatin1String(context.category) + QStringLiteral(": ") + text;
            });
        ~Capture()
        {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        }
    };
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "logging on" : "logging off");
        Capture capture;
        lines.clear();
        QLoggingCategory::setFilterRules(enabled ? QStringLiteral("qx.swallowed.debug=true") : QString());
        // A body that does not throw gives no error and logs nothing.
        EXPECT_EQ(silenceErrors("DirListBox openRow", [] {}), std::nullopt);
        const std::optional<Error> swallowed =
            silenceErrors("ctlClientTab UserControl_Show", [] { throw classicError(err::CannotCreateObject); });
        ASSERT_TRUE(swallowed.has_value());
        EXPECT_EQ(swallowed->number(), err::CannotCreateObject);
        if (enabled) {
            ASSERT_EQ(lines.size(), 1);
            // The log line gives the category, the procedure's title and the error number.
            EXPECT_TRUE(lines.first().startsWith(
                QLatin1String("qx.swallowed: ctlClientTab UserControl_Show swallowed error 429")))
                << lines.first().toStdString();
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST(ErrorReport, CurrentErrorConvertsWhateverIsInFlight)
{
    // Hands back whatever currentError makes of the exception the thrower raises; the
    // classicError(0) fallback is reached only when nothing is thrown.
    auto convert = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return currentError();
        }
        return classicError(0);
    };
    // An Error in flight comes back as it was, with its number and source kept.
    const Error own = convert([] { throw Error(-5, QStringLiteral("own"), QStringLiteral("src")); });
    EXPECT_EQ(own.number(), -5);
    EXPECT_EQ(own.source(), QStringLiteral("src"));
    // bad_alloc maps to OutOfMemory.
    EXPECT_EQ(convert([] { throw std::bad_alloc(); }).number(), err::OutOfMemory);
    // A standard exception becomes InvalidProcedureCall with its what() text as the description,
    // while a thrown int gets the classic invalid-procedure-call description.
    const Error std = convert([] { throw std::runtime_error("broken thing"); });
    EXPECT_EQ(std.number(), err::InvalidProcedureCall);
    EXPECT_EQ(std.description(), QStringLiteral("broken thing"));
    EXPECT_EQ(convert([] { throw 42; }).description(), QStringLiteral("Invalid procedure call or argument"));
}

TEST(ErrorReport, ClassicDescriptions)
{
    // Pairs classic error numbers with the descriptions classicDescription must return for them.
    const std::vector<std::pair<long, const char*>> table{
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {13, "Type mismatch"},
        {53, "File not found"},
        {57, "Device I/O error"},
        {58, "File already exists"},
        {62, "Input past end of file"},
        {68, "Device unavailable"},
        {70, "Permission denied"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {91, "Object variable or With block variable not set"},
        {429, "ActiveX component can't create object"},
    };
    // The number is streamed into the failure message, so a failing entry can be told apart.
    for (const auto& [number, text] : table)
        EXPECT_EQ(classicDescription(number), QString::fromLatin1(text)) << number;
}

}  // namespace
}  // namespace qx
