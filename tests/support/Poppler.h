#pragma once
// What poppler-utils say about a PDF a test wrote: its text, its fields, its words' boxes.
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What a program of poppler-utils prints about a file.
inline std::string Poppler(const char* program, const QStringList& arguments)
{
    QProcess process;
    process.start(QLatin1String(program), arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return std::string("<") + program + " failed: " + process.readAllStandardError().toStdString() + ">";
    return process.readAllStandardOutput().toStdString();
}

// A field of pdfinfo's report: "Pages", "Page size".
inline std::string InfoField(const std::string& info, const std::string& name)
{
    const size_t at = info.find(name + ":");
    if (at == std::string::npos)
        return "<no " + name + ">";
    const size_t from = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(from, info.find('\n', from) - from);
}

// A word of the PDF and the height of its box in points: at least its font's size.
struct PdfWord {
    QString text;
    double height;
};

inline std::vector<PdfWord> PdfWords(const QString& path)
{
    const QString html = QString::fromStdString(Poppler("pdftotext", {"-bbox", path, "-"}));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        words.push_back({found.captured(5), found.captured(4).toDouble() - found.captured(2).toDouble()});
    }
    return words;
}
