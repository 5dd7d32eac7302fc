#include "StringTable.h"

#include "Error.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

// The table is compiled into this static library; its resource must be registered
// before the first lookup, from outside any namespace.
static void registerStringResource()
{
    Q_INIT_RESOURCE(strings);
}

namespace qx {

namespace {

QHash<int, QString> loadTable()
{
    registerStringResource();
    QHash<int, QString> table;
    QFile file(QStringLiteral(":/qx/strings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        if (ok && it.value().isString())
            table.insert(id, it.value().toString());
    }
    return table;
}

}  // namespace

QString LoadResString(int id)
{
    static const QHash<int, QString> table = loadTable();
    const auto it = table.constFind(id);
    if (it == table.constEnd())
        throw Error(err::ResourceNotFound, QStringLiteral("Resource with identifier '%1' not found").arg(id));
    return *it;
}

}  // namespace qx
