// The log's added entries on the real window: save the log, export the data sets, stop the
// download; driven through the context menu and through their shortcuts.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "download/DataSetCsv.h"
#include "platform/components/LogView.h"
#include "support/FileText.h"
#include "support/FormFixture.h"
#include "ui/LogMenu.h"

namespace {

// Fixture with scripted dialog answers. The callbacks read chosenPath, chosenFilter and replace at
// the moment the menu calls them, so a test sets these members first and then triggers an entry.
// What the menu asked collects in requests and questions.
class LogMenuTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        LogMenu& menu = *form->LogMenu1;
        menu.SaveDialog = [this](const SaveDialogRequest& request) -> std::optional<SaveDialogAnswer> {
            // Recorded before the path is looked at, so a cancelled dialog counts as a request
            // too. An empty chosenPath plays the cancel.
            requests.push_back(request);
            if (chosenPath.isEmpty())
                return std::nullopt;
            return SaveDialogAnswer{chosenPath, chosenFilter};
        };
        menu.ReplaceQuestion = [this](const QString& path) {
            questions.push_back(path);
            return replace;
        };
    }

    LogView* Log() const { return static_cast<LogView*>(form->mm_receive->Widget()); }

    // The entry as the log's context menu shows it, or null.
    std::unique_ptr<QMenu> menu;
    // Builds a new context menu on each call and finds the entry by object name, not by its text.
    // The member keeps the menu alive after the return, so the caller can still look at it; the
    // next call deletes it.
    QAction* Entry(const char* name)
    {
        menu.reset(Log()->CreateContextMenu(nullptr));
        for (QAction* action : menu->actions())
            if (action->objectName() == QLatin1String(name))
                return action;
        return nullptr;
    }

    // Scripts the next dialog answer with a path inside the temporary directory. It has to run
    // before the entry is triggered.
    void Choose(const QString& name, int filter = 0)
    {
        chosenPath = dir.filePath(name);
        chosenFilter = filter;
    }

    // Shows the window and makes it the active one, so its shortcuts answer.
    void Activate()
    {
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
        // Focus comes last, since Qt gives the keyboard focus only to a widget of the active
        // window.
        Log()->setFocus();
    }

    QTemporaryDir dir;
    QString chosenPath;
    int chosenFilter = 0;
    bool replace = true;
    std::vector<SaveDialogRequest> requests;
    std::vector<QString> questions;
};

TEST_F(LogMenuTest, TheMenuShowsTheEntriesWithTheirShortcuts)
{
    const struct {
        const char* name;
        const char* text;
        QKeySequence shortcut;
    } entries[] = {
        {"save-log", "Save Log As...", QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {"export-data-sets", "Export Data Sets...", QKeySequence(QStringLiteral("Ctrl+E"))},
        {"stop-download", "Stop Download", QKeySequence(Qt::Key_Escape)},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        QAction* action = Entry(entry.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), entry.text);
        EXPECT_EQ(action->shortcut(), entry.shortcut);
        EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
    }
    // The edit entries stay first.
    EXPECT_EQ(menu->actions().first()->objectName(), "edit-cut");
}

TEST_F(LogMenuTest, SaveLogAsWritesTheLogAsShownWhatTheUserTypedIncluded)
{
    StartSimulator(Logger(3, 1));
    Download();
    Activate();
    QTest::keyClick(Log(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Log(), QStringLiteral("typed: "));
    // One key press carries the whole text, with key code 0 because no single key stands for it.
    QKeyEvent umlauts(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("Grüße"));
    QApplication::sendEvent(Log(), &umlauts);
    Choose("log.txt");
    QTest::keyClick(Log(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, "Save Log As");
    const std::string saved = ReadFileText(chosenPath);
    EXPECT_EQ(saved, form->mm_receive->Text());
    EXPECT_NE(saved.find("-> receive LoggerDataSet\n"), std::string::npos);
    // The literal is split before the e because a hex escape takes in every hex digit that follows
    // it: \x9Fe would be read as one number. The bytes are C3 BC for ü and C3 9F for ß.
    EXPECT_NE(saved.find("typed: Gr\xC3\xBC\xC3\x9F" "e"), std::string::npos);  // UTF-8
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(LogMenuTest, ExportEqualsTheCsvFileOfTheSameDownload)
{
    StartSimulator(Logger(40, 1));
    // The data sets also go to a CSV file as --csv writes them.
    const QString csvPath = dir.filePath("during.csv");
    auto csv = std::make_unique<DataSetCsvWriter>(csvPath);
    // The callback uses csv by reference, so no data set may arrive once csv has been reset below.
    form->OnDataSet = [&csv](const LoggerDataSet& dataSet, int32_t offset) { csv->Append(dataSet, offset); };
    form->ed_utcoffset->SetText("2");
    form->ed_hour0->SetText("2");  // the whole range at offset 2
    Download();
    // Destroys the writer before its file is read for the comparison.
    csv.reset();

    Choose("export.csv");
    Entry("export-data-sets")->trigger();
    const std::string exported = ReadFileText(chosenPath);
    EXPECT_EQ(exported, ReadFileText(csvPath));
    // One header line and 40 data sets, each ended by a line break.
    EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 41);
    EXPECT_NE(exported.find("+02:00,2,"), std::string::npos);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filters.size(), 2);
    // The dialog suggests the device and the range at the download's offset, as the log
    // shows it: 127.0.0.1-port_first+0200_last+0200.csv
    const QString suggested = QFileInfo(requests[0].suggestedPath).fileName();
    // Port, dates and times are matched by their form only; the address and the offset +0200 are
    // fixed.
    const QRegularExpression name(QStringLiteral(
        "^127\\.0\\.0\\.1-[0-9]+_\\d{4}-\\d\\d-\\d\\d_\\d{4}\\+0200_\\d{4}-\\d\\d-\\d\\d_\\d{4}\\+0200\\.csv$"));
    EXPECT_TRUE(name.match(suggested).hasMatch()) << suggested.toStdString();
    EXPECT_TRUE(errors.empty());
}

TEST_F(LogMenuTest, TheSpreadsheetChoiceUsesTheLocalesSeparator)
{
    // The default locale belongs to the whole process. German writes a comma in decimals, which is
    // why the separator expected below is a semicolon.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    StartSimulator(Logger(2, 0));
    Download();
    Choose("spreadsheet.csv", 1);
    Activate();
    QTest::keyClick(Log(), Qt::Key_E, Qt::ControlModifier);
    // Put back before the checks, so tests that run later do not inherit the German locale.
    QLocale::setDefault(QLocale::c());

    const std::string exported = ReadFileText(chosenPath);
    EXPECT_EQ(exported.rfind("MaxCount;ProcessCount;TimeSecs;", 0), 0u) << exported.substr(0, 80);
    EXPECT_EQ(exported.find(','), std::string::npos);
    EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 3);
}

