// A view file: what is written reads back exactly, an archive's password never reaches the
// file, and a damaged or foreign file is refused with why, never read in part.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "records/ViewFile.h"

namespace {

constexpr int64_t May2010Ms = 1272672000000;  // 2010-05-01T00:00:00Z

SavedView ArchiveView()
{
    SavedView view;
    ViewSource source;
    source.archiveTarget = QStringLiteral("postgresql://ana@127.0.0.1:5433/plant");
    source.device = QStringLiteral("press-1");
    source.startMs = May2010Ms;
    source.stopMs = May2010Ms + 86400000;
    view.sources.push_back(source);
    view.fromMs = May2010Ms + 3600000;
    view.toMs = May2010Ms + 7200250;
    view.series = {"CounterValue0", "Outputs.3", "ErrorCounter1"};
    view.firstCursorMs = May2010Ms + 3700125;
    view.secondCursorMs = May2010Ms + 3800000;
    view.zone = QStringLiteral("Europe/Berlin");
    view.utc = true;
    view.chartShown = true;
    view.tableShown = false;
    return view;
}

// The view's JSON with one member replaced (or removed, with an undefined value).
QByteArray Edited(const QString& key, const QJsonValue& value)
{
    QJsonObject root = QJsonDocument::fromJson(ViewJson(ArchiveView())).object();
    if (value.isUndefined())
        root.remove(key);
    else
        root.insert(key, value);
    return QJsonDocument(root).toJson();
}

QJsonObject EditedSource(const QString& key, const QJsonValue& value)
{
    QJsonObject source = QJsonDocument::fromJson(ViewJson(ArchiveView())).object()[QStringLiteral("sources")][0].toObject();
    if (value.isUndefined())
        source.remove(key);
    else
        source.insert(key, value);
    return source;
}

}  // namespace

TEST(ViewFileTest, WhatIsWrittenReadsBackExactly)
{
    SavedView csv;
    ViewSource file;
    file.csvPath = QStringLiteral("/data/run 1.csv");
    csv.sources.push_back(file);
    csv.fromMs = -5;  // before 1970 is still a time
    csv.toMs = May2010Ms;
    csv.zone = QString();  // the machine's
    csv.chartShown = false;
    for (const SavedView& view : {ArchiveView(), csv}) {
        const SavedView read = ReadViewJson(ViewJson(view));
        EXPECT_TRUE(read == view);
        EXPECT_EQ(read.series, view.series);
        EXPECT_EQ(read.firstCursorMs, view.firstCursorMs);
        EXPECT_EQ(read.secondCursorMs, view.secondCursorMs);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("press.view.json"));
    SaveViewFile(path, ArchiveView());
    EXPECT_TRUE(LoadViewFile(path) == ArchiveView());
}

TEST(ViewFileTest, AnArchivesPasswordNeverGoesIntoTheFile)
{
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"postgresql://ana:s3cret@127.0.0.1:5433/plant", "postgresql://ana@127.0.0.1:5433/plant"},
        {"postgres://ana@127.0.0.1/plant?password=s3cret&sslmode=disable", "postgres://ana@127.0.0.1/plant?sslmode=disable"},
        {"postgresql://ana@127.0.0.1/plant", "postgresql://ana@127.0.0.1/plant"},
        {"/srv/s3cret:plant.db", "/srv/s3cret:plant.db"},  // a file's name is no password
    };
    for (const auto& c : cases) {
        SavedView view = ArchiveView();
        view.sources[0].archiveTarget = QString::fromLatin1(c.given);
        const QByteArray json = ViewJson(view);
        EXPECT_EQ(ReadViewJson(json).sources[0].archiveTarget, QString::fromLatin1(c.kept)) << c.given;
        if (QString::fromLatin1(c.given).startsWith(QLatin1String("postgres")))
            EXPECT_FALSE(json.contains("s3cret")) << json.toStdString();
    }
}

