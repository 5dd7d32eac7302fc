#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace qx::test {

// Sets (or, with a null value, unsets) environment variables for one scope and puts
// the previous values back afterwards.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const char* name, const QByteArray& value) { set(name, value); }
    ~ScopedEnv()
    {
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it)
            restore(it->first, it->second);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const char* name, const QByteArray& value)
    {
        QByteArray previous;  // null: unset
        if (qEnvironmentVariableIsSet(name)) {
            previous = qgetenv(name);
            if (previous.isNull())
                previous = QByteArray("");
        }
        saved_.append({name, previous});
        restore(name, value);
    }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QList<QPair<const char*, QByteArray>> saved_;
};

}  // namespace qx::test
