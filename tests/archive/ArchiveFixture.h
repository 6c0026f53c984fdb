#pragma once
// A window and a logger simulator on 127.0.0.1 (FormFixture) with a fresh archive on one of
// the two back ends: an SQLite file in a temporary folder, or a database of its own on the
// PostgreSQL server the CTest fixture started in the folder KALVEX_TEST_POSTGRES.
// A second connection inspects what the archive holds.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <string>

#include "archive/Archive.h"
#include "archive/OldArchive.h"
#include "protocol/LoggerTime.h"
#include "support/FormFixture.h"

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

class ArchiveFixture : public FormFixture, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        if (GetParam() == Backend::Postgres) {
            serverDir = QStringLiteral(KALVEX_TEST_POSTGRES);
            QFile password(serverDir + "/password");
            if (!password.open(QIODevice::ReadOnly))
                GTEST_SKIP() << "no PostgreSQL server in " << KALVEX_TEST_POSTGRES
                             << ": run through CTest, whose fixture starts one";
            qputenv("PGPASSWORD", password.readAll());
            static int count = 0;
            database = QStringLiteral("archive_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++count);
            AdminStatement("CREATE DATABASE " + database);
        }
        target = GetParam() == Backend::Sqlite ? dir.filePath("archive.db").toStdString() : PostgresUrl(database);
    }

    void TearDown() override
    {
        CloseInspect();
        if (!database.isEmpty())
            AdminStatement("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
        FormFixture::TearDown();
    }

    std::string PostgresUrl(const QString& name) const
    {
        return "postgresql://postgres@localhost:5432/" + name.toStdString() + "?host=" + serverDir.toStdString();
    }

    // Runs a statement on the server's own database (names made by the test, not input).
    void AdminStatement(const QString& sql)
    {
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "archive-test-admin");
            admin.setHostName(serverDir);
            admin.setUserName("postgres");
            admin.setDatabaseName("postgres");
            ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
            QSqlQuery query(admin);
            EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("archive-test-admin");
    }

    void CloseInspect()
    {
        {
            QSqlDatabase inspect = QSqlDatabase::database(InspectName, false);
            if (inspect.isOpen())
                inspect.close();
        }
        QSqlDatabase::removeDatabase(InspectName);
    }

    // Another SQLite file from now on.
    void UseFile(const QString& path)
    {
        CloseInspect();
        target = path.toStdString();
    }

    QSqlDatabase Inspect()
    {
        QSqlDatabase db = QSqlDatabase::database(InspectName, false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(GetParam() == Backend::Sqlite ? "QSQLITE" : "QPSQL", InspectName);
            if (GetParam() == Backend::Sqlite) {
                db.setDatabaseName(QString::fromStdString(target));
            } else {
                db.setHostName(serverDir);
                db.setUserName("postgres");
                db.setDatabaseName(database);
            }
        }
        if (!db.isOpen()) {
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        return db;
    }

    // The first column of every row of a statement, as text ("NULL" for null).
    std::vector<std::string> Column(const QString& sql)
    {
        QSqlQuery query(Inspect());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        std::vector<std::string> values;
        while (query.next())
            values.push_back(query.value(0).isNull() ? "NULL" : query.value(0).toString().toStdString());
        return values;
    }

    int64_t Count(const QString& sql)
    {
        const auto values = Column(sql);
        return values.empty() ? -1 : std::stoll(values.front());
    }

    void Execute(const QString& sql)
    {
        QSqlQuery query(Inspect());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    ArchiveTarget Target() const { return ParseArchiveTarget(target); }

    // The target as an older program left it, at schema `version`.
    OldArchive Old(int version) { return OldArchive(Inspect(), GetParam() == Backend::Sqlite, version); }

    // The stop fields set to `secs` (UTC offset 0, as the fixture's fields are).
    void SetStop(uint32_t secs)
    {
        const QDateTime time = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
        form->ed_day1->SetText(std::to_string(time.date().day()));
        form->ed_month1->SetText(std::to_string(time.date().month()));
        form->ed_year1->SetText(std::to_string(time.date().year()));
        form->ed_hour1->SetText(std::to_string(time.time().hour()));
        form->ed_minute1->SetText(std::to_string(time.time().minute()));
        form->ed_second1->SetText(std::to_string(time.time().second()));
    }

    static constexpr const char* InspectName = "archive-test-inspect";
    QTemporaryDir dir;
    QString serverDir;
    QString database;
    std::string target;
};