TEST_F(LogMenuTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    Choose("existing.txt");
    {
        // The inner block closes the file, so its content is written out before the menu works
        // with it.
        QFile file(chosenPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    form->mm_receive->AddLine("new log");

    replace = false;
    Entry("save-log")->trigger();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], chosenPath);
    EXPECT_EQ(ReadFileText(chosenPath), "keep me");

    replace = true;
    Entry("save-log")->trigger();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(ReadFileText(chosenPath), "new log\n");

    // A cancelled dialog writes nothing and asks nothing.
    chosenPath.clear();
    Entry("export-data-sets")->trigger();
    EXPECT_EQ(questions.size(), 2u);
    // Listing the directory also shows that the two saves left no second file beside the saved
    // one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"existing.txt"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(LogMenuTest, AFailedWriteShowsTheBoxWithNameAndCauseAndLeavesNoFile)
{
    const QString folder = dir.filePath("read-only");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QString path = QDir(folder).filePath("log.txt");
    {
        // Rights that override the folder's (root) still cannot create files in /sys.
        QFile probe(QDir(folder).filePath("probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            path = QStringLiteral("/sys/kalvex-log.txt");
        }
    }
    form->mm_receive->AddLine("a line");
    chosenPath = path;
    for (const char* entry : {"save-log", "export-data-sets"}) {
        SCOPED_TRACE(entry);
        // Cleared for each entry, so the single message expected below belongs to this entry.
        errors.clear();
        Entry(entry)->trigger();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("Cannot save '" + path.toStdString() + "': ", 0), 0u) << errors[0];
        // The text after the prefix must be longer than two characters, so a message that ends
        // without a cause fails.
        EXPECT_GT(errors[0].size(), ("Cannot save '" + path.toStdString() + "': ").size() + 2) << errors[0];
        EXPECT_FALSE(QFile::exists(path));
        // The wildcard and the hidden flag also catch a temporary file named after the target.
        EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList({"*log.txt*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(LogMenuTest, EscapeStopsTheDownloadAndReenablesConnect)
{
    SimulatorOptions options = Logger(5, 0);
    options.closeAfterData = false;  // the logger would keep the connection open
    LoggerSimulator& logger = StartSimulator(options);
    QAction* stop = Entry("stop-download");
    EXPECT_FALSE(stop->isEnabled());

    Activate();
    form->bt_connect->Click();
    EXPECT_TRUE(stop->isEnabled());
    // All five data sets are in before Escape is sent, so the count checked at the end does not
    // depend on timing.
    ASSERT_TRUE(WaitUntil([this] { return form->DataSets.Size() == 5; }));
    QTest::keyClick(Log(), Qt::Key_Escape);

    // The checks follow the key press without any waiting, so the stop has to take effect within
    // the key press itself.
    EXPECT_EQ(Status(), "Stopped - Connection closed");
    EXPECT_TRUE(form->bt_connect->Enabled());
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_FALSE(form->ClientSocket1->Active());
    EXPECT_FALSE(stop->isEnabled());
    // The logger sees the end of its session only later, so the status is checked a second time to
    // show that this does not change it.
    ASSERT_TRUE(WaitUntil([&logger] { return !logger.sessions().isEmpty() && logger.sessions().last().finished; }));
    EXPECT_EQ(Status(), "Stopped - Connection closed");
    EXPECT_EQ(form->DataSets.Size(), 5u);  // what came stays, for saving and the chart
    EXPECT_TRUE(errors.empty());
}

TEST_F(LogMenuTest, StopWorksFromTheMenuWhileConnecting)
{
    // A port where nobody answers yet: stopped while the connection is being made.
    StartSimulator(Logger(1, 0));
    simulator->stop();
    // One minute instead of the designed 5 seconds keeps the timer from firing before the stop.
    form->Timer1->SetInterval(60000);
    form->bt_connect->Click();
    ASSERT_FALSE(form->bt_connect->Enabled());
    Entry("stop-download")->trigger();
    EXPECT_EQ(Status(), "Stopped - Connection closed");
    EXPECT_TRUE(form->bt_connect->Enabled());
    Pump(100);  // the abandoned attempt raises nothing later
    EXPECT_EQ(Status(), "Stopped - Connection closed");
}

}  // namespace
