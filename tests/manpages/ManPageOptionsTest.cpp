// Each program's manual page documents exactly the options its --help lists, so an option
// added to the command line cannot go missing from the page, nor a removed one linger there.
#include <QFile>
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
        "  -q                     Quiet.\n"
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

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, ManPageOptionsOfProgramTest,
    ::testing::Values(InstalledProgram{KALVEX_CLIENT_PROGRAM, KALVEX_MAN_DIR "/kalvex_logger_client.1.in"},
                      InstalledProgram{KALVEX_SIMULATOR_PROGRAM, KALVEX_MAN_DIR "/kalvex_logger_sim.1.in"}),
    [](const ::testing::TestParamInfo<InstalledProgram>& info) {
        return info.index == 0 ? std::string("Client") : std::string("Simulator");
    });

}  // namespace
