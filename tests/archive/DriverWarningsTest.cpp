// Qt's SQL classes and drivers warn on standard error in their own words, over several lines;
// a run without a window drops those and keeps every other message.
#include <QSqlDatabase>
#include <QSqlQuery>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/DriverWarnings.h"

namespace {

std::vector<std::string>* captured = nullptr;

void Capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (captured)
        captured->push_back(message.toStdString());
}

// What makes Qt's SQL classes warn: a connection removed while a query still uses it, and a
// query without a database.
void MisuseTheSqlClasses()
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("driver-warnings"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery held(db);
        held.exec(QStringLiteral("SELECT 1"));
        QSqlDatabase::removeDatabase(QStringLiteral("driver-warnings"));
    }
    QSqlQuery nowhere(QSqlDatabase::database(QStringLiteral("no-such-connection"), false));
    nowhere.exec(QStringLiteral("SELECT 1"));
}

TEST(DriverWarnings, TheSqlClassesWarningsAreDroppedAndOthersKept)
{
    std::vector<std::string> messages;
    captured = &messages;
    const QtMessageHandler original = qInstallMessageHandler(&Capture);

    MisuseTheSqlClasses();
    const std::vector<std::string> warned = messages;
    messages.clear();
    DropSqlDriverWarnings();
    MisuseTheSqlClasses();
    qWarning("the program's own warning");

    qInstallMessageHandler(original);
    captured = nullptr;
    // The same misuse warned before: the drop is not for want of warnings.
    ASSERT_EQ(warned.size(), 2u);
    EXPECT_EQ(warned[0].rfind("QSqlDatabasePrivate::removeDatabase: connection 'driver-warnings' is still in use", 0),
              0u)
        << warned[0];
    EXPECT_EQ(warned[1].rfind("QSqlQuery::exec: database not open", 0), 0u) << warned[1];
    EXPECT_EQ(messages, std::vector<std::string>{"the program's own warning"});
}

}  // namespace
