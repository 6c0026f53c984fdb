#pragma once
// The benchmarks' own look into an archive: a statement on a PostgreSQL server reached through
// its socket folder, or on an SQLite file. Names and statements are the benchmarks' own.
#include <QString>
#include <QVariant>

// Runs one statement on the server's database `database`; the first column of its first row
// (an invalid value after an error, which is printed).
QVariant PostgresStatement(const QString& serverDir, const QString& database, const QString& sql);
// The same on an SQLite file.
QVariant SqliteStatement(const QString& path, const QString& sql);
// Reads DIR/password into PGPASSWORD, which the client inherits; false (printed) without one.
bool UseServerPassword(const QString& serverDir);
