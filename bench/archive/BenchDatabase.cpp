/*
 * Runs one SQL statement per call through Qt's SQL drivers. The PostgreSQL and SQLite functions
 * differ only in the connection they set up; a shared helper opens it and fetches the value. Both
 * register the same connection name and remove it again, so calls must not overlap. A server that
 * asks for a password needs it in the environment first.
 */
#include "BenchDatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

QVariant Statement(QSqlDatabase db, const QString& sql)
{
    QVariant value;
    if (!db.open()) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(db.lastError().text()));
        return value;
    }
    QSqlQuery query(db);
    if (!query.exec(sql))
        std::fprintf(stderr, "bench: %s\n", qPrintable(query.lastError().text()));
    else if (query.next())
        value = query.value(0);
    return value;
}

}  // namespace

QVariant PostgresStatement(const QString& serverDir, const QString& database, const QString& sql)
{
    // Declared outside the block so that it outlives the connection: removeDatabase() wants every
    // QSqlDatabase handle and query on that name destroyed first.
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench"));
        db.setHostName(serverDir);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(database);
        value = Statement(db, sql);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return value;
}

QVariant SqliteStatement(const QString& path, const QString& sql)
{
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        value = Statement(db, sql);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return value;
}

bool UseServerPassword(const QString& serverDir)
{
    QFile password(serverDir + QStringLiteral("/password"));
    if (!password.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench: no password file in %s\n", qPrintable(serverDir));
        return false;
    }
    qputenv("PGPASSWORD", password.readAll());
    return true;
}
