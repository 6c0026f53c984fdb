// Each program's manual page documents exactly the options its --help lists, so an option
// added to the command line cannot go missing from the page, nor a removed one linger there.
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The lines after the line `heading`, up to the first one that `ends` the section.
template <typename Ends>
QStringList Section(const QString& text, const QString& heading, Ends ends)
{
    QStringList section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = lines.indexOf(heading) + 1; i > 0 && i < lines.size() && !ends(lines[i]); ++i)
        section << lines[i];
    return section;
}

// The option names of a help text: an option's line starts with two blanks and a dash
// ("  -h, --help ...", "  --port <port> ..."), under whichever heading; a wrapped
// description, a note or an example's continuation starts further in.
QSet<QString> HelpOptions(const QString& help)
{
    static const QRegularExpression optionLine(QStringLiteral("^  (-[^ ].*?)(  |$)"));
    static const QRegularExpression name(QStringLiteral("(?:^|, )(--?[A-Za-z0-9][A-Za-z0-9-]*)"));
    QSet<QString> names;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch option = optionLine.match(line);
        for (auto it = name.globalMatch(option.captured(1)); option.hasMatch() && it.hasNext();)
            names.insert(it.next().captured(1));
    }
    return names;
}

// The option names in the tags of the items (".TP" and the line after it) of the page's
// OPTIONS section, with troff's "\-" read as a dash.
QSet<QString> ManPageOptions(const QString& page)
{
    static const QRegularExpression name(QStringLiteral(R"(\\-(\\-)?[A-Za-z0-9](\\-|[A-Za-z0-9])*)"));
    QSet<QString> names;
    const auto nextSection = [](const QString& line) { return line.startsWith(QStringLiteral(".SH")); };
    const QStringList lines = Section(page, QStringLiteral(".SH OPTIONS"), nextSection);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != QStringLiteral(".TP"))
            continue;
        for (auto it = name.globalMatch(lines[i + 1]); it.hasNext();)
            names.insert(it.next().captured(0).replace(QStringLiteral("\\-"), QStringLiteral("-")));
    }
    return names;
}

// The options each option's description names, by the option it describes (its last name):
// in --help, the text after the names and the wrapped lines below it.
QMap<QString, QSet<QString>> HelpMentions(const QString& help)
{
    static const QRegularExpression optionLine(QStringLiteral("^  (-[^ ].*?)(  |$)(.*)"));
    static const QRegularExpression name(QStringLiteral("(?:^|, )(--?[A-Za-z0-9][A-Za-z0-9-]*)"));
    static const QRegularExpression mention(QStringLiteral("--[a-z][a-z0-9-]*"));
    QMap<QString, QSet<QString>> mentions;
    QString current;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch option = optionLine.match(line);
        QString text;
        if (option.hasMatch()) {
            for (auto it = name.globalMatch(option.captured(1)); it.hasNext();)
                current = it.next().captured(1);
            mentions[current];
            text = option.captured(3);
        } else if (!current.isEmpty() && line.startsWith(QStringLiteral("        "))) {
            text = line;
        } else {
            current.clear();
        }
        for (auto it = mention.globalMatch(text); it.hasNext();)
            mentions[current].insert(it.next().captured(0));
    }
    return mentions;
}

// The same for the items of the page's OPTIONS section: the lines after an item's tag, up
// to the next item or heading.
QMap<QString, QSet<QString>> ManPageMentions(const QString& page)
{
    static const QRegularExpression name(QStringLiteral(R"(\\-(\\-)?[A-Za-z0-9](\\-|[A-Za-z0-9])*)"));
    static const QRegularExpression mention(QStringLiteral("--[a-z][a-z0-9-]*"));
    QMap<QString, QSet<QString>> mentions;
    const auto nextSection = [](const QString& line) { return line.startsWith(QStringLiteral(".SH")); };
    const QStringList lines = Section(page, QStringLiteral(".SH OPTIONS"), nextSection);
    QString current;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == QStringLiteral(".TP") && i + 1 < lines.size()) {
            current.clear();
            for (auto it = name.globalMatch(lines[++i]); it.hasNext();)
                current = it.next().captured(0).replace(QStringLiteral("\\-"), QStringLiteral("-"));
            if (!current.isEmpty())
                mentions[current];
            continue;
        }
        if (lines[i].startsWith(QStringLiteral(".SS")))
            current.clear();
        const QString text = QString(lines[i]).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        for (auto it = mention.globalMatch(text); !current.isEmpty() && it.hasNext();)
            mentions[current].insert(it.next().captured(0));
    }
    return mentions;
}

std::string Listed(QSet<QString> names)
{
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted.join(QStringLiteral(" ")).toStdString();
}

