#pragma once
// The database libraries' own connections behind Qt's drivers, for what Qt does not offer:
// SQLite's busy handler, PostgreSQL's socket, server process and connection state.
#include <cstdint>

class QSqlDatabase;
struct sqlite3;
struct pg_conn;

// Qt's QSQLITE driver's connection, or null.
sqlite3* SqliteHandle(const QSqlDatabase& db);
// Qt's QPSQL driver's connection, or null.
pg_conn* PostgresHandle(const QSqlDatabase& db);

// The connection's socket, -1 when there is none.
intptr_t PostgresSocket(pg_conn* connection);
// The server process serving the connection, 0 when unknown.
int PostgresBackend(pg_conn* connection);
// Whether the connection to the server is gone.
bool PostgresLost(pg_conn* connection);
// Drops the server's notices on the connection, which libpq would otherwise write to
// standard error as they come ("WARNING:  PID 4711 is not a PostgreSQL backend process").
void DropPostgresNotices(pg_conn* connection);
