#pragma once

#include "platform/Error.h"

#include <QString>

#include <functional>

namespace qx::test {

// The number of the qx::Error a statement raises (0 when it raises none); the
// description too, when asked for.
inline long errorNumberOf(const std::function<void()>& statement, QString* description = nullptr)
{
    try {
        statement();
    } catch (const Error& e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

}  // namespace qx::test