TEST(ViewFileTest, AFileThatIsNoViewIsRefusedWithWhy)
{
    const auto source = [](const QJsonObject& object) { return Edited(QStringLiteral("sources"), QJsonArray{object}); };
    const struct {
        QByteArray json;
        const char* why;
    } cases[] = {
        {"", "no JSON at byte 0"},
        {"{\"version\": 1,", "no JSON at byte"},
        {"[1, 2]", "holds no object"},
        {"{\"markers\": []}", "has no \"version\""},
        {Edited(QStringLiteral("version"), 2), "a view of version 2, which this program does not read (it reads version 1)"},
        {Edited(QStringLiteral("version"), QStringLiteral("1")), "has no \"version\""},
        {Edited(QStringLiteral("sources"), QJsonValue()), "no list \"sources\""},
        {Edited(QStringLiteral("sources"), QJsonArray()), "no list \"sources\""},
        {Edited(QStringLiteral("sources"), QJsonArray{QStringLiteral("plant.db")}), "source 1 is no object"},
        {source(QJsonObject{}), "source 1 is neither a \"csv\" nor an \"archive\""},
        {source(QJsonObject{{QStringLiteral("csv"), QStringLiteral("a.csv")}, {QStringLiteral("archive"), QStringLiteral("p.db")}}),
         "source 1 is neither"},
        {source(QJsonObject{{QStringLiteral("csv"), QString()}}), "source 1 has no \"csv\""},
        {source(EditedSource(QStringLiteral("device"), QJsonValue())), "source 1 has no \"device\""},
        {source(EditedSource(QStringLiteral("start"), QStringLiteral("2010-05-01"))),
         "source 1's \"start\" is no time in whole milliseconds"},
        {source(EditedSource(QStringLiteral("stop"), 1.5)), "source 1's \"stop\" is no time in whole milliseconds"},
        {source(EditedSource(QStringLiteral("stop"), 1e300)), "source 1's \"stop\" is no time"},
        {source(EditedSource(QStringLiteral("stop"), 0)), "source 1: its start is after its stop"},
        {source(EditedSource(QStringLiteral("archive"), QStringLiteral("postgresql://ana:pw@127.0.0.1/plant"))),
         "holds a password, which a view never keeps"},
        {Edited(QStringLiteral("shown"), QJsonValue()), "no object \"shown\""},
        {Edited(QStringLiteral("shown"), QJsonObject{{QStringLiteral("from"), 5}}), "the range shown's \"to\" is no time"},
        {Edited(QStringLiteral("shown"), QJsonObject{{QStringLiteral("from"), 5}, {QStringLiteral("to"), 4}}),
         "the range shown ends before it starts"},
        {Edited(QStringLiteral("series"), QStringLiteral("CounterValue0")), "no list \"series\""},
        {Edited(QStringLiteral("series"), QJsonArray{QStringLiteral("CounterValue0"), 3}), "no trace's name"},
        {Edited(QStringLiteral("cursors"), QJsonArray{1}), "not a list of two times"},
        {Edited(QStringLiteral("cursors"), QJsonArray{QStringLiteral("x"), QJsonValue()}), "cursor 1 is no time"},
        {Edited(QStringLiteral("cursors"), QJsonArray{QJsonValue(), 5}), "a second cursor without a first"},
        {Edited(QStringLiteral("zone"), 2), "\"zone\" is no zone's name"},
        {Edited(QStringLiteral("utc"), QStringLiteral("yes")), "\"utc\" is not true or false"},
        {Edited(QStringLiteral("table"), QJsonValue()), "\"table\" is not true or false"},
        {Edited(QStringLiteral("chart"), false), "neither the chart nor the table is shown"},
    };
    for (const auto& c : cases) {
        try {
            ReadViewJson(c.json);
            ADD_FAILURE() << "read: " << c.json.toStdString();
        } catch (const ViewFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what() << "\n" << c.json.toStdString();
        }
    }
}

TEST(ViewFileTest, AFileIsNamedWithWhyItCannotBeRead)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.json"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ViewJson(ArchiveView()).left(40));
    file.close();
    const QString big = dir.filePath(QStringLiteral("big.json"));
    QFile large(big);
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    large.write(QByteArray(MaxViewFileBytes + 1, ' '));
    large.close();
    const struct {
        QString path;
        const char* why;
    } cases[] = {
        {dir.filePath(QStringLiteral("none.json")), "none.json': "},
        {damaged, "damaged.json': no JSON at byte"},
        {big, "big.json': larger than any view"},
    };
    for (const auto& c : cases) {
        try {
            LoadViewFile(c.path);
            ADD_FAILURE() << c.path.toStdString();
        } catch (const ViewFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what();
        }
    }
}
