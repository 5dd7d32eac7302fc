#pragma once

#include "Error.h"
#include "MessageBoxes.h"

#include <QLoggingCategory>
#include <QString>

#include <optional>
#include <type_traits>

namespace qx {

// Where silent and ignoring handlers note what they swallowed: debug lines, off unless
// turned on (QT_LOGGING_RULES="qx.swallowed.debug=true"), so that a user can find out
// what went wrong without the program ever printing behind their back.
Q_DECLARE_LOGGING_CATEGORY(lcSwallowed)

// Inside a catch block: one debug line naming the place and the error in flight.
void logSwallowed(const char* where) noexcept;

// The library's four ways of handling a trapped error, one helper each. A procedure
// states its way in one line, around its body:
//   report  -> reportErrors(Reporter(...).withText(1002, "unit procedure"), [&] { body });
//              (the form: one of Reporter's bound forms, or any callable taking the Error)
//   pass on -> passOnErrors("unit procedure", [&] { body });
//   silent  -> silenceErrors("unit procedure", [&] { body });
//   ignore  -> ignoreErrors([&] { statement; }, "unit procedure");   per statement
// Silent and ignoring handlers note what they swallowed in lcSwallowed.

// A Reporter composes the message into the error-message sink (gErrMsg), shows it, and
// leaves the sink holding the text.
class Reporter {
public:
    Reporter(MessageBoxes& boxes, QString& errMsg) : boxes_(boxes), errMsg_(errMsg) {}

    // "<string-table text> <number>: <description>", information icon, OK.
    void report(int stringId, const QString& title, const Error& e, BoxIcon icon = BoxIcon::Information) const;
    // " <number>: <description>" (the forms' variant without string-table text).
    void reportBare(const QString& title, const Error& e) const;
    // "<number>: <description>" with the given icon.
    void reportNumber(const QString& title, const Error& e, BoxIcon icon) const;
    // "<description>" alone.
    void reportDescription(const QString& title, const Error& e) const;
    // "<lead>: <description>".
    void reportLead(const QString& lead, const QString& title, const Error& e) const;

    // The same forms bound to a procedure's title, for reportErrors. Each is a small value
    // (no allocation), cheap enough for a procedure that runs for every favourite.
    auto withText(int stringId, const QString& title, BoxIcon icon = BoxIcon::Information) const
    {
        return [r = *this, stringId, title, icon](const Error& e) { r.report(stringId, title, e, icon); };
    }
    auto bare(const QString& title) const
    {
        return [r = *this, title](const Error& e) { r.reportBare(title, e); };
    }
    auto numberOnly(const QString& title, BoxIcon icon) const
    {
        return [r = *this, title, icon](const Error& e) { r.reportNumber(title, e, icon); };
    }
    auto descriptionOnly(const QString& title) const
    {
        return [r = *this, title](const Error& e) { r.reportDescription(title, e); };
    }
    auto withLead(const QString& lead, const QString& title) const
    {
        return [r = *this, lead, title](const Error& e) { r.reportLead(lead, title, e); };
    }

    MessageBoxes& boxes() const { return boxes_; }
    QString& errMsg() const { return errMsg_; }

private:
    void show(const QString& text, const QString& title, BoxIcon icon) const;
    MessageBoxes& boxes_;
    QString& errMsg_;
};

// "<text> <number>: <description>"; negative numbers keep their sign.
QString composeErrorText(const QString& text, const Error& e);

// Report: runs the procedure's body; an error it raises is shown by `form`, and the
// procedure goes on after the body with what its results hold. Returns whether the body
// ran to its end; for a body with a result, that result (nothing after an error), so that
// the procedure can give its neutral result instead.
template <class Form, class Body>
auto reportErrors(Form&& form, Body&& body)
{
    using Result = std::invoke_result_t<Body&>;
    if constexpr (std::is_void_v<Result>) {
        try {
            body();
            return true;
        } catch (...) {
            form(currentError());
            return false;
        }
    } else {
        try {
            return std::optional<Result>(body());
        } catch (...) {
            form(currentError());
            return std::optional<Result>();
        }
    }
}

// Pass on: the same error with the procedure's title as its source.
[[noreturn]] inline void passOn(const Error& e, const QString& source)
{
    throw e.withSource(source);
}

// Pass on for a whole body: returns what the body returns, or raises the error it raised
// with the procedure's title as its source.
template <class Body>
decltype(auto) passOnErrors(const QString& source, Body&& body)
{
    try {
        return body();
    } catch (...) {
        passOn(currentError(), source);
    }
}

// Silent: runs the body; an error it raises ends it without a word to the user (one
// debug line in lcSwallowed) and is handed back, for a caller that decides what to tell.
template <class Body>
std::optional<Error> silenceErrors(const char* where, Body&& body)
{
    try {
        body();
        return std::nullopt;
    } catch (...) {
        logSwallowed(where);
        return currentError();
    }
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
