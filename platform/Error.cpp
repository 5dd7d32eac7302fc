/*
 * Builds Error values and the helpers that make them from classic numbers. An error's description
 * comes from classicDescription, optionally followed by a reason; currentError turns whatever
 * exception is in flight into an Error, keeping ours and mapping the rest onto classic numbers.
 */
#include "Error.h"

#include <new>

namespace qx {

Error::Error(long number, QString description, QString source)
    : number_(number), description_(std::move(description)), source_(std::move(source))
{
    // what_ is built once and held, so what() returns a pointer that lives as long as the Error:
    // 53 with "File not found" gives "53: File not found".
    what_ = QString::number(number_).toStdString() + ": " + description_.toStdString();
}

Error Error::withSource(const QString& source) const
{
    // Only the source changes; number and description carry over.
    return Error(number_, description_, source);
}

QString classicDescription(long number)
{
    switch (number) {
    case err::InvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
    case err::Overflow: return QStringLiteral("Overflow");
    case err::OutOfMemory: return QStringLiteral("Out of memory");
    case err::SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case err::TypeMismatch: return QStringLiteral("Type mismatch");
    case err::UserInterrupt: return QStringLiteral("User interrupt occurred");
    case err::FileNotFound: return QStringLiteral("File not found");
    case err::DeviceIOError: return QStringLiteral("Device I/O error");
    case 58: return QStringLiteral("File already exists");
    case err::DiskFull: return QStringLiteral("Disk full");
    case err::InputPastEndOfFile: return QStringLiteral("Input past end of file");
    case err::DeviceUnavailable: return QStringLiteral("Device unavailable");
    case err::PermissionDenied: return QStringLiteral("Permission denied");
    case err::PathFileAccessError: return QStringLiteral("Path/File access error");
    case err::PathNotFound: return QStringLiteral("Path not found");
    case err::ObjectVariableNotSet: return QStringLiteral("Object variable or With block variable not set");
    // The resource lookup names the missing id itself; this is the form without one.
    case err::ResourceNotFound: return QStringLiteral("Resource not found");
    case err::CannotCreateObject: return QStringLiteral("ActiveX component can't create object");
    // Any number without a case gets this generic text.
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

Error classicError(long number, const QString& source)
{
    return Error(number, classicDescription(number), source);
}

Error errorBecause(long number, const QString& reason)
{
    // No source is set. errorBecause(70, "/tmp/x") gives "Permission denied: /tmp/x".
    return Error(number, classicDescription(number) + QStringLiteral(": ") + reason);
}

Error fileError(long number, const QString& path)
{
    return errorBecause(number, path);
}

Error currentError()
{
    // A bare throw with no exception in flight would call std::terminate, so this case is answered
    // first.
    if (!std::current_exception())
        return classicError(err::InvalidProcedureCall);
    try {
        // Rethrowing sorts the exception by type. Error derives from std::exception, so its
        // handler must come first or its number would be lost.
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return classicError(err::OutOfMemory);
    } catch (const std::exception& e) {
        const QString text = QString::fromLocal8Bit(e.what());
        // An empty what() falls back to the classic text of 5.
        return text.isEmpty() ? classicError(err::InvalidProcedureCall) : Error(err::InvalidProcedureCall, text);
    } catch (...) {
        return classicError(err::InvalidProcedureCall);
    }
}

}  // namespace qx
