// The archive's password file as a credential, `echo` or an editor leaves it, or as a pipe.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include "cli/ArchiveCommands.h"

namespace {

// Writes small password files, or fills a pipe, and checks what ReadPasswordFile returns or that
// it throws ArchiveError. Only a byte-order mark at the very start is dropped; the same bytes
// inside the password stay.
TEST(PasswordFileTest, TheFirstLineWithoutLineBreakOrByteOrderMark)
{
    QTemporaryDir dir;
    const struct {
        std::string text;
        std::string password;  // empty: refused as holding none
    } cases[] = {
        {"s3cret", "s3cret"},
        {"s3cret\n", "s3cret"},
        {"s3cret\r\nsecond line\n", "s3cret"},
        {"\xEF\xBB\xBFs3cret\r\n", "s3cret"},
        {"s3\xEF\xBB\xBF" "cret\n", "s3\xEF\xBB\xBF" "cret"},
        {"", ""},
        {"\n", ""},
        {"\xEF\xBB\xBF\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = dir.filePath("password");
        QFile file(path);
        // The path is reused, so the longer text of an earlier case must not remain behind a
        // shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text.data(), static_cast<qint64>(c.text.size()));
        file.close();
        try {
            // Exactly one branch is right for each case: returning where a refusal is due fails as
            // "taken", and throwing where a password is due fails in the handler.
            EXPECT_EQ(ReadPasswordFile(path).toStdString(), c.password);
            EXPECT_FALSE(c.password.empty()) << "taken";
        } catch (const ArchiveError& error) {
            EXPECT_TRUE(c.password.empty()) << error.what();
            EXPECT_NE(std::string(error.what()).find("holds no password"), std::string::npos) << error.what();
        }
    }
}

// As --archive-password-file <(pass show plant) hands it over.
TEST(PasswordFileTest, APipeIsReadOnce)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "s3cret\n", 7), 7);
    // Without this the reader would never see the end of the pipe.
    close(ends[1]);
    EXPECT_EQ(ReadPasswordFile(QStringLiteral("/dev/fd/%1").arg(ends[0])).toStdString(), "s3cret");
    close(ends[0]);
}

}  // namespace
