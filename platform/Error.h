#pragma once

#include <QString>

#include <exception>
#include <string>

namespace qx {

// The one error type of the library: what a failing statement raises and what the
// handlers trap. Number and description travel unchanged; the source names the
// procedure that passed it on ("ctlClientTab Server_Change", ...).
class Error : public std::exception {
public:
    Error(long number, QString description, QString source = {});

    long number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const QString& source() const noexcept { return source_; }

    // The same error, passed on under another source.
    Error withSource(const QString& source) const;

    const char* what() const noexcept override { return what_.c_str(); }

private:
    long number_;
    QString description_;
    QString source_;
    std::string what_;
};

// Classic automation error numbers raised where the platform fails.
namespace err {
inline constexpr long InvalidProcedureCall = 5;
inline constexpr long Overflow = 6;
inline constexpr long OutOfMemory = 7;
inline constexpr long SubscriptOutOfRange = 9;
inline constexpr long TypeMismatch = 13;
// Work stopped at its user's request (a run stopped while its report is made).
inline constexpr long UserInterrupt = 18;
inline constexpr long FileNotFound = 53;
inline constexpr long DeviceIOError = 57;
inline constexpr long DiskFull = 61;
inline constexpr long InputPastEndOfFile = 62;
inline constexpr long DeviceUnavailable = 68;
inline constexpr long PermissionDenied = 70;
inline constexpr long PathFileAccessError = 75;
inline constexpr long PathNotFound = 76;
inline constexpr long ObjectVariableNotSet = 91;
inline constexpr long ResourceNotFound = 326;
inline constexpr long CannotCreateObject = 429;
// Base of application-defined errors (vbObjectError).
inline constexpr long ObjectErrorBase = -2147221504L;
}  // namespace err

// The classic description of a classic number ("Overflow", "File not found", ...).
QString classicDescription(long number);

// An error with its classic description.
Error classicError(long number, const QString& source = {});
// The same, its description going on with why or with what it concerns: "<classic
// description>: <reason>". Every error that says more than its number's words says it so.
Error errorBecause(long number, const QString& reason);
// The same, its description naming the file it concerns, as a user is shown it: a box
// that says "Permission denied" sends nobody to the right file.
Error fileError(long number, const QString& path);

// Whatever is in flight inside a catch (...) block, as our error type: our own errors
// pass through, std::bad_alloc becomes 7, anything else 5 with its what() text.
Error currentError();

}  // namespace qx