TEST(ManPageOptionsTest, ReadsTheOptionNamesOfHelpAndOfThePageItems)
{
    const QString help = QStringLiteral(
        "Usage: program [options]\n"
        "A program; --mentioned here is no option.\n"
        "\n"
        "Connection:\n"
        "  --port <port>          Prefill the Port field with <port>, a long text\n"
        "                         -wrapped onto a second line.\n"
        "Other:\n"
        "  -h, --help             Show these options.\n"
        "  -q                     Quiet, unlike --verbose.\n"
        "\n"
        "Notes: --csv FILE writes rows.\n"
        "Examples:\n"
        "  program --port 1 \\\n"
        "      --start 2010-05-01\n");
    const QString page = QStringLiteral(
        ".SH SYNOPSIS\n"
        ".TP\n"
        ".B \\-\\-synopsis\\-only\n"
        ".SH OPTIONS\n"
        ".TP\n"
        ".BR \\-h \", \" \\-\\-help\n"
        "Show the options; see \\-\\-port.\n"
        ".TP\n"
        ".BI \\-\\-utc\\-offset \" hours\"\n"
        ".SH EXIT STATUS\n"
        ".TP\n"
        ".B \\-\\-after\n");
    EXPECT_EQ(HelpOptions(help), (QSet<QString>{"-h", "--help", "--port", "-q"}));
    EXPECT_EQ(ManPageOptions(page), (QSet<QString>{"-h", "--help", "--utc-offset"}));
    // What each item says of other options: no more than its own description and wrapped lines.
    const auto helpMentions = HelpMentions(help);
    EXPECT_EQ(helpMentions.value(QStringLiteral("-q")), QSet<QString>{"--verbose"});
    EXPECT_EQ(helpMentions.value(QStringLiteral("--port")), QSet<QString>());
    EXPECT_FALSE(helpMentions.contains(QStringLiteral("--start"))) << "an example's continuation";
    const auto pageMentions = ManPageMentions(page);
    EXPECT_EQ(pageMentions.value(QStringLiteral("--help")), QSet<QString>{"--port"});
    EXPECT_EQ(pageMentions.value(QStringLiteral("--utc-offset")), QSet<QString>());
}

struct InstalledProgram {
    const char* program;
    const char* manPage;
};

void PrintTo(const InstalledProgram& program, std::ostream* out)
{
    *out << program.program;
}

class ManPageOptionsOfProgramTest : public ::testing::TestWithParam<InstalledProgram> {};

TEST_P(ManPageOptionsOfProgramTest, DocumentsEveryOptionOfHelpAndNoOther)
{
    QProcess program;
    program.start(QString::fromUtf8(GetParam().program), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(30000)) << program.errorString().toStdString();
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(program.exitCode(), 0);
    const QSet<QString> helpOptions = HelpOptions(QString::fromLocal8Bit(program.readAllStandardOutput()));
    ASSERT_TRUE(helpOptions.contains(QStringLiteral("--help"))) << "no options read from --help";

    QFile page(QString::fromUtf8(GetParam().manPage));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    const QSet<QString> pageOptions = ManPageOptions(QString::fromUtf8(page.readAll()));

    EXPECT_EQ(Listed(QSet<QString>(helpOptions).subtract(pageOptions)), "")
        << "options of --help without an item under OPTIONS in " << GetParam().manPage;
    EXPECT_EQ(Listed(QSet<QString>(pageOptions).subtract(helpOptions)), "")
        << "items under OPTIONS in " << GetParam().manPage << " that --help does not list";
}

// An option that --help describes by another (where the password may come from, what it
// needs) is described so in the page, too: the two cannot drift apart.
TEST_P(ManPageOptionsOfProgramTest, NamesInEachItemEveryOptionItsHelpNames)
{
    QProcess program;
    program.start(QString::fromUtf8(GetParam().program), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(30000)) << program.errorString().toStdString();
    const auto help = HelpMentions(QString::fromLocal8Bit(program.readAllStandardOutput()));
    ASSERT_TRUE(help.contains(QStringLiteral("--help"))) << "no options read from --help";
    QFile file(QString::fromUtf8(GetParam().manPage));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const auto page = ManPageMentions(QString::fromUtf8(file.readAll()));
    for (auto it = help.begin(); it != help.end(); ++it) {
        QSet<QString> missing = it.value();
        missing.remove(it.key());
        missing.subtract(page.value(it.key()));
        EXPECT_EQ(Listed(missing), "") << "named by --help for " << it.key().toStdString() << " but not by its item in "
                                       << GetParam().manPage;
    }
}

// groff reads the page without a warning (a macro run into the next, '.RE.PP', is dropped
// silently by a viewer and fails the package's check).
TEST_P(ManPageOptionsOfProgramTest, GroffReadsThePageWithoutAWarning)
{
    QProcess groff;
    groff.start(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                                          QStringLiteral("-Tutf8"), QString::fromUtf8(GetParam().manPage)});
    ASSERT_TRUE(groff.waitForFinished(30000)) << "groff: " << groff.errorString().toStdString();
    EXPECT_EQ(groff.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(groff.readAllStandardError()).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, ManPageOptionsOfProgramTest,
    ::testing::Values(InstalledProgram{KALVEX_CLIENT_PROGRAM, KALVEX_MAN_DIR "/kalvex_logger_client.1.in"},
                      InstalledProgram{KALVEX_SIMULATOR_PROGRAM, KALVEX_MAN_DIR "/kalvex_logger_sim.1.in"}),
    [](const ::testing::TestParamInfo<InstalledProgram>& info) {
        return info.index == 0 ? std::string("Client") : std::string("Simulator");
    });

}  // namespace
