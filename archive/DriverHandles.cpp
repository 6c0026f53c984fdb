#include "archive/DriverHandles.h"

#include <libpq-fe.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    // Debian's driver uses the system's SQLite library, the one this program links.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

pg_conn* PostgresHandle(const QSqlDatabase& db)
{
    // Named by the struct's own name, or by libpq's typedef.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const char* type = handle.isValid() ? handle.typeName() : "";
    if (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0)
        return nullptr;
    return *static_cast<pg_conn* const*>(handle.constData());
}

intptr_t PostgresSocket(pg_conn* connection)
{
    return connection ? PQsocket(connection) : -1;
}

int PostgresBackend(pg_conn* connection)
{
    return connection ? PQbackendPID(connection) : 0;
}

bool PostgresLost(pg_conn* connection)
{
    return !connection || PQstatus(connection) == CONNECTION_BAD;
}

void DropPostgresNotices(pg_conn* connection)
{
    // Nothing the program does needs a notice: what fails comes back as an error.
    if (connection)
        PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
}
