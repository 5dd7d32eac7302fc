#pragma once

#include "Error.h"
#include "MessageBoxes.h"

#include <QLoggingCategory>
#include <QString>

namespace qx {

// Where silent and ignoring handlers note what they swallowed: debug lines, off unless
// turned on (QT_LOGGING_RULES="qx.swallowed.debug=true"), so that a user can find out
// what went wrong without the program ever printing behind their back.
Q_DECLARE_LOGGING_CATEGORY(lcSwallowed)

// Inside a catch block: one debug line naming the place and the error in flight.
void logSwallowed(const char* where) noexcept;

// The library's four ways of handling a trapped error. Every handler states its way in
// one line by calling one of these:
//   report  -> Reporter::report / reportBare / reportNumber / reportDescription / reportLead
//   pass on -> throw e.withSource("unit procedure")   (see passOn)
//   silent  -> catch (...) { logSwallowed("unit procedure"); }  after releasing what
//              the procedure held
//   ignore  -> ignoreErrors([&]{ statement; }, "unit procedure")  per statement
//
// A Reporter composes the message into the error-message sink (gErrMsg), shows it, and
// leaves the sink holding the text.
class Reporter {
public:
    Reporter(MessageBoxes& boxes, QString& errMsg) : boxes_(boxes), errMsg_(errMsg) {}

    // "<string-table text> <number>: <description>", information icon, OK.
    void report(int stringId, const QString& title, const Error& e,
                BoxIcon icon = BoxIcon::Information);
    // " <number>: <description>" (the forms' variant without string-table text).
    void reportBare(const QString& title, const Error& e);
    // "<number>: <description>" with the given icon.
    void reportNumber(const QString& title, const Error& e, BoxIcon icon);
    // "<description>" alone.
    void reportDescription(const QString& title, const Error& e);
    // "<lead>: <description>".
    void reportLead(const QString& lead, const QString& title, const Error& e);

    MessageBoxes& boxes() const { return boxes_; }
    QString& errMsg() const { return errMsg_; }

private:
    void show(const QString& text, const QString& title, BoxIcon icon);
    MessageBoxes& boxes_;
    QString& errMsg_;
};

// "<text> <number>: <description>"; negative numbers keep their sign.
QString composeErrorText(const QString& text, const Error& e);

// Pass on: the same error with the procedure's title as its source.
[[noreturn]] inline void passOn(const Error& e, const QString& source)
{
    throw e.withSource(source);
}

// Ignore: run one statement, swallowing whatever it raises (noted in lcSwallowed).
template <class F>
void ignoreErrors(F&& statement, const char* where = "ignored statement") noexcept
{
    try {
        statement();
    } catch (...) {
        logSwallowed(where);
    }
}

}  // namespace qx
